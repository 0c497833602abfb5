// The personnel parameters of pay formulas for one roster row (对应ID), from the row, its post, its
// structure and the staff record, counted to a given day.
#pragma once

#include "payroll/FormulaEngine.h"

#include <QDate>
#include <QString>

#include <optional>

struct RosterParamSource {
    QDate birth;        // 员工档案.出生日期
    QDate joined;       // 员工档案.入职日期
    QDate workStart;    // 员工档案.参加工作日期
    QString title;      // 职称
    QString education;  // 学历
    QString household;  // 户口类型
    QString postCategory;   // 岗位信息new.岗位类别代号
    QString staffCategory;  // 员工类别.类别编号
    double dailyWage = 0;        // 工资单类型对应员工.日工资
    double lastYearAverage = 0;  // 去年平均工资
    std::optional<double> minimumWage;  // 工资结构.最低工资
};

// 工龄 and 年龄 count calendar years, 司龄 calendar months, up to `asOf`; an empty date gives 0.
EmployeeParams RosterEmployeeParams(const RosterParamSource& s, const QDate& asOf);
