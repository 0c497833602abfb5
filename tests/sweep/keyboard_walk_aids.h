// What the keyboard walks share beyond the keys themselves: the rows of every table counted between steps,
// a screen opened from the menu, the arrows moved to an entry of a tree, list, box of choices or grid, a file
// named in its dialog.
#pragma once

#include <QString>

#include <functional>
#include <map>

class Database;
class FlexGrid;
class KeyboardWalk;
class QComboBox;

// Rows per table, to tell what a step wrote. Counted when made and again after each check.
class TableCensus {
public:
    explicit TableCensus(Database& db);
    // Since the last count, the step added exactly `asked` rows per table (by name, a negative number for
    // rows it removed) and changed no other table's row count; else the step fails naming each table.
    bool rowsAsAsked(KeyboardWalk& walk, const QString& step, const std::map<QString, qint64>& asked);

private:
    std::map<QString, qint64> count() const;

    Database& db_;
    std::map<QString, qint64> before_;
};

// The menu item run by keys, and its screen open.
bool OpenScreen(KeyboardWalk& walk, const QString& step, const QString& top, const QString& item, const QString& caption);
// In the focused tree or list, Down until the current entry says `text`.
bool DownTo(KeyboardWalk& walk, const QString& step, const QString& text);
// In the focused box of choices, Down until its entry is the one wanted (each arrow chooses, as the window
// system's boxes do); the step fails naming `what` when none is.
bool DownToChoice(KeyboardWalk& walk, const QString& step, const std::function<bool(const QComboBox&)>& wanted, const QString& what);
// Tab to the grid, then the arrows to its cell (row, col).
bool ArrowsToCell(KeyboardWalk& walk, const QString& step, FlexGrid* grid, int row, int col);
// In the focused grid, the arrows up and then down (each a click on the cell reached) until the current row
// holds `text`, then along the row and back, so that the row is chosen even when it was current already.
bool ArrowsToRow(KeyboardWalk& walk, const QString& step, FlexGrid* grid, const QString& text);
// The next modal window is a file dialog: the whole path typed into its name box, Enter; `chosen` is set
// once the dialog has closed on it.
void NameFileInNextDialog(KeyboardWalk& walk, const QString& step, const QString& path, bool& chosen);
// The focus is on the control of this name.
bool HasFocus(const QString& name);
