/*
 * Takes approved payslips through payout: income tax, card and transfer amounts, then confirmation
 * with posting of personnel costs. LoadIssueLines supplies the lines, ComputePayoutTax works on
 * them in memory, and SavePayoutTax stores that run only if the income it was based on is
 * unchanged. Card cells are checked one by one by CommitCardCell and again as a whole by
 * SaveCardData. The three writing functions check the clerk's right inside their transaction and
 * update the payslip's row under the condition that 提交财务日期 is still NULL. ConfirmPayout fills that
 * date, which closes the payslip to the other two.
 */
#include "payroll/Payout.h"

#include "payroll/SubjectRules.h"
#include "platform/AppError.h"
#include "platform/Connections.h"
#include "platform/Database.h"
#include "platform/TypedText.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

const QString kNoRight = QStringLiteral("你无权处理工资发放");

// Tests the right on the server's date, so the clock of the user's machine has no say. Callers run
// it inside their transaction and before the first write.
void RequireClerk(Database& db, const QString& typeCode, const ClerkUser& clerk)
{
    if (!IsPayrollClerk(db, typeCode, ClerkMatch::PostAndStaff, clerk, GetServerDate().date()))
        throw AppError(kNoRight);
}

// The employees whose tax this payslip settles: those on a line whose roster entry is taxed.
const QString kTaxedStaffOfSlip = QStringLiteral(
    "SELECT d2.员工编号 FROM 工资单明细 d2 JOIN 工资单类型对应员工 r ON r.对应ID = d2.对应ID "
    "WHERE d2.工资单编号 = ? AND r.计税 <> 0");

// Pay lines counted for the tax of month M: taxable, untaxed, of an approved payslip up to M.
const QString kUntaxedPayLines = QStringLiteral(
    "FROM 工资单项目明细 i JOIN 工资单明细 d ON d.明细ID = i.明细ID JOIN 工资单 s ON s.工资单编号 = d.工资单编号 "
    "WHERE i.计税项 = 1 AND i.计税日期 IS NULL AND s.审批通过 = 1 AND s.审批日期 IS NOT NULL AND s.年月 <= ? "
    "AND d.员工编号 IN (") + kTaxedStaffOfSlip + QStringLiteral(")");

// Bonus lines counted for the same tax, leaving out those with 全年分摊 set. The placeholders are the
// date limit, then the payslip number. These texts are joined at start-up from kTaxedStaffOfSlip,
// so that constant must stay defined above them.
const QString kUntaxedBonusLines = QStringLiteral(
    "FROM 奖金单详细 b WHERE b.计算所得税 = 1 AND b.全年分摊 = 0 AND b.计税日期 IS NULL AND b.日期 IS NOT NULL "
    "AND b.日期 < ? AND b.员工编号 IN (") + kTaxedStaffOfSlip + QStringLiteral(")");

// Gives the first day of the following month, an exclusive limit: "202312" gives 1 January 2024,
// and dates are compared with <. A time on the last day of the month therefore still counts. A
// month such as "202313" is refused.
QDate MonthEnd(const QString& month)
{
    const QDate first(month.left(4).toInt(), month.mid(4, 2).toInt(), 1);
    if (!first.isValid())
        throw AppError(QStringLiteral("工资单的年月“%1”不正确").arg(month));
    return first.addMonths(1);
}

// Collects sums and line counts per employee, for pay and bonus apart. Deductions enter the pay
// sum with a minus sign. An employee with nothing to count has no entry. The counts are kept
// because SavePayoutTax compares them with the number of rows it stamps.
UntaxedIncome ReadUntaxed(Database& db, const QString& slipNo, const QString& month)
{
    UntaxedIncome u;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT d.员工编号 AS 员工编号, "
                                                  "SUM(CASE WHEN i.扣项 = 1 THEN -i.金额 ELSE i.金额 END) AS s, "
                                                  "COUNT(*) AS n ") + kUntaxedPayLines +
                                       QStringLiteral(" GROUP BY d.员工编号"),
                                   {month, slipNo})) {
        u.pay[r.text(u"员工编号")] = r.number(u"s");
        u.payLines[r.text(u"员工编号")] = int(r.integer(u"n"));
    }
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT b.员工编号 AS 员工编号, SUM(b.金额) AS s, COUNT(*) AS n ") +
                                       kUntaxedBonusLines + QStringLiteral(" GROUP BY b.员工编号"),
                                   {MonthEnd(month), slipNo})) {
        u.bonus[r.text(u"员工编号")] = r.number(u"s");
        u.bonusLines[r.text(u"员工编号")] = int(r.integer(u"n"));
    }
    return u;
}

// Equal sizes plus each key of a found in b mean the same employees on both sides. Amounts may
// differ by up to 0.00005, since sums of doubles need not come out bit for bit alike.
bool SameSums(const std::map<QString, double>& a, const std::map<QString, double>& b)
{
    if (a.size() != b.size())
        return false;
    for (const auto& [k, v] : a) {
        auto it = b.find(k);
        if (it == b.end() || std::abs(it->second - v) > 0.00005)
            return false;
    }
    return true;
}

// Adds the pay items and subtracts the deductions; parameter items are inputs, not money. 5000
// with a deduction of 300 and a parameter of 22 gives 4700. A negative result becomes 0.
double NetOf(const std::vector<IssueItem>& items)
{
    double net = 0;
    for (const IssueItem& i : items) {
        if (i.parameter)
            continue;
        net += i.deduction ? -i.amount : i.amount;
    }
    return net < 0 ? 0 : net;
}

QVariant NullIfEmpty(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}
// Keeps an empty cell apart from a typed 0: the first is stored as NULL, the second as 0.
QVariant AmountOrNull(const QString& text)
{
    return text.trimmed().isEmpty() ? QVariant() : QVariant(CellNumber(text));
}

} // namespace

// The counts must match exactly, because sums alone would miss two new lines that cancel out, such
// as +100 and -100.
bool UntaxedIncome::operator==(const UntaxedIncome& o) const
{
    return SameSums(pay, o.pay) && SameSums(bonus, o.bonus) && payLines == o.payLines && bonusLines == o.bonusLines;
}

QString IssuePayslip::text() const
{
    // The month is cut into year and month: "202403" shows as 2024年03月.
    return QStringLiteral("%1 %2年%3月 (发放日期：%4日)").arg(number, month.left(4), month.right(2)).arg(payDay);
}

// Lists the approved payslips of a type that are not yet confirmed. Those with their tax already
// saved are included, and the tax date in the result tells them apart.
std::vector<IssuePayslip> IssuePayslipsOfType(Database& db, const QString& typeCode)
{
    std::vector<IssuePayslip> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 工资单编号, 年月, 发放日期, 所得税计算日期 FROM 工资单 "
                                                  "WHERE 工资单类别编号 = ? AND 审批日期 IS NOT NULL AND 审批通过 = 1 "
                                                  "AND 提交财务日期 IS NULL ORDER BY 年月, 发放日期, 工资单编号"),
                                   {typeCode}))
        out.push_back({r.text(u"工资单编号"), r.text(u"年月"), int(r.integer(u"发放日期")), r.dateTime(u"所得税计算日期")});
    return out;
}

QString PayslipNotes(Database& db, const QString& slipNo)
{
    return TextOf(db.scalar(QStringLiteral("SELECT 说明 FROM 工资单 WHERE 工资单编号 = ?"), {slipNo}));
}

// Builds the payslip's lines with one query and hangs their items on them with a second, so there
// is no query per employee. The LEFT JOINs keep a line whose department, post or roster entry no
// longer exists.
std::vector<IssueLine> LoadIssueLines(Database& db, const QString& slipNo)
{
    std::vector<IssueLine> lines;
    // Maps a detail ID to an index rather than a pointer, because the vector may move its elements
    // as it grows.
    QHash<qint64, size_t> byDetail;
    for (const SqlRow& r : db.rows(
             QStringLiteral("SELECT d.明细ID AS 明细ID, d.对应ID AS 对应ID, d.员工编号 AS 员工编号, d.姓名 AS 姓名, "
                            "d.部门编号 AS 部门编号, f.职能部门名称 AS 职能部门名称, d.岗位编号 AS 岗位编号, "
                            "p.岗位名称 AS 岗位名称, d.工资结构 AS 工资结构, d.应发金额 AS 应发金额, d.实发金额 AS 实发金额, "
                            "d.入卡金额 AS 入卡金额, d.划账金额 AS 划账金额, d.卡号 AS 卡号, d.单位名称 AS 单位名称, "
                            "d.对方账号 AS 对方账号, d.所得税 AS 所得税, r.计税 AS 计税 "
                            "FROM 工资单明细 d LEFT JOIN 职能部门new f ON f.职能部门编号 = d.部门编号 "
                            "LEFT JOIN 岗位信息new p ON p.岗位代号 = d.岗位编号 "
                            "LEFT JOIN 工资单类型对应员工 r ON r.对应ID = d.对应ID "
                            "WHERE d.工资单编号 = ? ORDER BY d.明细ID"),
             {slipNo})) {
        IssueLine l;
        l.detailId = r.integer(u"明细ID");
        l.rosterId = r.integer(u"对应ID");
        l.staffNo = r.text(u"员工编号");
        l.name = r.text(u"姓名");
        l.deptCode = r.text(u"部门编号");
        // If the department has been removed its code is shown in place of the name; the post
        // below is treated the same way.
        l.deptName = r.isNull(u"职能部门名称") ? l.deptCode : r.text(u"职能部门名称");
        l.postCode = r.text(u"岗位编号");
        l.postName = r.isNull(u"岗位名称") ? l.postCode : r.text(u"岗位名称");
        l.structure = r.text(u"工资结构");
        l.gross = r.number(u"应发金额");
        l.net = r.number(u"实发金额");
        l.card = r.number(u"入卡金额");
        // NULL and 0 are different here: the flag records that nothing was ever entered.
        l.cardEmpty = r.isNull(u"入卡金额");
        l.transfer = r.number(u"划账金额");
        l.transferEmpty = r.isNull(u"划账金额");
        l.cardNo = r.text(u"卡号");
        l.company = r.text(u"单位名称");
        l.account = r.text(u"对方账号");
        l.tax = r.number(u"所得税");
        l.taxed = r.integer(u"计税") != 0;
        byDetail.insert(l.detailId, lines.size());
        lines.push_back(std::move(l));
    }
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 明细ID, 工资项目编号, 工资项目名称, 显示项, 扣项, 参数项, 金额, 精度 "
                                                  "FROM 工资单项目明细 WHERE 工资单编号 = ? ORDER BY 明细ID, 序"),
                                   {slipNo})) {
        auto it = byDetail.find(r.integer(u"明细ID"));
        // An item without a loaded line has nowhere to go and is skipped.
        if (it == byDetail.end())
            continue;
        lines[*it].items.push_back({r.text(u"工资项目编号"), r.text(u"工资项目名称"), r.integer(u"显示项") != 0,
                                    r.integer(u"扣项") != 0, r.integer(u"参数项") != 0, r.number(u"金额"),
                                    r.text(u"精度")});
    }
    return lines;
}

// Calculates the tax and puts it, with the new net amounts, into the given lines; the database is
// only read. The returned run keeps the income it was based on, so that SavePayoutTax can prove it
// is still current.
PayoutTaxRun ComputePayoutTax(Database& db, const QString& slipNo, std::vector<IssueLine>& lines)
{
    const TaxSettings settings = ReadTaxSettings(db);
    if (settings.taxItem.trimmed().isEmpty())
        throw AppError(QStringLiteral("因为没有设置计税项目，不能计算个人所得税"));
    PayoutTaxRun run;
    run.slipNo = slipNo;
    run.month = TextOf(db.scalar(QStringLiteral("SELECT 年月 FROM 工资单 WHERE 工资单编号 = ?"), {slipNo}));
    if (run.month.isEmpty())
        throw AppError(QStringLiteral("工资单%1已被删除").arg(slipNo));
    run.untaxed = ReadUntaxed(db, slipNo, run.month);
    const QString taxItem = settings.taxItem.trimmed().toLower();

    // Employees whose tax is already placed. Someone with two taxed lines is taxed once, on the
    // first, for the whole income; taxing each line would charge the same income twice.
    QSet<QString> settled;
    for (IssueLine& line : lines) {
        PayoutTaxLine t;
        t.detailId = line.detailId;
        t.staffNo = line.staffNo;
        t.carriesTax = line.taxed && !settled.contains(line.staffNo);
        if (t.carriesTax) {
            settled.insert(line.staffNo);
            auto sum = [&](const std::map<QString, double>& m) {
                const auto it = m.find(line.staffNo);
                return it == m.end() ? 0.0 : it->second;
            };
            // The income covers untaxed lines up to this month, from earlier approved payslips
            // too, plus the bonuses. It is not just the amount of this line.
            const double income = sum(run.untaxed.pay) + sum(run.untaxed.bonus);
            t.tax = 计算个人所得税(income, settings);
            line.tax = t.tax.tax;
        } else if (line.taxed) {
            line.tax = 0;  // the employee's tax is on his first taxed line
        }
        // Only the first item with the tax code receives the tax, and a line that does not carry
        // tax gets 0 there. The code is remembered as the line spells it, since SavePayoutTax
        // looks the item up by that text. It stays empty when the line has no such item.
        for (IssueItem& item : line.items) {
            if (item.code.trimmed().toLower() == taxItem) {
                item.amount = t.carriesTax ? t.tax.tax : 0;
                t.taxItemCode = item.code;
                break;
            }
        }
        // Must come after the tax item is set, because the tax reaches the net amount through that
        // item.
        line.net = NetOf(line.items);
        t.net = line.net;
        run.totalNet += line.net;
        run.lines.push_back(t);
    }
    return run;
}

// Stores a computed run: payslip total, tax stamps, tax records, item amounts and line totals, in
// one commit. The income is read again and the stamped rows are counted, so a run made stale by
// another approval or tax calculation is refused as a whole.
void SavePayoutTax(Database& db, const PayoutTaxRun& run, const QString& typeCode, const ClerkUser& clerk)
{
    const QDateTime now = GetServerDate();
    const QDate today = now.date();
    Transaction tx(db);
    RequireClerk(db, typeCode, clerk);
    // Claims the payslip before anything else is written. Of two clerks saving the same payslip,
    // the second finds the tax date filled, updates no row and is refused.
    if (db.exec(QStringLiteral("UPDATE 工资单 SET 实发金额 = ?, 所得税计算日期 = ? WHERE 工资单编号 = ? "
                               "AND 所得税计算日期 IS NULL AND 审批通过 = 1 AND 提交财务日期 IS NULL"),
                {run.totalNet, now, run.slipNo}) != 1)
        throw AppError(QStringLiteral("工资单%1的个人所得税已经保存，或已发放确认，本次计算没有保存").arg(run.slipNo));
    const QString changed = QStringLiteral("计算个人所得税之后又有工资或奖金审批通过或计税，本次计算没有保存，请重新计算个人所得税");
    // Must run before the stamping below, which takes the lines out of this query's conditions.
    const UntaxedIncome now2 = ReadUntaxed(db, run.slipNo, run.month);
    if (!(now2 == run.untaxed))
        throw AppError(changed);

    int payLines = 0, bonusLines = 0;
    for (const auto& [k, n] : run.untaxed.payLines)
        payLines += n;
    for (const auto& [k, n] : run.untaxed.bonusLines)
        bonusLines += n;
    // Exactly the lines that were counted receive the stamp.
    const int stampedPay = db.exec(QStringLiteral("UPDATE 工资单项目明细 SET 计税日期 = ? WHERE 计税项 = 1 AND 计税日期 IS NULL "
                                                  "AND 明细ID IN (SELECT d.明细ID FROM 工资单明细 d JOIN 工资单 s "
                                                  "ON s.工资单编号 = d.工资单编号 WHERE s.审批通过 = 1 AND s.审批日期 IS NOT NULL "
                                                  "AND s.年月 <= ? AND d.员工编号 IN (") + kTaxedStaffOfSlip + QStringLiteral("))"),
                                   {today, run.month, run.slipNo});
    // The conditions repeat those of kUntaxedBonusLines and must change together with them, or the
    // counts below stop matching.
    const int stampedBonus = db.exec(QStringLiteral("UPDATE 奖金单详细 SET 计税日期 = ? WHERE 计算所得税 = 1 AND 全年分摊 = 0 "
                                                    "AND 计税日期 IS NULL AND 日期 IS NOT NULL AND 日期 < ? AND 员工编号 IN (") +
                                         kTaxedStaffOfSlip + QStringLiteral(")"),
                                     {today, MonthEnd(run.month), run.slipNo});
    // Catches a line that became countable after the second reading: 12 counted but 13 stamped
    // ends without a commit.
    if (stampedPay != payLines || stampedBonus != bonusLines)
        throw AppError(changed);

    SqlStatement record(db, QStringLiteral("INSERT INTO 员工个人所得税 (员工编号, 月份, 工资单编号, 收入合计, 应纳税所得额, 税率, "
                                           "速算扣除数, 金额, 计算日期) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    SqlStatement item(db, QStringLiteral("UPDATE 工资单项目明细 SET 金额 = ? WHERE 明细ID = ? AND 工资项目编号 = ?"));
    SqlStatement taxedLine(db, QStringLiteral("UPDATE 工资单明细 SET 实发金额 = ?, 所得税 = ? WHERE 明细ID = ?"));
    SqlStatement plainLine(db, QStringLiteral("UPDATE 工资单明细 SET 实发金额 = ? WHERE 明细ID = ?"));
    // Gathered in advance because an employee's other lines may come before or after the one
    // carrying the tax.
    QSet<QString> taxedStaff;
    for (const PayoutTaxLine& l : run.lines)
        if (l.carriesTax)
            taxedStaff.insert(l.staffNo);
    for (const PayoutTaxLine& l : run.lines) {
        // One tax record per employee and payslip, written from the carrying line, with the basis
        // of the calculation beside the amount.
        if (l.carriesTax)
            record.exec({l.staffNo, run.month, run.slipNo, l.tax.income, l.tax.taxable, l.tax.rate, l.tax.deduction,
                         l.tax.tax, today});
        if (!l.taxItemCode.isEmpty())
            item.exec({l.carriesTax ? l.tax.tax : 0.0, l.detailId, l.taxItemCode});
        // Other lines of a taxed employee get tax 0, so the tax does not appear twice. Lines of
        // employees not taxed in this run keep the 所得税 they had; only their net amount is written.
        if (taxedStaff.contains(l.staffNo))
            taxedLine.exec({l.net, l.carriesTax ? l.tax.tax : 0.0, l.detailId});
        else
            plainLine.exec({l.net, l.detailId});
    }
    tx.commit();
}

// Decides what one edited cell does to its row. It works on a copy of the cells and stores
// nothing; the caller applies the result according to the outcome. After AskFirst, calling again
// with transferConfirmed set carries the entry through.
CardCommit CommitCardCell(CardField field, const QString& typed, double net, const CardCells& cells,
                          bool transferConfirmed)
{
    CardCommit c;
    c.cells = cells;
    // An empty cell stays empty instead of turning into 0.00.
    auto money = [](const QString& text) { return text.trimmed().isEmpty() ? QString() : FixedText(CellNumber(text), 2); };
    switch (field) {
    case CardField::Transfer: {
        const double t = CellNumber(typed);
        // A transfer above the net amount is unusual but possible, so it is put as a question, not
        // refused. Until it is confirmed, the returned cells hold the old values.
        if (t > net && !transferConfirmed) {
            c.outcome = CardCommit::Outcome::AskFirst;
            c.message = QStringLiteral("划账金额不能超过实发金额，划账金额是否正确？");
            return c;
        }
        c.cells.transfer = money(typed);
        const double a = CellNumber(c.cells.card);
        // Lowers the card amount so that both fit into the net: with net 5000, card 4500 and a new
        // transfer of 1000, the card becomes 4000.00. A confirmed transfer of 6000 leaves "0". A
        // card amount that already fits is not raised.
        if (a + t > net)
            c.cells.card = net >= t ? FixedText(net - t, 2) : QStringLiteral("0");
        return c;
    }
    case CardField::Card: {
        const double t = CellNumber(cells.transfer);
        // With net 5000 and transfer 1000, a card amount of 4000 passes and 4000.01 is refused.
        // The small margin absorbs rounding in the sum of doubles.
        if (CellNumber(typed) + t > net + 0.000001) {
            c.outcome = CardCommit::Outcome::Refused;
            c.message = QStringLiteral("扣除划账金额后，入卡金额不能大于") + FixedText(net - t, 2);
            return c;
        }
        c.cells.card = money(typed);
        return c;
    }
    case CardField::CardNo:
        c.cells.cardNo = typed;
        return c;
    case CardField::Company:
        c.cells.company = typed;
        return c;
    case CardField::Account:
        c.cells.account = typed;
        return c;
    }
    return c;
}

// Returns the message for the first row with missing details, or an empty text when the rows pass.
// A card amount above zero needs a card number; a transfer other than zero needs both company and
// account.
QString CheckCardRows(const std::vector<CardSave>& rows)
{
    for (const CardSave& r : rows) {
        if (CellNumber(r.cells.card) > 0 && r.cells.cardNo.isEmpty())
            return QStringLiteral("你还有员工没有设置卡号，请核对");
        if (CellNumber(r.cells.transfer) != 0 && (r.cells.company.isEmpty() || r.cells.account.isEmpty()))
            return QStringLiteral("你还有员工没有设置劳务代理公司或划账的银行账号，请核对");
    }
    return {};
}

namespace {

QString CardLimitRefusal(const QString& staffNo, const QString& name, double limit)
{
    return QStringLiteral("员工%1 %2的入卡金额大于实发金额扣除划账金额后的%3，请核对").arg(staffNo, name, FixedText(limit, 2));
}

} // namespace

// Saves the card and transfer details of a payslip and, with toRoster, writes the same values to
// the roster entries. Both checks on the rows run before the transaction starts.
void SaveCardData(Database& db, const QString& slipNo, const std::vector<CardSave>& rows, bool toRoster,
                  const QString& typeCode, const ClerkUser& clerk)
{
    if (const QString m = CheckCardRows(rows); !m.isEmpty())
        throw AppError(m);
    for (const CardSave& r : rows) {
        // A transfer above the net leaves a limit of 0, not a negative one, so an empty or zero
        // card amount still passes: net 1000 with transfer 1200 is accepted without a card amount.
        const double limit = std::max(0.0, r.net - CellNumber(r.cells.transfer));
        if (CellNumber(r.cells.card) > limit + 0.000001)
            throw AppError(CardLimitRefusal(r.staffNo, r.name, limit));
    }
    Transaction tx(db);
    RequireClerk(db, typeCode, clerk);
    // Locks the payslip's row: a confirmation cannot slip in between.
    if (db.exec(QStringLiteral("UPDATE 工资单 SET 提交财务日期 = NULL WHERE 工资单编号 = ? AND 审批通过 = 1 "
                               "AND 提交财务日期 IS NULL"),
                {slipNo}) != 1)
        throw AppError(QStringLiteral("工资单%1已发放确认，不能再修改入卡信息").arg(slipNo));
    SqlStatement line(db, QStringLiteral("UPDATE 工资单明细 SET 入卡金额 = ?, 卡号 = ?, 单位名称 = ?, 对方账号 = ?, 划账金额 = ? "
                                         "WHERE 明细ID = ? AND 工资单编号 = ?"));
    SqlStatement roster(db, QStringLiteral("UPDATE 工资单类型对应员工 SET 入卡金额 = ?, 卡号 = ?, 单位名称 = ?, 对方账号 = ?, "
                                           "划账金额 = ? WHERE 对应ID = ?"));
    for (const CardSave& r : rows) {
        // Both statements name these five columns in this same order, so one list serves them;
        // only the keys appended after it differ.
        const SqlParams values{AmountOrNull(r.cells.card), NullIfEmpty(r.cells.cardNo), NullIfEmpty(r.cells.company),
                               NullIfEmpty(r.cells.account), AmountOrNull(r.cells.transfer)};
        line.exec(values + SqlParams{r.detailId, slipNo});
        if (toRoster)
            roster.exec(values + SqlParams{r.rosterId});
    }
    tx.commit();
}

// Marks the payslip as confirmed and posts its personnel costs, returning the number of cost rows
// written. The date and the postings share one commit, so a payslip is never confirmed with only
// part of its costs.
int ConfirmPayout(Database& db, const QString& slipNo, const QString& typeCode, const ClerkUser& clerk)
{
    const QDateTime now = GetServerDate();
    Transaction tx(db);
    RequireClerk(db, typeCode, clerk);
    // Comes first, so that a second confirmation finds the date filled and stops before it can
    // post the costs again. It also makes a SaveCardData running at the same time wait or fail.
    if (db.exec(QStringLiteral("UPDATE 工资单 SET 提交财务日期 = ? WHERE 工资单编号 = ? AND 审批通过 = 1 "
                               "AND 审批日期 IS NOT NULL AND 提交财务日期 IS NULL"),
                {now, slipNo}) != 1)
        throw AppError(QStringLiteral("工资单%1已发放确认，或已不是审批通过的工资单").arg(slipNo));
    const QString month = TextOf(db.scalar(QStringLiteral("SELECT 年月 FROM 工资单 WHERE 工资单编号 = ?"), {slipNo}));

    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 员工编号, 姓名, 实发金额, 入卡金额, 划账金额 FROM 工资单明细 "
                                                  "WHERE 工资单编号 = ? ORDER BY 明细ID"),
                                   {slipNo})) {
        // Checked again on the stored figures, because saving the tax can lower the net amount
        // after the card amounts were entered.
        const double limit = std::max(0.0, r.number(u"实发金额") - r.number(u"划账金额"));
        if (r.number(u"入卡金额") > limit + 0.000001)
            throw AppError(CardLimitRefusal(r.text(u"员工编号"), r.text(u"姓名"), limit));
    }

    struct Share {
        QString dept, post;
        double percent;
    };
    // Cost shares per employee, from allocations without an end date. An employee absent from this
    // map is charged in full to the department and post on the payslip item.
    std::map<QString, std::vector<Share>> splits;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT h.员工编号 AS 员工编号, l.部门编号 AS 部门编号, l.岗位编号 AS 岗位编号, "
                                                  "l.分摊系数 AS 分摊系数 FROM 人事费用分摊表 h JOIN 人事费用分摊明细表 l "
                                                  "ON l.分摊ID = h.ID WHERE h.终止日期 IS NULL AND h.员工编号 IN "
                                                  "(SELECT 员工编号 FROM 工资单明细 WHERE 工资单编号 = ?) "
                                                  "ORDER BY h.员工编号, l.ID"),
                                   {slipNo}))
        splits[r.text(u"员工编号")].push_back({r.text(u"部门编号"), r.text(u"岗位编号"), r.number(u"分摊系数")});
    // The inner join leaves out posts whose category does not exist; they come back as an empty
    // text below and are posted under kNoSubject.
    QHash<QString, QString> postCategory;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT p.岗位代号 AS 岗位代号, c.岗位类别编号 AS 岗位类别编号 FROM 岗位信息new p "
                                                  "JOIN 岗位类别 c ON c.岗位类别编号 = p.岗位类别代号")))
        postCategory.insert(r.text(u"岗位代号"), r.text(u"岗位类别编号"));
    const SubjectRuleBook rules = SubjectRuleBook::Load(db);

    SqlStatement insert(db, QStringLiteral("INSERT INTO 人事费用 (部门编号, 岗位编号, 员工编号, 日期, 项目, 金额, 预算, 预算部门, "
                                           "预算科目, 年月, 工资单号) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?)"));
    int rows = 0;
    // Writes one cost row and counts it. The department is stored twice, as the place of the cost
    // and as the budget department. The subject depends on the pay item, the employee's category
    // and the category of the post charged, which for a split is the share's post, not the
    // employee's own.
    auto post = [&](const QString& dept, const QString& postCode, const QString& staff, const QString& item,
                    double amount, const QString& staffCategory) {
        const QString category = postCategory.value(postCode);
        const QString subject = category.isEmpty() ? kNoSubject : rules.subjectFor(item, staffCategory, category);
        insert.exec({dept, postCode, staff, now, item, amount, dept, subject, month, slipNo});
        ++rows;
    };
    // Only items marked as personnel cost are posted. The LEFT JOIN keeps the cost of an employee
    // who has no staff record.
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT i.部门编号 AS 部门编号, i.岗位编号 AS 岗位编号, i.员工编号 AS 员工编号, "
                                                  "i.工资项目编号 AS 工资项目编号, i.金额 AS 金额, e.员工类别 AS 员工类别 "
                                                  "FROM 工资单项目明细 i JOIN 工资项目 p ON p.项目编号 = i.工资项目编号 "
                                                  "LEFT JOIN 员工档案 e ON e.工号 = i.员工编号 "
                                                  "WHERE i.工资单编号 = ? AND p.人事费用 = 1 ORDER BY i.员工编号, i.明细ID, i.序"),
                                   {slipNo})) {
        const QString staff = r.text(u"员工编号");
        const QString item = r.text(u"工资项目编号");
        const double amount = r.number(u"金额");
        auto split = splits.find(staff);
        if (split == splits.end()) {
            post(r.text(u"部门编号"), r.text(u"岗位编号"), staff, item, amount, r.text(u"员工类别"));
            continue;
        }
        // 3000 split 60 and 40 gives two rows, 1800 and 1200. The percentages are applied as
        // stored, without scaling them to 100, and the parts are not rounded here.
        for (const Share& s : split->second)
            post(s.dept, s.post, staff, item, amount * s.percent / 100.0, r.text(u"员工类别"));
    }
    tx.commit();
    return rows;
}
