// The staff browser's openers, put back after every test (compiled into every test program that links staff).
#include "support/ProcessState.h"

#include "staff/StaffBrowserLink.h"

namespace {

const bool registered = TestProcessState::Register([] {
    StaffBrowserOpeners saved = BrowserOpeners();
    return [saved] { BrowserOpeners() = saved; };
});

} // namespace
