// Creates the tables of every folder from its embedded schema file, in subsystem order.
#pragma once

#include "platform/AppError.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class Database;

namespace SchemaLoader {

// A database the program may not use until its owner acts (a schema behind or ahead of the program, rights
// missing): the workstation can try again once he has, without starting anew.
class SchemaRefusal : public AppError {
public:
    using AppError::AppError;
};

// Splits a schema script into statements (a statement ends with ';' at the end of a line; whole-line
// "--" comments are skipped) and replaces the dialect tokens for the given database. A statement that
// starts with @POSTGRESQL@ is kept on PostgreSQL only.
QStringList Statements(const QString& script, const Database& db);

// Applies every folder's schema.sql in one transaction; harmless on a database that has them.
void ApplySchema(Database& db);

// A numbered upgrade step of a folder: its file schema/NNN-what.sql, run once after the base script.
// Besides portable SQL a step may hold:
// - "@REPORT@ SELECT ..." : what the step changes, read at its place among the statements (so before the
//   change that follows it). Its columns 内容 (what is done) and any of 员工, 岗位, 月份, 说明 (texts)
//   make one line of the upgrade's report per row: "内容：员工 …，岗位 …，月份 …，说明".
// - @NOW@ and @TODAY@ anywhere in a statement: the upgrade's local date and time (a TIMESTAMP column) and
//   its date (a DATE column), bound as the program binds its own stamps.
// - "@REVISION_TRIGGERS@;" : the revision trigger of every table of VersionedTableList() (platform/Revision.h)
//   that has its 修订号 column by then, each made again, written from that list alone.
// On SQLite a database that holds data is copied before the first change of an upgrade, whatever it is.
struct Step {
    int number = 0;
    QString name;
    QString script;
};
// The steps in a folder of .sql files named "NNN-what.sql", in order; throws AppError unless they are
// numbered 1, 2, 3... without gap or repeat.
std::vector<Step> StepsIn(const QString& dir);
// A folder's embedded steps (or what a test's source gives).
std::vector<Step> Steps(const QString& folder);
// Tests replace the embedded steps; returns the previous source (empty: the embedded files).
using StepSource = std::function<std::vector<Step>(const QString& folder)>;
StepSource SetStepSource(StepSource source);

// How a database stands against the program's schema files, as recorded in its SchemaVersion table
// (one digest of the applied schema.sql per folder) and SchemaStep table (the step reached per folder).
// Ahead: a folder has a step the program does not know (an older program on a newer database).
enum class SchemaState { Current, Empty, Behind, Ahead };
// Throws SchemaRightsMessage when the role may not read and write the tables there are.
SchemaState CheckSchema(Database& db);

enum class SchemaChange { None, Created, Updated };
// What an upgrade of a database holding data did: where the copy taken before it went (SQLite; empty when
// none was taken) and the lines its steps reported, in the order they ran.
struct UpgradeReport {
    QString copyFile;
    QStringList lines;
    bool isEmpty() const { return copyFile.isEmpty() && lines.isEmpty(); }
};
// Told before each step an upgrade runs: the step ("attendance/008-place-stored-lines.sql"), its place
// among the steps this upgrade runs (from 1) and their count. It may be called from a thread of its own.
using StepProgress = std::function<void(const QString& step, int number, int count)>;
// Creates an empty database (tables, reference rows, digests) or applies what a database behind lacks,
// in one transaction under a lock (an advisory lock on PostgreSQL, BEGIN IMMEDIATE on SQLite) and after
// looking again inside it, so that two first starts never race; then runs each missing step, folder by
// folder in order, each in its own transaction under the same lock. Throws AppError when the role may
// not change the schema, when it may not read and write the tables there are (SchemaRightsMessage), and
// when the database is ahead of the program (nothing is written then). On PostgreSQL one owner's update
// holds a session lock throughout, on SQLite a lock on the database's folder; an owner that finds the work
// done by another returns None. An SQLite file that holds data is first copied whole (a copy that fails
// throws, nothing written); an upgrade stopped half way is finished by the next one, whose report names
// the copy taken before it began and the lines of every step. Every report line is also written to the
// log. report, when given, receives what the steps did (also when a step fails: the steps before it).
SchemaChange UpdateSchema(Database& db, UpgradeReport* report = nullptr, const StepProgress& progress = {});
// Runs the upgrade steps a database lacks (after ApplySchema, where no reference rows are wanted).
void ApplySteps(Database& db);
// At every connection: the role's rights on the tables (PostgreSQL) and one read when the schema is
// current, else UpdateSchema; returns what an upgrade did.
UpgradeReport PrepareSchema(Database& db, const StepProgress& progress = {});
// Runs one step's statements as the upgrade does, at the given time, outside its record; returns the lines
// it reported. The caller holds the transaction.
QStringList RunStep(Database& db, const Step& step, const QDateTime& now);
// Whether the statements of a step that the engine runs change stored rows (an INSERT, UPDATE or DELETE).
bool ChangesRows(const Step& step, const Database& db);
// The report as a person reads it: where the copy went and at most maxLines lines, then how many more
// there are and that the log holds them all.
QString UpgradeReportText(const UpgradeReport& report, int maxLines);
// What a workstation whose role may not change the schema is told.
QString SchemaBehindMessage();
// What a role is told whose rights on tables of the database are missing (PostgreSQL): the tables
// (empty when it may not even use the schema) and the grant statements of the installation notes.
QString SchemaRightsMessage(const QString& role, const QStringList& tables);
// What a role is told that may use the tables but not take numbers from the sequences named (PostgreSQL),
// with the same grant statements.
QString SchemaSequenceRightsMessage(const QString& role, const QStringList& sequences);
// What a program older than its database is told.
QString SchemaAheadMessage();
// Loads every folder's reference.sql (rows maintained outside the program); run once on a new database.
void LoadReferenceData(Database& db);
// The time clock's two local files: `AttData` in the data file, `Parameters` in the settings file.
void ApplyDeviceSchema(Database& deviceData, Database& deviceSettings);

// The embedded script of a folder ("schema.sql", "reference.sql", ...); empty when there is none.
QString Script(const QString& folder, const QString& name);

} // namespace SchemaLoader
