/*
 * Fills a small organisation before each test and offers helpers that insert single rows on
 * demand. SetUp lays down departments, posts and four employees; the other methods bind their
 * arguments into one INSERT each. roster looks up the post's department in the database, so the
 * post has to be there first, and the id it returns is what rosterItem takes to attach an amount
 * to that roster line.
 */
#include "SummaryFixture.h"

void SummaryTest::SetUp()
{
    ReportsTest::SetUp();
    dept(QStringLiteral("1"));
    dept(QStringLiteral("11"), QStringLiteral("1"));
    dept(QStringLiteral("111"), QStringLiteral("11"));
    dept(QStringLiteral("112"), QStringLiteral("11"));
    dept(QStringLiteral("12"), QStringLiteral("1"));
    dept(QStringLiteral("121"), QStringLiteral("12"));
    // 11 gets two posts while 1 and 112 get none, so tests have departments with several posts,
    // one post and no post.
    for (const char* p : {"P11", "P13"})
        post(QString::fromLatin1(p), QStringLiteral("11"));
    post(QStringLiteral("P12"), QStringLiteral("12"));
    post(QStringLiteral("P111"), QStringLiteral("111"));
    post(QStringLiteral("P121"), QStringLiteral("121"));
    for (const char* no : {"0001", "0002", "0010", "0011"})
        employee(QString::fromLatin1(no));
}

void SummaryTest::payItem(const QString& code, const QString& name, const QString& category, int order)
{
    // An empty category falls back to GDS. A negative order is stored as Null, while 0 is kept as
    // a real position.
    db().exec(QStringLiteral("INSERT INTO 工资项目 (项目编号, 项目名称, 分类编号, 顺序) VALUES (?, ?, ?, ?)"),
              {code, name, category.isEmpty() ? QStringLiteral("GDS") : category, order < 0 ? QVariant() : QVariant(order)});
}

void SummaryTest::payCategory(const QString& code, const QString& name)
{
    db().exec(QStringLiteral("INSERT INTO 工资分类 (分类编号, 分类名称) VALUES (?, ?)"), {code, name});
}

void SummaryTest::cost(const QString& staffNo, const QString& dept, const QString& post, const QString& item,
                       double amount, const QDateTime& at)
{
    // The values are bound in column order, department first, which differs from the parameter
    // order.
    db().exec(QStringLiteral("INSERT INTO 人事费用 (部门编号, 岗位编号, 员工编号, 日期, 项目, 金额) VALUES (?, ?, ?, ?, ?, ?)"),
              {dept, post, staffNo, at, item, amount});
}

qint64 SummaryTest::roster(const QString& staffNo, const QString& post, const QDate& start, const QDate& end)
{
    const QString dept = db().scalar(QStringLiteral("SELECT 职能部门代号 FROM 岗位信息new WHERE 岗位代号 = ?"), {post}).toString();
    // The line always has type T1, and an invalid end date is stored as Null.
    return db().insert(QStringLiteral("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期, 终止日期) "
                                      "VALUES ('T1', ?, ?, ?, ?, ?)"),
                       {dept, post, staffNo, start, end.isValid() ? QVariant(end) : QVariant()}, QStringLiteral("对应ID"));
}

void SummaryTest::rosterItem(qint64 rosterId, const QString& staffNo, const QString& item, double amount, const QDate& end)
{
    // The start month is fixed at 202401 whatever end date is passed.
    db().exec(QStringLiteral("INSERT INTO 工资福利待遇 (对应ID, 员工编号, 项目编号, 金额, 执行年月, 终止日期) VALUES (?, ?, ?, ?, '202401', ?)"),
              {rosterId, staffNo, item, amount, end.isValid() ? QVariant(end) : QVariant()});
}

void SummaryTest::right(const QString& kind, const QString& dept, const QString& post)
{
    db().exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES (?, ?, ?)"), {kind, dept, post});
}
