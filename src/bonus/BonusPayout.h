// Paying an approved bonus form out into personnel costs (人事费用): every line booked once under the
// form's budget choice, the lines and the form stamped with the payout date, all in one transaction
// guarded by 同意 = 1 AND 发放日期 IS NULL.
#pragma once

#include <QDate>
#include <QString>

#include <functional>

class Database;

namespace Bonus {

inline const QString kPayoutQuestion = QStringLiteral("确认要按这个表单发放");
inline const QString kNoBudgetAccountMessage = QStringLiteral("该表单使用部门预算，但没有选择预算科目，不能发放");

// The budget subject of one line under the employee-department choice: (pay item, the employee's
// category name, the code of the line post's category) → subject code, kNoSubject when no rule applies.
using SubjectLookup =
    std::function<QString(const QString& item, const QString& employeeCategory, const QString& postCategoryCode)>;

// What the payout button may do with the form before it asks.
enum class PayoutReadiness {
    NoLines,        // nothing to pay: stop silently
    NeedsAccount,   // a department-budget form without a budget account: refused with a message
    Ready,
};
PayoutReadiness CheckPayout(Database& db, const QString& number);

// Books every line (left joins: a line whose employee, post or post category is gone is still booked) and
// stamps the lines and the form. Returns the number of cost rows. Throws AppError when the form is not
// approved and unpaid any more; nothing is written then.
int PayOutForm(Database& db, const QString& number, const QDate& today);
// The same with the subject lookup given (the lookup is asked only under the employee-department choice).
int PayOutForm(Database& db, const QString& number, const QDate& today, const SubjectLookup& lookup);

} // namespace Bonus
