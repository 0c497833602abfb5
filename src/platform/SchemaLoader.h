// Creates the tables of every folder from its embedded schema file, in subsystem order.
#pragma once

#include <QString>
#include <QStringList>

class Database;

namespace SchemaLoader {

// Splits a schema script into statements (a statement ends with ';' at the end of a line; whole-line
// "--" comments are skipped) and replaces the dialect tokens for the given database.
QStringList Statements(const QString& script, const Database& db);

// Applies every folder's schema.sql in one transaction; harmless on a database that has them.
void ApplySchema(Database& db);

// How a database stands against the program's schema files, as recorded in its SchemaVersion table
// (one digest of the applied schema.sql per folder).
enum class SchemaState { Current, Empty, Behind };
SchemaState CheckSchema(Database& db);

enum class SchemaChange { None, Created, Updated };
// Creates an empty database (tables, reference rows, digests) or applies what a database behind lacks,
// in one transaction under a lock (an advisory lock on PostgreSQL, BEGIN IMMEDIATE on SQLite) and after
// looking again inside it, so that two first starts never race. Throws AppError when the role may not
// change the schema.
SchemaChange UpdateSchema(Database& db);
// At every connection: one read when the schema is current, else UpdateSchema.
void PrepareSchema(Database& db);
// What a workstation whose role may not change the schema is told.
QString SchemaBehindMessage();
// Loads every folder's reference.sql (rows maintained outside the program); run once on a new database.
void LoadReferenceData(Database& db);
// The time clock's two local files: `AttData` in the data file, `Parameters` in the settings file.
void ApplyDeviceSchema(Database& deviceData, Database& deviceSettings);

// The embedded script of a folder ("schema.sql", "reference.sql", ...); empty when there is none.
QString Script(const QString& folder, const QString& name);

} // namespace SchemaLoader
