#include "attendance/screens/capture_parts.h"

#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/FlexGrid.h"
#include "shell/CurrentUser.h"

#include <QLabel>
#include <QStatusBar>

namespace CaptureUi {

QStatusBar* MakeStatusBar(QWidget* form, int panels)
{
    auto* bar = new QStatusBar(form);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    for (int i = 1; i <= panels; ++i) {
        auto* l = new QLabel(bar);
        l->setObjectName(QStringLiteral("Panel%1").arg(i));
        bar->addWidget(l, i == 2 || i == 5 ? 1 : 0);
    }
    return bar;
}

void SetPanel(QStatusBar* bar, int i, const QString& text)
{
    if (auto* l = bar->findChild<QLabel*>(QStringLiteral("Panel%1").arg(i)))
        l->setText(text);
}

QString Panel(QStatusBar* bar, int i)
{
    auto* l = bar->findChild<QLabel*>(QStringLiteral("Panel%1").arg(i));
    return l ? l->text() : QString();
}

void ShowUserPanels(QStatusBar* bar)
{
    SetPanel(bar, 1, QStringLiteral("部门"));
    SetPanel(bar, 2, CurrentDeptName() + u' ');
    SetPanel(bar, 3, QStringLiteral("岗位"));
    SetPanel(bar, 4, CurrentPostName() + u' ');
}

void ShowFailure(const AppError& error)
{
    Dialogs::Message(error.message(), MsgButtons::Ok, MsgIcon::Information, Dialogs::ExeTitle());
}

} // namespace CaptureUi
