// Group K1 of department D1 whose posts of category C1 are on hours-based attendance, for the working-hours
// sheet tests; March 2024, today the 8th.
#pragma once

#include "sheet_fixture.h"

#include "timesheets/HoursSheet.h"

// Sets up a unit on top of SheetTest without any hours-based pair: a test adds pairs with
// hoursPair and members with hoursMember, then builds sheets for unitId.
class HoursSheetTest : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        unitId = unit();
        // Category C9 is in no pair, so members on P1 belong to day sheets.
        org(QStringLiteral("D1"), QStringLiteral("P1"), QStringLiteral("C9"));
    }
    // A null end leaves the pair open-ended.
    void hoursPair(const QString& dept, const QString& category, const QDate& from = QDate(2024, 1, 1),
                   const QVariant& end = {})
    {
        db().exec(QStringLiteral("INSERT INTO 工时考勤设置 (职能部门编号, 岗位类别编号, 设置日期, 终止日期) VALUES (?, ?, ?, ?)"),
                  {dept, category, from, end});
    }
    void mapping(const QString& name, const QString& code)
    {
        db().exec(QStringLiteral("INSERT INTO 工时项目对应考勤项目设置 (工时项目名称, 考勤项目编号) VALUES (?, ?)"), {name, code});
    }
    // S1 on P2 of D1 (category C1, hours-based), with its organisation rows.
    void hoursMember(const QString& staffNo, const QString& post = QStringLiteral("P2"), const Member& m = {})
    {
        // Post and person are inserted only when absent, so a second call for the same staffNo
        // adds just another membership, and a person inserted earlier keeps his name.
        if (count(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new WHERE 岗位代号 = ?"), {post}) == 0)
            org(QStringLiteral("D1"), post, QStringLiteral("C1"));
        if (count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = ?"), {staffNo}) == 0)
            person(staffNo, QStringLiteral("员工") + staffNo);
        member(unitId, staffNo, QStringLiteral("D1"), post, m);
    }
    const HoursLine* hoursLine(const HoursSheet& s, const QString& staffNo, const QString& post = {}) const
    {
        // An empty post takes the first line of staffNo; the pointer is valid only while s.lines
        // stays unchanged.
        for (const HoursLine& l : s.lines)
            if (l.staffNo == staffNo && (post.isEmpty() || l.postCode == post))
                return &l;
        return nullptr;
    }
    QDateTime at(int day, int hour, int minute, int month = 3) const
    {
        return QDateTime(QDate(2024, month, day), QTime(hour, minute));
    }

    qint64 unitId = 0;
};
