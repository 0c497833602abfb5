/*
 * Fills combo boxes and lists from database tables, checks whether a lookup value exists and
 * selects a combo entry by its text. The FillListFromTable overloads clear their control, then
 * share one path that picks a fixed query and hands each row's text to a callback. An AppError
 * from the database work ends in a message box here, so callers get no failure signal and may find
 * a list empty or partly filled.
 */
#include "shell/screens/ListHelpers.h"

#include "shell/TextChecks.h"

#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

#include <QComboBox>
#include <QListWidget>

namespace {

void showError(const AppError& e)
{
    Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information, Dialogs::AppTitle());
}

// Table and column names cannot be bound, so only these sources are read.
QString sourceQuery(const QString& table, const QString& column, const QString& kind)
{
    if (table.compare(u"编辑列表信息", Qt::CaseInsensitive) == 0 &&
        column.compare(u"NewAdd_Text", Qt::CaseInsensitive) == 0)
        return kind.isEmpty() ? QStringLiteral("SELECT NewAdd_Text AS v FROM 编辑列表信息 ORDER BY ID")
                              : QStringLiteral("SELECT NewAdd_Text AS v FROM 编辑列表信息 WHERE Index_Text = ? ORDER BY ID");
    // This source has no kinds: asking for one falls through to the throw, which fillFromTable
    // catches and shows.
    if (table == u"员工类别" && column == u"类别名称" && kind.isEmpty())
        return QStringLiteral("SELECT 类别名称 AS v FROM 员工类别 ORDER BY ID");
    throw AppError(QStringLiteral("列表来源无效：%1.%2").arg(table, column));
}

template <class AddItem>
void fillFromTable(const QString& table, const QString& column, const QString& kind, AddItem add)
{
    try {
        const QString sql = sourceQuery(table, column, kind);
        // The parameters must match the query: with an empty kind it has no placeholder, so
        // nothing is bound.
        MainConnection().forEach(sql, kind.isEmpty() ? SqlParams{} : SqlParams{kind},
                                 [&](const SqlRow& r) { add(r.text(u"v")); });
    } catch (const AppError& e) {
        showError(e);
    }
}

} // namespace

void FillListFromTable(QComboBox* box, const QString& table, const QString& column, const QString& kind)
{
    box->clear();
    fillFromTable(table, column, kind, [box](const QString& text) { box->addItem(text); });
}

void FillListFromTable(QListWidget* list, const QString& table, const QString& column, const QString& kind)
{
    list->clear();
    fillFromTable(table, column, kind, [list](const QString& text) { list->addItem(text); });
}

void FillLookupList(QListWidget* list, const QString& kind)
{
    list->clear();
    try {
        MainConnection().forEach(
            QStringLiteral("SELECT ID, NewAdd_Text, 修订号 FROM 编辑列表信息 WHERE Index_Text = ? ORDER BY ID"), {kind},
            [list](const SqlRow& r) {
                // Passing the list to the constructor appends the item and gives the list
                // ownership.
                auto* item = new QListWidgetItem(r.text(u"NewAdd_Text"), list);
                item->setData(Qt::UserRole, r.integer(u"ID"));
                item->setData(kLookupRevisionRole, r.revision());
            });
    } catch (const AppError& e) {
        showError(e);
    }
}

bool LookupValueExists(const QString& text, const QString& kind, qint64 excludedId)
{
    try {
        // IDs start at 1, so 0 leaves no row out.
        return MainConnection()
            .row(QStringLiteral("SELECT ID FROM 编辑列表信息 WHERE NewAdd_Text = ? AND Index_Text = ? AND ID <> ?"),
                 {text, kind, excludedId})
            .has_value();
    } catch (const AppError& e) {
        showError(e);
        // False therefore means either "not found" or "could not be checked".
        return false;
    }
}

void SelectComboItem(QComboBox* box, const QString& value)
{
    // Cleared first, so an empty or unknown value leaves nothing selected. A currentIndexChanged
    // handler may run twice, for -1 and then for the match.
    box->setCurrentIndex(-1);
    const QString wanted = TrimBlanks(value);
    if (wanted.isEmpty())
        return;
    for (int i = 0; i < box->count(); ++i) {
        // Both sides are trimmed, case counts, and the first of several equal items wins.
        if (TrimBlanks(box->itemText(i)) == wanted) {
            box->setCurrentIndex(i);
            return;
        }
    }
}
