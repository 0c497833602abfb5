/*
 * Answers whether a post, a department or a post code holds a special right, and lists the menu
 * grants of a post. The plain lookups take codes and query the database on every call, as nothing
 * is cached here. The clerk versions put the super-user test in front of them and pass on the
 * codes of the clerk they are given. The guard for writing actions builds on the clerk version and
 * turns a refusal into an exception.
 */
#include "shell/Rights.h"

#include "shell/ClerkUser.h"

#include "platform/Database.h"

namespace {

// An empty code is compared as the empty text, never as Null.
QString code(const QString& value)
{
    // In SQL a comparison with Null is never true, so a null string bound as Null would miss rows
    // whose code is stored as empty text.
    return value.isNull() ? QStringLiteral("") : value;
}

} // namespace

bool PostHasRight(Database& db, const QString& kind, const QString& deptCode, const QString& postCode)
{
    // The presence of a row is the whole answer; the ID is selected but not read, and one row is
    // enough.
    return db.row(QStringLiteral("SELECT ID FROM 专项审核权限表 WHERE 部门代号 = ? AND 岗位代号 = ? AND 类型 = ?") +
                      db.limit(1),
                  {code(deptCode), code(postCode), kind})
        .has_value();
}

bool DepartmentHasRight(Database& db, const QString& kind, const QString& deptCode)
{
    return db.row(QStringLiteral("SELECT ID FROM 专项审核权限表 WHERE 部门代号 = ? AND 类型 = ?") + db.limit(1),
                  {code(deptCode), kind})
        .has_value();
}

bool PostCodeHasRight(Database& db, const QString& kind, const QString& postCode)
{
    return db.row(QStringLiteral("SELECT ID FROM 专项审核权限表 WHERE 岗位代号 = ? AND 类型 = ?") + db.limit(1),
                  {code(postCode), kind})
        .has_value();
}

std::vector<SpecialRight> RightsOfKind(Database& db, const QString& kind)
{
    std::vector<SpecialRight> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ID, 类型, 部门代号, 岗位代号 FROM 专项审核权限表 "
                                                  "WHERE 类型 = ? ORDER BY ID"),
                                   {kind}))
        out.push_back({r.integer(u"ID"), r.text(u"类型"), r.text(u"部门代号"), r.text(u"岗位代号")});
    return out;
}

bool ClerkPostHasRight(Database& db, const QString& kind, const ClerkUser& clerk)
{
    // The super-user test comes first, so for the super user no query runs and a database failure
    // cannot show up here.
    return clerk.superUser || PostHasRight(db, kind, clerk.deptCode, clerk.postCode);
}

bool ClerkDepartmentHasRight(Database& db, const QString& kind, const ClerkUser& clerk)
{
    return clerk.superUser || DepartmentHasRight(db, kind, clerk.deptCode);
}

bool ClerkPostCodeHasRight(Database& db, const QString& kind, const ClerkUser& clerk)
{
    return clerk.superUser || PostCodeHasRight(db, kind, clerk.postCode);
}

void RequireClerkPostRight(Database& db, const QString& kind, const ClerkUser& clerk, const QString& message)
{
    // Has to run before the first write of the action: the exception is what keeps the following
    // statements from running.
    if (!ClerkPostHasRight(db, kind, clerk))
        throw AppError(message);
}

bool LoadHrAuditRight(Database& db, const ClerkUser& clerk)
{
    return ClerkPostHasRight(db, kRightHr, clerk);
}

std::vector<MenuGrant> LoadMenuGrants(Database& db, const QString& postCode)
{
    std::vector<MenuGrant> out;
    // Popedom ascending: enabling rows come last; id keeps the order stable within each half.
    for (const SqlRow& r : db.rows(QStringLiteral(
             "SELECT GroupPrivilege.FormName, GroupPrivilege.Popedom FROM 岗位权限设置 "
             "INNER JOIN GroupPrivilege ON 岗位权限设置.组代号 = GroupPrivilege.GroupID "
             "WHERE 岗位权限设置.授权 = 1 AND 岗位权限设置.岗位代号 = ? "
             "ORDER BY GroupPrivilege.Popedom, 岗位权限设置.id"),
             {code(postCode)})) {
        // Null says neither enable nor disable, so the whole load fails and the caller gets no
        // partial list.
        if (r.isNull(u"Popedom"))
            throw AppError(QStringLiteral("菜单权限 %1 的 Popedom 值为空").arg(r.text(u"FormName")));
        // With Popedom 0 and 1 for the same FormName, the list holds false, then true, and
        // applying it in order leaves the item enabled.
        out.push_back({r.text(u"FormName"), r.integer(u"Popedom") != 0});
    }
    return out;
}
