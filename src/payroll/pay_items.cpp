/*
 * Reads and writes pay items in 工资福利待遇, where a row without 终止日期 is the current one and a unique
 * index allows one current row per item. An amount changes either with history, by closing the
 * current row and inserting a successor, or in place, by overwriting it. The single-row functions
 * lock the row and can compare it with what a screen showed; the linked functions build on them to
 * carry a change into dependent items. PayItemBatch runs prepared statements row by row, while
 * PayItemBulk queues changes and sends them as sets in write(). Both leave the enclosing
 * transaction to their caller, since a failure can come after some rows have changed.
 */
#include "payroll/PayItems.h"

#include "payroll/PayrollRules.h"

#include "platform/Database.h"
#include "platform/TypedText.h"

#include <QSet>

namespace {

// The columns the record is read with, joined into each statement that reads it at compile time, so the
// statement texts stay fixed.
#define PAY_ITEM_COLUMNS "ID, 对应ID, 员工编号, 项目编号, 项目名称, 金额, 执行年月, 设置日期, 终止日期, 发放日期, 打印, 计税项, " \
    "显示项, 应发项, 参数项, 公式, 说明, 扣项, 备注, 顺序, 精度"

// Reads by column name, so each statement that feeds it has to select the whole of
// PAY_ITEM_COLUMNS.
PayItemRow payItemOf(const SqlRow& r)
{
    PayItemRow p;
    p.id = r.integer(u"ID");
    p.membership = r.integer(u"对应ID");
    p.staffNo = r.text(u"员工编号");
    p.code = r.text(u"项目编号");
    p.name = r.text(u"项目名称");
    // Null is remembered beside the number, so that a copied row is written back as null and not
    // as 0. The remark is treated the same way below.
    p.amountNull = r.isNull(u"金额");
    p.amount = r.number(u"金额");
    p.month = r.text(u"执行年月");
    p.setDate = r.date(u"设置日期");
    p.endDate = r.date(u"终止日期");
    p.payDay = static_cast<int>(r.integer(u"发放日期"));
    p.print = r.integer(u"打印") != 0;
    p.taxable = r.integer(u"计税项") != 0;
    p.shown = r.integer(u"显示项") != 0;
    p.gross = r.integer(u"应发项") != 0;
    p.parameter = r.integer(u"参数项") != 0;
    p.formula = r.text(u"公式");
    p.description = r.text(u"说明");
    p.deduction = r.integer(u"扣项") != 0;
    p.remarkNull = r.isNull(u"备注");
    p.remark = r.text(u"备注");
    p.order = static_cast<int>(r.integer(u"顺序"));
    p.precision = r.text(u"精度");
    return p;
}

std::vector<PayItemRow> payItemsOf(const std::vector<SqlRow>& rows)
{
    std::vector<PayItemRow> out;
    out.reserve(rows.size());
    for (const SqlRow& r : rows)
        out.push_back(payItemOf(r));
    return out;
}

// Optional texts are stored as null when empty, so the table does not mix nulls and empty strings
// for the same meaning.
QVariant payTextOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant payFlag(bool b)
{
    return b ? 1 : 0;
}

// Amounts keep the column's four decimals.
QVariant payAmountValue(double amount)
{
    return RoundHalfAway(amount, 4);
}

QVariant payRemarkValue(const QString& remark)
{
    return remark.isEmpty() ? QVariant() : QVariant(remark);
}

// Returns the ID of the new row. The values follow the column list by position, so a column added
// to one must be added at the same place in the other. An end date in the row is stored too; a
// caller that wants a current row has to clear it first.
qint64 insertPayItemRow(Database& db, const PayItemRow& p)
{
    try {
        return db.insert(
            QStringLiteral("INSERT INTO 工资福利待遇 (对应ID, 员工编号, 项目编号, 项目名称, 金额, 执行年月, 设置日期, 终止日期, "
                           "发放日期, 打印, 计税项, 显示项, 应发项, 参数项, 公式, 说明, 扣项, 备注, 顺序, 精度) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {p.membership, p.staffNo, p.code, payTextOrNull(p.name), p.amountNull ? QVariant() : payAmountValue(p.amount),
             p.month, p.setDate.isValid() ? QVariant(p.setDate) : QVariant(),
             p.endDate.isValid() ? QVariant(p.endDate) : QVariant(), p.payDay, payFlag(p.print), payFlag(p.taxable),
             payFlag(p.shown), payFlag(p.gross), payFlag(p.parameter), payTextOrNull(p.formula), payTextOrNull(p.description),
             payFlag(p.deduction), p.remarkNull ? QVariant() : QVariant(p.remark), p.order, payTextOrNull(p.precision)});
    } catch (const DbError& e) {
        // Only a clash with the unique index gets the message about an existing current record;
        // other database errors travel on unchanged.
        if (!e.isUniqueViolation())
            throw;
        throw AppError(QStringLiteral("工资项目[%1]已有当前记录，不能再添加。").arg(p.code));
    }
}

// The current row `id`, locked for the rest of the transaction; throws when it is no longer current.
PayItemRow lockCurrentPayItem(Database& db, qint64 id)
{
    // The condition on 终止日期 makes a row that was closed in the meantime look missing, so both
    // cases end in the same message.
    const auto r = db.row(QStringLiteral("SELECT " PAY_ITEM_COLUMNS " FROM 工资福利待遇 WHERE ID = ? AND 终止日期 IS NULL") +
                              db.forUpdate(),
                          {id});
    if (!r)
        throw AppError(kPayItemChangedMessage);
    return payItemOf(*r);
}

// The locked current row, refused unless it still holds the values a screen showed of it.
PayItemRow lockShownPayItem(Database& db, qint64 id, const std::optional<PayItemRow>& shown)
{
    PayItemRow row = lockCurrentPayItem(db, id);
    // Compares the fields an edit can overwrite, plus the set date, which each edit renews. The
    // null flags are compared as well, so a change from null to an empty remark counts as a
    // change. Without `shown` only the lock and the test for being current apply.
    if (shown && (row.amount != shown->amount || row.amountNull != shown->amountNull || row.month != shown->month ||
                  row.payDay != shown->payDay || row.remark != shown->remark || row.remarkNull != shown->remarkNull ||
                  row.setDate != shown->setDate))
        throw AppError(kPayItemChangedMessage);
    return row;
}

// Accepts ASCII digits only and refuses empty text. toInt alone would let a sign through, as in
// "+5".
bool allDigits(const QString& s)
{
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return !s.isEmpty();
}

} // namespace

std::vector<PayItemRow> CurrentPayItems(Database& db, qint64 membership)
{
    return payItemsOf(db.rows(QStringLiteral("SELECT " PAY_ITEM_COLUMNS " FROM 工资福利待遇 WHERE 对应ID = ? AND 终止日期 IS NULL "
                                         "ORDER BY 顺序, ID"),
                          {membership}));
}

// Unlike CurrentPayItems, this selects by month, so it goes through PayItemInForceSql and not the
// plain test for an open row. A month that cannot be parsed gives an empty list, not an error.
std::vector<PayItemRow> PayItemsInForce(Database& db, qint64 membership, const QString& month)
{
    const auto m = PayMonth::FromText(month);
    if (!m)
        return {};
    // The membership is put in first because its mark comes first in the statement; the same list
    // is then handed on for the marks of the month condition.
    SqlParams params{membership};
    const QString inForce = PayItemInForceSql(QStringLiteral("f"), *m, params);
    return payItemsOf(db.rows(QStringLiteral("SELECT " PAY_ITEM_COLUMNS " FROM 工资福利待遇 f WHERE f.对应ID = ? AND ") + inForce +
                                  QStringLiteral(" ORDER BY f.顺序, f.ID"),
                              params));
}

std::optional<PayItemRow> PayItemById(Database& db, qint64 id)
{
    const auto r = db.row(QStringLiteral("SELECT " PAY_ITEM_COLUMNS " FROM 工资福利待遇 WHERE ID = ?"), {id});
    if (!r)
        return std::nullopt;
    return payItemOf(*r);
}

// Closed rows are included, oldest set date first, so the last entry is the one set most recently.
std::vector<PayItemRow> PayItemHistory(Database& db, qint64 membership, const QString& code)
{
    return payItemsOf(db.rows(QStringLiteral("SELECT " PAY_ITEM_COLUMNS " FROM 工资福利待遇 WHERE 项目编号 = ? AND 对应ID = ? "
                                         "ORDER BY 设置日期, ID"),
                          {code, membership}));
}

// Returns the first problem found, or nothing when the edit is acceptable. The number beside the
// message tells which input is at fault: 1 the amount, 2 the month, 3 the pay day.
std::optional<PayItemEditCheck> CheckPayItemEdit(const QString& amountText, const QString& monthText,
                                                 const QString& payDayText, const QString& rowMonth)
{
    if (!ParseTypedNumber(amountText))
        return PayItemEditCheck{QStringLiteral("非法金额"), 1};
    const QString month = monthText.trimmed();
    // The first four characters are the year, so this also refuses year 0000 even where the month
    // itself parses.
    if (!PayMonth::FromText(month) || month.left(4).toInt() < 1)
        return PayItemEditCheck{QStringLiteral("执行年月非法"), 2};
    // This is a text comparison. It orders months correctly because the year comes first, provided
    // both texts use the same layout. The row's own month is accepted.
    if (rowMonth > month)
        return PayItemEditCheck{QStringLiteral("执行年月应该大于") + rowMonth, 2};
    const QString day = payDayText.trimmed();
    // The digit test comes first so that toInt only sees plain digits. "5" and "05" both pass as
    // 5, "29" and "0" fail the range, and "005" fails the length.
    if (!allDigits(day) || day.size() > 2 || day.toInt() < 1 || day.toInt() > 28)
        return PayItemEditCheck{QStringLiteral("非法发放日\r\n\r\n发放日不能大于28日或者为0"), 3};
    return std::nullopt;
}

// Expects texts that CheckPayItemEdit has accepted. It reports nothing itself: an unreadable
// amount or day becomes 0. The remark is left unset for the caller to fill.
PayItemEdit PayItemEditOf(const QString& amountText, const QString& monthText, const QString& payDayText)
{
    PayItemEdit e;
    e.amount = ParseTypedNumber(amountText).value_or(0);
    e.month = monthText.trimmed();
    e.payDay = payDayText.trimmed().toInt();
    return e;
}

// Changes an item with history and returns the ID of the successor. The old row gets the new
// month's first date as its end: an edit effective March 2024 closes it on 2024-03-01. Locking,
// closing and inserting share one transaction, so the item is not left without a current row if
// the insert is refused.
qint64 ChangePayItem(Database& db, qint64 id, const PayItemEdit& edit, const QDate& today,
                     const std::optional<PayItemRow>& shown)
{
    const auto newMonth = PayMonth::FromText(edit.month);
    if (!newMonth)
        throw AppError(QStringLiteral("执行年月非法"));
    const QDate end = newMonth->first;
    Transaction t(db);
    PayItemRow row = lockShownPayItem(db, id, shown);
    // Closed before the successor goes in: the unique index allows one current row per item.
    if (db.exec(QStringLiteral("UPDATE 工资福利待遇 SET 终止日期 = ? WHERE ID = ? AND 终止日期 IS NULL"), {end, id}) != 1)
        throw AppError(kPayItemChangedMessage);
    // The successor starts as a copy of the locked row, so name, formula, flags, order and
    // precision carry over. Only the fields assigned here differ.
    row.amount = edit.amount;
    row.amountNull = false;
    row.month = edit.month;
    row.setDate = today;
    row.endDate = QDate();
    row.payDay = edit.payDay;
    // The old remark is not inherited: an edit without a remark, or with an empty one, gives the
    // successor a null remark.
    row.remarkNull = !edit.remark || edit.remark->isEmpty();
    row.remark = row.remarkNull ? QString() : *edit.remark;
    const qint64 newId = insertPayItemRow(db, row);
    t.commit();
    return newId;
}

namespace {

// Overwrites the current row without leaving history: the ID stays and the earlier values are
// gone. The set date still moves to today, which lets a screen holding the older row notice the
// change through lockShownPayItem, unless it was set the same day with equal values.
void correctPayItem(Database& db, qint64 id, const std::optional<PayItemRow>& shown, const PayItemEdit& edit,
                    const QDate& today)
{
    if (!PayMonth::FromText(edit.month))
        throw AppError(QStringLiteral("执行年月非法"));
    Transaction t(db);
    lockShownPayItem(db, id, shown);
    // The remark is trimmed before the test for empty, so one made of blanks is stored as null.
    const int n = db.exec(QStringLiteral("UPDATE 工资福利待遇 SET 金额 = ?, 执行年月 = ?, 设置日期 = ?, 发放日期 = ?, 备注 = ? "
                                         "WHERE ID = ? AND 终止日期 IS NULL"),
                          {payAmountValue(edit.amount), edit.month, today, edit.payDay,
                           payRemarkValue(edit.remark.value_or(QString()).trimmed()), id});
    if (n != 1)
        throw AppError(kPayItemChangedMessage);
    t.commit();
}

} // namespace

// The row shown is required here, so the comparison with the stored values always takes place.
void CorrectPayItem(Database& db, const PayItemRow& shown, const PayItemEdit& edit, const QDate& today)
{
    correctPayItem(db, shown.id, shown, edit, today);
}

// Clearing the end date makes the inserted row current whatever the caller passed, and so subject
// to the one-current-row rule.
qint64 AddCurrentPayItem(Database& db, const PayItemRow& row)
{
    PayItemRow p = row;
    p.endDate = QDate();
    return insertPayItemRow(db, p);
}

// Copies the current rows to another membership and returns how many. Months, set dates and the
// staff number are taken over unchanged; only the membership differs, and new rows get IDs of
// their own. If the target already has a current row for one of the items, the whole copy is
// refused.
int CopyCurrentPayItems(Database& db, qint64 fromMembership, qint64 toMembership)
{
    Transaction t(db);
    std::vector<PayItemRow> rows = CurrentPayItems(db, fromMembership);
    for (PayItemRow& p : rows)
        p.membership = toMembership;
    AddCurrentPayItems(db, rows);
    t.commit();
    return int(rows.size());
}

// Adds the rows as a whole or not at all: a failure is thrown before the commit. The index of each
// row serves as its tag, so a tag of 0 or more in the result means failure. Row end dates are
// ignored, because the bulk insert does not write that column.
void AddCurrentPayItems(Database& db, const std::vector<PayItemRow>& rows)
{
    if (rows.empty())
        return;
    Transaction t(db);
    PayItemBulk bulk(db);
    for (size_t i = 0; i < rows.size(); ++i)
        bulk.Insert(int(i), rows[i]);
    if (const PayItemBulk::Failure failed = bulk.write(); failed.tag >= 0)
        throw AppError(failed.message.isEmpty() ? kPayItemChangedMessage : failed.message);
    t.commit();
}

namespace {

// The amount of the last item of the name, kept to four decimals; 0 when none bears it.
double lastAmountNamed(const std::vector<LinkedItem>& items, const QString& name)
{
    double found = 0;
    for (const LinkedItem& i : items)
        if (i.name == name)
            found = MoneyValue(i.amount);
    return found;
}

// Saves the chosen item, then the items LinkedRenewals derives from it, in one transaction, and
// returns each saved row with its index in `items`. In place, a typed 100.126 is stored as such
// but cascades as 100.13; with history the typed amount is passed on as it is. If any row was
// changed elsewhere, the exception leaves the whole set uncommitted.
std::vector<LinkedSaved> saveLinkedPayItems(Database& db, const std::vector<LinkedItem>& items, int chosen,
                                    const PayItemEdit& edit, const QDate& today, bool inPlace)
{
    if (chosen < 0 || chosen >= int(items.size()))
        throw AppError(QStringLiteral("请先选择要修改的工资项目！"));
    // The cascade works from the amount as the panel will show it: as typed, or stored with two decimals.
    const double shown = inPlace ? RoundHalfAway(RoundHalfAway(edit.amount, 4), 2) : edit.amount;
    std::vector<LinkedSaved> saved;
    Transaction t(db);
    // A correction keeps the row's ID, while a change yields a new one, so the row to read back
    // differs. Reading it back returns the values as stored, and it must exist because it was
    // written in this same transaction.
    const auto save = [&](int index, const PayItemEdit& e) {
        const LinkedItem& item = items[size_t(index)];
        const qint64 rowId = inPlace ? (correctPayItem(db, item.id, item.shown, e, today), item.id)
                                     : ChangePayItem(db, item.id, e, today, item.shown);
        saved.push_back({index, *PayItemById(db, rowId)});
    };
    save(chosen, edit);
    const QString trimmedRemark = edit.remark.value_or(QString()).trimmed();
    // The renewals are computed from the amounts in `items`, not from the database, so the order
    // in which rows are saved does not affect them.
    for (const LinkedRenewal& r : LinkedRenewals(items, chosen, shown)) {
        const qint64 id = items[size_t(r.index)].id;
        if (!PayItemById(db, id))
            continue;  // a row that is gone is passed over
        // Linked rows share the month and pay day of the edit but get their own amount. A remark
        // typed for a correction goes to them too; otherwise they carry the note that says which
        // item caused the change.
        PayItemEdit e = edit;
        e.amount = r.amount;
        e.remark = inPlace && !trimmedRemark.isEmpty() ? trimmedRemark : r.note;
        save(r.index, e);
    }
    t.commit();
    return saved;
}

} // namespace

// Works out which other items must follow a change and with what amounts, without writing
// anything. Only the seniority, additional and subtotal items set off a cascade. Each of them
// renews the total; the subtotal also renews post pay and bonus, which are worked out from it and
// the base item. A bad index or another item gives an empty list.
std::vector<LinkedRenewal> LinkedRenewals(const std::vector<LinkedItem>& items, int chosen, double newAmount)
{
    if (chosen < 0 || chosen >= int(items.size()))
        return {};
    const QString& name = items[size_t(chosen)].name;
    if (name != kSeniorityItem && name != kAdditionalItem && name != kSubtotalItem)
        return {};
    // The list still holds the chosen item's old amount, so the new one is put in its place in
    // whichever of the three sums below bears its name.
    const double changed = MoneyValue(newAmount);
    const double subtotal = name == kSubtotalItem ? changed : lastAmountNamed(items, kSubtotalItem);
    const double extra = name == kAdditionalItem ? changed : lastAmountNamed(items, kAdditionalItem);
    const double seniority = name == kSeniorityItem ? changed : lastAmountNamed(items, kSeniorityItem);
    const double base = lastAmountNamed(items, kBaseItem);
    const QString totalNote = name + QStringLiteral("变动自动修改合计工资");
    std::vector<LinkedRenewal> out;
    for (int i = 0; i < int(items.size()); ++i) {
        const QString& n = items[size_t(i)].name;
        if (n == kTotalPayItem)
            out.push_back({i, TotalPay(subtotal, extra, seniority), totalNote});
        else if (name == kSubtotalItem && n == kPostPayItem)
            out.push_back({i, PostPayPart(subtotal, base), QStringLiteral("小计工资变动自动修改岗位（职务）工资")});
        else if (name == kSubtotalItem && n == kBonusItem)
            out.push_back({i, BonusPart(subtotal, base), QStringLiteral("小计工资变动自动修改奖金")});
    }
    return out;
}

// Each affected item gets a successor row, so the returned rows have new IDs. A remark in the edit
// belongs to the chosen item only.
std::vector<LinkedSaved> ChangeLinkedPayItems(Database& db, const std::vector<LinkedItem>& items, int chosen,
                                              const PayItemEdit& edit, const QDate& today)
{
    return saveLinkedPayItems(db, items, chosen, edit, today, false);
}

std::vector<LinkedSaved> CorrectLinkedPayItems(Database& db, const std::vector<LinkedItem>& items, int chosen,
                                               const PayItemEdit& edit, const QDate& today)
{
    // The remark is trimmed up front, and a blank one becomes unset, so that the linked rows fall
    // back to their automatic notes.
    PayItemEdit e = edit;
    const QString trimmed = edit.remark.value_or(QString()).trimmed();
    e.remark = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    return saveLinkedPayItems(db, items, chosen, e, today, true);
}

// Reads the current rows of many memberships; an empty code means every item. Up to 2000
// memberships, or any number without a code, are read in chunks of 500, so 1200 take three queries
// of 500, 500 and 200. Rows are sorted by membership within a chunk, but chunks follow the order
// of the input.
std::vector<PayItemRow> CurrentPayItemsOf(Database& db, const std::vector<qint64>& memberships, const QString& code)
{
    std::vector<PayItemRow> out;
    constexpr size_t kChunk = 500;
    // Many memberships: one pass over the item's current rows, kept when they belong to one of them.
    if (!code.isEmpty() && memberships.size() > 4 * kChunk) {
        const QSet<qint64> wanted(memberships.begin(), memberships.end());
        db.forEach(QStringLiteral("SELECT " PAY_ITEM_COLUMNS " FROM 工资福利待遇 WHERE 项目编号 = ? AND 终止日期 IS NULL ORDER BY 对应ID, 顺序, ID"),
                   {code}, [&](const SqlRow& r) {
                       if (wanted.contains(r.integer(u"对应ID")))
                           out.push_back(payItemOf(r));
                   });
        return out;
    }
    for (size_t from = 0; from < memberships.size(); from += kChunk) {
        const size_t n = std::min(kChunk, memberships.size() - from);
        // Parameters are rebuilt for each chunk: first the memberships for the IN list, then the
        // code, matching the order of the marks.
        SqlParams params;
        for (size_t i = from; i < from + n; ++i)
            params << memberships[i];
        QString sql = QStringLiteral("SELECT " PAY_ITEM_COLUMNS " FROM 工资福利待遇 WHERE 终止日期 IS NULL AND 对应ID IN (") +
                      BoundList(qsizetype(n)) + u')';
        if (!code.isEmpty()) {
            sql += QStringLiteral(" AND 项目编号 = ?");
            params << code;
        }
        for (const SqlRow& r : db.rows(sql + QStringLiteral(" ORDER BY 对应ID, 顺序, ID"), params))
            out.push_back(payItemOf(r));
    }
    return out;
}

// The three statements are prepared once and run again for each row, which spares a batch from
// preparing the same text repeatedly.
struct PayItemBatch::Statements {
    SqlStatement close;
    SqlStatement setAmount;
    SqlStatement insert;
};

PayItemBatch::PayItemBatch(Database& db)
    : db_(db),
      s_(new Statements{
          SqlStatement(db, QStringLiteral("UPDATE 工资福利待遇 SET 终止日期 = ? WHERE ID = ? AND 终止日期 IS NULL")),
          SqlStatement(db, QStringLiteral("UPDATE 工资福利待遇 SET 金额 = ? WHERE ID = ? AND 终止日期 IS NULL")),
          SqlStatement(db, QStringLiteral("INSERT INTO 工资福利待遇 (对应ID, 员工编号, 项目编号, 项目名称, 金额, 执行年月, 设置日期, "
                                          "终止日期, 发放日期, 打印, 计税项, 显示项, 应发项, 参数项, 公式, 说明, 扣项, 备注, 顺序, 精度) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))})
{
}

// Defaulted here because the members of Statements are known only in this file.
PayItemBatch::~PayItemBatch() = default;

// False means no current row has this ID: it is gone or already closed. The caller decides whether
// that is an error.
bool PayItemBatch::Close(qint64 id, const QDate& end)
{
    return s_->close.exec({db_.bindable(end), id}) == 1;
}

// Does the same close and insert as ChangePayItem, but without a lock, a comparison or a
// transaction of its own. On false nothing was written. If the insert throws, the old row is
// already closed, so the caller must hold a transaction it can abandon.
bool PayItemBatch::Change(qint64 current, const PayItemRow& successor)
{
    const auto month = PayMonth::FromText(successor.month);
    if (!month)
        throw AppError(QStringLiteral("执行年月非法"));
    // Closed before the successor goes in: the unique index allows one current row per item.
    if (!Close(current, month->first))
        return false;
    Insert(successor);
    return true;
}

// Touches the amount alone; month, set date and remark stay, and no history is kept.
bool PayItemBatch::SetAmount(qint64 id, double amount)
{
    return s_->setAmount.exec({payAmountValue(amount), id}) == 1;
}

// The statement has a literal NULL for 终止日期, so the row goes in as current and p.endDate is
// ignored.
void PayItemBatch::Insert(const PayItemRow& p)
{
    try {
        s_->insert.exec({p.membership, p.staffNo, p.code, payTextOrNull(p.name),
                         p.amountNull ? QVariant() : payAmountValue(p.amount), p.month,
                         p.setDate.isValid() ? db_.bindable(p.setDate) : QVariant(), p.payDay, payFlag(p.print),
                         payFlag(p.taxable), payFlag(p.shown), payFlag(p.gross), payFlag(p.parameter),
                         payTextOrNull(p.formula), payTextOrNull(p.description), payFlag(p.deduction),
                         p.remarkNull ? QVariant() : QVariant(p.remark), p.order, payTextOrNull(p.precision)});
    } catch (const DbError& e) {
        if (!e.isUniqueViolation())
            throw;
        throw AppError(QStringLiteral("工资项目[%1]已有当前记录，不能再添加。").arg(p.code));
    }
}

// Only queues the change; the database is not touched before write(). The tag is the caller's own
// number for the change and must not be negative, because -1 stands for no failure.
void PayItemBulk::Close(int tag, qint64 id, const QDate& end)
{
    closes_.push_back({tag, id, end, 0});
}

// Both halves share one tag, so a failure of either points to the same change. The month is
// checked before queuing, so a bad one leaves neither half behind.
void PayItemBulk::Change(int tag, qint64 current, const PayItemRow& successor)
{
    const auto month = PayMonth::FromText(successor.month);
    if (!month)
        throw AppError(QStringLiteral("执行年月非法"));
    Close(tag, current, month->first);
    Insert(tag, successor);
}

void PayItemBulk::Insert(int tag, const PayItemRow& row)
{
    inserts_.emplace_back(tag, row);
}

void PayItemBulk::SetAmount(int tag, qint64 id, double amount)
{
    amounts_.push_back({tag, id, {}, amount});
}

namespace {

// The first entry whose row the UPDATE did not change (listed twice: changed for its first listing only).
int firstUnchanged(const std::vector<SqlRow>& changed, const auto& entries)
{
    // Each ID is used up by its first listing. With entries 7, 7 and 9 and changed rows 7 and 9,
    // the second 7 finds nothing left and its tag is returned.
    QSet<qint64> done;
    for (const SqlRow& r : changed)
        done.insert(r.integer(u"ID"));
    for (const auto& e : entries) {
        if (!done.contains(e.id))
            return e.tag;
        done.remove(e.id);
    }
    return -1;
}

} // namespace

// Sends the queued amounts, then the closes, then the inserts. A tag of -1 means success. An empty
// message means a row was no longer current; a filled one explains a refused insert. Updates
// already made stay in the transaction when a failure is returned, so the caller must not commit
// then.
PayItemBulk::Failure PayItemBulk::write()
{
    int failed = -1;
    // Keeps the lowest failing tag across both updates, so the caller hears of its earliest
    // change, whichever statement missed it.
    auto note = [&](int tag) {
        if (tag >= 0 && (failed < 0 || tag < failed))
            failed = tag;
    };
    if (!amounts_.empty()) {
        db_.createScratchTable(QStringLiteral("新工资福利金额"), QStringLiteral("ID INTEGER, 金额 NUMERIC(18,4)"));
        {
            // The inner block finishes the bulk load and ends its object before the UPDATE joins
            // the scratch table. The closes below follow the same pattern.
            BulkInsert rows(db_, QStringLiteral("新工资福利金额"), {QStringLiteral("ID"), QStringLiteral("金额")});
            for (const Entry& e : amounts_)
                rows.add({e.id, payAmountValue(e.amount)});
            rows.finish();
        }
        note(firstUnchanged(db_.rows(QStringLiteral("UPDATE 工资福利待遇 SET 金额 = s.金额 FROM 新工资福利金额 s "
                                                    "WHERE 工资福利待遇.ID = s.ID AND 工资福利待遇.终止日期 IS NULL "
                                                    "RETURNING 工资福利待遇.ID")),
                            amounts_));
    }
    if (!closes_.empty()) {
        db_.createScratchTable(QStringLiteral("结束工资福利待遇"), QStringLiteral("ID INTEGER, 终止日期 DATE"));
        {
            BulkInsert rows(db_, QStringLiteral("结束工资福利待遇"), {QStringLiteral("ID"), QStringLiteral("终止日期")});
            for (const Entry& e : closes_)
                rows.add({e.id, e.end});
            rows.finish();
        }
        // Closed before the successors go in: the unique index allows one current row per item.
        note(firstUnchanged(db_.rows(QStringLiteral("UPDATE 工资福利待遇 SET 终止日期 = s.终止日期 FROM 结束工资福利待遇 s "
                                                    "WHERE 工资福利待遇.ID = s.ID AND 工资福利待遇.终止日期 IS NULL "
                                                    "RETURNING 工资福利待遇.ID")),
                            closes_));
    }
    // Successors are held back once an update has missed a row: inserting one whose predecessor
    // was not closed here would add to a change made elsewhere.
    if (failed >= 0)
        return {failed, {}};
    if (!inserts_.empty()) {
        try {
            // This inner transaction confines a refused bulk insert. It ends uncommitted before
            // the handler runs, so the earlier updates survive and the row-by-row search can still
            // use the connection.
            Transaction savepoint(db_);
            // 终止日期 is left out of the columns, so no end date is written. The values below must
            // keep the order of this list.
            BulkInsert rows(db_, QStringLiteral("工资福利待遇"),
                            QStringLiteral("对应ID 员工编号 项目编号 项目名称 金额 执行年月 设置日期 发放日期 打印 计税项 显示项 应发项 "
                                           "参数项 公式 说明 扣项 备注 顺序 精度")
                                .split(u' '));
            for (const auto& [tag, p] : inserts_)
                rows.add({p.membership, p.staffNo, p.code, payTextOrNull(p.name),
                          p.amountNull ? QVariant() : payAmountValue(p.amount), p.month,
                          p.setDate.isValid() ? QVariant(p.setDate) : QVariant(), p.payDay, payFlag(p.print),
                          payFlag(p.taxable), payFlag(p.shown), payFlag(p.gross), payFlag(p.parameter),
                          payTextOrNull(p.formula), payTextOrNull(p.description), payFlag(p.deduction),
                          p.remarkNull ? QVariant() : QVariant(p.remark), p.order, payTextOrNull(p.precision)});
            rows.finish();
            savepoint.commit();
        } catch (const AppError&) {
            // Refused: one row at a time finds the change whose successor it was.
            PayItemBatch one(db_);
            // Rows ahead of the refused one do go in during this search; they disappear only when
            // the caller abandons its transaction.
            for (const auto& [tag, p] : inserts_) {
                try {
                    one.Insert(p);
                } catch (const AppError& e) {
                    return {tag, e.message()};
                }
            }
            // Reached when each row was accepted on its own, so no single change can be blamed and
            // the original error is passed on.
            throw;
        }
    }
    return {failed, {}};
}
