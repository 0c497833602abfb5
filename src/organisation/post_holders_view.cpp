/*
 * Lists who holds which post, which posts are vacant, and who held a post before. The two current
 * lists share one SELECT and one row converter and differ only in their WHERE and ORDER BY. A post
 * records its holder's number itself, and that number is what ties it to a holding and a staff
 * record. The history instead starts from the holdings, so it shows all who ever held the post.
 */
#include "organisation/PostHoldersView.h"

#include "platform/Database.h"

namespace {

// Each post outer-joined with the holdings of its recorded holder and his staff record; the lists keep
// the rows without a holding or with the open one.
const QString kHolderSelect = QStringLiteral(
    "SELECT c.部门类别名称, d.职能部门名称, k.岗位类别名称, p.岗位名称, e.姓名, h.入岗日期, p.主要职责, h.主要岗位, "
    "d.职能部门编号, p.岗位代号, e.工号 AS 员工工号, p.工号 AS 岗位工号 "
    "FROM 岗位信息new p INNER JOIN 职能部门new d ON p.职能部门代号 = d.职能部门编号 "
    "LEFT JOIN 职能部门类别 c ON c.部门类别代号 = d.职能部门类别代号 "
    "INNER JOIN 岗位类别 k ON k.岗位类别编号 = p.岗位类别代号 "
    "LEFT JOIN 岗位员工new h ON h.岗位代号 = p.岗位代号 AND h.员工代号 = p.工号 "
    "LEFT JOIN 员工档案 e ON e.工号 = p.工号 ");

// Takes staffNo from the staff record and not from the post, so an empty staffNo means that no
// such person is on file, even if the post carries a number.
PostHolderRow holderRow(const SqlRow& r)
{
    PostHolderRow row;
    row.deptCategoryName = r.text(u"部门类别名称");
    row.deptName = r.text(u"职能部门名称");
    row.postCategoryName = r.text(u"岗位类别名称");
    row.postName = r.text(u"岗位名称");
    row.staffNo = r.text(u"员工工号");
    row.staffName = r.isNull(u"姓名") ? QStringLiteral("无入岗员工") : r.text(u"姓名");
    row.start = r.date(u"入岗日期");
    row.duties = r.text(u"主要职责");
    // Without a staff record there is nobody whose main or second post this could be. Otherwise
    // only the value 1 counts as main, so a missing holding reads as a second post.
    if (row.staffNo.isEmpty())
        row.mainText = QStringLiteral("未知");
    else
        row.mainText = r.integer(u"主要岗位") == 1 ? QStringLiteral("主要") : QStringLiteral("兼职");
    row.deptCode = r.text(u"职能部门编号");
    row.postCode = r.text(u"岗位代号");
    // A number on the post that names no staff record is a pending hire's provisional one.
    row.reserved = row.staffNo.isEmpty() && !r.text(u"岗位工号").isEmpty();
    return row;
}

std::vector<PostHolderRow> holderRows(Database& db, const QString& sql, const SqlParams& params)
{
    std::vector<PostHolderRow> out;
    db.forEach(sql, params, [&](const SqlRow& r) { out.push_back(holderRow(r)); });
    return out;
}

} // namespace

// Testing for an empty end date keeps both an open holding and a post with no holding at all,
// because the outer join leaves that column Null.
std::vector<PostHolderRow> DepartmentPostHolders(Database& db, const QString& dept)
{
    return holderRows(db,
                      kHolderSelect + QStringLiteral("WHERE h.离岗日期 IS NULL AND p.终止日期 IS NULL AND d.职能部门编号 = ? "
                                                     "ORDER BY LENGTH(k.岗位类别编号), k.岗位类别编号, p.岗位名称, p.岗位代号"),
                      {dept});
}

// Asks for posts with no number at all, so a post reserved for a pending hire is not offered as
// vacant. Posts of cancelled departments are left out too.
std::vector<PostHolderRow> CompanyVacantPosts(Database& db)
{
    return holderRows(db,
                      kHolderSelect + QStringLiteral("WHERE p.终止日期 IS NULL AND p.工号 IS NULL AND d.终止日期 IS NULL "
                                                     "ORDER BY LENGTH(c.部门类别代号), c.部门类别代号, "
                                                     "LENGTH(d.职能部门编号), d.职能部门编号, "
                                                     "LENGTH(k.岗位类别编号), k.岗位类别编号, p.岗位名称, p.岗位代号"),
                      {});
}

// Ended posts and ended holdings are included. The holding's ID settles the order of two that
// began on the same day.
std::vector<PostHistoryRow> PostHistory(Database& db, const QString& post)
{
    std::vector<PostHistoryRow> out;
    db.forEach(QStringLiteral("SELECT d.职能部门名称, p.岗位名称, e.工号, e.姓名, h.入岗日期, h.主要岗位, h.离岗日期, h.离岗说明 "
                              "FROM 岗位信息new p INNER JOIN 职能部门new d ON p.职能部门代号 = d.职能部门编号 "
                              "INNER JOIN 岗位员工new h ON p.岗位代号 = h.岗位代号 "
                              "INNER JOIN 员工档案 e ON h.员工代号 = e.工号 "
                              "WHERE h.岗位代号 = ? ORDER BY h.入岗日期, h.岗位员工ID"),
               {post}, [&](const SqlRow& r) {
                   PostHistoryRow row;
                   row.deptName = r.text(u"职能部门名称");
                   row.postName = r.text(u"岗位名称");
                   row.staffNo = r.text(u"工号");
                   row.staffName = r.text(u"姓名");
                   row.start = r.date(u"入岗日期");
                   // A holding with no main-post flag counts as main here; only an explicit 0
                   // makes it a second post.
                   row.main = r.isNull(u"主要岗位") || r.integer(u"主要岗位") != 0;
                   row.end = r.date(u"离岗日期");
                   row.endNote = r.text(u"离岗说明");
                   out.push_back(row);
               });
    return out;
}
