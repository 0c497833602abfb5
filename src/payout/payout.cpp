#include "payout/Payout.h"

#include "payroll/CardSettings.h"
#include "payroll/PayslipLineColumns.h"
#include "payroll/PayslipRow.h"
#include "payslips/PayslipComputation.h"
#include "payout/SubjectRules.h"
#include "platform/AppError.h"
#include "platform/Connections.h"
#include "platform/Database.h"
#include "platform/Revision.h"
#include "platform/TypedText.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace {

const QString kNoRight = QStringLiteral("你无权处理工资发放");

void RequireClerk(Database& db, const QString& typeCode, const ClerkUser& clerk, const QDate& today)
{
    if (!IsPayrollClerk(db, typeCode, ClerkMatch::PostAndStaff, clerk, today))
        throw AppError(kNoRight);
}

// The employees whose tax this payslip settles: those on a line whose roster entry is taxed.
const QString kTaxedStaffOfSlip = QStringLiteral(
    "SELECT d2.员工编号 FROM 工资单明细 d2 JOIN 工资单类型对应员工 r ON r.对应ID = d2.对应ID "
    "WHERE d2.工资单编号 = ? AND r.计税 <> 0");

// The approved payslips up to a month that may still hold untaxed taxable item rows (binds the month): the
// months already taxed are passed over by their mark, with no index naming the tax date, which would make
// every stamp of an item row a write of all the item table's indexes on PostgreSQL.
const QString kUntaxedSlipCondition = QStringLiteral("计税完毕 IS NULL AND 审批通过 = 1 AND 审批日期 IS NOT NULL AND 年月 <= ?");
// The payslips whose lines a settlement reads: its own and those that may hold untaxed pay, read first and
// bound as values, so that both engines find their lines by the lines' payslip index (PostgreSQL joined a
// subselect of them to every stored line).
QStringList SlipsInQuestion(Database& db, const QString& slipNo, const QString& month)
{
    QStringList slips{slipNo};
    db.scan(QStringLiteral("SELECT 工资单编号 FROM 工资单 WHERE ") + kUntaxedSlipCondition + QStringLiteral(" AND 工资单编号 <> ?"),
            {month, slipNo}, [&](const SqlRowView& r) { slips << r.text(0); });
    return slips;
}

// The rows of those payslips, lines or items (binds them), where a condition with OR would read every
// stored line or item row. SQLite seeks them by their lines' ids, in 明细ID order along the key, with no
// sort; PostgreSQL reads them by the table's payslip index in one pass (with the lines' ids it hashed
// them and read every stored item row).
QString OfSlipsInQuestion(const Database& db, const QString& table, const QStringList& slips)
{
    if (db.prefersRowSeeks())
        return table + QStringLiteral(".明细ID IN (SELECT 明细ID FROM 工资单明细 WHERE 工资单编号 IN (") + BoundList(slips.size()) +
               QStringLiteral("))");
    return table + QStringLiteral(".工资单编号 IN (") + BoundList(slips.size()) + QStringLiteral(")");
}

// 1 for an item row of the tax item, 0 for others: its code compared trimmed and regardless of case, as
// the taxable-income rule does (binds the tax item in capitals).
QString TaxItemMark(const Database& db, const QString& code)
{
    return QStringLiteral("CASE WHEN ") + db.trimmedNoCaseEquals(code) + QStringLiteral(" THEN 1 ELSE 0 END");
}

// Item rows with their tax-item mark t, the code compared once per row: used in several sums, a mark
// worked out in the select list would be worked out again at each use where the engine folds the
// subselect into the sums. PostgreSQL works it out in a fenced subselect (OFFSET 0): the pass stays in
// one server process, a sixth cheaper there than the mark in the condition of a join to the one tax item,
// which the planner split over three processes that took half as long again on a server's two cores.
// There a row whose code the item catalogue holds takes the mark of the catalogue's code, and only a code
// the catalogue lacks is folded: folding every row's code was a third of the pass. The catalogue's codes
// are bound as two lists, marked by the server beforehand: hashed once, they cost about a tenth of the pass
// less than the same lists as subselects. A code equal to one of them folds as it does, so a catalogue changed
// in between marks every row the same. SQLite, which would work the lists out at each use, compares in
// that join's condition. The marked rows' SQL, and what it binds before what the condition binds.
constexpr qsizetype kMostListedCodes = 5000;  // well within what a statement may bind
struct MarkedItemRows {
    QString sql;
    SqlParams params;
};
MarkedItemRows MarkedItems(Database& db, const QString& columns, const QString& condition, const QString& sqlTaxItem)
{
    if (!db.fencesSubselects())
        return {QStringLiteral("(SELECT ") + columns +
                    QStringLiteral(", CASE WHEN k.one IS NULL THEN 0 ELSE 1 END AS t FROM 工资单项目明细 LEFT JOIN (SELECT 1 AS one) k ON ") +
                    db.trimmedNoCaseEquals(QStringLiteral("工资项目编号")) + QStringLiteral(" WHERE ") + condition + u')',
                {sqlTaxItem}};
    QVariantList marked[2];  // the catalogue's codes by their mark
    qsizetype codes = 0;
    db.scan(QStringLiteral("SELECT 项目编号, ") + TaxItemMark(db, QStringLiteral("项目编号")) + QStringLiteral(" FROM 工资项目"),
            {sqlTaxItem}, [&](const SqlRowView& r) {
                if (!r.isNull(0) && ++codes <= kMostListedCodes)
                    marked[r.integer(1) == 1 ? 1 : 0] << r.text(0);
            });
    QString listed;
    MarkedItemRows rows;
    for (const int mark : {1, 0}) {
        if (marked[mark].isEmpty() || codes > kMostListedCodes)
            continue;  // without lists every row's code is folded
        listed += QStringLiteral(" WHEN 工资项目编号 IN (") + BoundList(marked[mark].size()) +
                  (mark == 1 ? QStringLiteral(") THEN 1") : QStringLiteral(") THEN 0"));
        rows.params << marked[mark];
    }
    const QString folded = TaxItemMark(db, QStringLiteral("工资项目编号"));
    rows.sql = QStringLiteral("(SELECT ") + columns + QStringLiteral(", ") +
               (listed.isEmpty() ? folded : QStringLiteral("CASE") + listed + QStringLiteral(" ELSE ") + folded + QStringLiteral(" END")) +
               QStringLiteral(" AS t FROM 工资单项目明细 WHERE ") + condition + QStringLiteral(" OFFSET 0)");
    rows.params << sqlTaxItem;
    return rows;
}

QDate MonthEnd(const QString& month)
{
    const QDate first(month.left(4).toInt(), month.mid(4, 2).toInt(), 1);
    if (!first.isValid())
        throw AppError(QStringLiteral("工资单的年月“%1”不正确").arg(month));
    return first.addMonths(1);
}

// What the month's other payslips settled, per employee taxed here.
std::unordered_map<QString, SettledMonthTax> ReadSettled(Database& db, const QString& slipNo, const QString& month)
{
    std::unordered_map<QString, SettledMonthTax> settled;
    db.scan(QStringLiteral("SELECT 员工编号, SUM(收入合计), SUM(金额) FROM 员工个人所得税 WHERE 月份 = ? AND 工资单编号 <> ? "
                           "AND 员工编号 IN (") + kTaxedStaffOfSlip + QStringLiteral(") GROUP BY 员工编号"),
            {month, slipNo, slipNo}, [&](const SqlRowView& r) {
                settled.emplace(r.text(0), SettledMonthTax{r.number(1), r.number(2)});
            });
    return settled;
}

// A line of the payslip as the settlement needs it: of its items only their signed net without the tax
// item, and the tax item's code as stored and how it counts in net pay (1, -1 for a deduction, 0).
struct SettlementLine {
    qint64 detailId = 0;
    QString staffNo, name;
    bool taxed = false;  // its roster entry carries the employee's tax
    bool allToCard = false;
    std::optional<double> card;
    double transfer = 0;
    double netBesideTax = 0;
    QString taxItemCode;
    int taxSign = 0;
};

// The payslip's lines in 明细ID order, their items summed by the engine, and the untaxed income of the
// employees taxed here with the months before the payslip's whose untaxed pay the run gathers (and how
// many employees each concerns): one pass over the item rows, the payslip's and the untaxed pay rows,
// summed per line (u marks an untaxed pay row, t the tax item), each summed line read with its payslip's
// month and state, then summed per employee and month of the untaxed pay lines here.
// Pay lines counted for the tax of month M: taxable, untaxed, of an approved payslip up to M. The
// payslip's own lines without untaxed rows come in those sums with nothing counted (not left out by a
// condition on the summed lines, which PostgreSQL cannot estimate and then joins row by row).
std::vector<SettlementLine> ReadLinesAndUntaxed(Database& db, PayoutTaxRun& run)
{
    UntaxedIncome& u = run.untaxed;
    const MonthTaxableIncome none(run.taxItem);
    struct Counted {
        QString staff, month;
        double amount = 0;
        qint64 rows = 0, earlier = 0;
    };
    std::vector<Counted> counted;  // per employee and month: untaxed pay lines, in the order first read
    QHash<std::pair<QString, QString>, size_t> countedAt;
    std::vector<SettlementLine> lines;
    QSet<QString> taxedStaff;  // those on a taxed line of the payslip
    // One line as read, with its items' sums (summed: it has item rows among those read).
    struct LineRead {
        qint64 id = 0;
        bool own = false, counting = false;  // of this payslip; of a payslip whose untaxed pay counts here
        QString staff, name, month;
        bool taxed = false, allToCard = false;
        std::optional<double> card;
        double transfer = 0;
        bool summed = false;
        double net = 0, amount = 0;
        QString taxCode;
        int taxSign = 0;
        qint64 rows = 0, earlier = 0, marks = 0;
    };
    auto take = [&](const LineRead& l) {
        if (l.marks > 1) {
            run.taxItemCodesComplete = false;
        } else if (l.marks == 1 && !run.taxItemCodes.contains(l.taxCode)) {
            run.taxItemCodes << l.taxCode;  // mostly one code: a list is searched quicker than hashed
        }
        if (l.summed && l.counting) {
            const std::pair<QString, QString> key{l.staff, l.month};
            size_t k = counted.size();
            if (const auto at = countedAt.constFind(key); at != countedAt.cend()) {
                k = *at;
            } else {
                countedAt.insert(key, k);
                counted.push_back({key.first, key.second});
            }
            Counted& c = counted[k];
            c.amount += l.amount;
            c.rows += l.rows;
            c.earlier += l.earlier;
        }
        if (!l.own)
            return;  // another payslip's line with untaxed pay of an employee taxed here
        SettlementLine line;
        line.detailId = l.id;
        line.staffNo = l.staff;
        line.name = l.name;
        line.taxed = l.taxed;
        line.allToCard = l.allToCard;
        line.card = l.card;
        line.transfer = l.transfer;
        line.netBesideTax = l.net;
        line.taxItemCode = l.taxCode;
        line.taxSign = l.taxSign;
        if (line.taxed)
            taxedStaff.insert(line.staffNo);
        lines.push_back(std::move(line));
    };
    auto lineOf = [](const SqlRowView& r) {
        LineRead l;
        l.id = r.integer(0);
        l.own = r.integer(1) != 0;
        l.staff = r.text(2);
        l.name = r.text(3);
        l.taxed = r.integer(4) != 0;  // Null when the roster entry is gone: not taxed here
        l.allToCard = r.integer(5) != 0;
        if (!r.isNull(6))
            l.card = r.number(6);
        l.transfer = r.number(7);
        l.month = r.text(8);
        l.counting = r.integer(9) != 0;
        return l;
    };
    const QString lineColumns = QStringLiteral(
        "SELECT L.明细ID, CASE WHEN L.工资单编号 = ? THEN 1 ELSE 0 END, L.员工编号, L.姓名, R.计税, L.全部入卡, L.入卡金额, "
        "L.划账金额, s.年月, CASE WHEN s.审批通过 = 1 AND s.审批日期 IS NOT NULL AND s.年月 <= ? THEN 1 ELSE 0 END");
    const QString lineJoins = QStringLiteral(" LEFT JOIN 工资单 s ON s.工资单编号 = L.工资单编号 LEFT JOIN 工资单类型对应员工 R ON R.对应ID = L.对应ID");
    const QString itemRows = QStringLiteral("明细ID, 工资项目编号, 金额, 扣项, 参数项, CASE WHEN 计税项 = 1 AND 计税日期 IS NULL THEN 1 ELSE 0 END AS u");
    const QStringList slips = SlipsInQuestion(db, run.slipNo, run.month);
    const QString itemCondition = OfSlipsInQuestion(db, QStringLiteral("工资单项目明细"), slips) +
                                  QStringLiteral(" AND (工资单编号 = ? OR (计税项 = 1 AND 计税日期 IS NULL))");
    const MarkedItemRows marked = MarkedItems(db, itemRows, itemCondition, none.SqlTaxItem());
    SqlParams itemParams = marked.params;
    itemParams << QVariantList(slips.begin(), slips.end()) << run.slipNo;
    if (db.writesAlone()) {
        // SQLite: the item rows handed to the client in the engine's pass over them and summed here, where
        // the engine's seven sums of each row cost twice the pass; then the lines, each with its sums.
        struct Sums {
            double net = 0, amount = 0;
            QByteArray taxCode;  // the least of the line's tax item codes, compared as the engine does
            int taxSign = 0;  // the least sign of them
            qint64 rows = 0, earlier = 0, marks = 0;
        };
        std::unordered_map<qint64, Sums> sums;
        qint64 lastId = 0;
        Sums* last = nullptr;
        db.execCalling(QStringLiteral("SELECT COUNT(") +
                           Database::callRow(QStringLiteral("明细ID t u 金额 扣项 参数项 工资项目编号 1").split(u' ')) +
                           QStringLiteral(") FROM ") + marked.sql + QStringLiteral(" x"),
                       itemParams, [&](const SqlCallValues& v) {
                           const qint64 id = v.integer(0);
                           if (!last || id != lastId) {
                               last = &sums[id];
                               lastId = id;
                           }
                           Sums& n = *last;
                           const bool t = v.integer(1) == 1, u = v.integer(2) == 1, known = !v.isNull(3);
                           const double amount = v.number(3);
                           const bool deduction = v.integer(4) == 1, parameter = v.integer(5) == 1;
                           const double signedAmount = deduction ? -amount : amount;
                           if (t) {
                               ++n.marks;
                               const QByteArrayView code = v.utf8(6);
                               if (n.marks == 1 || code < QByteArrayView(n.taxCode))
                                   n.taxCode = code.toByteArray();
                               const int sign = parameter ? 0 : (deduction ? -1 : 1);
                               if (n.marks == 1 || sign < n.taxSign)
                                   n.taxSign = sign;
                               return;
                           }
                           if (known && !parameter)
                               n.net += signedAmount;
                           if (u) {
                               if (known)
                                   n.amount += signedAmount;
                               ++n.rows;
                               if (known && amount != 0)
                                   ++n.earlier;
                           }
                       });
        SqlParams params{run.slipNo, run.month};
        params << QVariantList(slips.begin(), slips.end()) << run.slipNo << run.month << run.slipNo;
        db.scan(lineColumns + QStringLiteral(" FROM 工资单明细 L") + lineJoins + QStringLiteral(" WHERE ") +
                    OfSlipsInQuestion(db, QStringLiteral("L"), slips) +
                    QStringLiteral(" AND (L.工资单编号 = ? OR (s.审批通过 = 1 AND s.审批日期 IS NOT NULL AND s.年月 <= ? AND L.员工编号 IN (") +
                    kTaxedStaffOfSlip + QStringLiteral("))) ORDER BY L.明细ID"),
                params, [&](const SqlRowView& r) {
                    LineRead l = lineOf(r);
                    if (const auto it = sums.find(l.id); it != sums.end()) {
                        const Sums& n = it->second;
                        l.summed = true;
                        l.net = n.net;
                        l.amount = n.amount;
                        l.taxCode = QString::fromUtf8(n.taxCode);
                        l.taxSign = n.taxSign;
                        l.rows = n.rows;
                        l.earlier = n.earlier;
                        l.marks = n.marks;
                    } else if (!l.own) {
                        return;  // another payslip's line without untaxed pay
                    }
                    take(l);
                });
    } else {
        SqlParams params{run.slipNo, run.month};
        params << itemParams;
        params << QVariantList(slips.begin(), slips.end()) << run.slipNo << run.month << run.slipNo;
        db.scanWhole(lineColumns + QStringLiteral(
                         ", n.net, n.taxcode, n.taxsign, n.amount, n.counted, n.earlier, n.marks FROM 工资单明细 L "
                         "LEFT JOIN (SELECT 明细ID, SUM(CASE WHEN t = 1 OR 参数项 = 1 THEN 0 WHEN 扣项 = 1 THEN -金额 ELSE 金额 END) AS net, "
                         "MIN(CASE WHEN t = 1 THEN 工资项目编号 END) AS taxcode, "
                         "MIN(CASE WHEN t = 1 THEN (CASE WHEN 参数项 = 1 THEN 0 WHEN 扣项 = 1 THEN -1 ELSE 1 END) END) AS taxsign, "
                         "SUM(CASE WHEN u = 0 OR t = 1 THEN 0 WHEN 扣项 = 1 THEN -金额 ELSE 金额 END) AS amount, "
                         "SUM(CASE WHEN u = 1 AND t = 0 THEN 1 ELSE 0 END) AS counted, "
                         "SUM(CASE WHEN u = 1 AND t = 0 AND 金额 <> 0 THEN 1 ELSE 0 END) AS earlier, SUM(t) AS marks FROM ") +
                         marked.sql + QStringLiteral(" x GROUP BY 明细ID) n ON n.明细ID = L.明细ID") + lineJoins +
                         QStringLiteral(" WHERE ") + OfSlipsInQuestion(db, QStringLiteral("L"), slips) +
                         QStringLiteral(" AND (L.工资单编号 = ? OR (n.明细ID IS NOT NULL AND s.审批通过 = 1 AND s.审批日期 IS NOT NULL "
                                        "AND s.年月 <= ? AND L.员工编号 IN (") +
                         kTaxedStaffOfSlip + QStringLiteral("))) ORDER BY L.明细ID"),
                     params, [&](const SqlRowView& r) {
                         LineRead l = lineOf(r);
                         l.summed = !r.isNull(14);
                         l.net = r.number(10);
                         l.taxCode = r.text(11);
                         l.taxSign = int(r.integer(12));
                         l.amount = r.number(13);
                         l.rows = r.integer(14);
                         l.earlier = r.integer(15);
                         l.marks = r.integer(16);
                         take(l);
                     });
    }
    std::map<QString, int> earlier;  // month: employees
    QSet<QString> earlierStaff;
    for (const Counted& c : counted) {
        if (!taxedStaff.contains(c.staff))
            continue;  // a line of the payslip whose employee no line here taxes
        if (c.rows > 0) {  // else only the tax item: nothing counted
            u.income.try_emplace(c.staff, none).first->second.AddSum(c.amount);
            u.payLines[c.staff] += int(c.rows);
        }
        if (c.month < run.month && c.earlier > 0) {
            ++earlier[c.month];
            earlierStaff.insert(c.staff);
        }
    }
    run.earlierMonths.assign(earlier.begin(), earlier.end());
    run.earlierStaff = int(earlierStaff.size());
    u.settled = ReadSettled(db, run.slipNo, run.month);
    // Bonus lines counted by the payslip's own reader.
    for (const UntaxedBonusSum& b : UntaxedBonusSums(db, MonthEnd(run.month), kTaxedStaffOfSlip, {run.slipNo})) {
        u.income.try_emplace(b.staffNo, none).first->second.AddBonus(b.amount);
        u.bonusLines.emplace(b.staffNo, b.lines);
    }
    return lines;
}

QString MonthText(const QString& month)
{
    return QStringLiteral("%1年%2月").arg(month.left(4), month.mid(4, 2));
}

bool Same(double a, double b)
{
    return std::abs(a - b) <= 0.00005;
}

QVariant NullIfEmpty(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}
QVariant AmountOrNull(const QString& text)
{
    return text.trimmed().isEmpty() ? QVariant() : QVariant(CellNumber(text));
}

// The value a card cell stores.
QVariant StoredCardValue(const PayslipLineField& field, const CardCells& cells)
{
    return field.format == PayslipCellFormat::Amount ? AmountOrNull(cells[field]) : NullIfEmpty(cells[field]);
}

} // namespace

bool UntaxedIncome::operator==(const UntaxedIncome& o) const
{
    if (income.size() != o.income.size() || settled.size() != o.settled.size() || payLines != o.payLines ||
        bonusLines != o.bonusLines)
        return false;
    for (const auto& [staff, mine] : income) {
        const auto it = o.income.find(staff);
        if (it == o.income.end() || !Same(mine.pay(), it->second.pay()) || !Same(mine.bonus(), it->second.bonus()))
            return false;
    }
    for (const auto& [staff, mine] : settled) {
        const auto it = o.settled.find(staff);
        if (it == o.settled.end() || !Same(mine.income, it->second.income) || !Same(mine.tax, it->second.tax))
            return false;
    }
    return true;
}

QString EarlierIncomeQuestion(const PayoutTaxRun& run)
{
    if (run.earlierMonths.empty())
        return {};
    QStringList months;
    for (const auto& [month, staff] : run.earlierMonths)
        months << QStringLiteral("%1（%2人）").arg(MonthText(month)).arg(staff);
    return QStringLiteral("本次计算包含以前月份尚未计算个人所得税的工资：%1，共%2名员工。这些收入将全部计入%3的个人所得税，"
                          "是否保存？")
        .arg(months.join(QStringLiteral("、")))
        .arg(run.earlierStaff)
        .arg(MonthText(run.month));
}

bool PayoutTaxUnsettled(Database& db, const QString& slipNo)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 工资单项目明细 i JOIN 工资单明细 d ON d.明细ID = i.明细ID "
                                    "JOIN 工资单 s ON s.工资单编号 = d.工资单编号 WHERE d.工资单编号 = ? "
                                    "AND s.所得税计算日期 IS NULL AND i.计税项 = 1 AND i.计税日期 IS NULL AND d.员工编号 IN (") +
                         kTaxedStaffOfSlip + QStringLiteral(")"),
                     {slipNo, slipNo})
               .toInt() > 0;
}

QString UnsettledTaxQuestion(const QString& slipNo)
{
    return QStringLiteral("工资单%1的个人所得税尚未计算，是否继续发放确认？").arg(slipNo);
}

QString IssuePayslip::text() const
{
    return QStringLiteral("%1 %2年%3月 (发放日期：%4日)").arg(number, month.left(4), month.right(2)).arg(payDay);
}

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

PayoutTaxRun ComputePayoutTax(Database& db, const QString& slipNo)
{
    PayoutTaxRun run;
    run.unchanged = db.unchangedSince();  // before the first read: a commit during the reads changes it
    const TaxSettings settings = ReadTaxSettings(db);
    if (settings.taxItem.trimmed().isEmpty())
        throw AppError(QStringLiteral("因为没有设置计税项目，不能计算个人所得税"));
    run.slipNo = slipNo;
    run.month = TextOf(db.scalar(QStringLiteral("SELECT 年月 FROM 工资单 WHERE 工资单编号 = ?"), {slipNo}));
    if (run.month.isEmpty())
        throw AppError(QStringLiteral("工资单%1已被删除").arg(slipNo));
    run.taxItem = settings.taxItem.trimmed();
    // PostgreSQL sums the item rows per line, and sorts the sums, in memory in one piece rather than in
    // batches written to disk and read back: the memory is its transaction's.
    std::vector<SettlementLine> lines;
    {
        Transaction large(db);
        db.allowLargeJoins();
        lines = ReadLinesAndUntaxed(db, run);
        large.commit();
    }

    // Each employee's tax on his first taxed line; pay in no bracket refuses the run.
    std::vector<std::optional<IncomeTax>> taxes(lines.size());
    QSet<QString> settled;
    {
        QStringList outside;
        for (size_t i = 0; i < lines.size(); ++i) {
            const SettlementLine& line = lines[i];
            if (!line.taxed)
                continue;
            const qsizetype before = settled.size();
            settled.insert(line.staffNo);
            if (settled.size() == before)
                continue;  // not his first taxed line
            const auto income = run.untaxed.income.find(line.staffNo);
            const auto settledBefore = run.untaxed.settled.find(line.staffNo);
            // A later payslip of the month: the month's tax less what its earlier payslips settled.
            taxes[i] = (income == run.untaxed.income.end() ? MonthTaxableIncome(run.taxItem) : income->second)
                           .Tax(settledBefore == run.untaxed.settled.end() ? SettledMonthTax{} : settledBefore->second, settings);
            if (taxes[i]->noBracket)
                outside << QStringLiteral("%1 %2：%3").arg(line.staffNo, line.name, NoBracketText(*taxes[i]));
            if (taxes[i]->refund > 0)
                run.refunds << QStringLiteral("%1 %2：%3").arg(
                                   line.staffNo, line.name,
                                   RefundDueText(settledBefore == run.untaxed.settled.end() ? 0.0 : settledBefore->second.tax,
                                                 taxes[i]->refund));
        }
        if (!outside.isEmpty())
            throw AppError(QStringLiteral("不能计算个人所得税：\n") + outside.join(u'\n'));
    }

    run.lines.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const SettlementLine& line = lines[i];
        PayoutTaxLine t;
        t.detailId = line.detailId;
        t.staffNo = line.staffNo;
        t.lineTaxed = line.taxed;
        t.carriesTax = taxes[i].has_value();
        t.staffTaxed = t.carriesTax || settled.contains(line.staffNo);
        if (t.carriesTax)
            t.tax = *taxes[i];
        t.taxItemCode = line.taxItemCode;
        // The tax item holds the tax on the line that carries it, 0 on the others.
        const double taxItemAmount = t.taxItemCode.isEmpty() ? 0.0 : (t.carriesTax ? t.tax.tax : 0.0);
        const double itemsNet = line.netBesideTax + line.taxSign * taxItemAmount;
        t.net = std::max(0.0, itemsNet);
        if (RoundHalfAway(itemsNet, 2) < 0)
            run.negativeNets << QStringLiteral("%1 %2：%3").arg(line.staffNo, line.name, NegativeNetText(itemsNet));
        const double cap = std::max(0.0, t.net - line.transfer);
        t.card = line.card;
        if (line.allToCard || (t.card && *t.card > cap))
            t.card = cap;
        run.totalNet += t.net;
        run.lines.push_back(t);
    }
    return run;
}

void ApplyPayoutTax(const PayoutTaxRun& run, std::vector<PayslipRow>& lines)
{
    QHash<qint64, const PayoutTaxLine*> byLine;
    byLine.reserve(qsizetype(run.lines.size()));
    for (const PayoutTaxLine& t : run.lines)
        byLine.insert(t.detailId, &t);
    for (PayslipRow& line : lines) {
        const PayoutTaxLine* t = byLine.value(line.明细ID);
        if (!t)
            continue;
        if (t->carriesTax)
            line.个人所得税 = t->tax.tax;
        else if (t->lineTaxed)
            line.个人所得税 = 0;  // the employee's tax is on his first taxed line
        if (const int k = line.ItemIndex(run.taxItem); k >= 0)
            line.items[size_t(k)].金额 = t->carriesTax ? t->tax.tax : 0;
        line.实发金额 = t->net;
        if (t->card) {
            line.入卡金额 = *t->card;
            line.入卡金额空 = false;
        }
    }
}

PayoutTaxRun ComputePayoutTax(Database& db, const QString& slipNo, std::vector<PayslipRow>& lines)
{
    PayoutTaxRun run = ComputePayoutTax(db, slipNo);
    ApplyPayoutTax(run, lines);
    return run;
}

namespace {

// The condition that leaves the tax item's rows out by the codes the computation read them under, as
// stored (binds them); none when a line held two of them, so that the codes read may not be all of them.
// A row of the tax item under another code is one the computation did not read: it counts, and the
// save's check refuses.
std::optional<QString> NotOfTaxItemCodes(const PayoutTaxRun& run, const QString& code, SqlParams& params)
{
    if (!run.taxItemCodesComplete)
        return std::nullopt;
    if (run.taxItemCodes.isEmpty())
        return QStringLiteral("1 = 1");
    params << QVariantList(run.taxItemCodes.begin(), run.taxItemCodes.end());
    return code + QStringLiteral(" NOT IN (") + BoundList(run.taxItemCodes.size()) + u')';
}

// The settlement's stamp of the pay item rows and its tax items' amounts, checked against the run: per
// employee the sum and number of the counted rows it stamps. Item rows are counted without the tax item's:
// it is never income, and the save writes its amount, so that a row of it stamped earlier cannot be told
// from one stamped now. PostgreSQL writes both in one pass over the lines' item rows and sums the rows on
// the server, the UPDATE inside a WITH; SQLite, which takes no UPDATE there, sums them in the stamp's own
// pass (Database::execCalling), then writes the amounts. Without `stamped` (nothing written since the
// computation) only the writes.
void StampPayItems(Database& db, const PayoutTaxRun& run, const QDate& today, UntaxedIncome* stamped)
{
    const MonthTaxableIncome none(run.taxItem);
    auto add = [&](const QString& staff, double sum, int rows) {
        if (!stamped)
            return;
        stamped->income.try_emplace(staff, none).first->second.AddSum(sum);
        stamped->payLines[staff] += rows;
    };
    if (!db.writesAlone()) {
        const QString stampable = QStringLiteral("s.盖章 = 1 AND 工资单项目明细.计税项 = 1 AND 工资单项目明细.计税日期 IS NULL");
        const QString update =
            QStringLiteral("UPDATE 工资单项目明细 SET 计税日期 = CASE WHEN ") + stampable +
            QStringLiteral(" THEN ? ELSE 工资单项目明细.计税日期 END, 金额 = CASE WHEN 工资单项目明细.工资项目编号 = s.工资项目编号 "
                           "THEN s.税额 ELSE 工资单项目明细.金额 END FROM 计税盖章明细 s WHERE 工资单项目明细.明细ID = s.明细ID AND ((") +
            stampable + QStringLiteral(") OR 工资单项目明细.工资项目编号 = s.工资项目编号)");
        // The lines' item rows sought by their ids in the item key, whatever the planner's join: joined to
        // the scratch table alone it read every stored month (a hash join over the whole table, or a merge
        // along the key from its first row). The returned rows are kept by the server, each only as its
        // employee and the amount it counts (a row without one counts 0): the tax item's rows, left out by
        // their codes as each row is returned, count nothing, and an employee none of whose rows counts has
        // no sum. When a line held two of them the rows carry their codes, and the mark is worked out once
        // per code among the returned rows (without the fence, OFFSET 0, the planner moved it below the
        // DISTINCT, onto every returned row), a second pass.
        const QString signedAmount =
            QStringLiteral("COALESCE(CASE WHEN 工资单项目明细.扣项 = 1 THEN -工资单项目明细.金额 ELSE 工资单项目明细.金额 END, 0)");
        const QString byIds = QStringLiteral(" AND 工资单项目明细.明细ID = ANY(ARRAY(SELECT 明细ID FROM 计税盖章明细))");
        if (!stamped) {
            db.exec(update + byIds, {today});
            return;
        }
        QString returning = byIds + QStringLiteral(" RETURNING s.员工编号 AS staff, ");
        SqlParams params{today};
        if (const std::optional<QString> notTax = NotOfTaxItemCodes(run, QStringLiteral("工资单项目明细.工资项目编号"), params)) {
            returning += QStringLiteral("CASE WHEN ") + *notTax + QStringLiteral(" THEN ") + signedAmount +
                         QStringLiteral(" END AS amount) SELECT staff, SUM(amount), COUNT(amount) FROM u GROUP BY staff HAVING COUNT(amount) > 0");
        } else {
            returning += QStringLiteral("工资单项目明细.工资项目编号 AS code, ") + signedAmount +
                         QStringLiteral(" AS amount) SELECT staff, SUM(amount), COUNT(*) FROM u WHERE code NOT IN (SELECT code FROM "
                                        "(SELECT DISTINCT code FROM u OFFSET 0) c WHERE ") +
                         TaxItemMark(db, QStringLiteral("code")) + QStringLiteral(" = 1) GROUP BY staff");
            params << none.SqlTaxItem();
        }
        db.scan(QStringLiteral("WITH u AS (") + update + returning, params,
                [&](const SqlRowView& r) { add(r.text(0), r.number(1), int(r.integer(2))); });
        return;
    }
    // SQLite: the stamp hands each row it writes to the client with the amount it counts (the tax item's
    // rows none), in the pass that writes it; the lines' employees are read once from the scratch table. The
    // lines' ids lead SQLite to their item rows.
    const QString stampedRows = QStringLiteral("计税项 = 1 AND 计税日期 IS NULL AND 明细ID IN (SELECT 明细ID FROM 计税盖章明细 WHERE 盖章 = 1)");
    if (stamped) {
        SqlParams params;
        std::optional<QString> notTax = NotOfTaxItemCodes(run, QStringLiteral("工资项目编号"), params);
        if (!notTax) {
            notTax = TaxItemMark(db, QStringLiteral("工资项目编号")) + QStringLiteral(" = 0");
            params << none.SqlTaxItem();
        }
        params << today;
        std::unordered_map<qint64, std::pair<double, int>> byLine;  // per line: the sum and number counted
        db.execCalling(QStringLiteral("UPDATE 工资单项目明细 SET 计税日期 = ") +
                           Database::callRow({QStringLiteral("明细ID"),
                                              QStringLiteral("CASE WHEN ") + *notTax +
                                                  QStringLiteral(" THEN COALESCE(CASE WHEN 扣项 = 1 THEN -金额 ELSE 金额 END, 0) END"),
                                              QStringLiteral("?")}) +
                           QStringLiteral(" WHERE ") + stampedRows,
                       params, [&](const SqlCallValues& v) {
                           if (v.isNull(1))
                               return;  // a row of the tax item
                           auto& [sum, rows] = byLine[v.integer(0)];
                           sum += v.number(1);
                           ++rows;
                       });
        db.scan(QStringLiteral("SELECT 明细ID, 员工编号 FROM 计税盖章明细 WHERE 盖章 = 1"), {}, [&](const SqlRowView& r) {
            if (const auto it = byLine.find(r.integer(0)); it != byLine.end())
                add(r.text(1), it->second.first, it->second.second);
        });
    } else {
        db.exec(QStringLiteral("UPDATE 工资单项目明细 SET 计税日期 = ? WHERE ") + stampedRows, {today});
    }
    // Then the tax items' amounts sought by their key: SQLite stages every row an UPDATE with a join changes
    // before it writes them, which cost a quarter more than the two statements.
    db.exec(QStringLiteral("UPDATE 工资单项目明细 SET 金额 = s.税额 FROM 计税盖章明细 s "
                           "WHERE 工资单项目明细.明细ID = s.明细ID AND 工资单项目明细.工资项目编号 = s.工资项目编号 "
                           "AND 工资单项目明细.明细ID IN (SELECT 明细ID FROM 计税盖章明细 WHERE 工资项目编号 IS NOT NULL)"));
}

} // namespace

namespace {

// The save in one transaction. Trusting the computation's reads (nothing written since they began), it
// writes without checking what it stamps: false, having written nothing, when something was written
// since after all (on PostgreSQL also while it wrote).
bool WritePayoutTax(Database& db, const PayoutTaxRun& run, const QString& typeCode, const ClerkUser& clerk,
                    const QDateTime& now, bool trusting)
{
    const QDate today = now.date();
    Transaction tx(db);
    RequireClerk(db, typeCode, clerk, today);
    // Nothing written since the computation began, by this connection or another (on SQLite another cannot
    // write until this transaction ends): the untaxed income is what it counted, and needs no check.
    if (trusting && db.unchangedSince() != run.unchanged)
        return false;
    // Holds off other settlements of the payslip until this one ends.
    if (db.exec(StateUpdate(QStringLiteral("UPDATE 工资单 SET 实发金额 = ?, 所得税计算日期 = ? WHERE 工资单编号 = ? "
                                           "AND 所得税计算日期 IS NULL AND 审批通过 = 1 AND 提交财务日期 IS NULL")),
                {run.totalNet, now, run.slipNo}) != 1)
        throw AppError(QStringLiteral("工资单%1的个人所得税已经保存，或已发放确认，本次计算没有保存").arg(run.slipNo));

    // Tax records in one bulk insert; the lines' new amounts and their tax items' in one scratch table.
    {
        BulkInsert record(db, QStringLiteral("员工个人所得税"),
                          QStringLiteral("员工编号 月份 工资单编号 收入合计 应纳税所得额 税率 速算扣除数 金额 计算日期").split(u' '));
        const QVariant month(run.month), slipNo(run.slipNo), day(db.bindable(today));  // converted once
        for (const PayoutTaxLine& l : run.lines)
            if (l.carriesTax)
                record.add({l.staffNo, month, slipNo, l.tax.income, l.tax.taxable, l.tax.rate, l.tax.deduction, l.tax.tax, day});
        record.finish();
    }
    db.createScratchTable(QStringLiteral("计税后工资单明细"),
                          QStringLiteral("明细ID INTEGER, 实发金额 NUMERIC(18,4), 入卡金额 NUMERIC(18,4), 所得税 NUMERIC(18,4), "
                                         "工资项目编号 VARCHAR(50), 税额 NUMERIC(18,4)"));
    {
        // 所得税 stays Null for the lines of employees not taxed: their stored tax is kept.
        BulkInsert line(db, QStringLiteral("计税后工资单明细"),
                        QStringLiteral("明细ID 实发金额 入卡金额 所得税 工资项目编号 税额").split(u' '));
        for (const PayoutTaxLine& l : run.lines) {
            const QVariant card = l.card ? QVariant(*l.card) : QVariant();
            const QVariant tax = l.staffTaxed ? QVariant(l.carriesTax ? l.tax.tax : 0.0) : QVariant();
            const bool item = !l.taxItemCode.isEmpty();
            line.add({l.detailId, l.net, card, tax, item ? QVariant(l.taxItemCode) : QVariant(),
                      item ? QVariant(l.carriesTax ? l.tax.tax : 0.0) : QVariant()});
        }
        line.finish();
    }
    // PostgreSQL groups these lines, and then what the stamp returns, in memory in one piece, not in
    // batches written to disk and read back.
    db.allowLargeJoins();
    // Every line whose item rows the settlement writes, once: the lines of the employees taxed here on
    // the payslips that may hold untaxed pay (read again inside this transaction: one approved since the
    // computation is stamped too, and the check below refuses the save) and this payslip's with a tax
    // item. A line is not first searched for untaxed rows: the stamp passes over its items all the same.
    // On SQLite keyed by the line, which its UPDATE joined to it then finds a line's row by, and the two
    // kinds of line gathered by grouping (its FULL JOIN loops over the one side for each row of the other);
    // PostgreSQL hashes the joins, and a key and the grouping took a third of the statement's time there.
    const QStringList slips = SlipsInQuestion(db, run.slipNo, run.month);
    const bool keyed = db.prefersRowSeeks();
    db.createScratchTable(QStringLiteral("计税盖章明细"),
                          QStringLiteral("明细ID INTEGER") + (keyed ? QStringLiteral(" PRIMARY KEY") : QString()) +
                              QStringLiteral(", 员工编号 VARCHAR(50), 盖章 INTEGER, 工资项目编号 VARCHAR(50), 税额 NUMERIC(18,4)"));
    SqlParams stampParams(slips.begin(), slips.end());
    stampParams << run.slipNo;
    const QString taxedLines = QStringLiteral("SELECT d.明细ID, d.员工编号 FROM 工资单明细 d WHERE d.工资单编号 IN (") +
                               BoundList(slips.size()) + QStringLiteral(") AND d.员工编号 IN (") + kTaxedStaffOfSlip + u')';
    const QString taxItemLines = QStringLiteral("SELECT 明细ID, 工资项目编号, 税额 FROM 计税后工资单明细 WHERE 工资项目编号 IS NOT NULL");
    if (keyed)
        db.exec(QStringLiteral("INSERT INTO 计税盖章明细 (明细ID, 员工编号, 盖章, 工资项目编号, 税额) "
                               "SELECT 明细ID, MAX(员工编号), MAX(盖章), MAX(工资项目编号), MAX(税额) FROM ("
                               "SELECT t.明细ID, t.员工编号, 1 AS 盖章, CAST(NULL AS VARCHAR(50)) AS 工资项目编号, "
                               "CAST(NULL AS NUMERIC(18,4)) AS 税额 FROM (") +
                    taxedLines + QStringLiteral(") t UNION ALL SELECT 明细ID, NULL, 0, 工资项目编号, 税额 FROM (") + taxItemLines +
                    QStringLiteral(") a) x GROUP BY 明细ID"),
                stampParams);
    else
        db.exec(QStringLiteral("INSERT INTO 计税盖章明细 (明细ID, 员工编号, 盖章, 工资项目编号, 税额) "
                               "SELECT COALESCE(t.明细ID, a.明细ID), t.员工编号, CASE WHEN t.明细ID IS NULL THEN 0 ELSE 1 END, "
                               "a.工资项目编号, a.税额 FROM (") +
                    taxedLines + QStringLiteral(") t FULL JOIN (") + taxItemLines + QStringLiteral(") a ON a.明细ID = t.明细ID"),
                stampParams);
    db.analyzeScratchTable(QStringLiteral("计税盖章明细"));

    // Stamps and tax item amounts (in one pass over the item rows on PostgreSQL); what it stamps is
    // checked against what the computation counted (nothing else approved, taxed or changed since), as are
    // the bonus lines and the month's other settlements. A difference undoes everything.
    const QString stampBonus = QStringLiteral("UPDATE 奖金单详细 AS b SET 计税日期 = ? WHERE ") + kUntaxedBonusCondition +
                               QStringLiteral(" AND b.员工编号 IN (") + kTaxedStaffOfSlip + QStringLiteral(")");
    const SqlParams bonusParams{today, MonthEnd(run.month), run.slipNo};
    if (trusting) {
        StampPayItems(db, run, today, nullptr);
        db.exec(stampBonus, bonusParams);
    } else {
        UntaxedIncome stamped;
        StampPayItems(db, run, today, &stamped);
        const MonthTaxableIncome none(run.taxItem);
        db.scan(stampBonus + QStringLiteral(" RETURNING 员工编号, 金额"), bonusParams, [&](const SqlRowView& r) {
            const QString staff = r.text(0);
            stamped.income.try_emplace(staff, none).first->second.AddBonus(r.number(1));
            ++stamped.bonusLines[staff];
        });
        stamped.settled = ReadSettled(db, run.slipNo, run.month);
        if (!(stamped == run.untaxed))
            throw AppError(QStringLiteral("计算个人所得税之后又有工资或奖金审批通过或计税，本次计算没有保存，请重新计算个人所得税"));
    }

    db.exec(QStringLiteral("UPDATE 工资单明细 SET 实发金额 = s.实发金额, 入卡金额 = s.入卡金额, "
                           "所得税 = COALESCE(s.所得税, 工资单明细.所得税) FROM 计税后工资单明细 s "
                           "WHERE 工资单明细.明细ID = s.明细ID AND 工资单明细.工资单编号 = ?"),
            {run.slipNo});
    // The payslips read for untaxed pay that hold none now are passed over from here on: only their lines
    // the stamp did not take are looked at, the others have every taxable row stamped. Only a submitted
    // payslip is marked: it takes no new rows.
    db.exec(StateUpdate(QStringLiteral("UPDATE 工资单 SET 计税完毕 = 1 WHERE ")) + kUntaxedSlipCondition +
                QStringLiteral(" AND 提交审批日期 IS NOT NULL AND NOT EXISTS (SELECT 1 FROM 工资单明细 d JOIN 工资单项目明细 i ON i.明细ID = d.明细ID "
                               "WHERE d.工资单编号 = 工资单.工资单编号 AND i.计税项 = 1 AND i.计税日期 IS NULL "
                               "AND NOT EXISTS (SELECT 1 FROM 计税盖章明细 c WHERE c.明细ID = d.明细ID AND c.盖章 = 1))"),
            {run.month});
    // On PostgreSQL others wrote on meanwhile: a transaction that ended since the computation began (one
    // whose row lock a statement here waited for among them) may have changed what it counted. Undone,
    // the save is made again with the check.
    if (trusting && !db.writesAlone() && db.unchangedSince() != run.unchanged)
        return false;
    tx.commit();
    return true;
}

} // namespace

void SavePayoutTax(Database& db, const PayoutTaxRun& run, const QString& typeCode, const ClerkUser& clerk,
                   const QDateTime& now)
{
    if (!run.unchanged.isEmpty() && WritePayoutTax(db, run, typeCode, clerk, now, true))
        return;
    WritePayoutTax(db, run, typeCode, clerk, now, false);
}

CardCells::CardCells() : texts_(PayslipEditableFields().size()) {}

CardCells::CardCells(std::initializer_list<QString> texts) : texts_(texts)
{
    texts_.resize(PayslipEditableFields().size());
}

QString& CardCells::operator[](const PayslipLineField& field)
{
    const int k = PayslipEditIndex(field);
    if (k < 0)
        throw std::logic_error("not an editable column of the payslip line");
    return texts_[size_t(k)];
}

const QString& CardCells::operator[](const PayslipLineField& field) const
{
    return const_cast<CardCells&>(*this)[field];
}

QString& CardCells::operator[](PayslipLineColumn column)
{
    return (*this)[PayslipTrailField(column)];
}

const QString& CardCells::operator[](PayslipLineColumn column) const
{
    return (*this)[PayslipTrailField(column)];
}

void SetCardCells(PayslipRow& line, const CardCells& cells)
{
    for (const PayslipLineField* f : PayslipEditableFields())
        f->edit(line, StoredCardValue(*f, cells));
}

CardCommit CommitCardCell(const PayslipLineField& field, const QString& typed, double net, const CardCells& cells,
                          bool transferConfirmed)
{
    using C = PayslipLineColumn;
    CardCommit c;
    c.cells = cells;
    QString& cell = c.cells[field];
    auto money = [](const QString& text) { return text.trimmed().isEmpty() ? QString() : FixedText(CellNumber(text), 2); };
    // The rules of particular columns; any other takes what is typed (an amount as money).
    switch (field.id) {
    case C::Transfer: {
        const double t = CellNumber(typed);
        if (t > net && !transferConfirmed) {
            c.outcome = CardCommit::Outcome::AskFirst;
            c.message = QStringLiteral("划账金额不能超过实发金额，划账金额是否正确？");
            return c;
        }
        cell = money(typed);
        const double a = CellNumber(c.cells[C::Card]);
        if (a + t > net)
            c.cells[C::Card] = net >= t ? FixedText(net - t, 2) : QStringLiteral("0");
        return c;
    }
    case C::Card: {
        const double t = CellNumber(cells[C::Transfer]);
        if (CellNumber(typed) + t > net + 0.000001) {
            c.outcome = CardCommit::Outcome::Refused;
            c.message = QStringLiteral("扣除划账金额后，入卡金额不能大于") + FixedText(net - t, 2);
            return c;
        }
        break;
    }
    case C::CardNo:
        if (!IsCardNumberText(typed)) {
            c.outcome = CardCommit::Outcome::Refused;
            c.message = kCardNumberDigitsMessage;
            return c;
        }
        break;
    default: break;
    }
    cell = field.format == PayslipCellFormat::Amount ? money(typed) : typed;
    return c;
}

QString CheckCardRows(const std::vector<CardSave>& rows)
{
    for (const CardSave& r : rows) {
        using C = PayslipLineColumn;
        if (CellNumber(r.cells[C::Card]) > 0 && r.cells[C::CardNo].isEmpty())
            return QStringLiteral("你还有员工没有设置卡号，请核对");
        if (CellNumber(r.cells[C::Transfer]) != 0 && (r.cells[C::Agency].isEmpty() || r.cells[C::Account].isEmpty()))
            return QStringLiteral("你还有员工没有设置劳务代理公司或划账的银行账号，请核对");
    }
    return {};
}

namespace {

// The card save's statements, from the editable columns of the line.
struct CardStatements {
    QStringList names;
    QString scratchColumns;
    QString lines;   // the payslip's lines from 新入卡明细
    QString roster;  // the roster entries from 新入卡对应员工
};

const CardStatements& CardStatementsOf()
{
    static const CardStatements statements = [] {
        CardStatements s;
        QStringList scratch, lineSet, rosterSet;
        for (const PayslipLineField* f : PayslipEditableFields()) {
            const QString name = f->Column();
            s.names << name;
            scratch << name + u' ' + f->sqlType.toString();
            lineSet << name + QStringLiteral(" = s.") + name;
            // A 全部入卡 entry keeps the whole net pay: its copy never becomes a fixed amount.
            rosterSet << (f->id == PayslipLineColumn::Card
                              ? name + QStringLiteral(" = CASE WHEN 工资单类型对应员工.全部入卡 <> 0 THEN 工资单类型对应员工.") + name +
                                    QStringLiteral(" ELSE s.") + name + QStringLiteral(" END")
                              : lineSet.back());
        }
        s.scratchColumns = scratch.join(QStringLiteral(", "));
        s.lines = QStringLiteral("UPDATE 工资单明细 SET ") + lineSet.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM 新入卡明细 s WHERE 工资单明细.明细ID = s.明细ID AND 工资单明细.工资单编号 = ?");
        s.roster = QStringLiteral("UPDATE 工资单类型对应员工 SET ") + rosterSet.join(QStringLiteral(", ")) +
                   QStringLiteral(" FROM 新入卡对应员工 s WHERE 工资单类型对应员工.对应ID = s.对应ID");
        return s;
    }();
    return statements;
}

QString CardLimitRefusal(const QString& staffNo, const QString& name, double limit)
{
    return QStringLiteral("员工%1 %2的入卡金额大于实发金额扣除划账金额后的%3，请核对").arg(staffNo, name, FixedText(limit, 2));
}

} // namespace

void SaveCardData(Database& db, const QString& slipNo, const std::vector<CardSave>& rows, bool toRoster,
                  const QString& typeCode, const ClerkUser& clerk, const QDate& today)
{
    if (const QString m = CheckCardRows(rows); !m.isEmpty())
        throw AppError(m);
    for (const CardSave& r : rows) {
        const double limit = std::max(0.0, r.net - CellNumber(r.cells[PayslipLineColumn::Transfer]));
        if (CellNumber(r.cells[PayslipLineColumn::Card]) > limit + 0.000001)
            throw AppError(CardLimitRefusal(r.staffNo, r.name, limit));
        if (!IsCardNumberText(r.cells[PayslipLineColumn::CardNo]))
            throw AppError(QStringLiteral("员工%1 %2的卡号中只能输入数字，请核对").arg(r.staffNo, r.name));
    }
    Transaction tx(db);
    RequireClerk(db, typeCode, clerk, today);
    // Locks the payslip's row: a confirmation cannot slip in between.
    if (db.exec(StateUpdate(QStringLiteral("UPDATE 工资单 SET 提交财务日期 = NULL WHERE 工资单编号 = ? AND 审批通过 = 1 "
                                           "AND 提交财务日期 IS NULL")),
                {slipNo}) != 1)
        throw AppError(QStringLiteral("工资单%1已发放确认，不能再修改入卡信息").arg(slipNo));
    // The lines' and roster entries' new card data in scratch tables, each joined by one UPDATE (a row
    // listed twice takes its last values): every editable column of the line, by its name in both.
    const CardStatements& statements = CardStatementsOf();
    auto valuesOf = [](const CardSave& r) {
        SqlParams values;
        for (const PayslipLineField* f : PayslipEditableFields())
            values << StoredCardValue(*f, r.cells);
        return values;
    };
    auto write = [&](const QString& scratch, const QString& key, auto keyOf) {
        QHash<qint64, size_t> last;
        for (size_t i = 0; i < rows.size(); ++i)
            last.insert(keyOf(rows[i]), i);
        db.createScratchTable(scratch, key + QStringLiteral(" INTEGER, ") + statements.scratchColumns);
        BulkInsert bulk(db, scratch, QStringList{key} + statements.names);
        for (size_t i = 0; i < rows.size(); ++i)
            if (last.value(keyOf(rows[i])) == i)
                bulk.add(SqlParams{keyOf(rows[i])} + valuesOf(rows[i]));
        bulk.finish();
    };
    write(QStringLiteral("新入卡明细"), QStringLiteral("明细ID"), [](const CardSave& r) { return r.detailId; });
    db.exec(statements.lines, {slipNo});
    if (toRoster) {
        write(QStringLiteral("新入卡对应员工"), QStringLiteral("对应ID"), [](const CardSave& r) { return r.rosterId; });
        db.exec(statements.roster);
    }
    tx.commit();
}

namespace {

// A share of an employee's open cost split.
struct CostShare {
    QString dept, post;
    double percent;
};
using CostSplits = QHash<QString, std::vector<CostShare>>;

const QString kCostColumns = QStringLiteral("部门编号, 岗位编号, 员工编号, 日期, 项目, 金额, 预算, 预算部门, 预算科目, 年月, 工资单号");

// The subject a cost is booked to: none on a post without a known category.
QString CostSubject(const SubjectRuleBook& rules, const QString& item, const QString& staffCategory,
                    const QString& postCategory)
{
    return postCategory.isEmpty() ? kNoSubject : rules.subjectFor(item, staffCategory, postCategory);
}

// The payslip's item rows of the cost items, as i: the tables and the condition, with what they bind.
// SQLite seeks each line's cost items by their key rather than passing over every item row of the payslip.
struct CostItemRows {
    QString from, where;
    SqlParams params;
};
CostItemRows CostItemRowsOf(const Database& db, const QString& slipNo, const QStringList& items)
{
    CostItemRows read;
    read.params << slipNo;
    for (const QString& item : items)
        read.params << item;
    const QString inItems = QStringLiteral("i.工资项目编号 IN (") + BoundList(items.size()) + u')';
    if (db.prefersRowSeeks()) {
        read.from = QStringLiteral(" FROM 工资单明细 d JOIN 工资单项目明细 i ON i.明细ID = d.明细ID");
        read.where = QStringLiteral(" WHERE d.工资单编号 = ? AND ") + inItems + QStringLiteral(" AND i.工资单编号 = ?");
        read.params << slipNo;
    } else {
        read.from = QStringLiteral(" FROM 工资单项目明细 i");
        read.where = QStringLiteral(" WHERE i.工资单编号 = ? AND ") + inItems;
    }
    return read;
}

// Beyond this many combinations of cost item, employee category and post category the subjects are
// found row by row on the client rather than handed to the engine in a table.
constexpr qint64 kMostSubjectCombinations = 100000;

// The cost rows written by the engine from the item rows in one INSERT ... SELECT, the same rows in the
// same order as the client's load (SQLite, where that beats reading them out and loading them back), the
// shares and the subject of every combination that can occur handed over in scratch tables. Returns the
// rows written, or nothing, having written nothing, when the subjects would be too many for a table.
std::optional<int> BookCostsOnEngine(Database& db, const CostItemRows& read, const QStringList& items,
                                     const CostSplits& splits, const QHash<QString, QString>& postCategory,
                                     const SubjectRuleBook& rules, const QVariant& at, const QString& month,
                                     const QString& slipNo)
{
    // An employee without a record or category counts as of category "", as the client's look-up does;
    // the key is never Null, which no join would match.
    QStringList staffCategories{QStringLiteral("")};
    db.scan(QStringLiteral("SELECT DISTINCT 员工类别 FROM 员工档案 WHERE 员工类别 <> ''"), {},
            [&](const SqlRowView& r) { staffCategories << r.text(0); });
    QSet<QString> postCategories;
    for (const QString& c : postCategory)
        if (!c.isEmpty())
            postCategories.insert(c);
    if (qint64(items.size()) * staffCategories.size() * postCategories.size() > kMostSubjectCombinations)
        return std::nullopt;

    db.createScratchTable(QStringLiteral("人事费用科目"),
                          QStringLiteral("项目 VARCHAR(50), 员工类别 VARCHAR(50), 岗位类别 VARCHAR(50), 科目 VARCHAR(50), "
                                         "PRIMARY KEY (项目, 员工类别, 岗位类别)"));
    {
        // Only the combinations with a subject: the others book kNoSubject.
        BulkInsert subjects(db, QStringLiteral("人事费用科目"), {QStringLiteral("项目"), QStringLiteral("员工类别"),
                                                                 QStringLiteral("岗位类别"), QStringLiteral("科目")});
        for (const QString& item : items)
            for (const QString& staff : staffCategories)
                for (const QString& post : postCategories)
                    if (const QString subject = CostSubject(rules, item, staff, post); subject != kNoSubject)
                        subjects.add({item, staff, post, subject});
        subjects.finish();
    }
    db.createScratchTable(QStringLiteral("人事费用分摊份额"),
                          QStringLiteral("员工编号 VARCHAR(50), 序 INTEGER, 部门编号 VARCHAR(50), 岗位编号 VARCHAR(50), "
                                         "分摊系数 REAL, PRIMARY KEY (员工编号, 序)"));
    {
        BulkInsert shares(db, QStringLiteral("人事费用分摊份额"),
                          QStringLiteral("员工编号 序 部门编号 岗位编号 分摊系数").split(u' '));
        for (auto it = splits.constBegin(); it != splits.constEnd(); ++it)
            for (size_t k = 0; k < it.value().size(); ++k) {
                const CostShare& s = it.value()[k];
                shares.add({it.key(), qint64(k), s.dept, s.post, s.percent});
            }
        shares.finish();
    }
    // A share's department and post, or the item row's own without a split.
    const QString dept = QStringLiteral("CASE WHEN s.序 IS NULL THEN i.部门编号 ELSE s.部门编号 END");
    const QString post = QStringLiteral("CASE WHEN s.序 IS NULL THEN i.岗位编号 ELSE s.岗位编号 END");
    // A Null amount reads as 0 on the client.
    const QString amount = QStringLiteral("CASE WHEN s.序 IS NULL THEN COALESCE(i.金额, 0) "
                                          "ELSE COALESCE(i.金额, 0) * s.分摊系数 / 100.0 END");
    SqlParams params{at, kNoSubject, month, slipNo};
    params += read.params;
    return db.exec(QStringLiteral("INSERT INTO 人事费用 (") + kCostColumns + QStringLiteral(") SELECT ") + dept + QStringLiteral(", ") +
                       post + QStringLiteral(", i.员工编号, ?, i.工资项目编号, ") + amount + QStringLiteral(", 1, ") + dept +
                       QStringLiteral(", CASE WHEN k.项目 IS NULL THEN ? ELSE k.科目 END, ?, ?") + read.from +
                       QStringLiteral(" LEFT JOIN 人事费用分摊份额 s ON s.员工编号 = i.员工编号 "
                                      "LEFT JOIN 员工档案 e ON e.工号 = i.员工编号 LEFT JOIN 岗位信息new p ON p.岗位代号 = ") +
                       post +
                       QStringLiteral(" LEFT JOIN 岗位类别 c ON c.岗位类别编号 = p.岗位类别代号 "
                                      "LEFT JOIN 人事费用科目 k ON k.项目 = i.工资项目编号 AND k.员工类别 = COALESCE(e.员工类别, '') "
                                      "AND k.岗位类别 = c.岗位类别编号") +
                       read.where + QStringLiteral(" ORDER BY i.员工编号, i.明细ID, i.序, s.序"),
                   params);
}

} // namespace

int ConfirmPayout(Database& db, const QString& slipNo, const QString& typeCode, const ClerkUser& clerk,
                  const QDateTime& now)
{
    Transaction tx(db);
    RequireClerk(db, typeCode, clerk, now.date());
    if (db.exec(StateUpdate(QStringLiteral("UPDATE 工资单 SET 提交财务日期 = ? WHERE 工资单编号 = ? AND 审批通过 = 1 "
                                           "AND 审批日期 IS NOT NULL AND 提交财务日期 IS NULL")),
                {now, slipNo}) != 1)
        throw AppError(QStringLiteral("工资单%1已发放确认，或已不是审批通过的工资单").arg(slipNo));
    const QString month = TextOf(db.scalar(QStringLiteral("SELECT 年月 FROM 工资单 WHERE 工资单编号 = ?"), {slipNo}));

    CostSplits splits;
    db.scan(QStringLiteral("SELECT h.员工编号, l.部门编号, l.岗位编号, l.分摊系数 FROM 人事费用分摊表 h "
                           "JOIN 人事费用分摊明细表 l ON l.分摊ID = h.ID WHERE h.终止日期 IS NULL AND h.员工编号 IN "
                           "(SELECT 员工编号 FROM 工资单明细 WHERE 工资单编号 = ?) ORDER BY h.员工编号, l.ID"),
            {slipNo}, [&](const SqlRowView& r) {
                splits[r.text(0)].push_back({r.text(1), r.text(2), r.number(3)});
            });
    // Shares short of or above 100 would book too little or too much of the cost.
    QHash<QString, double> unevenTotal;
    for (auto it = splits.constBegin(); it != splits.constEnd(); ++it) {
        double total = 0;
        for (const CostShare& s : it.value())
            total += s.percent;
        if (std::abs(total - 100.0) > 0.00005 * double(it.value().size() + 1))
            unevenTotal.insert(it.key(), total);
    }

    QString refusal;  // the first line over its limit
    struct Holder {
        QString name, post;
    };
    QHash<QString, Holder> firstLineOf;  // per employee of an uneven split: his name and the post of his first line
    // Ordered by an expression: SQLite, sure of the key's order, would read every stored month's lines in it
    // rather than sort the payslip's lines found by its index.
    db.scan(QStringLiteral("SELECT d.员工编号, d.姓名, d.实发金额, d.入卡金额, d.划账金额, d.岗位编号, p.岗位名称 FROM 工资单明细 d "
                           "LEFT JOIN 岗位信息new p ON p.岗位代号 = d.岗位编号 WHERE d.工资单编号 = ? ORDER BY +d.明细ID"),
            {slipNo}, [&](const SqlRowView& r) {
                const double limit = std::max(0.0, r.number(2) - r.number(4));
                if (refusal.isEmpty() && r.number(3) > limit + 0.000001)
                    refusal = CardLimitRefusal(r.text(0), r.text(1), limit);
                if (unevenTotal.isEmpty())
                    return;
                const QString staff = r.text(0);
                if (unevenTotal.contains(staff) && !firstLineOf.contains(staff))
                    firstLineOf.insert(staff, {r.text(1), r.isNull(6) ? r.text(5) : r.text(6)});
            });
    if (!refusal.isEmpty())
        throw AppError(refusal);
    if (!unevenTotal.isEmpty()) {
        QStringList uneven;
        for (auto it = unevenTotal.constBegin(); it != unevenTotal.constEnd(); ++it) {
            const Holder h = firstLineOf.value(it.key());
            uneven << QStringLiteral("员工%1 %2（岗位：%3）的人事费用分摊比例合计为%4%")
                          .arg(it.key(), h.name, h.post, PlainNumberText(RoundHalfAway(it.value(), 4)));
        }
        uneven.sort();
        throw AppError(uneven.join(u'\n') + QStringLiteral("\n分摊比例合计应为100%，请改正人事费用分摊后再发放确认"));
    }
    QHash<QString, QString> postCategory;
    db.scan(QStringLiteral("SELECT p.岗位代号, c.岗位类别编号 FROM 岗位信息new p "
                           "JOIN 岗位类别 c ON c.岗位类别编号 = p.岗位类别代号"),
            {}, [&](const SqlRowView& r) { postCategory.insert(r.text(0), r.text(1)); });
    const SubjectRuleBook rules = SubjectRuleBook::Load(db);
    // The cost items by their codes: a join to the catalogue would look up every item row of the payslip.
    QStringList costItems;
    db.scan(QStringLiteral("SELECT 项目编号 FROM 工资项目 WHERE 人事费用 = 1"), {},
            [&](const SqlRowView& r) { costItems << r.text(0); });
    const QVariant at(db.bindable(now));  // the stamp converted once
    const CostItemRows read = CostItemRowsOf(db, slipNo, costItems);
    // SQLite writes the rows from the item rows itself; PostgreSQL loads them from the client faster.
    if (!costItems.isEmpty() && db.prefersRowSeeks())
        if (const std::optional<int> rows = BookCostsOnEngine(db, read, costItems, splits, postCategory, rules, at, month, slipNo)) {
            tx.commit();
            return *rows;
        }

    struct Cost {
        QString dept, post, staff, item;
        double amount;
        QString staffCategory;
    };
    // Categories read once per employee, not joined to every cost row.
    QHash<QString, QString> staffCategory;
    db.scan(QStringLiteral("SELECT 工号, 员工类别 FROM 员工档案"), {},
            [&](const SqlRowView& r) { staffCategory.insert(r.text(0), r.text(1)); });
    std::vector<Cost> costs;
    std::vector<size_t> order;  // the rows in the order they are booked; empty: as read
    if (!costItems.isEmpty()) {
        db.allowLargeJoins();  // PostgreSQL sorts the rows in memory, not in runs on disk
        // The rows by employee, line and position. SQLite sorts them on the client: its sort of the
        // whole read costs more than the read. They come there in the order of the table, mostly a line's
        // rows together: consecutive rows share their texts.
        const bool sortHere = db.sortsBetterOnClient();
        std::vector<std::pair<qint64, int>> places;  // per row: 明细ID, 序 (SQLite)
        QString lastDept, lastPost, lastItem, lastStaff, lastCategory;
        // In one exchange on PostgreSQL, so that the server reads and sorts the rows in parallel.
        db.scanWhole(QStringLiteral("SELECT i.部门编号, i.岗位编号, i.员工编号, i.工资项目编号, i.金额") +
                         (sortHere ? QStringLiteral(", i.明细ID, i.序") : QString()) + read.from + read.where +
                         (sortHere ? QString() : QStringLiteral(" ORDER BY i.员工编号, i.明细ID, i.序")),
                     read.params, [&](const SqlRowView& r) {
                         const QString staff = r.text(2, lastStaff);
                         if (costs.empty() || staff != lastStaff || staff.isNull() != lastStaff.isNull())
                             lastCategory = staffCategory.value(staff);
                         lastStaff = staff;
                         lastDept = r.text(0, lastDept);
                         lastPost = r.text(1, lastPost);
                         lastItem = r.text(3, lastItem);
                         costs.push_back({lastDept, lastPost, staff, lastItem, r.number(4), lastCategory});
                         if (sortHere)
                             places.emplace_back(r.integer(5), int(r.integer(6)));
                     });
        if (sortHere) {
            // Consecutive rows of one line sorted as runs; the whole read only when the runs do not
            // make the order (a line's rows apart or out of their positions).
            struct Run {
                size_t first, end;
            };
            std::vector<Run> runs;
            for (size_t i = 0; i < costs.size(); ++i) {
                if (runs.empty() || places[i].first != places[i - 1].first || places[i].second < places[i - 1].second ||
                    costs[i].staff != costs[i - 1].staff)
                    runs.push_back({i, i + 1});
                else
                    runs.back().end = i + 1;
            }
            auto before = [&](size_t a, size_t b) {
                if (const int c = QString::compare(costs[a].staff, costs[b].staff); c != 0)
                    return c < 0;
                return places[a] < places[b];
            };
            std::sort(runs.begin(), runs.end(), [&](const Run& a, const Run& b) { return before(a.first, b.first); });
            order.reserve(costs.size());
            for (const Run& r : runs)
                for (size_t i = r.first; i < r.end; ++i)
                    order.push_back(i);
            if (!std::is_sorted(order.begin(), order.end(), before))
                std::sort(order.begin(), order.end(), before);
        }
    }

    // The cost rows in one bulk insert, after everything they need is read.
    BulkInsert insert(db, QStringLiteral("人事费用"), kCostColumns.split(QStringLiteral(", ")));
    const QVariant monthValue(month), slipValue(slipNo);
    int rows = 0;
    // Consecutive rows mostly share their post, item and category: their subject is found once.
    QString lastPost, lastItem, lastStaffCategory;
    QVariant subject;
    bool known = false;
    auto post = [&](const QString& dept, const QString& postCode, const Cost& c, double amount) {
        if (!known || postCode != lastPost || c.item != lastItem || c.staffCategory != lastStaffCategory) {
            subject = CostSubject(rules, c.item, c.staffCategory, postCategory.value(postCode));
            lastPost = postCode;
            lastItem = c.item;
            lastStaffCategory = c.staffCategory;
            known = true;
        }
        insert.add({dept, postCode, c.staff, at, c.item, amount, 1, dept, subject, monthValue, slipValue});
        ++rows;
    };
    // The rows come by employee: his split is looked up once.
    const QString* splitOf = nullptr;
    const std::vector<CostShare>* split = nullptr;
    for (size_t k = 0; k < costs.size(); ++k) {
        const Cost& c = costs[order.empty() ? k : order[k]];
        if (!splitOf || c.staff != *splitOf) {
            auto it = splits.constFind(c.staff);
            split = it == splits.constEnd() ? nullptr : &*it;
            splitOf = &c.staff;
        }
        if (!split) {
            post(c.dept, c.post, c, c.amount);
            continue;
        }
        for (const CostShare& s : *split)
            post(s.dept, s.post, c, c.amount * s.percent / 100.0);
    }
    insert.finish();
    tx.commit();
    return rows;
}
