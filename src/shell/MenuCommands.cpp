#include "MenuCommands.h"

#include "platform/Dialogs.h"

#include <QHash>

namespace {

QHash<QString, std::function<void()>>& commands()
{
    static QHash<QString, std::function<void()>> table;
    return table;
}

} // namespace

void SetMenuCommand(const QString& menuItemName, std::function<void()> open)
{
    commands().insert(menuItemName, std::move(open));
}

bool HasMenuCommand(const QString& menuItemName)
{
    const auto it = commands().constFind(menuItemName);
    return it != commands().constEnd() && *it;
}

bool RunMenuCommand(const QString& menuItemName)
{
    const auto it = commands().constFind(menuItemName);
    if (it == commands().constEnd() || !*it)
        return false;
    // A copy: the command may register others while it runs.
    const std::function<void()> open = *it;
    open();
    return true;
}

void ShowNotYetAvailable()
{
    Dialogs::Message(kNotYetAvailable, MsgButtons::Ok, MsgIcon::Information, Dialogs::AppTitle());
}
