// A sheet of March 2024 with a few lines, their schedule and punches, for the matching tests. Today is
// the 8th, so the 1st to the 7th can be matched.
#pragma once

#include "support/DbFixture.h"

#include "timesheets/SheetModel.h"
#include "platform/Connections.h"
#include "shell/CurrentUser.h"

class MatchingTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        SetClockForTests(QDateTime(today, QTime(10, 0)));
        SetCurrentUserStrings({QStringLiteral("K001"), QStringLiteral("考勤员"), QStringLiteral("D1"), QStringLiteral("一部"),
                               QStringLiteral("P1"), QStringLiteral("考勤岗")});
    }
    void TearDown() override
    {
        ClearCurrentUser();
        SetClockForTests({});
        DbTest::TearDown();
    }

    // A sheet of the month with one line per staff number.
    AttendanceSheet sheetOf(const QStringList& staffNos, const QDate& first = QDate(2024, 3, 1),
                            const QDate& last = QDate(2024, 3, 31))
    {
        AttendanceSheet s;
        s.year = first.year();
        s.month = last.month();
        s.period = AttendancePeriod{first, last};
        s.state = kSheetUnsubmitted;
        s.tolerances.lateMinutes = 5;
        s.tolerances.earlyLeaveMinutes = 5;
        s.tolerances.earlyArrivalMinutes = 60;
        s.tolerances.lateDepartureMinutes = 60;
        for (const QString& no : staffNos) {
            SheetLine l;
            l.staffNo = no;
            l.name = QStringLiteral("员工") + no;
            l.deptCode = QStringLiteral("D1");
            s.lines.push_back(l);
        }
        return s;
    }
    // A working day of the schedule: 'YYYYMMDD HH:MM' times, the end dated dayOffset days later.
    void shift(const QString& staffNo, const QDate& day, const QString& start, const QString& end, int dayOffset = 0)
    {
        db().exec(QStringLiteral("INSERT INTO 员工工作时间表 (工号, 日期, 上班时间, 下班时间, 休假) VALUES (?, ?, ?, ?, 0)"),
                  {staffNo, day.toString(QStringLiteral("yyyyMMdd")),
                   day.toString(QStringLiteral("yyyyMMdd ")) + start,
                   day.addDays(dayOffset).toString(QStringLiteral("yyyyMMdd ")) + end});
    }
    void punch(const QString& staffNo, const QDateTime& t)
    {
        db().exec(QStringLiteral("INSERT INTO 考勤机数据 (CodeNo, 时间, 是否工号) VALUES (?, ?, 1)"), {staffNo, t});
    }
    void handEntry(const QString& staffNo, const QDate& day)
    {
        db().exec(QStringLiteral("INSERT INTO 考勤机数据 (CodeNo, 时间, 考勤项目编号, 考勤项目名称, 数量) VALUES (?, ?, 'A1', '事假', 1)"),
                  {staffNo, QDateTime(day, QTime(0, 0))});
    }
    qint64 result(const QString& staffNo, const QDate& day, int status, bool processed = false)
    {
        return db().insert(QStringLiteral("INSERT INTO 考勤机数据匹配信息 (工号, 考勤日期, 考勤情况, 匹配情况, 已处理) VALUES (?, ?, ?, ?, ?)"),
                           {staffNo, day, status, QStringLiteral("正常"), processed ? 1 : 0});
    }
    void item(qint64 resultId, const QString& code, double quantity)
    {
        db().exec(QStringLiteral("INSERT INTO 考勤机数据匹配信息详细 (匹配ID, 考勤项目代号, 数量) VALUES (?, ?, ?)"),
                  {resultId, code, quantity});
    }
    // Group K1 of department D1, calendar months, with the logged-in post P1 as its clerk.
    qint64 unit()
    {
        const qint64 id = db().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, "
                                                     "开始日期, 考勤截止日期) VALUES ('K1', '一组', 'D1', '一部', ?, 0)"),
                                      {QDate(2020, 1, 1)}, QStringLiteral("考勤ID"));
        db().exec(QStringLiteral("INSERT INTO 考勤人员设置 (考勤ID, 岗位编号, 开始日期) VALUES (?, 'P1', ?)"), {id, QDate(2020, 1, 1)});
        return id;
    }
    int count(const QString& sql, const SqlParams& params = {})
    {
        return static_cast<int>(db().scalar(sql, params).toLongLong());
    }

    const QDate today{2024, 3, 8};
};
