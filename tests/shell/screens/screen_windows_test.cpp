// Screens as child windows of a real MDI area: activation (first showing included), maximising at
// every activation, the close helper, fitting into the area, the picture form and the login's Enter.
#include "ShellScreenTest.h"

#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/MenuCommands.h"
#include "shell/screens/login_form.h"
#include "shell/screens/picture_form.h"

#include "support/DbFixture.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

class CountingScreen : public QWidget, public ActivatedScreen {
public:
    void Form_Activate() override { ++activations; }
    int activations = 0;
};

class ScreenWindows : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        area.resize(1000, 700);
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        SetMainWindowArea(&area);
    }
    void TearDown() override
    {
        SetMainWindowArea(nullptr);
        area.closeAllSubWindows();
        settle();
        UiTest::TearDown();
    }
    // Runs what closing left queued: deferred deletes and queued calls.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }
    static QMdiSubWindow* frameOf(QWidget* form) { return qobject_cast<QMdiSubWindow*>(form->parentWidget()); }

    QMdiArea area;
};

TEST_F(ScreenWindows, ActivationRunsAtFirstShowAndAtEachReturn)
{
    auto* a = new CountingScreen;
    auto* b = new CountingScreen;
    ShowAsChildWindow(a);
    EXPECT_EQ(a->activations, 1) << "the first showing is an activation";
    ShowAsChildWindow(a);
    EXPECT_EQ(a->activations, 1) << "showing the window in front again is none";

    ShowAsChildWindow(b);
    EXPECT_EQ(b->activations, 1);
    EXPECT_EQ(a->activations, 1);

    area.setActiveSubWindow(frameOf(a));
    EXPECT_EQ(a->activations, 2) << "switching back re-runs the activation";
    area.activateNextSubWindow();
    EXPECT_EQ(b->activations, 2);

    // Closing the window in front activates the one behind it.
    CloseScreen(b);
    settle();
    EXPECT_EQ(a->activations, 3);
}

TEST_F(ScreenWindows, MaximisingScreensMaximiseAtEveryActivation)
{
    auto* wide = new CountingScreen;
    MaximiseOnActivation(wide);
    auto* other = new CountingScreen;
    ShowAsChildWindow(wide);
    EXPECT_TRUE(frameOf(wide)->isMaximized());

    frameOf(wide)->showNormal();
    ShowAsChildWindow(other);
    frameOf(other)->showNormal();
    area.setActiveSubWindow(frameOf(wide));
    EXPECT_TRUE(frameOf(wide)->isMaximized());
}

// Most screens ask for it in their own activation: the first showing is maximised too.
class SelfMaximisingScreen : public QWidget, public ActivatedScreen {
public:
    void Form_Activate() override { MaximiseOnActivation(this); }
};

TEST_F(ScreenWindows, AScreenAskingInItsActivationOpensMaximised)
{
    auto* form = new SelfMaximisingScreen;
    form->resize(300, 200);
    ShowAsChildWindow(form);
    EXPECT_TRUE(frameOf(form)->isMaximized());
}

TEST_F(ScreenWindows, ChildWindowsOpenAtTheFormsOwnSizeAndNeverBelowItsLayout)
{
    // A form laid out by hand gave itself a size; its layout's hint (a bar of buttons) is far less.
    auto* byHand = new QWidget;
    auto* bar = new QVBoxLayout(byHand);
    bar->addWidget(new QPushButton(QStringLiteral("退出")));
    byHand->resize(800, 560);
    ShowAsChildWindow(byHand);
    EXPECT_EQ(byHand->size(), QSize(800, 560));

    // A form whose layout needs more than the size it gave itself gets what the layout needs.
    auto* cramped = new QWidget;
    auto* rows = new QVBoxLayout(cramped);
    for (int i = 0; i < 12; ++i)
        rows->addWidget(new QLineEdit(cramped));
    cramped->resize(120, 60);
    ShowAsChildWindow(cramped);
    EXPECT_GE(cramped->width(), cramped->minimumSizeHint().width());
    EXPECT_GE(cramped->height(), cramped->minimumSizeHint().height());

    // One that gave itself no size opens at its layout's size hint.
    auto* plain = new QWidget;
    auto* lines = new QVBoxLayout(plain);
    for (int i = 0; i < 6; ++i)
        lines->addWidget(new QLineEdit(plain));
    ShowAsChildWindow(plain);
    EXPECT_GE(plain->width(), plain->sizeHint().width());
    EXPECT_GE(plain->height(), plain->sizeHint().height());
}

TEST_F(ScreenWindows, ClosingLeavesNoFrameBehind)
{
    // The exit button's way: the close helper.
    auto* byHelper = new CountingScreen;
    QPointer<QMdiSubWindow> helperFrame = ShowAsChildWindow(byHelper);
    ASSERT_TRUE(helperFrame);
    CloseScreen(byHelper);
    settle();
    EXPECT_TRUE(helperFrame.isNull());

    // A form that closes itself takes its frame with it.
    auto* itself = new CountingScreen;
    QPointer<QMdiSubWindow> ownFrame = ShowAsChildWindow(itself);
    itself->close();
    settle();
    EXPECT_TRUE(ownFrame.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

// A screen with a button that opens another and a box to type in.
class OpeningScreen : public CountingScreen {
public:
    OpeningScreen()
    {
        auto* rows = new QVBoxLayout(this);
        box = new QLineEdit(this);
        button = new QPushButton(QStringLiteral("新增"), this);
        rows->addWidget(box);
        rows->addWidget(button);
    }
    QLineEdit* box;
    QPushButton* button;
};

// The editor opened from a browser's button, an earlier screen open before both: closing the editor in
// front, by its exit button or its frame, goes back to the browser's button, even when the clerk went to
// the earlier screen and back meanwhile; the earlier screen is never activated on the way.
TEST_F(ScreenWindows, ClosingAChildWindowGoesBackToTheWindowAndControlThatOpenedIt)
{
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    struct Case {
        const char* name;
        bool visitEarlier;  // the clerk went to the earlier screen and back to the editor before closing
        bool byFrame;       // closed by its frame (the title bar, Ctrl+F4) instead of the exit button
    };
    for (const Case& c : {Case{"by the exit button", false, false}, Case{"after a visit elsewhere", true, false},
                          Case{"by the frame", false, true}}) {
        SCOPED_TRACE(c.name);
        auto* earlier = new OpeningScreen;
        ShowAsChildWindow(earlier);
        auto* browser = new OpeningScreen;
        ShowAsChildWindow(browser);
        browser->button->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), browser->button);
        auto* editor = new OpeningScreen;
        ShowAsChildWindow(editor);
        editor->box->setFocus();
        if (c.visitEarlier) {
            area.setActiveSubWindow(frameOf(earlier));
            area.setActiveSubWindow(frameOf(editor));
        }
        const int earlierActivations = earlier->activations;
        if (c.byFrame)
            frameOf(editor)->close();
        else
            CloseScreen(editor);
        settle();
        EXPECT_EQ(area.activeSubWindow(), frameOf(browser));
        EXPECT_EQ(QApplication::focusWidget(), browser->button);
        EXPECT_EQ(earlier->activations, earlierActivations);
        area.closeAllSubWindows();
        settle();
    }
}

// A window of its own (an export chooser, say) opened from a screen's button: closing it gives the
// activation and the focus back to that button.
TEST_F(ScreenWindows, AWindowOfItsOwnGivesTheFocusBackToItsOpenerWhenItCloses)
{
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    auto* browser = new OpeningScreen;
    ShowAsChildWindow(browser);
    browser->button->setFocus();
    QPointer<OpeningScreen> own = new OpeningScreen;
    ShowAsOwnWindow(own);
    ASSERT_TRUE(QTest::qWaitForWindowActive(own.data()));
    own->box->setFocus();
    own->close();
    settle();
    EXPECT_TRUE(own.isNull());
    EXPECT_EQ(QApplication::activeWindow(), &area);
    EXPECT_EQ(QApplication::focusWidget(), browser->button);
}

// Where the opener is gone, or the window closed was not in front, the area's own choice stands.
TEST_F(ScreenWindows, ClosingWithoutItsOpenerOrBehindLeavesTheAreaItsOwnChoice)
{
    auto* earlier = new OpeningScreen;
    ShowAsChildWindow(earlier);
    auto* browser = new OpeningScreen;
    ShowAsChildWindow(browser);
    auto* editor = new OpeningScreen;
    ShowAsChildWindow(editor);
    CloseScreen(browser);  // behind the editor: the editor stays in front
    settle();
    EXPECT_EQ(area.activeSubWindow(), frameOf(editor));
    CloseScreen(editor);
    settle();
    EXPECT_EQ(area.activeSubWindow(), frameOf(earlier));
}

TEST_F(ScreenWindows, LongFormsFitTheAreaWithTheirTitleBarInReach)
{
    // A form that can shrink (its page scrolls) is made to fit; one that cannot keeps its size with
    // its title bar at the top.
    auto* shrinking = new QWidget;
    shrinking->setMinimumSize(300, 200);
    shrinking->resize(1400, 1200);
    QMdiSubWindow* sub = ShowAsChildWindow(shrinking);
    EXPECT_LE(sub->width(), area.viewport()->width());
    EXPECT_LE(sub->height(), area.viewport()->height());
    EXPECT_GE(sub->x(), 0);
    EXPECT_GE(sub->y(), 0);

    auto* rigid = new QWidget;
    rigid->setFixedSize(1200, 900);
    CenterInMainWindow(rigid);  // asked in its load: centred when shown
    QMdiSubWindow* rigidSub = ShowAsChildWindow(rigid);
    EXPECT_EQ(rigidSub->pos(), QPoint(0, 0));
}

TEST_F(ScreenWindows, OwnWindowsActivateThroughTheShellToo)
{
    SetMainWindowArea(nullptr);
    auto* own = new CountingScreen;
    ShowAsOwnWindow(own);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(own, &activate);
    EXPECT_GE(own->activations, 1);
    const int before = own->activations;
    QApplication::sendEvent(own, &activate);
    EXPECT_EQ(own->activations, before + 1);
    own->close();
    settle();
}

// A screen whose activation fails (the server gone) tells why; the program and its other windows go on.
TEST_F(ScreenWindows, AFailedActivationIsToldAndTheOtherWindowsGoOn)
{
    class FailingScreen : public CountingScreen {
    public:
        void Form_Activate() override
        {
            CountingScreen::Form_Activate();
            if (failing)
                throw AppError(QStringLiteral("数据库连接未打开。"));
        }
        bool failing = false;
    };
    auto* a = new CountingScreen;
    auto* b = new FailingScreen;
    ShowAsChildWindow(a);
    ShowAsChildWindow(b);
    b->failing = true;
    // The user clicks into the window behind, then back into the failing one.
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_EQ(a->activations, 2);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(b->activations, 2);
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("数据库连接未打开。")});
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_EQ(a->activations, 3);
    EXPECT_EQ(area.activeSubWindow(), frameOf(a));

    SetMainWindowArea(nullptr);
    auto* own = new FailingScreen;
    own->failing = true;
    ShowAsOwnWindow(own);
    dialogs().clear();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(own, &activate);
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("数据库连接未打开。")});
    own->close();
    settle();
}

TEST_F(ScreenWindows, NotYetAvailableSaysSo)
{
    ShowNotYetAvailable();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("该功能尚未提供"));
}

TEST(PictureForm, PaintsThePictureStretchedOrNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("MDI.BMP"));
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    ASSERT_TRUE(image.save(file, "BMP"));

    QWidget window;
    window.resize(320, 200);
    QPixmap handed;
    int handOvers = 0;
    QPointer<Frmtu> tu = new Frmtu(&window, file, [&](const QPixmap& p) {
        handed = p;
        ++handOvers;
    });
    EXPECT_EQ(tu->pos(), QPoint(0, 0));
    tu->Form_Activate();
    EXPECT_EQ(handOvers, 1);
    EXPECT_EQ(handed.size(), QSize(320, 200));
    EXPECT_EQ(handed.toImage().pixelColor(300, 190), QColor(10, 200, 30));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tu.isNull()) << "it closes itself";

    // No picture configured (missing file): nothing to show.
    auto* none = new Frmtu(&window, dir.filePath(QStringLiteral("missing.bmp")), [&](const QPixmap& p) { handed = p; });
    none->Form_Activate();
    EXPECT_TRUE(handed.isNull());
}

class LoginKeys : public ShellScreenTest {};

TEST_F(LoginKeys, EnterMovesOnInTheBoxesAndLogsInOnTheOkButton)
{
    frmLogin login;
    login.show();
    login.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&login));
    auto* user = login.findChild<QLineEdit*>(QStringLiteral("TxtUser"));
    auto* password = login.findChild<QLineEdit*>(QStringLiteral("txtPassword"));
    auto* ok = login.findChild<QPushButton*>(QStringLiteral("cmdOk"));
    ASSERT_TRUE(user && password && ok);
    EXPECT_TRUE(ok->isDefault());

    user->setFocus();
    QTest::keyClick(user, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), password);
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), ok);
    EXPECT_TRUE(dialogs().messages().isEmpty()) << "Enter in a box only moves on";

    // Enter on 确定 logs in: with empty boxes, the login's first check answers.
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("用户名不能为空!"));
}

} // namespace
