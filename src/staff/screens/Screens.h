// The staff folder's menu items and the screens they open.
#pragma once

void RegisterStaffScreens();
