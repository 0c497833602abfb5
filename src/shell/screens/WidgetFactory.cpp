/*
 * Creates controls under the given parent, which then owns them, and passes them through Named
 * before handing them back. The variants start from a plain maker and change a few properties:
 * FlatButton builds on Button, ReadOnlyEdit on Edit, and the Grid with a format on the one
 * without. FlatButton alone adds behaviour of its own, by an event filter.
 */
#include "shell/screens/WidgetFactory.h"

#include "platform/screens/FlexGrid.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace Make {

QPushButton* Button(QWidget* parent, const QString& name, const QString& text)
{
    return Named(new QPushButton(text, parent), name);
}

namespace {

// A flat button draws no frame, so its focus would not show and Enter could press a button nobody sees
// as chosen: it shows its frame while it has the focus.
class FrameWhileFocused : public QObject {
public:
    using QObject::QObject;

protected:
    // Drops the flat look on FocusIn and restores it on FocusOut. The event is then passed on
    // rather than consumed, so the button still does its own focus handling.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            if (auto* button = qobject_cast<QPushButton*>(watched))
                button->setFlat(event->type() == QEvent::FocusOut);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QPushButton* FlatButton(QWidget* parent, const QString& name, const QString& text)
{
    QPushButton* b = Button(parent, name, text);
    b->setFlat(true);
    // The filter is a child of the button, so it lives exactly as long as it is needed and no one
    // else has to delete it.
    b->installEventFilter(new FrameWhileFocused(b));
    return b;
}

QLabel* Label(QWidget* parent, const QString& text, const QString& name)
{
    return Named(new QLabel(text, parent), name);
}

QLineEdit* Edit(QWidget* parent, const QString& name, const QString& text)
{
    return Named(new QLineEdit(text, parent), name);
}

QLineEdit* ReadOnlyEdit(QWidget* parent, const QString& name)
{
    QLineEdit* e = Edit(parent, name);
    // Read-only rather than disabled, so the text can still take the focus, be selected and be
    // copied.
    e->setReadOnly(true);
    return e;
}

QPlainTextEdit* MultiLine(QWidget* parent, const QString& name, const QString& text)
{
    auto* e = Named(new QPlainTextEdit(text, parent), name);
    e->setTabChangesFocus(true);
    return e;
}

QCheckBox* Check(QWidget* parent, const QString& name, const QString& text)
{
    return Named(new QCheckBox(text, parent), name);
}

QRadioButton* Option(QWidget* parent, const QString& name, const QString& text)
{
    return Named(new QRadioButton(text, parent), name);
}

QButtonGroup* OneChoice(QWidget* owner, std::initializer_list<QRadioButton*> options)
{
    // A QButtonGroup is exclusive by default, so checking one option unchecks the others in it. It
    // does not own the buttons: they stay with their parents, and only the group itself belongs to
    // owner.
    auto* group = new QButtonGroup(owner);
    for (QRadioButton* o : options)
        group->addButton(o);
    return group;
}

QGroupBox* GroupBox(QWidget* parent, const QString& name, const QString& title)
{
    return Named(new QGroupBox(title, parent), name);
}

QListWidget* List(QWidget* parent, const QString& name)
{
    return Named(new QListWidget(parent), name);
}

QTreeWidget* Tree(QWidget* parent, const QString& name)
{
    auto* t = Named(new QTreeWidget(parent), name);
    t->setHeaderHidden(true);
    return t;
}

QDateEdit* DateBox(QWidget* parent, const QString& name, const QString& format)
{
    auto* d = Named(new QDateEdit(parent), name);
    // The format decides more than the look: it also sets which parts of the date can be edited in
    // the box.
    d->setDisplayFormat(format);
    d->setCalendarPopup(true);
    return d;
}

FlexGrid* Grid(QWidget* parent, const QString& name)
{
    return Named(new FlexGrid(parent), name);
}

FlexGrid* Grid(QWidget* parent, const QString& name, const QString& format)
{
    FlexGrid* g = Grid(parent, name);
    g->setRows(1);
    g->setFormatString(format);
    return g;
}

} // namespace Make
