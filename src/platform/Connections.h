// The shared connections of the program and the procedures that move files in and out of fields.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class Database;

// The connection string of the main database, kept so a screen can reopen the connection. Set by the
// login (and tests).
const QString& ConnectionString();
void SetConnectionString(const QString& text);

// Opens MainConnection anew from ConnectionString(); on failure shows "错误信息：..." and returns false.
bool OpenMainConnection();
enum class MainConnectionOutcome { Opened, Failed, SchemaRefused };
// The same, telling a database refused until its owner acts (SchemaLoader::SchemaRefusal) from one that
// could not be opened.
MainConnectionOutcome OpenMainConnectionOutcome();
// How the start that must upgrade the database runs the upgrade: `upgrade` opens a connection of its own,
// so it may run in another thread while the screen shows how far it is (the screens set one that shows a
// progress dialog past 2 s). It rethrows what `upgrade` throws. Without one it runs here. Returns the
// previous one.
using StepProgressFn = std::function<void(const QString& step, int number, int count)>;
using UpgradeRunner = std::function<void(const std::function<void(const StepProgressFn& progress)>& upgrade)>;
UpgradeRunner SetUpgradeRunner(UpgradeRunner runner);
// The main connection itself and its clock are the screens' (screens/MainConnection.h).
// Installs a connection as the main one (start-up of the embedded database, tests). nullptr closes it.
void SetMainConnection(std::unique_ptr<Database> db);

// The time clock's two local databases "Attendance.mdf" and "Attendance.Ldf" in the data folder,
// created with their tables on first use. On failure shows the message and returns false.
bool OpenDeviceDatabases();
Database& DeviceDataConnection();
Database& DeviceSettingsConnection();
void CloseDeviceDatabases();

// The database server's current date and time (or the clock set by tests). Throws AppError when it
// cannot be read: a wrong date is never stamped on rows. Only the schema steps among logic ask it; a
// screen reads it once per action and hands the date down.
QDateTime GetServerDate(Database& db);
// Tests fix "now"; an invalid value restores the server's clock.
void SetClockForTests(const QDateTime& now);

// Reads the whole file into field. On any failure the field is left as it was, the error is shown
// (title "写图像数据出错!") and false is returned, so no row ever holds part of a file.
bool WriteFileToField(QByteArray& field, const QString& path);
// Writes a stored file into the program's private temporary folder under the base name of fileName only.
// Returns the full path written, or an empty string when nothing was written (Null or under 8 bytes: no
// message; a write failure: the error is shown with title "下载文件出错!").
QString SaveFieldToFile(const QVariant& field, const QString& fileName);

// Opens (and creates with the full schema and reference data, when new) the embedded SQLite database.
std::unique_ptr<Database> OpenEmbeddedDatabase(const QString& file);
