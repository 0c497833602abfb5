// Settling days: items, slips on a day, offsets, public leave, batches, confirmation and attachments.
#include "settlement_fixture.h"

#include "attendance/CompSlips.h"
#include "shell/CurrentUser.h"
#include "support/ClosedSheetRows.h"
#include "support/UserSwitch.h"

namespace {

// A fixed moment for issuing slips and writing batches, which keeps the results independent of the
// machine's clock.
const QDateTime kNow(QDate(2024, 3, 20), QTime(10, 0));

// Adds shorthands for the two inputs these tests build most often: an edit of a day item and a
// slip issued for a day.
class DaySettlementTest : public SettlementTest {
protected:
    // The leading 0 is the item id and means a new item; a test that changes a stored item sets
    // itemId afterwards.
    DayItemEdit edit(const QString& code, double quantity = 1, const QString& remark = {})
    {
        return {0, code, quantity, {}, remark};
    }
    // Issuing also puts a 99 item on the day, which the tests below rely on. The hours fill two
    // fields of the slip data, and the slip's number is returned.
    QString issueSlip(qint64 day, double hours = 2)
    {
        return IssueDaySlip(db(), scope, CurrentClerkUser(), day, {0, hours, {}, hours, {}, QStringLiteral("考勤员"), kNow});
    }
};

// The check gets only the edit and the day's match text, no database, so a refusal here cannot
// leave anything half stored.
TEST_F(DaySettlementTest, ItemChecksComeBeforeAnythingIsWritten)
{
    struct Case {
        DayItemEdit edit;
        // Matters for "00" alone: on a day without punches or with irregular ones it needs a
        // remark, and one made of blanks does not count. After "迟到5分钟" it needs none.
        QString matchText;
        // Empty when the edit is accepted. "00" passes with quantity 0, whereas A1 needs more than
        // 0, so 0.5 is enough and 0 and -1 are refused.
        QString message;
    };
    const Case cases[] = {
        {{0, {}, 1, {}, {}}, {}, QStringLiteral("请选择项目")},
        {{0, QStringLiteral("A1"), 0, {}, {}}, {}, QStringLiteral("请输入量次数")},
        {{0, QStringLiteral("A1"), -1, {}, {}}, {}, QStringLiteral("请输入量次数")},
        {{0, QStringLiteral("00"), 0, {}, QStringLiteral("  ")}, QStringLiteral("当天考勤记录不正常"), QStringLiteral("请输入情况说明")},
        {{0, QStringLiteral("00"), 0, {}, {}}, QStringLiteral("当天没有考勤记录"), QStringLiteral("请输入情况说明")},
        {{0, QStringLiteral("00"), 0, {}, QStringLiteral("出差")}, QStringLiteral("当天没有考勤记录"), {}},
        {{0, QStringLiteral("00"), 0, {}, {}}, QStringLiteral("迟到5分钟"), {}},
        {{0, QStringLiteral("A1"), 0.5, {}, {}}, {}, {}},
    };
    // messageOf gives the text of the refusal, or an empty string when the call goes through, so
    // one comparison serves both kinds of row.
    for (const Case& c : cases)
        EXPECT_EQ(messageOf([&] { CheckDayItemEdit(c.edit, c.matchText); }), c.message) << c.edit.code.toStdString();
}

TEST_F(DaySettlementTest, NormalReplacesSlipsAndOffsetsAndAnotherItemReplacesNormal)
{
    // Stores a match result for this employee and date and returns its id, the key under which
    // items, slips and attachments hang.
    const qint64 day = result(QStringLiteral("E1"), QDate(2024, 3, 5));
    const QString number = issueSlip(day);
    // An older slip of 4 hours that is still open; the DD item below uses it up in full.
    openSlip(QStringLiteral("OLD1"), QStringLiteral("E1"), 4);
    ConfirmOffset(db(), scope, CurrentClerkUser(), day, edit(QStringLiteral("DD"), 4), {QStringLiteral("OLD1")}, today());
    EXPECT_EQ(codesOf(day), (QStringList{QStringLiteral("99"), QStringLiteral("DD")}));
    // A used slip records the date of the day it offsets, not the date on which the clerk
    // confirmed it.
    EXPECT_EQ(DateOf(slipUsedOn(QStringLiteral("OLD1"))), QDate(2024, 3, 5));

    // "00" says the day is normal, so storing it clears whatever else the day holds. The items as
    // just loaded go along because a store may only replace what its caller has seen.
    SaveDayItem(db(), scope, CurrentClerkUser(), day, edit(QStringLiteral("00"), 0), LoadDayItems(db(), day), today());
    EXPECT_EQ(codesOf(day), QStringList{QStringLiteral("00")});
    EXPECT_FALSE(SlipByNumber(db(), number));           // the day's own slip is gone
    EXPECT_TRUE(slipUsedOn(QStringLiteral("OLD1")).isNull());  // the offset slip is open again

    // The replacement works the other way too: "00" cannot stand beside another item, so A1 drives
    // it out.
    SaveDayItem(db(), scope, CurrentClerkUser(), day, edit(QStringLiteral("A1"), 2), LoadDayItems(db(), day), today());
    EXPECT_EQ(codesOf(day), QStringList{QStringLiteral("A1")});
    // Without an item id this is an addition, and a day holds a code once. The quantity of 3 must
    // not slip in as a change.
    EXPECT_EQ(messageOf([&] { SaveDayItem(db(), scope, CurrentClerkUser(), day, edit(QStringLiteral("A1"), 3), LoadDayItems(db(), day), today()); }),
              QStringLiteral("A1 这个项目已经在列表之中"));
    // A change keeps the stored code, whatever the edit names.
    DayItemEdit change = edit(QStringLiteral("B2"), 3);
    // The id turns the edit into a change of the stored row; below, the quantity becomes 3 while
    // the code stays A1 although the edit names B2.
    change.itemId = LoadDayItems(db(), day).front().id;
    SaveDayItem(db(), scope, CurrentClerkUser(), day, change, LoadDayItems(db(), day), today());
    ASSERT_EQ(LoadDayItems(db(), day).size(), 1u);
    EXPECT_EQ(LoadDayItems(db(), day).front().code, QStringLiteral("A1"));
    EXPECT_DOUBLE_EQ(LoadDayItems(db(), day).front().quantity, 3);
}

// Storing "00" would have to delete this day's 99 item and its slip, but another day depends on
// that slip. The store must then fail before removing anything.
TEST_F(DaySettlementTest, NormalIsRefusedWholeWhileAnotherDayUsesTheSlipOfThisDay)
{
    const qint64 day = result(QStringLiteral("E1"), QDate(2024, 3, 5));
    // An offset needs no overtime on the day that uses the slip, so this one has the text 事假 and 0
    // hours.
    const qint64 later = result(QStringLiteral("E1"), QDate(2024, 3, 8), QStringLiteral("事假"), 0);
    const QString number = issueSlip(day);
    ConfirmOffset(db(), scope, CurrentClerkUser(), later, edit(QStringLiteral("DD"), 2), {number}, today());
    // Only the fact of a refusal is checked here, not its wording.
    EXPECT_NE(messageOf([&] { SaveDayItem(db(), scope, CurrentClerkUser(), day, edit(QStringLiteral("00"), 0), LoadDayItems(db(), day), today()); }), QString());
    // Both halves must survive: the 99 item on the day and the slip it points to. Losing one alone
    // would leave the other dangling.
    EXPECT_EQ(codesOf(day), QStringList{QStringLiteral("99")});
    EXPECT_TRUE(SlipByNumber(db(), number));
}

TEST_F(DaySettlementTest, DeletingAnItemUndoesWhatItHeld)
{
    const qint64 day = result(QStringLiteral("E1"), QDate(2024, 3, 5));
    const qint64 absent = result(QStringLiteral("E1"), QDate(2024, 3, 6), QStringLiteral("当天没有考勤记录"), 0);
    const qint64 leaveDay = result(QStringLiteral("E1"), QDate(2024, 3, 7), QStringLiteral("当天没有考勤记录"), 0);
    // Grants E1 five days of leave for 2024; without a row in this table leave cannot be taken.
    db().exec(QStringLiteral("INSERT INTO 员工公休假设置 (年度, 工号, 公休天数) VALUES (2024, 'E1', 5)"));

    // A 99 item whose slip is unused takes the slip with it.
    const QString unused = issueSlip(day);
    // Deletion takes the item as loaded rather than just its id, so that a stale copy can be
    // recognised.
    DeleteDayItem(db(), scope, CurrentClerkUser(), LoadDayItems(db(), day).front(), today());
    EXPECT_FALSE(SlipByNumber(db(), unused));
    EXPECT_TRUE(codesOf(day).isEmpty());

    // Once its slip offsets another day, the 99 item stays.
    const QString used = issueSlip(day);
    // The slip issued for the 5th now offsets the 6th, which is what blocks the next deletion.
    ConfirmOffset(db(), scope, CurrentClerkUser(), absent, edit(QStringLiteral("DD"), 2), {used}, today());
    EXPECT_EQ(messageOf([&] { DeleteDayItem(db(), scope, CurrentClerkUser(), LoadDayItems(db(), day).front(), today()); }),
              QStringLiteral("调休单 %1 已被冲抵使用，不能删除").arg(used));
    EXPECT_EQ(codesOf(day), QStringList{QStringLiteral("99")});

    // The DD item opens its slips again; then the 99 item may go.
    DeleteDayItem(db(), scope, CurrentClerkUser(), LoadDayItems(db(), absent).front(), today());
    // The slip still exists after the DD item is gone, it is merely unused again. That is why the
    // 99 item can be deleted next, and why this order of steps matters.
    EXPECT_TRUE(slipUsedOn(used).isNull());
    DeleteDayItem(db(), scope, CurrentClerkUser(), LoadDayItems(db(), day).front(), today());
    EXPECT_FALSE(SlipByNumber(db(), used));

    // The GX item removes its leave day.
    TakePublicLeave(db(), scope, CurrentClerkUser(), leaveDay, 2024, 1, {}, today());
    // Shows that the leave row was there, so the empty list after the deletion means something.
    EXPECT_EQ(LoadPublicLeave(db(), QStringLiteral("E1"), 2024).rows.size(), 1u);
    DeleteDayItem(db(), scope, CurrentClerkUser(), LoadDayItems(db(), leaveDay).front(), today());
    EXPECT_TRUE(LoadPublicLeave(db(), QStringLiteral("E1"), 2024).rows.empty());
}

// A day another unit's sheet counted when it was submitted stays that sheet's until it is refused, whatever
// the memberships say now (E1 has none left): every writer of the day refuses it, naming that sheet.
TEST_F(DaySettlementTest, EveryWriterRefusesADayAnotherSheetCountedAtSubmission)
{
    const qint64 day = result(QStringLiteral("E1"), QDate(2024, 3, 5));
    // An item stored before the other sheet comes into play, so that the delete writer has
    // something to delete.
    item(day, QStringLiteral("A1"));
    db().exec(QStringLiteral("INSERT INTO 员工公休假设置 (年度, 工号, 公休天数) VALUES (2024, 'E1', 5)"));
    // Inserted directly, and its id kept, so that the removal writer aims at a real attachment.
    const qint64 attached = db().insert(QStringLiteral("INSERT INTO 考勤机数据匹配信息附件 (匹配ID, 文件名) VALUES (?, 'a.txt')"), {day},
                                        QStringLiteral("ID"));
    // A second attendance unit. Its type name 二组 turns up in the expected refusal, next to the
    // sheet number and month.
    const qint64 other = db().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, "
                                                    "考勤截止日期) VALUES ('K2', '二组', 'D2', 'D2 二车间', 0)"),
                                     {}, QStringLiteral("考勤ID"));
    // A submission date without an approval makes the sheet submitted and undecided. 计入日期已记 is set
    // to 1 to go with the counted dates stored below.
    db().exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤部门编号, 考勤年月, 流水号, 按小时, 提交日期, 计入日期已记) "
                             "VALUES ('KQ000002', ?, 'D2', '202403', 1, 0, ?, 1)"),
              {other, QDateTime(QDate(2024, 3, 19), QTime(9, 0))});
    // E1's line on that sheet; its generated id links the counted dates to it.
    const qint64 line = db().insert(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 部门编号, 岗位编号) "
                                                   "VALUES ('KQ000002', 'E1', 'D2', 'P9')"),
                                    {}, QStringLiteral("详细ID"));
    // This range, 1 to 31 March, is what ties the 5th to the other sheet. Nothing here gives E1 a
    // membership in that unit, so a check that looked at memberships alone would let the writers
    // through.
    db().exec(QStringLiteral("INSERT INTO 考勤表计入日期 (考勤表编号, 详细ID, 员工编号, 岗位编号, 起始日期, 终止日期) "
                             "VALUES ('KQ000002', ?, 'E1', 'P9', ?, ?)"),
              {line, QDate(2024, 3, 1), QDate(2024, 3, 31)});
    // Each lambda captures by reference and loads the items when it runs, so the first writer can
    // be run again later against the state of that moment. A new function that writes a day
    // belongs in this list.
    const std::vector<std::pair<const char*, std::function<void()>>> writers = {
        {"item", [&] { SaveDayItem(db(), scope, CurrentClerkUser(), day, edit(QStringLiteral("B2")), LoadDayItems(db(), day), today()); }},
        {"delete", [&] { DeleteDayItem(db(), scope, CurrentClerkUser(), LoadDayItems(db(), day).front(), today()); }},
        {"slip", [&] { issueSlip(day); }},
        {"leave", [&] { TakePublicLeave(db(), scope, CurrentClerkUser(), day, 2024, 1, {}, today()); }},
        {"batch", [&] { WriteBatchItem(db(), scope, CurrentClerkUser(), {QStringLiteral("B2"), 1, {}, {}}, {{day, {}, {}, 0}}, {}, kNow); }},
        {"confirm", [&] { ConfirmDays(db(), scope, CurrentClerkUser(), day, {}, today()); }},
        {"attachment", [&] { AddDayAttachment(db(), scope, CurrentClerkUser(), day, QStringLiteral("a.pdf"), "%PDF-1.4", today()); }},
        {"attachment removed", [&] { DeleteDayAttachment(db(), scope, CurrentClerkUser(), day, attached, today()); }},
    };
    // One text for all of them: the refusal depends on the day and the sheet, not on the kind of
    // write.
    for (const auto& [what, write] : writers)
        EXPECT_EQ(messageOf(write), QStringLiteral("员工E1自2024-03-05起的考勤属于已提交或已审批的考勤表：KQ000002（二组 202403），不能再修改！"))
            << what;
    // The refused writers tried to add B2, delete A1 and issue a slip, and A1 alone is still
    // there.
    EXPECT_EQ(codesOf(day), QStringList{QStringLiteral("A1")});
    // This row shows that the old attachment was not removed, and the total below that no a.pdf
    // was added.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息附件 WHERE ID = ? AND 匹配ID = ?"), {attached, day}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息附件")), 1);
    // Refused, the sheet holds nothing: the same writers go on.
    db().exec(QStringLiteral("UPDATE 考勤表 SET 审批日期 = ?, 审批通过 = 0 WHERE 考勤表编号 = 'KQ000002'"),
              {QDateTime(QDate(2024, 3, 19), QTime(10, 0))});
    // Runs the item writer again, now that the sheet is decided but not approved.
    writers.front().second();
    // A1 stays beside B2, because only "00" and other items exclude each other.
    EXPECT_EQ(codesOf(day), (QStringList{QStringLiteral("A1"), QStringLiteral("B2")}));
}

// Attaching a file to a day or removing one writes the day: it goes on while the other unit's sheet holding
// E1's day is open, and is refused with the attachments as they were while that sheet is submitted or
// approved, whichever of his lines there counts the day.
TEST_F(DaySettlementTest, AttachmentsFollowTheClosedDaysRule)
{
    // One result serves every combination of holder and state below; only the other unit's sheet
    // changes around it.
    const qint64 day = result(QStringLiteral("E1"), QDate(2024, 3, 5));
    // A first attachment, so the list is not empty when the removal runs. Adding comes before
    // removing, so an open state ends with as many files as it began with.
    db().insert(QStringLiteral("INSERT INTO 考勤机数据匹配信息附件 (匹配ID, 文件名) VALUES (?, 'a.txt')"), {day}, QStringLiteral("ID"));
    // Queries afresh at each call, which lets the loop compare the count before and after a write.
    const auto attachments = [&] { return count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息附件 WHERE 匹配ID = ?"), {day}); };
    const struct {
        const char* what;
        // The change in the number of attachments when the write is allowed; a refused write must
        // change it by 0.
        int change;
        std::function<void()> write;
    } writers[] = {
        {"added", 1, [&] { AddDayAttachment(db(), scope, CurrentClerkUser(), day, QStringLiteral("b.pdf"), "%PDF-1.4", today()); }},
        {"removed", -1,
         [&] { DeleteDayAttachment(db(), scope, CurrentClerkUser(), day, LoadDayAttachments(db(), day).front().id, today()); }},
    };
    // The unit is created once and shared by all the sheets, while each sheet is inserted and
    // removed inside the loop.
    const qint64 k2 = ClosedSheetRows::InsertUnit(db());
    const QString number = QStringLiteral("KQ990001");
    // A holder is one way for the other sheet to count E1's day. Each gets its own sheet and goes
    // through the full set of states.
    for (const ClosedSheetRows::Holder& holder : ClosedSheetRows::Holders()) {
        SCOPED_TRACE(holder.name);
        ClosedSheetRows::InsertSheetCounting(db(), number, k2, QStringLiteral("202403"), QStringLiteral("E1"), holder,
                                             QDate(2024, 3, 1), QDate(2024, 3, 31));
        for (const ClosedSheetRows::State& state : ClosedSheetRows::States()) {
            SCOPED_TRACE(state.name);
            ClosedSheetRows::SetState(db(), number, state, today());
            for (const auto& w : writers) {
                const int before = attachments();
                // In a closed state the text must name E1, the date and the sheet; in an open one
                // messageOf must return an empty string.
                EXPECT_EQ(messageOf(w.write), state.closed ? ClosedSheetRows::ClosedDayRefusal(QStringLiteral("E1"), QDate(2024, 3, 5),
                                                                                               QStringLiteral("KQ990001（二组 202403）"))
                                                           : QString())
                    << w.what;
                EXPECT_EQ(attachments(), before + (state.closed ? 0 : w.change)) << w.what;
            }
        }
        // The same sheet number is used for the next holder, so the sheet has to go before the
        // loop continues.
        ClosedSheetRows::RemoveSheet(db(), number, k2);
    }
}

// Three obstacles are tried one after another, each lifted before the next is set up, so that
// every message can be traced to a single cause.
TEST_F(DaySettlementTest, EveryWriterRefusesASubmittedSheetAUserOutsideTheGroupAndADayWithoutResult)
{
    const qint64 day = result(QStringLiteral("E1"), QDate(2024, 3, 5));
    // CurrentClerkUser() is evaluated when a lambda runs, so the same list serves both users
    // below.
    const std::vector<std::pair<const char*, std::function<void()>>> writers = {
        {"item", [&] { SaveDayItem(db(), scope, CurrentClerkUser(), day, edit(QStringLiteral("A1")), LoadDayItems(db(), day), today()); }},
        {"slip", [&] { issueSlip(day); }},
        {"leave", [&] { TakePublicLeave(db(), scope, CurrentClerkUser(), day, 2024, 1, {}, today()); }},
        {"batch", [&] { WriteBatchItem(db(), scope, CurrentClerkUser(), {QStringLiteral("A1"), 1, {}, {}}, {{day, {}, {}, 0}}, {}, kNow); }},
        {"confirm", [&] { ConfirmDays(db(), scope, CurrentClerkUser(), day, {}, today()); }},
        {"attachment", [&] { AddDayAttachment(db(), scope, CurrentClerkUser(), day, QStringLiteral("a.pdf"), "%PDF-1.4", today()); }},
    };
    submitSheet();
    for (const auto& [what, write] : writers)
        EXPECT_EQ(messageOf(write), QStringLiteral("考勤表已经提交，不能再修改！")) << what;
    // Reopens the sheet. If it stayed submitted, the next round could not show that the user's
    // post alone is enough for a refusal.
    db().exec(QStringLiteral("UPDATE 考勤表 SET 提交日期 = NULL"));
    // Moves the user to post P2, which is not among the posts that handle this sheet's attendance.
    ChangeCurrentUser({.postCode = QStringLiteral("P2")});
    for (const auto& [what, write] : writers)
        EXPECT_EQ(messageOf(write), QStringLiteral("您不是考勤人员，不能处理考勤事务。")) << what;
    // After twelve refused calls neither items nor attachments may exist, so no writer stored a
    // part of its work before the check.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息详细")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息附件")), 0);

    // Back to a permitted post, otherwise the user check would hide the one for a missing result.
    ChangeCurrentUser({.postCode = QStringLiteral("P1")});
    // Id 0 stands for a day that was never matched; the next check uses an id that no result has.
    // Both must end in the same message.
    EXPECT_EQ(messageOf([&] { SaveDayItem(db(), scope, CurrentClerkUser(), 0, edit(QStringLiteral("A1")), LoadDayItems(db(), 0), today()); }), kNoResultMessage);
    EXPECT_EQ(messageOf([&] { AddDayAttachment(db(), scope, CurrentClerkUser(), day + 100, QStringLiteral("a.pdf"), "%PDF", today()); }), kNoResultMessage);
    EXPECT_EQ(messageOf([&] { ConfirmDays(db(), scope, CurrentClerkUser(), 0, {}, today()); }), kNoResultMessage);
}

TEST_F(DaySettlementTest, ASlipNeedsOvertimeOrAnOffsetOnTheDay)
{
    // A late day with 0 hours of overtime, so at first nothing justifies a slip.
    const qint64 plain = result(QStringLiteral("E1"), QDate(2024, 3, 5), QStringLiteral("迟到5分钟"), 0);
    EXPECT_EQ(messageOf([&] { issueSlip(plain); }), QStringLiteral("当天无加班记录，不能签发调休单"));
    openSlip(QStringLiteral("OLD1"), QStringLiteral("E1"), 4);
    // The DD item opens a second way to a slip: from here on the day has an offset, although its
    // overtime is still 0.
    ConfirmOffset(db(), scope, CurrentClerkUser(), plain, edit(QStringLiteral("DD"), 6), {QStringLiteral("OLD1")}, today());
    // The refusal is now about the hours, which shows that the check for overtime or an offset has
    // been passed.
    EXPECT_EQ(messageOf([&] { issueSlip(plain, 0); }), QStringLiteral("请输补差时间数"));
    const QString number = issueSlip(plain, 2);
    const auto items = LoadDayItems(db(), plain);
    // Stops the test here if the 99 item is missing, since items[1] is read next.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].slipNumber, number);
    EXPECT_TRUE(items[1].slipIssued);
    EXPECT_EQ(items[1].unit, QStringLiteral("小时"));
    // An empty reason reads back as an empty string, so only the query below can tell that the
    // column holds NULL.
    EXPECT_TRUE(SlipByNumber(db(), number)->reason.isEmpty());
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT 加班原因 FROM 员工调休单 WHERE 调休单编号 = ?"), {number}).isNull());

    // Passes the slip as just loaded, which is compared with the stored one before the change is
    // written.
    ChangeDaySlip(db(), scope, CurrentClerkUser(), plain, *SlipByNumber(db(), number),
                  {0, 3, {}, 3, QString(), QStringLiteral("考勤员"), kNow});
    EXPECT_DOUBLE_EQ(SlipByNumber(db(), number)->hours, 3);
    // After a change the column is no longer NULL, even though the reason given is blank; issuing
    // without one leaves it NULL.
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT 加班原因 FROM 员工调休单 WHERE 调休单编号 = ?"), {number}).isNull());
    // Still DD and 99: a changed slip keeps its existing item and does not add another.
    EXPECT_EQ(LoadDayItems(db(), plain).size(), 2u);
}

TEST_F(DaySettlementTest, AnOffsetTakesItsSlipsWithTheItemOrNothingAtAll)
{
    const qint64 day = result(QStringLiteral("E1"), QDate(2024, 3, 5), QStringLiteral("事假"), 0);
    const qint64 other = result(QStringLiteral("E1"), QDate(2024, 3, 6), QStringLiteral("事假"), 0);
    openSlip(QStringLiteral("A"), QStringLiteral("E1"), 4);
    openSlip(QStringLiteral("B"), QStringLiteral("E1"), 3.5);
    // Uses B on the 6th, so the next call for the 5th finds one free slip and one taken.
    ConfirmOffset(db(), scope, CurrentClerkUser(), other, edit(QStringLiteral("DD"), 3.5), {QStringLiteral("B")}, today());
    // B went to another day meanwhile: A is not taken either, and no DD item is stored.
    EXPECT_NE(messageOf([&] {
                  // 7.5 is the 4 hours of A plus the 3.5 of B. A comes first in the list and is
                  // free, so the call could take it before it meets B.
                  ConfirmOffset(db(), scope, CurrentClerkUser(), day, edit(QStringLiteral("DD"), 7.5), {QStringLiteral("A"), QStringLiteral("B")}, today());
              }),
              QString());
    // A must be open again and the item absent. A slip marked as used without a DD item to show
    // for it could not be released through the day.
    EXPECT_TRUE(slipUsedOn(QStringLiteral("A")).isNull());
    EXPECT_TRUE(codesOf(day).isEmpty());
    // Reconfirming a stored DD item swaps its slips.
    ConfirmOffset(db(), scope, CurrentClerkUser(), other, edit(QStringLiteral("DD"), 4), {QStringLiteral("A")}, today());
    // The new choice replaces the old one completely: B is released and A is taken, and the day
    // keeps its single DD item.
    EXPECT_TRUE(slipUsedOn(QStringLiteral("B")).isNull());
    EXPECT_EQ(DateOf(slipUsedOn(QStringLiteral("A"))), QDate(2024, 3, 6));
    ASSERT_EQ(LoadDayItems(db(), other).size(), 1u);
    EXPECT_EQ(LoadDayItems(db(), other).front().offsetSlips, QStringLiteral("A"));
}

TEST_F(DaySettlementTest, PublicLeaveKeepsOneRowADayAndNeverExceedsTheGrant)
{
    const qint64 d1 = result(QStringLiteral("E1"), QDate(2024, 3, 5), QStringLiteral("当天没有考勤记录"), 0);
    const qint64 d2 = result(QStringLiteral("E1"), QDate(2024, 3, 6), QStringLiteral("当天没有考勤记录"), 0);
    // A missing grant has its own message, different from the one for a grant that is used up.
    EXPECT_EQ(messageOf([&] { TakePublicLeave(db(), scope, CurrentClerkUser(), d1, 2024, 1, {}, today()); }), QStringLiteral("没有设置当前年度的公休假，请核对"));
    db().exec(QStringLiteral("INSERT INTO 员工公休假设置 (年度, 工号, 公休天数) VALUES (2024, 'E1', 10)"));
    // Three single days in January, entered directly as leave taken before this sheet.
    for (int i = 1; i <= 3; ++i)
        db().exec(QStringLiteral("INSERT INTO 员工公休记录 (年度, 工号, 日期, 天数) VALUES (2024, 'E1', ?, 1)"), {QDate(2024, 1, i)});
    PublicLeaveState s = LoadPublicLeave(db(), QStringLiteral("E1"), 2024);
    // 10 days granted less 3 taken.
    EXPECT_DOUBLE_EQ(s.remainder(), 7);
    EXPECT_EQ(s.rows.size(), 3u);

    TakePublicLeave(db(), scope, CurrentClerkUser(), d1, 2024, 1, {}, today());
    TakePublicLeave(db(), scope, CurrentClerkUser(), d1, 2024, 0.5, {}, today());  // the same day again replaces its row
    s = LoadPublicLeave(db(), QStringLiteral("E1"), 2024);
    EXPECT_EQ(s.rows.size(), 4u);
    // 3 from January plus 0.5 for the 5th. Had the second call added a row, it would be 4.5 with
    // five rows.
    EXPECT_DOUBLE_EQ(s.taken, 3.5);
    ASSERT_EQ(LoadDayItems(db(), d1).size(), 1u);
    // The GX item follows the leave row, so the day shows 0.5 and not the 1 entered first.
    EXPECT_DOUBLE_EQ(LoadDayItems(db(), d1).front().quantity, 0.5);
    EXPECT_EQ(LoadDayItems(db(), d1).front().unit, QStringLiteral("天"));

    EXPECT_NE(messageOf([&] { TakePublicLeave(db(), scope, CurrentClerkUser(), d2, 2024, 7, {}, today()); }), QString());  // 6.5 left
    // The refused request left no GX item behind.
    EXPECT_TRUE(codesOf(d2).isEmpty());
    // Exactly the remainder may be taken: 10 less 3.5 is 6.5, and the balance is then 0.
    TakePublicLeave(db(), scope, CurrentClerkUser(), d2, 2024, 6.5, {}, today());
    // With nothing left the message changes, so the clerk can tell a spent grant from a request
    // that is merely too large.
    EXPECT_EQ(messageOf([&] { TakePublicLeave(db(), scope, CurrentClerkUser(), result(QStringLiteral("E1"), QDate(2024, 3, 7)), 2024, 1, {}, today()); }),
              QStringLiteral("公休假已经用完，请核对"));
}

TEST_F(DaySettlementTest, ABatchReachesOnlyTheMarkedDaysThatMayTakeTheItem)
{
    // The hours given last are the day's overtime, from which the 99 batch takes its slips further
    // down.
    const qint64 empty = result(QStringLiteral("E1"), QDate(2024, 3, 5), QStringLiteral("平时加班2.00小时"), 2);
    const qint64 holdsA1 = result(QStringLiteral("E1"), QDate(2024, 3, 6), QStringLiteral("平时加班3.00小时"), 3);
    const qint64 holdsB2 = result(QStringLiteral("E2"), QDate(2024, 3, 5), QStringLiteral("平时加班1.50小时"), 1.5);
    item(holdsA1, QStringLiteral("A1"));
    item(holdsB2, QStringLiteral("B2"));
    // Besides the three days, the list holds an id of 0 for a day without a result and the first
    // day a second time. Neither may cause an error or a double entry.
    const std::vector<MarkedDay> marked = {{empty, {}, {}, 0}, {holdsA1, {}, {}, 0}, {holdsB2, {}, {}, 0}, {0, {}, {}, 0}, {empty, {}, {}, 0}};

    // A batch is more careful than a single store: "00" goes only to the day without items and
    // does not clear A1 or B2 from the others.
    EXPECT_EQ(WriteBatchItem(db(), scope, CurrentClerkUser(), {QStringLiteral("00"), 0, {}, {}}, marked, {}, kNow), std::vector<qint64>{empty});
    // The day that already holds A1 is passed over. The one with "00" and the one with B2 take it,
    // and their ids come back in the order of the marks.
    EXPECT_EQ(WriteBatchItem(db(), scope, CurrentClerkUser(), {QStringLiteral("A1"), 1, QStringLiteral("次数"), {}}, marked, {}, kNow),
              (std::vector<qint64>{empty, holdsB2}));
    EXPECT_TRUE(WriteBatchItem(db(), scope, CurrentClerkUser(), {QStringLiteral("A1"), 1, {}, {}}, marked, {}, kNow).empty());

    // 99 issues each day's own slip for its own hours.
    EXPECT_EQ(WriteBatchItem(db(), scope, CurrentClerkUser(), {QStringLiteral("99"), 1, QStringLiteral("小时"), {}}, marked, QStringLiteral("考勤员"), kNow).size(), 3u);
    // The batch names a quantity of 1, yet each day must show its own overtime: 2, 3 and 1.5
    // hours.
    for (const auto& [id, hours] : std::vector<std::pair<qint64, double>>{{empty, 2}, {holdsA1, 3}, {holdsB2, 1.5}}) {
        const auto items = LoadDayItems(db(), id);
        // Searched by code, as these days also carry the items stored earlier and the position of
        // 99 is not the point.
        const auto slipItem = std::find_if(items.begin(), items.end(), [](const DayItem& i) { return i.code == QStringLiteral("99"); });
        ASSERT_NE(slipItem, items.end());
        EXPECT_DOUBLE_EQ(slipItem->quantity, hours);
        // The item and the slip are stored separately, so the hours are checked in both places.
        const auto slip = SlipByNumber(db(), slipItem->slipNumber);
        ASSERT_TRUE(slip);
        EXPECT_DOUBLE_EQ(slip->hours, hours);
    }
    // DD and GX are refused for the whole call with an exception, unlike an unsuitable day, which
    // is left out of the returned list.
    EXPECT_EQ(messageOf([&] { WriteBatchItem(db(), scope, CurrentClerkUser(), {QStringLiteral("DD"), 1, {}, {}}, marked, {}, kNow); }),
              QStringLiteral("调休单冲抵不能采用批处理"));
    EXPECT_EQ(messageOf([&] { WriteBatchItem(db(), scope, CurrentClerkUser(), {QStringLiteral("GX"), 1, {}, {}}, marked, {}, kNow); }),
              QStringLiteral("公休假不能采用批处理"));
}

TEST_F(DaySettlementTest, ConfirmationChecksTheItemsAndMarksOnlyDaysWithItems)
{
    // Builds an item in memory: the first part of the test needs no stored day, since the check
    // works on the items, the match text and the night flag.
    auto row = [](const QString& code, const QString& slip = {}, const QString& offsets = {}) {
        DayItem i;
        i.code = code;
        i.slipNumber = slip;
        i.offsetSlips = offsets;
        return i;
    };
    struct Case {
        std::vector<DayItem> items;
        QString matchText;
        bool night;
        // Several messages can come together, as for a 99 without a slip beside a DD without
        // offsets. A 99 on a day without overtime is reported alone, even when a DD lacks its
        // slips.
        QStringList messages;
        // A question, not an error: a night day asks unless it has a YB item, and the check does
        // not count as failed for it.
        bool askNight;
    };
    const Case cases[] = {
        {{}, QStringLiteral("平时加班"), false, {QStringLiteral("请确定考勤项目")}, false},
        {{row(QStringLiteral("00"))}, {}, true, {}, true},
        {{row(QStringLiteral("00")), row(QStringLiteral("YB"))}, {}, true, {}, false},
        {{row(QStringLiteral("99"), QStringLiteral("X")), row(QStringLiteral("DD"))}, QStringLiteral("迟到"), false,
         {QStringLiteral("当天无加班，不能签发调休单")}, false},
        {{row(QStringLiteral("99")), row(QStringLiteral("DD"))}, QStringLiteral("平时加班"), false,
         {QStringLiteral("调休单未签发，请核对"), QStringLiteral("未冲抵调休单，请核对")}, false},
        {{row(QStringLiteral("99"), QStringLiteral("X")), row(QStringLiteral("DD"), {}, QStringLiteral("Y"))},
         QStringLiteral("平时加班"), false, {}, false},
    };
    for (const Case& c : cases) {
        const DayCheck check = CheckDayForConfirmation(c.items, c.matchText, c.night);
        EXPECT_EQ(check.messages, c.messages);
        // failed and messages must agree, so a caller may look at either.
        EXPECT_EQ(check.failed, !c.messages.isEmpty());
        EXPECT_EQ(check.askNightShift, c.askNight);
    }

    const qint64 open = result(QStringLiteral("E1"), QDate(2024, 3, 5));
    const qint64 withItem = result(QStringLiteral("E1"), QDate(2024, 3, 6));
    const qint64 without = result(QStringLiteral("E2"), QDate(2024, 3, 6));
    // The open day must pass the check itself. As it has no item the whole call is refused, the
    // marked day included.
    EXPECT_EQ(messageOf([&] { ConfirmDays(db(), scope, CurrentClerkUser(), open, {withItem}, today()); }), QStringLiteral("请确定考勤项目"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息 WHERE 已处理 = 1")), 0);
    item(open, QStringLiteral("00"));
    item(withItem, QStringLiteral("A1"));
    // Marked days come first in the result and the open day last. The marked day without items and
    // the id 0 are left out silently, whereas the same gap on the open day is an error.
    EXPECT_EQ(ConfirmDays(db(), scope, CurrentClerkUser(), open, {withItem, without, 0}, today()), (std::vector<qint64>{withItem, open}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息 WHERE 已处理 = 1")), 2);
}

TEST_F(DaySettlementTest, AttachmentsKeepTheirBytesUnderTheirBaseName)
{
    const qint64 day = result(QStringLiteral("E1"), QDate(2024, 3, 5));
    QByteArray bytes("%PDF-1.4\n");
    // A zero byte followed by 300 bytes of 0xFF would expose any handling as text, which could cut
    // the content short or convert it.
    bytes.append('\0').append(QByteArray(300, '\xff'));
    // Both separators are covered, backslashes here and slashes in the next call. Only the part
    // after the last one is kept as the name, so no folder from the clerk's machine is stored.
    const qint64 a = AddDayAttachment(db(), scope, CurrentClerkUser(), day, QStringLiteral("C:\\病假\\..\\证明.pdf"), bytes, today());
    const qint64 b = AddDayAttachment(db(), scope, CurrentClerkUser(), day, QStringLiteral("../../etc/x.jpg"), "JPEGDATA", today());
    // A file without content is refused, and the message names it.
    EXPECT_EQ(messageOf([&] { AddDayAttachment(db(), scope, CurrentClerkUser(), day, QStringLiteral("空.doc"), {}, today()); }),
              QStringLiteral("文件 空.doc 是空文件，不能作为附件"));
    const auto list = LoadDayAttachments(db(), day);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, QStringLiteral("证明.pdf"));
    EXPECT_EQ(list[1].name, QStringLiteral("x.jpg"));
    // Compares every byte and the length, including what follows the zero byte.
    EXPECT_EQ(DayAttachmentContent(db(), a)->toByteArray(), bytes);
    DeleteDayAttachment(db(), scope, CurrentClerkUser(), day + 1, a, today());  // not this day's: untouched
    DeleteDayAttachment(db(), scope, CurrentClerkUser(), day, a, today());
    // The right day's deletion removed this file and left the other one alone.
    EXPECT_FALSE(DayAttachmentContent(db(), a));
    EXPECT_TRUE(DayAttachmentContent(db(), b));
}

} // namespace

namespace {

TEST_F(DaySettlementTest, TimesChangedByHandAreClassifiedAndStored)
{
    // ChangeDayTimes works on the sheet in memory as well as on the database, so the period,
    // tolerances, line and days must be set up by hand.
    scope.period = AttendancePeriod{QDate(2024, 3, 1), QDate(2024, 3, 31)};
    scope.tolerances.lateMinutes = 5;
    scope.tolerances.earlyLeaveMinutes = 5;
    scope.tolerances.earlyArrivalMinutes = 60;
    scope.tolerances.lateDepartureMinutes = 60;
    SheetLine l;
    l.staffNo = QStringLiteral("E1");
    // One record for each day of the period, in order, so index 0 is 1 March, index 4 the 5th and
    // index 5 the 6th.
    for (int d = 0; d < scope.dayCount(); ++d) {
        DayRecord r;
        r.date = scope.dayDate(d);
        l.days.push_back(r);
    }
    DayRecord& dayShift = l.days[4];
    dayShift.scheduledStart = QDateTime(QDate(2024, 3, 5), QTime(8, 0));
    dayShift.scheduledEnd = QDateTime(QDate(2024, 3, 5), QTime(17, 0));
    dayShift.actualStart = QDateTime(QDate(2024, 3, 5), QTime(7, 55));
    dayShift.actualEnd = QDateTime(QDate(2024, 3, 5), QTime(17, 2));
    // Links the day in memory to its stored row. Days without such an id cannot be changed.
    dayShift.resultId = result(QStringLiteral("E1"), QDate(2024, 3, 5), QStringLiteral("正常"), 0);
    // A shift from 20:00 on the 6th to 08:00 on the 7th with no actual times yet.
    DayRecord& night = l.days[5];
    night.scheduledStart = QDateTime(QDate(2024, 3, 6), QTime(20, 0));
    night.scheduledEnd = QDateTime(QDate(2024, 3, 7), QTime(8, 0));
    night.nightShift = true;
    night.resultId = result(QStringLiteral("E1"), QDate(2024, 3, 6), QStringLiteral("当天没有考勤记录"), 0);
    // Stores a copy, so the references into l are of no use from here on and the checks read
    // scope.lines[0].
    scope.lines.push_back(l);
    // The column name is put into the text, because SQL parameters stand only for values; the date
    // is bound as one.
    auto stored = [&](const char* column, const QDate& day) {
        return db().scalar(QStringLiteral("SELECT %1 FROM 考勤机数据匹配信息 WHERE 工号 = 'E1' AND 考勤日期 = ?").arg(QString::fromUtf8(column)),
                           {day});
    };

    // Index 6 is 7 March, for which no result was stored.
    EXPECT_EQ(messageOf([&] { ChangeDayTimes(db(), scope, CurrentClerkUser(), 0, 6, TimeChange::NoEnd, {}, today()); }), kNoResultMessage);

    // 当天无下班考勤: the end goes and the day is irregular now.
    EXPECT_EQ(ChangeDayTimes(db(), scope, CurrentClerkUser(), 0, 4, TimeChange::NoEnd, {}, today()), 4);
    // The removed end must be gone from the sheet in memory and from the database row, and the
    // same holds for the new status below.
    EXPECT_FALSE(scope.lines[0].days[4].actualEnd.isValid());
    EXPECT_TRUE(stored("实际下班", QDate(2024, 3, 5)).isNull());
    EXPECT_NE(scope.lines[0].days[4].status, kDayNormal);
    EXPECT_EQ(IntegerOf(stored("考勤情况", QDate(2024, 3, 5))), scope.lines[0].days[4].status);

    // 夜班上班 on a punch of the next date, from the 5th's pop-up: the 6th gets its start and chosen end.
    const QDateTime start(QDate(2024, 3, 6), QTime(19, 58));
    const QDateTime end(QDate(2024, 3, 7), QTime(8, 3));
    // Called for index 4 but returns 5: the date of the punch decides which day is changed, not
    // the day whose pop-up was used.
    EXPECT_EQ(ChangeDayTimes(db(), scope, CurrentClerkUser(), 0, 4, TimeChange::NightStartAtPunch, start, today(), end), 5);
    EXPECT_EQ(DateTimeOf(stored("实际上班", QDate(2024, 3, 6))), start);
    EXPECT_EQ(DateTimeOf(stored("实际下班", QDate(2024, 3, 6))), end);
    // 19:58 is before the start at 20:00, and 08:03 is past the end by less than the 60-minute
    // limit, so the day is normal.
    EXPECT_EQ(scope.lines[0].days[5].status, kDayNormal);
    EXPECT_TRUE(stored("实际下班", QDate(2024, 3, 5)).isNull());  // the 5th untouched

    // A punch outside the period changes nothing; a submitted sheet takes no change.
    EXPECT_EQ(ChangeDayTimes(db(), scope, CurrentClerkUser(), 0, 4, TimeChange::NightStartAtPunch, QDateTime(QDate(2024, 4, 1), QTime(20, 0)), today()), -1);
    // The change is now attempted on a submitted sheet, after the punch in April returned -1
    // without an exception.
    submitSheet();
    EXPECT_EQ(messageOf([&] { ChangeDayTimes(db(), scope, CurrentClerkUser(), 0, 4, TimeChange::NoStart, {}, today()); }),
              QStringLiteral("考勤表已经提交，不能再修改！"));
    // The refusal must also spare the sheet in memory; otherwise the screen would show a time
    // removed that the database still has.
    EXPECT_TRUE(scope.lines[0].days[4].actualStart.isValid());
}

// Two workstations open the same item or day and both save. The second must be refused with the
// given message, and the stored state must be what the first one wrote.
TEST_F(DaySettlementTest, AnItemChangedByAnotherWorkstationIsNeitherOverwrittenNorDeleted)
{
    const qint64 day = result(QStringLiteral("E1"), QDate(2024, 3, 5));
    SaveDayItem(db(), scope, CurrentClerkUser(), day, edit(QStringLiteral("A1"), 1), LoadDayItems(db(), day), today());
    const ClerkUser clerk = CurrentClerkUser();
    // Copies of the sheet and the clerk, which the save lambdas then copy in turn, so they do not
    // refer to the fixture's scope.
    const AttendanceSheet sheet = scope;
    // A day of its own for the second scenario, as the first one keeps its A1 item on the 5th.
    const qint64 racedDay = result(QStringLiteral("E1"), QDate(2024, 3, 20));
    // Counts the openings so that each uses new quantities: 11 and 101, then 12 and 102. A value
    // left from an earlier round cannot pass for a new one.
    int openings = 0;
    // Reads the stored quantity as text, the form in which the expected values are given.
    const auto quantity = [&] { return QString::number(LoadDayItems(db(), day).front().quantity); };
    expectSavesOverAnotherRefused({{"day item",
                                    [&] {
                                        // Loaded once per opening and shared by both saves, as if
                                        // both screens had been opened before either was stored.
                                        const std::vector<DayItem> shown = LoadDayItems(db(), day);
                                        const int n = ++openings;
                                        const std::array<double, 2> typed{10.0 + n, 100.0 + n};
                                        DayItemEdit change = edit(QStringLiteral("A1"));
                                        change.itemId = shown.front().id;
                                        return OpenedSave{[=](Database& on, int ws) {
                                                              // ws is 0 or 1 and picks the quantity of that
                                                              // workstation; the connection comes from the caller.
                                                              DayItemEdit e = change;
                                                              e.quantity = typed[size_t(ws)];
                                                              SaveDayItem(on, sheet, clerk, day, e, shown, today());
                                                          },
                                                          {QString::number(typed[0]), QString::number(typed[1])}};
                                    },
                                    quantity, kDayItemChangedMessage},
                                   // On another day listing A1: one workstation stores "00" over it, the other adds B2.
                                   {"normal against an added item",
                                    [&] {
                                        const qint64 other = racedDay;
                                        // Clears what the previous round left, so each opening
                                        // starts from a day that lists A1 alone.
                                        for (const DayItem& i : LoadDayItems(db(), other))
                                            DeleteDayItem(db(), sheet, clerk, i, today());
                                        SaveDayItem(db(), sheet, clerk, other, edit(QStringLiteral("A1"), 1), {}, today());
                                        const std::vector<DayItem> shown = LoadDayItems(db(), other);
                                        // Different kinds of store: "00" wants to delete A1, B2
                                        // wants to stand beside it. If the first wins the day
                                        // reads "00", otherwise "A1,B2".
                                        const std::array<DayItemEdit, 2> typed{edit(QStringLiteral("00"), 0), edit(QStringLiteral("B2"), 1)};
                                        return OpenedSave{[=](Database& on, int ws) {
                                                              // The listing names only A1, so a B2 stored in
                                                              // between, or a "00" in place of A1, shows that the
                                                              // day has changed.
                                                              SaveDayItem(on, sheet, clerk, other, typed[size_t(ws)], shown, today());
                                                          },
                                                          {QStringLiteral("00"), QStringLiteral("A1,B2")}};
                                    },
                                    [&] { return codesOf(racedDay).join(u','); },
                                    kDayItemChangedMessage}});

    // Deleting the item as listed before another workstation's change is refused; the change stays.
    const DayItem listed = LoadDayItems(db(), day).front();
    DayItemEdit change = edit(QStringLiteral("A1"), 7);
    change.itemId = listed.id;
    // Succeeds because listed still matches the stored item; from here on that copy is out of
    // date.
    SaveDayItem(db(), scope, clerk, day, change, {listed}, today());
    // The item still has the same id and code, and only its quantity moved from the listed value
    // to 7. That is enough to refuse the deletion.
    EXPECT_EQ(messageOf([&] { DeleteDayItem(db(), scope, clerk, listed, today()); }), kDayItemChangedMessage);
    EXPECT_EQ(quantity(), QStringLiteral("7"));
    // The same deletion with a freshly loaded item goes through.
    DeleteDayItem(db(), scope, clerk, LoadDayItems(db(), day).front(), today());
    EXPECT_TRUE(codesOf(day).isEmpty());
}

// Items that a store replaces ("00" replaces the others, another item replaces "00") are deleted only as
// the day's panel listed them: one another workstation added or changed since makes the store refuse, and
// nothing is deleted or written.
TEST_F(DaySettlementTest, AStoreDeletesOnlyTheItemsAsListed)
{
    struct Case {
        const char* what;
        QStringList before;   // stored and listed
        DayItemEdit other;    // another workstation's store after the listing
        // When set, the other workstation's edit receives the id of the listed item before it is
        // stored.
        bool otherChanges;    // a change of the listed item rather than an added one
        DayItemEdit mine;
        // Holds codes only, so in the case of a changed item it shows that A1 was not deleted.
        QStringList after;    // the day's codes after the refusal
    };
    const Case cases[] = {
        {"normal over an item added since", {QStringLiteral("A1")}, edit(QStringLiteral("B2"), 1), false,
         edit(QStringLiteral("00"), 0), {QStringLiteral("A1"), QStringLiteral("B2")}},
        {"normal over an item changed since", {QStringLiteral("A1")}, edit(QStringLiteral("A1"), 5), true,
         edit(QStringLiteral("00"), 0), {QStringLiteral("A1")}},
        {"an item over a normal added since", {}, edit(QStringLiteral("00"), 0), false, edit(QStringLiteral("A1"), 1),
         {QStringLiteral("00")}},
    };
    const ClerkUser clerk = CurrentClerkUser();
    // A connection of its own for the other workstation, so its stores reach the test's connection
    // through the database.
    const std::unique_ptr<Database> other = openSecondConnection();
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own day, the 11th, 12th and 13th, so no items carry over.
        const qint64 day = result(QStringLiteral("E1"), QDate(2024, 3, 11 + serial++));
        for (const QString& code : c.before)
            SaveDayItem(db(), scope, clerk, day, edit(code, 1), LoadDayItems(db(), day), today());
        // The listing that my store will present; it must be taken before the other workstation
        // writes.
        const std::vector<DayItem> listed = LoadDayItems(db(), day);
        DayItemEdit theirs = c.other;
        if (c.otherChanges)
            theirs.itemId = listed.front().id;
        // The other side loads its own current listing, so its store is accepted and leaves my
        // listing out of date.
        SaveDayItem(*other, scope, clerk, day, theirs, LoadDayItems(*other, day), today());
        // In the last case the listing is empty and A1 would have to delete a "00" that was never
        // shown, so an empty listing is checked as strictly as a filled one.
        EXPECT_EQ(messageOf([&] { SaveDayItem(db(), scope, clerk, day, c.mine, listed, today()); }), kDayItemChangedMessage);
        EXPECT_EQ(codesOf(day), c.after);
    }
}

// The same race for a slip instead of an item: the comparison is with the slip as it was shown
// when opened.
TEST_F(DaySettlementTest, ASlipChangedByAnotherWorkstationIsNotOverwritten)
{
    const qint64 day = result(QStringLiteral("E1"), QDate(2024, 3, 5));
    const QString number = issueSlip(day);
    const ClerkUser clerk = CurrentClerkUser();
    const AttendanceSheet sheet = scope;
    int openings = 0;
    expectSavesOverAnotherRefused({{"slip",
                                    [&] {
                                        // A copy of the slip at opening, handed to both saves. The
                                        // first changes the hours, so the second no longer finds
                                        // what it was shown.
                                        const CompSlip shown = *SlipByNumber(db(), number);
                                        const int n = ++openings;
                                        // New hours for each opening, 11 and 101 and so on, so the
                                        // stored value tells whose save went through.
                                        const std::array<double, 2> hours{10.0 + n, 100.0 + n};
                                        return OpenedSave{[=](Database& on, int ws) {
                                                              const double h = hours[size_t(ws)];
                                                              ChangeDaySlip(on, sheet, clerk, day, shown,
                                                                            {0, h, {}, h, QString(), QStringLiteral("考勤员"), kNow});
                                                          },
                                                          {QString::number(hours[0]), QString::number(hours[1])}};
                                    },
                                    [&] { return QString::number(SlipByNumber(db(), number)->hours); }, kDaySlipChangedMessage}});
}

} // namespace
