/*
 * Maps names to functions that open screens, and keeps a separate list of the screens no menu item
 * opens. Registration fills both, and RunMenuCommand looks a name up and calls what it finds. The
 * list holds texts alone, so a listed screen is opened through the table, by its name or caption.
 */
#include "shell/MenuCommands.h"

#include "platform/Dialogs.h"
#include "platform/SettingsStore.h"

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
    // insert replaces an earlier command of the same name, so the last registration wins.
    commands().insert(menuItemName, std::move(open));
}

bool HasMenuCommand(const QString& menuItemName)
{
    const auto it = commands().constFind(menuItemName);
    // An empty function counts as no command, since calling one would throw.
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

namespace {

std::vector<UnreachableScreen>& unreachable()
{
    static std::vector<UnreachableScreen> list;
    return list;
}

} // namespace

void RegisterUnreachableScreen(const QString& topMenu, const QString& screenName, const QString& caption,
                               std::function<void()> open)
{
    // This call copies open and the next one moves it away, so the copy has to come first.
    SetMenuCommand(screenName, open);
    SetMenuCommand(caption, std::move(open));
    // Registering a screen again renews its commands but keeps its first list entry.
    for (const UnreachableScreen& s : unreachable())
        if (s.screenName == screenName)
            return;
    unreachable().push_back({topMenu, screenName, caption});
}

const std::vector<UnreachableScreen>& UnreachableScreens()
{
    return unreachable();
}

bool ShowHiddenScreens()
{
    return SettingsStore::Get(QStringLiteral("Shell"), QStringLiteral("ShowHiddenScreens")).trimmed().compare(
               QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

void ShowNotYetAvailable()
{
    Dialogs::Message(kNotYetAvailable, MsgButtons::Ok, MsgIcon::Information, Dialogs::AppTitle());
}
