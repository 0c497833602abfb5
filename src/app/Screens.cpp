#include "Screens.h"

// Each folder's Register<Folder>Screens() is called here once the folder has screens.
void RegisterAllScreens()
{
}
