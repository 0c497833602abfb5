/*
 * Deletes staff records, records resignations and takes them back. Each action reads the record
 * again under its lock and refuses when its state is not the expected one. Resignation and
 * revocation are split in two: an outer function works out from which day the employee's
 * attendance days are affected and hands the inner writes to GuardDayHolders as a callback, so
 * that they go with its check of closed sheets. On revocation the leaving date is therefore read
 * twice, and both readings must agree.
 */
#include "staff/browser_actions.h"

#include "attendance/AttendanceUnits.h"
#include "attendance/DayHolders.h"
#include "organisation/OrgCommon.h"
#include "organisation/PostHoldings.h"
#include "payroll/PayslipTypes.h"
#include "staff/browser_lists.h"
#include "platform/Database.h"
#include "platform/Revision.h"

#include <algorithm>

namespace {

// The department of the employee's last main post (the resigned list of a department is built on it).
QString lastMainPostDepartment(Database& db, const QString& staffNo)
{
    return TextOf(db.scalar(QStringLiteral("SELECT P.职能部门代号 FROM 岗位员工new H "
                                           "INNER JOIN 岗位信息new P ON P.岗位代号 = H.岗位代号 "
                                           "WHERE H.员工代号 = ? AND H.主要岗位 = 1 AND H.入岗日期 = "
                                           "(SELECT MAX(入岗日期) FROM 岗位员工new WHERE 员工代号 = ?)"),
                            {staffNo, staffNo}));
}

// Whether the record reads now as the staff-list row showed it: the cells of its own columns and of its
// contract as a list draws them today (a list shows one row per approved contract in force), and the post
// the row lists him at. A row without a post shows the caption of its group there (未入岗, the resigned
// one's last post): it stands for no post now.
bool readsAsShown(Database& db, const StaffRowRef& shown, const QDate& today)
{
    if (shown.cells.size() != StaffCol::Count)
        return false;
    const std::vector<StaffListRow> rows = LoadStaffRecordRows(db, shown.recordId);
    const auto sameCells = [&](const StaffListRow& row) {
        const QStringList cells = StaffListCells(row, 0, today);
        // The range goes by the order of the StaffCol constants: a column placed between StaffNo
        // and LeaveCategory is compared too, one outside it is not.
        for (int c = StaffCol::StaffNo; c <= StaffCol::LeaveCategory; ++c)
            if (cells[c] != shown.cells[c])
                return false;
        return cells[StaffCol::StaffNoKey] == shown.cells[StaffCol::StaffNoKey];
    };
    const auto row = std::find_if(rows.begin(), rows.end(), sameCells);
    if (row == rows.end())
        return false;
    const QString post = shown.cells[StaffCol::PostCode];
    if (post.isEmpty())
        return TextOf(row->postCode).isEmpty();
    // Asking for the post and 工号 together shows that he still holds it; once the post is vacated
    // or given to another there is no row and the answer is false.
    const std::optional<SqlRow> held =
        db.row(QStringLiteral("SELECT P.岗位名称, D.职能部门名称 FROM 岗位信息new P "
                              "INNER JOIN 职能部门new D ON D.职能部门编号 = P.职能部门代号 WHERE P.岗位代号 = ? AND P.工号 = ?"),
               {post, row->staffNo});
    return held && held->text(u"岗位名称") == shown.cells[StaffCol::PostName] &&
           held->text(u"职能部门名称") == shown.cells[StaffCol::DeptName];
}

} // namespace

bool BrowserActor::ownsDepartment(const QString& code) const
{
    // An empty code is never owned, whatever deptBranch holds.
    return !code.isEmpty() && std::find(deptBranch.begin(), deptBranch.end(), code) != deptBranch.end();
}

bool EverHeldPost(Database& db, const QString& staffNo)
{
    return db.row(QStringLiteral("SELECT 岗位员工ID FROM 岗位员工new WHERE 员工代号 = ?") + db.limit(1), {staffNo})
        .has_value();
}

void DeleteStaffRecord(Database& db, const StaffRowRef& shown, const BrowserActor& actor, const QDate& today)
{
    if (actor.rights != BrowserRights::Hr)
        throw AppError(QStringLiteral("只有人事部门可以删除员工档案！"));
    Transaction t(db);
    const std::optional<SqlRow> record =
        db.row(QStringLiteral("SELECT 工号 FROM 员工档案 WHERE ID = ?") + db.forUpdate(), {shown.recordId});
    if (!record)
        throw AppError(QStringLiteral("该员工档案已被其他用户删除，请刷新后再试！"));
    // The comparison comes after the lock, so no other session can change the record between it
    // and the DELETE.
    if (!readsAsShown(db, shown, today))
        throw AppError(kStaffRecordChangedMessage);
    const QString no = record->text(u"工号");
    if (EverHeldPost(db, no))
        throw AppError(kPlacedCannotDeleteMessage);
    // The record goes by its ID, the dependent rows by the staff number, which was read before the
    // record disappeared.
    db.exec(QStringLiteral("DELETE FROM 员工档案 WHERE ID = ?"), {shown.recordId});
    for (const QString& sql : {QStringLiteral("DELETE FROM 社会关系new WHERE 工号 = ?"),
                               QStringLiteral("DELETE FROM 教育经历new WHERE 工号 = ?"),
                               QStringLiteral("DELETE FROM 工作经历new WHERE 工号 = ?"),
                               QStringLiteral("DELETE FROM 员工照片 WHERE 工号 = ?")})
        db.exec(sql, {no});
    t.commit();
}

namespace {

void RecordResignationWrites(Database& db, const ResignationRequest& request, const BrowserActor& actor, const QDateTime& now)
{
    const std::optional<SqlRow> staff = db.row(
        QStringLiteral("SELECT 工号, 入职日期, 离职日期 FROM 员工档案 WHERE ID = ?") + db.forUpdate(), {request.recordId});
    if (!staff || !staff->isNull(u"离职日期"))
        throw AppError(kAlreadyResignedMessage);
    const QString staffNo = staff->text(u"工号");

    // Read before EndHoldingsOfEmployee closes them; afterwards the posts whose memberships must
    // end could no longer be drawn from the open holdings.
    const std::vector<PostHoldings::Holding> open = PostHoldings::OpenHoldingsOfEmployee(db, staffNo);
    if (actor.rights == BrowserRights::Department) {
        // The departments of all his open posts in one read.
        const std::vector<SqlRow> depts = db.rows(QStringLiteral("SELECT P.职能部门代号 FROM 岗位员工new H "
                                                                 "INNER JOIN 岗位信息new P ON P.岗位代号 = H.岗位代号 "
                                                                 "WHERE H.员工代号 = ? AND H.离岗日期 IS NULL"),
                                                  {staffNo});
        // One post in the clerk's branch is enough, even if the others lie elsewhere. An employee
        // with no open post gives an empty list, for which any_of is false, so a department clerk
        // is refused.
        const bool ownsAPost = std::any_of(depts.begin(), depts.end(), [&](const SqlRow& r) {
            return actor.ownsDepartment(r.text(u"职能部门代号"));
        });
        if (!ownsAPost)
            throw AppError(kNotYourStaffMessage);
    }

    // The resignation may not precede the later of hiring and last posting. Hired 2020-01-05 and
    // last posted 2023-06-01: 2023-05-31 is refused, 2023-06-01 accepted. With neither date on
    // record the check is skipped.
    QDate latestStart = staff->date(u"入职日期");
    const QDate lastPosting = DateOf(db.scalar(QStringLiteral("SELECT MAX(入岗日期) FROM 岗位员工new WHERE 员工代号 = ?"), {staffNo}));
    if (lastPosting.isValid() && (!latestStart.isValid() || lastPosting > latestStart))
        latestStart = lastPosting;
    if (latestStart.isValid() && request.date < latestStart)
        throw AppError(kResignDateMessage);

    // The row's post comes first even if no open holding names it, and each open post is added
    // once: row post A with open holdings A and B gives A, B.
    std::vector<QString> posts{request.rowPost};
    for (const PostHoldings::Holding& h : open)
        if (std::find(posts.begin(), posts.end(), h.post) == posts.end())
            posts.push_back(h.post);

    PostHoldings::EndHoldingsOfEmployee(db, staffNo, request.date, QString(), Stamp{actor.staffNo, now});
    db.exec(StateUpdate(QStringLiteral("UPDATE 岗位信息new SET 工号 = NULL, 拟入岗员工编号 = NULL WHERE 工号 = ?")), {staffNo});
    const int marked = db.exec(QStringLiteral("UPDATE 员工档案 SET 岗位编号 = NULL, 离职日期 = ?, 离职类别 = ?, 离职原因 = ? "
                                              "WHERE ID = ? AND 离职日期 IS NULL"),
                               {request.date, request.category, TextOrNull(request.explanation), request.recordId});
    if (marked != 1)
        throw AppError(kAlreadyResignedMessage);
    // Contracts whose flow has finished with approval and which have no end yet are closed; an
    // earlier 合同中止日期 stays as it is.
    db.exec(QStringLiteral("UPDATE 员工合同信息 SET 合同中止日期 = ?, 中止原因 = ? WHERE 员工编号 = ? "
                           "AND 流转结束日期 IS NOT NULL AND 通过 = 1 AND 合同中止日期 IS NULL"),
            {request.date, request.category, staffNo});

    // Attendance and pay may end on different days: for 15 May, a membership kept this month ends
    // on 31 May and one not kept on 30 April.
    const QDate attendanceEnd = MembershipEndDate(request.date, request.attendThisMonth);
    const QDate payEnd = MembershipEndDate(request.date, request.payThisMonth);
    for (const QString& post : posts) {
        终止员工考勤(db, post, staffNo, attendanceEnd);
        终止员工福利待遇(db, post, staffNo, payEnd);
    }
}

} // namespace

void RecordResignation(Database& db, const ResignationRequest& request, const BrowserActor& actor, const QDateTime& now,
                       const ClosedDaysConsent& consent)
{
    if (request.category.trimmed().isEmpty())
        throw AppError(kResignCategoryMessage);
    if (!request.date.isValid())
        throw AppError(QStringLiteral("请输入离职日期！"));

    // Read without a lock, just to tell the guard whose days are concerned; the writes read the
    // number again under the record's lock.
    const QString staffNo = TextOf(db.scalar(QStringLiteral("SELECT 工号 FROM 员工档案 WHERE ID = ?"), {request.recordId}));
    // The affected days start after the earlier of the two dates. Leaving on 15 May with
    // attendance kept gives min(15 May, 31 May), so days from 16 May are checked; without it
    // min(15 May, 30 April), so days from 1 May.
    const QDate end = std::min(request.date, MembershipEndDate(request.date, request.attendThisMonth));
    GuardDayHolders(db, {staffNo}, end.addDays(1), consent, [&] { RecordResignationWrites(db, request, actor, now); });
}


ClosedDays ResignationClosedDays(Database& db, const QString& staffNo, const ResignationRequest& request)
{
    // Must stay the same calculation as in RecordResignation, or the user would be asked about
    // other days than the guard then checks.
    const QDate end = std::min(request.date, MembershipEndDate(request.date, request.attendThisMonth));
    // He leaves the company: the days after go to no line.
    return ClosedDaysFrom(db, staffNo, end.addDays(1), DaysGoTo::Nobody);
}

namespace {

// `guardedLeft`: the leaving date the guard of the days given back starts after.
void RevokeResignationWrites(Database& db, qint64 recordId, const QString& shownName, const BrowserActor& actor,
                             const StaffRowRef* shown, const QDate& today, const QDate& guardedLeft)
{
    const std::optional<SqlRow> record = db.row(QStringLiteral("SELECT 工号, 离职日期 FROM 员工档案 WHERE ID = ? AND 离职日期 IS NOT NULL "
                                                               "AND 离职类别 IS NOT NULL") +
                                                    db.forUpdate(),
                                                {recordId});
    if (!record)
        throw AppError(QStringLiteral("【%1】还没有离职不能撤销！").arg(shownName));
    // Another workstation moved the leaving date after it was read for the guard: the days between would
    // come back unchecked, outside the days locked.
    if (record->date(u"离职日期") != guardedLeft || (shown && !readsAsShown(db, *shown, today)))
        throw AppError(kStaffRecordChangedMessage);
    // The resignation ended his open posts, so the right is judged by the department of his last
    // main post instead.
    if (actor.rights == BrowserRights::Department && !actor.ownsDepartment(lastMainPostDepartment(db, record->text(u"工号"))))
        throw AppError(kNotYourStaffMessage);
    // Only the three marks are cleared; 岗位编号, emptied by the resignation, stays empty.
    const int n = db.exec(QStringLiteral("UPDATE 员工档案 SET 离职日期 = NULL, 离职类别 = NULL, 离职原因 = NULL "
                                         "WHERE ID = ? AND 离职日期 IS NOT NULL AND 离职类别 IS NOT NULL"),
                          {recordId});
    if (n != 1)
        throw AppError(QStringLiteral("【%1】还没有离职不能撤销！").arg(shownName));
}

} // namespace

void RevokeResignation(Database& db, qint64 recordId, const QString& shownName, const BrowserActor& actor,
                       const StaffRowRef* shown, const QDate& today, const ClosedDaysConsent& consent)
{
    // His days after the leaving date come back to the rows that cover them; the write holds the record to
    // the date read here.
    const std::optional<SqlRow> was = db.row(QStringLiteral("SELECT 工号, 离职日期 FROM 员工档案 WHERE ID = ?"), {recordId});
    // A record that is gone or has no leaving date leads to an invalid start date for the guard.
    // With 15 May as leaving date the days from 16 May on are checked.
    const QDate left = was ? was->date(u"离职日期") : QDate();
    GuardDayHolders(db, {was ? was->text(u"工号") : QString()}, left.isValid() ? left.addDays(1) : QDate(), consent,
                    [&] { RevokeResignationWrites(db, recordId, shownName, actor, shown, today, left); });
}

