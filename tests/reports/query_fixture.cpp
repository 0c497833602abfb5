/*
 * Fills the database for the query tests with a small company and builds the requests they run.
 * The set-up writes departments, posts, staff and holdings that every test finds; pay items,
 * memberships, pay rows and hiring types are added by the tests that need them. A membership comes
 * before its pay rows, since its returned 对应ID links them. A request starts from departments
 * alone, and the tests can read one column of the result to see which staff were found.
 */
#include "QueryFixture.h"

#include "platform/Database.h"

void QueryTest::SetUp()
{
    // This override replaces the base's set-up, so it has to call it, and does so before the first
    // row is written.
    ReportsTest::SetUp();
    dept(QStringLiteral("D1"), {}, QStringLiteral("人事部"));
    dept(QStringLiteral("D2"), {}, QStringLiteral("生产部"));
    dept(QStringLiteral("D3"), QStringLiteral("D2"), QStringLiteral("一车间"));
    dept(QStringLiteral("D4"), {}, QStringLiteral("销售部"));
    hrRight(QStringLiteral("D1"), QStringLiteral("H1"));
    // The digit of the post picks the department, with 5 turned into 2: P1 to P4 go to D1 to D4,
    // and P5 becomes a second post in D2.
    for (const char* p : {"P1", "P2", "P3", "P4", "P5"})
        post(QString::fromLatin1(p), QStringLiteral("D") + QString::fromLatin1(p).mid(1, 1).replace(u'5', u'2'));
    // The amounts 9, 10 and 100 of E1 to E3 tell numeric from text comparison: as texts they would
    // sort 10, 100, 9.
    employee(QStringLiteral("E1"), {{QStringLiteral("性别"), QStringLiteral("男")},
                                    {QStringLiteral("出生日期"), QDate(1990, 12, 31)},
                                    {QStringLiteral("入职日期"), QDate(2020, 1, 31)},
                                    {QStringLiteral("岗位薪金"), 9},
                                    {QStringLiteral("政审"), 1}});
    // The remark contains a quote and SQL, so it survives unchanged only where values are bound or
    // quoted properly.
    employee(QStringLiteral("E2"), {{QStringLiteral("性别"), QStringLiteral("女")},
                                    {QStringLiteral("出生日期"), QDate(1980, 1, 1)},
                                    {QStringLiteral("岗位薪金"), 10},
                                    {QStringLiteral("政审"), 0},
                                    {QStringLiteral("备注"), QStringLiteral("O'Brien'); DROP TABLE 员工档案; --")}});
    employee(QStringLiteral("E3"), {{QStringLiteral("性别"), QStringLiteral("男")}, {QStringLiteral("岗位薪金"), 100}});
    employee(QStringLiteral("E4"), {{QStringLiteral("备注"), QStringLiteral("部门名称")}});
    employee(QStringLiteral("L1"), {{QStringLiteral("离职日期"), QDate(2026, 1, 31)}});
    hold(QStringLiteral("E1"), QStringLiteral("P1"), true, QDate(2020, 1, 31));
    hold(QStringLiteral("E2"), QStringLiteral("P2"), true, QDate(2020, 1, 1));
    hold(QStringLiteral("E3"), QStringLiteral("P3"), true, QDate(2020, 1, 1));
    hold(QStringLiteral("E4"), QStringLiteral("P4"), true, QDate(2020, 1, 1));
    // L1 has two ended holdings and no open one. The second, in D2, begins on the day the first,
    // in D4, ends, and itself ends on his leaving date.
    hold(QStringLiteral("L1"), QStringLiteral("P4"), true, QDate(2018, 1, 1), QDate(2019, 1, 1));
    hold(QStringLiteral("L1"), QStringLiteral("P5"), true, QDate(2019, 1, 1), QDate(2026, 1, 31));
}

// The company scope leaves the departments given as the only restriction, and the fixed day keeps
// results that depend on the date repeatable.
QueryRequest QueryTest::request(const QStringList& depts)
{
    QueryRequest r;
    r.conditions.push_back(MakeDepartmentCondition(depts, depts));
    r.scope = ReportScope::Company();
    r.today = today();
    return r;
}

// value() gives an empty text where a row is too short, so the list has one entry per row in any
// case.
QStringList QueryTest::staffNos(const QueryResult& r, int col)
{
    QStringList out;
    for (const QStringList& row : r.rows)
        out << row.value(col);
    return out;
}

void QueryTest::payItem(const QString& code, const QString& name)
{
    db().exec(QStringLiteral("INSERT INTO 工资项目 (项目编号, 项目名称) VALUES (?, ?)"), {code, name});
}

// Type, department and post are fixed, whoever the employee is. Without an end date Null is
// stored, which marks the membership as open.
qint64 QueryTest::membership(const QString& staffNo, const QString& card, const QDate& start, const QDate& end)
{
    return db().insert(QStringLiteral("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期, 终止日期, 卡号) "
                                      "VALUES ('T1', 'D1', 'P1', ?, ?, ?, ?)"),
                       {staffNo, start, end.isValid() ? QVariant(end) : QVariant(), card}, QStringLiteral("对应ID"));
}

// The item text serves as both code and name. An ended row gets the code with -old added but keeps
// the plain name: item X is stored as code X-old, name X, so it can stand beside a current row of
// X.
void QueryTest::payRow(qint64 membership, const QString& staffNo, const QString& item, double amount, bool ended)
{
    db().exec(QStringLiteral("INSERT INTO 工资福利待遇 (对应ID, 员工编号, 项目编号, 项目名称, 金额, 执行年月, 终止日期) "
                             "VALUES (?, ?, ?, ?, ?, '202601', ?)"),
              {membership, staffNo, item + (ended ? QStringLiteral("-old") : QString()), item, amount,
               ended ? QVariant(QDate(2026, 1, 1)) : QVariant()});
}

// Writes the type, its one clerk post and a row for each department; an empty list leaves the type
// without departments. An ended type carries 2025-01-01, which is before the tests' day.
void QueryTest::hiringType(const QString& type, const QString& clerkPost, const QStringList& depts, bool ended)
{
    db().exec(QStringLiteral("INSERT INTO 员工档案录用类型 (录用类型编号, 终止日期) VALUES (?, ?)"),
              {type, ended ? QVariant(QDate(2025, 1, 1)) : QVariant()});
    db().exec(QStringLiteral("INSERT INTO 员工档案录用事务处理人设置 (岗位编号, 录用类型编号) VALUES (?, ?)"), {clerkPost, type});
    for (const QString& d : depts)
        db().exec(QStringLiteral("INSERT INTO 员工档案录用对应部门范围 (录用类型编号, 部门编号) VALUES (?, ?)"), {type, d});
}
