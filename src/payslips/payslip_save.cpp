#include "payslips/PayslipSave.h"

#include "payroll/PayslipLineColumns.h"
#include "platform/Database.h"

#include <QHash>

#include <memory>
#include <optional>
#include <span>
#include <unordered_map>

QString PayslipNumber(const PayMonth& month, qint64 serial)
{
    return month.text + u'-' + QStringLiteral("%1").arg(serial, 8, 10, QLatin1Char('0'));
}

namespace {

QVariant TextOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// The line's columns a save writes: every one with a new line, those that may change in place.
std::vector<const PayslipLineField*> SavedFields(bool inPlaceOnly)
{
    std::vector<const PayslipLineField*> fields;
    for (const PayslipLineField& f : PayslipLineFields())
        if (f.write == PayslipLineWrite::InPlace || (!inPlaceOnly && f.write == PayslipLineWrite::Insert))
            fields.push_back(&f);
    return fields;
}

QStringList ColumnsOf(const std::vector<const PayslipLineField*>& fields)
{
    QStringList columns;
    for (const PayslipLineField* f : fields)
        columns << f->Column();
    return columns;
}

// An in-place save's statements: the line's key and the columns it writes, into a scratch table and from
// there over the stored lines; with clearing, the columns the payslip never writes are emptied, as a new
// line has them.
struct InPlaceStatements {
    std::vector<const PayslipLineField*> fields;  // 明细ID first
    QString scratch;
    QString scratchColumns;
    QString update;
};

InPlaceStatements InPlaceOver(const QString& scratch, std::vector<const PayslipLineField*> fields, bool clearing)
{
    InPlaceStatements s;
    s.fields = std::move(fields);
    s.scratch = scratch;
    QStringList columns, set;
    for (const PayslipLineField* f : s.fields) {
        columns << f->Column() + u' ' + f->sqlType.toString();
        if (f != s.fields.front())
            set << f->Column() + QStringLiteral(" = s.") + f->Column();
    }
    if (clearing)
        for (const PayslipLineField& f : PayslipLineFields())
            if (f.write == PayslipLineWrite::Never)
                set << f.Column() + QStringLiteral(" = NULL");
    s.scratchColumns = columns.join(QStringLiteral(", "));
    s.update = QStringLiteral("UPDATE 工资单明细 SET ") + set.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + scratch +
               QStringLiteral(" s WHERE 工资单明细.明细ID = s.明细ID AND 工资单明细.工资单编号 = ?");
    return s;
}

// The in-place save of an opened payslip: the columns that may change.
const InPlaceStatements& InPlace()
{
    static const InPlaceStatements statements = [] {
        std::vector<const PayslipLineField*> fields = SavedFields(true);
        fields.insert(fields.begin(), &PayslipLineFields().front());
        return InPlaceOver(QStringLiteral("改后工资单明细"), std::move(fields), false);
    }();
    return statements;
}

// A rebuilt line saved over the stored one: every column a new line is written with.
const InPlaceStatements& RebuiltInPlace()
{
    static const InPlaceStatements statements = [] {
        std::vector<const PayslipLineField*> fields;
        for (const PayslipLineField* f : SavedFields(false))
            if (f->column != u"工资单编号")
                fields.push_back(f);
        return InPlaceOver(QStringLiteral("重建工资单明细"), std::move(fields), true);
    }();
    return statements;
}

// The lines' values into the statements' scratch table, each line under its 明细ID, and the UPDATE over
// the stored lines; throws when a line is gone (another workstation rebuilt the payslip).
void UpdateLinesInPlace(Database& db, const InPlaceStatements& inPlace, const QString& slipNo, std::span<const PayslipRow> rows,
                        std::span<const qint64> lineIds)
{
    db.createScratchTable(inPlace.scratch, inPlace.scratchColumns);
    {
        BulkInsert lines(db, inPlace.scratch, ColumnsOf(inPlace.fields));
        SqlParams values(static_cast<qsizetype>(inPlace.fields.size()));
        for (size_t i = 0; i < rows.size(); ++i) {
            const PayslipLineKey key{lineIds[i], slipNo};
            for (size_t k = 0; k < inPlace.fields.size(); ++k)
                values[qsizetype(k)] = inPlace.fields[k]->value(rows[i], key);
            lines.add(values);
        }
        lines.finish();
    }
    if (db.exec(inPlace.update, {slipNo}) != static_cast<int>(rows.size()))
        throw AppError(kStaleMessage);
}

const QStringList& ItemColumns()
{
    static const QStringList columns = QStringLiteral("明细ID 工资单编号 部门编号 岗位编号 员工编号 工资项目编号 工资项目名称 基础金额 金额 "
                                                      "计税项 扣项 显示项 应发项 参数项 公式 精度 序")
                                           .split(u' ');
    return columns;
}

// The lines alone, each under the 明细ID at its place.
void InsertPayslipLineRows(Database& db, const QString& slipNo, std::span<const PayslipRow> rows, std::span<const qint64> lineIds)
{
    static const std::vector<const PayslipLineField*> kFields = SavedFields(false);
    BulkInsert lines(db, QStringLiteral("工资单明细"), ColumnsOf(kFields));
    SqlParams values(static_cast<qsizetype>(kFields.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const PayslipLineKey key{lineIds[i], slipNo};
        for (size_t k = 0; k < kFields.size(); ++k)
            values[qsizetype(k)] = kFields[k]->value(rows[i], key);
        lines.add(values);
    }
    lines.finish();
}

// The lines' items, each line's under its 明细ID; false when stopped. Progress counts `before` lines done
// first, of `total`.
bool InsertPayslipItemRows(Database& db, const QString& slipNo, std::span<const PayslipRow> rows, std::span<const qint64> lineIds,
                           const PayslipProgress& progress, int before, int total)
{
    BulkInsert items(db, QStringLiteral("工资单项目明细"), ItemColumns());
    for (int i = 0; i < int(rows.size()); ++i) {
        if (progress && i % 256 == 0 && !progress(before + i, total))
            return false;
        const PayslipRow& r = rows[size_t(i)];
        const qint64 id = lineIds[size_t(i)];
        for (size_t j = 0; j < r.items.size(); ++j) {
            const PayslipItem& it = r.items[j];
            items.add({id, slipNo, r.部门编号, r.岗位编号, r.员工编号, it.项目编号(), it.项目名称(), it.基础金额, it.金额, it.计税项 ? 1 : 0,
                       it.扣项 ? 1 : 0, it.显示项 ? 1 : 0, it.应发项 ? 1 : 0, it.参数项 ? 1 : 0, TextOrNull(it.公式()), it.精度(), int(j)});
        }
    }
    items.finish();
    return true;
}

// Inserts the lines and their items in a fixed number of statements whatever their count: the lines'
// 明细IDs are taken first, so the items can name them. The new 明细IDs in row order. False when stopped.
bool InsertLines(Database& db, const QString& slipNo, const std::vector<PayslipRow>& rows, std::vector<qint64>& lineIds,
                 const PayslipProgress& progress)
{
    const int total = int(rows.size());
    if (progress && !progress(0, total))
        return false;
    lineIds = db.newIds(QStringLiteral("工资单明细"), QStringLiteral("明细ID"), total);
    InsertPayslipLineRows(db, slipNo, rows, lineIds);
    if (!InsertPayslipItemRows(db, slipNo, rows, lineIds, progress, 0, total))
        return false;
    return !progress || progress(total, total);
}

// Writes the changed amounts of a stored payslip in place: the lines' and the changed items' new values
// go into scratch tables, and one UPDATE each joins them. False when stopped.
bool UpdateLines(Database& db, const QString& slipNo, const std::vector<PayslipRow>& rows, std::vector<qint64>& lineIds,
                 const PayslipProgress& progress)
{
    const int total = int(rows.size());
    bool itemsChanged = true;
    for (const PayslipRow& r : rows)
        lineIds.push_back(r.明细ID);
    db.createScratchTable(QStringLiteral("改后工资单项目"),
                          QStringLiteral("明细ID INTEGER, 工资项目编号 VARCHAR(50), 金额 NUMERIC(18,4)"));
    {
        // Only the amounts that differ from the stored ones.
        BulkInsert items(db, QStringLiteral("改后工资单项目"), {QStringLiteral("明细ID"), QStringLiteral("工资项目编号"), QStringLiteral("金额")});
        for (int i = 0; i < total; ++i) {
            if (progress && i % 256 == 0 && !progress(i, total))
                return false;
            const PayslipRow& r = rows[size_t(i)];
            for (const PayslipItem& it : r.items)
                if (!it.Unchanged())
                    items.add({r.明细ID, it.项目编号(), it.金额});
        }
        itemsChanged = items.finish() > 0;
    }
    if (itemsChanged)
        db.analyzeScratchTable(QStringLiteral("改后工资单项目"));
    // Every line must still be there, once: one missing means another workstation rebuilt the payslip.
    UpdateLinesInPlace(db, InPlace(), slipNo, rows, lineIds);
    if (itemsChanged) {
        // On PostgreSQL the join's hash table held in memory in one piece: the rows then come in the order
        // they are stored, and each page is rewritten once, not fetched again for rows scattered over the
        // table (most of the time of a recomputation that changes every amount).
        db.allowLargeJoins();
        db.exec(QStringLiteral("UPDATE 工资单项目明细 SET 金额 = s.金额 FROM 改后工资单项目 s "
                               "WHERE 工资单项目明细.明细ID = s.明细ID AND 工资单项目明细.工资项目编号 = s.工资项目编号 "
                               "AND 工资单项目明细.工资单编号 = ?"),
                {slipNo});
        db.endLargeJoins();
    }
    return !progress || progress(total, total);
}

// A stored line as a rebuilt row finds it: its 明细ID and what must be the same for the row to be saved
// over it.
struct StoredLine {
    qint64 id = 0;
    qint64 entry = 0;  // 对应ID
    QString key;       // employee, department, post and structure
};

// The texts one after the other, a Null one (as the insert writes a null text) apart from an empty one.
QString LineKeyOf(std::initializer_list<QString> texts)
{
    QString key;
    for (const QString& t : texts)
        key += (t.isNull() ? QStringLiteral("\x1e") : t) + QChar(0x1f);
    return key;
}

// A stored text as a line holds it: a null text for Null, an empty one for an empty text.
QString StoredText(const SqlRowView& r, int i)
{
    if (r.isNull(i))
        return {};
    const QString text = r.text(i);
    return text.isNull() ? QStringLiteral("") : text;
}

// Each row's stored line: the first not taken with its roster entry and key, else the first with its key.
std::vector<std::optional<size_t>> MatchStoredLines(const std::vector<PayslipRow>& rows, const std::vector<StoredLine>& stored)
{
    std::vector<std::optional<size_t>> match(rows.size());
    std::vector<char> taken(stored.size(), 0);
    for (const bool byEntry : {true, false}) {
        const auto keyOf = [byEntry](qint64 entry, const QString& key) { return byEntry ? QString::number(entry) + u'|' + key : key; };
        QHash<QString, std::vector<size_t>> free;  // each key's lines not taken, the lowest 明细ID last
        for (size_t i = stored.size(); i-- > 0;)
            if (!taken[i])
                free[keyOf(stored[i].entry, stored[i].key)].push_back(i);
        for (size_t k = 0; k < rows.size(); ++k) {
            if (match[k])
                continue;
            const PayslipRow& r = rows[k];
            const auto it = free.find(keyOf(r.对应ID, LineKeyOf({r.员工编号, r.部门编号, r.岗位编号, r.工资结构})));
            if (it == free.end() || it->empty())
                continue;
            match[k] = it->back();
            taken[it->back()] = 1;
            it->pop_back();
        }
    }
    return match;
}

// The column holds what a new line's insert writes for the text: Null for a null text.
bool HoldsText(const SqlRowView& r, int i, const QString& text)
{
    if (r.isNull(i))
        return text.isNull();
    return !text.isNull() && r.text(i, text) == text;
}

// A stored item row (明细ID, 序, then kStoredItemColumns' texts and flags) is the item as a new line's
// insert writes it.
const QString kStoredItemColumns = QStringLiteral("明细ID, 序, 工资项目编号, 工资项目名称, 公式, 精度, 计税项, 扣项, 显示项, 应发项, 参数项, "
                                                  "基础金额, 金额, 计税日期");
bool StoredAsItem(const SqlRowView& r, const PayslipItem& it)
{
    const PayslipItemTexts& t = PayslipItemTextsOf(it.texts);
    return HoldsText(r, 2, t.项目编号) && HoldsText(r, 3, t.项目名称) && HoldsText(r, 4, t.公式.isEmpty() ? QString() : t.公式) &&
           HoldsText(r, 5, t.精度) && r.integer(6) == (it.计税项 ? 1 : 0) && r.integer(7) == (it.扣项 ? 1 : 0) &&
           r.integer(8) == (it.显示项 ? 1 : 0) && r.integer(9) == (it.应发项 ? 1 : 0) && r.integer(10) == (it.参数项 ? 1 : 0);
}

// The leading rows to keep, of those whose stored lines are `storedIds`, after their items are compared
// with the stored ones: a row whose items differ in any way but their amounts is not kept, nor any after
// it. `changed` marks the items (row k's from firstItem[k] on) whose amounts differ or that a payout
// counted (计税日期): those are written again.
size_t KeptAfterItems(Database& db, const QString& slipNo, const std::vector<PayslipRow>& rows, const std::vector<qint64>& storedIds,
                      std::vector<size_t>& firstItem, std::vector<char>& changed)
{
    const size_t kept = storedIds.size();
    firstItem.assign(kept + 1, 0);
    for (size_t k = 0; k < kept; ++k)
        firstItem[k + 1] = firstItem[k] + rows[k].items.size();
    changed.assign(firstItem[kept], 0);
    if (kept == 0)
        return 0;
    std::unordered_map<qint64, size_t> rowOfLine;
    for (size_t k = 0; k < kept; ++k)
        rowOfLine.emplace(storedIds[k], k);
    std::vector<size_t> seen(kept, 0);
    std::vector<char> differs(kept, 0);
    qint64 lastLine = -1;
    size_t row = kept;
    db.scan(QStringLiteral("SELECT ") + kStoredItemColumns + QStringLiteral(" FROM 工资单项目明细 WHERE 工资单编号 = ?"), {slipNo},
            [&](const SqlRowView& r) {
                // Rows come by line: the line is looked up once per line, not per item.
                if (const qint64 line = r.integer(0); line != lastLine) {
                    lastLine = line;
                    const auto it = rowOfLine.find(line);
                    row = it == rowOfLine.end() ? kept : it->second;
                }
                if (row == kept || differs[row])
                    return;
                const PayslipItemList& items = rows[row].items;
                const qint64 seq = r.integer(1);
                if (seq < 0 || seq >= qint64(items.size()) || !StoredAsItem(r, items[size_t(seq)])) {
                    differs[row] = 1;
                    return;
                }
                ++seen[row];
                const PayslipItem& it = items[size_t(seq)];
                if (r.number(11) != it.基础金额 || r.number(12) != it.金额 || !r.isNull(13))
                    changed[firstItem[row] + size_t(seq)] = 1;
            });
    for (size_t k = 0; k < kept; ++k)
        if (differs[k] || seen[k] != rows[k].items.size())
            return k;
    return kept;
}

// The kept rows' items marked changed written over the stored ones: their amounts, and no payout's count.
void UpdateChangedItems(Database& db, const QString& slipNo, std::span<const PayslipRow> rows, const std::vector<qint64>& lineIds,
                        const std::vector<size_t>& firstItem, const std::vector<char>& changed)
{
    db.createScratchTable(QStringLiteral("重建工资单项目"),
                          QStringLiteral("明细ID INTEGER, 工资项目编号 VARCHAR(50), 基础金额 NUMERIC(18,4), 金额 NUMERIC(18,4)"));
    {
        BulkInsert items(db, QStringLiteral("重建工资单项目"),
                         {QStringLiteral("明细ID"), QStringLiteral("工资项目编号"), QStringLiteral("基础金额"), QStringLiteral("金额")});
        for (size_t k = 0; k < rows.size(); ++k)
            for (size_t j = 0; j < rows[k].items.size(); ++j)
                if (changed[firstItem[k] + j]) {
                    const PayslipItem& it = rows[k].items[j];
                    items.add({lineIds[k], it.项目编号(), it.基础金额, it.金额});
                }
        items.finish();
    }
    db.analyzeScratchTable(QStringLiteral("重建工资单项目"));
    db.allowLargeJoins();
    db.exec(QStringLiteral("UPDATE 工资单项目明细 SET 基础金额 = s.基础金额, 金额 = s.金额, 计税日期 = NULL FROM 重建工资单项目 s "
                           "WHERE 工资单项目明细.明细ID = s.明细ID AND 工资单项目明细.工资项目编号 = s.工资项目编号 "
                           "AND 工资单项目明细.工资单编号 = ?"),
            {slipNo});
    db.endLargeJoins();
}

// The rebuilt sheet saved over the stored payslip, reaching what deleting every stored line and inserting
// the rows reaches but for the 明细IDs of the lines kept: a leading row whose stored line has the same
// employee, department, post and structure, and the same items in the same order (texts and flags), is
// written over that line in place with the item amounts that differ; the lines no row keeps go, and the
// rows after the first one not kept are inserted as new lines. Lines are kept only up to that row so that
// read back in 明细ID order they still come in the sheet's order. False when stopped.
bool RebuildLines(Database& db, const QString& slipNo, const std::vector<PayslipRow>& rows, std::vector<qint64>& lineIds,
                  const PayslipProgress& progress)
{
    const int total = int(rows.size());
    if (progress && !progress(0, total))
        return false;
    std::vector<StoredLine> stored;
    db.scan(QStringLiteral("SELECT 明细ID, 对应ID, 员工编号, 部门编号, 岗位编号, 工资结构 FROM 工资单明细 WHERE 工资单编号 = ? ORDER BY 明细ID"),
            {slipNo}, [&](const SqlRowView& r) {
                const QString key = LineKeyOf({StoredText(r, 2), StoredText(r, 3), StoredText(r, 4), StoredText(r, 5)});
                stored.push_back({r.integer(0), r.integer(1), key});
            });
    const std::vector<std::optional<size_t>> match = MatchStoredLines(rows, stored);
    size_t kept = 0;
    for (qint64 last = 0; kept < rows.size() && match[kept] && stored[*match[kept]].id > last; ++kept)
        last = stored[*match[kept]].id;

    std::vector<qint64> keptIds;
    for (size_t k = 0; k < kept; ++k)
        keptIds.push_back(stored[*match[k]].id);
    std::vector<size_t> firstItem;
    std::vector<char> changed;
    kept = KeptAfterItems(db, slipNo, rows, keptIds, firstItem, changed);

    // The stored lines no kept row takes go first, with their items.
    std::vector<char> keptLine(stored.size(), 0);
    for (size_t k = 0; k < kept; ++k)
        keptLine[*match[k]] = 1;
    lineIds.assign(keptIds.begin(), keptIds.begin() + std::ptrdiff_t(kept));
    db.createScratchTable(QStringLiteral("重建前工资单明细"), QStringLiteral("明细ID INTEGER"));
    {
        BulkInsert gone(db, QStringLiteral("重建前工资单明细"), {QStringLiteral("明细ID")});
        for (size_t i = 0; i < stored.size(); ++i)
            if (!keptLine[i])
                gone.add({stored[i].id});
        gone.finish();
    }
    db.exec(QStringLiteral("DELETE FROM 工资单项目明细 WHERE 工资单编号 = ? AND 明细ID IN (SELECT 明细ID FROM 重建前工资单明细)"), {slipNo});
    db.exec(QStringLiteral("DELETE FROM 工资单明细 WHERE 工资单编号 = ? AND 明细ID IN (SELECT 明细ID FROM 重建前工资单明细)"), {slipNo});

    const std::span<const PayslipRow> keptRows(rows.data(), kept);
    UpdateLinesInPlace(db, RebuiltInPlace(), slipNo, keptRows, lineIds);
    UpdateChangedItems(db, slipNo, keptRows, lineIds, firstItem, changed);
    if (progress && !progress(int(kept), total))
        return false;

    // The rows from the first one not kept on, as new lines.
    const std::span<const PayslipRow> fresh(rows.data() + kept, rows.size() - kept);
    const std::vector<qint64> freshIds = db.newIds(QStringLiteral("工资单明细"), QStringLiteral("明细ID"), qsizetype(fresh.size()));
    InsertPayslipLineRows(db, slipNo, fresh, freshIds);
    if (!InsertPayslipItemRows(db, slipNo, fresh, freshIds, progress, int(kept), total))
        return false;
    lineIds.insert(lineIds.end(), freshIds.begin(), freshIds.end());
    return !progress || progress(total, total);
}

void CheckClerk(Database& db, const QString& typeCode, const ClerkUser& clerk, const QDate& today)
{
    if (!IsPayrollClerk(db, typeCode, ClerkMatch::Post, clerk, today))
        throw AppError(kNotClerkMessage);
}

// Locks the stored payslip and checks it may still be written.
void CheckStored(Database& db, const PayslipSheet& sheet)
{
    const auto head = db.row(QStringLiteral("SELECT 工资单类别编号, 提交审批日期, 作废日期, 修订号 FROM 工资单 WHERE 工资单编号 = ?") +
                                 db.forUpdate(),
                             {sheet.slipNo});
    if (!head || head->text(u"工资单类别编号") != sheet.period.typeCode)
        throw AppError(kStaleMessage);
    if (!head->isNull(u"作废日期"))
        throw AppError(kVoidedMessage);
    if (!head->isNull(u"提交审批日期"))
        throw AppError(kSubmittedMessage);
    // The head's own column before the lines, so that a payslip saved elsewhere since is refused first.
    UpdateVersioned(db, {QStringLiteral("工资单"), QStringLiteral("工资单编号 = ?"), {sheet.slipNo}, sheet.revision},
                    {SavedColumn::unshown(QStringLiteral("说明"), TextOrNull(sheet.remark))}, QStringLiteral("工资单"));
}

void Totals(const PayslipSheet& sheet, double& gross, double& net)
{
    gross = net = 0;
    for (const PayslipRow& r : sheet.rows) {
        gross += r.应发金额;
        net += r.实发金额;
    }
}

// Checks the clerk and the payslip: a new payslip's number is taken and its head written with the totals
// given; a stored one is locked and checked. Returns the number.
QString StartPayslipSave(Database& db, const PayslipSheet& sheet, const ClerkUser& clerk, const QDate& today, double gross,
                         double net)
{
    CheckClerk(db, sheet.period.typeCode, clerk, today);
    if (sheet.mode != PayslipSaveMode::AddNew) {
        CheckStored(db, sheet);
        return sheet.slipNo;
    }
    const QString refusal = LivePayslipRefusal(db, sheet.period, true);
    if (!refusal.isEmpty())
        throw AppError(refusal);
    qint64 serial = IntegerOf(db.scalar(QStringLiteral("SELECT MAX(流水号) FROM 工资单"))) + 1;
    for (;; ++serial) {
        const QString slipNo = PayslipNumber(sheet.period.month, serial);
        if (db.row(QStringLiteral("SELECT ID FROM 工资单 WHERE 工资单编号 = ?"), {slipNo}))
            continue;
        try {
            Transaction header(db);
            db.exec(QStringLiteral("INSERT INTO 工资单 (工资单编号, 工资单类别编号, 年月, 发放日期, 金额, 实发金额, 说明, 流水号, 修订号) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                    {slipNo, sheet.period.typeCode, sheet.period.month.text, sheet.period.payDay, gross, net, TextOrNull(sheet.remark),
                     serial});
            header.commit();
            return slipNo;
        } catch (const DbError& e) {
            if (!e.isUniqueViolation())
                throw;
        }
    }
}

// A stored payslip's totals, under the lock CheckStored took over the revision opened.
void FinishPayslipSave(Database& db, const QString& slipNo, double gross, double net)
{
    db.exec(StateUpdate(QStringLiteral("UPDATE 工资单 SET 金额 = ?, 实发金额 = ? WHERE 工资单编号 = ?")), {gross, net, slipNo});
}

} // namespace

bool SavePayslip(Database& db, PayslipSheet& sheet, const ClerkUser& clerk, const QDate& today, const PayslipProgress& progress)
{
    if (sheet.rows.empty())
        throw AppError(kEmptySheetMessage);
    double gross = 0, net = 0;
    Totals(sheet, gross, net);
    std::vector<qint64> lineIds;

    // The in-place save's scratch rows and statement journals of every item row in files on SQLite, not in
    // the memory that holds the sheet.
    const TemporaryFilesScope files(db, sheet.mode != PayslipSaveMode::AddNew);
    Transaction tx(db);
    const QString slipNo = StartPayslipSave(db, sheet, clerk, today, gross, net);
    if (sheet.mode == PayslipSaveMode::Update) {
        if (!UpdateLines(db, slipNo, sheet.rows, lineIds, progress))
            return false;
    } else if (sheet.mode == PayslipSaveMode::Refresh) {
        if (!RebuildLines(db, slipNo, sheet.rows, lineIds, progress))
            return false;
    } else if (!InsertLines(db, slipNo, sheet.rows, lineIds, progress)) {
        return false;
    }
    if (sheet.mode != PayslipSaveMode::AddNew)
        FinishPayslipSave(db, slipNo, gross, net);
    const int revision = static_cast<int>(IntegerOf(db.scalar(QStringLiteral("SELECT 修订号 FROM 工资单 WHERE 工资单编号 = ?"), {slipNo})));
    tx.commit();

    sheet.slipNo = slipNo;
    sheet.revision = revision;
    sheet.mode = PayslipSaveMode::Update;
    for (size_t i = 0; i < sheet.rows.size(); ++i) {
        sheet.rows[i].明细ID = lineIds[i];
        sheet.rows[i].实际入卡金额 = PayslipCardAmount(sheet.rows[i]);
        for (PayslipItem& it : sheet.rows[i].items)
            it.SetStored(it.金额);
    }
    return true;
}
