// Connection strings: the embedded form "Provider=SQLite;Data Source=<file>" and the settings-store
// form "Provider=SQLOLEDB.1;Password=..;User ID=..;Initial Catalog='..';Data Source='host[:port]'",
// which names a PostgreSQL server.
#pragma once

#include <QString>

enum class SqlEngine { SQLite, PostgreSQL };

struct ConnectionSettings {
    SqlEngine engine = SqlEngine::SQLite;
    QString file;       // SQLite
    QString host;       // PostgreSQL
    int port = 5432;
    QString user;
    QString password;
    QString database;
};

// Throws AppError for an unknown provider or a malformed string.
ConnectionSettings ParseConnectionString(const QString& text);

// The settings-store form, built from the four keys of section "DBConfig".
QString BuildServerConnectionString(const QString& svr, const QString& uid, const QString& pwd,
                                    const QString& dbName);
QString BuildSqliteConnectionString(const QString& file);
