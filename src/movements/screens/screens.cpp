/*
 * Registers the posting screen, then the leave-post screen, through their own functions.
 */
#include "movements/screens/Screens.h"

#include "movements/screens/leave_post_screen.h"
#include "movements/screens/posting_screen.h"

void RegisterMovementScreens()
{
    RegisterPostingScreen();
    RegisterLeavePostScreen();
}
