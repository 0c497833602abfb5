/*
 * Builds two history lists for one employee: the posts held, and the payroll memberships. Both
 * functions assemble one statement, add optional filters to its text, and turn each returned row
 * into a display record, newest start first. Names come from left joins, so a post or department
 * missing from its master table still yields a row, which then shows the bare code.
 */
#include "payroll/PayHistoryViews.h"

#include "payroll/PayrollRules.h"
#include "platform/Database.h"

namespace {

// The name is null when the left join found no master record. A name that is stored but empty is
// not null and is returned as it is.
QString historyNameOrCode(const SqlRow& r, QStringView name, QStringView code)
{
    return r.isNull(name) ? r.text(code) : r.text(name);
}

} // namespace

std::vector<HeldPostRow> EmployeePostHistory(Database& db, const QString& staffNo, bool includeLeft)
{
    QString sql = QStringLiteral(
        "SELECT h.入岗日期, h.离岗日期, h.主要岗位, h.岗位代号, h.入岗说明, p.岗位名称, p.层次, p.职能部门代号, "
        "d.职能部门名称, p.岗位类别代号, c.岗位类别名称 FROM 岗位员工new h "
        "LEFT JOIN 岗位信息new p ON p.岗位代号 = h.岗位代号 "
        "LEFT JOIN 职能部门new d ON d.职能部门编号 = p.职能部门代号 "
        "LEFT JOIN 岗位类别 c ON c.岗位类别编号 = p.岗位类别代号 WHERE h.员工代号 = ?");
    // A post with no 离岗日期 is still held, so leaving out the ended ones means keeping the nulls.
    if (!includeLeft)
        sql += QStringLiteral(" AND h.离岗日期 IS NULL");
    // Posts that started on the same day are ordered by ID, which keeps the list stable between
    // calls.
    sql += QStringLiteral(" ORDER BY h.入岗日期 DESC, h.岗位员工ID DESC");
    std::vector<HeldPostRow> out;
    for (const SqlRow& r : db.rows(sql, {staffNo})) {
        HeldPostRow p;
        p.start = r.date(u"入岗日期");
        p.end = r.date(u"离岗日期");
        p.dept = historyNameOrCode(r, u"职能部门名称", u"职能部门代号");
        p.category = historyNameOrCode(r, u"岗位类别名称", u"岗位类别代号");
        p.post = historyNameOrCode(r, u"岗位名称", u"岗位代号");
        p.level = r.text(u"层次");
        p.main = r.integer(u"主要岗位") != 0;
        p.postCode = r.text(u"岗位代号");
        p.remark = r.text(u"入岗说明");
        out.push_back(p);
    }
    return out;
}

std::vector<MembershipHistoryRow> EmployeeMembershipHistory(Database& db, const QString& staffNo,
                                                            const QString& postCode)
{
    QString sql = QStringLiteral(
        "SELECT r.对应ID, r.部门编号, r.岗位编号, r.员工编号, r.员工类别, r.开始日期, r.终止日期, r.工资结构, "
        "d.职能部门名称, p.岗位名称 FROM 工资单类型对应员工 r "
        "LEFT JOIN 职能部门new d ON d.职能部门编号 = r.部门编号 "
        "LEFT JOIN 岗位信息new p ON p.岗位代号 = r.岗位编号 WHERE r.员工编号 = ? AND ") +
        RosterRowHoldsDaysSql(QStringLiteral("r"));
    SqlParams params{staffNo};
    // An empty post code means no filter. The mark and its parameter are added together, after the
    // staff number, because parameters are matched to marks by position.
    if (!postCode.isEmpty()) {
        sql += QStringLiteral(" AND r.岗位编号 = ?");
        params << postCode;
    }
    sql += QStringLiteral(" ORDER BY r.开始日期 DESC, r.对应ID DESC");
    std::vector<MembershipHistoryRow> out;
    for (const SqlRow& r : db.rows(sql, params)) {
        MembershipHistoryRow m;
        m.id = r.integer(u"对应ID");
        m.dept = historyNameOrCode(r, u"职能部门名称", u"部门编号");
        m.staffNo = r.text(u"员工编号");
        m.category = r.text(u"员工类别");
        m.post = historyNameOrCode(r, u"岗位名称", u"岗位编号");
        m.structure = r.text(u"工资结构");
        m.start = r.date(u"开始日期");
        m.end = r.date(u"终止日期");
        out.push_back(m);
    }
    return out;
}
