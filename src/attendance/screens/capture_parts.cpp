/*
 * Fills status bar panels with the current user's department and post, and shows a refused or
 * failed operation's message in an information box, for the capture screens to share.
 */
#include "attendance/screens/capture_parts.h"

#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"

namespace CaptureUi {

void ShowUserPanels(QStatusBar* bar)
{
    SetStatusPanel(bar, 1, QStringLiteral("部门"));
    SetStatusPanel(bar, 2, CurrentDeptName() + u' ');
    SetStatusPanel(bar, 3, QStringLiteral("岗位"));
    SetStatusPanel(bar, 4, CurrentPostName() + u' ');
}

void ShowFailure(const AppError& error)
{
    Dialogs::Message(error.message(), MsgButtons::Ok, MsgIcon::Information, Dialogs::ExeTitle());
}

} // namespace CaptureUi
