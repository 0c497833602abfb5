#include "shell/CurrentUser.h"

#include <array>

namespace {

std::array<QString, 10>& strings()
{
    static std::array<QString, 10> values;
    return values;
}

} // namespace

QString& CurrentStaffNo() { return strings()[0]; }
QString& CurrentStaffName() { return strings()[1]; }
QString& CurrentDeptCode() { return strings()[2]; }
QString& CurrentDeptName() { return strings()[3]; }
QString& CurrentPostCode() { return strings()[4]; }
QString& CurrentPostName() { return strings()[5]; }
QString& CurrentDeptCategoryCode() { return strings()[6]; }
QString& CurrentDeptCategoryName() { return strings()[7]; }
QString& CurrentPostCategoryCode() { return strings()[8]; }
QString& CurrentPostCategoryName() { return strings()[9]; }

bool& HrAuditRight()
{
    static bool held = false;
    return held;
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
        const QString value = static_cast<qsizetype>(i) < values.size() ? values[static_cast<qsizetype>(i)] : QString();
        strings()[i] = value.isNull() ? QStringLiteral("") : value;
    }
    superUserFlag() = false;
}

void ClearCurrentUser()
{
    SetCurrentUserStrings({});
}
