// The staff browser's buttons reach the screens of the folders that registered them.
#include "support/DbFixture.h"

#include "Screens.h"
#include "staff/StaffBrowserLink.h"

namespace {

TEST(BrowserOpeners, MovementScreensAreInstalled)
{
    BrowserOpeners() = StaffBrowserOpeners{};
    RegisterAllScreens();
    EXPECT_TRUE(BrowserOpeners().posting) << "入岗/调岗";
    EXPECT_TRUE(BrowserOpeners().leavePost) << "离岗";
    EXPECT_TRUE(BrowserOpeners().paySetup) << "考勤与薪资";
}

} // namespace
