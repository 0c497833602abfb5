/*
 * Decides which pay items and roster rows count in a month, splits an agreed subtotal into post
 * pay and bonus, finds and clears tax flags on an employee's other memberships, and lays out the
 * history of agreed pay as a grid. The in-force tests rest on PayMonth, whose days run from first
 * up to but not including next. Each test exists in a C++ and an SQL form that must change
 * together. TaxMoveQuestion words the list MembershipsTaxedElsewhere returns, and
 * ClearOtherTaxFlags then works on one employee at a time. The functions share no changing state
 * except the database.
 */
#include "payroll/PayrollRules.h"

#include "payroll/PayItems.h"

#include "platform/Database.h"
#include "platform/TypedText.h"

#include <QMap>
#include <QRegularExpression>

#include <map>
#include <set>

PayMonth PayMonth::Of(const QDate& day)
{
    const QDate first(day.year(), day.month(), 1);
    return {first.toString(QStringLiteral("yyyyMM")), first, first.addMonths(1)};
}

// Six digits alone are not enough: "202413" passes the pattern, but month 13 makes no valid date,
// so it gives nullopt as well.
std::optional<PayMonth> PayMonth::FromText(const QString& yyyymm)
{
    static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
    if (!sixDigits.match(yyyymm).hasMatch())
        return std::nullopt;
    const QDate first(yyyymm.left(4).toInt(), yyyymm.mid(4, 2).toInt(), 1);
    if (!first.isValid())
        return std::nullopt;
    return Of(first);
}

bool PayItemInForce(const QString& startMonth, const QDate& end, const PayMonth& m)
{
    // Months compare as text, which is right only because yyyyMM has a fixed width. An item must
    // last the whole month: for 202403, an end of 2024-03-31 is too early, while 2024-04-01 still
    // counts, as it does not for 202404.
    return startMonth <= m.text && (!end.isValid() || end >= m.next);
}

QString PayItemInForceSql(const QString& alias, const PayMonth& m, QVariantList& params)
{
    // The values are appended in the order of the question marks, so the caller must place this
    // fragment after the SQL whose values are already in params.
    params << m.text << m.next;
    return QStringLiteral("(%1.执行年月 <= ? AND (%1.终止日期 IS NULL OR %1.终止日期 >= ?))").arg(alias);
}

bool RosterRowInForce(const QDate& start, const QDate& end, const PayMonth& m)
{
    // Unlike a pay item, a roster row needs only one day in the month: a start on 2024-03-31 or an
    // end on 2024-03-01 both count for 202403. A row without a start, or ending before it starts,
    // does not count.
    return start.isValid() && start < m.next && (!end.isValid() || (end >= m.first && end >= start));
}

QString RosterRowInForceSql(const QString& alias, const PayMonth& m, QVariantList& params)
{
    // A Null start fails the first comparison, so such a row is out here even though
    // RosterRowHoldsDaysSql lets it through.
    params << m.next << m.first;
    return QStringLiteral("(%1.开始日期 < ? AND (%1.终止日期 IS NULL OR %1.终止日期 >= ?) AND ").arg(alias) +
           RosterRowHoldsDaysSql(alias) + u')';
}

QString RosterRowHoldsDaysSql(const QString& alias)
{
    // Drops only rows whose end lies before their start; a missing date on either side passes. It
    // binds no values, so it can be added to a query without touching its parameters.
    return QStringLiteral("(%1.终止日期 IS NULL OR %1.开始日期 IS NULL OR %1.开始日期 <= %1.终止日期)").arg(alias);
}

// Copies each structure line into a row for one membership, numbering the rows from 1 in the order
// given. A line without a pay day gets 0, and one without a precision gets 分.
std::vector<PayItemRow> MembershipItemRows(qint64 membershipId, const QString& staffNo,
                                           const std::vector<StructureLine>& lines, const QString& startMonth,
                                           const QDate& setOn)
{
    std::vector<PayItemRow> rows;
    rows.reserve(lines.size());
    int order = 0;
    for (const StructureLine& l : lines) {
        PayItemRow row;
        row.membership = membershipId;
        row.staffNo = staffNo;
        row.month = startMonth;
        row.setDate = setOn;
        row.code = l.code;
        row.name = l.name;
        row.shown = l.shown;
        row.gross = l.gross;
        row.taxable = l.taxed;
        row.deduction = l.deduction;
        row.parameter = l.parameter;
        row.amount = l.amount;
        row.payDay = l.payDay.value_or(0);
        row.formula = l.formula;
        row.precision = l.precision.isEmpty() ? QStringLiteral("分") : l.precision;
        row.order = ++order;
        rows.push_back(std::move(row));
    }
    return rows;
}

void WriteMembershipItems(Database& db, qint64 membershipId, const QString& staffNo,
                          const std::vector<StructureLine>& lines, const QString& startMonth, const QDate& setOn)
{
    AddCurrentPayItems(db, MembershipItemRows(membershipId, staffNo, lines, startMonth, setOn));
}

double MoneyValue(double value)
{
    // Four decimals, the scale of the NUMERIC(18,4) amounts on the payslip lines.
    return RoundHalfAway(value, 4);
}

// Takes 70% of what the subtotal holds above the base, BonusPart the other 30%: 8000 with a base
// of 3000 gives 3500 and 1500. The two rates must add up to 1. A subtotal below the base gives
// negative parts.
double PostPayPart(double subtotal, double base)
{
    return MoneyValue((subtotal - base) * 0.7);
}

double BonusPart(double subtotal, double base)
{
    return MoneyValue((subtotal - base) * 0.3);
}

double TotalPay(double subtotal, double additional, double seniority)
{
    // The sum is rounded again because adding rounded doubles can leave a binary remainder.
    return MoneyValue(MoneyValue(subtotal) + MoneyValue(additional) + MoneyValue(seniority));
}

std::optional<SplitResult> ComputeAgreedSplit(const std::vector<NamedAmount>& amounts)
{
    double subtotal = 0, base = 0, additional = 0, seniority = 0;
    bool found = false;
    for (const NamedAmount& a : amounts) {
        // A zero counts as not given: a subtotal of 0 leaves found false, and a later zero cannot
        // overwrite an earlier amount of the same name. Among nonzero duplicates the last one
        // wins.
        if (a.amount == 0)
            continue;
        const double v = MoneyValue(a.amount);
        if (a.name == kSubtotalItem) {
            subtotal = v;
            found = true;
        } else if (a.name == kBaseItem) {
            base = v;
        } else if (a.name == kAdditionalItem) {
            additional = v;
        } else if (a.name == kSeniorityItem) {
            seniority = v;
        }
    }
    if (!found)
        return std::nullopt;
    // The base is not passed to the total because the subtotal is counted whole. Subtotal 8000,
    // base 3000, additional 500 and seniority 200 give 3500, 1500 and 8700.
    return SplitResult{PostPayPart(subtotal, base), BonusPart(subtotal, base), TotalPay(subtotal, additional, seniority)};
}

std::optional<double> SplitAmountFor(const SplitResult& split, const QString& itemName)
{
    if (itemName == kPostPayItem)
        return split.postPay;
    if (itemName == kBonusItem)
        return split.bonus;
    if (itemName == kTotalPayItem)
        return split.total;
    // Nullopt marks an item that the split does not set, as distinct from a part that came to 0.
    return std::nullopt;
}

std::vector<TaxedMembership> MembershipsTaxedElsewhere(Database& db, const QStringList& staffNos,
                                                       const std::vector<qint64>& except)
{
    std::vector<TaxedMembership> out;
    // Without staff numbers the IN list would have nothing to bind, so no query is run.
    if (staffNos.isEmpty())
        return out;
    const std::set<qint64> skip(except.begin(), except.end());
    QVariantList params;
    for (const QString& s : staffNos)
        params << s;
    // The left join keeps a taxed membership whose employee has no record; its staff number then
    // stands in for the name. No month is tested, so past and future memberships are found too.
    const auto rows = db.rows(QStringLiteral("SELECT R.员工编号, R.对应ID, E.姓名 FROM 工资单类型对应员工 R "
                                             "LEFT JOIN 员工档案 E ON E.工号 = R.员工编号 "
                                             "WHERE R.计税 = 1 AND R.员工编号 IN (%1) AND %2 ORDER BY R.员工编号, R.对应ID")
                                  .arg(BoundList(params.size()), RosterRowHoldsDaysSql(QStringLiteral("R"))),
                              params);
    for (const SqlRow& r : rows) {
        const qint64 id = r.integer(u"对应ID");
        if (skip.count(id))
            continue;
        const QString name = r.text(u"姓名");
        out.push_back({r.text(u"员工编号"), name.isEmpty() ? r.text(u"员工编号") : name, id});
    }
    return out;
}

QString TaxMoveQuestion(const std::vector<TaxedMembership>& taxed)
{
    QStringList names;
    // Names are compared, not staff numbers, so an employee with several taxed memberships is
    // listed once, and so are two employees of the same name.
    for (const TaxedMembership& t : taxed)
        if (!names.contains(t.name))
            names << t.name;
    return names.join(QStringLiteral("、")) + QStringLiteral("已经在别的工资中计算所得税了，是否改成在本工资内计算所得税？");
}

int ClearOtherTaxFlags(Database& db, const QString& staffNo, qint64 keptMembershipId)
{
    // Also clears rows whose end precedes their start, which MembershipsTaxedElsewhere leaves out.
    // The kept membership is not set to taxed here.
    return db.exec(QStringLiteral("UPDATE 工资单类型对应员工 SET 计税 = 0 WHERE 员工编号 = ? AND 对应ID <> ? AND 计税 = 1"),
                   {staffNo, keptMembershipId});
}

SalaryAdjustmentRecord ReadSalaryAdjustmentRecord(Database& db, const std::vector<qint64>& membershipIds)
{
    SalaryAdjustmentRecord record;
    if (membershipIds.empty())
        return record;
    QVariantList ids;
    for (qint64 id : membershipIds)
        ids << id;
    // Every agreed row of the memberships at once; changes and items are found in memory.
    const auto rows = db.rows(QStringLiteral("SELECT F.项目编号, F.项目名称, F.顺序, F.金额, F.执行年月, F.设置日期, F.ID "
                                             "FROM 工资福利待遇 F INNER JOIN 工资项目 X ON F.项目编号 = X.项目编号 "
                                             "WHERE X.合同约定项 = 1 AND F.对应ID IN (%1) "
                                             "ORDER BY F.顺序, F.项目编号, F.ID")
                                  .arg(BoundList(ids.size())),
                              ids);
    QMap<QString, int> columnOf;  // code + name + order, as each distinct triple gets its own column
    struct Change {
        QString month;
        QDate setOn;
        std::map<int, std::optional<double>> cells;
    };
    std::map<std::pair<QString, qint64>, Change> changes;
    for (const SqlRow& r : rows) {
        // The separator keeps the parts apart; without it "1" and "23" would make the same key as
        // "12" and "3".
        const QString key = r.text(u"项目编号") + QChar(1) + r.text(u"项目名称") + QChar(1) + r.text(u"顺序");
        auto it = columnOf.find(key);
        if (it == columnOf.end()) {
            it = columnOf.insert(key, static_cast<int>(record.items.size()));
            record.items.push_back({r.text(u"项目编号"), r.text(u"项目名称")});
        }
        // The first column of the code takes the amount, as the grid looks the code up from the left.
        int column = 0;
        // The loop ends because this row's code is already among the items. With one code under
        // orders 1 and 5 there are two columns, but both amounts go to the first, and within one
        // change the row read last, order 5, stays.
        while (record.items[static_cast<size_t>(column)].code != r.text(u"项目编号"))
            ++column;
        const QDate setOn = r.date(u"设置日期");
        // Rows with the same month and date make up one change. The map sorts changes by month,
        // then date, and day 0 puts undated ones first within their month.
        Change& c = changes[{r.text(u"执行年月"), setOn.isValid() ? setOn.toJulianDay() : 0}];
        c.month = r.text(u"执行年月");
        c.setOn = setOn;
        c.cells[column] = r.isNull(u"金额") ? std::nullopt : std::optional<double>(r.number(u"金额"));
    }
    QString aboveDate, aboveMonth;
    for (auto& [key, c] : changes) {
        AdjustmentRow row;
        row.month = c.month;
        row.setOn = c.setOn;
        row.dateCell = c.setOn.isValid() ? c.setOn.toString(QStringLiteral("yyyy-MM-dd")) : QString();
        // The cell above is compared with any space it was given, so equal dates alternate between
        // plain and spaced and neighbours always differ. The months below work the same way.
        if (row.dateCell == aboveDate)
            row.dateCell += u' ';
        row.monthCell = c.month.trimmed();
        if (c.month == aboveMonth)
            row.monthCell += u' ';
        // Sized only now, since the number of columns is final once every row has been read.
        row.amounts.resize(record.items.size());
        for (const auto& [column, amount] : c.cells)
            row.amounts[static_cast<size_t>(column)] = amount;
        aboveDate = row.dateCell;
        aboveMonth = row.monthCell;
        record.rows.push_back(std::move(row));
    }
    return record;
}

std::optional<QString> AdjustmentRemark(Database& db, qint64 membershipId, const QString& month,
                                        const QString& itemCode, const QDate& setOn)
{
    // Month and code are trimmed, so a month cell that was given a trailing space still finds its
    // row. If several rows match, the lowest ID is taken.
    const std::optional<SqlRow> r = db.row(QStringLiteral("SELECT 备注 FROM 工资福利待遇 WHERE 对应ID = ? AND 执行年月 = ? "
                                                          "AND 项目编号 = ? AND 设置日期 = ? ORDER BY ID") +
                                               db.limit(1),
                                           {membershipId, month.trimmed(), itemCode.trimmed(), setOn});
    if (!r)
        return std::nullopt;
    return r->text(u"备注");
}
