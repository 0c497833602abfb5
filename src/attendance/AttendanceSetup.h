// Answers about attendance units that sheets, scheduling, capture and payroll share: a unit's
// attendance period, the units a post keeps, and the members in force for a month.
#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <vector>

class Database;
struct ClerkUser;
class SqlRowView;

// The days of an attendance month, both ends included.
struct AttendancePeriod {
    QDate first;
    QDate last;
    int days() const { return first.isValid() && last.isValid() ? static_cast<int>(first.daysTo(last)) + 1 : 0; }
    bool contains(const QDate& d) const { return d >= first && d <= last; }
};

// Month M of a cut-off day d (1-31) runs from the day after day d of month M-1 to day d of month M;
// 0 (or anything outside 1-31) is the calendar month. Day d is clamped to each month's length, so the
// periods tile the calendar.
AttendancePeriod AttendancePeriodOf(int year, int month, int cutOffDay);
// The unit's cut-off day (考勤部门设置.考勤截止日期, empty reads 0); 0 for an unknown unit.
int UnitCutOffDay(Database& db, qint64 unitId);
AttendancePeriod UnitAttendancePeriod(Database& db, qint64 unitId, int year, int month);

struct AttendanceUnitRow {
    qint64 id = 0;         // 考勤ID
    QString code;          // 考勤类型编号
    QString name;          // 考勤类型名称
    QString deptCode;      // 考勤部门编号, the keeping department
    int cutOffDay = 0;
    bool headApproves = false;  // 部门主管审批
    QString text() const { return code + u' ' + name; }
};

// Every live unit (终止日期 Null), by 考勤类型编号 as text.
std::vector<AttendanceUnitRow> LiveAttendanceUnits(Database& db);
// The live units kept by the post: the unit's keeping department is the post's department and one of
// its clerk rows in force on `today` (终止日期 empty or later) names the post. By 考勤ID.
std::vector<AttendanceUnitRow> UnitsKeptByPost(Database& db, const QString& deptCode, const QString& postCode,
                                               const QDate& today);
// The units the clerk keeps: those of his chosen post, every live unit for the super user (he passes
// every clerk check without a clerk row).
std::vector<AttendanceUnitRow> UnitsKeptByClerk(Database& db, const ClerkUser& clerk, const QDate& today);

// Whether a membership's 岗位情况 is a main post: anything but 兼职岗位 (a second post).
bool IsMainPostKind(const QString& postKind);

// A row's or a line's standing among an employee's posts: the one rule between them. For whose day it is in
// matching, a main post comes before a second post; for what lines count, two of one standing (two main
// posts, or one post twice) count the same days and exclude each other, while a main post and a second
// post each count their own (each post's attendance is paid once).
struct PostStanding {
    QString postCode;
    bool mainPost = true;
    bool outranks(const PostStanding& other) const { return mainPost && !other.mainPost; }
    bool excludes(const PostStanding& other) const { return postCode == other.postCode || (mainPost && other.mainPost); }
};

// One membership row (员工考勤部门设置).
struct AttendanceMember {
    qint64 id = 0;
    qint64 unitId = 0;
    QString deptCode;
    QString postCode;
    QString staffNo;
    QString postKind;  // 岗位情况: 主要岗位 / 兼职岗位
    QDate start;       // 设置日期
    QDate end;         // 终止日期, invalid while live
    bool dayShift = false;   // 常日班
    bool hoursBased = false; // 综合工时
    double standardHours = 0;
    PostStanding standing() const { return {postCode, IsMainPostKind(postKind)}; }
};

// The SQL condition of a membership row in force for the month, over the columns of 员工考勤部门设置
// (qualified by `alias` when not empty), with its four bound values appended to `params`: the
// year-month of 设置日期 is at most the month and 终止日期 is empty or its year-month is at least it. A
// row that ends before it starts holds no day and is never in force.
QString MembershipInForceCondition(int year, int month, QVariantList& params, const QString& alias = {});
// The SQL condition that the membership row (columns qualified by `alias` when not empty) does not end
// before it starts.
QString MembershipHoldsDaysSql(const QString& alias = {});
// The unit's members in force for the month, by staff number then post.
std::vector<AttendanceMember> MembersInForce(Database& db, qint64 unitId, int year, int month);

// An employee's days with the company: 入职日期 to 离职日期, an empty date leaving that end open.
struct Employment {
    QDate hired;
    QDate left;
    bool contains(const QDate& d) const { return (!hired.isValid() || d >= hired) && (!left.isValid() || d <= left); }
};

// A set of days kept as bits from its first day: the days a sheet line holds, asked for every day of every
// line as a sheet is built. Days more than 64 from the first go to a plain set.
class DaySet {
public:
    DaySet() = default;
    DaySet(std::initializer_list<QDate> days)
    {
        for (const QDate& d : days)
            insert(d);
    }
    void insert(const QDate& d)
    {
        if (!d.isValid())
            return;
        if (bits_ == 0 && far_.empty())
            first_ = d.toJulianDay();
        const qint64 at = d.toJulianDay() - first_;
        if (at >= 0 && at < 64)
            bits_ |= std::uint64_t(1) << at;
        else
            far_.insert(d);
    }
    // 1 when the day is in the set, as std::set counts.
    size_t count(const QDate& d) const
    {
        if (!d.isValid())
            return 0;
        const qint64 at = d.toJulianDay() - first_;
        if (at >= 0 && at < 64)
            return (bits_ >> at) & 1;
        return far_.count(d);
    }
    size_t size() const { return size_t(std::popcount(bits_)) + far_.size(); }

private:
    qint64 first_ = 0;       // the Julian day of bit 0
    std::uint64_t bits_ = 0;
    std::set<QDate> far_;
};

// Whose attendance an employee's day is: the membership row (of any unit) in force that day, a main post
// before a second one, then the later start. A day outside every row's dates, or outside his employment,
// is nobody's. Each day of an employee thus belongs to one row at most, so to one sheet line.
class DayOwnership {
public:
    // The row holding the day, nullptr when none.
    const AttendanceMember* ownerOn(const QString& staffNo, const QDate& day) const;
    // Whether the row of (unit, post) holds the employee's day.
    bool holds(qint64 unitId, const QString& staffNo, const QString& postCode, const QDate& day) const;
    // The days of `days` a sheet line holds, the employee's rows looked up once: those its own membership
    // row (memberId) holds; a line stored without one holds those of the row of its unit and post.
    DaySet daysHeld(qint64 memberId, qint64 unitId, const QString& staffNo, const QString& postCode,
                    const std::vector<QDate>& days) const;
    // The days of `days` the line's membership row (for a line without one, a row of its unit and post)
    // covers while he is employed, whichever row holds them now.
    DaySet daysCovered(qint64 memberId, qint64 unitId, const QString& staffNo, const QString& postCode,
                       const std::vector<QDate>& days) const;
    // The row a sheet line counts the day by: its own membership row (memberId; for a line stored without
    // one, the latest row of its unit and post) covering the day while he is employed, whichever row holds
    // it for matching; nullptr when none. A main post and a second post thus each count their own days.
    const AttendanceMember* rowCovering(qint64 memberId, qint64 unitId, const QString& staffNo, const QString& postCode,
                                        const QDate& day) const;
    // Whether a row of the employee other than those of (unit, post) covers the day while he is employed:
    // the day would go to that row's line once those rows leave it.
    bool otherRowCovers(const QString& staffNo, const QDate& day, qint64 unitId, const QString& postCode) const;
    // The employee's employment dates as read with his rows (open at both ends when he has none).
    Employment employment(const QString& staffNo) const;

private:
    struct Person {
        std::vector<AttendanceMember> rows;
        Employment employment;
    };
    const AttendanceMember* ownerAmong(const Person& person, const QDate& day) const;

    friend void AddDayOwnershipRow(DayOwnership& out, const SqlRowView& r);
    QHash<QString, Person> people_;
};
// The membership rows of the staff around the days from first to last, in a few queries.
DayOwnership LoadDayOwnership(Database& db, const QStringList& staffNos, const QDate& first, const QDate& last);
// The same read over the staff `staffMatch` picks (what follows m.员工编号, its values already in params;
// the dates are appended), for a read sent with others; each of its rows goes to AddDayOwnershipRow.
QString DayOwnershipSelect(const QString& staffMatch, const QDate& first, const QDate& last, QVariantList& params);
void AddDayOwnershipRow(DayOwnership& out, const SqlRowView& r);
