// What the test support puts back after every test, and the failure of a test that leaves a dialog open.
#include "support/ProcessState.h"

#include "platform/Connections.h"
#include "platform/screens/FlexGrid.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/GridHelpers.h"
#include "shell/LoginThrottle.h"

#include <QDialog>
#include <QMessageBox>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// Turns the shared test support on itself. One test changes process-wide state between SaveAll and
// the function it returns, then checks what that function put back; the others call
// FailOnOpenDialogs directly, with dialogs shown and then with one never shown. The two empty
// widget classes give DefaultInstance a separate slot per type, so a screen opened before the save
// can be told from one opened after it.
class KeptScreen : public QWidget {};
class OpenedScreen : public QWidget {};

TEST(ProcessState, PutsBackWhatATestChanged)
{
    SetConnectionString(QStringLiteral("Provider=SQLite;Data Source=before.db"));
    const QPointer<KeptScreen> kept = DefaultInstance<KeptScreen>();
    const std::function<void()> restore = TestProcessState::SaveAll();

    SetConnectionString(QStringLiteral("Provider=SQLite;Data Source=during.db"));
    for (int i = 0; i < 6; ++i)
        WorkstationLoginThrottle().recordWrong(QStringLiteral("张三"));
    // Without a wait in force here, the zero expected after the restore would prove nothing.
    ASSERT_GT(WorkstationLoginThrottle().remainingWait(QStringLiteral("张三")), 0);
    FlexGrid grid;
    WheelGrid() = &grid;
    const QPointer<OpenedScreen> opened = DefaultInstance<OpenedScreen>();
    // The grid is still alive at this point, so an empty WheelGrid() afterwards is the work of
    // restore and not of the grid's destruction.
    restore();

    EXPECT_EQ(ConnectionString(), QStringLiteral("Provider=SQLite;Data Source=before.db"));
    EXPECT_EQ(WorkstationLoginThrottle().remainingWait(QStringLiteral("张三")), 0);
    EXPECT_TRUE(WheelGrid().isNull());
    // The screen the test opened is gone and its slot empty; the one there before stays.
    EXPECT_TRUE(opened.isNull());
    EXPECT_FALSE(IsLoaded<OpenedScreen>());
    // Must hold before the comparison below, which two null pointers would also pass.
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(DefaultInstanceSlot<KeptScreen>().data(), kept.data());
}

TEST(ProcessState, ADialogLeftOpenFailsTheTestAndIsClosed)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("提示"), QStringLiteral("工号不能为空！"));
    box.show();
    // Passes only if the call raises exactly one non-fatal failure whose text contains this
    // message, and keeps that failure from counting against this test.
    EXPECT_NONFATAL_FAILURE(TestProcessState::FailOnOpenDialogs(), "工号不能为空！");
    EXPECT_FALSE(box.isVisible());

    // This dialog has no message text, so the failure has to name it by its object name.
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("frm选择部门"));
    dialog.show();
    EXPECT_NONFATAL_FAILURE(TestProcessState::FailOnOpenDialogs(), "frm选择部门");
    EXPECT_FALSE(dialog.isVisible());
}

TEST(ProcessState, HiddenDialogsAndOpenScreensAreNoFault)
{
    QDialog hidden;
    QWidget screen;
    screen.show();
    TestProcessState::FailOnOpenDialogs();  // no failure
    EXPECT_TRUE(screen.isVisible());
}

} // namespace
