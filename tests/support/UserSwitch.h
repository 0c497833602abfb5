// Tests that change part of the logged-in user mid-test: the strings named are set, the others kept,
// through the login's own setter.
#pragma once

#include "shell/CurrentUser.h"

#include <optional>

// Members left out stay as they are ({} each, so a change may name only some).
struct UserChange {
    std::optional<QString> staffNo{};
    std::optional<QString> staffName{};
    std::optional<QString> deptCode{};
    std::optional<QString> postCode{};
};

inline void ChangeCurrentUser(const UserChange& change)
{
    QStringList strings = CurrentUserStrings();
    if (change.staffNo)
        strings[0] = *change.staffNo;
    if (change.staffName)
        strings[1] = *change.staffName;
    if (change.deptCode)
        strings[2] = *change.deptCode;
    if (change.postCode)
        strings[4] = *change.postCode;
    SetCurrentUserStrings(strings);
}
