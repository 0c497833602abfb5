/*
 * Carries out an employee's post movements: first posting, part-time posting, transfer, change of
 * main post and leaving. A movement locks the employee's record, reads his open holdings and
 * changes them through PostHoldings. A transfer or main post change first turns those holdings
 * into a list of carry-over steps, which RunCarryOver applies to pay and attendance after the
 * holdings have changed. The warning functions build the same list without saving, so a screen can
 * ask beforehand. Movements that touch attendance run inside GuardDayHolders, with the consent
 * given for closed days.
 */
#include "movements/PostMovements.h"

#include "attendance/DayHolders.h"

#include "organisation/PostHoldings.h"
#include "payroll/PayslipTypes.h"
#include "platform/Database.h"
#include "staff/record_lists.h"
#include "shell/ClerkUser.h"

#include <QSet>

#include <algorithm>

using PostHoldings::Holding;

namespace {

using Step = CarryOverStep;
using StepKind = CarryOverStep::Kind;

// The pointer goes into the caller's vector, so it lasts only as long as that vector is kept
// unchanged. Null means the post is not among the holdings.
const Holding* findPost(const std::vector<Holding>& holdings, const QString& post)
{
    const auto it = std::find_if(holdings.begin(), holdings.end(), [&](const Holding& h) { return h.post == post; });
    return it == holdings.end() ? nullptr : &*it;
}

const Holding* findMain(const std::vector<Holding>& holdings)
{
    const auto it = std::find_if(holdings.begin(), holdings.end(), [](const Holding& h) { return h.main; });
    return it == holdings.end() ? nullptr : &*it;
}

// The closed-day consent stays empty here; the saving functions set it on the result before they
// run the carry-over.
CarryOverContext contextOf(Database& db, const QString& staffNo, const QDate& date, bool attend, bool pay,
                           const CarryOverRules& rules)
{
    return CarryOverContext{staffNo, EmployeeCategoryCode(db, staffNo), date, attend, pay, rules, {}};
}

CarryOverContext contextOf(Database& db, const PostingOrder& o)
{
    return contextOf(db, o.staffNo, o.date, o.attendThisMonth, o.payThisMonth, PostingRules());
}

// With renewPay the old pay is ended instead of carried to the new post. A transfer passes 0 as
// to, because its new holding has no ID until PostHoldings::Transfer has run; TransferPost then
// hands that ID to RunCarryOver.
Step payStep(bool renewPay, qint64 from, qint64 to, const QString& toPost)
{
    return Step{renewPay ? StepKind::EndPay : StepKind::CarryPay, from, to, QString(), toPost, QString()};
}

Step attendanceStep(const QString& fromPost, const QString& toPost, const QString& kind)
{
    return Step{StepKind::MoveAttendance, 0, 0, fromPost, toPost, kind};
}

void checkOrder(const PostingOrder& o)
{
    if (o.newPost.isEmpty())
        throw AppError(QStringLiteral("请选择新的岗位!"));
    if (!o.date.isValid())
        throw AppError(QStringLiteral("入岗日期必须填写!"));
}

PostHoldings::StartRequest startOf(const PostingOrder& o, bool main)
{
    PostHoldings::StartRequest r;
    r.staffNo = o.staffNo;
    r.post = o.newPost;
    r.main = main;
    r.start = o.date;
    r.note = o.note;
    r.remark = o.remark;
    return r;
}

// The holding the transfer ends: the one of the form's post, which must still be open.
const Holding& transferredHolding(const std::vector<Holding>& holdings, const PostingOrder& o)
{
    const Holding* from = o.formPost.isEmpty() ? nullptr : findPost(holdings, o.formPost);
    if (!from)
        throw AppError(QStringLiteral("员工%1当前不在岗位[%2]任职，不能调岗，请刷新后重试。").arg(o.staffNo, o.formPost));
    return *from;
}

// The carry-over of a transfer, in the order the posting screen runs it.
std::vector<Step> transferSteps(const std::vector<Holding>& holdings, const PostingOrder& o, TransferKind kind)
{
    const Holding& from = transferredHolding(holdings, o);
    const Holding* main = findMain(holdings);
    switch (kind) {
    case TransferKind::Main:
        // A part-time post may become the main one this way only while the employee has no main
        // post; otherwise he would end up with two.
        if (!from.main && main)
            throw AppError(QStringLiteral("员工%1已有主要岗位，不能以兼职岗位调任为主要岗位。").arg(o.staffNo));
        return {payStep(o.renewPay, from.id, 0, o.newPost), attendanceStep(from.post, o.newPost, kMainPostKind)};
    case TransferKind::PartTime:
        if (from.main)
            throw AppError(QStringLiteral("请在员工本兼职岗位列表中选择调任后的新主要岗位，并进行主要岗位调整"));
        return {payStep(o.renewPay, from.id, 0, o.newPost), attendanceStep(from.post, o.newPost, kPartTimePostKind)};
    case TransferKind::PartTimeBecomesMain:
        if (from.main)
            throw AppError(QStringLiteral("员工%1的岗位[%2]已经是主要岗位。").arg(o.staffNo, from.post));
        // Two posts merge into one here. With main post A, part-time post B and new post C, the
        // steps are pay A to C, attendance A to C, pay B to C, and end of attendance at B. Without
        // a main post the first two steps start from ID 0 and an empty post code.
        return {payStep(o.renewPay, main ? main->id : 0, 0, o.newPost),
                attendanceStep(main ? main->post : QString(), o.newPost, kMainPostKind),
                payStep(o.renewPay, from.id, 0, o.newPost),
                Step{StepKind::EndAttendance, 0, 0, from.post, QString(), QString()}};
    }
    return {};
}

std::vector<Step> mainChangeSteps(const std::vector<Holding>& holdings, const MainPostChange& m)
{
    // The new main post is looked up by holding ID, so a holding that was closed after the list
    // was shown is refused here.
    const auto it = std::find_if(holdings.begin(), holdings.end(),
                                 [&](const Holding& h) { return h.id == m.newMainHolding; });
    if (it == holdings.end())
        throw AppError(QStringLiteral("所选岗位已不是员工的在岗岗位，请刷新后重试。"));
    if (it->main)
        throw AppError(QStringLiteral("您选择的新主要岗位已经是主要岗位，不必调整。"));
    const Holding* main = findMain(holdings);
    // The attendance step must stay last: ChangeMainPostWithCarryOver reads the new main post's
    // code from steps.back().toPost, and the pay step carries it too. Unlike in a transfer, the
    // target holding already exists, so its ID goes straight into the pay step.
    return {payStep(m.renewPay, main ? main->id : 0, it->id, it->post),
            attendanceStep(main ? main->post : QString(), it->post, kMainPostKind)};
}

CarryOverContext contextOf(Database& db, const MainPostChange& m)
{
    // The rules come with the change, because the leaving screen also makes this change and sets
    // LeavingRules on it.
    return contextOf(db, m.staffNo, m.date, m.attendThisMonth, m.payThisMonth, m.rules);
}

// Every movement takes the employee's record row first, as his resignation does, and reads his posts only
// then: two movements of one employee from two workstations, or a movement and his resignation, run one
// after the other, the second on what the first left. A movement never lands on an employee who left
// meanwhile.
void lockMovedEmployee(Database& db, const QString& staffNo)
{
    const std::optional<SqlRow> r =
        db.row(QStringLiteral("SELECT 工号, 姓名, 离职日期 FROM 员工档案 WHERE 工号 = ?") + db.forUpdate(), {staffNo});
    if (!r)
        throw AppError(QStringLiteral("员工%1不存在!").arg(staffNo));
    if (!r->isNull(u"离职日期"))
        throw AppError(QStringLiteral("员工%1 %2已经离职，不能再进行岗位变动，请刷新后重试。").arg(staffNo, r->text(u"姓名")));
}

} // namespace

QString OpenPost::text() const
{
    return (main ? QStringLiteral("主要 ") : QStringLiteral("兼职 ")) + deptName + u' ' + postName + QStringLiteral(" [") +
           post + u']';
}

std::vector<OpenPost> OpenPostsOf(Database& db, const QString& staffNo)
{
    std::vector<OpenPost> out;
    // The left joins keep a holding whose post or department record is missing, so it still counts
    // as an open post. The main post comes first, then the others by start date, with the holding
    // ID settling ties.
    db.forEach(QStringLiteral("SELECT H.岗位员工ID, H.岗位代号, H.主要岗位, P.岗位名称, P.职能部门代号, D.职能部门名称 "
                              "FROM 岗位员工new H LEFT JOIN 岗位信息new P ON P.岗位代号 = H.岗位代号 "
                              "LEFT JOIN 职能部门new D ON D.职能部门编号 = P.职能部门代号 "
                              "WHERE H.员工代号 = ? AND H.离岗日期 IS NULL "
                              "ORDER BY H.主要岗位 DESC, H.入岗日期, H.岗位员工ID"),
               {staffNo}, [&](const SqlRow& r) {
                   out.push_back(OpenPost{r.integer(u"岗位员工ID"), r.text(u"岗位代号"), r.text(u"岗位名称"),
                                          r.text(u"职能部门代号"), r.text(u"职能部门名称"), r.integer(u"主要岗位") == 1});
               });
    return out;
}

std::vector<FreePost> FreePostsOf(Database& db, const QString& deptCode)
{
    QSet<QString> categories;
    db.forEach(QStringLiteral("SELECT 岗位类别编号 FROM 岗位类别"), {},
               [&](const SqlRow& r) { categories.insert(r.text(u"岗位类别编号")); });
    std::vector<FreePost> out;
    for (const StaffRecord::PostItem& p : StaffRecord::VacantPostsOf(db, deptCode)) {
        // A post without a known position category could carry no pay over.
        if (!categories.contains(p.category))
            continue;
        out.push_back(FreePost{p.code, p.name + u'(' + (p.duties.isEmpty() ? QStringLiteral("无") : p.duties) + u')'});
    }
    return out;
}

qint64 FirstPosting(Database& db, const PostingOrder& order, const Stamp& stamp)
{
    checkOrder(order);
    Transaction t(db);
    lockMovedEmployee(db, order.staffNo);
    // Checked after the lock, so of two first postings entered at the same time the second sees
    // the holding of the first and is refused.
    if (!PostHoldings::OpenHoldingsOfEmployee(db, order.staffNo).empty())
        throw AppError(QStringLiteral("员工%1已经入岗，请刷新后重试。").arg(order.staffNo));
    const qint64 id = PostHoldings::StartHolding(db, startOf(order, true), stamp);
    t.commit();
    return id;
}

qint64 PartTimePosting(Database& db, const PostingOrder& order, const Stamp& stamp)
{
    checkOrder(order);
    Transaction t(db);
    lockMovedEmployee(db, order.staffNo);
    // The new holding starts as a part-time one and ends no other, so there is nothing to carry
    // over and no attendance guard is needed.
    const qint64 id = PostHoldings::StartHolding(db, startOf(order, false), stamp);
    t.commit();
    return id;
}

QStringList TransferWarnings(Database& db, const PostingOrder& order, TransferKind kind)
{
    // These holdings are read without the lock, so the warnings are a preview. TransferPost builds
    // the steps again from what it finds under the lock.
    const std::vector<Step> steps = transferSteps(PostHoldings::OpenHoldingsOfEmployee(db, order.staffNo), order, kind);
    return CarryOverWarnings(db, contextOf(db, order), steps);
}

namespace {

// A movement's attendance rows end at the latest on the last day of the month before its date.
QDate ChangedFrom(const QDate& date)
{
    // The result is the first day of the previous month: 15 March gives 1 February, and 10 January
    // gives 1 December of the year before.
    return QDate(date.year(), date.month(), 1).addMonths(-1);
}

} // namespace

ClosedDays TransferClosedDays(Database& db, const PostingOrder& order)
{
    // The first day asked about is the one after the date RuleA1 gives for the movement date and
    // the attendance choice.
    return ClosedDaysFrom(db, order.staffNo, RuleA1(order.date, order.attendThisMonth).addDays(1));
}

qint64 TransferPost(Database& db, const PostingOrder& order, TransferKind kind, const Stamp& stamp, bool dropsAccepted,
                    const ClosedDaysConsent& consent)
{
    checkOrder(order);
    CarryOverContext context = contextOf(db, order);
    context.closedDays = consent;
    qint64 id = 0;
    GuardDayHolders(db, {order.staffNo}, ChangedFrom(order.date), consent, [&] {
        lockMovedEmployee(db, order.staffNo);
        const std::vector<Holding> holdings = PostHoldings::OpenHoldingsOfEmployee(db, order.staffNo);
        // The steps are worked out before any holding changes, since they need the IDs and posts
        // as they stood before the transfer. Building them afterwards would no longer find the old
        // post open.
        const std::vector<Step> steps = transferSteps(holdings, order, kind);
        const Holding from = transferredHolding(holdings, order);
        // For PartTimeBecomesMain the new holding starts as part-time, and the ChangeMainPost call
        // below makes it the main one. That call finds it by post code, so it has to come after
        // the transfer.
        id = PostHoldings::Transfer(db, from, startOf(order, kind == TransferKind::Main), stamp);
        if (kind == TransferKind::PartTimeBecomesMain)
            PostHoldings::ChangeMainPost(db, order.staffNo, order.newPost, order.date, stamp);
        // Comes last because steps with a target of 0 need the ID of the holding just started.
        RunCarryOver(db, context, steps, id, dropsAccepted);
    });
    return id;
}

QStringList MainPostChangeWarnings(Database& db, const MainPostChange& change)
{
    const std::vector<Step> steps = mainChangeSteps(PostHoldings::OpenHoldingsOfEmployee(db, change.staffNo), change);
    return CarryOverWarnings(db, contextOf(db, change), steps);
}

ClosedDays MainPostChangeClosedDays(Database& db, const MainPostChange& change)
{
    return ClosedDaysFrom(db, change.staffNo, RuleA1(change.date, change.attendThisMonth).addDays(1));
}

void ChangeMainPostWithCarryOver(Database& db, const ClerkUser& clerk, const MainPostChange& change, bool dropsAccepted,
                                 const QDateTime& now, const ClosedDaysConsent& consent)
{
    if (!change.date.isValid())
        throw AppError(QStringLiteral("日期必须填写!"));
    CarryOverContext context = contextOf(db, change);
    context.closedDays = consent;
    GuardDayHolders(db, {change.staffNo}, ChangedFrom(change.date), consent, [&] {
        lockMovedEmployee(db, change.staffNo);
        const std::vector<Holding> holdings = PostHoldings::OpenHoldingsOfEmployee(db, change.staffNo);
        const std::vector<Step> steps = mainChangeSteps(holdings, change);
        PostHoldings::ChangeMainPost(db, change.staffNo, steps.back().toPost, change.date, Stamp{clerk.staffNo, now});
        // The ID is 0 because no holding was started; the pay step already names its target.
        RunCarryOver(db, context, steps, 0, dropsAccepted);
    });
}

ClosedDays LeaveClosedDays(Database& db, const LeaveOrder& order)
{
    // No line starts: the days go to his other rows, if any.
    return PostClosedDaysFrom(db, order.staffNo, order.post, LeavingEnd(order.date, order.attendThisMonth).addDays(1),
                              DaysGoTo::OtherRows);
}

void LeavePost(Database& db, const ClerkUser& clerk, const LeaveOrder& order, const QDateTime& now, const ClosedDaysConsent& consent)
{
    if (order.post.isEmpty())
        throw AppError(QStringLiteral("离岗岗位必须填写!"));
    if (!order.date.isValid())
        throw AppError(QStringLiteral("离岗日期必须填写!"));
    if (order.reason.trimmed().isEmpty())
        throw AppError(QStringLiteral("离岗原因必须填写!"));
    // No step list is built for leaving. The context serves only the call that ends attendance at
    // the post, and its pay flag is fixed at true.
    CarryOverContext context = contextOf(db, order.staffNo, order.date, order.attendThisMonth, true, LeavingRules());
    context.closedDays = consent;
    GuardDayHolders(db, {order.staffNo}, ChangedFrom(order.date), consent, [&] {
        lockMovedEmployee(db, order.staffNo);
        const std::vector<Holding> holdings = PostHoldings::OpenHoldingsOfEmployee(db, order.staffNo);
        const Holding* h = findPost(holdings, order.post);
        if (!h)
            throw AppError(QStringLiteral("员工%1当前不在岗位[%2]任职，请刷新后重试。").arg(order.staffNo, order.post));
        // The main post can be left only as the last one. With other posts open, the employee's
        // main post must be changed first, or he would keep part-time posts without a main one.
        if (h->main && holdings.size() > 1)
            throw AppError(kMainPostCannotLeaveMessage);
        PostHoldings::EndHolding(db, *h, order.date, order.reason, Stamp{clerk.staffNo, now});
        终止原岗位考勤(db, context, order.post);
    });
}
