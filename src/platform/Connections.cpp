/*
 * Owns the program's shared database connections, its clock and the copying of files to and from
 * fields. The main connection is opened from the stored connection string, so that must be set
 * first; the schema is brought up to date before the connection is installed for others to use.
 * The two device databases are opened and closed as a pair. Accessors throw while their slot is
 * empty, so callers must open first.
 */
#include "platform/Connections.h"

#include "platform/AppPaths.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/SafeFile.h"
#include "platform/SchemaLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {

// The slot is a local static, built on first use, so it is ready whatever the order in which other
// statics are initialised. The functions below follow the same pattern.
std::unique_ptr<Database>& mainSlot()
{
    static std::unique_ptr<Database> db;
    return db;
}

std::unique_ptr<Database>& deviceDataSlot()
{
    static std::unique_ptr<Database> db;
    return db;
}

std::unique_ptr<Database>& deviceSettingsSlot()
{
    static std::unique_ptr<Database> db;
    return db;
}

// A default QDateTime is invalid, which here means that no override is set.
QDateTime& clockOverride()
{
    static QDateTime now;
    return now;
}

QString& connectionText()
{
    static QString text;
    return text;
}

} // namespace

const QString& ConnectionString()
{
    return connectionText();
}

void SetConnectionString(const QString& text)
{
    connectionText() = text;
}

namespace {

std::unique_ptr<Database> openEmbedded(const QString& file)
{
    // SQLite can create a missing database file but not the folders above it.
    QDir().mkpath(QFileInfo(file).absolutePath());
    ConnectionSettings s;
    s.engine = SqlEngine::SQLite;
    s.file = file;
    return Database::open(s);
}

UpgradeRunner& upgradeRunner()
{
    static UpgradeRunner runner;
    return runner;
}

} // namespace

UpgradeRunner SetUpgradeRunner(UpgradeRunner runner)
{
    // Handing back the previous runner lets a caller put it back afterwards.
    return std::exchange(upgradeRunner(), std::move(runner));
}

std::unique_ptr<Database> OpenEmbeddedDatabase(const QString& file)
{
    auto db = openEmbedded(file);
    SchemaLoader::PrepareSchema(*db);
    return db;
}

bool OpenMainConnection()
{
    return OpenMainConnectionOutcome() == MainConnectionOutcome::Opened;
}

MainConnectionOutcome OpenMainConnectionOutcome()
{
    // The old connection is closed before anything can fail, so after a failed attempt there is no
    // main connection, and MainConnection throws instead of serving the former database.
    mainSlot().reset();
    try {
        const ConnectionSettings settings = ParseConnectionString(ConnectionString());
        auto db = settings.engine == SqlEngine::SQLite ? openEmbedded(settings.file) : Database::open(settings);
        SchemaLoader::UpgradeReport upgraded;
        // An upgrade runs on a connection of its own while the screen shows how far it is.
        if (upgradeRunner() && SchemaLoader::CheckSchema(*db) != SchemaLoader::SchemaState::Current) {
            // The checking connection is closed before the upgrade opens its own, so the two never
            // hold the database at once.
            db.reset();
            // The lambda refers to local variables of this function, so a runner may use another
            // thread but must not return before the upgrade has ended.
            upgradeRunner()([&](const StepProgressFn& progress) {
                auto own = Database::open(settings);
                upgraded = SchemaLoader::PrepareSchema(*own, progress);
            });
            // The upgrade's connection was closed when the lambda ended; a fresh one is opened for
            // the program's use.
            db = Database::open(settings);
        }
        // This runs in every case. Without a runner it does the upgrade itself; after one it
        // prepares the connection that is kept, and the runner's report takes precedence if it has
        // content.
        const SchemaLoader::UpgradeReport here = SchemaLoader::PrepareSchema(*db);
        if (upgraded.isEmpty())
            upgraded = here;
        mainSlot() = std::move(db);
        // The start that upgraded the database says what the upgrade did (the log keeps every line).
        if (!upgraded.isEmpty())
            Dialogs::Message(QStringLiteral("数据库已升级到本程序的版本。\n") + SchemaLoader::UpgradeReportText(upgraded, 20), MsgButtons::Ok, MsgIcon::Information,
                             QStringLiteral("数据库升级"));
        return MainConnectionOutcome::Opened;
    } catch (const SchemaLoader::SchemaRefusal& e) {
        Dialogs::Message(QStringLiteral("错误信息：") + e.message(), MsgButtons::Ok, MsgIcon::Information,
                         QStringLiteral("信息文本"));
        return MainConnectionOutcome::SchemaRefused;
    } catch (const AppError& e) {
        Dialogs::Message(QStringLiteral("错误信息：") + e.message(), MsgButtons::Ok, MsgIcon::Information,
                         QStringLiteral("信息文本"));
        return MainConnectionOutcome::Failed;
    }
}

// Declared for the screens alone (screens/MainConnection.h).
Database& MainConnection()
{
    if (!mainSlot())
        throw AppError(QStringLiteral("数据库连接未打开。"));
    return *mainSlot();
}

bool HasMainConnection()
{
    return mainSlot() != nullptr;
}

// The previous connection is destroyed by the assignment, so references obtained earlier from
// MainConnection must no longer be used.
void SetMainConnection(std::unique_ptr<Database> db)
{
    mainSlot() = std::move(db);
}

bool OpenDeviceDatabases()
{
    CloseDeviceDatabases();
    try {
        const QString folder = AppPaths::DataFolder();
        // Only the file needs setting, since the engine defaults to SQLite.
        ConnectionSettings data;
        data.file = folder + QStringLiteral("/Attendance.mdf");
        ConnectionSettings settings;
        settings.file = folder + QStringLiteral("/Attendance.Ldf");
        auto dataDb = Database::open(data);
        auto settingsDb = Database::open(settings);
        SchemaLoader::ApplyDeviceSchema(*dataDb, *settingsDb);
        // The slots are filled only after both databases are open and have their tables. An
        // AppError before this point leaves both empty, never one without the other.
        deviceDataSlot() = std::move(dataDb);
        deviceSettingsSlot() = std::move(settingsDb);
        return true;
    } catch (const AppError&) {
        Dialogs::Message(QStringLiteral("无法连接数据库，请核对数据库文件是否正常"), MsgButtons::Ok, MsgIcon::None,
                         Dialogs::AppTitle());
        return false;
    }
}

Database& DeviceDataConnection()
{
    if (!deviceDataSlot())
        throw AppError(QStringLiteral("考勤机数据库未打开。"));
    return *deviceDataSlot();
}

Database& DeviceSettingsConnection()
{
    if (!deviceSettingsSlot())
        throw AppError(QStringLiteral("考勤机参数数据库未打开。"));
    return *deviceSettingsSlot();
}

void CloseDeviceDatabases()
{
    deviceDataSlot().reset();
    deviceSettingsSlot().reset();
}

QDateTime GetServerDate()
{
    // The override is tested before MainConnection is called, so a fixed clock works even with no
    // database open.
    if (clockOverride().isValid())
        return clockOverride();
    return GetServerDate(MainConnection());
}

QDateTime GetServerDate(Database& db)
{
    if (clockOverride().isValid())
        return clockOverride();
    try {
        const QDateTime now = DateTimeOf(db.scalar(QStringLiteral("SELECT ") + db.currentTimestampSql()));
        if (!now.isValid())
            throw AppError(QStringLiteral("无法读取服务器时间。"));
        return now;
    } catch (const DbError& e) {
        // The database error is rethrown as an AppError with its native code in front and a title,
        // so callers need to handle only one type.
        throw AppError(e.nativeCode() + u' ' + e.message(), Dialogs::ExeTitle());
    }
}

void SetClockForTests(const QDateTime& now)
{
    clockOverride() = now;
}

bool WriteFileToField(QByteArray& field, const QString& path)
{
    QFile f(path);
    QString error;
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
    } else {
        // The size noted before reading is compared with what arrived: if 1000 bytes were expected
        // and 600 came, the read counts as failed even when the file reports no error.
        const qint64 expected = f.size();
        QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError)
            error = f.errorString();
        else if (bytes.size() != expected)
            error = QStringLiteral("文件读取不完整：%1").arg(path);
        else {
            // The field is assigned only here, after every check has passed.
            field = std::move(bytes);
            return true;
        }
    }
    Dialogs::Message(error, MsgButtons::Ok, MsgIcon::Information, QStringLiteral("写图像数据出错!"));
    return false;
}

QString SaveFieldToFile(const QVariant& field, const QString& fileName)
{
    if (field.isNull())
        return {};
    const QByteArray bytes = field.toByteArray();
    if (bytes.size() < 8)
        return {};
    // Only the base name: a stored name must not lead out of the private folder. Control characters go
    // first: the file system would cut the name at a NUL and the path returned would not be the one written.
    QString base;
    for (QChar c : fileName)
        if (c.category() != QChar::Other_Control)
            base += c;
    // With separators unified, only the last part is kept: "..\..\a.pdf" becomes "a.pdf".
    base.replace(u'\\', u'/');
    base = base.section(u'/', -1).trimmed();
    QString error;
    // A name such as "docs/" leaves nothing, and "." or ".." would name a folder instead of a
    // file.
    if (base.isEmpty() || base == u"." || base == u"..") {
        error = QStringLiteral("文件名无效：%1").arg(fileName);
    } else {
        const QString target = AppPaths::PrivateTempFolder() + u'/' + base;
        try {
            WriteWholeFile(target, bytes);
            return target;
        } catch (const AppError& e) {
            error = e.message();
        }
    }
    Dialogs::Message(error, MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("下载文件出错!"));
    return {};
}
