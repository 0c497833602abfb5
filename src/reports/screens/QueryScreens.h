// The staff query's menu item and the custom list report, which no menu item opens.
#pragma once

void RegisterQueryScreens();
