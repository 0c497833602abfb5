/*
 * Checks how ParseConnectionString turns a semicolon-separated text into a ConnectionSettings, and
 * that the two Build functions quote values so that the parser reads them back unchanged. A table
 * of cases drives one parameterised test, where a row marked as not ok needs only an AppError. Two
 * further tests cover the round trip through the builders and the wording of errors, which must
 * not carry pieces of a password. No database is opened.
 */
#include "platform/AppError.h"
#include "platform/ConnectionString.h"

#include <gtest/gtest.h>

namespace {

// One row of the table. When ok is false the test returns before it looks at the expected
// settings, so their values in such rows are only filler.
struct Case {
    const char* text;
    bool ok;
    SqlEngine engine;
    const char* host;
    int port;
    const char* user;
    const char* password;
    const char* database;
    const char* file;
};

class ConnectionStringCases : public ::testing::TestWithParam<Case> {};

TEST_P(ConnectionStringCases, Parses)
{
    const Case& c = GetParam();
    if (!c.ok) {
        EXPECT_THROW(ParseConnectionString(QString::fromUtf8(c.text)), AppError) << c.text;
        return;
    }
    const ConnectionSettings s = ParseConnectionString(QString::fromUtf8(c.text));
    EXPECT_EQ(s.engine, c.engine);
    EXPECT_EQ(s.host, QString::fromUtf8(c.host));
    EXPECT_EQ(s.port, c.port);
    EXPECT_EQ(s.user, QString::fromUtf8(c.user));
    EXPECT_EQ(s.password, QString::fromUtf8(c.password));
    EXPECT_EQ(s.database, QString::fromUtf8(c.database));
    EXPECT_EQ(s.file, QString::fromUtf8(c.file));
}

const auto PG = SqlEngine::PostgreSQL;
const auto LITE = SqlEngine::SQLite;

// The accepted rows show the rules: keys ignore case, a single-quoted value may hold semicolons, a
// doubled quote stands for one, and the port follows a colon or a comma. So 'a;b''c' reads as
// a;b'c, and h,1433 gives host h and port 1433; with no port the result is 5432, even for SQLite.
// The refused rows lack a needed key, repeat one, name another provider, or have a port that is no
// number, an unclosed quote or a piece without an equals sign.
INSTANTIATE_TEST_SUITE_P(
    Table, ConnectionStringCases,
    ::testing::Values(
        Case{"Provider=SQLite;Data Source=/tmp/a.db", true, LITE, "", 5432, "", "", "", "/tmp/a.db"},
        Case{"provider=sqlite; data source='/tmp/有 空格;分号.db'", true, LITE, "", 5432, "", "", "", "/tmp/有 空格;分号.db"},
        Case{"Provider=SQLOLEDB.1;Password=sa123;Persist Security Info=False;User ID=sa;Initial Catalog='人事';"
             "Data Source='db.example'",
             true, PG, "db.example", 5432, "sa", "sa123", "人事", ""},
        Case{"Provider=SQLOLEDB.1;Password=;Persist Security Info=False;User ID=hr;Initial Catalog='hr';"
             "Data Source='10.0.0.5:6543'",
             true, PG, "10.0.0.5", 6543, "hr", "", "hr", ""},
        Case{"Provider=SQLOLEDB;Password='a;b''c';User ID=u;Initial Catalog=d;Data Source=h,1433", true, PG, "h", 1433,
             "u", "a;b'c", "d", ""},
        // A value cannot add a key: the quoted password stays one value.
        Case{"Provider=SQLOLEDB.1;Password='x;Data Source=evil';User ID=u;Initial Catalog=d;Data Source=good", true, PG,
             "good", 5432, "u", "x;Data Source=evil", "d", ""},
        Case{"", false, LITE, "", 0, "", "", "", ""},
        Case{"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb", false, LITE, "", 0, "", "", "", ""},
        Case{"Data Source=x.db", false, LITE, "", 0, "", "", "", ""},
        Case{"Provider=SQLite", false, LITE, "", 0, "", "", "", ""},
        Case{"Provider=SQLOLEDB.1;User ID=u;Initial Catalog=d", false, LITE, "", 0, "", "", "", ""},
        Case{"Provider=SQLOLEDB.1;User ID=u;Data Source=h", false, LITE, "", 0, "", "", "", ""},
        Case{"Provider=SQLOLEDB.1;Initial Catalog=d;Data Source=h:notaport", false, LITE, "", 0, "", "", "", ""},
        Case{"Provider=SQLOLEDB.1;Password='open;Initial Catalog=d;Data Source=h", false, LITE, "", 0, "", "", "", ""},
        Case{"Provider=SQLite;garbage;Data Source=x", false, LITE, "", 0, "", "", "", ""},
        Case{"Provider=SQLite;Data Source=a;Data Source=b", false, LITE, "", 0, "", "", "", ""}));

TEST(ConnectionString, BuiltServerStringParsesBackToTheSameValues)
{
    // The password holds a semicolon, a quote and an equals sign, all of which mean something in
    // the text, so it survives only if the builder quotes it. The port travels inside the server
    // name.
    const QString text = BuildServerConnectionString(QStringLiteral("srv:5433"), QStringLiteral("用户"),
                                                     QStringLiteral("p;w'd="), QStringLiteral("人事库"));
    const ConnectionSettings s = ParseConnectionString(text);
    EXPECT_EQ(s.engine, SqlEngine::PostgreSQL);
    EXPECT_EQ(s.host, QStringLiteral("srv"));
    EXPECT_EQ(s.port, 5433);
    EXPECT_EQ(s.user, QStringLiteral("用户"));
    EXPECT_EQ(s.password, QStringLiteral("p;w'd="));
    EXPECT_EQ(s.database, QStringLiteral("人事库"));
    EXPECT_EQ(ParseConnectionString(BuildSqliteConnectionString(QStringLiteral("/x/y';z.db"))).file,
              QStringLiteral("/x/y';z.db"));
}

// A malformed string's error never repeats the password (nor a piece of it).
TEST(ConnectionString, ErrorsDoNotRepeatThePassword)
{
    // Each text breaks near the password in its own way: a bare semicolon leaves secret9 as a
    // piece without a key, a quote is never closed, or text follows the closing quote.
    const char* cases[] = {
        "Provider=SQLOLEDB.1;Password=top;secret9;User ID=u;Initial Catalog=d;Data Source=h",
        "Provider=SQLOLEDB.1;Password='top;secret9;User ID=u;Initial Catalog=d;Data Source=h",
        "Provider=SQLOLEDB.1;Password='top;secret9'x;User ID=u;Initial Catalog=d;Data Source=h",
        "Provider=SQLOLEDB.1;Password=top;secret9;Password=again;Data Source=h",
    };
    for (const char* text : cases) {
        try {
            ParseConnectionString(QString::fromUtf8(text));
            // All of the texts must be refused; if one were accepted, the checks in the handler
            // would be skipped without a sign.
            ADD_FAILURE() << text;
        } catch (const AppError& e) {
            EXPECT_FALSE(e.message().contains(QStringLiteral("secret9"))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("top"))) << e.message().toStdString();
        }
    }
}

} // namespace
