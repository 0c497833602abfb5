/*
 * Builds the database rows, fixed clock and current user that attendance settings tests start
 * from, and offers helpers that insert further rows or read results back. Setup leaves two post
 * categories, two staff categories and department D1; a test then adds posts, employees and
 * attendance units on top. Order matters between helpers: a post has to exist before it is held or
 * used for a membership, and the id returned by creating a unit is what the scope and membership
 * helpers take.
 */
#include "SettingsFixture.h"

#include "platform/AppError.h"
#include "platform/Connections.h"
#include "shell/CurrentUser.h"

void SettingsTest::SetUp()
{
    // The base setup runs first because the inserts below go through db().
    DbTest::SetUp();
    // Pinned to 2024-05-10 09:00, so the fixed dates used by the helpers keep the same relation to
    // "now" on every run.
    SetClockForTests(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
    // D1 and its name match the department row inserted below, but no row is created for post P1;
    // a test that needs one must call post() itself.
    SetCurrentUserStrings({QStringLiteral("T001"), QStringLiteral("测试员"), QStringLiteral("D1"), QStringLiteral("部门D1"),
                           QStringLiteral("P1"), QStringLiteral("岗位P1")});
    postCategory(QStringLiteral("G1"));
    postCategory(QStringLiteral("G2"));
    staffCategory(QStringLiteral("C1"), QStringLiteral("正式工"));
    staffCategory(QStringLiteral("C2"), QStringLiteral("临时工"));
    dept(QStringLiteral("D1"));
}

void SettingsTest::TearDown()
{
    // The user and clock are set through free functions, not fixture members, so they are reset
    // here before the base teardown.
    ClearCurrentUser();
    SetClockForTests({});
    DbTest::TearDown();
}

// Writes the department and its link to the superior as two rows. An ended department gets end
// date 2023-01-01, well before the pinned clock, while an open one gets NULL; the superior link is
// written either way.
void SettingsTest::dept(const QString& code, const QString& superior, int position, bool ended)
{
    db().exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 级别, 起始日期, 显示协调位置, 终止日期) "
                             "VALUES (?, ?, 0, ?, ?, ?)"),
              {code, QStringLiteral("部门") + code, QDate(2020, 1, 1), position, ended ? QVariant(QDate(2023, 1, 1)) : QVariant()});
    db().exec(QStringLiteral("INSERT INTO 上级部门new (职能部门编号, 上级部门编号, 起始日期) VALUES (?, ?, ?)"),
              {code, superior, QDateTime(QDate(2020, 1, 1), QTime(0, 0))});
}

void SettingsTest::post(const QString& code, const QString& dept, const QString& category, const QString& holder)
{
    // Static, so the serial number keeps rising across tests in the same process and never
    // restarts per test; don't assert on exact values.
    static int serial = 0;
    db().exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, 起始日期, 部门主管, 工号) "
                             "VALUES (?, ?, ?, ?, ?, ?, 0, ?)"),
              {code, ++serial, QStringLiteral("岗位") + code, dept, category, QDate(2020, 1, 1),
               holder.isEmpty() ? QVariant() : QVariant(holder)});
}

void SettingsTest::postCategory(const QString& code)
{
    db().exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES (?, ?)"), {code, QStringLiteral("类别") + code});
}

void SettingsTest::staffCategory(const QString& code, const QString& name)
{
    db().exec(QStringLiteral("INSERT INTO 员工类别 (类别编号, 类别名称) VALUES (?, ?)"), {code, name});
}

// A departed employee gets leaving date 2024-04-01, about five weeks before the pinned clock;
// otherwise the date is NULL.
void SettingsTest::employee(const QString& staffNo, const QString& category, bool left)
{
    db().exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别, 离职日期) VALUES (?, ?, ?, ?)"),
              {staffNo, QStringLiteral("员工") + staffNo, category, left ? QVariant(QDate(2024, 4, 1)) : QVariant()});
}

// Keeps up to three tables in step: the assignment row, the holder on the post and, for a main
// post, the post on the employee. The post and employee rows must already exist, since an UPDATE
// that matches nothing changes nothing.
void SettingsTest::hold(const QString& staffNo, const QString& post, bool main)
{
    db().exec(QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期) VALUES (?, ?, ?, ?)"),
              {post, staffNo, main ? 1 : 0, QDate(2021, 1, 1)});
    // Overwrites any earlier holder, so when two employees hold one post, the later call wins here
    // while both assignment rows remain.
    db().exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = ? WHERE 岗位代号 = ?"), {staffNo, post});
    if (main)
        db().exec(QStringLiteral("UPDATE 员工档案 SET 岗位编号 = ? WHERE 工号 = ?"), {post, staffNo});
}

// Returns the 考勤ID of the new row for use as unitId elsewhere. For example, unit("K1", "D1")
// stores type name "K1组" and department name "D1 部门D1".
qint64 SettingsTest::unit(const QString& code, const QString& dept)
{
    return db().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, 开始日期, "
                                      "考勤截止日期, 部门主管审批) VALUES (?, ?, ?, ?, ?, 0, 0)"),
                       {code, code + QStringLiteral("组"), dept, dept + QStringLiteral(" 部门") + dept, QDate(2024, 1, 1)},
                       QStringLiteral("考勤ID"));
}

void SettingsTest::scope(qint64 unitId, const QString& dept)
{
    db().exec(QStringLiteral("INSERT INTO 考勤范围设置 (考勤ID, 部门编号, 设置日期) VALUES (?, ?, ?)"), {unitId, dept, QDate(2024, 1, 1)});
}

// Adds one row to each of two separate tables, so the categories are not stored as a pair. Calling
// it with G1, C1 and then G1, C2 inserts G1 twice.
void SettingsTest::categoryScope(qint64 unitId, const QString& postCategory, const QString& staffCategory)
{
    db().exec(QStringLiteral("INSERT INTO 考勤岗位类别范围设置 (考勤ID, 岗位类别编号, 设置日期) VALUES (?, ?, ?)"),
              {unitId, postCategory, QDate(2024, 1, 1)});
    db().exec(QStringLiteral("INSERT INTO 考勤员工类别范围设置 (考勤ID, 员工类别编号, 设置日期) VALUES (?, ?, ?)"),
              {unitId, staffCategory, QDate(2024, 1, 1)});
}

qint64 SettingsTest::member(qint64 unitId, const QString& staffNo, const QString& post, const QString& kind, const QDate& start)
{
    // The department is read from the post instead of being passed in, so the membership agrees
    // with the post's own row; insert the post first.
    const QString dept = text(QStringLiteral("SELECT 职能部门代号 FROM 岗位信息new WHERE 岗位代号 = ?"), {post});
    return db().insert(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                       {unitId, dept, post, staffNo, kind, start});
}

void SettingsTest::hrRight(const QString& dept, const QString& post)
{
    db().exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('人事', ?, ?)"), {dept, post});
}

// Narrows the scalar to int, which suits the small row counts of a test.
int SettingsTest::count(const QString& sql, const SqlParams& params)
{
    return static_cast<int>(IntegerOf(db().scalar(sql, params)));
}

QString SettingsTest::text(const QString& sql, const SqlParams& params)
{
    return TextOf(db().scalar(sql, params));
}

// Runs the action and returns the message of the AppError it throws. An empty result normally
// means nothing was thrown, though an AppError with an empty message looks the same; exceptions of
// other types pass through to the caller.
QString SettingsTest::messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}
