// The account chooser of the bonus form.
#pragma once

#include "bonus/SubjectSource.h"

class QTreeWidget;

namespace Bonus {

// Fills the account chooser: key "K" + code (kNodeKeyRole), text code, blank, name; an account that is no
// budget account is grey and marked not choosable; every node collapsed.
void FillAccountTree(QTreeWidget* control, const std::vector<AccountEntry>& accounts);
// Whether a node of the account chooser may be chosen.
bool IsChoosableAccount(const QTreeWidget* control, const class QTreeWidgetItem* node);

} // namespace Bonus
