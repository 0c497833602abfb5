#include "bonus/BonusPayout.h"

#include "payroll/SubjectRules.h"

namespace Bonus {

int PayOutForm(Database& db, const QString& number, const QDate& today)
{
    // The one rule book of both payouts, loaded once for the whole form.
    const SubjectRuleBook book = SubjectRuleBook::Load(db);
    return PayOutForm(db, number, today, [&](const QString& item, const QString& staffCategory, const QString& postCategory) {
        return book.subjectFor(item, staffCategory, postCategory);
    });
}

} // namespace Bonus
