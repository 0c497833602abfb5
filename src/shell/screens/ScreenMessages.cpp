/*
 * Gives the screens one way to read the server's date and to show messages, every box going
 * through Dialogs::Message in the end.
 */
#include "shell/screens/ScreenMessages.h"

#include "platform/screens/MainConnection.h"
#include "platform/Dialogs.h"

namespace ScreenUi {

QDate Today()
{
    return GetServerDate().date();
}

void Inform(const QString& text, const QString& title)
{
    Dialogs::Message(text, MsgButtons::Ok, MsgIcon::Information, title);
}

void InformExe(const QString& text)
{
    Inform(text, Dialogs::ExeTitle());
}

void Plain(const QString& text)
{
    Dialogs::Message(text);
}

} // namespace ScreenUi
