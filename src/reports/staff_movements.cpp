/*
 * Counts post holdings per department over a period and lists the people who started or ended one
 * in it. CountMovements does its counting in a single grouped statement and then puts the lines
 * into the order of the requested codes. NewStaffList and LeftStaffList give the detail for one
 * department, using the same inclusive date tests as the added and left counts. They also join the
 * staff record, so a holding without one is counted but not listed.
 */
#include "reports/StaffMovements.h"

#include "platform/Database.h"
#include "reports/ReportScope.h"
#include "reports/ServiceYears.h"

#include <QHash>

// Counts holdings, not people: someone with two posts in a department counts twice. A line holds
// those open at start, begun in the period, ended in the period and open at end. For January, a
// holding from the 10th to the 20th adds one to added and one to left, and nothing to initial or
// current.
std::vector<MovementLine> CountMovements(Database& db, const QStringList& deptCodes, const QDate& start,
                                         const QDate& end)
{
    std::vector<MovementLine> out;
    if (deptCodes.isEmpty())
        return out;
    // One pass over the holdings of the chosen departments; a count no holding meets stays Null. A long
    // list is not bound: every department is counted and the lines of the list are picked below.
    const bool bound = deptCodes.size() <= kMaxBoundDepartments;
    const QString in = BoundList(deptCodes.size());
    // Every department: holdings first, so that SQLite reads them in table order instead of probing an
    // index once per holding.
    const QString holdings =
        bound ? QStringLiteral(" FROM 岗位员工new H INNER JOIN 岗位信息new P ON H.岗位代号 = P.岗位代号 WHERE P.职能部门代号 IN (%1)").arg(in)
              : QStringLiteral(" FROM 岗位员工new H CROSS JOIN 岗位信息new P WHERE H.岗位代号 = P.岗位代号");
    const QString sql =
        QStringLiteral("SELECT D.职能部门编号, D.职能部门名称, D.编制人数, M.AA, M.BB, M.CC, M.DD FROM 职能部门new D LEFT JOIN ("
                       "SELECT P.职能部门代号 AS 部门,"
                       " SUM(CASE WHEN H.入岗日期 <= ? AND (H.离岗日期 IS NULL OR H.离岗日期 > ?) THEN 1 END) AS AA,"
                       " SUM(CASE WHEN H.入岗日期 >= ? AND H.入岗日期 <= ? THEN 1 END) AS BB,"
                       " SUM(CASE WHEN H.离岗日期 >= ? AND H.离岗日期 <= ? THEN 1 END) AS CC,"
                       " SUM(CASE WHEN H.入岗日期 <= ? AND (H.离岗日期 IS NULL OR H.离岗日期 > ?) THEN 1 END) AS DD") +
        holdings + QStringLiteral(" GROUP BY P.职能部门代号) M ON M.部门 = D.职能部门编号") +
        (bound ? QStringLiteral(" WHERE D.职能部门编号 IN (%1)").arg(in) : QString());
    // The dates follow the placeholders of the four sums: start twice for AA, start and end for BB
    // and again for CC, end twice for DD.
    SqlParams params{start, start, start, end, start, end, end, end};
    // The code list stands twice in the statement, once in the inner query and once on D, so it is
    // bound twice after the dates.
    if (bound) {
        for (const QString& c : deptCodes)
            params << c;
        for (const QString& c : deptCodes)
            params << c;
    }
    QHash<QString, MovementLine> byCode;
    // Null becomes an empty text, which keeps "nothing counted" and "no quota stored" blank
    // instead of showing 0.
    auto count = [](const QVariant& v) { return v.isNull() ? QString() : QString::number(IntegerOf(v)); };
    for (const SqlRow& r : db.rows(sql, params)) {
        MovementLine l;
        l.deptCode = TextOf(r.value(0));
        l.deptName = TextOf(r.value(1));
        l.quota = count(r.value(2));
        l.initial = count(r.value(3));
        l.added = count(r.value(4));
        l.left = count(r.value(5));
        l.current = count(r.value(6));
        byCode.insert(l.deptCode, l);
    }
    // Gives the lines in the caller's order. A code with no department is skipped, and erasing the
    // found line makes a repeated code appear once.
    for (const QString& c : deptCodes) {
        auto it = byCode.find(c);
        if (it != byCode.end()) {
            out.push_back(*it);
            byCode.erase(it);
        }
    }
    return out;
}

std::vector<QStringList> NewStaffList(Database& db, const QString& deptCode, const QDate& start, const QDate& end)
{
    std::vector<QStringList> out;
    // One row per holding begun in the period, both days included. The texts below depend on the
    // order of the selected columns.
    db.forEach(QStringLiteral("SELECT H.员工代号, E.姓名, E.身份证号码, E.入职日期, E.试用期截止日期, E.转正日期, P.岗位名称"
                              " FROM 岗位员工new H INNER JOIN 岗位信息new P ON H.岗位代号 = P.岗位代号"
                              " INNER JOIN 员工档案 E ON H.员工代号 = E.工号"
                              " WHERE H.入岗日期 >= ? AND H.入岗日期 <= ? AND P.职能部门代号 = ?"
                              " ORDER BY H.入岗日期, H.员工代号"),
               {start, end, deptCode}, [&](const SqlRow& r) {
                   out.push_back({TextOf(r.value(0)), TextOf(r.value(1)), TextOf(r.value(2)),
                                  ReportDateText(r.value(3)), ReportDateText(r.value(4)), ReportDateText(r.value(5)),
                                  TextOf(r.value(6))});
               });
    return out;
}

std::vector<QStringList> LeftStaffList(Database& db, const QString& deptCode, const QDate& start, const QDate& end)
{
    std::vector<QStringList> out;
    db.forEach(QStringLiteral("SELECT H.员工代号, E.姓名, E.身份证号码, E.离职日期, H.离岗日期"
                              " FROM 岗位员工new H INNER JOIN 岗位信息new P ON H.岗位代号 = P.岗位代号"
                              " INNER JOIN 员工档案 E ON H.员工代号 = E.工号"
                              " WHERE H.离岗日期 >= ? AND H.离岗日期 <= ? AND P.职能部门代号 = ?"
                              " ORDER BY H.离岗日期, H.员工代号"),
               {start, end, deptCode}, [&](const SqlRow& r) {
                   // The staff record's leaving date decides the wording, whatever day it holds;
                   // without one the person has left only the post. The post's end date is put out
                   // before that leaving date, the reverse of the select order.
                   const bool leftCompany = !r.value(3).isNull();
                   out.push_back({TextOf(r.value(0)), TextOf(r.value(1)), TextOf(r.value(2)),
                                  leftCompany ? QStringLiteral("离岗离职") : QStringLiteral("离岗"),
                                  ReportDateText(r.value(4)), ReportDateText(r.value(3))});
               });
    return out;
}
