/*
 * Reads, checks and changes what hangs on a stored day result: its items, comp slips, public
 * leave, in and out times, attachments and the processed mark. A change to an item runs in one
 * transaction that checks the sheet is writable, reads the day, locks its row and only then reads
 * its items. Saving an item, issuing or changing a slip, offsetting slips and taking leave all end
 * in storeItem, which keeps the rules common to a day's items. A refusal is an AppError thrown
 * before the commit. Where the screen's earlier reading is passed in, the stored rows are compared
 * with it first.
 */
#include "timesheets/DaySettlement.h"

#include "attendance/CompSlips.h"
#include "timesheets/DayMatcher.h"
#include "platform/AttachmentStore.h"
#include "platform/Connections.h"
#include "platform/Database.h"
#include "platform/TypedText.h"

#include <algorithm>
#include <functional>

namespace {

// Callers count on this not returning and go on to dereference what they have just checked. Thrown
// inside a transaction, it skips the commit.
[[noreturn]] void refuse(const QString& message)
{
    throw AppError(message);
}

QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// What a stored item holds besides its row: the slip of a 99 item, the offsets of a DD item, the leave
// day of a GX item.
void removeItemEffects(Database& db, const QString& staffNo, const QDate& day, const DayItem& item)
{
    // A slip item without a number has no slip to delete. The leave record is found by employee
    // and date, as the item row carries no link to it.
    if (item.code == kItemSlip && !item.slipNumber.isEmpty())
        DeleteUnusedSlip(db, item.slipNumber);
    else if (item.code == kItemOffset)
        ReleaseSlips(db, SlipList(item.offsetSlips), day);
    else if (item.code == kItemPublicLeave)
        db.exec(QStringLiteral("DELETE FROM 员工公休记录 WHERE 工号 = ? AND 日期 = ?"), {staffNo, day});
}

// The slip columns of an item row. storeItem rewrites all of them on a change, so a caller that
// alters a linked item has to pass its links again or they are lost.
struct ItemLinks {
    bool issued = false;
    QString slipNumber;
    QString offsetSlips;
};

// The day's row lock orders the writers of its items: what they read of the day's items after it holds.
void lockDay(Database& db, qint64 resultId)
{
    db.scalar(QStringLiteral("SELECT ID FROM 考勤机数据匹配信息 WHERE ID = ?") + db.forUpdate(), {resultId});
}

// Compares what the clerk can see of an item, not its ID. Two NULL quantities are equal whatever
// number stands beside them, while NULL and 0 differ.
bool sameItem(const DayItem& a, const DayItem& b)
{
    return a.code == b.code && a.quantityNull == b.quantityNull && (a.quantityNull || a.quantity == b.quantity) &&
           a.unit == b.unit && a.remark == b.remark && a.slipIssued == b.slipIssued && a.slipNumber == b.slipNumber &&
           a.offsetSlips == b.offsetSlips;
}

// An item added after the screen was read has no entry with its ID, so it counts as changed just
// like one that was edited.
bool listedAsStored(const DayItem& stored, const std::vector<DayItem>& listed)
{
    return std::any_of(listed.begin(), listed.end(),
                       [&](const DayItem& i) { return i.id == stored.id && sameItem(i, stored); });
}

// Stores one item of the day under the rules of the item editor; the caller holds the transaction.
// `listed` (the day's items as the screen listed them) given, an item the store would replace must read as
// listed: one added or changed since by another workstation is not deleted, the store is refused.
qint64 storeItem(Database& db, const DayResult& day, const DayItemEdit& edit, const ItemLinks& links,
                 const std::vector<DayItem>* listed = nullptr)
{
    // The callers already hold this lock, and taking it again in the same transaction does not
    // wait. The items are then read afresh, so the checks below do not depend on what a caller
    // read earlier.
    lockDay(db, day.id);
    RequireDaysOpen(db, {{day.staffNo, day.day}});
    const std::vector<DayItem> items = LoadDayItems(db, day.id);
    QString code = edit.code;
    if (edit.itemId != 0) {
        // A change must find its row still there. Otherwise the UPDATE further down would match
        // nothing and the edit would be lost without a word.
        const auto it = std::find_if(items.begin(), items.end(), [&](const DayItem& i) { return i.id == edit.itemId; });
        if (it == items.end())
            refuse(QStringLiteral("该考勤项目已被删除，请重新读取当天考勤情况"));
        code = it->code;  // a stored row keeps its code
    } else {
        // A new item is refused when the day has its code already. This keeps one row per code,
        // which itemWithCode relies on when it returns the first match.
        for (const DayItem& i : items)
            if (i.code == code)
                refuse(QStringLiteral("%1 这个项目已经在列表之中").arg(code));
    }
    // "00" stands alone on a day: it replaces the others, and any other item replaces it.
    const auto replaced = [&](const DayItem& i) {
        // Saving "00" on a day with a slip item removes the slip item, and saving a slip item on a
        // day with "00" removes the "00". The row being edited is never among the replaced ones.
        return i.id != edit.itemId && (code == kItemNormal || i.code == kItemNormal);
    };
    // Only SaveDayItem passes a list. The other callers replace a "00" without comparing it.
    if (listed)
        for (const DayItem& i : items)
            if (replaced(i) && !listedAsStored(i, *listed))
                refuse(kDayItemChangedMessage);
    for (const DayItem& i : items) {
        if (replaced(i)) {
            // The slip, offsets or leave record behind a replaced item go with its row, or they
            // would be left without an item.
            removeItemEffects(db, day.staffNo, day.day, i);
            db.exec(QStringLiteral("DELETE FROM 考勤机数据匹配信息详细 WHERE ID = ?"), {i.id});
        }
    }
    // The order matches the column order of both statements below. The INSERT puts the day's ID in
    // front, the UPDATE adds the item's and the day's ID at the end. Slip number and offset list
    // are stored only for their own codes and are NULL otherwise.
    const QVariantList values{code,
                              edit.quantity,
                              edit.unit,
                              links.issued ? 1 : 0,
                              edit.remark,
                              code == kItemSlip ? textOrNull(links.slipNumber) : QVariant(),
                              code == kItemOffset ? textOrNull(links.offsetSlips) : QVariant()};
    if (edit.itemId != 0) {
        QVariantList params = values;
        params << edit.itemId << day.id;
        db.exec(QStringLiteral("UPDATE 考勤机数据匹配信息详细 SET 考勤项目代号 = ?, 数量 = ?, 单位 = ?, 签发调休单 = ?, "
                               "情况说明 = ?, 调休单编号 = ?, 抵充调休单编号 = ? WHERE ID = ? AND 匹配ID = ?"),
                params);
        return edit.itemId;
    }
    QVariantList params{day.id};
    params += values;
    return db.insert(QStringLiteral("INSERT INTO 考勤机数据匹配信息详细 (匹配ID, 考勤项目代号, 数量, 单位, 签发调休单, 情况说明, "
                                    "调休单编号, 抵充调休单编号) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     params);
}

// The pointer refers into the vector passed in and is valid only as long as that stays unchanged.
// It is null when the day has no such item.
const DayItem* itemWithCode(const std::vector<DayItem>& items, const QString& code)
{
    for (const DayItem& i : items)
        if (i.code == code)
            return &i;
    return nullptr;
}

} // namespace

DayResult RequireDayResult(Database& db, qint64 resultId)
{
    // An ID of 0 stands for a day without a stored result, so it is refused without asking the
    // database.
    const auto r = resultId == 0 ? std::nullopt
                                 : db.row(QStringLiteral("SELECT ID, 工号, 考勤日期, 匹配情况, 加班时数, 已处理, 成员ID "
                                                         "FROM 考勤机数据匹配信息 WHERE ID = ?"),
                                          {resultId});
    if (!r)
        refuse(kNoResultMessage);
    DayResult d;
    d.id = r->integer(u"ID");
    d.staffNo = r->text(u"工号");
    d.day = r->date(u"考勤日期");
    d.matchText = r->text(u"匹配情况");
    d.overtimeHours = r->number(u"加班时数");
    d.processed = r->integer(u"已处理") != 0;
    d.memberId = r->integer(u"成员ID");
    return d;
}

bool DayHasItem(Database& db, qint64 resultId, const QString& code)
{
    return !db.scalar(QStringLiteral("SELECT ID FROM 考勤机数据匹配信息详细 WHERE 匹配ID = ? AND 考勤项目代号 = ?"),
                      {resultId, code})
                .isNull();
}

bool DayHasNoItem(Database& db, qint64 resultId)
{
    // The count is also 0 for a result ID that does not exist, so a caller that needs the day
    // itself has to check for it separately.
    return IntegerOf(db.scalar(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息详细 WHERE 匹配ID = ?"), {resultId})) == 0;
}

void CheckDayItemEdit(const DayItemEdit& edit, const QString& matchText)
{
    if (edit.code.isEmpty())
        refuse(QStringLiteral("请选择项目"));
    // Written as a negated comparison so that a quantity that is not a number is refused along
    // with zero and negative ones. The normal item may have quantity 0.
    if (edit.code != kItemNormal && !(edit.quantity > 0))
        refuse(QStringLiteral("请输入量次数"));
    // A normal item with quantity 0 needs a remark when the match text reports abnormal or missing
    // punches. With quantity 1, or on a day with another match text, the remark may be empty.
    if (edit.code == kItemNormal && edit.quantity == 0 &&
        (matchText.contains(QStringLiteral("当天考勤记录不正常")) || matchText.contains(QStringLiteral("当天没有考勤记录"))) &&
        edit.remark.trimmed().isEmpty())
        refuse(QStringLiteral("请输入情况说明"));
}

namespace {

// Locks the stored item and refuses when it no longer reads as the screen listed it; nullopt when it is
// gone.
std::optional<DayItem> requireItemAsShown(Database& db, qint64 itemId, const std::vector<DayItem>& shown)
{
    // The item's day is looked up from the row itself and the row is locked, so what is compared
    // here still holds when the caller changes or deletes it.
    const QVariant resultId =
        db.scalar(QStringLiteral("SELECT 匹配ID FROM 考勤机数据匹配信息详细 WHERE ID = ?") + db.forUpdate(), {itemId});
    if (resultId.isNull())
        return std::nullopt;
    const auto listed = std::find_if(shown.begin(), shown.end(), [&](const DayItem& i) { return i.id == itemId; });
    for (const DayItem& i : LoadDayItems(db, IntegerOf(resultId)))
        if (i.id == itemId) {
            // An item the screen never listed is refused like one that reads differently now.
            if (listed == shown.end() || !sameItem(i, *listed))
                refuse(kDayItemChangedMessage);
            return i;
        }
    return std::nullopt;
}

} // namespace

// Adds an item when edit.itemId is 0 and changes that item otherwise. Returns the ID of the stored
// row. The screen's list is used both for the edited item and for those it would replace.
qint64 SaveDayItem(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk, qint64 resultId,
                   const DayItemEdit& edit, const std::vector<DayItem>& shown, const QDate& today)
{
    Transaction tx(db);
    RequireDaysWritable(db, sheet, clerk, today);
    const DayResult day = RequireDayResult(db, resultId);
    CheckDayItemEdit(edit, day.matchText);
    // The day before its items, as every writer of them takes it.
    lockDay(db, day.id);
    ItemLinks links;
    // If the row has gone meanwhile, the links stay empty and storeItem refuses the change with
    // its own message.
    if (edit.itemId != 0) {
        // A change keeps what the row is linked to.
        if (const std::optional<DayItem> i = requireItemAsShown(db, edit.itemId, shown))
            links = {i->slipIssued, i->slipNumber, i->offsetSlips};
    }
    const qint64 id = storeItem(db, day, edit, links, &shown);
    tx.commit();
    return id;
}

void DeleteDayItem(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk, const DayItem& shown,
                   const QDate& today)
{
    Transaction tx(db);
    RequireDaysWritable(db, sheet, clerk, today);
    // The day is taken from the stored item below, not from the caller, so the right day is
    // checked even when the screen shows another.
    const std::optional<DayItem> item = requireItemAsShown(db, shown.id, {shown});
    if (!item)
        return;  // gone already
    const DayResult day = RequireDayResult(db, item->resultId);
    RequireDaysOpen(db, {{day.staffNo, day.day}});
    // Undoes the slip, offset or leave behind the item, in the same transaction as the row's
    // deletion, so that neither is left without the other.
    removeItemEffects(db, day.staffNo, day.day, *item);
    db.exec(QStringLiteral("DELETE FROM 考勤机数据匹配信息详细 WHERE ID = ?"), {shown.id});
    tx.commit();
}

// ---- Slips

QString IssueDaySlip(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk, qint64 resultId,
                     const DaySlipIssue& issue)
{
    Transaction tx(db);
    RequireDaysWritable(db, sheet, clerk, issue.now.date());
    const DayResult day = RequireDayResult(db, resultId);
    lockDay(db, day.id);
    const std::vector<DayItem> items = LoadDayItems(db, resultId);
    // Overtime is read from the match text. A day without it can still get a slip if it has an
    // offset item, and the message for missing hours is then worded for the difference rather than
    // for overtime.
    const bool overtime = day.matchText.contains(QStringLiteral("加班"));
    if (!overtime && !itemWithCode(items, kItemOffset))
        refuse(QStringLiteral("当天无加班记录，不能签发调休单"));
    if (!(issue.hours > 0) || !(issue.itemQuantity > 0))
        refuse(overtime ? QStringLiteral("请输入加班时间") : QStringLiteral("请输补差时间数"));
    // A slip item that has no number yet does not block the issue. It is found again below and
    // receives the new number.
    if (const DayItem* stored = itemWithCode(items, kItemSlip); stored && !stored->slipNumber.isEmpty())
        refuse(QStringLiteral("当天的调休单已经签发"));
    SlipIssue s;
    s.staffNo = day.staffNo;
    s.day = day.day;
    s.hours = issue.hours;
    s.reason = textOrNull(issue.reason);
    s.issuer = issue.issuer;
    s.issuedAt = issue.now;
    // The slip comes before the item because its number goes into the item's row. If storeItem
    // refuses, the commit is not reached for either of them.
    const IssuedSlip slip = IssueSlip(db, s);
    DayItemEdit edit{issue.itemId, kItemSlip, issue.itemQuantity, QStringLiteral("小时"), issue.remark};
    // The caller may not know of a slip item already stored. Without its ID, storeItem would take
    // this for a second item of the same code and refuse.
    if (edit.itemId == 0)
        if (const DayItem* stored = itemWithCode(items, kItemSlip))
            edit.itemId = stored->id;
    storeItem(db, day, edit, {true, slip.number, {}});
    tx.commit();
    return slip.number;
}

void ChangeDaySlip(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk, qint64 resultId,
                   const CompSlip& shown, const DaySlipIssue& change)
{
    const QString& number = shown.number;
    Transaction tx(db);
    RequireDaysWritable(db, sheet, clerk, change.now.date());
    const DayResult day = RequireDayResult(db, resultId);
    lockDay(db, day.id);
    // The slip's row is locked before it is read, so that it cannot change between the comparison
    // with the screen and ChangeSlip.
    db.scalar(QStringLiteral("SELECT ID FROM 员工调休单 WHERE 调休单编号 = ?") + db.forUpdate(), {number});
    const auto slip = SlipByNumber(db, number);
    // A slip number that belongs to another employee gets the same answer as one that does not
    // exist.
    if (!slip || slip->staffNo != day.staffNo)
        refuse(QStringLiteral("调休单 %1 不存在").arg(number));
    // A difference in any of these fields means that someone changed, used, wrote off or voided
    // the slip after the screen read it, and the clerk has to look again.
    if (slip->day != shown.day || slip->hours != shown.hours || slip->reason != shown.reason ||
        slip->usedOn != shown.usedOn || slip->writtenOff != shown.writtenOff || slip->voided != shown.voided ||
        slip->issuedAt != shown.issuedAt || slip->issuer != shown.issuer)
        refuse(kDaySlipChangedMessage);
    if (!(change.hours > 0) || !(change.itemQuantity > 0))
        refuse(QStringLiteral("请输入加班时间"));
    // The slip keeps its stored day. Only hours, reason, issuer and time of issue come from the
    // change.
    ChangeSlip(db, number, slip->day, change.hours, change.reason, change.issuer, change.now);
    DayItemEdit edit{change.itemId, kItemSlip, change.itemQuantity, QStringLiteral("小时"), change.remark};
    const std::vector<DayItem> items = LoadDayItems(db, resultId);
    if (edit.itemId == 0)
        if (const DayItem* stored = itemWithCode(items, kItemSlip))
            edit.itemId = stored->id;
    // The number is passed again although it has not changed, because storeItem writes the slip
    // columns anew.
    storeItem(db, day, edit, {true, number, {}});
    tx.commit();
}

void ConfirmOffset(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk, qint64 resultId,
                   const DayItemEdit& item, const QStringList& slipNumbers, const QDate& today)
{
    Transaction tx(db);
    RequireDaysWritable(db, sheet, clerk, today);
    const DayResult day = RequireDayResult(db, resultId);
    lockDay(db, day.id);
    DayItemEdit edit = item;
    // The code is fixed here whatever the caller filled in, so the check below always asks for a
    // quantity above zero.
    edit.code = kItemOffset;
    CheckDayItemEdit(edit, day.matchText);
    if (slipNumbers.isEmpty())
        refuse(QStringLiteral("您没有选择任何抵充调休单，请核对"));
    const std::vector<DayItem> items = LoadDayItems(db, resultId);
    // The old slips are released before the new ones are taken, so a slip can be in both choices.
    // With "A,B" stored and "B,C" chosen, A and B are released, then B and C are taken.
    if (const DayItem* stored = itemWithCode(items, kItemOffset)) {
        edit.itemId = stored->id;
        ReleaseSlips(db, SlipList(stored->offsetSlips), day.day);
    }
    TakeSlips(db, day.staffNo, slipNumbers, day.day);
    // The numbers are stored as one comma list, which SlipList reads back when the offset is
    // changed or the item removed.
    storeItem(db, day, edit, {false, {}, slipNumbers.join(u',')});
    tx.commit();
}

// ---- Public leave

PublicLeaveState LoadPublicLeave(Database& db, const QString& staffNo, int year)
{
    // Without a row in the settings table granted stays false, which TakePublicLeave tells apart
    // from a grant of 0 days. The sum in taken covers all records of the year, including one on
    // the day being edited.
    PublicLeaveState s;
    if (const auto g = db.row(QStringLiteral("SELECT 公休天数 FROM 员工公休假设置 WHERE 年度 = ? AND 工号 = ?"), {year, staffNo})) {
        s.granted = true;
        s.grant = g->number(u"公休天数");
    }
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ID, 日期, 天数 FROM 员工公休记录 WHERE 年度 = ? AND 工号 = ? "
                                                  "ORDER BY 日期, ID"),
                                   {year, staffNo})) {
        s.rows.push_back({r.integer(u"ID"), r.date(u"日期"), r.number(u"天数")});
        s.taken += r.number(u"天数");
    }
    return s;
}

void TakePublicLeave(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk, qint64 resultId, int year,
                     double days, const QString& remark, const QDate& today)
{
    Transaction tx(db);
    RequireDaysWritable(db, sheet, clerk, today);
    const DayResult day = RequireDayResult(db, resultId);
    lockDay(db, day.id);
    if (!(days > 0))
        refuse(QStringLiteral("请输入量次数"));
    const PublicLeaveState state = LoadPublicLeave(db, day.staffNo, year);
    if (!state.granted)
        refuse(QStringLiteral("没有设置当前年度的公休假，请核对"));
    // Leave already recorded on this day is taken out of the sum so that it can be entered again.
    // With a grant of 5 and 5 taken, 1 of them on this day, taken drops to 4 and 1 day can still
    // be booked.
    qint64 sameDay = 0;
    double taken = state.taken;
    for (const PublicLeaveDay& r : state.rows)
        if (r.day == day.day) {
            sameDay = r.id;
            taken -= r.days;  // the day is recorded anew
        }
    const double remainder = state.grant - taken;
    if (!(remainder > 0))
        refuse(QStringLiteral("公休假已经用完，请核对"));
    // The small margin absorbs the rounding error of sums of fractions, which could otherwise
    // refuse a request for exactly what is left.
    if (days > remainder + 1e-9)
        refuse(QStringLiteral("公休假剩余 %1 天，不足本次休假天数，请核对").arg(QString::number(remainder, 'f', 1)));
    // The existing record of the day is overwritten, so that saving the same day twice does not
    // count its leave twice.
    if (sameDay != 0)
        db.exec(QStringLiteral("UPDATE 员工公休记录 SET 天数 = ? WHERE ID = ?"), {days, sameDay});
    else
        db.exec(QStringLiteral("INSERT INTO 员工公休记录 (年度, 工号, 日期, 天数) VALUES (?, ?, ?, ?)"),
                {year, day.staffNo, day.day, days});
    DayItemEdit edit{0, kItemPublicLeave, days, QStringLiteral("天"), remark};
    // The stored leave item is updated through its ID, since storeItem would refuse a second one
    // with the same code.
    const std::vector<DayItem> items = LoadDayItems(db, resultId);
    if (const DayItem* stored = itemWithCode(items, kItemPublicLeave))
        edit.itemId = stored->id;
    storeItem(db, day, edit, {});
    tx.commit();
}

// ---- In and out times

int ChangeDayTimes(Database& db, AttendanceSheet& sheet, const ClerkUser& clerk, int line, int day, TimeChange change,
                   const QDateTime& punch, const QDate& today, const QDateTime& nightEnd)
{
    // at() throws on an index outside the sheet, here and for the day below, before anything is
    // written.
    SheetLine& l = sheet.lines.at(static_cast<size_t>(line));
    if (l.days.at(static_cast<size_t>(day)).resultId == 0)
        refuse(kNoResultMessage);
    // A night start belongs to the date of its punch, which need not be the day being edited. A
    // punch at 22:00 on the 3rd, set while on the 4th, changes the 3rd.
    int target = day;
    if (change == TimeChange::NightStartAtPunch)
        target = sheet.dayIndexOf(punch.date());
    // The punch's date is not on this sheet. Nothing has been changed, and -1 tells the caller so.
    if (target < 0)
        return -1;
    // The work is done on a copy, so that a refusal or a failed write leaves the sheet in memory
    // as it was.
    DayRecord changed = l.days.at(static_cast<size_t>(target));
    switch (change) {
    case TimeChange::EndAtPunch: changed.actualEnd = punch; break;
    case TimeChange::NightStartAtPunch:
        changed.actualStart = punch;
        // Without a valid night end the day keeps the end it had.
        if (nightEnd.isValid())
            changed.actualEnd = nightEnd;
        break;
    case TimeChange::NoStart: changed.actualStart = QDateTime(); break;
    case TimeChange::NoEnd: changed.actualEnd = QDateTime(); break;
    }
    // The day is classified again with its new times before it is stored, so that the times and
    // the result drawn from them are written together.
    ClassifyDay(changed, sheet.tolerances);
    Transaction tx(db);
    RequireDaysWritable(db, sheet, clerk, today);
    StoreDayResults(db, l.staffNo, l.memberId, {&changed});
    tx.commit();
    l.days[static_cast<size_t>(target)] = changed;  // the record follows only what was stored
    // This can be another day than the one passed in, so the caller has to refresh the day
    // returned here.
    return target;
}

// ---- Batches and confirmation

namespace {

// Limits how many values one statement binds, since databases put a ceiling on them.
constexpr qsizetype kInChunk = 500;

// Calls fn with each chunk of ids as bound values and its "?,?,…" list.
void forChunks(const std::vector<qint64>& ids, const std::function<void(const QVariantList&, const QString&)>& fn)
{
    // 1200 IDs make three calls with 500, 500 and 200 values. An empty list makes no call, so no
    // statement with an empty IN list is ever built.
    for (size_t from = 0; from < ids.size(); from += kInChunk) {
        QVariantList params;
        for (size_t i = from; i < ids.size() && i < from + kInChunk; ++i)
            params << ids[i];
        fn(params, BoundList(params.size()));
    }
}

} // namespace

std::map<qint64, QSet<QString>> ItemCodesOfDays(Database& db, const std::vector<qint64>& ids)
{
    // A day without items has no entry in the map, so callers test for end() as well as for an
    // empty set.
    std::map<qint64, QSet<QString>> out;
    forChunks(ids, [&](const QVariantList& params, const QString& marks) {
        db.forEach(QStringLiteral("SELECT 匹配ID, 考勤项目代号 FROM 考勤机数据匹配信息详细 WHERE 匹配ID IN (") + marks + u')',
                   params, [&](const SqlRow& r) { out[r.integer(u"匹配ID")].insert(r.text(u"考勤项目代号")); });
    });
    return out;
}

namespace {

std::map<qint64, DayResult> resultsOf(Database& db, const std::vector<qint64>& ids)
{
    // Only the selected columns are filled: match text and processed mark keep their defaults, so
    // these results do not suit code that looks at them. An ID without a row is missing from the
    // map.
    std::map<qint64, DayResult> out;
    forChunks(ids, [&](const QVariantList& params, const QString& marks) {
        db.forEach(QStringLiteral("SELECT ID, 工号, 考勤日期, 加班时数, 成员ID FROM 考勤机数据匹配信息 WHERE ID IN (") + marks + u')',
                   params, [&](const SqlRow& r) {
                       DayResult d;
                       d.id = r.integer(u"ID");
                       d.staffNo = r.text(u"工号");
                       d.day = r.date(u"考勤日期");
                       d.overtimeHours = r.number(u"加班时数");
                       d.memberId = r.integer(u"成员ID");
                       out[d.id] = d;
                   });
    });
    return out;
}

// Whether the result was matched for the line of the sheet holding its day (one of another sheet's days
// is that sheet's business).
bool ResultOfSheetLine(const AttendanceSheet& sheet, const DayResult& d)
{
    // An employee and day that no line here holds pass the test. Only a day that is held must
    // match the line's member.
    const int line = LineOfDay(sheet, d.staffNo, d.day);
    return line < 0 || ResultOfMember(d.memberId, sheet.lines[static_cast<size_t>(line)].memberId);
}

std::vector<StaffDay> staffDaysOf(const std::map<qint64, DayResult>& results)
{
    std::vector<StaffDay> out;
    for (const auto& [id, d] : results)
        out.push_back({d.staffNo, d.day});
    return out;
}

std::vector<qint64> distinctIds(const std::vector<qint64>& ids)
{
    // Drops zeros and repeats but keeps the order of first appearance: 7, 0, 7, 3 becomes 7, 3.
    std::vector<qint64> out;
    QSet<qint64> seen;
    for (qint64 id : ids)
        if (id != 0 && !seen.contains(id)) {
            seen.insert(id);
            out.push_back(id);
        }
    return out;
}

} // namespace

std::vector<qint64> WriteBatchItem(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk,
                                   const BatchItem& item, const std::vector<MarkedDay>& days, const QString& issuer,
                                   const QDateTime& now)
{
    // Offsets need slips picked and public leave needs a leave record for each day. A batch writes
    // neither, so both codes are refused before the database is touched.
    if (item.code == kItemOffset)
        refuse(QStringLiteral("调休单冲抵不能采用批处理"));
    if (item.code == kItemPublicLeave)
        refuse(QStringLiteral("公休假不能采用批处理"));
    // No match text is passed, so the demand for a remark on abnormal days does not apply to a
    // batch.
    CheckDayItemEdit({0, item.code, item.quantity, item.unit, item.remark}, {});
    std::vector<qint64> ids;
    for (const MarkedDay& d : days)
        ids.push_back(d.resultId);
    // The item codes are read once before the loop, so an ID marked twice would receive the item
    // twice if it were not dropped here.
    ids = distinctIds(ids);
    Transaction tx(db);
    RequireDaysWritable(db, sheet, clerk, now.date());
    const std::map<qint64, DayResult> results = resultsOf(db, ids);
    // All days are checked before the first insert, and one that is not open stops the whole
    // batch.
    RequireDaysOpen(db, staffDaysOf(results));
    const std::map<qint64, QSet<QString>> codes = ItemCodesOfDays(db, ids);
    // One statement serves all the days. The offset column is always NULL, as offset items were
    // refused above.
    SqlStatement insert(db, QStringLiteral("INSERT INTO 考勤机数据匹配信息详细 (匹配ID, 考勤项目代号, 数量, 单位, 签发调休单, "
                                           "情况说明, 调休单编号, 抵充调休单编号) VALUES (?, ?, ?, ?, ?, ?, ?, NULL)"));
    std::vector<qint64> written;
    for (qint64 id : ids) {
        const auto result = results.find(id);
        if (result == results.end())
            continue;  // no stored result: nothing to attach the item to
        const auto held = codes.find(id);
        const bool empty = held == codes.end() || held->second.isEmpty();
        // The normal item goes only to days without items. Another code is left out where the day
        // has it already, and the skipped days are missing from the returned list.
        if (item.code == kItemNormal ? !empty : (!empty && held->second.contains(item.code)))
            continue;
        const DayResult& day = result->second;
        if (item.code == kItemSlip) {
            // Each slip is issued for the day's own overtime hours, and the item row stores the
            // same figure. The quantity entered for the batch is not used here.
            const IssuedSlip slip = IssueAutomaticSlip(db, day.staffNo, day.overtimeHours, day.day, issuer, now);
            insert.exec({id, item.code, day.overtimeHours, item.unit, 1, item.remark, slip.number});
        } else {
            insert.exec({id, item.code, item.quantity, item.unit, 0, item.remark, QVariant()});
        }
        written.push_back(id);
    }
    // The batch is committed as a whole, so an error on one day leaves none of the items or slips
    // behind.
    tx.commit();
    return written;
}

DayCheck CheckDayForConfirmation(const std::vector<DayItem>& items, const QString& matchText, bool nightShift)
{
    // Works on loaded items alone and changes nothing. The messages say what to correct, and
    // failed tells whether the day can be confirmed.
    DayCheck c;
    if (items.empty()) {
        c.messages << QStringLiteral("请确定考勤项目");
        c.failed = true;
        return c;
    }
    // A missing night shift item is a question to the clerk and not a failure, so failed is left
    // alone here.
    c.askNightShift = nightShift && !itemWithCode(items, kItemNightShift);
    for (const DayItem& i : items) {
        if (i.code == kItemSlip) {
            // A slip on a day without overtime ends the check at once. A slip not yet issued or an
            // offset without slips only adds its message, so several can be shown together.
            if (!matchText.contains(QStringLiteral("加班"))) {
                c.messages << QStringLiteral("当天无加班，不能签发调休单");
                c.failed = true;
                return c;
            }
            if (i.slipNumber.isEmpty()) {
                c.messages << QStringLiteral("调休单未签发，请核对");
                c.failed = true;
            }
        } else if (i.code == kItemOffset && i.offsetSlips.isEmpty()) {
            c.messages << QStringLiteral("未冲抵调休单，请核对");
            c.failed = true;
        }
    }
    return c;
}

// The open day must pass or the whole call is refused, while marked days that do not qualify are
// just skipped. Returns the IDs that were marked as processed.
std::vector<qint64> ConfirmDays(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk, qint64 openResultId,
                                const std::vector<qint64>& markedResultIds, const QDate& today)
{
    Transaction tx(db);
    RequireDaysWritable(db, sheet, clerk, today);
    // A day matched for another line is settled only once it is matched on the line holding it here.
    if (!ResultOfSheetLine(sheet, RequireDayResult(db, openResultId)))
        refuse(kNoResultMessage);
    if (DayHasNoItem(db, openResultId))
        refuse(QStringLiteral("请确定考勤项目"));
    std::vector<qint64> marked = distinctIds(markedResultIds);
    // The open day joins the marked ones here so that one check covers them all. It may occur
    // twice, which the map in resultsOf absorbs.
    std::vector<qint64> touched = marked;
    touched.push_back(openResultId);
    const std::map<qint64, DayResult> results = resultsOf(db, touched);
    RequireDaysOpen(db, staffDaysOf(results));
    const std::map<qint64, QSet<QString>> codes = ItemCodesOfDays(db, marked);
    std::vector<qint64> done;
    SqlStatement mark(db, QStringLiteral("UPDATE 考勤机数据匹配信息 SET 已处理 = 1 WHERE ID = ?"));
    for (qint64 id : marked) {
        const auto held = codes.find(id);
        const auto result = results.find(id);
        // The open day is left out of the loop because it is marked on its own afterwards, so it
        // appears once in the result, as the last entry.
        if (id == openResultId || held == codes.end() || held->second.isEmpty() || result == results.end() ||
            !ResultOfSheetLine(sheet, result->second))
            continue;  // a marked day without items, or not matched here, stays open
        mark.exec({id});
        done.push_back(id);
    }
    mark.exec({openResultId});
    done.push_back(openResultId);
    tx.commit();
    return done;
}

// ---- Attachments

std::vector<DayAttachment> LoadDayAttachments(Database& db, qint64 resultId)
{
    // The file contents are not read here, so that listing the attachments stays cheap.
    // DayAttachmentContent fetches a single one.
    std::vector<DayAttachment> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ID, 文件名 FROM 考勤机数据匹配信息附件 WHERE 匹配ID = ? ORDER BY ID"),
                                   {resultId}))
        out.push_back({r.integer(u"ID"), r.text(u"文件名")});
    return out;
}

qint64 AddDayAttachment(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk, qint64 resultId,
                        const QString& fileName, const QByteArray& content, const QDate& today)
{
    // Only the base name is kept, without surrounding blanks. Empty content and an empty name are
    // both refused before a transaction is opened.
    const QString name = AttachmentBaseName(fileName).trimmed();
    if (content.isEmpty())
        refuse(QStringLiteral("文件 %1 是空文件，不能作为附件").arg(name));
    if (name.isEmpty())
        refuse(QStringLiteral("请选择附件文件"));
    Transaction tx(db);
    RequireDaysWritable(db, sheet, clerk, today);
    // What the approvers of a closed sheet see with its day stays as they were sent it.
    const DayResult day = RequireDayResult(db, resultId);
    RequireDaysOpen(db, {{day.staffNo, day.day}});
    const qint64 id = db.insert(QStringLiteral("INSERT INTO 考勤机数据匹配信息附件 (匹配ID, 文件名, 文件) VALUES (?, ?, ?)"),
                                {resultId, name, content});
    tx.commit();
    return id;
}

void DeleteDayAttachment(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk, qint64 resultId,
                         qint64 attachmentId, const QDate& today)
{
    Transaction tx(db);
    RequireDaysWritable(db, sheet, clerk, today);
    // A result deleted since leaves its attachments on no day.
    if (const auto day = db.row(QStringLiteral("SELECT 工号, 考勤日期 FROM 考勤机数据匹配信息 WHERE ID = ?"), {resultId}))
        RequireDaysOpen(db, {{day->text(u"工号"), day->date(u"考勤日期")}});
    // Both IDs have to match, so an attachment of another day is not deleted by mistake. If it is
    // gone already, the statement simply affects no row.
    db.exec(QStringLiteral("DELETE FROM 考勤机数据匹配信息附件 WHERE ID = ? AND 匹配ID = ?"), {attachmentId, resultId});
    tx.commit();
}

std::optional<QVariant> DayAttachmentContent(Database& db, qint64 attachmentId)
{
    // An empty optional means that the attachment no longer exists, which is different from an
    // existing row whose file column holds no value.
    const auto r = db.row(QStringLiteral("SELECT 文件 FROM 考勤机数据匹配信息附件 WHERE ID = ?"), {attachmentId});
    if (!r)
        return std::nullopt;
    return r->value(u"文件");
}
