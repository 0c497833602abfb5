/*
 * Builds the plain Qt pieces the scheduling screens are made of. Panel returns a hidden frame
 * whose vertical layout already holds the title, callers append their own rows to it, and
 * ShowPanel later sizes, centres and raises the result. 获取考勤ID turns both a missing unit and an
 * AppError into a message and nullopt, so a caller has one case to test.
 */
#include "scheduling/screens/sched_ui.h"

#include "platform/AppError.h"
#include "platform/screens/Colors.h"
#include "platform/screens/FlexGrid.h"
#include "scheduling/SchedulingScope.h"
#include "shell/screens/WidgetFactory.h"

#include <QFrame>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace SchedUi {

QTimeEdit* TimeBox(QWidget* parent, const char* name)
{
    auto* t = new QTimeEdit(parent);
    t->setObjectName(QString::fromUtf8(name));
    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return t;
}

QFrame* Panel(QWidget* parent, const char* name, const QString& title)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromUtf8(name));
    panel->setFrameShape(QFrame::Box);
    panel->setAutoFillBackground(true);
    // The selector names this one frame because QLabel derives from QFrame, and a bare QFrame rule
    // would tint the labels inside as well.
    panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: #F7F7EF; }").arg(QString::fromUtf8(name)));
    auto* layout = new QVBoxLayout(panel);
    auto* caption = new QLabel(title, panel);
    caption->setStyleSheet(QStringLiteral("background: #C0CBBE; color: #536550; font-weight: bold; padding: 2px 18px;"));
    layout->addWidget(caption);
    panel->hide();
    return panel;
}

void ShowPanel(QFrame* panel)
{
    // Sizing comes first because centring reads the panel's width: 500 in a parent of 800 gives x
    // = 150, and a panel wider than its parent stays at 0.
    panel->adjustSize();
    if (QWidget* p = panel->parentWidget())
        panel->move(std::max(0, (p->width() - panel->width()) / 2), std::max(0, (p->height() - panel->height()) / 2));
    panel->show();
    panel->raise();
}

QLabel* ColourBox(QWidget* parent, const char* name, std::uint32_t colour, const QSize& size, const QString& mark)
{
    QLabel* l = Make::Label(parent, mark, name);
    l->setFixedSize(size);
    l->setAlignment(Qt::AlignCenter);
    l->setAutoFillBackground(true);
    l->setFrameShape(QFrame::Box);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, VbColor(colour));
    l->setPalette(p);
    return l;
}

QString DashDate(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace SchedUi

std::optional<qint64> 获取考勤ID(Database& db, const ClerkUser& clerk, const QDate& today)
{
    try {
        if (const auto unit = ClerkUnitOf(db, clerk, today))
            return unit;
        Dialogs::Message(QStringLiteral("您不是考勤人员，不能处理考勤事务。"));
    } catch (const AppError& e) {
        Dialogs::Message(e.message());
    }
    return std::nullopt;
}
