// The subject tree shown by the payment screens.
#pragma once

#include "payout/SubjectRules.h"

class QTreeWidget;

// Fills a tree control: key "K" + code (kNodeKeyRole), text code, blank, name; every node collapsed.
void FillSubjectTree(QTreeWidget* control, const SubjectTree& tree);
