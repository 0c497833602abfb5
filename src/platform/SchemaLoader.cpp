#include "platform/SchemaLoader.h"

#include "platform/AppPaths.h"
#include "platform/Connections.h"
#include "platform/Database.h"
#include "platform/GuardedWrites.h"
#include "platform/startup/ErrorLog.h"
#include "SchemaFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <utility>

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

std::vector<Step> StepsIn(const QString& dir)
{
    static const QRegularExpression numbered(QStringLiteral("^(\\d+)-.+\\.sql$"));
    std::vector<std::pair<int, QString>> files;
    for (const QString& file : QDir(dir).entryList({QStringLiteral("*.sql")}, QDir::Files)) {
        const auto m = numbered.match(file);
        files.emplace_back(m.hasMatch() ? m.captured(1).toInt() : 0, file);
    }
    // By number, so that "10-" follows "9-" when the numbers are not padded.
    std::sort(files.begin(), files.end());
    std::vector<Step> out;
    for (const auto& [number, file] : files) {
        const int expected = static_cast<int>(out.size()) + 1;
        if (number != expected)
            throw AppError(QStringLiteral("数据库升级步骤“%1”的编号不对，应为 %2。").arg(file).arg(expected));
        QFile f(dir + u'/' + file);
        if (!f.open(QIODevice::ReadOnly))
            throw AppError(QStringLiteral("无法读取数据库升级步骤“%1”。").arg(file));
        out.push_back({expected, file, QString::fromUtf8(f.readAll())});
    }
    return out;
}

namespace {

StepSource& stepSource()
{
    static StepSource source;
    return source;
}

} // namespace

std::vector<Step> Steps(const QString& folder)
{
    if (stepSource())
        return stepSource()(folder);
    initSqlResources();
    return StepsIn(QStringLiteral(":/sql/%1/schema").arg(folder));
}

StepSource SetStepSource(StepSource source)
{
    return std::exchange(stepSource(), std::move(source));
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
            // A statement one engine alone understands (a storage setting, a trigger in its own dialect).
            static const QString postgresOnly = QStringLiteral("@POSTGRESQL@");
            static const QString sqliteOnly = QStringLiteral("@SQLITE@");
            if (stmt.startsWith(postgresOnly)) {
                stmt = stmt.mid(postgresOnly.size()).trimmed();
                if (db.engine() != SqlEngine::PostgreSQL)
                    stmt.clear();
            } else if (stmt.startsWith(sqliteOnly)) {
                stmt = stmt.mid(sqliteOnly.size()).trimmed();
                if (db.engine() != SqlEngine::SQLite)
                    stmt.clear();
            }
            if (!stmt.isEmpty())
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
const QString kCreateStepTable =
    QStringLiteral("CREATE TABLE IF NOT EXISTS SchemaStep (Folder VARCHAR(50) PRIMARY KEY, Step INTEGER NOT NULL)");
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

// The step reached per folder; a folder without a row (or a database without the table) is at 0.
std::map<QString, int> recordedSteps(Database& db)
{
    std::map<QString, int> out;
    if (!db.tableExists(QStringLiteral("SchemaStep")))
        return out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT Folder, Step FROM SchemaStep")))
        out[r.text(u"Folder")] = static_cast<int>(r.integer(u"Step"));
    return out;
}

int stepOf(const std::map<QString, int>& steps, const QString& folder)
{
    const auto it = steps.find(folder);
    return it == steps.end() ? 0 : it->second;
}

SchemaState stateOf(Database& db, const std::optional<std::map<QString, QString>>& recorded)
{
    if (!recorded)
        return db.tables().isEmpty() ? SchemaState::Empty : SchemaState::Behind;
    const std::map<QString, int> steps = recordedSteps(db);
    bool behind = false;
    for (std::string_view f : kSchemaFolders) {
        const QString folder = folderName(f);
        const int known = static_cast<int>(Steps(folder).size());
        const int reached = stepOf(steps, folder);
        if (reached > known)
            return SchemaState::Ahead;
        if (reached < known)
            behind = true;
        const QString script = Script(folder, kSchemaFile);
        if (script.isEmpty())
            continue;
        const auto it = recorded->find(folder);
        if (it == recorded->end() || it->second != digestOf(script))
            behind = true;
    }
    return behind ? SchemaState::Behind : SchemaState::Current;
}

// PostgreSQL: a role that may not read and write the tables already there, or take numbers from their
// sequences (its grants were missed, or they were made by another role), is told how to grant them, before
// anything looks into them: without the sequences every new row would fail later, unexplained.
void requireTableRights(Database& db)
{
    if (db.engine() != SqlEngine::PostgreSQL)
        return;
    // Every right on its own: has_table_privilege with a list answers whether any one of them is held.
    // nextval asks for USAGE (or UPDATE); kind 'S' rows are sequences, listed after the tables.
    const std::vector<SqlRow> rows = db.rows(QStringLiteral(
        "SELECT current_user AS role, CASE WHEN c.relkind = 'S' THEN 1 ELSE 0 END AS is_sequence, c.relname AS name FROM pg_class c "
        "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema() "
        "AND ((c.relkind IN ('r', 'p') AND NOT (has_table_privilege(c.oid, 'SELECT') AND has_table_privilege(c.oid, 'INSERT') "
        "AND has_table_privilege(c.oid, 'UPDATE') AND has_table_privilege(c.oid, 'DELETE'))) "
        "OR (c.relkind = 'S' AND NOT has_sequence_privilege(c.oid, 'USAGE'))) "
        "UNION ALL SELECT current_user, 0, NULL WHERE current_schema() IS NULL ORDER BY 2, 3"));
    if (rows.empty())
        return;
    QStringList tables, sequences;
    for (const SqlRow& r : rows)
        if (!r.isNull(u"name"))
            (r.integer(u"is_sequence") != 0 ? sequences : tables) << r.text(u"name");
    const QString role = rows.front().text(u"role");
    if (!tables.isEmpty() || sequences.isEmpty())
        throw SchemaRefusal(SchemaRightsMessage(role, tables));
    throw SchemaRefusal(SchemaSequenceRightsMessage(role, sequences));
}

bool mayChangeSchema(Database& db)
{
    if (db.engine() != SqlEngine::PostgreSQL)
        return true;
    return db.scalar(QStringLiteral("SELECT has_schema_privilege(current_schema(), 'CREATE')")).toBool();
}

// Returns whether a folder's script was run.
bool applyFolders(Database& db, bool empty, const std::map<QString, QString>& recorded, bool versioned)
{
    bool applied = false;
    db.execBatch({QStringLiteral("CREATE TABLE IF NOT EXISTS SchemaVersion (Folder VARCHAR(50) PRIMARY KEY, "
                                 "Digest VARCHAR(64) NOT NULL)"),
                  kCreateStepTable});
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
        applied = true;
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
    return applied;
}

void lockSchema(Database& db)
{
    if (db.engine() == SqlEngine::PostgreSQL)
        db.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {kSchemaLockKey});
}

// Held by one owner's whole update, so that a second one waits and then finds nothing left to do.
class SessionSchemaLock {
public:
    explicit SessionSchemaLock(Database& db) : db_(db)
    {
        if (db_.engine() != SqlEngine::PostgreSQL)
            return;
        db_.scalar(QStringLiteral("SELECT pg_advisory_lock(?)"), {kSchemaLockKey});
        held_ = true;
    }
    ~SessionSchemaLock()
    {
        if (!held_)
            return;
        try {
            db_.scalar(QStringLiteral("SELECT pg_advisory_unlock(?)"), {kSchemaLockKey});
        } catch (const std::exception&) {
            // A lost connection has released its session's locks with it.
        }
    }
    SessionSchemaLock(const SessionSchemaLock&) = delete;
    SessionSchemaLock& operator=(const SessionSchemaLock&) = delete;

private:
    Database& db_;
    bool held_ = false;
};

const QString kReportMark = QStringLiteral("@REPORT@");

// A report row as a line: "内容：员工 …，岗位 …，月份 …，说明", the empty parts left out.
QString reportLine(const SqlRow& r)
{
    const auto part = [&](const char16_t* column) {
        if (!r.has(column) || r.isNull(column))
            return QString();
        const QVariant& v = r.value(column);
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return r.text(column).trimmed();
    };
    QStringList parts;
    const struct {
        const char16_t* column;
        QString label;
    } labelled[] = {{u"员工", QStringLiteral("员工 ")}, {u"岗位", QStringLiteral("岗位 ")}, {u"月份", QStringLiteral("月份 ")},
                    {u"说明", QString()}};
    for (const auto& l : labelled) {
        const QString text = part(l.column);
        if (!text.isEmpty())
            parts << l.label + text;
    }
    const QString what = part(u"内容");
    return parts.isEmpty() ? what : what + u'：' + parts.join(u'，');
}

// The version a database stands at, for the name of its copy: each folder that has steps with the step
// reached, "attendance5-payroll3".
QString versionName(const std::map<QString, int>& reached)
{
    QStringList parts;
    for (std::string_view f : kSchemaFolders) {
        const QString folder = folderName(f);
        if (!Steps(folder).empty())
            parts << folder + QString::number(stepOf(reached, folder));
    }
    return parts.join(u'-');
}

// A consistent copy of the SQLite file beside it (VACUUM INTO reads one snapshot; the file itself may be in
// use), private from the start: the empty file is made 0600 first and VACUUM INTO writes into it.
QString copyDatabase(Database& db, const QString& version)
{
    const QFileInfo source(db.settings().file);
    const QString stem = source.absolutePath() + u'/' + source.completeBaseName() + QStringLiteral("-before-upgrade-") + version;
    for (int n = 1;; ++n) {
        const QString target = stem + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + QStringLiteral(".db");
        const QByteArray path = QFile::encodeName(target);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw AppError(QStringLiteral("升级前无法复制数据库到“%1”：%2。数据库未升级。")
                               .arg(target, QString::fromLocal8Bit(std::strerror(errno))));
        }
        ::close(fd);
        try {
            db.exec(QStringLiteral("VACUUM INTO ?"), {target});
        } catch (const AppError& e) {
            QFile::remove(target);
            throw AppError(QStringLiteral("升级前无法复制数据库到“%1”：%2 数据库未升级。").arg(target, e.message()));
        }
        AppPaths::MakePrivate(target);
        return target;
    }
}

// The missing steps, each in its own transaction with its record, looked at again under the lock. On a
// database that held data before (copyFirst) and is an SQLite file, the first step that changes stored rows
// is preceded by a copy. Returns how many this connection ran.
int runSteps(Database& db, bool copyFirst, UpgradeReport& report)
{
    int ran = 0;
    QDateTime now;
    for (std::string_view f : kSchemaFolders) {
        const QString folder = folderName(f);
        for (const Step& step : Steps(folder)) {
            // VACUUM INTO runs outside a transaction: the copy is taken just before the step's own.
            if (copyFirst && report.copyFile.isEmpty() && db.engine() == SqlEngine::SQLite && ChangesRows(step)) {
                const std::map<QString, int> reached = recordedSteps(db);
                if (stepOf(reached, folder) < step.number) {
                    report.copyFile = copyDatabase(db, versionName(reached));
                    WriteErrorLog(QStringLiteral("数据库升级前的副本：%1").arg(report.copyFile));
                }
            }
            Transaction t(db);
            lockSchema(db);
            db.execBatch({kCreateStepTable});
            const int reached = stepOf(recordedSteps(db), folder);
            if (reached > static_cast<int>(Steps(folder).size()))
                throw SchemaRefusal(SchemaAheadMessage());
            if (reached >= step.number)
                continue;
            if (!now.isValid())
                now = GetServerDate(db);
            const QStringList lines = RunStep(db, step, now);
            db.exec(QStringLiteral("DELETE FROM SchemaStep WHERE Folder = ?"), {folder});
            db.exec(QStringLiteral("INSERT INTO SchemaStep (Folder, Step) VALUES (?, ?)"), {folder, step.number});
            t.commit();
            for (const QString& line : lines)
                WriteErrorLog(QStringLiteral("数据库升级 %1/%2：%3").arg(folder, step.name, line));
            report.lines << lines;
            ++ran;
        }
    }
    return ran;
}

} // namespace

QString SchemaBehindMessage()
{
    return QStringLiteral("数据库结构与本程序的版本不符，本工作站的数据库帐号无权更新。"
                          "请数据库所有者运行“yuntai --init-database”更新数据库后再登录。");
}

QString SchemaAheadMessage()
{
    return QStringLiteral("数据库已由较新版本的程序更新过，本程序版本较旧，不能使用它（数据库未作任何改动）。"
                          "请安装最新版本的程序后再登录。");
}

QString SchemaRightsMessage(const QString& role, const QStringList& tables)
{
    const QString which = tables.isEmpty()
                              ? QStringLiteral("数据库帐号“%1”无权使用数据库中的表。").arg(role)
                              : QStringLiteral("数据库中已有表“%1”%2，但数据库帐号“%3”无权读写。")
                                    .arg(tables.mid(0, 3).join(QStringLiteral("”、“")),
                                         tables.size() > 3 ? QStringLiteral("等%1个表").arg(tables.size()) : QString(), role);
    // The owner pastes these lines into psql: the role goes in as a quoted identifier, so that a name with
    // blanks, quotes, capitals or a ';' names that role and nothing else runs.
    QString quoted = role;
    quoted.replace(u'"', QStringLiteral("\"\""));
    quoted = u'"' + quoted + u'"';
    return which + QStringLiteral("请数据库所有者按安装说明“准备共享服务器”的第3步为该帐号授权后再登录：\n"
                                  "GRANT USAGE ON SCHEMA public TO %1;\n"
                                  "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1;\n"
                                  "GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO %1;")
                       .arg(quoted);
}

QString SchemaSequenceRightsMessage(const QString& role, const QStringList& sequences)
{
    // The grant steps are those of the tables' message: the installation notes grant both in one step.
    const QString tablesMessage = SchemaRightsMessage(role, {});
    const QString steps = tablesMessage.mid(tablesMessage.indexOf(QStringLiteral("请数据库所有者")));
    return QStringLiteral("数据库帐号“%1”无权使用数据库中的序列“%2”%3，保存新记录时将无法取得编号。")
               .arg(role, sequences.mid(0, 3).join(QStringLiteral("”、“")),
                    sequences.size() > 3 ? QStringLiteral("等%1个序列").arg(sequences.size()) : QString()) +
           steps;
}

SchemaState CheckSchema(Database& db)
{
    requireTableRights(db);
    return stateOf(db, recordedDigests(db));
}

QStringList RunStep(Database& db, const Step& step, const QDateTime& now)
{
    static const QRegularExpression stamp(QStringLiteral("@(NOW|TODAY)@"));
    // A step is the schema's owner bringing stored rows up to date, no writer's change of them.
    const GuardedWrites owner(db);
    QStringList lines;
    for (QString stmt : Statements(step.script, db)) {
        const bool reports = stmt.startsWith(kReportMark);
        if (reports)
            stmt = stmt.mid(kReportMark.size()).trimmed();
        SqlParams params;
        for (auto it = stamp.globalMatch(stmt); it.hasNext();) {
            const auto m = it.next();
            params << (m.captured(1) == u"NOW" ? QVariant(now) : QVariant(now.date()));
        }
        stmt.replace(stamp, QStringLiteral("?"));
        if (reports) {
            for (const SqlRow& r : db.rows(stmt, params))
                lines << reportLine(r);
        } else {
            db.exec(stmt, params);
        }
    }
    return lines;
}

bool ChangesRows(const Step& step)
{
    static const QRegularExpression writes(QStringLiteral("^(?:INSERT|UPDATE|DELETE|REPLACE|MERGE|WITH)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression comments(QStringLiteral("^\\s*--[^\\n]*$"), QRegularExpression::MultilineOption);
    QString script = step.script;
    script.remove(comments);
    for (const QString& stmt : script.split(u';'))
        if (writes.match(stmt.trimmed()).hasMatch())
            return true;
    return false;
}

QString UpgradeReportText(const UpgradeReport& report, int maxLines)
{
    QStringList out;
    if (!report.copyFile.isEmpty())
        out << QStringLiteral("升级前的数据库已复制到：%1").arg(report.copyFile);
    if (!report.lines.isEmpty()) {
        out << QStringLiteral("升级所做的更改：");
        for (qsizetype i = 0; i < report.lines.size() && i < maxLines; ++i)
            out << report.lines[i];
        if (report.lines.size() > maxLines)
            out << QStringLiteral("……另有 %1 条，全部记在日志文件“%2”中。").arg(report.lines.size() - maxLines).arg(ErrorLogFile());
    }
    return out.join(u'\n');
}

SchemaChange UpdateSchema(Database& db, UpgradeReport* report)
{
    UpgradeReport own;
    UpgradeReport& done = report ? *report : own;
    const SessionSchemaLock whole(db);
    SchemaState state;
    bool applied = false;
    {
        Transaction t(db);
        lockSchema(db);
        requireTableRights(db);
        // Looked at again under the lock: another workstation may have done the work meanwhile.
        const auto recorded = recordedDigests(db);
        state = stateOf(db, recorded);
        if (state == SchemaState::Ahead)
            throw SchemaRefusal(SchemaAheadMessage());
        if (state == SchemaState::Current) {
            t.commit();
            return SchemaChange::None;
        }
        if (!mayChangeSchema(db))
            throw SchemaRefusal(SchemaBehindMessage());
        try {
            applied = applyFolders(db, state == SchemaState::Empty, recorded.value_or(std::map<QString, QString>{}),
                                   recorded.has_value());
        } catch (const DbError& e) {
            // Tables of another owner: "must be owner" and "permission denied" are both 42501.
            if (e.nativeCode() == u"42501")
                throw SchemaRefusal(SchemaBehindMessage());
            throw;
        }
        t.commit();
    }
    try {
        if (runSteps(db, state != SchemaState::Empty, done) > 0)
            applied = true;
    } catch (const DbError& e) {
        if (e.nativeCode() == u"42501")
            throw SchemaRefusal(SchemaBehindMessage());
        throw;
    }
    // Another owner may have done it all while this one waited for the lock: only the one that did says so.
    if (!applied)
        return SchemaChange::None;
    return state == SchemaState::Empty ? SchemaChange::Created : SchemaChange::Updated;
}

void ApplySteps(Database& db)
{
    UpgradeReport none;
    runSteps(db, false, none);
}

UpgradeReport PrepareSchema(Database& db)
{
    UpgradeReport report;
    if (CheckSchema(db) != SchemaState::Current)
        UpdateSchema(db, &report);
    return report;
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
