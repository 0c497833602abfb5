/*
 * Seeds a test database with the small organisation, team, schedule and attendance rows that
 * scheduling tests need, and offers two short query readers for checking results. SetUp brings up
 * the base fixture, pins the clock and signs in user T001, then creates department D1 and post P1
 * for later rows to refer to. Rows are tied together by the codes passed in or by the id an insert
 * returns: team's result feeds member, and submittedMay's result feeds onSubmittedMay.
 */
#include "SchedFixture.h"

#include "platform/AppError.h"
#include "platform/Connections.h"
#include "shell/CurrentUser.h"

void SchedTest::SetUp()
{
    DbTest::SetUp();
    SetClockForTests(fixedNow());
    SetCurrentUserStrings({QStringLiteral("T001"), QStringLiteral("测试员"), QStringLiteral("D1"), QStringLiteral("部门D1"),
                           QStringLiteral("0001"), QStringLiteral("排班员")});
    // D1 goes in before P1, because the post row names D1 as its department.
    dept(QStringLiteral("D1"));
    post(QStringLiteral("P1"), QStringLiteral("D1"));
}

void SchedTest::TearDown()
{
    // The current user is set through a free function and so lives outside the fixture object;
    // without this the next test in the process would start signed in as T001.
    ClearCurrentUser();
    DbTest::TearDown();
}

void SchedTest::dept(const QString& code)
{
    db().exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 级别, 起始日期, 显示协调位置) VALUES (?, ?, 0, ?, 0)"),
              {code, QStringLiteral("部门") + code, QDate(2020, 1, 1)});
    db().exec(QStringLiteral("INSERT INTO 上级部门new (职能部门编号, 上级部门编号, 起始日期) VALUES (?, '', ?)"),
              {code, QDateTime(QDate(2020, 1, 1), QTime(0, 0))});
}

void SchedTest::post(const QString& code, const QString& dept)
{
    // Static, so the number keeps growing across all tests in the process and does not restart
    // with each fixture; tests must not expect a particular 流水号.
    static int serial = 0;
    db().exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, 起始日期, 部门主管) "
                             "VALUES (?, ?, ?, ?, '01', ?, 0)"),
              {code, ++serial, QStringLiteral("岗位") + code, dept, QDate(2020, 1, 1)});
}

void SchedTest::employee(const QString& staffNo)
{
    db().exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别) VALUES (?, ?, '正式工')"),
              {staffNo, QStringLiteral("员工") + staffNo});
}

void SchedTest::hold(const QString& staffNo, const QString& post, bool main)
{
    db().exec(QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期) VALUES (?, ?, ?, ?)"),
              {post, staffNo, main ? 1 : 0, QDate(2021, 1, 1)});
}

void SchedTest::category(const QString& code, const QString& dept)
{
    db().exec(QStringLiteral("INSERT INTO 班组类别 (班组类别编号, 班组类别名称, 部门编号) VALUES (?, ?, ?)"),
              {code, QStringLiteral("类别") + code, dept});
}

qint64 SchedTest::team(const QString& code, const QString& category, qint64 colour)
{
    // Returns the new row's id, which member takes as teamId. The 8 hours and 5 people are fixed
    // filler.
    return db().insert(QStringLiteral("INSERT INTO 班组设置 (班组编号, 班组名称, 班组类别编号, 工作时间长度, 人数, 颜色, 起始日期) "
                                      "VALUES (?, ?, ?, 8, 5, ?, ?)"),
                       {code, QStringLiteral("班组") + code, category, colour, QDate(2024, 1, 1)});
}

// An invalid `to` is stored as NULL, which leaves the slot without an end date. Both dates are
// bound as the start of their day.
qint64 SchedTest::slot(const QString& category, const QString& on, const QString& off, int offset, QVariant capacity,
                       const QDate& from, const QDate& to)
{
    return db().insert(QStringLiteral("INSERT INTO 班组时间段设置 (班组类别编号, 上班时间, 下班时间, 间隔天数, 容量, 起始日期, 终止日期) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {category, on, off, offset, capacity, from.startOfDay(),
                        to.isValid() ? QVariant(to.startOfDay()) : QVariant()});
}

qint64 SchedTest::member(qint64 teamId, const QString& staffNo, const QDate& start, const QDate& end, const QString& post)
{
    return db().insert(QStringLiteral("INSERT INTO 班组人员设置 (班组ID, 工号, 岗位编号, 班长, 起始日期, 终止日期) VALUES (?, ?, ?, 0, ?, ?)"),
                       {teamId, staffNo, post, start, end.isValid() ? QVariant(end) : QVariant()});
}

// `day` is yyyyMMdd text and the times are built by appending to it: "20240502" gives "20240502
// 09:00" and "20240502 17:00". An empty team is stored as NULL.
qint64 SchedTest::scheduleRow(const QString& staffNo, const QString& day, const QString& team, int approved)
{
    return db().insert(QStringLiteral("INSERT INTO 员工工作时间表 (工号, 日期, 上班时间, 下班时间, 班组编号, 审批) VALUES (?, ?, ?, ?, ?, ?)"),
                       {staffNo, day, day + QStringLiteral(" 09:00"), day + QStringLiteral(" 17:00"),
                        team.isEmpty() ? QVariant() : QVariant(team), approved});
}

// Creates the attendance unit and its submitted sheet for 202405, and returns the unit's id. The
// sheet number 24050001 is fixed, so a second call in one test would write the same number again.
qint64 SchedTest::submittedMay()
{
    const qint64 unit = db().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, 开始日期, "
                                                   "考勤截止日期) VALUES ('K1', '一组', 'D1', '一部', ?, 0)"),
                                    {QDate(2020, 1, 1)}, QStringLiteral("考勤ID"));
    db().exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤年月, 提交日期, 流水号, 按小时) VALUES ('24050001', ?, '202405', ?, 1, 0)"),
              {unit, QDateTime(QDate(2024, 5, 3), QTime(9, 0))});
    return unit;
}

// Puts one employee on the sheet made by submittedMay, so call that first and pass its result as
// `unit`. The detail row finds the sheet through the shared number 24050001.
void SchedTest::onSubmittedMay(qint64 unit, const QString& staffNo, const QString& post)
{
    db().exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期) "
                             "VALUES (?, 'D1', ?, ?, '主要岗位', ?)"),
              {unit, post, staffNo, QDate(2021, 1, 1)});
    db().exec(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 岗位编号) VALUES ('24050001', ?, ?)"), {staffNo, post});
}

int SchedTest::count(const QString& sql, const SqlParams& params)
{
    return db().scalar(sql, params).toInt();
}

QString SchedTest::text(const QString& sql, const SqlParams& params)
{
    return TextOf(db().scalar(sql, params));
}

