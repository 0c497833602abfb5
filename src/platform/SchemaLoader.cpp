#include "platform/SchemaLoader.h"

#include "platform/AppPaths.h"
#include "platform/Connections.h"
#include "platform/Database.h"
#include "platform/GuardedWrites.h"
#include "platform/Revision.h"
#include "platform/SafeFile.h"
#include "platform/TextLines.h"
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
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// A statement of its own that stands for the revision trigger of every versioned table.
const QString kRevisionTriggers = QStringLiteral("@REVISION_TRIGGERS@");

// The revision triggers written from the list of versioned tables: those of the tables that have the column
// by now (every listed one with `all`), each dropped and made again, so that a new database and an upgraded
// one end with the same triggers whatever a database held before.
QStringList revisionTriggers(Database& db, bool all)
{
    QStringList out;
    for (const VersionedTable& t : VersionedTableList()) {
        if (!all && !db.columns(t.name).contains(QStringLiteral("修订号")))
            continue;
        if (db.engine() == SqlEngine::PostgreSQL) {
            out << QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(t.trigger, t.name)
                << QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE ON %2 FOR EACH ROW EXECUTE FUNCTION hr_raise_revision()")
                       .arg(t.trigger, t.name);
        } else {
            out << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(t.trigger)
                << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE ON %2 FOR EACH ROW BEGIN UPDATE %2 SET 修订号 = CASE WHEN "
                                  "OLD.修订号 >= 2147483647 THEN 0 ELSE OLD.修订号 + 1 END WHERE rowid = NEW.rowid; END")
                       .arg(t.trigger, t.name);
        }
    }
    return out;
}

// The statements as the engine runs them, the directives written out.
QStringList expanded(Database& db, const QStringList& statements)
{
    QStringList out;
    for (const QString& stmt : statements) {
        if (stmt == kRevisionTriggers)
            out << revisionTriggers(db, false);
        else
            out << stmt;
    }
    return out;
}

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
    db.execBatch(expanded(db, Statements(Script(QStringLiteral("platform"), QStringLiteral("functions.sql")), db)));
}

namespace {

const QString kSchemaFile = QStringLiteral("schema.sql");
// The functions that steps' triggers call, defined once: applied before the steps and again wherever its
// text changed, recorded among the base scripts' digests under its own name.
const QString kFunctionsKey = QStringLiteral("functions");
QString functionsScript()
{
    return Script(QStringLiteral("platform"), QStringLiteral("functions.sql"));
}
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

// The functions' record covers the triggers its directive writes, so that a change of the list or of their
// text reaches every database.
QString functionsDigest(Database& db)
{
    return digestOf(functionsScript() + u'\n' + revisionTriggers(db, true).join(u'\n'));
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
    const auto functions = recorded->find(kFunctionsKey);
    if (functions == recorded->end() || functions->second != functionsDigest(db))
        behind = true;
    return behind ? SchemaState::Behind : SchemaState::Current;
}

// PostgreSQL: a role that may not read and write the tables already there, or take numbers from their
// sequences (its grants were missed, or they were made by another role), is told how to grant them, before
// anything looks into them: without the sequences every new row would fail later, unexplained.
void requireTableRights(Database& db)
{
    if (db.engine() != SqlEngine::PostgreSQL)
        return;
    // Every right on its own: has_table_privilege with a list answers whether any one of them is held. The
    // record of an upgrade under way is the owner's alone.
    // nextval asks for USAGE (or UPDATE); kind 'S' rows are sequences, listed after the tables.
    const std::vector<SqlRow> rows = db.rows(QStringLiteral(
        "SELECT current_user AS role, CASE WHEN c.relkind = 'S' THEN 1 ELSE 0 END AS is_sequence, c.relname AS name FROM pg_class c "
        "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema() "
        "AND ((c.relkind IN ('r', 'p') AND c.relname <> 'schemaupgrade' AND NOT (has_table_privilege(c.oid, 'SELECT') AND has_table_privilege(c.oid, 'INSERT') "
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
    const QString digest = functionsDigest(db);
    const auto it = recorded.find(kFunctionsKey);
    if (empty || it == recorded.end() || it->second != digest) {
        db.execBatch(expanded(db, Statements(functionsScript(), db)));
        db.exec(QStringLiteral("DELETE FROM SchemaVersion WHERE Folder = ?"), {kFunctionsKey});
        db.exec(QStringLiteral("INSERT INTO SchemaVersion (Folder, Digest) VALUES (?, ?)"), {kFunctionsKey, digest});
        applied = true;
    }
    return applied;
}

void lockSchema(Database& db)
{
    if (db.engine() == SqlEngine::PostgreSQL)
        db.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {kSchemaLockKey});
}

// Held by one owner's whole update, so that a second one waits and then finds nothing left to do: an
// advisory lock on PostgreSQL; on SQLite a lock on the database's folder (the database file itself may not
// be opened beside SQLite: closing it would drop SQLite's own locks).
class SessionSchemaLock {
public:
    explicit SessionSchemaLock(Database& db) : db_(db)
    {
        if (db_.engine() == SqlEngine::SQLite) {
            const QByteArray folder = QFile::encodeName(QFileInfo(db_.settings().file).absolutePath());
            folder_ = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            while (folder_ >= 0 && ::flock(folder_, LOCK_EX) != 0 && errno == EINTR) {
            }
            return;
        }
        db_.scalar(QStringLiteral("SELECT pg_advisory_lock(?)"), {kSchemaLockKey});
        held_ = true;
    }
    ~SessionSchemaLock()
    {
        if (folder_ >= 0)
            ::close(folder_);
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
    int folder_ = -1;
};

const QString kReportMark = QStringLiteral("@REPORT@");

// A field of a report row with each of its pieces between "，" and "；" cut as a message quotes a field: a
// stored text inside it (a name may be of any length) is shortened, the facts beside it are kept.
QString shortened(const QString& field)
{
    QString out;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= field.size(); ++i) {
        if (i < field.size() && field[i] != u'，' && field[i] != u'；')
            continue;
        out += QuotedField(QStringView(field).sliced(from, i - from));
        if (i < field.size())
            out += field[i];
        from = i + 1;
    }
    return out;
}

// A report row as a line: "内容：员工 …，岗位 …，月份 …，说明", the empty parts left out, each shortened.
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
        return shortened(r.text(column).trimmed());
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

// Why the copy could not be made, and that nothing changed.
[[noreturn]] void copyFailed(const QString& target, const QString& reason)
{
    throw AppError(QStringLiteral("升级前无法复制数据库到“%1”：%2。数据库未升级，也未作任何改动。")
                       .arg(QDir::toNativeSeparators(target), reason));
}

// A consistent copy of the SQLite file beside it, named by the version it holds (VACUUM INTO reads one
// snapshot; the file itself may be in use). It is written under a temporary name, private from the start,
// synced, and only then renamed, so that a name without ".part" is always a whole copy. A temporary file
// left by a killed copy is taken over (its lock went with its process); one another copy holds is passed by.
QString copyDatabase(Database& db, const QString& version)
{
    const QFileInfo source(db.settings().file);
    const QString folder = source.absolutePath();
    const QString stem = folder + u'/' + source.completeBaseName() + QStringLiteral("-before-upgrade-") + version;
    for (int n = 1;; ++n) {
        const QString target = stem + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + QStringLiteral(".db");
        if (QFileInfo::exists(target))
            continue;
        const QString partial = target + QStringLiteral(".part");
        const QByteArray path = QFile::encodeName(partial);
        int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == EACCES || error == EPERM || error == EROFS)
                copyFailed(target, QStringLiteral("数据文件夹“%1”%2，本程序在其中既不能复制数据库也不能写日志，请让运行本程序的用户能写入该文件夹后再启动")
                                       .arg(QDir::toNativeSeparators(folder), WriteFailureReason(error)));
            copyFailed(target, WriteFailureReason(error));
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // SQLite journals its writes into the copy: a killed copy's journal goes with it.
        const QByteArray journal = QFile::encodeName(partial + QStringLiteral("-journal"));
        const auto fail = [&](const QString& reason) {
            ::unlink(path.constData());
            ::unlink(journal.constData());
            ::close(fd);
            copyFailed(target, reason);
        };
        // VACUUM INTO writes only into an empty file.
        if ((::unlink(journal.constData()) != 0 && errno != ENOENT) || ::ftruncate(fd, 0) != 0 || ::fchmod(fd, 0600) != 0)
            fail(WriteFailureReason(errno));
        try {
            db.exec(QStringLiteral("VACUUM INTO ?"), {partial});
        } catch (const DbError& e) {
            // SQLite says SQLITE_FULL (13) for a full disk, an I/O error for any other failed write.
            fail(e.nativeCode().toInt() % 256 == 13 ? WriteFailureReason(ENOSPC) : WriteFailureReason(EIO, e.detail()));
        }
        if (::fsync(fd) != 0)
            fail(WriteFailureReason(errno));
        const QByteArray finalPath = QFile::encodeName(target);
        if (::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, finalPath.constData(), RENAME_NOREPLACE) != 0) {
            const int error = errno;
            ::unlink(path.constData());
            ::unlink(journal.constData());
            ::close(fd);
            if (error == EEXIST)
                continue;
            copyFailed(target, WriteFailureReason(error));
        }
        ::close(fd);
        const QByteArray folderPath = QFile::encodeName(folder);
        if (const int dir = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        return target;
    }
}

// The version a database stands at, read again under the lock: the base scripts' digests and the steps.
QString recordedVersion(Database& db)
{
    QStringList out;
    for (const auto& [folder, digest] : recordedDigests(db).value_or(std::map<QString, QString>{}))
        out << folder + u'=' + digest;
    for (const auto& [folder, step] : recordedSteps(db))
        out << folder + u':' + QString::number(step);
    return out.join(u'\n');
}

bool stepsMissing(Database& db)
{
    const std::map<QString, int> reached = recordedSteps(db);
    for (std::string_view f : kSchemaFolders) {
        const QString folder = folderName(f);
        if (stepOf(reached, folder) < static_cast<int>(Steps(folder).size()))
            return true;
    }
    return false;
}

// An upgrade of a database holding data under way: row 0 names its copy (empty where none is taken), the
// rows after it hold the lines of the steps committed so far, each written in its step's transaction. A
// start after a killed upgrade so reports the copy taken before the first step and every line; the table
// goes with the last step.
const QString kUpgradeTable = QStringLiteral("SchemaUpgrade");

struct PendingUpgrade {
    bool underWay = false;
    QString copyFile;
    QStringList lines;
};

PendingUpgrade pendingUpgrade(Database& db)
{
    PendingUpgrade out;
    if (!db.tableExists(kUpgradeTable))
        return out;
    out.underWay = true;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT Seq, Line FROM SchemaUpgrade ORDER BY Seq"))) {
        if (r.integer(u"Seq") == 0)
            out.copyFile = r.text(u"Line");
        else
            out.lines << r.text(u"Line");
    }
    return out;
}

void beginPendingUpgrade(Database& db, const QString& copyFile)
{
    db.execBatch({QStringLiteral("CREATE TABLE SchemaUpgrade (Seq INTEGER NOT NULL PRIMARY KEY, Line TEXT)")});
    db.exec(QStringLiteral("INSERT INTO SchemaUpgrade (Seq, Line) VALUES (0, ?)"), {copyFile});
}

// Inside the step's transaction: its lines join the upgrade's record, which the last step drops.
void recordStepLines(Database& db, const QStringList& lines)
{
    if (!db.tableExists(kUpgradeTable))
        return;
    if (!stepsMissing(db)) {
        db.execBatch({QStringLiteral("DROP TABLE SchemaUpgrade")});
        return;
    }
    qint64 seq = db.scalar(QStringLiteral("SELECT MAX(Seq) FROM SchemaUpgrade")).toLongLong();
    SqlStatement insert(db, QStringLiteral("INSERT INTO SchemaUpgrade (Seq, Line) VALUES (?, ?)"));
    for (const QString& line : lines)
        insert.exec({++seq, line});
}

// The missing steps, each in its own transaction with its record, looked at again under the lock. Returns
// how many this connection ran.
int runSteps(Database& db, UpgradeReport& report, const StepProgress& progress = {})
{
    int ran = 0;
    QDateTime now;
    int count = 0, number = 0;
    if (progress) {
        const std::map<QString, int> reached = recordedSteps(db);
        for (std::string_view f : kSchemaFolders)
            count += std::max(0, static_cast<int>(Steps(folderName(f)).size()) - stepOf(reached, folderName(f)));
    }
    for (std::string_view f : kSchemaFolders) {
        const QString folder = folderName(f);
        for (const Step& step : Steps(folder)) {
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
            if (progress)
                progress(folder + u'/' + step.name, std::min(++number, count), count);
            const QStringList lines = RunStep(db, step, now);
            db.exec(QStringLiteral("DELETE FROM SchemaStep WHERE Folder = ?"), {folder});
            db.exec(QStringLiteral("INSERT INTO SchemaStep (Folder, Step) VALUES (?, ?)"), {folder, step.number});
            recordStepLines(db, lines);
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
    for (QString stmt : expanded(db, Statements(step.script, db))) {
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

bool ChangesRows(const Step& step, const Database& db)
{
    static const QRegularExpression writes(QStringLiteral("^(?:INSERT|UPDATE|DELETE|REPLACE|MERGE|WITH)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QStringList statements = Statements(step.script, db);
    return std::any_of(statements.begin(), statements.end(), [](const QString& stmt) {
        if (stmt.startsWith(kReportMark))
            return false;
        return writes.match(stmt).hasMatch();
    });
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

SchemaChange UpdateSchema(Database& db, UpgradeReport* report, const StepProgress& progress)
{
    UpgradeReport own;
    UpgradeReport& done = report ? *report : own;
    const SessionSchemaLock whole(db);
    SchemaState state;
    bool applied = false;
    QString copied, copiedVersion;  // taken by this start, of the database at that version
    const auto dropCopy = [&] {
        if (!copied.isEmpty())
            QFile::remove(copied);
        copied.clear();
    };
    PendingUpgrade pending;
    for (;;) {
        QString version, name;
        {
            Transaction t(db);
            lockSchema(db);
            requireTableRights(db);
            // Looked at again under the lock: another workstation may have done the work meanwhile.
            const auto recorded = recordedDigests(db);
            state = stateOf(db, recorded);
            if (state == SchemaState::Ahead) {
                dropCopy();
                throw SchemaRefusal(SchemaAheadMessage());
            }
            if (state == SchemaState::Current) {
                t.commit();
                dropCopy();
                return SchemaChange::None;
            }
            if (!mayChangeSchema(db)) {
                dropCopy();
                throw SchemaRefusal(SchemaBehindMessage());
            }
            pending = pendingUpgrade(db);
            version = recordedVersion(db);
            // The copy holds the database only if nothing changed it since.
            if (version != copiedVersion)
                dropCopy();
            // An SQLite file that holds data is copied before anything in it changes (VACUUM INTO runs
            // outside a transaction); an upgrade a kill interrupted keeps the copy taken before it began.
            const bool copyFirst = state != SchemaState::Empty && !pending.underWay && db.engine() == SqlEngine::SQLite;
            if (!copyFirst || !copied.isEmpty()) {
                // Nothing of this start holds when its first change fails: the copy goes with it.
                try {
                    applied = applyFolders(db, state == SchemaState::Empty,
                                           recorded.value_or(std::map<QString, QString>{}), recorded.has_value());
                    if (state != SchemaState::Empty && !pending.underWay && stepsMissing(db))
                        beginPendingUpgrade(db, copied);
                    t.commit();
                } catch (const DbError& e) {
                    dropCopy();
                    // Tables of another owner: "must be owner" and "permission denied" are both 42501.
                    if (e.nativeCode() == u"42501")
                        throw SchemaRefusal(SchemaBehindMessage());
                    throw;
                } catch (...) {
                    dropCopy();
                    throw;
                }
                break;
            }
            name = versionName(recordedSteps(db));
            t.commit();
        }
        copied = copyDatabase(db, name);
        copiedVersion = version;
    }
    done.copyFile = pending.underWay ? pending.copyFile : copied;
    done.lines = pending.lines;
    if (!copied.isEmpty())
        WriteErrorLog(QStringLiteral("数据库升级前的副本：%1").arg(copied));
    try {
        if (runSteps(db, done, progress) > 0)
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
    runSteps(db, none);
}

UpgradeReport PrepareSchema(Database& db, const StepProgress& progress)
{
    UpgradeReport report;
    if (CheckSchema(db) != SchemaState::Current)
        UpdateSchema(db, &report, progress);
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
