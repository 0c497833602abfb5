// Group K1 of department D1 with its organisation rows, members, schedule, holidays and items, for the
// monthly sheet tests.
#pragma once

#include "matching_fixture.h"

#include "timesheets/AttendanceSheets.h"

// The helpers insert rows straight into the tables, so a test can combine just the ones it needs.
// org and settled look for an existing row first; the other inserting helpers add a row on each
// call.
class SheetTest : public MatchingTest {
protected:
    // The department is inserted once, so several posts can share it by repeating dept. The stored
    // names end in a line break or a space, which an expectation on a name has to take into
    // account.
    void org(const QString& dept, const QString& post, const QString& category = QStringLiteral("C1"))
    {
        if (count(QStringLiteral("SELECT COUNT(*) FROM 职能部门new WHERE 职能部门编号 = ?"), {dept}) == 0)
            db().exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称) VALUES (?, ?)"),
                      {dept, dept + QStringLiteral("部\r\n")});
        db().exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号) VALUES (?, 1, ?, ?, ?)"),
                  {post, post + QStringLiteral("岗 "), dept, category});
    }
    void person(const QString& staffNo, const QString& name, const QVariant& card = {})
    {
        db().exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别, 员工卡号) VALUES (?, ?, '正式', ?)"), {staffNo, name, card});
    }
    // The defaults describe an open-ended main post from 1 January 2024, so a test sets just the
    // fields its case depends on.
    struct Member {
        bool dayShift = false;
        bool hours = false;
        double standard = 0;
        QDate start{2024, 1, 1};
        QVariant end{};
        QString kind = QStringLiteral("主要岗位");
    };
    void member(qint64 unitId, const QString& staffNo, const QString& dept, const QString& post, const Member& m)
    {
        db().exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期, 终止日期, 常日班, "
                                 "综合工时, 工时标准) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {unitId, dept, post, staffNo, m.kind, m.start, m.end, m.dayShift ? 1 : 0, m.hours ? 1 : 0, m.standard});
    }
    // The month is one number: 2 March 2024 is yearMonth 202403 with day 2.
    void holiday(int yearMonth, int day, const QString& kind = QStringLiteral("双休日"))
    {
        db().exec(QStringLiteral("INSERT INTO 年度假期设置 (年月, 日期, 类型) VALUES (?, ?, ?)"), {yearMonth, day, kind});
    }
    void category(const QString& code, bool deducts)
    {
        db().exec(QStringLiteral("INSERT INTO 考勤类别 (考勤类别编号, 类别, 扣减, 调休单) VALUES (?, ?, ?, 0)"),
                  {code, code + QStringLiteral("类"), deducts ? 1 : 0});
    }
    // Whether an item deducts is set on its category, so categoryCode should name a row made by
    // category().
    void attendanceItem(const QString& code, const QString& unit, const QString& categoryCode)
    {
        db().exec(QStringLiteral("INSERT INTO 考勤项目 (考勤项目编号, 考勤项目, 考勤方式, 考勤类别) VALUES (?, ?, ?, ?)"),
                  {code, code + QStringLiteral("项"), unit, categoryCode});
    }
    // Items used by most cases: SJ 小时 and MM 分钟 deduct, CD 次数 does not.
    void standardItems()
    {
        category(QStringLiteral("C1"), true);
        category(QStringLiteral("C2"), false);
        attendanceItem(QStringLiteral("SJ"), QStringLiteral("小时"), QStringLiteral("C1"));
        attendanceItem(QStringLiteral("MM"), QStringLiteral("分钟"), QStringLiteral("C1"));
        attendanceItem(QStringLiteral("CD"), QStringLiteral("次数"), QStringLiteral("C2"));
    }
    // A settled day with one item.
    void settled(const QString& staffNo, const QDate& day, const QString& code, double quantity)
    {
        // A day already on record is reused as it stands, so two calls for one person and day give
        // one row with two items.
        auto id = db().scalar(QStringLiteral("SELECT ID FROM 考勤机数据匹配信息 WHERE 工号 = ? AND 考勤日期 = ?"), {staffNo, day});
        const qint64 rid = id.isNull() ? result(staffNo, day, kDayAbsent, true) : id.toLongLong();
        item(rid, code, quantity);
    }
    // One tolerance of a department (考勤上下班时间区间设置): 迟到, 早退 in minutes, 休息, 早到, 晚退 in hours.
    void tolerance(const QString& dept, const QString& item, double value)
    {
        db().exec(QStringLiteral("INSERT INTO 考勤上下班时间区间设置 (考勤部门编号, 项目, 值) VALUES (?, ?, ?)"), {dept, item, value});
    }
    void breakOf(double hours) { tolerance(QStringLiteral("D1"), QStringLiteral("休息"), hours); }
    // With no post given, the first line of the employee is returned, so someone with two posts
    // needs the post named. The pointer goes into s.lines and must not outlive it; nullptr means
    // no match.
    const SheetLine* lineOf(const AttendanceSheet& s, const QString& staffNo, const QString& post = {}) const
    {
        for (const SheetLine& l : s.lines)
            if (l.staffNo == staffNo && (post.isEmpty() || l.postCode == post))
                return &l;
        return nullptr;
    }
};
