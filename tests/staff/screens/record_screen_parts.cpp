// Every record screen of the staff screen tests carries its sub-record tabs and photo buttons, as the
// program's start-up registers them.
#include "staff/screens/record_tabs.h"

namespace {

const bool registered = (RegisterSubRecordParts(), true);

} // namespace
