// The day-processing registry of the matching screen, put back after every test (compiled into every test
// program that links the timesheets' screens).
#include "support/ProcessState.h"

#include "timesheets/screens/MatchingScreen.h"

namespace {

const bool registered = TestProcessState::Register([] {
    DayProcessingHooks saved = DayProcessing();
    return [saved] { DayProcessing() = saved; };
});

} // namespace
