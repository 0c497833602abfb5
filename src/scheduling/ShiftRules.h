// Shift rules (班次规则设置) and what the two rule screens build on them: the live rule of an employee,
// laying a rule over a month and carrying it into the next, the shift legend of a team category, a
// department's month as the carry-forward screen shows it, and saving a schedule range.
#pragma once

#include "attendance/ClosedSheets.h"
#include "organisation/OrgCommon.h"
#include "platform/Revision.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class Database;
struct ClerkUser;
struct SchedulingScope;
struct Shift;

// ---------------------------------------------------------------- rights

// The clerk's scheduling scope; the super user may schedule every department.
SchedulingScope ClerkSchedulingScope(Database& db, const ClerkUser& clerk, const QDate& today);
// Throws unless the scope allows writing for the department: "您不是考勤人员，不能处理考勤事务。" for a user
// with neither the right nor a clerk entry, "您没有该部门的排班权限！" for a department outside his scope.
void RequireDepartmentInScope(const SchedulingScope& scope, const QString& deptCode);

// ---------------------------------------------------------------- rules

// The live rule (终止日期 empty) of each employee; employees without one are absent.
QHash<QString, QString> LiveRules(Database& db, const QStringList& staffNos);
std::optional<QString> LiveRule(Database& db, const QString& staffNo);

// The rule save's checks in their order; the message of the first that fails, empty when all pass:
// "尚未选择员工！", "班次规则设置必须从第1列开始，且中间不能为空！", "尚未设置班次规则，请设置！".
QString CheckRuleSave(int staffCount, const QStringList& cells);
// The rule text of cells 1..L (codes joined by ","); cells is the rule grid's row, column 1 first.
QString RuleTextOf(const QStringList& cells);
inline const QString kRuleChangedMessage = ChangedByOtherMessage(QStringLiteral("员工的班次规则"));
// Saves the rule as the live rule of every employee, in one transaction: the scope is checked again,
// each employee's live rule is ended today, the new ones are inserted. Refused with kRuleChangedMessage
// when an employee's live rule is no longer the one `shownRules` holds for him (as LiveRules read it;
// none when he is absent).
void SaveShiftRule(Database& db, const SchedulingScope& scope, const QString& deptCode, const QStringList& staffNos,
                   const QHash<QString, QString>& shownRules, const QString& ruleText, const QString& operatorNo,
                   const QDate& today);

// The filled cells in order, empty cells skipped.
QStringList RuleSequence(const QStringList& cells);
// The rule laid over a month of `days` days from its first code.
QStringList LayRule(const QStringList& rule, int days);
// Carries the rule on from where the month's cells end: the longest prefix of the rule that ends exactly
// on the last day (starts before the 1st are not tried) gives the position; the next month of `nextDays`
// days continues the cycle from there. nullopt when no start matches or the rule is empty.
std::optional<QStringList> CarryRule(const QStringList& monthCells, const QStringList& rule, int nextDays);

// ---------------------------------------------------------------- shift legend

struct LegendRow {
    qint64 slotId = 0;
    QString code;
    QString name;
    QString start;       // 'HH:MM'
    QString end;
    int dayOffset = 0;   // 间隔天数 of the slot
    std::optional<int> capacity;
    QDate from;
    QDate to;            // invalid while current
    std::uint32_t colour = 0x8000000F;  // the shift's 颜色, button face when none
};

// The current slots of a team category, one row per shift code (its first slot), by code.
struct ShiftLegend {
    QString categoryCode;
    QString categoryName;
    std::vector<LegendRow> rows;  // the rest row "01" is not among them

    const LegendRow* find(const QString& code) const;
    // What a cell's tool tip says: "休息" for "01", name, blank, start "-" end for a shift; nullopt when
    // the code is not in the legend.
    std::optional<QString> tooltip(const QString& code) const;
};

// The department's team category: the lowest code; nullopt when it has none.
std::optional<CodeName> DepartmentTeamCategory(Database& db, const QString& deptCode);
// Slots current today: 终止日期 empty or after today.
ShiftLegend LoadShiftLegend(Database& db, const QString& categoryCode, const QString& categoryName,
                            const QDate& today);
// Adds the shifts as slots of the category, each with the shift's times, 间隔天数 and 容量 and starting
// today, in one transaction; codes the legend already lists (and "01") are skipped. The number added.
// Refused without a category ("尚未设置班组类别，请设置！") or outside the scope.
int AddShiftSlots(Database& db, const SchedulingScope& scope, const QString& categoryCode,
                  const std::vector<Shift>& shifts, const QDate& today);
// Ends a slot of the category today.
void EndLegendSlot(Database& db, const SchedulingScope& scope, const QString& categoryCode, qint64 slotId,
                   const QDate& today);

// ---------------------------------------------------------------- employees and months

// Employees holding a post of the department now (open holding) whose post category is one of those
// given, each once, by length of the staff number, then the number.
std::vector<CodeName> EmployeesOfDepartment(Database& db, const QString& deptCode, const QStringList& postCategories);

// One employee's line of a department's month.
struct MonthLine {
    QString staffNo;
    QString name;
    QStringList days;  // one code per day; "01" for rest (a day without a row when he has a live rule)
    QString rule;      // the live rule, empty when none
};

// Every employee holding a post of the department at some day of the month, once, by staff number (length
// first). Three statements whatever the size of the department.
std::vector<MonthLine> DepartmentMonth(Database& db, const QString& deptCode, int year, int month);
// One employee's days of [first, first + days): his code, "01" for rest rows and, when hasRule, for
// days without a row; empty otherwise.
QStringList EmployeeMonthCodes(Database& db, const QString& staffNo, const QDate& first, int days, bool hasRule);

// ---------------------------------------------------------------- saving schedules

struct ScheduleSaveLine {
    QString staffNo;
    QString name;
    QStringList days;  // one code per day from the first date; "01" is rest
};

struct ScheduleSave {
    QString deptCode;
    QString categoryCode;  // written into every row, empty when the department has none
    QDate first;           // the range is first .. last
    QDate last;
    std::vector<ScheduleSaveLine> lines;
};

// The first line (in order) with a day under attendance approval in the range: its refusal message.
// One statement for all lines. Empty when none.
QString ApprovedDayRefusal(Database& db, const ScheduleSave& save);
// Replaces the lines' rows in the range in one transaction: the scope (department, and every employee
// holding a post of it in the range), the codes (every working day known to the legend) and the approval
// locks are checked before anything is deleted; rest days get no row; times in the long form.
// Checks the days it changes as GuardScheduleChange does.
void SaveScheduleRange(Database& db, const SchedulingScope& scope, const ShiftLegend& legend, const ScheduleSave& save,
                       const ClosedDaysConsent& consent = {});
