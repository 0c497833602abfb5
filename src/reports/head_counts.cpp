#include "reports/HeadCounts.h"

#include "platform/Database.h"
#include "reports/ReportScope.h"
#include "reports/ServiceYears.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <QSet>

namespace {

// The staff-record columns of a roster row, in the order rosterRow reads them.
const QString kStaffColumns = QStringLiteral(
    "E.工号, E.正式工号, E.临时工号, E.姓名, E.身份证号码, E.性别, E.出生日期, E.民族, E.籍贯, E.家庭地址, E.手机号码,"
    " E.婚姻状况, E.政治面貌, E.学历, E.技能等级, E.职称, E.参加工作日期, E.入职日期, E.员工类别, E.工种, E.合同类型,"
    " E.岗位薪金, E.岗位编号, E.离职日期");
constexpr int kStaffColumnCount = 24;

QStringList rosterRow(const SqlRow& r, int number, const QString& dept, const QString& post)
{
    QStringList t;
    t.reserve(kRosterColumns);
    t << QString::number(number) << dept << post << ReportStaffNumber(r.value(1), r.value(2), r.value(0));
    t << TextOf(r.value(3)) << TextOf(r.value(4)) << TextOf(r.value(5)) << ReportDateText(r.value(6));
    for (int i = 7; i <= 15; ++i)
        t << TextOf(r.value(i));
    t << ReportDateText(r.value(16)) << ReportDateText(r.value(17));
    t << TextOf(r.value(18)) << TextOf(r.value(19)) << TextOf(r.value(20));
    t << QString() << ReportNumberText(r.value(21)) << QString();
    return t;
}

// The joins of staff in post: each open holding with its employee, post and department.
const QString kInPostJoins = QStringLiteral(
    " FROM 岗位员工new H INNER JOIN 员工档案 E ON E.工号 = H.员工代号"
    " INNER JOIN 岗位信息new P ON P.岗位代号 = H.岗位代号 AND P.工号 = H.员工代号"
    " INNER JOIN 职能部门new D ON D.职能部门编号 = P.职能部门代号"
    " LEFT JOIN 岗位类别 C ON C.岗位类别编号 = P.岗位类别代号"
    " WHERE H.离岗日期 IS NULL");

} // namespace

const QString& RosterFormat()
{
    static const QString format = QStringLiteral(
        "<序  |<部门名称       |<岗位    |<员工编号|<员工姓名|<身份证号   |<性别|<出生日期  |<民族 |<籍贯       |<家庭地址"
        "|<联系电话(手机)|<婚姻状况|<政治面貌|<文化程度|<技能等级|<职称  |<参加工作日期|<入司日期|<员工类别|工作种类|<合同类型"
        "|<审核通过日期|>基本工资|");
    return format;
}

HeadCountResult CountInPost(Database& db, const QStringList& deptCodes, bool mainPostsOnly,
                            const StaffConditions& conditions, const QDate& today)
{
    const SqlFilter filter = StaffFilter(conditions, Population::InPost, today);
    HeadCountResult result;
    if (deptCodes.isEmpty())
        return result;
    // A long list is not bound: every department is read and the rows of the listed ones kept.
    const bool bound = deptCodes.size() <= kMaxBoundDepartments;
    const QString joins =
        kInPostJoins +
        (bound ? QStringLiteral(" AND D.职能部门编号 IN (%1)").arg(BoundList(deptCodes.size())) : QString()) +
        (mainPostsOnly ? QStringLiteral(" AND H.主要岗位 = 1") : QString());
    SqlParams codes;
    if (bound)
        for (const QString& c : deptCodes)
            codes << c;
    const QSet<QString> listed(deptCodes.begin(), deptCodes.end());

    // Totals by department code, over the roster's own join, conditions ignored: without conditions they are the
    // roster's own counts, so the second statement is only needed when conditions narrow the roster.
    const bool narrowed = !filter.sql.isEmpty();
    QHash<QString, int> totals;
    if (narrowed)
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT D.职能部门编号, COUNT(*)") + joins +
                                           QStringLiteral(" GROUP BY D.职能部门编号"),
                                       codes))
            totals.insert(TextOf(r.value(0)), static_cast<int>(IntegerOf(r.value(1))));

    // Sorted here rather than by the server: a sort of the wide roster rows spills to disk on a server with a small
    // work memory, while the three codes compare the same in memory.
    struct Entry {
        QString code;
        QString staffNo;
        QString postCode;
        QString deptName;
        QStringList row;
    };
    std::vector<Entry> entries;
    SqlParams params = codes;
    params += filter.params;
    db.forEach(QStringLiteral("SELECT ") + kStaffColumns +
                   QStringLiteral(", D.职能部门编号, D.职能部门名称, P.岗位名称, P.岗位代号") + joins + filter.sql,
               params, [&](const SqlRow& r) {
                   QString code = TextOf(r.value(kStaffColumnCount));
                   if (!listed.contains(code))
                       return;
                   const QString deptName = TextOf(r.value(kStaffColumnCount + 1)).trimmed();
                   QString dept = deptName;
                   QString post = TextOf(r.value(kStaffColumnCount + 2)).trimmed();
                   if (r.value(22).isNull()) {
                       // A holder whose record names no main post shows as the record says.
                       dept = r.value(23).isNull() ? QStringLiteral("未入岗") : QStringLiteral("离职");
                       post.clear();
                   }
                   entries.push_back({std::move(code), TextOf(r.value(0)), TextOf(r.value(kStaffColumnCount + 3)),
                                      deptName, rosterRow(r, 0, dept, post)});
               });
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (const int c = QString::compare(a.code, b.code); c != 0)
            return c < 0;
        if (const int c = QString::compare(a.staffNo, b.staffNo); c != 0)
            return c < 0;
        return QString::compare(a.postCode, b.postCode) < 0;
    });
    result.roster.reserve(entries.size());
    const QString* previous = nullptr;
    for (Entry& e : entries) {
        e.row[0] = QString::number(static_cast<int>(result.roster.size()) + 1);
        result.roster.push_back(std::move(e.row));
        if (!previous || e.code != *previous) {
            result.lines.push_back({e.deptName, totals.value(e.code), 0});
            previous = &e.code;
        }
        ++result.lines.back().listed;
    }
    if (!narrowed)
        for (HeadCountLine& line : result.lines)
            line.total = line.listed;
    return result;
}

HeadCountResult CountWithoutPost(Database& db, Population population, const StaffConditions& conditions,
                                 const QDate& today)
{
    const SqlFilter filter = StaffFilter(conditions, population, today);
    const bool leavers = population == Population::Leavers;
    const QString where = leavers ? QStringLiteral(" WHERE E.岗位编号 IS NULL AND E.离职日期 IS NOT NULL")
                                  : QStringLiteral(" WHERE E.岗位编号 IS NULL AND E.离职日期 IS NULL");
    HeadCountResult result;
    HeadCountLine line;
    line.total = static_cast<int>(IntegerOf(db.scalar(QStringLiteral("SELECT COUNT(E.ID) FROM 员工档案 E") + where)));
    const QString dept = leavers ? QStringLiteral("离职") : QStringLiteral("未入岗");
    db.forEach(QStringLiteral("SELECT ") + kStaffColumns + QStringLiteral(" FROM 员工档案 E") + where + filter.sql +
                   QStringLiteral(" ORDER BY E.工号"),
               filter.params, [&](const SqlRow& r) {
                   result.roster.push_back(rosterRow(r, static_cast<int>(result.roster.size()) + 1, dept, QString()));
               });
    line.listed = static_cast<int>(result.roster.size());
    result.lines.push_back(line);
    return result;
}
