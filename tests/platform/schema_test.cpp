/*
 * Checks a freshly prepared database against what the program expects of its schema: tables, keys,
 * required columns, defaults, reference rows and revision counting, on SQLite or PostgreSQL. Rows
 * are written through insertRow, which asks the engine's own catalogue for the required columns
 * and fills those the test did not name with sampleFor values, so a test states just the columns
 * it is about. The catalogue helpers give names in lower case, and lookups in their results must
 * do the same. Expected failures are recognised by the kind of DbError, not by its text.
 */
#include "support/DbFixture.h"

#include "platform/Revision.h"
#include "platform/SchemaLoader.h"

#include <QSet>

#include <map>
#include <stdexcept>

namespace {

// Column name -> declared type, lower-cased, as the engine reports them.
std::map<QString, QString> columnTypes(Database& db, const QString& table)
{
    std::map<QString, QString> out;
    if (db.engine() == SqlEngine::SQLite) {
        QString quoted = table;
        quoted.replace(u'"', QStringLiteral("\"\""));
        for (const SqlRow& r : db.rows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted)))
            out[r.text(u"name").toLower()] = r.text(u"type").toLower();
    } else {
        // Here the name is an ordinary value to compare and can be bound. PostgreSQL folds
        // unquoted names to lower case, so GroupPrivilege is stored as groupprivilege and would
        // not be found under its written form.
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT column_name, data_type FROM information_schema.columns "
                                                      "WHERE table_schema = current_schema() AND table_name = ?"),
                                       {table.toLower()}))
            out[r.text(u"column_name").toLower()] = r.text(u"data_type").toLower();
    }
    return out;
}

// Gives the columns an INSERT cannot leave out: NOT NULL, without a default, and not filled by the
// engine itself. Names are lower-cased, so they fit the keys of columnTypes for the same table.
QSet<QString> notNullColumns(Database& db, const QString& table)
{
    QSet<QString> out;
    if (db.engine() == SqlEngine::SQLite) {
        QString quoted = table;
        quoted.replace(u'"', QStringLiteral("\"\""));
        // An INTEGER primary key is left out because SQLite assigns its value when the INSERT
        // omits it; a key of another type still has to be supplied.
        for (const SqlRow& r : db.rows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted)))
            if (r.integer(u"notnull") && r.isNull(u"dflt_value") &&
                !(r.integer(u"pk") && r.text(u"type").compare(u"INTEGER", Qt::CaseInsensitive) == 0))  // a rowid
                out << r.text(u"name").toLower();
    } else {
        // Identity columns have no column_default although the server fills them, hence the
        // separate is_identity test. A serial column drops out through its nextval default.
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT column_name FROM information_schema.columns "
                                                      "WHERE table_schema = current_schema() AND table_name = ? "
                                                      "AND is_nullable = 'NO' AND column_default IS NULL "
                                                      "AND is_identity = 'NO'"),
                                       {table.toLower()}))
            out << r.text(u"column_name").toLower();
    }
    return out;
}

// Matches parts of the declared type, which must already be lower case. With n = 7 a date column
// gets 2026-01-08, an integer column 7 and varchar(20) the text v7. Different n give different
// values, which keeps unrelated columns of two rows apart.
QVariant sampleFor(const QString& type, int n)
{
    if (type.contains(u"date") || type.contains(u"timestamp"))
        return QDate(2026, 1, 1).addDays(n);
    if (type.contains(u"int") || type.contains(u"numeric") || type.contains(u"double") || type.contains(u"real"))
        return n;
    return QStringLiteral("v%1").arg(n);
}

// Inserts one row with the given values and a sample value in every other required column.
void insertRow(Database& db, const QString& table, const std::map<QString, QVariant>& given, int n)
{
    const auto types = columnTypes(db, table);
    // The two lists are matched by position when the statement is built, so a name and its value
    // must be appended together.
    QStringList cols;
    SqlParams values;
    for (const auto& [col, value] : given) {
        cols << col;
        values << value;
    }
    for (const QString& col : notNullColumns(db, table)) {
        bool present = false;
        // Given names are compared in lower case because notNullColumns returns them so. A column
        // given with a null value also counts as present: no sample replaces it, and the null
        // reaches the engine, which RequiredColumns depends on.
        for (const auto& [g, v] : given)
            present = present || g.toLower() == col;
        if (present)
            continue;
        cols << col;
        values << sampleFor(types.at(col), n);
    }
    QStringList marks;
    for (qsizetype i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    // Table and column names cannot be bound and become part of the text, so they have to come
    // from the tests themselves; the values stay parameters. The three-argument arg() replaces all
    // markers in one pass.
    db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(u", "), marks.join(u", ")), values);
}

class SchemaTest : public DbTest {};

TEST_F(SchemaTest, EveryTableExistsAndApplyingTheSchemaAgainIsHarmless)
{
    const QStringList before = db().tables();
    // An exact count: a script that adds or drops a table has to change this number too.
    EXPECT_EQ(before.size(), 137);  // with SchemaVersion and SchemaStep
    // This row is the witness for the second run. If ApplySchema recreated the table the count
    // below would be 0, and if it loaded rows into it the count would exceed 1.
    db().exec(QStringLiteral("INSERT INTO 职能部门类别 (部门类别代号, 部门类别名称, 起始日期) VALUES (?, ?, ?)"),
              {QStringLiteral("01"), QStringLiteral("行政"), QDate(2026, 1, 1)});
    SchemaLoader::ApplySchema(db());
    EXPECT_EQ(db().tables(), before);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 职能部门类别")).toInt(), 1);
    for (const char* t : {"员工档案", "员工档案Temp", "岗位员工new", "员工工作时间表", "考勤机数据匹配信息", "工资单明细",
                          "GroupPrivilege", "SystemSetup", "员工合同信息审批路径对应员工类别"})
        EXPECT_TRUE(db().tableExists(QString::fromUtf8(t))) << t;
}

// A statement written for one engine alone is left out on the other; the payslip items' room for an
// in-place rewrite reaches the PostgreSQL table through its upgrade step.
TEST_F(SchemaTest, StatementsOfOneEngineRunOnThatEngineAlone)
{
    const bool pg = db().engine() == SqlEngine::PostgreSQL;
    // Covers the three things Statements has to strip, the comment line, the engine mark and the
    // closing semicolon, while the line break inside the ALTER must survive. The fillfactor of 50
    // belongs to this sample alone; the real table is checked below for 45.
    const QString script = QStringLiteral("-- three statements\nCREATE TABLE t1 (a INTEGER);\n"
                                          "@POSTGRESQL@ ALTER TABLE t1\n  SET (fillfactor = 50);\n"
                                          "@SQLITE@ CREATE INDEX ix_t1 ON t1 (a);\n");
    const QStringList expected = pg ? QStringList{QStringLiteral("CREATE TABLE t1 (a INTEGER)"),
                                                  QStringLiteral("ALTER TABLE t1\n  SET (fillfactor = 50)")}
                                    : QStringList{QStringLiteral("CREATE TABLE t1 (a INTEGER)"),
                                                  QStringLiteral("CREATE INDEX ix_t1 ON t1 (a)")};
    EXPECT_EQ(SchemaLoader::Statements(script, db()), expected);
    if (pg) {
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT array_to_string(reloptions, ',') FROM pg_class WHERE relname = ?"),
                              {QStringLiteral("工资单项目明细")})
                      .toString(),
                  QStringLiteral("fillfactor=45"));
    }
}

// A table name for statement text, taken from the fixed list of versioned tables only; nothing else passes.
QString versionedTable(const QString& table)
{
    // A table name cannot be a bound parameter, so the statements below append it to their text.
    // Throwing here stops a name outside the list before any statement is built.
    if (!VersionedTables().contains(table))
        throw std::invalid_argument("not a versioned table");
    return table;
}

// Every UPDATE of a versioned row raises its revision, whatever the statement sets, so no writer can leave a
// save opened before it unrefused; past the limit it starts again at 0 and stays an integer on both
// engines. Every table that has the column is one of them.
TEST_F(SchemaTest, TheDatabaseRaisesTheRevisionOfEveryVersionedRowAtEveryUpdate)
{
    // Catches a table that has the column but is missing from VersionedTables. The opposite
    // mistake, a listed table without the column, fails in the loop below, where the insert names
    // 修订号.
    for (const QString& table : db().tables()) {
        const bool versioned = columnTypes(db(), table).count(QStringLiteral("修订号")) == 1;
        EXPECT_TRUE(!versioned || VersionedTables().contains(table)) << table.toStdString();
    }
    // Starting at 0 covers ordinary counting; starting one below the limit makes the three saves
    // run across the point where counting begins again.
    std::vector<qint64> starts{0, kRevisionLimit - 1};
    // The extra start is one below the largest signed 64-bit integer. Plain adding would pass that
    // maximum at the second save, and SQLite then turns the sum into a floating-point number
    // instead of failing.
    if (db().engine() == SqlEngine::SQLite)
        starts.push_back(9223372036854775806LL);  // stored by a program that counted up in 64 bits
    int n = 0;
    for (const QString& table : VersionedTables()) {
        SCOPED_TRACE(table.toStdString());
        db().exec(QStringLiteral("DELETE FROM ") + versionedTable(table));  // the test's row alone
        for (qint64 start : starts) {
            SCOPED_TRACE(start);
            // The growing n gives each inserted row its own sample values in the other required
            // columns. The assertion stops the test here, since the updates below need this row.
            ASSERT_NO_THROW(insertRow(db(), table, {{QStringLiteral("修订号"), start}}, ++n));
            qint64 expected = start;
            // Each save looks the row up by the revision it should now have but sets the starting
            // one again. On the first save that is the value already stored, so even an UPDATE
            // that changes nothing must count. One affected row shows that the previous save left
            // the expected revision.
            for (int save = 0; save < 3; ++save) {
                // A writer that sets the revision itself, even back to what it read, still gets the next one.
                ASSERT_EQ(db().exec(QStringLiteral("UPDATE ") + versionedTable(table) + QStringLiteral(" SET 修订号 = ? WHERE 修订号 = ?"), {start, expected}), 1);
                expected = NextRevision(expected);
                EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + versionedTable(table) + QStringLiteral(" WHERE 修订号 = ?"), {expected}).toInt(), 1);
            }
            // Removes the row by its final revision so that the next start again works on an empty
            // table.
            db().exec(QStringLiteral("DELETE FROM ") + versionedTable(table) + QStringLiteral(" WHERE 修订号 = ?"), {expected});
        }
    }
    EXPECT_EQ(NextRevision(kRevisionLimit), 0);
}

TEST_F(SchemaTest, ReferenceDataIsLoaded)
{
    const auto idCard = db().row(QStringLiteral("SELECT 长度, 生日验证, 外籍 FROM 证件类型 WHERE 名称 = ?"),
                                 {QStringLiteral("身份证")});
    // Must stop the test: the lines below dereference the optional, which is undefined when no row
    // was found.
    ASSERT_TRUE(idCard.has_value());
    EXPECT_EQ(idCard->integer(u"长度"), 18);
    EXPECT_EQ(idCard->text(u"生日验证"), QStringLiteral("7|8"));
    EXPECT_EQ(idCard->integer(u"外籍"), 0);
    // Requires exactly one row per name, so a setting that is missing and one that was loaded
    // twice both fail.
    for (const char* name : {"起征基数", "个调税对应工资项目编号", "转正工号处理", "合同到期提醒", "证件到期提醒", "转正提醒",
                             "退休人员提醒"})
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 系统设置表 WHERE 名称 = ?"), {QString::fromUtf8(name)})
                      .toInt(),
                  1)
            << name;
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Value FROM SystemSetup WHERE Code = ?"), {QStringLiteral("调休单字")})
                  .toString(),
              QStringLiteral("TX"));
    EXPECT_GT(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 财务科目")).toInt(), 0);
}

// One key to test. Columns listed together form a single composite key: two rows may share one of
// them but not the whole set.
struct UniqueCase {
    const char* table;
    std::vector<const char*> columns;  // the key; each row gets the same values here
    const char* note;
};

class UniqueKeys : public SchemaTest, public ::testing::WithParamInterface<UniqueCase> {};

TEST_P(UniqueKeys, SecondRowWithTheSameKeyIsRefused)
{
    const auto& c = GetParam();
    const QString table = QString::fromUtf8(c.table);
    const auto types = columnTypes(db(), table);
    std::map<QString, QVariant> key;
    for (const char* col : c.columns) {
        const QString name = QString::fromUtf8(col);
        // The key samples use 7 in both rows, while the two inserts below pass 1 and 2 for the
        // other required columns. The rows therefore agree in the key, and a refusal can be put
        // down to it.
        key[name] = sampleFor(types.at(name.toLower()), 7);
    }
    // Stands outside the try block so that a failure of the first row is reported as an error of
    // its own and not taken for the refusal under test.
    insertRow(db(), table, key, 1);
    try {
        insertRow(db(), table, key, 2);
        FAIL() << c.note << ": duplicate accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isUniqueViolation()) << c.note << ": " << e.message().toStdString();
    }
}

// 员工档案 appears twice because its two numbers are separate keys, each unique by itself. The cases
// with two columns describe one composite key.
INSTANTIATE_TEST_SUITE_P(
    Table, UniqueKeys,
    ::testing::Values(UniqueCase{"职能部门new", {"职能部门编号"}, "department code"},
                      UniqueCase{"岗位信息new", {"岗位代号"}, "post code"},
                      UniqueCase{"职能部门类别", {"部门类别代号"}, "department category"},
                      UniqueCase{"岗位类别", {"岗位类别编号"}, "position category"},
                      UniqueCase{"员工类别", {"类别编号"}, "employee category"},
                      UniqueCase{"员工档案", {"工号"}, "staff number"},
                      UniqueCase{"员工档案", {"正式工号"}, "regular staff number"},
                      UniqueCase{"班次设置", {"班次代号"}, "shift code"},
                      UniqueCase{"考勤项目", {"考勤项目编号"}, "attendance item"},
                      UniqueCase{"工资单", {"工资单编号"}, "payslip number"},
                      UniqueCase{"考勤表", {"考勤表编号"}, "attendance sheet number"},
                      UniqueCase{"员工调休单", {"调休单编号"}, "compensatory slip number"},
                      UniqueCase{"员工工作时间表", {"工号", "日期"}, "one schedule row per employee and day"},
                      UniqueCase{"考勤机数据匹配信息", {"工号", "考勤日期"}, "one result row per employee and day"},
                      UniqueCase{"考勤机数据匹配信息详细", {"匹配ID", "考勤项目代号"}, "one item code per day"}));

// Counterpart to the regular staff number case above: a unique key does not treat two nulls as
// equal, so many employees may be without a 正式工号. insertRow leaves the column out because it is
// not required.
TEST_F(SchemaTest, UnsetRegularStaffNumbersDoNotClash)
{
    insertRow(db(), QStringLiteral("员工档案"), {{QStringLiteral("工号"), QStringLiteral("001")}}, 1);
    insertRow(db(), QStringLiteral("员工档案"), {{QStringLiteral("工号"), QStringLiteral("002")}}, 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 正式工号 IS NULL")).toInt(), 2);
}

struct RequiredCase {
    const char* table;
    const char* column;
};

class RequiredColumns : public SchemaTest, public ::testing::WithParamInterface<RequiredCase> {};

TEST_P(RequiredColumns, NullIsRefused)
{
    const auto& c = GetParam();
    try {
        // A default-built QVariant stands for null. Since the column is named in the given values,
        // insertRow does not fill it with a sample.
        insertRow(db(), QString::fromUtf8(c.table), {{QString::fromUtf8(c.column), QVariant()}}, 1);
        FAIL() << c.table << "." << c.column << ": Null accepted";
    } catch (const DbError& e) {
        // The exact kind is compared, so a refusal for another reason, such as a duplicate key,
        // does not pass as the null check.
        EXPECT_EQ(e.kind(), DbError::Kind::NotNullViolation) << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RequiredColumns,
                         ::testing::Values(RequiredCase{"职能部门new", "职能部门编号"}, RequiredCase{"岗位信息new", "岗位代号"},
                                           RequiredCase{"员工档案", "工号"}, RequiredCase{"岗位员工new", "员工代号"},
                                           RequiredCase{"员工工作时间表", "日期"},
                                           RequiredCase{"考勤机数据匹配信息", "考勤日期"}));

// insertRow omits columns that have a default, so the values read back here are left for the table
// to supply.
TEST_F(SchemaTest, DefaultsTheProgramReliesOn)
{
    insertRow(db(), QStringLiteral("工资单"), {{QStringLiteral("工资单编号"), QStringLiteral("202612-00000001")}}, 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 财务处理 FROM 工资单")).toInt(), 0);
    insertRow(db(), QStringLiteral("员工调休单"), {{QStringLiteral("调休单编号"), QStringLiteral("TX2026-000001")}}, 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 作废 FROM 员工调休单")).toInt(), 0);
}

// The two engines must create the same tables and columns.
TEST_F(SchemaTest, SqliteAndPostgresqlSchemasMatch)
{
    if (db().engine() != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "compared in the PostgreSQL run";
    ConnectionSettings lite;
    lite.engine = SqlEngine::SQLite;
    // An in-memory database lives only as long as its connection, so nothing has to be cleaned up
    // afterwards.
    lite.file = QStringLiteral(":memory:");
    auto sqlite = Database::open(lite);
    SchemaLoader::UpdateSchema(*sqlite);
    QStringList liteTables = sqlite->tables();
    // SQLite keeps names as the script writes them, while PostgreSQL has folded them. The list is
    // sorted after the change because lower-casing can alter the order.
    for (QString& t : liteTables)
        t = t.toLower();
    liteTables.sort();
    QStringList pgTables = db().tables();
    pgTables.sort();
    ASSERT_EQ(liteTables, pgTables);
    for (const QString& t : pgTables) {
        // Only names are compared, since the engines spell types differently, such as varchar(20)
        // and character varying. The map hands out its keys sorted, so the order of declaration
        // does not matter either.
        QStringList a, b;
        for (const auto& [col, type] : columnTypes(*sqlite, t))
            a << col;
        for (const auto& [col, type] : columnTypes(db(), t))
            b << col;
        EXPECT_EQ(a, b) << t.toStdString();
    }
}

} // namespace
