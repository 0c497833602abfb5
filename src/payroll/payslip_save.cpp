/*
 * Writes a payslip sheet in one transaction: the header in 工资单, one line per row in 工资单明细 and the
 * items of each row in 工资单项目明细. SavePayslip checks the clerk, then adds a payslip under a free
 * number, replaces the lines of a stored one, or updates them in place. A stored payslip is
 * written only while its 修订号 equals the one in the sheet, and each such save raises it by one. The
 * caller's sheet is changed only after the commit, so a stopped or failed save leaves it as it
 * was.
 */
#include "payroll/PayslipSave.h"

#include "platform/Connections.h"
#include "platform/Database.h"

#include <memory>

// The serial is padded with zeros to eight digits, so 42 gives the month text followed by
// -00000042. A longer serial is not cut; the number just grows.
QString PayslipNumber(const PayMonth& month, qint64 serial)
{
    return month.text + u'-' + QStringLiteral("%1").arg(serial, 8, 10, QLatin1Char('0'));
}

namespace {

// Must equal both the columns named in ItemInsertSql and the values InsertLines appends per item,
// in the same order.
constexpr int kItemColumns = 17;
constexpr int kItemsPerStatement = 50;  // 850 values: within SQLite's oldest limit of 999

// Builds one INSERT for several rows: 3 rows give three bracketed groups and 51 values to bind. It
// needs at least one row, since zero would leave VALUES with nothing after it.
QString ItemInsertSql(int rows)
{
    QString values;
    const QString one = u'(' + BoundList(kItemColumns) + u')';
    for (int i = 0; i < rows; ++i) {
        if (i)
            values += u',';
        values += one;
    }
    return QStringLiteral("INSERT INTO 工资单项目明细 (明细ID, 工资单编号, 部门编号, 岗位编号, 员工编号, 工资项目编号, 工资项目名称, 基础金额, 金额, "
                          "计税项, 扣项, 显示项, 应发项, 参数项, 公式, 精度, 序) VALUES ") +
           values;
}

QVariant TextOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// Inserts the lines and their items; the new 明细IDs in row order. False when stopped. A line's 入卡金额
// is what goes to the card, as the payout and the payment read it, not the amount asked for.
bool InsertLines(Database& db, const QString& slipNo, const std::vector<PayslipRow>& rows, std::vector<qint64>& lineIds,
                 const PayslipProgress& progress)
{
    SqlStatement line(db, QStringLiteral("INSERT INTO 工资单明细 (工资单编号, 工资结构, 对应ID, 部门编号, 岗位编号, 员工编号, 姓名, 应发金额, "
                                         "实发金额, 入卡金额, 实际入卡金额, 卡号, 全部入卡, 单位名称, 对方账号, 划账金额) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING 明细ID"));
    // Prepared once for full batches; a shorter last batch gets a statement of its own size.
    SqlStatement items(db, ItemInsertSql(kItemsPerStatement));
    QVariantList pending;
    pending.reserve(kItemColumns * kItemsPerStatement);
    int pendingRows = 0;
    // Called after each item, so the buffer never exceeds one batch. With 120 items, two batches
    // of 50 go out on the way and the last 20 only through flush(true).
    auto flush = [&](bool all) {
        if (pendingRows == kItemsPerStatement) {
            items.exec(pending);
        } else if (all && pendingRows > 0) {
            db.exec(ItemInsertSql(pendingRows), pending);
        } else {
            return;
        }
        pending.clear();
        pendingRows = 0;
    };
    lineIds.clear();
    lineIds.reserve(rows.size());
    const int total = int(rows.size());
    for (int i = 0; i < total; ++i) {
        // Progress is asked before every 256th line. A false leaves the lines so far inside the
        // caller's transaction, which must then end without a commit.
        if (progress && i % 256 == 0 && !progress(i, total))
            return false;
        const PayslipRow& r = rows[size_t(i)];
        const double card = PayslipCardAmount(r);
        // The same card amount fills both 入卡金额 and 实际入卡金额.
        const auto made = line.rows({slipNo, r.工资结构, r.对应ID, r.部门编号, r.岗位编号, r.员工编号, r.姓名, r.应发金额, r.实发金额,
                                     card, card, TextOrNull(r.卡号), r.全部入卡 ? 1 : 0, TextOrNull(r.单位名称),
                                     TextOrNull(r.对方账号), r.划账金额});
        if (made.empty())
            throw AppError(QStringLiteral("插入工资单明细后未能取得编号。"));
        const qint64 id = made.front().integer(u"明细ID");
        lineIds.push_back(id);
        // Items can be buffered only once their line is inserted, because each carries the new
        // 明细ID. The position j, counted from 0, is stored as 序.
        for (size_t j = 0; j < r.items.size(); ++j) {
            const PayslipItem& it = r.items[j];
            pending << id << slipNo << r.部门编号 << r.岗位编号 << r.员工编号 << it.项目编号() << it.项目名称() << it.基础金额 << it.金额
                    << (it.计税项 ? 1 : 0) << (it.扣项 ? 1 : 0) << (it.显示项 ? 1 : 0) << (it.应发项 ? 1 : 0) << (it.参数项 ? 1 : 0)
                    << TextOrNull(it.公式()) << it.精度() << int(j);
            ++pendingRows;
            flush(false);
        }
    }
    flush(true);
    // The last call can still stop the save although all rows are written. Without a callback the
    // result is true.
    return !progress || progress(total, total);
}

// The clerk is checked against the server's date, so a wrong clock on the workstation doesn't
// matter.
void CheckClerk(Database& db, const QString& typeCode, const ClerkUser& clerk)
{
    if (!IsPayrollClerk(db, typeCode, ClerkMatch::Post, clerk, GetServerDate().date()))
        throw AppError(kNotClerkMessage);
}

// Locks the stored payslip and checks it may still be written.
void CheckStored(Database& db, const PayslipSheet& sheet)
{
    const auto head = db.row(QStringLiteral("SELECT 工资单类别编号, 提交审批日期, 作废日期, 修订号 FROM 工资单 WHERE 工资单编号 = ?") +
                                 db.forUpdate(),
                             {sheet.slipNo});
    // A header that is gone and one that now has another type are both reported as stale.
    if (!head || head->text(u"工资单类别编号") != sheet.period.typeCode)
        throw AppError(kStaleMessage);
    if (!head->isNull(u"作废日期"))
        throw AppError(kVoidedMessage);
    if (!head->isNull(u"提交审批日期"))
        throw AppError(kSubmittedMessage);
    // Compared last, so a voided or submitted payslip gets its own message rather than the general
    // stale one.
    if (head->integer(u"修订号") != sheet.revision)
        throw AppError(kStaleMessage);
}

void Totals(const PayslipSheet& sheet, double& gross, double& net)
{
    gross = net = 0;
    for (const PayslipRow& r : sheet.rows) {
        gross += r.应发金额;
        net += r.实发金额;
    }
}

} // namespace

bool SavePayslip(Database& db, PayslipSheet& sheet, const ClerkUser& clerk, const PayslipProgress& progress)
{
    if (sheet.rows.empty())
        throw AppError(kEmptySheetMessage);
    double gross = 0, net = 0;
    Totals(sheet, gross, net);
    const QVariant remark = TextOrNull(sheet.remark);
    std::vector<qint64> lineIds;
    // Number and revision are kept in locals until the commit, so the sheet never shows values
    // that were not stored.
    QString slipNo = sheet.slipNo;
    int revision = sheet.revision;

    Transaction tx(db);
    CheckClerk(db, sheet.period.typeCode, clerk);
    if (sheet.mode == PayslipSaveMode::AddNew) {
        // An empty refusal means the payslip may be added. It is asked inside the transaction that
        // then inserts the header.
        const QString refusal = LivePayslipRefusal(db, sheet.period, true);
        if (!refusal.isEmpty())
            throw AppError(refusal);
        // The maximum is taken over the whole table, not per month, so serials run on across
        // months: after 41 the first one tried is 42.
        qint64 serial = IntegerOf(db.scalar(QStringLiteral("SELECT MAX(流水号) FROM 工资单"))) + 1;
        for (;; ++serial) {
            slipNo = PayslipNumber(sheet.period.month, serial);
            if (db.row(QStringLiteral("SELECT ID FROM 工资单 WHERE 工资单编号 = ?"), {slipNo}))
                continue;
            try {
                // The header insert has a transaction of its own inside the outer one, so a number
                // taken by someone else in the meantime costs only this attempt and the loop goes
                // on to the next serial.
                Transaction header(db);
                db.exec(QStringLiteral("INSERT INTO 工资单 (工资单编号, 工资单类别编号, 年月, 发放日期, 金额, 实发金额, 说明, 流水号, 修订号) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                        {slipNo, sheet.period.typeCode, sheet.period.month.text, sheet.period.payDay, gross, net, remark, serial});
                header.commit();
                break;
            } catch (const DbError& e) {
                if (!e.isUniqueViolation())
                    throw;
            }
        }
        revision = 1;
        if (!InsertLines(db, slipNo, sheet.rows, lineIds, progress))
            return false;
    } else {
        CheckStored(db, sheet);
        revision = sheet.revision + 1;
        // Refresh replaces the stored lines and items as a whole, so every row gets a new 明细ID.
        // The other branch keeps the ids and changes amounts and account fields only.
        if (sheet.mode == PayslipSaveMode::Refresh) {
            db.exec(QStringLiteral("DELETE FROM 工资单项目明细 WHERE 工资单编号 = ?"), {slipNo});
            db.exec(QStringLiteral("DELETE FROM 工资单明细 WHERE 工资单编号 = ?"), {slipNo});
            if (!InsertLines(db, slipNo, sheet.rows, lineIds, progress))
                return false;
        } else {
            SqlStatement line(db, QStringLiteral("UPDATE 工资单明细 SET 应发金额 = ?, 实发金额 = ?, 入卡金额 = ?, 实际入卡金额 = ?, 卡号 = ?, "
                                                 "单位名称 = ?, 对方账号 = ?, 划账金额 = ? WHERE 明细ID = ? AND 工资单编号 = ?"));
            SqlStatement item(db, QStringLiteral("UPDATE 工资单项目明细 SET 金额 = ? WHERE 明细ID = ? AND 工资项目编号 = ?"));
            const int total = int(sheet.rows.size());
            for (int i = 0; i < total; ++i) {
                if (progress && i % 256 == 0 && !progress(i, total))
                    return false;
                const PayslipRow& r = sheet.rows[size_t(i)];
                const double card = PayslipCardAmount(r);
                // Matching on the payslip number as well keeps a line id of another payslip from
                // being updated; a count other than 1 ends the save as stale.
                if (line.exec({r.应发金额, r.实发金额, card, card, TextOrNull(r.卡号), TextOrNull(r.单位名称),
                               TextOrNull(r.对方账号), r.划账金额, r.明细ID, slipNo}) != 1)
                    throw AppError(kStaleMessage);
                // Only the amounts that differ from the stored ones.
                for (const PayslipItem& it : r.items) {
                    if (!(it.金额 == it.stored))
                        item.exec({it.金额, r.明细ID, it.项目编号()});
                }
                // Keeps lineIds parallel to the rows in this branch too, as the loop after the
                // commit reads it by index.
                lineIds.push_back(r.明细ID);
            }
            if (progress && !progress(total, total))
                return false;
        }
        // The old revision is tested again in the update itself: a sheet opened at 3 writes 4 only
        // while the header still holds 3.
        if (db.exec(QStringLiteral("UPDATE 工资单 SET 金额 = ?, 实发金额 = ?, 说明 = ?, 修订号 = ? WHERE 工资单编号 = ? AND 修订号 = ?"),
                    {gross, net, remark, revision, slipNo, sheet.revision}) != 1)
            throw AppError(kStaleMessage);
    }
    tx.commit();

    sheet.slipNo = slipNo;
    sheet.revision = revision;
    // Prepares the sheet for another save: it now updates in place with the new revision, and only
    // items changed from here on differ from their stored amount.
    sheet.mode = PayslipSaveMode::Update;
    for (size_t i = 0; i < sheet.rows.size(); ++i) {
        sheet.rows[i].明细ID = lineIds[i];
        sheet.rows[i].实际入卡金额 = PayslipCardAmount(sheet.rows[i]);
        for (PayslipItem& it : sheet.rows[i].items)
            it.stored = it.金额;
    }
    return true;
}
