// The shell's process-wide state, put back after every test (compiled into every test program that links
// the shell): the logged-in user and the login throttle.
#include "support/ProcessState.h"

#include "shell/CurrentUser.h"
#include "shell/LoginThrottle.h"

namespace {

const bool registered = TestProcessState::Register([] {
    const QStringList strings = CurrentUserStrings();
    const bool superUser = IsSuperUser();
    const bool hrRight = HrAuditRight();
    const LoginThrottle throttle = WorkstationLoginThrottle();
    return [=] {
        if (superUser)
            UseSuperUserLogin();
        else
            SetCurrentUserStrings(strings);
        SetHrAuditRight(hrRight);
        WorkstationLoginThrottle() = throttle;
    };
});

} // namespace
