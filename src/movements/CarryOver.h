// The carry-over of a post movement: the employee's attendance-group membership (员工考勤部门设置) and
// his payroll membership (工资单类型对应员工, with its pay items 工资福利待遇) follow him from the post
// or holding he moves away from. One family of procedures for both movement screens; where the
// screens differ, CarryOverRules says how. Everything runs inside the caller's transaction.
#pragma once

#include "attendance/ClosedSheets.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

class Database;

// Where the posting screen and the leave-post screen differ.
struct CarryOverRules {
    // The attendance row of a post the employee leaves (终止原岗位考勤) ends on the leave date, or on the
    // previous month's last day with the box unticked, instead of by rule A1 as a transferred one.
    bool endAttendanceAsLeaver = false;
    // 综合工时 and 工时标准 follow the moved attendance row; otherwise only 常日班 does.
    bool copyWorkingTime = true;
};
CarryOverRules PostingRules();
CarryOverRules LeavingRules();

// The movement the carry-over belongs to: the employee, the movement date D and the screen's boxes.
struct CarryOverContext {
    QString staffNo;
    QString categoryCode;          // the employee's category code (EmployeeCategoryCode)
    QDate date;                    // D
    bool attendThisMonth = true;   // "当月仍在原岗位的考勤表中"
    bool payThisMonth = true;      // "当月工资原岗位发放" / "当月工资原主要岗位发放"
    CarryOverRules rules;
    ClosedDaysConsent closedDays;  // the closed sheets the clerk went on past; the attendance steps
                                   // refuse a change of any other closed days
};

// The four date rules, day-exact so that each day of the employee lies on one attendance sheet and each
// month is paid by one roster row. Attendance: the box keeps the whole month of D on the old sheet (old
// row to the month's last day, new from the next 1st); unticked, the days from D are the new unit's.
QDate RuleA1(const QDate& d, bool attendThisMonth);  // end of the old attendance row
QDate RuleA2(const QDate& d, bool attendThisMonth);  // start of the new attendance row
// The end of the attendance row of a post left: the leave date with the box ticked, else the previous
// month's last day (the month is off the old sheet).
QDate LeavingEnd(const QDate& d, bool attendThisMonth);
// Pay keeps whole months: the box has the old post pay the month of D, otherwise the new one pays it.
// flag: a roster row of the same structure already ended in the month of D, so that month is paid
// already: the old row ends before it and the new one starts after it.
QDate RuleP1(const QDate& d, bool flag, bool payThisMonth);  // end of the old roster row
QDate RuleP2(const QDate& d, bool flag, bool payThisMonth);  // start of the new roster row

// Whether an attendance row of the employee, on any post, ended in the month of `date`.
bool 是否有当月终止(Database& db, const QString& staffNo, const QDate& date);
// Whether a roster row of the employee with this pay structure ended in the month of `date`.
bool 是否有当月终止福利待遇(Database& db, const QString& staffNo, const QString& structure, const QDate& date);

// Ends the employee's open attendance row on the post. Both attendance steps refuse (ClosedDaysRefused)
// when the days they take off a line lie on closed sheets the context's consent does not name.
void 终止原岗位考勤(Database& db, const CarryOverContext& c, const QString& post);
// Moves the open attendance row on oldPost to newPost, into the unit covering newPost's department, with
// its working-time flags; ends it without successor when no unit covers that department. postKind is
// "主要岗位" or "兼职岗位".
void 考勤位置变更(Database& db, const CarryOverContext& c, const QString& newPost, const QString& oldPost,
                  const QString& postKind);
// Ends the open roster rows of the old holding and copies each, with its pay items in force, to the new
// holding under the payslip type that fits the new post; ends without copy when no type fits.
void 保留福利待遇(Database& db, const CarryOverContext& c, qint64 newHolding, qint64 oldHolding, const QString& newPost);
// Only ends the open roster rows of the old holding; the new pay is set in payroll processing.
void 终止原福利待遇(Database& db, const CarryOverContext& c, qint64 oldHolding);

// The working-time flags of an attendance membership (null read as 0).
struct WorkingTimeFlags {
    bool dayShift = false;       // 常日班
    bool flexible = false;       // 综合工时
    double standardHours = 0;    // 工时标准, as stored
    bool operator==(const WorkingTimeFlags&) const = default;
};
// A moved membership whose copied flags differ from those that every other live member of its post in
// its unit holds (all of them alike); a post whose only member is the mover is compared with his unit's
// other live members.
struct FlagsAgainstPost {
    qint64 rowId = 0;  // 员工考勤部门设置.ID
    qint64 revision = 0;  // its 修订号 when found
    QString staffNo;
    QString staffName;
    QString post;
    QString postName;
    QString unitName;  // 考勤类型名称
    WorkingTimeFlags copied;
    WorkingTimeFlags members;
    bool unitWide = false;  // compared with the unit's other members (the post has none)
};
// The employee's open memberships on the posts named that differ so; none where those members differ
// among themselves or there are none.
std::vector<FlagsAgainstPost> MovedFlagsAgainstPost(Database& db, const QString& staffNo, const QStringList& posts);
// The question asked about one of them after the move's own message.
QString FlagsAgainstPostQuestion(const FlagsAgainstPost& f);
// 是: the membership takes the post's members' flags; refused with kMemberChangedMessage, nothing written,
// when another workstation saved the membership since it was found; refused (ClosedDaysRefused) when the
// flags change what a closed sheet the consent does not name counts.
void TakePostMembersFlags(Database& db, const FlagsAgainstPost& f, const ClosedDaysConsent& consent = {});

// One step of a movement's carry-over, in the order the movement runs them.
struct CarryOverStep {
    enum class Kind { CarryPay, EndPay, MoveAttendance, EndAttendance };
    Kind kind = Kind::EndAttendance;
    qint64 fromHolding = 0;
    qint64 toHolding = 0;  // 0: the holding the movement itself starts
    QString fromPost;
    QString toPost;
    QString postKind;
};

// What the steps would end without a successor (no attendance unit or no payslip type for the new
// post), one sentence each; asked before anything is written.
QStringList CarryOverWarnings(Database& db, const CarryOverContext& c, const std::vector<CarryOverStep>& steps);
// Runs the steps. Unless dropsAccepted, a membership that would end without a successor refuses the
// whole movement (the user was not warned, e.g. another workstation changed the set-up meanwhile).
void RunCarryOver(Database& db, const CarryOverContext& c, const std::vector<CarryOverStep>& steps,
                  qint64 newHolding, bool dropsAccepted);
