// Controls made under their objectName, the one set every screen builds with: the name is what the
// screen's handlers and tests find the control by.
#pragma once

#include <QString>

#include <initializer_list>

class FlexGrid;
class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QWidget;

namespace Make {

// Names a control made elsewhere (any kind) and hands it back.
template <class W>
W* Named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

QPushButton* Button(QWidget* parent, const QString& name, const QString& text);
// A button without a frame of its own, for captions that act on a click.
QPushButton* FlatButton(QWidget* parent, const QString& name, const QString& text);
// A caption: its name comes last, as most captions need none.
QLabel* Label(QWidget* parent, const QString& text, const QString& name = {});
QLineEdit* Edit(QWidget* parent, const QString& name, const QString& text = {});
QLineEdit* ReadOnlyEdit(QWidget* parent, const QString& name);
// A box of several lines: Tab moves on to the next control, as in every other box, never into the text.
QPlainTextEdit* MultiLine(QWidget* parent, const QString& name, const QString& text = {});
QCheckBox* Check(QWidget* parent, const QString& name, const QString& text);
QRadioButton* Option(QWidget* parent, const QString& name, const QString& text);
// Option buttons that make one choice: one Tab stop, the chosen one, the arrows choosing among them. Qt ties
// ungrouped option buttons by their parent but counts those of any box inside it too, so a set under a screen
// would take the Tab stop from a set in one of its boxes: each set gets a group of its own.
QButtonGroup* OneChoice(QWidget* owner, std::initializer_list<QRadioButton*> options);
QGroupBox* GroupBox(QWidget* parent, const QString& name, const QString& title);
QListWidget* List(QWidget* parent, const QString& name);
// A tree without a header row.
QTreeWidget* Tree(QWidget* parent, const QString& name);
// A date box with a calendar to pick from.
QDateEdit* DateBox(QWidget* parent, const QString& name, const QString& format = QStringLiteral("yyyy-MM-dd"));
// A grid as FlexGrid makes it.
FlexGrid* Grid(QWidget* parent, const QString& name);
// A grid with only its fixed row, its columns as the format string gives them.
FlexGrid* Grid(QWidget* parent, const QString& name, const QString& format);

} // namespace Make
