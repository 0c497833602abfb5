/*
 * Shared pieces for the report screens: tick trees, floating condition panels, the export dialog,
 * error messages, wheel scrolling for grids and lists of saved report schemes. Most are free
 * functions that work on widgets passed in by the caller. Two event filters carry the lasting
 * behaviour, each owned by the widget it watches: one releases the mouse wheel when a grid loses
 * focus, the other takes covered controls out of the Tab order while a panel is up. The scheme
 * functions share one layout of item data, written by SetSchemeItem and read by ListedScheme.
 */
#include "reports/screens/screen_parts.h"

#include "organisation/screens/DepartmentTreeWidget.h"
#include "output/screens/ExcelExport.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/screens/KeyboardDefaults.h"
#include "reports/ColumnSchemes.h"
#include "shell/CurrentUser.h"
#include "shell/screens/GridHelpers.h"
#include "shell/screens/WidgetFactory.h"

#include <QApplication>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <utility>
#include <vector>

namespace {

class WheelRelease : public QObject {
public:
    using QObject::QObject;
    // The cast holds because WheelOnClick installs this filter on a FlexGrid. Returning false lets
    // the grid handle the event as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            UnhookGridWheel(static_cast<FlexGrid*>(watched));
        return false;
    }
};

} // namespace

namespace ReportUi {

// Gives the texts in list order, not in the order they were selected.
QStringList SelectedTexts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            out << list->item(i)->text();
    return out;
}

void FillTickTree(QTreeWidget* control, const DepartmentTree& tree)
{
    DepartmentTreeStyle style;
    style.checkable = true;
    style.icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    FillDepartmentTree(control, tree, style);
}

// The caption is the button's state: 选择全部 means that the next click ticks the whole tree, and each
// click swaps it. Ticking single nodes by hand does not change it.
QPushButton* MakeTickAllButton(QWidget* parent, const char* name, QTreeWidget* tree)
{
    static const QString selectAll = QStringLiteral("选择全部");
    static const QString selectNone = QStringLiteral("全部不选");
    QPushButton* button = Make::Button(parent, name, selectAll);
    // With the tree as context object, the connection ends when the tree is destroyed, so the
    // lambda can't reach a dead tree.
    QObject::connect(button, &QPushButton::clicked, tree, [button, tree] {
        const bool tick = button->text() == selectAll;
        const QSignalBlocker quiet(tree);
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            (*it)->setCheckState(0, tick ? Qt::Checked : Qt::Unchecked);
        button->setText(tick ? selectNone : selectAll);
    });
    return button;
}

namespace {

// While a floating panel is up, Tab never stops on the form's controls it covers: they are out of the
// Tab order until it goes again.
class CoveredOutOfTab : public QObject {
public:
    // Owned by the panel it watches, so it needs no cleanup of its own.
    explicit CoveredOutOfTab(QWidget* panel) : QObject(panel), panel_(panel) { panel->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == panel_ && event->type() == QEvent::Show)
            takeOut();
        else if (watched == panel_ && event->type() == QEvent::Hide)
            putBack();
        return QObject::eventFilter(watched, event);
    }

private:
    // Acts on the panel's geometry at the moment of the Show event, so the panel must be placed
    // before it is shown; a later move is not followed.
    void takeOut()
    {
        // Restores the policies first, so a second Show without a Hide between them starts from
        // the controls' own settings.
        putBack();
        QWidget* form = panel_->parentWidget();
        for (QWidget* w : form->findChildren<QWidget*>()) {
            if (w == panel_ || panel_->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisible())
                continue;
            // Mapped to the form's coordinates, because the panel's geometry is given in those of
            // its parent.
            const QRect at(w->mapTo(form, QPoint(0, 0)), w->size());
            // Only controls wholly under the panel are taken out. With a panel at (100, 100) of
            // 200 by 200, a button at (120, 120) of 80 by 30 is taken, while the same button at
            // (280, 120) sticks out and keeps its Tab stop.
            if (!panel_->geometry().contains(at))
                continue;
            taken_.push_back({w, w->focusPolicy()});
            w->setFocusPolicy(Qt::NoFocus);
        }
    }
    void putBack()
    {
        for (const auto& [w, policy] : taken_)
            if (w)
                w->setFocusPolicy(policy);
        taken_.clear();
    }

    QWidget* panel_;
    // Each control with the policy to give back. QPointer turns null if the control is deleted
    // while the panel is up, and putBack then skips it.
    std::vector<std::pair<QPointer<QWidget>, Qt::FocusPolicy>> taken_;
};

} // namespace

QFrame* MakeConditionPanel(QWidget* form)
{
    auto* panel = new QFrame(form);
    panel->setObjectName(QStringLiteral("Picture2"));
    panel->setFrameShape(QFrame::Box);
    panel->setAutoFillBackground(true);
    // Not leaked: the filter makes itself a child of the panel.
    new CoveredOutOfTab(panel);
    return panel;
}

QPushButton* MakeLinkLabel(QWidget* parent, const char* name, const QString& text)
{
    QPushButton* b = Make::FlatButton(parent, name, text);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Returns at once even when modal is true, since show does not wait for the dialog to close. The
// dialog deletes itself on closing, so the returned pointer must not be used after that.
frmToExcel* ShowExport(QWidget* form, FlexGrid& grid, const QString& sheet, const QString& title,
                       const QString& subtitle, bool modal)
{
    auto* dialog = new frmToExcel(form);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTag(subtitle);
    dialog->Config(grid, sheet, title);
    dialog->setModal(modal);
    dialog->show();
    return dialog;
}

void ShowFailure(const std::exception& e)
{
    // Finds an AppError only if the caller caught by reference; a copy as std::exception would
    // have lost the type. Other exceptions show their what() text, read as UTF-8.
    const auto* app = dynamic_cast<const AppError*>(&e);
    Dialogs::Message(app ? app->message() : QString::fromUtf8(e.what()), MsgButtons::Ok, MsgIcon::Information,
                     Dialogs::ExeTitle());
}

void CancelOnEscape(QWidget* panel, std::function<void()> cancel)
{
    TakeKeysWhileShown(panel, std::move(cancel));
}

// A click gives the grid the wheel and records it in WheelGrid; the filter releases the wheel when
// focus leaves.
void WheelOnClick(FlexGrid* grid)
{
    QObject::connect(grid, &FlexGrid::Click, grid, [grid] {
        HookGridWheel(grid);
        WheelGrid() = grid;
    });
    grid->installEventFilter(new WheelRelease(grid));
}

// Appends a new item on each call; it does not update an existing one. The roles used here must
// match those in ListedScheme.
void SetSchemeItem(QListWidget* list, const SchemeEntry& scheme)
{
    auto* item = new QListWidgetItem(scheme.name, list);
    item->setData(Qt::UserRole, scheme.id);
    item->setData(Qt::UserRole + 1, scheme.userType);
    item->setData(Qt::UserRole + 2, scheme.post);
    item->setData(Qt::UserRole + 3, scheme.defaultStart);
}

SchemeEntry ListedScheme(const QListWidgetItem* item)
{
    // The values follow the field order of SchemeEntry, with the name taken from the item's text.
    return {item->data(Qt::UserRole).toLongLong(), item->text(), item->data(Qt::UserRole + 1).toString(),
            item->data(Qt::UserRole + 2).toString(), item->data(Qt::UserRole + 3).toBool()};
}

// The match is exact and case-sensitive; of several schemes with the same name, the first is
// returned.
std::optional<SchemeEntry> ListedSchemeNamed(const QListWidget* list, const QString& name)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == name)
            return ListedScheme(list->item(i));
    return std::nullopt;
}

bool DeleteChosenScheme(QListWidget* list)
{
    QListWidgetItem* item = list->currentItem();
    // An item can stay current after it has been deselected, so both are checked before anything
    // is deleted.
    if (!item || !item->isSelected())
        return false;
    if (Dialogs::Message(QStringLiteral("确定要删除选中的自定义报表吗？"), MsgButtons::YesNo, MsgIcon::None,
                         QStringLiteral("删除提醒！")) != MsgResult::Yes)
        return false;
    try {
        // The item itself stays in the list, so a caller that gets true has to refresh the list.
        DeleteScheme(MainConnection(), item->data(Qt::UserRole).toLongLong(), CurrentPostCode(), ListedScheme(item));
        return true;
    } catch (const std::exception& e) {
        ShowFailure(e);
        return false;
    }
}

} // namespace ReportUi
