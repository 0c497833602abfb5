// The movement folder's screens, opened from the staff browser's 入岗/调岗 and 离岗 buttons.
#pragma once

void RegisterMovementScreens();
