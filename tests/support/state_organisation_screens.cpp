// The sheets' question that the organisation's screens ask through, put back after every test (compiled into
// every test program that links organisation's screens).
#include "support/ProcessState.h"

#include "organisation/screens/DayHoldersQuestion.h"

namespace {

const bool registered = TestProcessState::Register([] {
    DayHoldersQuestion saved = InstalledDayHoldersQuestion();
    return [saved] { InstalledDayHoldersQuestion() = saved; };
});

} // namespace
