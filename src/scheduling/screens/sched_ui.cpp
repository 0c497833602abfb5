#include "scheduling/screens/sched_ui.h"

#include "platform/Connections.h"
#include "platform/FlexGrid.h"

#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace SchedUi {

QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromUtf8(name));
    return b;
}

QLineEdit* Edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    return e;
}

QLabel* Label(QWidget* parent, const QString& text, const char* name)
{
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QString::fromUtf8(name));
    return l;
}

QTreeWidget* Tree(QWidget* parent, const char* name)
{
    auto* t = new QTreeWidget(parent);
    t->setObjectName(QString::fromUtf8(name));
    t->setHeaderHidden(true);
    return t;
}

FlexGrid* Grid(QWidget* parent, const char* name, const QString& format)
{
    auto* g = new FlexGrid(parent);
    g->setObjectName(QString::fromUtf8(name));
    g->setRows(1);
    g->setFormatString(format);
    return g;
}

QDateEdit* DateBox(QWidget* parent, const char* name, const QString& format)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QString::fromUtf8(name));
    d->setDisplayFormat(format);
    d->setCalendarPopup(true);
    return d;
}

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
    panel->adjustSize();
    if (QWidget* p = panel->parentWidget())
        panel->move(std::max(0, (p->width() - panel->width()) / 2), std::max(0, (p->height() - panel->height()) / 2));
    panel->show();
    panel->raise();
}

QDate Today()
{
    return GetServerDate().date();
}

QString DashDate(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

void InformExe(const QString& text)
{
    Dialogs::Message(text, MsgButtons::Ok, MsgIcon::Information, Dialogs::ExeTitle());
}

void Plain(const QString& text)
{
    Dialogs::Message(text);
}

} // namespace SchedUi
