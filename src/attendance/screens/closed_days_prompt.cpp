#include "attendance/screens/ClosedDaysPrompt.h"

#include "attendance/ClosedSheets.h"
#include "platform/Dialogs.h"

bool ConfirmClosedDays(const ClosedDays& closed)
{
    return !closed.any() ||
           Dialogs::Message(ClosedDaysQuestion(closed), MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes;
}
