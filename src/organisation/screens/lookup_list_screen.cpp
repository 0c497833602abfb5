/*
 * Maintains the lookup lists of the personnel settings, one kind at a time. The selected tab
 * decides the kind, the list shows its entries, and the text box holds the value to add or change.
 * ShowKind loads a kind, entryClicked opens an entry in the box, and save and remove write to the
 * database using the id and revision kept on the list item. shownTab_, shownEntry_ and shownText_
 * record what the box was last filled from; mayReload compares the box with that record before a
 * click replaces the typing, and a refused click is undone from it.
 */
#include "organisation/screens/LookupListScreen.h"

#include "organisation/LookupLists.h"
#include "organisation/screens/screen_parts.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/ListHelpers.h"
#include "shell/screens/WidgetFactory.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace OrgUi;

namespace {

const QString kFailureTitle = QStringLiteral("系统提示");

} // namespace

// The closing ShowKind() uses the tab bar, label, box and list, so those four have to exist by the
// time it runs.
frm人事参数设置::frm人事参数设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm人事参数设置"));
    setWindowTitle(QStringLiteral("人事参数设置"));

    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("TabStrip1"));
    // Tabs go in by the order of LookupTabs(), because kind() turns the tab index straight back
    // into a position in that table.
    for (const LookupTab& t : LookupTabs())
        tabs_->addTab(t.caption);

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame4"));
    label_ = Make::Label(frame, QStringLiteral("内容"), "Label1");
    text_ = MakeEdit(frame, "txtAdd", 50);
    list_ = new QListWidget(frame);
    list_->setObjectName(QStringLiteral("List1"));
    auto* inner = new QVBoxLayout(frame);
    auto* row = new QHBoxLayout;
    row->addWidget(label_);
    row->addWidget(text_, 1);
    inner->addLayout(row);
    inner->addWidget(list_, 1);

    adding_ = new QCheckBox(QStringLiteral("新增"), this);
    adding_->setObjectName(QStringLiteral("chAdd"));
    // The screen starts in adding mode; opening an entry clears the tick, which turns the next
    // save into a change.
    adding_->setChecked(true);
    auto* save = Make::Button(this, "comAdd_B", QStringLiteral("上传(&C)"));
    auto* del = Make::Button(this, "comDel_B", QStringLiteral("删除(&D)"));
    auto* close = Make::Button(this, "comClose_B", QStringLiteral("退出(&E)"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(adding_);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(del);
    buttons->addWidget(close);

    auto* main = new QVBoxLayout(this);
    main->addWidget(tabs_);
    main->addWidget(frame, 1);
    main->addLayout(buttons);

    connect(tabs_, &QTabBar::tabBarClicked, this, [this](int index) {
        if (!mayReload()) {
            // A press moves the tab bar to the clicked tab after this signal: back to the kind the typing
            // belongs to, now and once the press is done.
            tabs_->setCurrentIndex(shownTab_);
            QTimer::singleShot(0, this, [this] { tabs_->setCurrentIndex(shownTab_); });
            return;
        }
        // A press beside the tabs reports -1. The current tab then stays and its kind is loaded
        // afresh, as it is after a press on the tab already shown.
        if (index >= 0)
            tabs_->setCurrentIndex(index);
        ShowKind();
    });
    connect(list_, &QListWidget::itemClicked, this, [this] { entryClicked(); });
    // The local button hides the member function of the same name, so the call has to go through
    // this.
    connect(save, &QPushButton::clicked, this, [this] { this->save(); });
    connect(del, &QPushButton::clicked, this, [this] { remove(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseScreen(this); });

    CenterInMainWindow(this);
    ShowKind();
}

// An emptied box still counts as typing while shownText_ holds an entry's text, so both must be
// empty before the list is reloaded.
void frm人事参数设置::Form_Activate()
{
    // Coming back to the window must not throw away a value being typed.
    if (text_->text().isEmpty() && shownText_.isEmpty())
        ShowKind();
}

QString frm人事参数设置::kind() const
{
    // currentIndex() is -1 when no tab is current; the lower bound of 0 turns that into the first
    // kind.
    return LookupTabs()[static_cast<size_t>(std::max(0, tabs_->currentIndex()))].kind;
}

void frm人事参数设置::ShowKind()
{
    label_->setText(tabs_->tabText(tabs_->currentIndex()));
    FillLookupList(list_, kind());
    text_->clear();
    text_->setFocus();
    shownTab_ = tabs_->currentIndex();
    shownEntry_ = 0;
    shownText_.clear();
}

// Asks only when the box differs from what was put there. With "A" opened, "AB" brings the
// question, and typing back to "A" avoids it.
bool frm人事参数设置::mayReload()
{
    return text_->text() == shownText_ || Dialogs::Ask(kReopenLookupListQuestion);
}

void frm人事参数设置::entryClicked()
{
    if (!mayReload()) {
        // The list shows again the entry the typing belongs to.
        list_->clearSelection();
        list_->setCurrentIndex(QModelIndex());
        // A shownEntry_ of 0 means the typing belongs to no stored entry, so the loop ends at once
        // and nothing is made current.
        for (int i = 0; i < list_->count() && shownEntry_ != 0; ++i)
            if (list_->item(i)->data(Qt::UserRole).toLongLong() == shownEntry_)
                list_->setCurrentRow(i);
        return;
    }
    if (QListWidgetItem* item = list_->currentItem()) {
        // The entry as stored now, so that a save after another workstation's change, shown again, goes
        // through.
        try {
            for (const LookupEntry& e : LookupEntries(MainConnection(), kind()))
                if (e.id == item->data(Qt::UserRole).toLongLong()) {
                    item->setText(e.text);
                    item->setData(kLookupRevisionRole, e.revision);
                }
        } catch (const AppError& e) {
            // After a failed read the entry still opens, with the text and revision the list
            // already had.
            Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information, kFailureTitle);
        }
        text_->setText(item->text());
        shownEntry_ = item->data(Qt::UserRole).toLongLong();
        shownText_ = item->text();
    }
    adding_->setChecked(false);
}

void frm人事参数设置::save()
{
    try {
        // An item can be current without being selected, so a change asks for both.
        const QListWidgetItem* item = list_->currentItem();
        if (adding_->isChecked())
            AddLookupEntry(MainConnection(), kind(), text_->text());
        else if (!item || !item->isSelected())
            return Inform(QStringLiteral("请选择一条需要修改的数据！"), Dialogs::AppTitle());
        else
            UpdateLookupEntry(MainConnection(), item->data(Qt::UserRole).toLongLong(),
                              item->data(kLookupRevisionRole).toLongLong(), kind(), text_->text());
        // Reading the list again picks up the new entry or the changed revision, which the next
        // save or delete has to send.
        FillLookupList(list_, kind());
        text_->setFocus();
        text_->selectAll();
        // What the box holds is stored now.
        shownEntry_ = 0;
        shownText_ = text_->text();
    } catch (const DbError& e) {
        Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information, kFailureTitle);
    } catch (const AppError& e) {
        Inform(e.message(), Dialogs::AppTitle());
        text_->setFocus();
    }
}

void frm人事参数设置::remove()
{
    // The question quotes the entry that is deleted: the selected one.
    const QListWidgetItem* item = list_->currentItem();
    if (!item || !item->isSelected())
        return Inform(QStringLiteral("请选择一条需要删除的数据！"), Dialogs::AppTitle());
    if (!Dialogs::Ask(QStringLiteral("确认要删除“") + item->text() + QStringLiteral("”？"), Dialogs::AppTitle(), MsgIcon::None))
        return;
    try {
        DeleteLookupEntry(MainConnection(), item->data(Qt::UserRole).toLongLong(), item->data(kLookupRevisionRole).toLongLong());
        // The row goes after the database delete went through, so a failure leaves list and box as
        // they were. takeItem hands ownership to the caller, hence the delete; item must not be
        // used afterwards.
        delete list_->takeItem(list_->row(item));
        text_->clear();
        shownEntry_ = 0;
        shownText_.clear();
    } catch (const AppError& e) {
        Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information, kFailureTitle);
    }
}
