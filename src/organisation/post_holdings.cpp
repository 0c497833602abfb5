/*
 * Keeps three places in step when people take, leave or swap posts: the history rows of 岗位员工new,
 * where a null 离岗日期 marks an open holding; the holder column 工号 of 岗位信息new; and 员工档案.岗位编号, the
 * person's main post. closeRow and openRow do the checked writes, and EndHolding, StartHolding and
 * Transfer combine them, then write one movement log row per change. These three and
 * ChangeMainPost expect the caller's transaction, because a check that fails halfway throws after
 * earlier statements have already run.
 */
#include "organisation/PostHoldings.h"

#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/Revision.h"
#include "shell/MovementLog.h"

namespace PostHoldings {

namespace {

// Columns are read by name, so a select passed to holdings() must name all five. 主要岗位 counts as
// main at exactly 1.
Holding holdingOf(const SqlRow& r)
{
    return Holding{r.integer(u"岗位员工ID"), r.text(u"岗位代号"), r.text(u"员工代号"), r.integer(u"主要岗位") == 1,
                   r.date(u"入岗日期")};
}

// The open holdings a fixed statement with one `?` for the key reads, part-time first.
std::vector<Holding> holdings(Database& db, const QString& select, const QString& key)
{
    std::vector<Holding> out;
    // The rows are copied out in full before returning, so callers can update 岗位员工new while they
    // walk the list. No match gives an empty list.
    db.forEach(select, {key}, [&](const SqlRow& r) { out.push_back(holdingOf(r)); });
    return out;
}

// 员工档案.岗位编号 follows the open main row, whatever it held before.
void syncMainPost(Database& db, const QString& staffNo)
{
    // With no open main row the subquery yields NULL and 岗位编号 is cleared. Run this after the
    // holding rows have changed, and keep at most one open main row per person, since the subquery
    // must give a single value.
    db.exec(QStringLiteral("UPDATE 员工档案 SET 岗位编号 = (SELECT 岗位代号 FROM 岗位员工new "
                           "WHERE 员工代号 = ? AND 离岗日期 IS NULL AND 主要岗位 = 1) WHERE 工号 = ?"),
            {staffNo, staffNo});
}

bool hasOpenHolding(Database& db, const QString& staffNo)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 岗位员工new WHERE 员工代号 = ? AND 离岗日期 IS NULL"),
                     {staffNo})
               .toInt() > 0;
}

// Ends the row and frees the post; no log row.
void closeRow(Database& db, const Holding& h, const QDate& end, const QString& explanation)
{
    // Both date checks come before the first write. Leaving on the day of joining passes: joined
    // on the 5th, the 5th is accepted and the 4th refused. A row without a valid start date skips
    // the comparison.
    if (!end.isValid())
        throw AppError(QStringLiteral("离岗日期必须填写!"));
    if (h.start.isValid() && end < h.start)
        throw AppError(QStringLiteral("员工%1的离岗日期不能早于入岗日期(%2)!")
                           .arg(h.staffNo, h.start.toString(QStringLiteral("yyyy-MM-dd"))));
    // The holding may have been read some time ago. Testing 离岗日期 IS NULL again here means a row
    // ended in the meantime changes nothing, n is 0, and the first end date survives.
    const int n = db.exec(QStringLiteral("UPDATE 岗位员工new SET 离岗日期 = ?, 离岗说明 = ? "
                                         "WHERE 岗位员工ID = ? AND 离岗日期 IS NULL"),
                          {end, TextOrNull(explanation), h.id});
    if (n != 1)
        throw AppError(QStringLiteral("员工%1在岗位%2的任职已被其他用户处理，请刷新后重试。").arg(h.staffNo, h.post));
    // A post another workstation has meanwhile given to someone else keeps its holder.
    db.exec(StateUpdate(QStringLiteral("UPDATE 岗位信息new SET 工号 = NULL, 拟入岗员工编号 = NULL WHERE 岗位代号 = ? "
                                       "AND (工号 IS NULL OR 工号 = ?)")),
            {h.post, h.staffNo});
}

// Checks the request, claims the post, then inserts the holding and returns its 岗位员工ID. It writes
// no log row, because StartHolding and Transfer log different kinds of movement.
qint64 openRow(Database& db, const StartRequest& r, const Stamp& stamp)
{
    if (r.staffNo.isEmpty() || r.post.isEmpty())
        throw AppError(QStringLiteral("员工和岗位必须填写!"));
    if (!r.start.isValid())
        throw AppError(QStringLiteral("入岗日期必须填写!"));
    if (!db.row(QStringLiteral("SELECT 工号 FROM 员工档案 WHERE 工号 = ?"), {r.staffNo}))
        throw AppError(QStringLiteral("员工%1不存在!").arg(r.staffNo));
    // Keeps the one-open-main-row rule that syncMainPost relies on. Part-time requests skip it.
    if (r.main && db.scalar(QStringLiteral("SELECT COUNT(*) FROM 岗位员工new WHERE 员工代号 = ? AND 离岗日期 IS NULL "
                                           "AND 主要岗位 = 1"),
                            {r.staffNo})
                          .toInt() > 0)
        throw AppError(QStringLiteral("员工%1已有主要岗位!").arg(r.staffNo));
    // The post must be open and free (or held for this hire); the guard also stops a second workstation.
    const QString reservation = r.reservedFor.isEmpty() ? r.staffNo : r.reservedFor;
    // Test and claim are one statement, so nothing can slip in between. If staff 1001 is hired on
    // a reservation made under T1, both columns may hold null, 1001 or T1; without reservedFor the
    // paired conditions collapse to 1001 alone. Taking the post also clears the reservation.
    const int taken = db.exec(StateUpdate(QStringLiteral("UPDATE 岗位信息new SET 工号 = ?, 拟入岗员工编号 = NULL "
                                                         "WHERE 岗位代号 = ? AND 终止日期 IS NULL "
                                                         "AND (工号 IS NULL OR 工号 = ? OR 工号 = ?) "
                                                         "AND (拟入岗员工编号 IS NULL OR 拟入岗员工编号 = ? OR 拟入岗员工编号 = ?) "
                                                         "AND NOT EXISTS (SELECT 1 FROM 岗位员工new "
                                                         "WHERE 岗位代号 = ? AND 离岗日期 IS NULL)")),
                              {r.staffNo, r.post, r.staffNo, reservation, r.staffNo, reservation, r.post});
    if (taken != 1)
        throw AppError(QStringLiteral("岗位%1已撤消或已有人员，不能入岗!").arg(r.post));
    const qint64 id = db.insert(QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期, 入岗说明, 备注, "
                                               "CzyDH, Updatedate) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                                {r.post, r.staffNo, r.main ? 1 : 0, r.start, TextOrNull(r.note), TextOrNull(r.remark),
                                 stamp.operatorNo, stamp.at},
                                QStringLiteral("岗位员工ID"));
    // A part-time start leaves 岗位编号 as it is.
    if (r.main)
        syncMainPost(db, r.staffNo);
    return id;
}

} // namespace

std::vector<Holding> OpenHoldingsOfPost(Database& db, const QString& post)
{
    return holdings(db,
                    QStringLiteral("SELECT 岗位员工ID, 岗位代号, 员工代号, 主要岗位, 入岗日期 FROM 岗位员工new "
                                   "WHERE 岗位代号 = ? AND 离岗日期 IS NULL ORDER BY 主要岗位, 入岗日期, 岗位员工ID"),
                    post);
}

std::vector<Holding> OpenHoldingsOfEmployee(Database& db, const QString& staffNo)
{
    return holdings(db,
                    QStringLiteral("SELECT 岗位员工ID, 岗位代号, 员工代号, 主要岗位, 入岗日期 FROM 岗位员工new "
                                   "WHERE 员工代号 = ? AND 离岗日期 IS NULL ORDER BY 主要岗位, 入岗日期, 岗位员工ID"),
                    staffNo);
}

std::vector<Holding> OpenHoldingsOfDepartment(Database& db, const QString& dept)
{
    // Posts are matched by department alone, so open holdings on posts that are already closed are
    // included.
    return holdings(db,
                    QStringLiteral("SELECT 岗位员工ID, 岗位代号, 员工代号, 主要岗位, 入岗日期 FROM 岗位员工new "
                                   "WHERE 岗位代号 IN (SELECT 岗位代号 FROM 岗位信息new WHERE 职能部门代号 = ?) "
                                   "AND 离岗日期 IS NULL ORDER BY 主要岗位, 入岗日期, 岗位员工ID"),
                    dept);
}

void LockHoldersOfPost(Database& db, const QString& post)
{
    // Locks the employees' rows, not the post. The fixed order by 工号 makes two callers with
    // overlapping staff queue instead of deadlocking. The empty callback is enough, as the select
    // itself takes the locks.
    db.forEach(QStringLiteral("SELECT 工号 FROM 员工档案 WHERE 工号 IN (SELECT 员工代号 FROM 岗位员工new "
                              "WHERE 岗位代号 = ? AND 离岗日期 IS NULL) ORDER BY 工号") +
                   db.forUpdate(),
               {post}, [](const SqlRow&) {});
}

void LockHoldersOfDepartment(Database& db, const QString& dept)
{
    db.forEach(QStringLiteral("SELECT 工号 FROM 员工档案 WHERE 工号 IN (SELECT H.员工代号 FROM 岗位员工new H "
                              "INNER JOIN 岗位信息new P ON P.岗位代号 = H.岗位代号 "
                              "WHERE P.职能部门代号 = ? AND H.离岗日期 IS NULL) ORDER BY 工号") +
                   db.forUpdate(),
               {dept}, [](const SqlRow&) {});
}

void EndHolding(Database& db, const Holding& holding, const QDate& end, const QString& explanation, const Stamp& stamp)
{
    RequireTransaction(db, "结束岗位任职");
    closeRow(db, holding, end, explanation);
    syncMainPost(db, holding.staffNo);
    // Asked after closeRow, so it looks at what remains. With posts A and B open, ending A logs
    // kMoveLeavePartTimePost; ending B then logs kMoveLeavePost.
    const QString kind = hasOpenHolding(db, holding.staffNo) ? kMoveLeavePartTimePost : kMoveLeavePost;
    LogPostMovement(db, holding.staffNo, kind, holding.post, QString(), end, stamp.operatorNo, stamp.at);
}

int EndHoldingsOfPost(Database& db, const QString& post, const QDate& end, const QString& explanation, const Stamp& stamp)
{
    const std::vector<Holding> open = OpenHoldingsOfPost(db, post);
    for (const Holding& h : open)
        EndHolding(db, h, end, explanation, stamp);
    return static_cast<int>(open.size());
}

int EndHoldingsOfEmployee(Database& db, const QString& staffNo, const QDate& end, const QString& explanation,
                          const Stamp& stamp)
{
    // Ordered part-time first, so the main post is the last one left and its row is logged "离岗".
    const std::vector<Holding> open = OpenHoldingsOfEmployee(db, staffNo);
    // 岗位编号 keeps the main post through the part-time passes and is cleared when the main row
    // closes.
    for (const Holding& h : open)
        EndHolding(db, h, end, explanation, stamp);
    return static_cast<int>(open.size());
}

qint64 StartHolding(Database& db, const StartRequest& request, const Stamp& stamp)
{
    RequireTransaction(db, "岗位入岗");
    const qint64 id = openRow(db, request, stamp);
    LogPostMovement(db, request.staffNo, request.main ? kMoveTakePost : kMoveTakePartTimePost, QString(), request.post,
                    request.start, stamp.operatorNo, stamp.at);
    return id;
}

qint64 Transfer(Database& db, const Holding& from, const StartRequest& to, const Stamp& stamp)
{
    RequireTransaction(db, "员工调岗");
    if (to.staffNo != from.staffNo)
        throw AppError(QStringLiteral("调岗的员工不一致!"));
    if (to.post == from.post)
        throw AppError(QStringLiteral("新岗位与原岗位相同!"));
    // Closing comes first, or openRow would refuse a main-to-main move as a second main post.
    // to.start serves as both leaving and joining date, so it may not precede from.start.
    closeRow(db, from, to.start, QStringLiteral("调换岗位"));
    const qint64 id = openRow(db, to, stamp);
    // openRow syncs for a main post alone. After a move from main to part-time, this call clears
    // the old 岗位编号.
    syncMainPost(db, from.staffNo);
    LogPostMovement(db, from.staffNo, kMoveTransfer, from.post, to.post, to.start, stamp.operatorNo, stamp.at);
    return id;
}

void ChangeMainPost(Database& db, const QString& staffNo, const QString& newMainPost, const QDate& date, const Stamp& stamp)
{
    RequireTransaction(db, "主要岗位调整");
    const auto current = db.row(QStringLiteral("SELECT 岗位代号 FROM 岗位员工new WHERE 员工代号 = ? AND 离岗日期 IS NULL "
                                               "AND 主要岗位 = 1"),
                                {staffNo});
    if (current && current->text(u"岗位代号") == newMainPost)
        throw AppError(QStringLiteral("该岗位已经是主要岗位!"));
    // The old flag is dropped before the new one is set, so two open main rows never coexist. If
    // the person does not hold newMainPost, the throw below leaves it to the caller's rollback to
    // restore the flag.
    db.exec(QStringLiteral("UPDATE 岗位员工new SET 主要岗位 = 0 WHERE 员工代号 = ? AND 离岗日期 IS NULL AND 主要岗位 = 1"),
            {staffNo});
    const int n = db.exec(QStringLiteral("UPDATE 岗位员工new SET 主要岗位 = 1 WHERE 员工代号 = ? AND 岗位代号 = ? "
                                         "AND 离岗日期 IS NULL"),
                          {staffNo, newMainPost});
    if (n != 1)
        throw AppError(QStringLiteral("员工%1没有在岗位%2任职!").arg(staffNo, newMainPost));
    syncMainPost(db, staffNo);
    LogPostMovement(db, staffNo, kMoveChangeMainPost, current ? current->text(u"岗位代号") : QString(), newMainPost, date,
                    stamp.operatorNo, stamp.at);
}

} // namespace PostHoldings
