// The parts of the record screen frm员工信息编辑 kept here: the five sub-record tabs (pages 1 to 4 and 6
// of SSTab1) and the photo buttons of its photo frame.
#pragma once

#include "staff/screens/SubRecordTab.h"

#include <vector>

// The five tabs, in page order: relations (1), education (2), work history (3), certificates (4),
// rewards and punishments (6).
struct RecordTabPage {
    int page = 0;
    SubRecordTabSetup setup;
};
std::vector<RecordTabPage> RecordTabPages();

// Adds the tabs and the photo buttons to every record screen created afterwards; once only.
void RegisterSubRecordParts();
