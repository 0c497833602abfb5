#include "SchemaLoader.h"

#include "Database.h"
#include "SchemaFolders.h"

#include <QFile>
#include <QRegularExpression>

// The scripts live in an object library inside a static one: referencing the initialiser keeps them linked.
static void initSqlResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(sql);
        return true;
    }();
    Q_UNUSED(done);
}

namespace SchemaLoader {

QString Script(const QString& folder, const QString& name)
{
    initSqlResources();
    QFile f(QStringLiteral(":/sql/%1/%2").arg(folder, name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QStringList Statements(const QString& script, const Database& db)
{
    QStringList out;
    QString current;
    const auto lines = script.split(u'\n');
    for (QString line : lines) {
        line.remove(u'\r');
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QStringLiteral("--")))
            continue;
        current += line + u'\n';
        if (trimmed.endsWith(u';')) {
            QString stmt = current.trimmed();
            stmt.chop(1);
            stmt.replace(QStringLiteral("@IDENTITY@"), db.identityColumn());
            stmt.replace(QStringLiteral("@BLOB@"), db.blobType());
            out << stmt;
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        throw AppError(QStringLiteral("数据库脚本的最后一条语句缺少分号。"));
    return out;
}

namespace {

void runScripts(Database& db, const QString& name)
{
    Transaction t(db);
    for (std::string_view folder : kSchemaFolders) {
        const QString script = Script(QString::fromUtf8(folder.data(), static_cast<qsizetype>(folder.size())), name);
        if (!script.isEmpty())
            db.execBatch(Statements(script, db));
    }
    t.commit();
}

} // namespace

void ApplySchema(Database& db)
{
    runScripts(db, QStringLiteral("schema.sql"));
}

void LoadReferenceData(Database& db)
{
    runScripts(db, QStringLiteral("reference.sql"));
}

void ApplyDeviceSchema(Database& deviceData, Database& deviceSettings)
{
    const QString script = Script(QStringLiteral("attendance"), QStringLiteral("device_schema.sql"));
    static const QRegularExpression target(QStringLiteral("(?:TABLE\\s+IF\\s+NOT\\s+EXISTS|\\sON)\\s+(\\S+?)\\s*\\("),
                                           QRegularExpression::CaseInsensitiveOption);
    QStringList forData, forSettings;
    for (const QString& stmt : Statements(script, deviceData)) {
        const auto m = target.match(stmt);
        const bool settings = m.hasMatch() && m.captured(1).compare(u"Parameters", Qt::CaseInsensitive) == 0;
        (settings ? forSettings : forData) << stmt;
    }
    deviceData.execBatch(forData);
    deviceSettings.execBatch(forSettings);
}

} // namespace SchemaLoader
