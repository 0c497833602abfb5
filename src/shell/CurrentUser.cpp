/*
 * Keeps the logged-in user in function-local statics, which last as long as the process. The
 * string setters replace all ten strings together, and the getters hand out references into that
 * array, so a held reference shows the next user's value after a change. The right checks build a
 * ClerkUser from the state at the moment of the call and leave the decision to the Clerk
 * functions.
 */
#include "shell/CurrentUser.h"

#include "shell/ClerkUser.h"
#include "shell/Rights.h"

#include "platform/AppError.h"

#include <array>

namespace {

// An index here is the string's place in the order of CurrentUserStrings, so the getters below
// depend on that order.
std::array<QString, 10>& strings()
{
    static std::array<QString, 10> values;
    return values;
}

} // namespace

const QString& CurrentStaffNo() { return strings()[0]; }
const QString& CurrentStaffName() { return strings()[1]; }
const QString& CurrentDeptCode() { return strings()[2]; }
const QString& CurrentDeptName() { return strings()[3]; }
const QString& CurrentPostCode() { return strings()[4]; }
const QString& CurrentPostName() { return strings()[5]; }
const QString& CurrentDeptCategoryCode() { return strings()[6]; }
const QString& CurrentDeptCategoryName() { return strings()[7]; }
const QString& CurrentPostCategoryCode() { return strings()[8]; }
const QString& CurrentPostCategoryName() { return strings()[9]; }

namespace {

bool& hrAuditFlag()
{
    static bool held = false;
    return held;
}

} // namespace

bool HrAuditRight()
{
    return hrAuditFlag();
}

// Changing or clearing the user's strings leaves this flag alone; it keeps its value until the
// next call here.
void SetHrAuditRight(bool held)
{
    hrAuditFlag() = held;
}

QString SuperUserStaffNo()
{
    return QStringLiteral("超级用户");
}

namespace {

bool& superUserFlag()
{
    static bool set = false;
    return set;
}

} // namespace

bool IsSuperUser()
{
    return superUserFlag();
}

void UseSuperUserLogin()
{
    // The strings go first: SetCurrentUserStrings ends by clearing the flag, so the reverse order
    // would leave an ordinary user.
    SetCurrentUserStrings({SuperUserStaffNo()});
    superUserFlag() = true;
}

QStringList CurrentUserStrings()
{
    QStringList out;
    for (const QString& s : strings())
        out << s;
    return out;
}

void SetCurrentUserStrings(const QStringList& values)
{
    // Never Null: an empty string is bound and stored as the empty text, as the super user's codes are.
    for (size_t i = 0; i < strings().size(); ++i) {
        // With the single value from UseSuperUserLogin, index 0 takes it and 1 to 9 become empty;
        // an eleventh value would be ignored.
        const QString value = static_cast<qsizetype>(i) < values.size() ? values[static_cast<qsizetype>(i)] : QString();
        strings()[i] = value.isNull() ? QStringLiteral("") : value;
    }
    // Even strings that carry the super user's staff number make an ordinary user.
    superUserFlag() = false;
}

void ClearCurrentUser()
{
    SetCurrentUserStrings({});
}

ClerkUser CurrentClerkUser()
{
    return {CurrentDeptCode(), CurrentPostCode(), CurrentStaffNo(), IsSuperUser(), CurrentStaffName(), HrAuditRight()};
}

// The rights of the chosen post, for screens.
bool CurrentPostHasRight(Database& db, const QString& kind)
{
    return ClerkPostHasRight(db, kind, CurrentClerkUser());
}

bool CurrentDepartmentHasRight(Database& db, const QString& kind)
{
    return ClerkDepartmentHasRight(db, kind, CurrentClerkUser());
}

bool CurrentPostCodeHasRight(Database& db, const QString& kind)
{
    return ClerkPostCodeHasRight(db, kind, CurrentClerkUser());
}

void RequireCurrentPostRight(Database& db, const QString& kind, const QString& message)
{
    if (!CurrentPostHasRight(db, kind))
        throw AppError(message);
}
