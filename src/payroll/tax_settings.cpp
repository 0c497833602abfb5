/*
 * Reads, checks and stores the income tax threshold, the pay item that receives the tax, and the
 * tax brackets. The first two are rows of the system settings table, the brackets have a table of
 * their own. Bracket writers share one course inside a transaction: lock and reread the brackets,
 * check the result for overlaps and gaps, write, then commit. Saves that take the value the user
 * was shown refuse to overwrite one that has changed since.
 */
#include "payroll/TaxSettings.h"

#include "platform/Database.h"
#include "platform/Revision.h"
#include "platform/TypedText.h"

#include <algorithm>

namespace {

// The columns the record is read with, joined into each statement that reads it at compile time, so the
// statement texts stay fixed.
#define TAX_BRACKET_COLUMNS "ID, 基数开始值, 基数结束值, 适用税率, 速算扣除数"

// The values fill TaxBracket by position, so their order must follow its fields; the columns are
// found by name and must all be in TAX_BRACKET_COLUMNS.
TaxBracket BracketOf(const SqlRow& r)
{
    return {r.integer(u"ID"), r.number(u"基数开始值"), r.number(u"基数结束值"), r.number(u"适用税率"),
            r.number(u"速算扣除数")};
}

QString Amount(double v)
{
    return PlainNumberText(v);
}

} // namespace

// No row gives nullopt, while a row with an empty value gives an empty text. WriteSystemSetting
// depends on the difference to choose between update and insert.
std::optional<QString> ReadSystemSetting(Database& db, const QString& name)
{
    const auto row = db.row(QStringLiteral("SELECT 值 FROM 系统设置表 WHERE 名称 = ?"), {name});
    if (!row)
        return std::nullopt;
    return row->text(u"值");
}

void WriteSystemSetting(Database& db, const QString& name, const std::optional<QString>& shown, const QString& value,
                        const QString& changed)
{
    Transaction t(db);
    if (shown) {
        // The row is updated on condition that it still holds the shown value; a count other than
        // 1 means it was changed or removed meanwhile, and the caller's message is thrown before
        // the commit.
        if (UpdateShownRow(db, QStringLiteral("系统设置表"), {SavedColumn::shown(QStringLiteral("值"), value, *shown)},
                           QStringLiteral("名称 = ?"), {name}) != 1)
            throw AppError(changed);
    } else {
        try {
            db.exec(QStringLiteral("INSERT INTO 系统设置表 (名称, 值) VALUES (?, ?)"), {name, value});
        } catch (const DbError& e) {
            if (!e.isUniqueViolation())
                throw;
            throw AppError(changed);  // another workstation stored it first
        }
    }
    t.commit();
}

// Writes without comparing to an earlier value, so the last writer wins. The insert runs when the
// update found no row of that name.
void WriteSystemSetting(Database& db, const QString& name, const QString& value)
{
    Transaction t(db);
    if (db.exec(QStringLiteral("UPDATE 系统设置表 SET 值 = ? WHERE 名称 = ?"), {value, name}) == 0)
        db.exec(QStringLiteral("INSERT INTO 系统设置表 (名称, 值) VALUES (?, ?)"), {name, value});
    t.commit();
}

std::vector<TaxBracket> ReadTaxBrackets(Database& db)
{
    std::vector<TaxBracket> out;
    // FindTaxBracket takes the last element as the highest bracket, so the sort by start value
    // matters beyond display.
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT " TAX_BRACKET_COLUMNS " FROM 所得税设置 ORDER BY 基数开始值, ID")))
        out.push_back(BracketOf(r));
    return out;
}

TaxSettings ReadTaxSettings(Database& db)
{
    TaxSettings s;
    const QString threshold = ReadSystemSetting(db, kTaxThresholdSetting).value_or(QString()).trimmed();
    // A missing or blank threshold leaves the default of TaxSettings, but text that is not a
    // number stops the read, so that no tax is computed from a misread threshold.
    if (!threshold.isEmpty()) {
        const auto n = ParseTypedNumber(threshold);
        if (!n)
            throw AppError(QStringLiteral("系统设置“起征基数”的值“%1”不是数字，请在个人所得税设置中改正").arg(threshold));
        s.threshold = *n;
    }
    s.taxItem = ReadSystemSetting(db, kTaxItemSetting).value_or(QString()).trimmed();
    s.brackets = ReadTaxBrackets(db);
    return s;
}

// Returns a pointer into the caller's vector, valid only while that vector lives unchanged. Null
// means no bracket applies: x is 0 or less, there are no brackets, or x falls outside them without
// reaching the last one's end.
const TaxBracket* FindTaxBracket(const std::vector<TaxBracket>& brackets, double x)
{
    if (x <= 0 || brackets.empty())
        return nullptr;
    for (const TaxBracket& b : brackets) {
        // The start belongs to the bracket and the end does not. With 0 to 3000 and 3000 to 12000,
        // x = 3000 falls in the second.
        if (b.start <= x && x < b.end)
            return &b;
    }
    // The top bracket is open upwards: with a last bracket of 3000 to 12000, both 12000 and 15000
    // still get it.
    const TaxBracket& last = brackets.back();
    return x >= last.end ? &last : nullptr;
}

namespace {

QString BracketText(const TaxBracket& b)
{
    return QStringLiteral("%1 至 %2").arg(Amount(b.start), Amount(b.end));
}

// The first gap between the brackets, as "税级 a 至 b 与 c 至 d 之间" text; empty when there is none.
QString FirstGap(std::vector<TaxBracket> all)
{
    // Sorts its own copy, so the caller's order is untouched and a new bracket may be appended
    // anywhere.
    std::sort(all.begin(), all.end(), [](const TaxBracket& a, const TaxBracket& b) { return a.start < b.start; });
    for (size_t i = 1; i < all.size(); ++i) {
        // Compares neighbours, which presumes brackets that do not overlap. 0 to 3000 followed by
        // 5000 to 8000 is a gap, since 5000 > 3000. Where the lowest starts and the highest ends
        // is not judged.
        if (all[i].start > all[i - 1].end)
            return QStringLiteral("税级 %1 与 %2 之间").arg(BracketText(all[i - 1]), BracketText(all[i]));
    }
    return {};
}

// The brackets as a writer sees them: every row locked first, then read afresh, so writers on two
// workstations check one after the other and each sees what the other saved.
std::vector<TaxBracket> LockedBrackets(Database& db)
{
    // Must run inside the caller's transaction, because row locks last until that transaction
    // ends.
    db.rows(QStringLiteral("SELECT ID FROM 所得税设置") + db.forUpdate());
    return ReadTaxBrackets(db);
}

} // namespace

void CheckTaxBracket(const std::vector<TaxBracket>& others, const TaxBracket& bracket)
{
    // Equal bounds are refused too, and the negated form also catches a bound that is not a
    // number. The overlap test below relies on start being less than end.
    if (!(bracket.start < bracket.end))
        throw AppError(QStringLiteral("基数开始值必须小于基数结束值"));
    if (bracket.rate < 0 || bracket.rate > 100)
        throw AppError(QStringLiteral("适用税率应在 0 到 100 之间"));
    // The end needs no test of its own: it is already known to be greater than the start.
    if (bracket.start < 0 || bracket.deduction < 0)
        throw AppError(QStringLiteral("基数和速算扣除数不能为负数"));
    std::vector<TaxBracket> all;
    for (const TaxBracket& b : others) {
        // On an update the stored form of the same bracket is left out, or it would overlap its
        // own new values. ID 0 is a new bracket and skips nothing.
        if (b.id == bracket.id && bracket.id != 0)
            continue;
        // Touching is allowed: beside 0 to 3000, a bracket from 3000 passes because 3000 < 3000 is
        // false, while one from 2500 to 12000 is refused.
        if (bracket.start < b.end && b.start < bracket.end)
            throw AppError(QStringLiteral("税级 %1 与已有的税级 %2 重叠，不能保存").arg(BracketText(bracket), BracketText(b)));
        all.push_back(b);
    }
    all.push_back(bracket);
    // A gap would tax the pay in it at nothing.
    if (const QString gap = FirstGap(all); !gap.isEmpty())
        throw AppError(gap + QStringLiteral("没有设置税率，不能保存"));
}

qint64 AddTaxBracket(Database& db, const TaxBracket& b)
{
    Transaction t(db);
    // The ID is forced to 0, whatever the caller passed, so the check compares against all stored
    // brackets.
    CheckTaxBracket(LockedBrackets(db), TaxBracket{0, b.start, b.end, b.rate, b.deduction});
    const qint64 id = db.insert(
        QStringLiteral("INSERT INTO 所得税设置 (基数开始值, 基数结束值, 适用税率, 速算扣除数) VALUES (?, ?, ?, ?)"),
        {b.start, b.end, b.rate, b.deduction});
    t.commit();
    return id;
}

void UpdateTaxBracket(Database& db, const TaxBracket& shown, const TaxBracket& b)
{
    Transaction t(db);
    const std::vector<TaxBracket> locked = LockedBrackets(db);
    const auto stored = std::find_if(locked.begin(), locked.end(), [&](const TaxBracket& x) { return x.id == b.id; });
    if (stored == locked.end())
        throw AppError(QStringLiteral("该税级已被其他用户删除"));
    // An exact comparison of doubles works here when the shown record was read through
    // ReadTaxBrackets as well: an unchanged row gives identical values.
    if (stored->id != shown.id || stored->start != shown.start || stored->end != shown.end || stored->rate != shown.rate ||
        stored->deduction != shown.deduction)
        throw AppError(kTaxBracketChangedMessage);
    // The locked list still holds the old values of this bracket; CheckTaxBracket leaves them out
    // by ID.
    CheckTaxBracket(locked, b);
    if (db.exec(QStringLiteral("UPDATE 所得税设置 SET 基数开始值 = ?, 基数结束值 = ?, 适用税率 = ?, 速算扣除数 = ? WHERE ID = ?"),
                {b.start, b.end, b.rate, b.deduction, b.id})
        == 0)
        throw AppError(QStringLiteral("该税级已被其他用户删除"));
    t.commit();
}

void DeleteTaxBracket(Database& db, qint64 id)
{
    Transaction t(db);
    std::vector<TaxBracket> rest = LockedBrackets(db);
    const auto gone = std::find_if(rest.begin(), rest.end(), [id](const TaxBracket& b) { return b.id == id; });
    if (gone == rest.end())
        throw AppError(QStringLiteral("该税级已被其他用户删除"));
    // The text is taken before the erase, which invalidates the iterator.
    const QString deleted = BracketText(*gone);
    rest.erase(gone);
    // With 0 to 3000, 3000 to 12000 and 12000 to 25000, removing the middle one leaves 12000 >
    // 3000 and is refused; the first or the last can go.
    if (const QString gap = FirstGap(rest); !gap.isEmpty())
        throw AppError(QStringLiteral("删除税级 %1 后，").arg(deleted) + gap + QStringLiteral("将没有税率，不能删除"));
    if (db.exec(QStringLiteral("DELETE FROM 所得税设置 WHERE ID = ?"), {id}) == 0)
        throw AppError(QStringLiteral("该税级已被其他用户删除"));
    t.commit();
}

void SaveTaxThreshold(Database& db, const std::optional<QString>& shown, const QString& typed)
{
    const QString text = typed.trimmed();
    const auto n = ParseTypedNumber(text);
    if (!n)
        throw AppError(QStringLiteral("请输入数字"));
    if (*n < 0)
        throw AppError(QStringLiteral("起征基数不能为负数"));
    // The trimmed text is stored as typed, not the parsed number; ReadTaxSettings parses it again
    // with the same function.
    WriteSystemSetting(db, kTaxThresholdSetting, shown, text, kTaxThresholdChangedMessage);
}

void SaveTaxItem(Database& db, const std::optional<QString>& shown, const QString& itemCode)
{
    const QString code = itemCode.trimmed();
    if (code.isEmpty())
        throw AppError(QStringLiteral("请选择个调税对应工资项目"));
    // The pay item must exist at the time of saving, since the list on a screen may be older than
    // the table.
    if (!db.row(QStringLiteral("SELECT ID FROM 工资项目 WHERE 项目编号 = ?"), {code}))
        throw AppError(QStringLiteral("工资项目“%1”已不存在").arg(code));
    WriteSystemSetting(db, kTaxItemSetting, shown, code, kTaxItemChangedMessage);
}

// For callers with no earlier value at hand: the current one is read just before the write, so
// only a change between the two is refused.
void SaveTaxThreshold(Database& db, const QString& typed)
{
    SaveTaxThreshold(db, ReadSystemSetting(db, kTaxThresholdSetting), typed);
}

void SaveTaxItem(Database& db, const QString& itemCode)
{
    SaveTaxItem(db, ReadSystemSetting(db, kTaxItemSetting), itemCode);
}

bool TaxItemIsSet(Database& db)
{
    const QString code = ReadSystemSetting(db, kTaxItemSetting).value_or(QString()).trimmed();
    // A stored code alone is not enough; the pay item it names must still exist.
    return !code.isEmpty() && db.row(QStringLiteral("SELECT ID FROM 工资项目 WHERE 项目编号 = ?"), {code});
}
