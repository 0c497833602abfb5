/*
 * Decides which departments a clerk's reports may cover and, for the summary screens, which
 * department tree goes with that scope. A scope is either the company flag or a set of department
 * codes; allows() tests one code against it and restrict() filters a list through allows(). The
 * functions that take a clerk ask ClerkHasCompanyScope first, and build a narrower set from the
 * clerk's department, post or payslip types only when it says no.
 */
#include "reports/ReportScope.h"

#include "organisation/DepartmentTree.h"
#include "payroll/PayrollClerks.h"
#include "platform/Connections.h"
#include "platform/Database.h"
#include "shell/Rights.h"

ReportScope ReportScope::Company()
{
    ReportScope s;
    // The code set stays empty here, so codes() returns an empty list for a company scope too;
    // that list alone does not mean "no departments".
    s.company_ = true;
    return s;
}

ReportScope ReportScope::Subtree(const DepartmentTree& tree, const QString& deptCode)
{
    ReportScope s;
    s.own_ = deptCode;
    for (const QString& code : tree.subtree(deptCode))
        s.allowed_.insert(code);
    return s;
}

ReportScope ReportScope::OwnDepartment(const QString& deptCode)
{
    ReportScope s;
    s.own_ = deptCode;
    // An empty code in the set would make allows() accept an empty code. Left out,
    // OwnDepartment(QString()) admits nothing, which HrSummaryScope uses as its refusal.
    if (!deptCode.isEmpty())
        s.allowed_.insert(deptCode);
    return s;
}

bool ReportScope::ClerkHasCompanyScope(Database& db, const ClerkUser& clerk, ScopeRule rule)
{
    // The super user's full view is a login flag, never an empty department code that happens to match.
    if (clerk.superUser)
        return true;
    if (!clerk.deptCode.isEmpty() && DepartmentHasRight(db, kRightHr, clerk.deptCode))
        return true;
    // Under DepartmentHr the answer is already no here, whatever the post's rights. Under the
    // wider rule the audit flag is tested first, so the post lookup runs only without it.
    return rule == ScopeRule::DepartmentOrPostHr && (clerk.hrAuditRight || ClerkPostHasRight(db, kRightHr, clerk));
}

ReportScope ReportScope::ForClerk(Database& db, const ClerkUser& clerk, ScopeRule rule, const DepartmentTree& tree)
{
    if (ClerkHasCompanyScope(db, clerk, rule))
        return Company();
    return Subtree(tree, clerk.deptCode);
}

bool ReportScope::allows(const QString& deptCode) const
{
    return company_ || allowed_.contains(deptCode);
}

// Keeps the caller's order and the first of any duplicates: with A and B allowed, {B, C, A, B}
// becomes {B, A}.
QStringList ReportScope::restrict(const QStringList& deptCodes) const
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& code : deptCodes)
        if (allows(code) && !seen.contains(code)) {
            seen.insert(code);
            out << code;
        }
    return out;
}

std::vector<ReportScope::Department> ReportScope::HiringClerkDepartments(Database& db, const QString& postCode)
{
    std::vector<Department> out;
    if (postCode.isEmpty())
        return out;
    // Goes from the post to the hiring types it handles, drops types with an end date, then takes
    // the departments of the rest. IN instead of a join keeps a department reached through two
    // types from coming back twice.
    const auto rows = db.rows(QStringLiteral(
        "SELECT D.职能部门编号, D.职能部门名称 FROM 职能部门new D WHERE D.职能部门编号 IN ("
        "SELECT R.部门编号 FROM 员工档案录用事务处理人设置 S "
        "JOIN 员工档案录用类型 T ON S.录用类型编号 = T.录用类型编号 "
        "JOIN 员工档案录用对应部门范围 R ON S.录用类型编号 = R.录用类型编号 "
        "WHERE S.岗位编号 = ? AND T.终止日期 IS NULL) ORDER BY D.职能部门编号"),
                              {postCode});
    for (const SqlRow& r : rows)
        out.push_back({r.text(u"职能部门编号"), r.text(u"职能部门名称")});
    return out;
}

ReportScope ReportScope::Departments(const QStringList& codes)
{
    ReportScope s;
    for (const QString& code : codes)
        s.allowed_.insert(code);
    return s;
}

// Without company scope, a post that handles no open hiring type ends with an empty set, so the
// query admits no department.
ReportScope ReportScope::ForStaffQuery(Database& db, const ClerkUser& clerk)
{
    if (ClerkHasCompanyScope(db, clerk, ScopeRule::DepartmentHr))
        return Company();
    QStringList codes;
    for (const Department& d : HiringClerkDepartments(db, clerk.postCode))
        codes << d.code;
    return Departments(codes);
}

QStringList ReportScope::codes() const
{
    QStringList out(allowed_.begin(), allowed_.end());
    // QSet has no defined order; sorting gives the same list for the same set.
    out.sort();
    return out;
}

ScopedTree HrSummaryScope(Database& db, const ClerkUser& clerk)
{
    if (ReportScope::ClerkHasCompanyScope(db, clerk, ScopeRule::DepartmentOrPostHr))
        return {ReportScope::Company(), DepartmentTree::Load(db, SiblingOrder::Code)};
    const QString own = clerk.deptCode;
    const auto row = own.isEmpty() ? std::nullopt
                                   : db.row(QStringLiteral("SELECT 职能部门名称 FROM 职能部门new WHERE 职能部门编号 = ?"), {own});
    // A code without a department row is treated like an empty one: nothing allowed and an empty
    // tree.
    if (!row)
        return {ReportScope::OwnDepartment(QString()), DepartmentTree()};
    return {ReportScope::OwnDepartment(own), DepartmentTree::Build({{own, row->text(u"职能部门名称"), QString(), 0}},
                                                                   SiblingOrder::Code)};
}

// The full tree is returned in all three cases, so only the scope limits a narrower clerk; ticked
// codes must still pass through it.
ScopedTree PersonnelCostScope(Database& db, const ClerkUser& clerk)
{
    DepartmentTree tree = DepartmentTree::Load(db, SiblingOrder::Code);
    if (ReportScope::ClerkHasCompanyScope(db, clerk, ScopeRule::DepartmentHr))
        return {ReportScope::Company(), std::move(tree)};
    const QString own = clerk.deptCode;
    if (!own.isEmpty() && ClerkPostHasRight(db, kRightHrSubDepartments, clerk)) {
        // Subtree reads the tree, so it has to run before the tree is moved into the result.
        ReportScope scope = ReportScope::Subtree(tree, own);
        return {std::move(scope), std::move(tree)};
    }
    return {ReportScope::OwnDepartment(own), std::move(tree)};
}

ScopedTree PayrollScope(Database& db, const ClerkUser& clerk, const QDate& today)
{
    if (ReportScope::ClerkHasCompanyScope(db, clerk, ScopeRule::DepartmentOrPostHr))
        return {ReportScope::Company(), DepartmentTree::Load(db, SiblingOrder::Code)};
    const QString staffNo = clerk.staffNo;
    const auto record = staffNo.isEmpty()
                            ? std::nullopt
                            : db.row(QStringLiteral("SELECT 离职日期 FROM 员工档案 WHERE 工号 = ?"), {staffNo});
    // A clerk with no staff record, or with a leaving date, gets nothing, before any payslip types
    // are looked up.
    if (!record || !record->isNull(u"离职日期"))
        return {ReportScope::Departments({}), DepartmentTree()};
    const std::vector<PayslipTypeRef> types = PayslipTypesOfClerk(
        db, ClerkMatch::Staff, {clerk.deptCode, clerk.postCode, staffNo}, today);
    if (types.empty())
        return {ReportScope::Departments({}), DepartmentTree()};
    SqlParams params;
    for (const PayslipTypeRef& t : types)
        params << t.code;
    // DISTINCT is needed because two payslip types can cover the same department. Only
    // placeholders go into the statement text, counted from params so that they match the bound
    // codes.
    const auto rows = db.rows(QStringLiteral("SELECT DISTINCT D.职能部门编号, D.职能部门名称 FROM 工资单类型对应部门范围 R "
                                             "INNER JOIN 职能部门new D ON D.职能部门编号 = R.部门编号 "
                                             "WHERE R.工资单类型 IN (%1)")
                                  .arg(BoundList(params.size())),
                              params);
    std::vector<DepartmentLink> links;
    QStringList codes;
    for (const SqlRow& r : rows) {
        links.push_back({r.text(u"职能部门编号"), r.text(u"职能部门名称"), QString(), 0});
        codes << links.back().code;
    }
    return {ReportScope::Departments(codes), DepartmentTree::Build(std::move(links), SiblingOrder::Code)};
}
