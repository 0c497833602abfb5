// The payout's subject rule book and the editor's chart of accounts belong to the payment subsystem (its
// rule tables and account tree builder); the bonus folder reaches them through this seam, which holds
// them by default and lets tests put stand-ins in their place. Nothing here reads the rule tables itself.
#pragma once

#include "bonus/BonusPayout.h"

#include <QString>

#include <functional>
#include <vector>

class Database;

namespace Bonus {

// One account of the chart as a tree: parents come before their children.
struct AccountEntry {
    QString code, name;
    bool budget = false;
    int parent = -1;  // index of the parent entry, -1 at the top
};

struct SubjectSource {
    std::function<SubjectLookup(Database&)> loadRuleBook;                // loaded once per payout
    std::function<std::vector<AccountEntry>(Database&)> loadAccounts;  // the chart of accounts
};

// The payment subsystem's rule book (four levels, "未设置" when no rule applies) and account tree.
SubjectSource PaymentSubjectSource();
void SetSubjectSource(SubjectSource source);
const SubjectSource& CurrentSubjectSource();

inline const QString kNoRuleBookMessage = QStringLiteral("科目对应规则尚未提供，不能按员工所在部门预算发放");

} // namespace Bonus
