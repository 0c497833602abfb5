// The hiring folder's screens: the new-hire screen, opened from the staff browser.
#pragma once

void RegisterHiringScreens();
