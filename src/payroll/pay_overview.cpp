/*
 * Builds a month's pay overview, one row per membership and one column per structure line, and
 * saves single cells of it. Load reads the stored amounts, and Compute then fills the formula
 * columns and the gross and net totals. SetAmount changes a cell in memory and recomputes its row;
 * nothing is stored until SaveOverviewAmount is called. That function first checks that the cell
 * still holds what was shown, then either overwrites the current item or adds a successor.
 */
#include "payroll/PayOverview.h"

#include "payroll/BatchPaySettings.h"
#include "payroll/PayItems.h"
#include "formulas/PayPrecision.h"
#include "payroll/PayrollRules.h"
#include "payroll/EmployeeParameters.h"

#include "platform/Database.h"
#include "platform/TypedText.h"

#include <QHash>

PayOverviewTable::PayOverviewTable(std::vector<StructureLine> columns)
    : columns_(std::move(columns)), engine_(std::make_unique<FormulaEngine>())
{
    std::vector<PayItemDef> defs;
    defs.reserve(columns_.size());
    // A parameter item shows its stored amount and is never computed.
    for (const StructureLine& l : columns_)
        defs.push_back({l.code, l.parameter ? QString() : l.formula.trimmed(), l.precision});
    layout_ = std::make_unique<PayItemLayout>(*engine_, defs);
}

PayOverviewTable::~PayOverviewTable() = default;

std::vector<StructureLine> OverviewColumns(Database& db, qint64 structureId)
{
    return ReadStructureLines(db, structureId);
}

// Replaces the table's contents. An invalid month throws after the old rows are cleared, so the
// table is then empty. Memberships without an item in force do not appear, because the roster is
// inner-joined to the items.
void PayOverviewTable::Load(Database& db, const QString& structureText, const QString& typeCode, const QString& month,
                            const QDate& today)
{
    rows_.clear();
    errors_.clear();
    month_ = month;
    const auto m = PayMonth::FromText(month);
    if (!m)
        throw AppError(QStringLiteral("截止年月非法"));
    const QString code = CodeBeforeBlank(structureText).trimmed();
    const EmployeeParameterMap parameters = ReadEmployeeParameters(db, typeCode, *m, m->first, today);

    // Parameters must follow the marks: type, code, pattern, then those of the roster condition
    // and of the item condition. The pattern allows text after a blank, so code A1 matches "A1"
    // and "A1 x" but not "A10".
    SqlParams params{typeCode, code, EscapeLike(code) + QStringLiteral(" %")};
    const QString rosterInForce = RosterRowInForceSql(QStringLiteral("r"), *m, params);
    const QString itemInForce = PayItemInForceSql(QStringLiteral("f"), *m, params);
    const QString sql =
        QStringLiteral("SELECT f.对应ID, f.项目编号, f.金额, r.员工编号, r.部门编号, d.职能部门名称, s.姓名 "
                       "FROM 工资单类型对应员工 r INNER JOIN 工资福利待遇 f ON f.对应ID = r.对应ID "
                       "LEFT JOIN 员工档案 s ON s.工号 = r.员工编号 "
                       "LEFT JOIN 职能部门new d ON d.职能部门编号 = r.部门编号 "
                       "WHERE r.工资单类型编号 = ? AND (r.工资结构 = ? OR r.工资结构 LIKE ?%1) AND %2 AND %3 "
                       "ORDER BY LENGTH(r.部门编号), r.部门编号, r.员工编号, r.对应ID, f.顺序, f.ID")
            .arg(db.likeEscape(), rosterInForce, itemInForce);

    QHash<QString, int> columnOf;
    // Running backwards lets the leftmost column overwrite later ones with the same code, so a
    // duplicated code fills its first column only.
    for (int i = int(columns_.size()) - 1; i >= 0; --i)
        columnOf.insert(columns_[size_t(i)].code.toLower(), i);
    db.forEach(sql, params, [&](const SqlRow& r) {
        const qint64 membership = r.integer(u"对应ID");
        // Starting a new row when the membership changes works because the query's order keeps the
        // items of one membership together.
        if (rows_.empty() || rows_.back().membership != membership) {
            OverviewRow row;
            row.membership = membership;
            row.staffNo = r.text(u"员工编号");
            row.deptText = r.text(u"部门编号") + u' ' + r.text(u"职能部门名称");
            row.staffText = row.staffNo + u' ' + r.text(u"姓名");
            row.amounts.assign(columns_.size(), std::nullopt);
            const auto found = parameters.find(membership);
            if (found != parameters.end())
                row.params = found->second.params;
            rows_.push_back(std::move(row));
        }
        // Codes are matched without regard to case or surrounding blanks. An item with no column
        // in the structure is skipped.
        const auto column = columnOf.constFind(r.text(u"项目编号").trimmed().toLower());
        if (column != columnOf.constEnd())
            rows_.back().amounts[size_t(*column)] = r.number(u"金额");
    });
    for (int i = 0; i < int(rows_.size()); ++i)
        Compute(i);
}

// Both indexes must be valid, as they are not checked. Errors of other rows are cleared too, so
// afterwards the list holds only this row's. An amount set on a formula column is replaced by the
// recomputation.
void PayOverviewTable::SetAmount(int row, int column, std::optional<double> amount)
{
    errors_.clear();
    rows_[size_t(row)].amounts[size_t(column)] = amount;
    Compute(row);
}

void PayOverviewTable::Compute(int index)
{
    OverviewRow& row = rows_[size_t(index)];
    const auto m = PayMonth::FromText(month_);
    const ParamValues params(row.params, m ? m->first.month() : 0);
    PayLineEvaluator line(*layout_, params);
    // Stored amounts are handed over before any formula is evaluated, so a formula can also use a
    // column to its right. An empty cell counts as 0.
    for (size_t i = 0; i < columns_.size(); ++i)
        if (!layout_->HasFormula(int(i)))
            line.SetAmount(int(i), row.amounts[i].value_or(0));
    row.gross = 0;
    row.net = 0;
    for (size_t i = 0; i < columns_.size(); ++i) {
        const StructureLine& c = columns_[i];
        if (c.parameter)
            continue;
        if (layout_->HasFormula(int(i))) {
            double value = 0;
            FormulaError error;
            if (line.Value(int(i), value, error)) {
                // The rounded value goes into the cell and from there into the totals, so these
                // add up from the displayed figures. A failed formula leaves the cell empty and
                // counts as 0.
                row.amounts[i] = RoundToPrecision(value, c.precision);
            } else {
                row.amounts[i] = std::nullopt;
                if (error.item.isEmpty())
                    error.item = c.code;
                errors_ << row.staffText + QStringLiteral("：") + error.Text();
            }
        }
        // Deductions are subtracted, and net takes in each non-parameter item whether or not it
        // counts as gross. A gross item of 5000 and a non-gross deduction of 300 give gross 5000
        // and net 4700.
        const double amount = row.amounts[i].value_or(0);
        const double signedAmount = c.deduction ? -amount : amount;
        if (c.gross)
            row.gross += signedAmount;
        row.net += signedAmount;
    }
}

// Saves one cell and returns the amount then in force for the cell's month. Without history the
// current row is overwritten and must exist; with history a missing item is created from the
// structure line. Each refusal throws before the commit.
std::optional<double> SaveOverviewAmount(Database& db, const OverviewCell& cell, const StructureLine& column,
                                         double amount, bool keepHistory, const QDate& start, const QDate& setOn)
{
    const qint64 membership = cell.membership;
    Transaction t(db);
    std::vector<PayItemRow> current = CurrentPayItemsOf(db, {membership}, column.code);
    // The current row, locked, stands for the item: another workstation's change of it ends or rewrites it.
    if (!current.empty()) {
        if (!db.row(QStringLiteral("SELECT ID FROM 工资福利待遇 WHERE ID = ? AND 终止日期 IS NULL") + db.forUpdate(),
                    {current.front().id}))
            throw AppError(kPayItemChangedMessage);
        // Read again under the lock, since the row may have been rewritten between the first read
        // and the lock.
        current = CurrentPayItemsOf(db, {membership}, column.code);
    }
    // Both sides are optional, so a cell shown empty passes only if there is still no amount in
    // force.
    if (OverviewStoredAmount(db, membership, column.code, cell.month) != cell.shown)
        throw AppError(kPayItemChangedMessage);
    PayItemBatch batch(db);
    const auto committed = [&] {
        // Read before the commit, so it reflects this save. It is taken for the cell's month, not
        // the start month, and so can differ from the amount just saved.
        const std::optional<double> stored = OverviewStoredAmount(db, membership, column.code, cell.month);
        t.commit();
        return stored;
    };
    if (!keepHistory) {
        if (current.empty() || !batch.SetAmount(current.front().id, amount))
            throw AppError(QStringLiteral("该员工没有工资项目[%1]的当前记录，金额未保存。").arg(column.code));
        return committed();
    }
    const QString month = PayMonth::Of(start).text;
    if (current.empty()) {
        PayItemRow row = PayItemRowOfLine(membership, cell.staffNo, column, month, setOn);
        row.amount = amount;
        batch.Insert(row);
        return committed();
    }
    const PayItemRow& old = current.front();
    // A successor may begin in the same month as the current row but not earlier, since closing
    // the old row would then end it before it began.
    if (old.month > month)
        throw AppError(QStringLiteral("工资项目[%1]的当前记录自%2起执行，晚于开始日期，金额未保存。").arg(column.code, old.month));
    PayItemRow next = old;
    next.amount = amount;
    next.amountNull = false;
    next.month = month;
    next.setDate = setOn;
    if (!batch.Change(old.id, next))
        throw AppError(kPayItemChangedMessage);
    return committed();
}

// The first row in item order whose code matches, ignoring case, decides; no match gives an empty
// result, which is different from an amount of 0.
std::optional<double> OverviewStoredAmount(Database& db, qint64 membership, const QString& code, const QString& month)
{
    for (const PayItemRow& r : PayItemsInForce(db, membership, month))
        if (r.code.compare(code, Qt::CaseInsensitive) == 0)
            return r.amount;
    return std::nullopt;
}
