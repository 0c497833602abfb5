// Creates the tables of every folder from its embedded schema file, in subsystem order.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class Database;

namespace SchemaLoader {

// Splits a schema script into statements (a statement ends with ';' at the end of a line; whole-line
// "--" comments are skipped) and replaces the dialect tokens for the given database. A statement that
// starts with @POSTGRESQL@ is kept on PostgreSQL only.
QStringList Statements(const QString& script, const Database& db);

// Applies every folder's schema.sql in one transaction; harmless on a database that has them.
void ApplySchema(Database& db);

// A numbered upgrade step of a folder: its file schema/NNN-what.sql, run once after the base script.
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
// Creates an empty database (tables, reference rows, digests) or applies what a database behind lacks,
// in one transaction under a lock (an advisory lock on PostgreSQL, BEGIN IMMEDIATE on SQLite) and after
// looking again inside it, so that two first starts never race; then runs each missing step, folder by
// folder in order, each in its own transaction under the same lock. Throws AppError when the role may
// not change the schema, when it may not read and write the tables there are (SchemaRightsMessage), and
// when the database is ahead of the program (nothing is written then). On PostgreSQL one owner's update
// holds a session lock throughout; an owner that finds the work done by another returns None.
SchemaChange UpdateSchema(Database& db);
// Runs the upgrade steps a database lacks (after ApplySchema, where no reference rows are wanted).
void ApplySteps(Database& db);
// At every connection: the role's rights on the tables (PostgreSQL) and one read when the schema is
// current, else UpdateSchema.
void PrepareSchema(Database& db);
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
