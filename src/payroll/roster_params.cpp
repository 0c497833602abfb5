/*
 * Turns a roster row's source values into formula parameters as of a given date.
 */
#include "payroll/RosterParams.h"

#include "platform/TypedText.h"

EmployeeParams RosterEmployeeParams(const RosterParamSource& s, const QDate& asOf)
{
    const auto years = [&](const QDate& d) { return d.isValid() ? double(asOf.year() - d.year()) : 0.0; };
    EmployeeParams p;
    p.日工资 = s.dailyWage;
    p.去年平均工资 = s.lastYearAverage;
    p.工龄 = years(s.workStart);
    p.年龄 = years(s.birth);
    // Counted in months, ignoring the day: joined November 2022, as of February 2024, gives 24 + 2
    // - 11 = 15. An invalid date gives 0.
    p.司龄 = s.joined.isValid() ? double((asOf.year() - s.joined.year()) * 12 + asOf.month() - s.joined.month()) : 0.0;
    p.职称 = s.title;
    p.学历 = s.education;
    p.户口类型 = s.household;
    p.岗位类别 = s.postCategory;
    p.员工类别 = s.staffCategory;
    p.最低工资 = s.minimumWage ? PlainNumberText(*s.minimumWage) : QString();
    return p;
}
