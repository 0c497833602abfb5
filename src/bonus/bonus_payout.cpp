/*
 * Books the payout of an approved bonus form as personnel cost. CheckPayout tells beforehand
 * whether a form has lines and the account it needs. PayOutForm then does the work in one
 * transaction: it stamps the pay date on the header, reads the header, adds one cost row per
 * detail line and dates the lines. Both read the header through headerOf and apply the same
 * account test, so a form reported as NeedsAccount would also be refused here.
 */
#include "bonus/BonusPayout.h"

#include "bonus/BonusForms.h"
#include "platform/Database.h"

namespace Bonus {

namespace {

struct PayoutHeader {
    BudgetChoice choice = BudgetChoice::None;
    QString dept, budgetDept, account;
};

std::optional<PayoutHeader> headerOf(Database& db, const QString& number)
{
    const auto r = db.row(QStringLiteral("SELECT 制单部门, 预算, 所在部门预算, 预算部门, 预算科目 FROM 奖金单 WHERE 编号 = ?"),
                          {number});
    if (!r)
        return std::nullopt;
    PayoutHeader h;
    h.dept = r->text(u"制单部门");
    h.budgetDept = r->text(u"预算部门");
    h.account = r->text(u"预算科目").trimmed();
    // Read against the drawing-up department, so that "own" is the author's department whoever pays.
    h.choice = BudgetChoiceOf(r->integer(u"预算") == 1, r->integer(u"所在部门预算") == 1, h.budgetDept, h.dept);
    return h;
}

// None books no account and EmployeeDepartment looks one up for each line, so just the other two
// choices depend on the header's account. headerOf has trimmed it, so an account of blanks counts
// as missing.
bool needsAccount(const PayoutHeader& h)
{
    return (h.choice == BudgetChoice::OwnDepartment || h.choice == BudgetChoice::Designated) && h.account.isEmpty();
}

} // namespace

PayoutReadiness CheckPayout(Database& db, const QString& number)
{
    const auto h = headerOf(db, number);
    if (!h || IntegerOf(db.scalar(QStringLiteral("SELECT COUNT(*) FROM 奖金单详细 WHERE 奖金单编号 = ?"), {number})) == 0)
        return PayoutReadiness::NoLines;
    return needsAccount(*h) ? PayoutReadiness::NeedsAccount : PayoutReadiness::Ready;
}

int PayOutForm(Database& db, const QString& number, const QDate& today, const SubjectLookup& lookup)
{
    Transaction tx(db);
    // Check and claim in one statement: a second call for the same form finds the pay date set,
    // changes no row and throws before any cost is booked.
    if (db.exec(QStringLiteral("UPDATE 奖金单 SET 发放日期 = ? WHERE 编号 = ? AND 同意 = 1 AND 审批日期 IS NOT NULL AND "
                               "发放日期 IS NULL"),
                {today, number}) != 1)
        throw AppError(kFormChangedMessage);
    const PayoutHeader h = *headerOf(db, number);
    if (needsAccount(h))
        throw AppError(kNoBudgetAccountMessage);

    SqlStatement insert(db, QStringLiteral("INSERT INTO 人事费用 (部门编号, 岗位编号, 员工编号, 日期, 项目, 金额, 预算, 预算部门, "
                                           "预算科目) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QDateTime bookedAt(today, QTime(0, 0));
    int booked = 0;
    // The LEFT JOINs keep a line whose employee or post has no master record; inner joins would
    // silently drop its payment.
    const std::vector<SqlRow> lines = db.rows(
        QStringLiteral("SELECT d.员工编号, d.部门编号, d.岗位编号, d.项目, d.金额, e.员工类别, p.岗位类别代号 "
                       "FROM 奖金单详细 d LEFT JOIN 员工档案 e ON d.员工编号 = e.工号 "
                       "LEFT JOIN 岗位信息new p ON d.岗位编号 = p.岗位代号 WHERE d.奖金单编号 = ? ORDER BY d.ID"),
        {number});
    for (const SqlRow& r : lines) {
        // Starts as budgeted with null department and account; None turns the flag to 0 and leaves
        // both null.
        QVariant budget = 1, budgetDept, account;
        switch (h.choice) {
        case BudgetChoice::None:
            budget = 0;
            break;
        case BudgetChoice::EmployeeDepartment:
            budgetDept = r.text(u"部门编号");
            account = lookup(r.text(u"项目"), r.text(u"员工类别"), r.text(u"岗位类别代号"));
            break;
        case BudgetChoice::OwnDepartment:
            budgetDept = h.dept;  // the drawing-up department's budget
            account = h.account;
            break;
        case BudgetChoice::Designated:
            budgetDept = h.budgetDept;
            account = h.account;
            break;
        }
        insert.exec({r.text(u"部门编号"), r.text(u"岗位编号"), r.text(u"员工编号"), bookedAt, r.text(u"项目"),
                     r.number(u"金额"), budget, budgetDept, account});
        ++booked;
    }
    db.exec(QStringLiteral("UPDATE 奖金单详细 SET 日期 = ? WHERE 奖金单编号 = ?"), {today, number});
    tx.commit();
    return booked;
}

} // namespace Bonus
