// The hiring folder's screens: the new-hire screen, opened from the staff browser, and the recruitment
// register, registered under its own name.
#pragma once

void RegisterHiringScreens();
