/*
 * Builds the About box in code and shows it as a child window. The constructor creates the labels
 * and buttons, stacks them in a layout, fixes the size and connects the buttons to closing the box
 * and to StartSysInfo. OpenAboutBox takes the form from DefaultInstance, has ShowAsChildWindow put
 * it into a subwindow and then adjusts that subwindow's frame.
 */
#include "shell/screens/about_box.h"

#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/Login.h"
#include "shell/screens/banner_picture.h"

#include "platform/DesktopServices.h"
#include "platform/Dialogs.h"
#include "platform/SettingsStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The banner across the top of the box (1028 x 54 pixels).
QPixmap bannerPicture()
{
    // The stops run from 0 at the left edge, a darker blue, to 1 at the right edge, a pale one.
    // The title is set in 16 points and starts 16 pixels in.
    return BannerPicture({1028, 54}, {{0, QColor(0x3a, 0x6e, 0xa5)}, {1, QColor(0xc0, 0xd8, 0xf0)}}, 16, 16);
}

} // namespace

frmAbout::frmAbout(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于禾川系统2011版"));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Picture1"));
    // The width shrinks from 1028 to 520 while the height stays 54, so the title painted into the
    // picture comes out about half as wide.
    picture->setPixmap(bannerPicture().scaled(520, 54, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    auto* title = new QLabel(Dialogs::AppTitle(), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    auto* label7 = new QLabel(
        QStringLiteral("芸册%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision), this);
    label7->setObjectName(QStringLiteral("Label7"));
    auto* version = new QLabel(QStringLiteral("版本"), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("cmdOk"));
    auto* sysInfo = new QPushButton(QStringLiteral("系统信息"), this);
    sysInfo->setObjectName(QStringLiteral("cmdSysInfo"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(title);
    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(version);
    versionRow->addWidget(label7);
    versionRow->addStretch();
    layout->addLayout(versionRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(sysInfo);
    layout->addLayout(buttons);
    // Must follow the filling of the layout, because the size hint is worked out from what the
    // layout holds.
    setFixedSize(sizeHint());

    connect(ok, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(sysInfo, &QPushButton::clicked, this, [this] { StartSysInfo(); });
    CenterInMainWindow(this);
}

void frmAbout::StartSysInfo()
{
    const QString program = SettingsStore::Get(QStringLiteral("Shell"), QStringLiteral("SysInfo"));
    // An empty setting skips the start, and a failed start falls through, so both end in the same
    // message.
    if (!program.isEmpty() && DesktopServices::StartProgram(program))
        return;
    Dialogs::Message(QStringLiteral("此时系统信息不可用"));
}

void OpenAboutBox()
{
    QMdiSubWindow* sub = ShowAsChildWindow(DefaultInstance<frmAbout>());
    if (sub) {
        // A fixed dialog frame: no minimise or maximise button, no resizing.
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowCloseButtonHint);
        sub->setFixedSize(sub->sizeHint());
        // Changing the window flags hides a widget, so the subwindow has to be shown again.
        sub->show();
    }
}
