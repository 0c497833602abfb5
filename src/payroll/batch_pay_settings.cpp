/*
 * Applies bulk pay changes to a list of roster members: adjusting one item, computing daily wages,
 * adopting a pay structure or setting one up for members without any. The public runs at the end
 * go through runOverListed, which locks and checks the roster rows and then calls the matching
 * listed run. That run reads the current items, decides member by member, and writes items through
 * a PayItemBulk or roster rows through a scratch table. A member who does not qualify is skipped
 * with a reason and the rest go on; a failed write throws before the commit and names the member.
 */
#include "payroll/BatchPaySettings.h"

#include "payroll/EmployeePaySetup.h"
#include "payroll/PayItems.h"
#include "formulas/PayPrecision.h"
#include "payroll/PayrollRules.h"

#include "platform/Database.h"
#include "platform/Revision.h"
#include "platform/TypedText.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {

// Staff number and name as shown in messages; a member without a name appears by number alone,
// with no trailing blank.
QString batchMemberText(const BatchMember& m)
{
    return m.name.isEmpty() ? m.staffNo : m.staffNo + u' ' + m.name;
}

QString batchSkippedText(const BatchMember& m, const QString& why)
{
    return batchMemberText(m) + QStringLiteral("：") + why;
}

// A failure already naming its member.
class MemberFailure : public AppError {
public:
    using AppError::AppError;
};

// Ends the whole run, unlike batchSkippedText, which only reports one member. The throw leaves the
// caller before its commit, which is what lets the text say that nothing was saved.
[[noreturn]] void failFor(const BatchMember& m, const QString& why)
{
    throw MemberFailure(QStringLiteral("员工%1处理失败，本次调整未保存：%2").arg(batchMemberText(m), why));
}

// Keeps the listing's order and its duplicates; refuseChangedMembers sorts and thins its own copy.
std::vector<qint64> membershipsOf(const std::vector<BatchMember>& members)
{
    std::vector<qint64> ids;
    ids.reserve(members.size());
    for (const BatchMember& m : members)
        ids.push_back(m.membership);
    return ids;
}

// Runs `sql` (its IN list as %1) over the keys in chunks of bound values.
void forEachKeyChunk(Database& db, const QString& sql, const QVariantList& keys, const std::function<void(const SqlRow&)>& fn)
{
    constexpr qsizetype kChunk = 500;
    for (qsizetype from = 0; from < keys.size(); from += kChunk) {
        const qsizetype n = std::min(kChunk, keys.size() - from);
        db.forEach(sql.arg(BoundList(n)), keys.mid(from, n), fn);
    }
}

// Under the listed memberships' locks, taken in 对应ID order: each still stands for the employee and (with
// checkStructure) on the structure listed. A membership gone fails the run by the member's name later.
void refuseChangedMembers(Database& db, const std::vector<BatchMember>& members, bool checkStructure)
{
    // Sorting before chunking keeps the lock order ascending across chunks as well as inside one,
    // so two runs over overlapping lists do not wait for each other in opposite orders. Duplicates
    // go because one lock per row is enough.
    std::vector<qint64> ids = membershipsOf(members);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    QVariantList keys;
    for (qint64 id : ids)
        keys << id;
    struct Stored {
        QString staffNo, structure;
        QDate end;
    };
    QHash<qint64, Stored> stored;
    forEachKeyChunk(db, QStringLiteral("SELECT 对应ID, 员工编号, 工资结构, 终止日期 FROM 工资单类型对应员工 WHERE 对应ID IN (%1) ORDER BY 对应ID") +
                            db.forUpdate(),
                    keys, [&](const SqlRow& r) {
                        stored.insert(r.integer(u"对应ID"), {r.text(u"员工编号"), r.text(u"工资结构"), r.date(u"终止日期")});
                    });
    QStringList changed;
    // Walks the original list, not the sorted ids, so the message names members in listing order.
    // All changed members are gathered before the throw, so the user sees them together.
    for (const BatchMember& m : members) {
        const auto it = stored.constFind(m.membership);
        if (it != stored.constEnd() &&
            (it->staffNo != m.staffNo || it->end != m.end || (checkStructure && it->structure != m.structure)))
            changed << batchMemberText(m);
    }
    if (!changed.isEmpty())
        throw AppError(ListedRowsChangedMessage(kBatchMembersChangedHead, changed));
}

// A run over listed members: they are checked under their locks, and the run reads and writes in the
// same transaction.
BatchOutcome runOverListed(Database& db, const std::vector<BatchMember>& members, const std::function<BatchOutcome()>& run,
                           bool checkStructure = true)
{
    // With nobody to lock, the run is still called, because some runs check their input before
    // they look at the list: a faulty wage formula is refused even for an empty one.
    if (members.empty())
        return run();
    Transaction t(db);
    refuseChangedMembers(db, members, checkStructure);
    BatchOutcome out = run();
    t.commit();
    return out;
}

// Current rows by membership (one per item: the schema keeps one current row per item).
using ItemsByMember = QHash<qint64, std::vector<PayItemRow>>;
// Groups the rows by roster row; callers leave `code` empty to get all items of a member. A
// membership without rows gets no entry, so lookups go through itemsOf.
ItemsByMember currentItemsByMember(Database& db, const std::vector<qint64>& ids, const QString& code = {})
{
    ItemsByMember out;
    out.reserve(qsizetype(ids.size()));
    for (PayItemRow& r : CurrentPayItemsOf(db, ids, code))
        out[r.membership].push_back(std::move(r));
    return out;
}

// itemsOf returns a reference, so its empty answer needs an object that outlives the call.
const std::vector<PayItemRow> kNoItems;

// The reference points into the hash and holds only while the hash is neither changed nor
// destroyed.
const std::vector<PayItemRow>& itemsOf(const ItemsByMember& items, qint64 membership)
{
    const auto it = items.constFind(membership);
    return it == items.constEnd() ? kNoItems : *it;
}

// Gives nullptr when the member lacks the item. The pointer is into `items`, so that vector must
// stay untouched while it is used.
const PayItemRow* findItem(const std::vector<PayItemRow>& items, const QString& code)
{
    for (const PayItemRow& r : items)
        if (r.code == code)
            return &r;
    return nullptr;
}

// Sums the stored amounts of the rows that count towards gross pay, deductions negative; no
// formula is evaluated. Gross rows of 5000 and 300, the second a deduction, give 4700, and a row
// not marked gross adds nothing.
double storedGross(const std::vector<PayItemRow>& items)
{
    double g = 0;
    for (const PayItemRow& r : items)
        if (r.gross)
            g += r.deduction ? -r.amount : r.amount;
    return g;
}

// A limit of 0 means no limit, so a result cannot be capped at exactly 0. The lower limit is
// applied last and wins if the two cross: with upper 100 and lower 200, 150 becomes 100 and then
// 200.
double applyResultLimits(double a, const SingleItemAdjustment& s)
{
    if (s.upper != 0 && a > s.upper)
        a = s.upper;
    if (s.lower != 0 && a < s.lower)
        a = s.lower;
    return a;
}

QString lineFormulaText(const StructureLine& l)
{
    return l.formula.trimmed();
}

// A line without a precision counts as “分”. PayItemRowOfLine uses the same default, so a row built
// from a line does not differ from that line when takeLineSettings compares them later.
QString linePrecision(const StructureLine& l)
{
    return l.precision.isEmpty() ? QStringLiteral("分") : l.precision;
}

// The line's settings over a member's row; false when nothing differs.
bool takeLineSettings(PayItemRow& r, const StructureLine& l)
{
    const PayItemRow before = r;
    r.payDay = l.payDay.value_or(0);
    r.shown = l.shown;
    r.taxable = l.taxed;
    r.deduction = l.deduction;
    r.gross = l.gross;
    r.parameter = l.parameter;
    r.formula = lineFormulaText(l);
    r.precision = linePrecision(l);
    r.order = l.order;
    return before.payDay != r.payDay || before.shown != r.shown || before.taxable != r.taxable ||
           before.deduction != r.deduction || before.gross != r.gross || before.parameter != r.parameter ||
           before.formula.trimmed() != r.formula || before.precision != r.precision || before.order != r.order;
}

QString laterRowText(const PayItemRow& r)
{
    return QStringLiteral("工资项目[%1]的当前记录自%2起执行，晚于新标准执行年月").arg(r.code, r.month);
}

QString setLaterRowText(const PayItemRow& r)
{
    return QStringLiteral("工资项目[%1]的当前记录于%2设置，晚于新标准执行年月，不能在设置之前结束")
        .arg(r.code, r.setDate.toString(QStringLiteral("yyyy-MM-dd")));
}

// Runs a member's writes, counted as changed; an AppError fails the run naming him.
void changeMember(BatchOutcome& out, const BatchMember& m, const std::function<void()>& writes)
{
    try {
        // MemberFailure derives from AppError, so its handler must come first; otherwise a message
        // that already names the member would be wrapped in a second one.
        writes();
    } catch (const MemberFailure&) {
        throw;
    } catch (const AppError& e) {
        failFor(m, e.message());
    }
    ++out.changed;
    out.done.push_back(m.membership);
}

// Sets the structure text on the roster rows of the adopting members in one UPDATE joined to a scratch table
// of them (unsetOnly: only rows still without a structure); the memberships it changed.
QSet<qint64> setRosterStructure(Database& db, const QString& scratch, const std::vector<BatchMember>& members,
                                const std::vector<size_t>& adopting, const QString& structureText, bool unsetOnly)
{
    db.createScratchTable(scratch, QStringLiteral("对应ID INTEGER"));
    {
        // The inner scope ends the bulk insert before the UPDATE reads the table it fills.
        BulkInsert rows(db, scratch, {QStringLiteral("对应ID")});
        for (size_t k : adopting)
            rows.add({members[k].membership});
        rows.finish();
    }
    QSet<qint64> changed;
    for (const SqlRow& r : db.rows(QStringLiteral("UPDATE 工资单类型对应员工 SET 工资结构 = ? WHERE 对应ID IN (SELECT 对应ID FROM ") +
                                       scratch + u')' +
                                       (unsetOnly ? QStringLiteral(" AND (工资结构 IS NULL OR 工资结构 = '')") : QString()) +
                                       QStringLiteral(" RETURNING 对应ID"),
                                   {structureText}))
        changed.insert(r.integer(u"对应ID"));
    return changed;
}

// Writes the batch; the member that failed first, the roster's (rosterFailure, -1 for none) or the batch's,
// fails the run.
void writeBatch(PayItemBulk& batch, const std::vector<BatchMember>& members, int rosterFailure,
                const QString& rosterMessage)
{
    const PayItemBulk::Failure failed = batch.write();
    if (rosterFailure >= 0 && (failed.tag < 0 || rosterFailure < failed.tag))
        failFor(members[size_t(rosterFailure)], rosterMessage);
    if (failed.tag >= 0)
        failFor(members[size_t(failed.tag)], failed.message.isEmpty() ? kPayItemChangedMessage : failed.message);
}

} // namespace

// A fresh row taking everything from the line, the amount included; takeLineSettings, by contrast,
// leaves the amount of an existing row. Both must be extended together when a line gains a
// setting, or a new row and an updated one would differ. A line without a pay day gives 0.
PayItemRow PayItemRowOfLine(qint64 membership, const QString& staffNo, const StructureLine& l, const QString& month,
                            const QDate& setOn)
{
    PayItemRow r;
    r.membership = membership;
    r.staffNo = staffNo;
    r.code = l.code;
    r.name = l.name;
    r.amount = l.amount;
    r.month = month;
    r.setDate = setOn;
    r.payDay = l.payDay.value_or(0);
    r.shown = l.shown;
    r.taxable = l.taxed;
    r.gross = l.gross;
    r.parameter = l.parameter;
    r.deduction = l.deduction;
    r.formula = l.formula.trimmed();
    r.precision = (l.precision.isEmpty() ? QStringLiteral("分") : l.precision);
    r.order = l.order;
    return r;
}

// Accepts surrounding blanks, so callers trim the text again before they store or compare it. Once
// this is true, PayMonth::FromText on the trimmed text can be dereferenced without another check.
bool ValidStartMonth(const QString& text)
{
    const auto m = PayMonth::FromText(text.trimmed());
    return m && m->first.year() >= 1;
}

// ---- One item adjusted

std::optional<QString> CheckConditionalAdjustment(const SingleItemAdjustment& a)
{
    switch (a.basis) {
    case AdjustBasis::Units:
        // unitsBy is optional so that “nothing chosen yet” stays distinct from a chosen value.
        if (!a.unitsBy)
            return QStringLiteral("请选择是否按工龄或服务年限等调整");
        return std::nullopt;
    case AdjustBasis::Percentage:
        if (a.reference.isEmpty())
            return QStringLiteral("请选择计算的项目");
        if (a.reference == QStringLiteral("最低标准") && a.minimum == 0)
            return QStringLiteral("请输入最低标准");
        if (a.reference == QStringLiteral("最高标准") && a.maximum == 0)
            return QStringLiteral("请输入最高标准");
        // Crossed bounds matter only when one of them is going to be applied, so they pass while
        // both switches are off.
        if (a.maximum < a.minimum && (a.raiseToMinimum || a.capAtMaximum))
            return QStringLiteral("最低标准不能大于最高标准");
        if (a.percent == 0)
            return QStringLiteral("您没有输入调整的比例值");
        return std::nullopt;
    case AdjustBasis::FixedSum:
        if (a.fixedSum == 0)
            return QStringLiteral("请输入增减金额");
        return std::nullopt;
    }
    return std::nullopt;
}

// Works from its arguments alone, without the database. No value means that the member does not
// meet the condition, and the run then skips him; this is not the same as an amount of 0. Rounding
// comes once, at the end, after any limits.
std::optional<double> ComputeAdjustedAmount(const SingleItemAdjustment& a, double present, const AdjustmentFacts& f,
                                            const QDate& today)
{
    const double base = a.fixedBase ? a.baseAmount : present;
    double amount = 0;
    switch (a.basis) {
    case AdjustBasis::Units: {
        const QString by = a.unitsBy.value_or(QString());
        double units = 0;
        if (by == QStringLiteral("工龄") || by == QStringLiteral("服务年限")) {
            const QDate from = by == QStringLiteral("工龄") ? f.workStart : f.joined;
            if (!from.isValid())
                return std::nullopt;
            // Counts calendar years, not completed ones: from December 2020 to January 2024 is 4.
            // At 50 per unit on a base of 3000 that gives 3200, or 3100 with an upper limit of
            // 3100. A missing date has already ended the computation.
            units = today.year() - from.year();
        } else if (f.gradeNull) {
            if (by != QStringLiteral("无"))
                return std::nullopt;
            units = 1;
        } else {
            if (f.skillGrade != by)
                return std::nullopt;
            units = 1;
        }
        amount = applyResultLimits(units * a.perUnit + base, a);
        break;
    }
    case AdjustBasis::Percentage: {
        // The five sources differ only in where the reference figure comes from; text that is none
        // of the four fixed words means a pay item, whose amount the caller has put in
        // referenceItem.
        double r = 0;
        if (a.reference == QStringLiteral("应发工资额"))
            r = f.gross;
        else if (a.reference == QStringLiteral("上年度月平均工资"))
            r = f.lastYearAverage;
        else if (a.reference == QStringLiteral("最低标准"))
            r = a.minimum;
        else if (a.reference == QStringLiteral("最高标准"))
            r = a.maximum;
        else
            r = f.referenceItem;
        // These bounds act on the reference figure, before the percentage; applyResultLimits acts
        // on the result. A reference of 1500 raised to a minimum of 2000 gives, at 10 percent on a
        // base of 3000, 3200 instead of 3150. A bound of 0 is not applied.
        if (a.raiseToMinimum && a.minimum != 0 && r < a.minimum)
            r = a.minimum;
        if (a.capAtMaximum && a.maximum != 0 && r > a.maximum)
            r = a.maximum;
        amount = applyResultLimits(a.percent * r / 100 + base, a);
        break;
    }
    case AdjustBasis::FixedSum:
        // Adds the sum to the item's stored amount; the chosen base and the result limits play no
        // part for this basis.
        amount = a.fixedSum + f.presentAgain;
        break;
    }
    return RoundToPrecision(amount, a.precision);
}

// Sets one item's amount for the members who have it. With keepHistory the present row gives way
// to a new one from the given month; without it the amount is overwritten in place and the month
// is not looked at, which is why only the first case validates it.
static BatchOutcome RunSingleItemAdjustmentListed(Database& db, const std::vector<BatchMember>& members,
                                     const SingleItemAdjustment& a, const QDate& today)
{
    BatchOutcome out;
    if (members.empty())
        return out;
    if (a.keepHistory && !ValidStartMonth(a.month))
        throw AppError(kBadStartMonthMessage);
    const std::vector<qint64> ids = membershipsOf(members);
    // Filtered to one item, so a member has at most one row here and the loop can take the front
    // one.
    const ItemsByMember present = currentItemsByMember(db, ids, a.itemCode);

    // What the conditions read, each in one pass.
    QHash<QString, AdjustmentFacts> staff;
    ItemsByMember all;
    ItemsByMember reference;
    // Only the Units basis needs dates and grade from the staff file, so the other bases leave
    // `staff` empty and work from default facts.
    if (!a.direct && a.basis == AdjustBasis::Units) {
        QVariantList keys;
        for (const BatchMember& m : members)
            keys << m.staffNo;
        forEachKeyChunk(db, QStringLiteral("SELECT 工号, 参加工作日期, 入职日期, 技能等级 FROM 员工档案 WHERE 工号 IN (%1)"), keys,
                     [&](const SqlRow& r) {
                         AdjustmentFacts& f = staff[r.text(u"工号")];
                         f.workStart = r.date(u"参加工作日期");
                         f.joined = r.date(u"入职日期");
                         f.gradeNull = r.isNull(u"技能等级");
                         f.skillGrade = r.text(u"技能等级");
                     });
    }
    const bool percentage = !a.direct && a.basis == AdjustBasis::Percentage;
    if (percentage && a.reference == QStringLiteral("应发工资额"))
        all = currentItemsByMember(db, ids);
    const QString referenceCode = CodeBeforeBlank(a.reference);
    // The four words excluded here are the ones ComputeAdjustedAmount handles by name. A new fixed
    // word has to be added in both places, or it would be looked up as an item code.
    const bool itemReference = percentage && a.reference != QStringLiteral("应发工资额") &&
                               a.reference != QStringLiteral("上年度月平均工资") && a.reference != QStringLiteral("最低标准") &&
                               a.reference != QStringLiteral("最高标准");
    if (itemReference)
        reference = currentItemsByMember(db, ids, referenceCode);

    Transaction t(db);
    PayItemBulk batch(db);
    for (size_t k = 0; k < members.size(); ++k) {
        const BatchMember& m = members[k];
        const std::vector<PayItemRow>& items = itemsOf(present, m.membership);
        if (items.empty()) {
            out.skipped << batchSkippedText(m, QStringLiteral("没有工资项目[%1]").arg(a.itemCode));
            continue;
        }
        const PayItemRow& row = items.front();
        // A direct amount is written as given: no condition, limit or rounding touches it.
        double amount = a.directAmount;
        if (!a.direct) {
            // value() hands out a copy, so filling in this member's figures leaves the hash as
            // read.
            AdjustmentFacts f = staff.value(m.staffNo);
            f.gross = storedGross(itemsOf(all, m.membership));
            const std::vector<PayItemRow>& ref = itemsOf(reference, m.membership);
            // A member without the reference item is computed with 0, not skipped.
            f.referenceItem = ref.empty() ? 0 : ref.front().amount;
            f.presentAgain = row.amount;
            f.lastYearAverage = m.lastYearAverage;
            const auto computed = ComputeAdjustedAmount(a, row.amount, f, today);
            if (!computed) {
                out.skipped << batchSkippedText(m, QStringLiteral("不符合调整条件"));
                continue;
            }
            amount = *computed;
        }
        // A new row cannot start before the one it replaces; the same month is allowed. The months
        // are compared as text, which orders them correctly as long as both are written year first
        // in the same fixed-width form.
        if (a.keepHistory && row.month > a.month.trimmed()) {
            out.skipped << batchSkippedText(m, laterRowText(row));
            continue;
        }
        changeMember(out, m, [&] {
            if (a.keepHistory) {
                // Starts from a copy so that settings other than amount, month and set date carry
                // over. amountNull must be cleared, or a row that had no amount would still be
                // marked as having none.
                PayItemRow next = row;
                next.amount = amount;
                next.amountNull = false;
                next.month = a.month.trimmed();
                next.setDate = today;
                batch.Change(int(k), row.id, next);
            } else {
                batch.SetAmount(int(k), row.id, amount);
            }
        });
    }
    // This run does not touch roster rows, so there is no roster failure to weigh against the
    // batch's.
    writeBatch(batch, members, -1, {});
    t.commit();
    return out;
}

// ---- Daily wage

namespace {

bool isWageFormulaOperator(QChar c)
{
    return c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'(' || c == u')';
}

bool isWageFormulaBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Supplies the figures for item tokens by position. A slot outside the list reads as 0 and the
// read does not fail. It holds a reference, so the vector must outlive the reader.
class WageAmountReader : public OperandReader {
public:
    explicit WageAmountReader(const std::vector<double>& amounts) : amounts_(amounts) {}
    bool ReadOperand(int slot, double& value, FormulaError&) const override
    {
        value = slot >= 0 && size_t(slot) < amounts_.size() ? amounts_[size_t(slot)] : 0;
        return true;
    }

private:
    const std::vector<double>& amounts_;
};

} // namespace

// Splits the text into tokens and compiles them once, so that one formula can be evaluated for
// many members. An item token carries its index in `names`, and Evaluate reads the same index in
// `amounts`, so both lists must keep one order. The first error stops the work and is kept in
// error_ with a position counted from 1.
DailyWageFormula::DailyWageFormula(const QString& text, const QStringList& names, const QStringList& codes)
{
    Q_UNUSED(codes);
    if (text.trimmed().isEmpty()) {
        empty_ = true;
        return;
    }
    std::vector<FormulaToken> tokens;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (isWageFormulaBlank(c)) {
            ++i;
            continue;
        }
        // The longest name that starts here: a name inside a longer one never takes its place.
        int best = -1;
        qsizetype bestLength = 0;
        for (int k = 0; k < names.size(); ++k) {
            const QString& name = names[k];
            // Names are tried before digits and operators, so an item name may begin with or
            // contain them. The strict comparison means that an empty name never matches and that,
            // of two equal names, the first is taken. With names AB and ABC, the text “ABC/2”
            // yields ABC, not AB followed by a stray C.
            if (name.size() > bestLength && QStringView(text).mid(i).startsWith(name)) {
                best = k;
                bestLength = name.size();
            }
        }
        FormulaToken t;
        t.position = int(i) + 1;
        if (best >= 0) {
            t.kind = TokenKind::Item;
            t.text = QString::number(best);
            i += bestLength;
        } else if (c.isDigit() || c == u'.') {
            qsizetype j = i;
            // Takes the whole run of digits and points, so “1.2.3” is reported as one bad number
            // instead of being split into several.
            while (j < n && (text[j].isDigit() || text[j] == u'.'))
                ++j;
            bool ok = false;
            t.kind = TokenKind::Number;
            t.text = text.mid(i, j - i);
            t.number = t.text.toDouble(&ok);
            if (!ok) {
                error_ = {QString(), 1, t.position, QStringLiteral("数字“%1”不正确").arg(t.text)};
                return;
            }
            i = j;
        } else if (isWageFormulaOperator(c)) {
            t.kind = c == u'+' ? TokenKind::Plus : c == u'-' ? TokenKind::Minus : c == u'*' ? TokenKind::Star
                   : c == u'/' ? TokenKind::Slash : c == u'(' ? TokenKind::LParen : TokenKind::RParen;
            t.text = c;
            ++i;
        } else {
            // Collects the unknown word up to the next blank, operator, digit or point, only so
            // that the message can quote it.
            qsizetype j = i;
            while (j < n && !isWageFormulaBlank(text[j]) && !isWageFormulaOperator(text[j]) && !text[j].isDigit() && text[j] != u'.')
                ++j;
            error_ = {QString(), 1, t.position, QStringLiteral("“%1”不是应发工资或本工资结构的工资项目").arg(text.mid(i, j - i))};
            return;
        }
        tokens.push_back(std::move(t));
    }
    // The token's text is the index written above, so binding an item to its slot is only a
    // conversion back to a number.
    const OperandBinder bind = [](const FormulaToken& token, FormulaError&) { return token.text.toInt(); };
    ScriptProgram::Compile(tokens, 0, tokens.size(), ScriptProgram::Level::Arithmetic, bind, program_, error_);
}

// A blank formula is valid and gives 0; a formula that did not compile returns its stored error.
// Other failures depend on the member's figures, so they can hit one member and not the next.
bool DailyWageFormula::Evaluate(const std::vector<double>& amounts, double& value, FormulaError& error) const
{
    if (!ok()) {
        error = error_;
        return false;
    }
    if (empty_) {
        value = 0;
        return true;
    }
    WageAmountReader reader(amounts);
    return program_.Evaluate(&reader, value, error);
}

// Builds the two parallel lists that fix the slots: slot 0 is gross pay, which has no item code,
// and the structure's lines follow from slot 1 in their given order.
DailyWageNames DailyWageNamesOf(const std::vector<StructureLine>& lines)
{
    DailyWageNames d;
    d.names << kGrossPayName;
    d.codes << QString();
    for (const StructureLine& l : lines) {
        d.names << l.name;
        d.codes << l.code;
    }
    return d;
}

static BatchOutcome RunDailyWageListed(Database& db, const std::vector<BatchMember>& members, const QString& formulaText,
                          const std::vector<StructureLine>& lines)
{
    BatchOutcome out;
    const DailyWageNames names = DailyWageNamesOf(lines);
    const DailyWageFormula formula(formulaText, names.names, names.codes);
    // Checked before the empty list, and before any member is looked at, because a formula that
    // does not compile concerns the whole run.
    if (!formula.ok())
        throw AppError(QStringLiteral("日工资计算公式有误，未计算：") + formula.error().Text());
    if (members.empty())
        return out;
    const ItemsByMember items = currentItemsByMember(db, membershipsOf(members));

    Transaction t(db);
    // One buffer serves all members. Slot 0 and the item slots are overwritten for each of them,
    // with 0 for an item he lacks, so no figure carries over from the member before.
    std::vector<double> amounts(size_t(names.names.size()), 0.0);
    std::vector<size_t> computed;     // the members whose daily wage is written
    QHash<qint64, double> wageOf;      // per roster row its wage (a row listed twice: the last one)
    for (size_t n = 0; n < members.size(); ++n) {
        const BatchMember& m = members[n];
        const std::vector<PayItemRow>& mine = itemsOf(items, m.membership);
        amounts[0] = storedGross(mine);
        for (int k = 1; k < names.codes.size(); ++k) {
            const PayItemRow* it = findItem(mine, names.codes[k]);
            amounts[size_t(k)] = it ? it->amount : 0;
        }
        double value = 0;
        FormulaError error;
        // Only this member is skipped when his figures cannot be evaluated; his stored wage stays
        // as it was.
        if (!formula.Evaluate(amounts, value, error)) {
            out.skipped << batchSkippedText(m, error.Text());
            continue;
        }
        computed.push_back(n);
        wageOf.insert(m.membership, value);
        // Counted before the UPDATE below. That is sound because a roster row found missing
        // afterwards throws, and the outcome is then never returned.
        ++out.changed;
        out.done.push_back(m.membership);
    }
    // All wages by one UPDATE joined to them; a roster row gone fails its member.
    if (!computed.empty()) {
        db.createScratchTable(QStringLiteral("新日工资"), QStringLiteral("对应ID INTEGER, 日工资 NUMERIC(18,4)"));
        {
            BulkInsert rows(db, QStringLiteral("新日工资"), {QStringLiteral("对应ID"), QStringLiteral("日工资")});
            // Filled from the hash, not the list, so a roster row appears once in the scratch
            // table; two source rows for one target would leave open which wage is taken.
            for (auto it = wageOf.constBegin(); it != wageOf.constEnd(); ++it)
                rows.add({it.key(), it.value()});
            rows.finish();
        }
        QSet<qint64> changed;
        for (const SqlRow& r : db.rows(QStringLiteral("UPDATE 工资单类型对应员工 SET 日工资 = s.日工资 FROM 新日工资 s "
                                                      "WHERE 工资单类型对应员工.对应ID = s.对应ID RETURNING 工资单类型对应员工.对应ID")))
            changed.insert(r.integer(u"对应ID"));
        for (size_t n : computed)
            if (!changed.contains(members[n].membership))
                failFor(members[n], QStringLiteral("该员工的工资单类型对应记录已不存在"));
    }
    t.commit();
    return out;
}

// `shown` is the formula the user saw when editing. Exactly one updated row means success;
// otherwise a second query tells a deleted structure from a formula changed in the meantime. An
// empty formula is stored as NULL.
void SaveDailyWageFormula(Database& db, qint64 structureId, const QString& shown, const QString& formula)
{
    if (UpdateShownRow(db, QStringLiteral("工资结构"),
                       {SavedColumn::shown(QStringLiteral("日工资计算公式"), formula.isEmpty() ? QVariant() : QVariant(formula), shown)},
                       QStringLiteral("ID = ?"), {structureId}) == 1)
        return;
    if (db.scalar(QStringLiteral("SELECT ID FROM 工资结构 WHERE ID = ?"), {structureId}).isNull())
        throw AppError(QStringLiteral("该工资结构已不存在，公式未保存。"));
    throw AppError(kDailyWageFormulaChangedMessage);
}

// A structure without a formula gives an empty text, which DailyWageFormula treats as a wage of 0.
QString ReadDailyWageFormula(Database& db, qint64 structureId)
{
    return db.scalar(QStringLiteral("SELECT 日工资计算公式 FROM 工资结构 WHERE ID = ?"), {structureId}).toString();
}

// ---- Adopting a structure

std::vector<StructureLine> CurrentStructureLines(Database& db, qint64 structureId)
{
    QSet<qint64> current;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ID FROM 工资结构明细 WHERE 结构ID = ? AND 终止日期 IS NULL"), {structureId}))
        current.insert(r.integer(u"ID"));
    std::vector<StructureLine> lines = ReadStructureLines(db, structureId);
    std::erase_if(lines, [&](const StructureLine& l) { return !current.contains(l.id); });
    return lines;
}

// Moves members to the structure from the start month. With `keep`, items also found in the
// structure retain their amounts and take the line's settings, and items outside it end. Without
// it, all current items end and the lines come in with their own amounts. A structure without
// current lines is refused, since adopting it would leave members with no items.
static BatchOutcome AdoptStructureListed(Database& db, const std::vector<BatchMember>& members, qint64 structureId,
                            const QString& structureText, bool keep, const QString& month, const QDate& today)
{
    const std::vector<StructureLine> lines = CurrentStructureLines(db, structureId);
    if (lines.empty())
        throw AppError(kStructureWithoutLinesMessage);
    BatchOutcome out;
    if (members.empty())
        return out;
    if (!ValidStartMonth(month))
        throw AppError(kBadStartMonthMessage);
    const QString start = month.trimmed();
    const auto first = PayMonth::FromText(start)->first;
    const ItemsByMember items = currentItemsByMember(db, membershipsOf(members));

    QSet<QString> lineCodes;
    for (const StructureLine& l : lines)
        lineCodes.insert(l.code);

    Transaction t(db);
    PayItemBulk batch(db);
    std::vector<size_t> adopting;  // the members whose roster row takes the structure
    for (size_t k = 0; k < members.size(); ++k) {
        const BatchMember& m = members[k];
        const int tag = int(k);
        const std::vector<PayItemRow>& mine = itemsOf(items, m.membership);
        // The rows this member's change ends; one that starts after the month cannot end before it.
        const auto ends = [&](const PayItemRow& r) {
            if (!keep)
                return true;
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const StructureLine& l) { return l.code == r.code; });
            PayItemRow copy = r;
            return line == lines.end() || takeLineSettings(copy, *line);
        };
        // One reason per member is enough, so a later offending row replaces the text of an
        // earlier one.
        QString later;
        for (const PayItemRow& r : mine)
            if (r.month > start && ends(r))
                later = laterRowText(r);
            else if (r.setDate >= first.addMonths(1) && ends(r))
                later = setLaterRowText(r);
        if (!later.isEmpty()) {
            out.skipped << batchSkippedText(m, later);
            continue;
        }
        // A row ends on the first of the new month, or on the day it was set when that came later in the
        // month: never before it was set, and in force for the same months.
        const auto endOf = [&](const PayItemRow& r) { return std::max(first, r.setDate); };
        changeMember(out, m, [&] {
            if (keep) {
                for (const StructureLine& l : lines) {
                    const PayItemRow* it = findItem(mine, l.code);
                    if (!it) {
                        batch.Insert(tag, PayItemRowOfLine(m.membership, m.staffNo, l, start, today));
                        continue;
                    }
                    PayItemRow next = *it;
                    // A row that already matches is left open with its old month and set date, so
                    // adopting the same structure again adds no history.
                    if (!takeLineSettings(next, l))
                        continue;
                    next.month = start;
                    next.setDate = today;
                    // The old row is closed along with the insert of its successor, since an item
                    // may have only one current row. `next` began as a copy and so carries the
                    // member's amount.
                    batch.Close(tag, it->id, endOf(*it));
                    batch.Insert(tag, next);
                }
                // Items the structure does not know would otherwise stay current beside the new
                // ones.
                for (const PayItemRow& r : mine)
                    if (!lineCodes.contains(r.code))
                        batch.Close(tag, r.id, endOf(r));
            } else {
                for (const PayItemRow& r : mine)
                    batch.Close(tag, r.id, endOf(r));
                for (const StructureLine& l : lines)
                    batch.Insert(tag, PayItemRowOfLine(m.membership, m.staffNo, l, start, today));
            }
            adopting.push_back(k);
        });
    }
    // The roster rows take the structure in one UPDATE; a row gone fails its member.
    int gone = -1;
    if (!adopting.empty()) {
        const QSet<qint64> changed =
            setRosterStructure(db, QStringLiteral("采用结构成员"), members, adopting, structureText, false);
        for (size_t k : adopting)
            if (!changed.contains(members[k].membership)) {
                gone = int(k);
                break;
            }
    }
    writeBatch(batch, members, gone, QStringLiteral("该员工的工资单类型对应记录已不存在"));
    t.commit();
    return out;
}

// ---- Uniform set-up

std::vector<UniformCandidate> UniformSetupMembers(const std::vector<UniformCandidate>& rows, const QStringList& posts,
                                                  const QStringList& categories)
{
    std::vector<UniformCandidate> out;
    for (const UniformCandidate& r : rows) {
        if (!r.structure.trimmed().isEmpty())
            continue;
        if (posts.contains(r.post.trimmed()) && categories.contains(r.category.trimmed()))
            out.push_back(r);
    }
    return out;
}

// Gives a structure and its items to members who have neither. It only inserts items and closes
// none, so a member already holding one of the structure's items is skipped instead of getting a
// second current row.
static BatchOutcome UniformSetupListed(Database& db, const std::vector<BatchMember>& members, qint64 structureId,
                          const QString& structureText, const QString& month, const QDate& today)
{
    if (!ValidStartMonth(month))
        throw AppError(QStringLiteral("开始执行年月非法"));
    BatchOutcome out;
    if (members.empty())
        return out;
    const QString start = month.trimmed();
    const std::vector<StructureLine> lines = AllStructureLines(db, structureId);
    QSet<QString> lineCodes;
    for (const StructureLine& l : lines)
        lineCodes.insert(l.code);
    const std::vector<qint64> ids = membershipsOf(members);
    const ItemsByMember items = currentItemsByMember(db, ids);
    // Structures are read again here because UniformSetup switches off the structure check in
    // refuseChangedMembers; the decision below rests on these values, not on the listing.
    QHash<qint64, QString> structures;
    QVariantList keys;
    for (qint64 id : ids)
        keys << id;
    forEachKeyChunk(db, QStringLiteral("SELECT 对应ID, 工资结构 FROM 工资单类型对应员工 WHERE 对应ID IN (%1)"), keys,
                 [&](const SqlRow& r) { structures.insert(r.integer(u"对应ID"), r.text(u"工资结构").trimmed()); });

    Transaction t(db);
    PayItemBulk batch(db);
    std::vector<size_t> adopting;  // the members whose roster row takes the structure
    for (size_t k = 0; k < members.size(); ++k) {
        const BatchMember& m = members[k];
        // A roster row already gone at this point only skips the member. If it cannot be updated
        // later, after his items are queued, the whole run fails.
        if (!structures.contains(m.membership)) {
            out.skipped << batchSkippedText(m, QStringLiteral("该员工的工资单类型对应记录已不存在"));
            continue;
        }
        if (!structures.value(m.membership).isEmpty()) {
            out.skipped << batchSkippedText(m, QStringLiteral("已设置工资结构") + structures.value(m.membership));
            continue;
        }
        QStringList held;
        for (const PayItemRow& r : itemsOf(items, m.membership))
            if (lineCodes.contains(r.code))
                held << r.code;
        if (!held.isEmpty()) {
            // Sorted so that the message does not depend on the order in which the rows were read.
            held.sort();
            out.skipped << batchSkippedText(m, QStringLiteral("已有当前工资项目") + held.join(u','));
            continue;
        }
        for (const PayItemRow& row : MembershipItemRows(m.membership, m.staffNo, lines, start, today))
            batch.Insert(int(k), row);
        adopting.push_back(k);
        ++out.changed;
        out.done.push_back(m.membership);
    }
    // The roster rows still without a structure take it in one UPDATE; a row that has one fails its member.
    int taken = -1;
    if (!adopting.empty()) {
        const QSet<qint64> changed =
            setRosterStructure(db, QStringLiteral("统一设置成员"), members, adopting, structureText, true);
        // Both entries of a duplicate pass the checks above, since `structures` is not updated in
        // the loop. If entries 1 and 3 are the same member, his id is returned once, entry 3 is
        // found in `seen`, and the run fails there instead of giving him the items twice.
        QSet<qint64> seen;
        for (size_t k : adopting) {
            const qint64 id = members[k].membership;
            // Listed twice: the second finds the structure set.
            if (!changed.contains(id) || seen.contains(id)) {
                taken = int(k);
                break;
            }
            seen.insert(id);
        }
    }
    writeBatch(batch, members, taken, QStringLiteral("该员工已设置工资结构"));
    t.commit();
    return out;
}

// Refuses the whole run, before any write, if a listed member's employee, end date or structure is
// no longer as listed.
BatchOutcome RunSingleItemAdjustment(Database& db, const std::vector<BatchMember>& members, const SingleItemAdjustment& a,
                                     const QDate& today)
{
    return runOverListed(db, members, [&] { return RunSingleItemAdjustmentListed(db, members, a, today); });
}

// `lines` must be those the formula was written against, since their names decide which words it
// may use.
BatchOutcome RunDailyWage(Database& db, const std::vector<BatchMember>& members, const QString& formula,
                          const std::vector<StructureLine>& lines)
{
    return runOverListed(db, members, [&] { return RunDailyWageListed(db, members, formula, lines); });
}

// The structure check stays on here: a member moved to another structure since the listing stops
// the run for everyone, so that choice is not silently overwritten.
BatchOutcome AdoptStructure(Database& db, const std::vector<BatchMember>& members, qint64 structureId,
                            const QString& structureText, bool keep, const QString& month, const QDate& today)
{
    return runOverListed(db, members,
                         [&] { return AdoptStructureListed(db, members, structureId, structureText, keep, month, today); });
}

BatchOutcome UniformSetup(Database& db, const std::vector<BatchMember>& members, qint64 structureId,
                          const QString& structureText, const QString& month, const QDate& today)
{
    // A member given a structure since the listing is skipped and named by the set-up itself.
    return runOverListed(
        db, members, [&] { return UniformSetupListed(db, members, structureId, structureText, month, today); }, false);
}
