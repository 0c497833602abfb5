// Registers the menu commands of every folder's screens.
#pragma once

void RegisterAllScreens();
