#include "payslips/PayslipSave.h"

#include "payroll/PayslipLineColumns.h"
#include "platform/Database.h"

#include <memory>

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

// The in-place save's statements: the line's key and the columns that change, into a scratch table and
// from there over the stored lines.
struct InPlaceStatements {
    std::vector<const PayslipLineField*> fields;  // 明细ID first
    QString scratchColumns;
    QString update;
};

const InPlaceStatements& InPlace()
{
    static const InPlaceStatements statements = [] {
        InPlaceStatements s;
        s.fields = SavedFields(true);
        s.fields.insert(s.fields.begin(), &PayslipLineFields().front());
        QStringList scratch, set;
        for (const PayslipLineField* f : s.fields) {
            scratch << f->Column() + u' ' + f->sqlType.toString();
            if (f != s.fields.front())
                set << f->Column() + QStringLiteral(" = s.") + f->Column();
        }
        s.scratchColumns = scratch.join(QStringLiteral(", "));
        s.update = QStringLiteral("UPDATE 工资单明细 SET ") + set.join(QStringLiteral(", ")) +
                   QStringLiteral(" FROM 改后工资单明细 s WHERE 工资单明细.明细ID = s.明细ID AND 工资单明细.工资单编号 = ?");
        return s;
    }();
    return statements;
}

const QStringList& ItemColumns()
{
    static const QStringList columns = QStringLiteral("明细ID 工资单编号 部门编号 岗位编号 员工编号 工资项目编号 工资项目名称 基础金额 金额 "
                                                      "计税项 扣项 显示项 应发项 参数项 公式 精度 序")
                                           .split(u' ');
    return columns;
}

// The lines alone, each under the 明细ID at its place.
void InsertPayslipLineRows(Database& db, const QString& slipNo, const std::vector<PayslipRow>& rows, const std::vector<qint64>& lineIds)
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

// The lines' items, each line's under its 明细ID; false when stopped.
bool InsertPayslipItemRows(Database& db, const QString& slipNo, const std::vector<PayslipRow>& rows, const std::vector<qint64>& lineIds,
                           const PayslipProgress& progress)
{
    const int total = int(rows.size());
    BulkInsert items(db, QStringLiteral("工资单项目明细"), ItemColumns());
    for (int i = 0; i < total; ++i) {
        if (progress && i % 256 == 0 && !progress(i, total))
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
    if (!InsertPayslipItemRows(db, slipNo, rows, lineIds, progress))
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
    const InPlaceStatements& inPlace = InPlace();
    db.createScratchTable(QStringLiteral("改后工资单明细"), inPlace.scratchColumns);
    db.createScratchTable(QStringLiteral("改后工资单项目"),
                          QStringLiteral("明细ID INTEGER, 工资项目编号 VARCHAR(50), 金额 NUMERIC(18,4)"));
    {
        BulkInsert lines(db, QStringLiteral("改后工资单明细"), ColumnsOf(inPlace.fields));
        SqlParams values(static_cast<qsizetype>(inPlace.fields.size()));
        for (int i = 0; i < total; ++i) {
            const PayslipRow& r = rows[size_t(i)];
            const PayslipLineKey key{r.明细ID, slipNo};
            for (size_t k = 0; k < inPlace.fields.size(); ++k)
                values[qsizetype(k)] = inPlace.fields[k]->value(r, key);
            lines.add(values);
            lineIds.push_back(r.明细ID);
        }
        lines.finish();
    }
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
    const int changed = db.exec(inPlace.update, {slipNo});
    if (changed != total)
        throw AppError(kStaleMessage);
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
// given; a stored one is locked and checked, and a rebuilt one's lines deleted. Returns the number.
QString StartPayslipSave(Database& db, const PayslipSheet& sheet, const ClerkUser& clerk, const QDate& today, double gross,
                         double net)
{
    CheckClerk(db, sheet.period.typeCode, clerk, today);
    if (sheet.mode != PayslipSaveMode::AddNew) {
        CheckStored(db, sheet);
        if (sheet.mode == PayslipSaveMode::Refresh) {
            db.exec(QStringLiteral("DELETE FROM 工资单项目明细 WHERE 工资单编号 = ?"), {sheet.slipNo});
            db.exec(QStringLiteral("DELETE FROM 工资单明细 WHERE 工资单编号 = ?"), {sheet.slipNo});
        }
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
    const TemporaryFilesScope files(db, sheet.mode == PayslipSaveMode::Update);
    Transaction tx(db);
    const QString slipNo = StartPayslipSave(db, sheet, clerk, today, gross, net);
    if (sheet.mode == PayslipSaveMode::Update) {
        if (!UpdateLines(db, slipNo, sheet.rows, lineIds, progress))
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
