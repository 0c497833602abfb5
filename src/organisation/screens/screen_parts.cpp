/*
 * Supplies the small parts the organisation screens are built from: stamps for written rows,
 * failure messages, coded lists and ready-made input widgets. A coded item shows its text and
 * carries its code as item data; AddCodeItems stores the code and CurrentCode reads it back, so
 * both must use the same role. The functions keep no state of their own between calls.
 */
#include "organisation/screens/screen_parts.h"

#include "platform/screens/KeyboardDefaults.h"

#include "platform/AppError.h"
#include "platform/screens/Colors.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/WidgetFactory.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QVBoxLayout>

namespace OrgUi {

Stamp CurrentStamp()
{
    return Stamp{CurrentStaffNo(), GetServerDate()};
}

QString DateText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy年MM月dd日")) : QString();
}

void ReportFailure(const AppError& error, const QString& title)
{
    // Casting the pointer gives null for any other error instead of throwing, so a refusal of the
    // logic falls through to the plain message, where the error's own title wins over the
    // caller's.
    if (dynamic_cast<const DbError*>(&error)) {
        ShowNumberedError(error, title);
        return;
    }
    Dialogs::Message(error.message(), MsgButtons::Ok, MsgIcon::Information,
                     error.title().isEmpty() ? title : error.title());
}

void AddCodeItems(QComboBox* box, const std::vector<CodeName>& items)
{
    for (const CodeName& c : items)
        box->addItem(c.text(), c.code);
}

void AddCodeItems(QListWidget* list, const std::vector<CodeName>& items)
{
    for (const CodeName& c : items) {
        // Constructed with the list as parent, the item is inserted and owned by it at once, so no
        // addItem follows.
        auto* item = new QListWidgetItem(c.text(), list);
        item->setData(Qt::UserRole, c.code);
    }
    // No item is current until one is clicked: a focus frame would point at an item whose boxes are empty.
    list->setCurrentIndex(QModelIndex());
}

QString CurrentCode(const QComboBox* box)
{
    return box->currentIndex() < 0 ? QString() : box->currentData().toString();
}

QString CurrentCode(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    // An item can stay current after losing its selection, so both are asked for; otherwise a code
    // would be returned for a row that is not marked.
    return item && item->isSelected() ? item->data(Qt::UserRole).toString() : QString();
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, int maxLength)
{
    QLineEdit* e = Make::Edit(parent, QString::fromUtf8(name));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QPlainTextEdit* MakeMemo(QWidget* parent, const char* name, int maxLength)
{
    auto* m = Make::MultiLine(parent, QString::fromUtf8(name));
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (maxLength > 0) {
        // setPlainText emits textChanged again; the second run finds the text at the limit and
        // stops. With maxLength 5, a paste that makes 8 characters is cut to the first 5, and the
        // cursor is put at the end because setPlainText leaves it at the start.
        QObject::connect(m, &QPlainTextEdit::textChanged, m, [m, maxLength] {
            const QString t = m->toPlainText();
            if (t.size() > maxLength) {
                m->setPlainText(t.left(maxLength));
                m->moveCursor(QTextCursor::End);
            }
        });
    }
    return m;
}

QDateEdit* MakeDateBox(QWidget* parent, const char* name)
{
    return Make::DateBox(parent, QString::fromUtf8(name), QStringLiteral("yyyy年MM月dd日"));
}

QFrame* MakePanel(QWidget* parent, const char* name, const QString& title, std::function<void()> close)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromUtf8(name));
    panel->setFrameShape(QFrame::Box);
    panel->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(panel);
    auto* caption = new QLabel(title, panel);
    QFont f = caption->font();
    f.setBold(true);
    caption->setFont(f);
    layout->addWidget(caption);
    panel->hide();
    if (!close)
        close = [panel] { panel->hide(); };
    TakeKeysWhileShown(panel, std::move(close));
    return panel;
}

std::uint32_t StripeColor()
{
    return VbColorValue(QColor(208, 218, 250));
}

} // namespace OrgUi
