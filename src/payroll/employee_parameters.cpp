/*
 * Collects, for the roster rows of one payslip type in force in a month, the employee values that
 * pay calculations take as parameters. ScanEmployeeParameters does the work: it first builds a
 * table of minimum wages, then runs one joined query and hands the rows to a callback one at a
 * time. ReadEmployeeParameters is the variant that gathers them in a map by membership.
 */
#include "payroll/EmployeeParameters.h"
#include "payroll/PayslipLineReading.h"
#include "platform/Database.h"
#include "platform/TypedText.h"

#include <QHash>

// Subtracts year numbers and ignores month and day: 2023-12-31 to 2024-01-01 gives 1. An invalid
// date gives 0.
int CalendarYearsBetween(const QDate& from, const QDate& to)
{
    return from.isValid() && to.isValid() ? to.year() - from.year() : 0;
}

// Days are ignored: 2023-11-30 to 2024-02-01 gives 12 * 1 + (2 - 11) = 3.
int CalendarMonthsBetween(const QDate& from, const QDate& to)
{
    if (!from.isValid() || !to.isValid())
        return 0;
    return 12 * (to.year() - from.year()) + (to.month() - from.month());
}

EmployeeParameterMap ReadEmployeeParameters(Database& db, const QString& typeCode, const PayMonth& month,
                                            const QDate& sheetDate, const QDate& today)
{
    EmployeeParameterMap out;
    // Moving m out is allowed because the scan builds a new one for the next row and does not read
    // it after the callback.
    ScanEmployeeParameters(db, typeCode, month, sheetDate, today,
                           [&](MembershipParameters& m) { out.emplace(m.membershipId, std::move(m)); });
    return out;
}

void ScanEmployeeParameters(Database& db, const QString& typeCode, const PayMonth& month, const QDate& sheetDate,
                            const QDate& today, const std::function<void(MembershipParameters&)>& each)
{
    // Minimum wages by structure code; a structure in force wins over a voided one of the same code.
    QHash<QString, QString> minimumWage;
    QHash<QString, bool> minimumFromLive;
    for (const SqlRow& s : db.rows(QStringLiteral("SELECT 结构编号, 最低工资, 终止日期 FROM 工资结构"))) {
        const QString code = s.text(u"结构编号").trimmed();
        const bool live = s.isNull(u"终止日期");
        // A held code is replaced only when it came from a voided structure and this row is live;
        // between equals the first one read stays.
        if (minimumWage.contains(code) && (minimumFromLive.value(code) || !live))
            continue;
        minimumWage.insert(code, s.isNull(u"最低工资") ? QString() : PlainNumberText(s.number(u"最低工资")));
        minimumFromLive.insert(code, live);
    }

    // The type code fills the first placeholder. RosterRowInForceSql gets the same list for its
    // own values, so its condition must stay last in the WHERE.
    QVariantList params{typeCode};
    const QString inForce = RosterRowInForceSql(QStringLiteral("r"), month, params);
    // Codes, names and categories repeat from row to row: each held once.
    PayslipTexts shared;
    // Columns by position: a payslip reads every roster row's set each time it is opened.
    db.scan(
        QStringLiteral("SELECT r.对应ID, r.员工编号, r.部门编号, r.岗位编号, r.工资结构, r.日工资, r.去年平均工资, "
                       "e.姓名, e.出生日期, e.学历, e.职称, e.户口类型, e.入职日期, e.参加工作日期, "
                       "p.岗位名称, p.岗位类别代号, c.类别编号 "
                       "FROM 工资单类型对应员工 r "
                       "LEFT JOIN 员工档案 e ON e.工号 = r.员工编号 "
                       "LEFT JOIN 岗位信息new p ON p.岗位代号 = r.岗位编号 "
                       "LEFT JOIN 员工类别 c ON c.类别名称 = r.员工类别 "
                       "WHERE r.工资单类型编号 = ? AND r.工资结构 IS NOT NULL AND ") +
            inForce,
        params, [&](const SqlRowView& r) {
            MembershipParameters m;
            // The numbers are positions in the SELECT list above; a column inserted there shifts
            // those after it.
            m.membershipId = r.integer(0);
            m.staffNo = r.text(1);
            m.name = r.text(7);
            m.deptCode = shared(r.text(2));
            m.postCode = shared(r.text(3));
            m.postName = shared(r.text(14));
            m.structure = shared(r.text(4));
            EmployeeParams& p = m.params;
            p.日工资 = r.number(5);
            p.去年平均工资 = r.number(6);
            p.工龄 = CalendarYearsBetween(r.date(13), today);
            p.年龄 = CalendarYearsBetween(r.date(8), today);
            // Counted in months up to the sheet's date, whereas 工龄 and 年龄 are years up to today.
            p.司龄 = CalendarMonthsBetween(r.date(12), sheetDate);
            p.职称 = shared(r.text(10));
            p.学历 = shared(r.text(9));
            p.岗位类别 = shared(r.text(15));
            p.员工类别 = shared(r.text(16));
            p.户口类型 = shared(r.text(11));
            p.最低工资 = minimumWage.value(CodeBeforeBlank(m.structure).trimmed());
            each(m);
        });
}
