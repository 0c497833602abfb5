/*
 * Registers the posting screen and the leave-post screen together.
 */
#include "movements/Screens.h"

#include "movements/leave_post_screen.h"
#include "movements/posting_screen.h"

void RegisterMovementScreens()
{
    RegisterPostingScreen();
    RegisterLeavePostScreen();
}
