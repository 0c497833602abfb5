/*
 * Works the program through key presses on the focused widget and compares table row counts
 * between steps. The movers share one pattern: look at where the focus or current cell is, press
 * one arrow, look again, and stop at the target or at a fixed bound. Keys go through the walk, and
 * a target not reached is reported to it under the step's name. The census keeps the last counts
 * as its state, so the order of its checks matters: each one measures from the one before.
 */
#include "keyboard_walk_aids.h"

#include "keyboard_pay_steps.h"

#include "platform/Database.h"
#include "platform/screens/FlexGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTreeWidget>

// count() already reads db_ here, which works because db_ is declared before before_ and so is
// initialised first.
TableCensus::TableCensus(Database& db) : db_(db), before_(count()) {}

std::map<QString, qint64> TableCensus::count() const
{
    // Keys are lower-cased here and for the asked names, so the two match whatever their case.
    std::map<QString, qint64> out;
    // Table names from the database's own list, never from input.
    for (const QString& table : db_.tables())
        out[table.toLower()] = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    return out;
}

bool TableCensus::rowsAsAsked(KeyboardWalk& walk, const QString& step, const std::map<QString, qint64>& asked)
{
    const std::map<QString, qint64> after = count();
    std::map<QString, qint64> wanted;
    for (const auto& [table, rows] : asked)
        wanted[table.toLower()] = rows;
    QStringList wrong;
    for (const auto& [table, rows] : after) {
        const auto was = before_.find(table);
        // A table absent from the last count starts from 0. With 3 rows before, 5 now and 1 asked,
        // added is 2 against 1 and the step fails.
        const qint64 added = rows - (was == before_.end() ? 0 : was->second);
        const auto want = wanted.find(table);
        const qint64 expected = want == wanted.end() ? 0 : want->second;
        if (added != expected)
            wrong << QStringLiteral("%1 多了 %2 行（应为 %3）").arg(table).arg(added).arg(expected);
    }
    // Moved on before the verdict, so rows of a failed step are not charged to the next one too.
    before_ = after;
    if (wrong.isEmpty())
        return true;
    walk.fail(step, QStringLiteral("数据库的行不是这一步要的：") + wrong.join(QStringLiteral("；")));
    return false;
}

bool OpenScreen(KeyboardWalk& walk, const QString& step, const QString& top, const QString& item, const QString& caption)
{
    return walk.runMenu(step, top, item) &&
           walk.reach(step, caption + QStringLiteral("没有打开"), [&walk, caption] { return walk.screen(caption) != nullptr; });
}

bool DownTo(KeyboardWalk& walk, const QString& step, const QString& text)
{
    // The current entry is looked at before any key, so a target already current takes no press.
    // The bound ends the loop when Down moves no further.
    for (int i = 0; i < 60; ++i) {
        QWidget* f = QApplication::focusWidget();
        QString current;
        if (auto* tree = qobject_cast<QTreeWidget*>(f)) {
            if (tree->currentItem())
                current = tree->currentItem()->text(0);
        } else if (auto* list = qobject_cast<QListWidget*>(f)) {
            if (list->currentItem())
                current = list->currentItem()->text();
        } else {
            walk.fail(step, QStringLiteral("焦点不在树或列表上"));
            return false;
        }
        // A partial match is enough: the first entry containing the text wins, so pass a text that
        // no earlier entry contains.
        if (current.contains(text))
            return true;
        if (!walk.key(step, Qt::Key_Down))
            return false;
    }
    walk.fail(step, QStringLiteral("方向键到不了 %1").arg(text));
    return false;
}

bool DownToChoice(KeyboardWalk& walk, const QString& step, const std::function<bool(const QComboBox&)>& wanted, const QString& what)
{
    auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
    if (!box) {
        walk.fail(step, QStringLiteral("焦点不在选择框上"));
        return false;
    }
    // With nothing chosen (index -1) a box of 3 entries needs 3 presses to reach the last, within
    // the 4 allowed. Only Down is pressed, so the entry must not lie above the current one.
    for (int i = 0; i <= box->count() && !wanted(*box); ++i)
        if (!walk.key(step, Qt::Key_Down))
            return false;
    if (wanted(*box))
        return true;
    walk.fail(step, QStringLiteral("方向键到不了 %1").arg(what));
    return false;
}

bool ArrowsToCell(KeyboardWalk& walk, const QString& step, FlexGrid* grid, int row, int col)
{
    if (!walk.tabTo(step, grid->objectName()))
        return false;
    // The direction is chosen anew before each key: from row 1 to row 4 is three Downs. Rows()
    // bounds the presses should the grid not move.
    for (int i = 0; i < grid->Rows() && grid->Row() != row; ++i)
        if (!walk.key(step, grid->Row() < row ? Qt::Key_Down : Qt::Key_Up))
            return false;
    for (int i = 0; i < grid->Cols() && grid->Col() != col; ++i)
        if (!walk.key(step, grid->Col() < col ? Qt::Key_Right : Qt::Key_Left))
            return false;
    // Either loop may have ended at its bound, so both coordinates are checked.
    if (grid->Row() == row && grid->Col() == col)
        return true;
    walk.fail(step, QStringLiteral("方向键到不了 %1 的第%2行第%3列").arg(grid->objectName()).arg(row).arg(col));
    return false;
}

bool ArrowsToRow(KeyboardWalk& walk, const QString& step, FlexGrid* grid, const QString& text)
{
    // Matches the whole text of a cell in any column; fixed rows are excluded so that a heading
    // cannot match.
    const auto here = [grid, text] {
        for (int c = 0; c < grid->Cols(); ++c)
            if (grid->Row() >= grid->FixedRows() && grid->TextMatrix(grid->Row(), c) == text)
                return true;
        return false;
    };
    // From row 20 with the text in row 25, Up runs to the top first and the second loop then comes
    // down to 25. Found on the way up, the second loop presses nothing.
    for (int i = 0; i < 40 && !here(); ++i)
        if (!walk.key(step, Qt::Key_Up))
            return false;
    for (int i = 0; i < 40 && !here(); ++i)
        if (!walk.key(step, Qt::Key_Down))
            return false;
    if (here())
        return walk.key(step, Qt::Key_Right) && walk.key(step, Qt::Key_Left) && here();
    QStringList rows;
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
        rows << grid->TextMatrix(r, 1) + u'/' + grid->TextMatrix(r, 2);
    walk.fail(step, QStringLiteral("方向键到不了 %1 的行（表中 %2）").arg(text, rows.join(u' ')));
    return false;
}

// Call this before the action that opens the dialog. The handler keeps references to walk and
// chosen, so both must outlive it; step and path are copied.
void NameFileInNextDialog(KeyboardWalk& walk, const QString& step, const QString& path, bool& chosen)
{
    // Its completer's list is left out: a list grabs the keyboard, and the X server then refuses the
    // activations that follow, which carry the time of the last real event (keys sent here are none); under
    // a window manager the manager activates instead.
    walk.whenModal([&walk, step, path, &chosen] {
        QPointer<QFileDialog> dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name = dialog ? qobject_cast<QLineEdit*>(QApplication::focusWidget()) : nullptr;
        // Without a file dialog whose name box has the focus, nothing is typed and chosen keeps
        // the caller's value.
        if (!name || name->window() != dialog)
            return;
        name->setCompleter(nullptr);
        if (!(walk.type(step, path) && walk.key(step, Qt::Key_Return)))
            return;
        // The dialog may be deleted as it closes, hence the QPointer: gone or hidden both count as
        // closed. Still open after 2 seconds gives false.
        chosen = QTest::qWaitFor([dialog] { return !dialog || !dialog->isVisible(); }, 2000);
    });
}

bool HasFocus(const QString& name)
{
    QWidget* f = QApplication::focusWidget();
    // False when no widget has the focus.
    return f && f->objectName() == name;
}
