// The logged-in user, put back after every test (compiled into every test program that links the shell).
#include "support/ProcessState.h"

#include "shell/CurrentUser.h"

namespace {

const bool registered = TestProcessState::Register([] {
    const QStringList strings = CurrentUserStrings();
    const bool superUser = IsSuperUser();
    const bool hrRight = HrAuditRight();
    return [=] {
        if (superUser)
            UseSuperUserLogin();
        else
            SetCurrentUserStrings(strings);
        HrAuditRight() = hrRight;
    };
});

} // namespace
