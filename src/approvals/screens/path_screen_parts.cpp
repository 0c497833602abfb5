/*
 * Builds the hidden tree and the row-selecting grid for path screens, and runs their handlers so
 * that database and application errors end in a message and a false result.
 */
#include "approvals/screens/path_screen_parts.h"

#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/WidgetFactory.h"

#include <QDateTime>
#include <QLabel>
#include <QStatusBar>
#include <QTreeWidget>

namespace PathUi {

QTreeWidget* Tree(QWidget* parent, const QString& name)
{
    QTreeWidget* t = Make::Tree(parent, name);
    t->hide();
    return t;
}

FlexGrid* Grid(QWidget* parent, const QString& name, const QString& format)
{
    FlexGrid* g = Make::Grid(parent, name, format);
    // The last column of `format` must be the ID: with four columns, index 3 gets width 0, which
    // hides it.
    g->setColWidth(g->Cols() - 1, 0);
    g->setSelectionMode(FlexGrid::flexSelectionByRow);
    return g;
}

bool Guarded(const std::function<void()>& handler, const QString& title, const QString& errorTitle)
{
    try {
        handler();
        return true;
    } catch (const DbError& e) {
        ShowNumberedError(e, errorTitle);
    } catch (const AppError& e) {
        // An exception that is neither DbError nor AppError still reaches the caller.
        Inform(e.message(), e.title().isEmpty() ? title : e.title());
    }
    return false;
}

} // namespace PathUi
