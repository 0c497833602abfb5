/*
 * Builds the main window's banner, menus and child-window area, and keeps the menus in step with
 * the rights of the logged-in user. The menu tree becomes one flat list of actions, which the
 * rights code later switches on and off by object name, so the menus must exist before rights are
 * applied. A click carries the item's name to one dispatcher, which handles log-off and exit
 * itself and passes other known names to RunMenuCommand. Log-off keeps the same window: it closes
 * the children, runs the login and applies the rights afresh.
 */
#include "shell/screens/Form.h"
#include "shell/screens/main_window.h"

#include "shell/ClerkUser.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/MenuCommands.h"
#include "shell/MenuTree.h"
#include "shell/Rights.h"
#include "shell/screens/Screens.h"
#include "shell/screens/banner_picture.h"
#include "shell/screens/login_form.h"
#include "shell/screens/picture_form.h"

#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/screens/DialogBoxes.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

constexpr int kStripSource = 8850;  // twips: where the repeated strip starts in the banner picture
constexpr int kStripWidth = 300;
constexpr int kBannerTail = 4000;   // twips the picture's end takes at the right

// The stored banner picture (1027 x 41 pixels).
QPixmap bannerPicture()
{
    const QGradientStops stops{
        {0, QColor(0x2f, 0x5f, 0x96)}, {0.55, QColor(0x6f, 0x9c, 0xcf)}, {1, QColor(0xa8, 0xc8, 0xe8)}};
    return BannerPicture({1027, 41}, stops, 15, 18);
}

// Picture1: the picture at the left, its middle strip repeated, its end in the last 4000 twips.
class Banner : public Form<> {
public:
    explicit Banner(QWidget* parent) : Form(parent), picture_(bannerPicture())
    {
        setObjectName(QStringLiteral("Picture1"));
        setFixedHeight(615 / kTwipsPerPixel);
    }

protected:
    // The paint order matters: picture, strip copies, then the end. The last copy may run past the
    // start of the tail, and the tail drawn over it hides the overlap: in a banner of 15360 twips
    // the copy at 11250 reaches 11550, while the tail starts at 11360.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int h = height();
        p.drawPixmap(0, 0, picture_);
        const int stripX = kStripSource / kTwipsPerPixel;
        const int stripW = kStripWidth / kTwipsPerPixel;
        for (int x : BannerStripPositions(width() * kTwipsPerPixel))
            p.drawPixmap(QRect(x / kTwipsPerPixel, 0, stripW, h), picture_, QRect(stripX, 0, stripW, picture_.height()));
        const int tail = kBannerTail / kTwipsPerPixel;
        p.drawPixmap(QRect(width() - tail, 0, tail, h), picture_,
                     QRect(stripX, 0, picture_.width() - stripX, picture_.height()));
    }

private:
    QPixmap picture_;
};

} // namespace

// Copies start at 9150 (8850 + 300) and go on in steps of 300 while they begin left of the tail.
// For 15360 twips the limit is 11360, so the result is 9150 to 11250, eight copies; at 13150 or
// less it is empty. The loop bound caps the list at 10000 entries.
std::vector<int> BannerStripPositions(int widthTwips)
{
    std::vector<int> out;
    for (int i = 1; i <= 10000; ++i) {
        const int x = kStripSource + kStripWidth * i;
        if (widthTwips - kBannerTail <= x)
            break;
        out.push_back(x);
    }
    return out;
}

MDIForm1::MDIForm1()
{
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(QStringLiteral("芸台"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new Banner(central));
    area_ = new QMdiArea(central);
    area_->setObjectName(QStringLiteral("mdiArea"));
    layout->addWidget(area_, 1);
    setCentralWidget(central);
    // Where screens without a status bar of their own show their short notes.
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    resize(1024, 700);
    SetMainWindowArea(area_);
    Dialogs::SetParentWidget(this);
    // Fills items_, which applyMenuRights walks, so it has to come first.
    buildMenus();

    applyMenuRights();
}

MDIForm1::~MDIForm1()
{
    // The shared area pointer is cleared only while it still names this window's area, so one
    // registered since is kept.
    if (MainWindowArea() == area_)
        SetMainWindowArea(nullptr);
    Dialogs::SetParentWidget(nullptr);
}

void MDIForm1::buildMenus()
{
    const bool showHidden = ShowHiddenScreens();
    for (const TopMenuDef& top : MainMenuTree()) {
        const size_t topIndex = items_.size();
        // The null holds the place until the top-level action is known, and is replaced at the end
        // of the pass. menuItem and the rights code dereference the entries without a check, so no
        // null may remain.
        items_.push_back(nullptr);  // the top-level item comes before its items
        QAction* topAction = nullptr;
        if (top.items.empty()) {
            topAction = menuBar()->addAction(top.name);
            connect(topAction, &QAction::triggered, this, [this, name = top.name] { runMenuItem(name, false); });
        } else {
            QMenu* menu = menuBar()->addMenu(top.name);
            menu->setObjectName(top.name);
            topAction = menu->menuAction();
            for (const MenuItemDef& def : top.items) {
                if (def.separator()) {
                    menu->addSeparator()->setVisible(!def.hidden || showHidden);
                    continue;
                }
                QAction* a = menu->addAction(def.name);
                a->setObjectName(def.name);
                a->setVisible(!def.hidden || showHidden);
                connect(a, &QAction::triggered, this,
                        [this, name = def.name, hourglass = def.hourglass] { runMenuItem(name, hourglass); });
                items_.push_back(a);
            }
            for (const UnreachableScreen& screen : UnreachableScreens()) {
                if (!showHidden || screen.topMenu != top.name)
                    continue;
                QAction* a = menu->addAction(screen.caption);
                a->setObjectName(screen.caption);
                connect(a, &QAction::triggered, this, [this, name = screen.caption] { runMenuItem(name, true); });
                items_.push_back(a);
            }
        }
        topAction->setObjectName(top.name);
        topAction->setVisible(!top.hidden);
        items_[topIndex] = topAction;
    }
}

// Searches in menu order and returns the first match, so a top-level menu wins over an item of the
// same name below it.
QAction* MDIForm1::menuItem(const QString& name) const
{
    for (QAction* a : items_)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

void MDIForm1::runMenuItem(const QString& name, bool hourglass)
{
    if (name == u"注销") {
        LogOff();
        return;
    }
    if (name == u"退出系统") {
        close();
        return;
    }
    if (!HasMenuCommand(name)) {
        ShowNotYetAvailable();
        return;
    }
    try {
        // The cursor lives inside the try block, so an exception ends it before the handler shows
        // its message.
        std::optional<HourglassCursor> wait;
        if (hourglass)
            wait.emplace();
        RunMenuCommand(name);
    } catch (const AppError& e) {
        Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information,
                         e.title().isEmpty() ? Dialogs::AppTitle() : e.title());
    }
}

void MDIForm1::权限设置()
{
    for (QAction* a : items_)
        if (!IsKeptMenuItem(a->objectName()))
            a->setEnabled(false);
    // The grants are read after the disabling, so if that fails, the items just disabled stay that
    // way. Of two rows naming the same item the later one decides, and a name without an item is
    // skipped.
    try {
        for (const MenuGrant& g : LoadMenuGrants(MainConnection(), CurrentPostCode()))
            if (QAction* a = menuItem(g.formName))
                a->setEnabled(g.enabled);
    } catch (const AppError& e) {
        ShowNumberedError(e, QStringLiteral("提示"));
    }
}

void MDIForm1::applyMenuRights()
{
    // The super user keeps every item.
    if (IsSuperUser()) {
        for (QAction* a : items_)
            a->setEnabled(true);
    } else {
        权限设置();
    }
    loadHrAuditRight();
}

void MDIForm1::loadHrAuditRight()
{
    try {
        SetHrAuditRight(LoadHrAuditRight(MainConnection(), CurrentClerkUser()));
    } catch (const AppError& e) {
        // The right cannot be read: reported, and treated as not held.
        SetHrAuditRight(false);
        ShowNumberedError(e, QStringLiteral("提示"));
    }
}

void MDIForm1::LogOff()
{
    // A child window that refuses to close is asked again until it closes.
    while (!area_->subWindowList().isEmpty())
        area_->closeAllSubWindows();

    // The main window has the keys again once the next user is in.
    const Dialogs::FocusReturn focusBack;
    frmLogin login(this);
    SetTag(&login, QStringLiteral("切换"));
    login.exec();
    // When the login ends the program there is no new user whose rights could be applied.
    if (ProgramEnding())
        return;
    applyMenuRights();
}

// The children are asked once. One that refuses stays in the list and cancels the closing of the
// main window, unlike LogOff, which keeps asking.
void MDIForm1::closeEvent(QCloseEvent* event)
{
    area_->closeAllSubWindows();
    if (!area_->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MDIForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The picture is scaled to one fixed size, so a resize needs a new one.
    paintBackground();
}

void MDIForm1::paintBackground()
{
    // "MDI.BMP" beside the program stretched over the inner area by the picture form; a missing or
    // unreadable file leaves it blank.
    area_->setBackground(QBrush());
    auto* tu = new Frmtu(area_->viewport(), QCoreApplication::applicationDirPath() + QStringLiteral("/MDI.BMP"),
                         [this](const QPixmap& picture) {
                             if (!picture.isNull())
                                 area_->setBackground(picture);
                         });
    // Runs the lambda before it returns, so capturing this is enough, and then closes the form; tu
    // must not be used after this call.
    tu->Form_Activate();
}
