// The guard of who holds a day that the sheets install for the organisation's writers, put back after every
// test (compiled into every test program that links organisation).
#include "support/ProcessState.h"

#include "organisation/DayHoldersGuard.h"

namespace {

const bool registered = TestProcessState::Register([] {
    DayHoldersGuard saved = InstalledDayHoldersGuard();
    return [saved] { InstalledDayHoldersGuard() = saved; };
});

} // namespace
