#include "platform/SchemaLoader.h"

#include "platform/Database.h"
#include "SchemaFolders.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

#include <map>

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

namespace {

const QString kSchemaFile = QStringLiteral("schema.sql");
// Any fixed number: every workstation of the program takes the same advisory lock.
constexpr qint64 kSchemaLockKey = 0x79756e746169;

QString folderName(std::string_view folder)
{
    return QString::fromUtf8(folder.data(), static_cast<qsizetype>(folder.size()));
}

QString digestOf(const QString& script)
{
    return QString::fromLatin1(QCryptographicHash::hash(script.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The digests recorded in the database; nullopt when it has no SchemaVersion table.
std::optional<std::map<QString, QString>> recordedDigests(Database& db)
{
    if (!db.tableExists(QStringLiteral("SchemaVersion")))
        return std::nullopt;
    std::map<QString, QString> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT Folder, Digest FROM SchemaVersion")))
        out[r.text(u"Folder")] = r.text(u"Digest");
    return out;
}

SchemaState stateOf(Database& db, const std::optional<std::map<QString, QString>>& recorded)
{
    if (!recorded)
        return db.tables().isEmpty() ? SchemaState::Empty : SchemaState::Behind;
    for (std::string_view f : kSchemaFolders) {
        const QString folder = folderName(f);
        const QString script = Script(folder, kSchemaFile);
        if (script.isEmpty())
            continue;
        const auto it = recorded->find(folder);
        if (it == recorded->end() || it->second != digestOf(script))
            return SchemaState::Behind;
    }
    return SchemaState::Current;
}

bool mayChangeSchema(Database& db)
{
    if (db.engine() != SqlEngine::PostgreSQL)
        return true;
    return db.scalar(QStringLiteral("SELECT has_schema_privilege(current_schema(), 'CREATE')")).toBool();
}

void applyFolders(Database& db, bool empty, const std::map<QString, QString>& recorded, bool versioned)
{
    db.execBatch({QStringLiteral("CREATE TABLE IF NOT EXISTS SchemaVersion (Folder VARCHAR(50) PRIMARY KEY, "
                                 "Digest VARCHAR(64) NOT NULL)")});
    for (std::string_view f : kSchemaFolders) {
        const QString folder = folderName(f);
        const QString script = Script(folder, kSchemaFile);
        if (script.isEmpty())
            continue;
        const QString digest = digestOf(script);
        const auto it = recorded.find(folder);
        if (!empty && it != recorded.end() && it->second == digest)
            continue;
        db.execBatch(Statements(script, db));
        // Reference rows go into a new database and into a folder new to a recorded one; a database made
        // before digests were recorded has them already.
        if (empty || (versioned && it == recorded.end())) {
            const QString reference = Script(folder, QStringLiteral("reference.sql"));
            if (!reference.isEmpty())
                db.execBatch(Statements(reference, db));
        }
        db.exec(QStringLiteral("DELETE FROM SchemaVersion WHERE Folder = ?"), {folder});
        db.exec(QStringLiteral("INSERT INTO SchemaVersion (Folder, Digest) VALUES (?, ?)"), {folder, digest});
    }
}

} // namespace

QString SchemaBehindMessage()
{
    return QStringLiteral("数据库结构与本程序的版本不符，本工作站的数据库帐号无权更新。"
                          "请数据库所有者运行“yuntai --init-database”更新数据库后再登录。");
}

SchemaState CheckSchema(Database& db)
{
    return stateOf(db, recordedDigests(db));
}

SchemaChange UpdateSchema(Database& db)
{
    Transaction t(db);
    if (db.engine() == SqlEngine::PostgreSQL)
        db.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {kSchemaLockKey});
    // Looked at again under the lock: another workstation may have done the work meanwhile.
    const auto recorded = recordedDigests(db);
    const SchemaState state = stateOf(db, recorded);
    if (state == SchemaState::Current) {
        t.commit();
        return SchemaChange::None;
    }
    if (!mayChangeSchema(db))
        throw AppError(SchemaBehindMessage());
    try {
        applyFolders(db, state == SchemaState::Empty, recorded.value_or(std::map<QString, QString>{}),
                     recorded.has_value());
    } catch (const DbError& e) {
        // Tables of another owner: "must be owner" and "permission denied" are both 42501.
        if (e.nativeCode() == u"42501")
            throw AppError(SchemaBehindMessage());
        throw;
    }
    t.commit();
    return state == SchemaState::Empty ? SchemaChange::Created : SchemaChange::Updated;
}

void PrepareSchema(Database& db)
{
    if (CheckSchema(db) != SchemaState::Current)
        UpdateSchema(db);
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
