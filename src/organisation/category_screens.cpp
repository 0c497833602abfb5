/*
 * Three settings windows for department, position and employee categories, all built by
 * buildLayout with a list, entry boxes and four buttons. A click on a list entry loads that row
 * into the boxes; the OK button adds or updates according to the mode, and the delete button asks
 * first. The caption of the add button is the only record of the mode, so whatever sets it also
 * decides what saving does next. Handlers run inside guarded, which turns the errors thrown by the
 * category functions into messages, and lists are read again after each successful change.
 */
#include "organisation/CategoryScreens.h"

#include "organisation/Categories.h"
#include "organisation/screen_parts.h"
#include "platform/AppError.h"
#include "platform/Connections.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "shell/DefaultInstance.h"
#include "shell/FormHelpers.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

using namespace OrgUi;

namespace {

// Messages of the category screens carry this title.
const QString kTitle = QStringLiteral("禾舟2008版");
// Doubles as state: the button carries this caption outside add mode. Set it only through these
// two constants, or adding() gives the wrong answer.
const QString kAdd = QStringLiteral("新增");
// The caption while a new row is being entered; adding() compares the button's text with it.
const QString kCancelAdd = QStringLiteral("取消");

QLabel* required(QWidget* parent)
{
    auto* star = new QLabel(QStringLiteral("*"), parent);
    star->setStyleSheet(QStringLiteral("color: red"));
    return star;
}

QLabel* note(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: red"));
    return l;
}

// A field row: the box with a red star when it is required.
QWidget* field(QWidget* parent, QWidget* box, bool isRequired)
{
    // Adding the box to this row's layout moves it from the form to the new widget as its parent.
    // The form still owns it, one level further down.
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(box, 1);
    if (isRequired)
        h->addWidget(required(w));
    return w;
}

// The list at the left in its frame, the fields and the notes at the right, the buttons below.
struct Layout {
    // The struct only carries pointers out of buildLayout. The widgets belong to the form through
    // their Qt parents, so the struct can go when the constructor ends.
    QListWidget* list;
    QFormLayout* fields;
    // Handed out so that each constructor can append its red notes below the fields.
    QVBoxLayout* right;
    QPushButton* add;
    QPushButton* ok;
    QPushButton* del;
    QPushButton* exit;
};

// Connects only the exit button; add, OK and delete are left to the constructor of each window,
// whose handlers differ. The field rows are added by the constructors too.
Layout buildLayout(QWidget* form, const QString& listFrame, bool withUser)
{
    Layout l{};
    auto* frame = new QGroupBox(listFrame, form);
    frame->setObjectName(QStringLiteral("Frame1"));
    l.list = new QListWidget(frame);
    l.list->setObjectName(QStringLiteral("List1"));
    (new QVBoxLayout(frame))->addWidget(l.list);

    auto* right = new QWidget(form);
    l.right = new QVBoxLayout(right);
    // Created without a parent; addLayout on the next line gives it to the right-hand column,
    // which then owns it.
    l.fields = new QFormLayout;
    l.right->addLayout(l.fields);

    l.add = MakeButton(form, "cmdAdd", kAdd);
    l.ok = MakeButton(form, "cmdOk", QStringLiteral("确定"));
    l.del = MakeButton(form, "cmdDel", QStringLiteral("删除"));
    l.exit = MakeButton(form, "cmdExit", QStringLiteral("退出"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {l.add, l.ok, l.del, l.exit})
        buttons->addWidget(b);

    auto* top = new QHBoxLayout;
    top->addWidget(frame, 1);
    top->addWidget(right, 1);
    auto* main = new QVBoxLayout(form);
    main->addLayout(top, 1);
    main->addLayout(buttons);
    main->addWidget(MakeStatusBar(form, withUser));
    // The form is also the context object, so the connection ends with it and the captured pointer
    // is not used after its destruction.
    QObject::connect(l.exit, &QPushButton::clicked, form, [form] { CloseScreen(form); });
    return l;
}

// A handler's failure: a refusal shows its sentence under refusalTitle, a database failure its number.
template <class F>
void guarded(F&& f, const QString& refusalTitle = kTitle)
{
    // Qt does not support exceptions thrown out of a slot, so handlers do their work in here. Only
    // DbError and AppError are caught. A return inside the function passed in ends that function
    // alone.
    try {
        f();
    } catch (const DbError& e) {
        // Database failures keep kTitle even when the caller gives another title for refusals.
        ShowNumberedError(e, kTitle);
    } catch (const AppError& e) {
        Inform(e.message(), refusalTitle);
    }
}

} // namespace

// ---- frm部门类别

frm部门类别::frm部门类别(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frm部门类别"));
    setWindowTitle(QStringLiteral("部门类别设置"));
    const Layout l = buildLayout(this, QStringLiteral("部门类别"), true);
    list_ = l.list;
    // Must be set before any handler runs, since adding() reads this button's caption.
    add_ = l.add;
    number_ = MakeEdit(this, "txtNumber", 50);
    name_ = MakeEdit(this, "txtName", 50);
    date_ = new QDateEdit(this);
    date_->setObjectName(QStringLiteral("DTPicker1"));
    date_->setDisplayFormat(QStringLiteral("yyyy年MM月dd日"));
    date_->setCalendarPopup(true);
    memo_ = MakeMemo(this, "txtMemo");
    l.fields->addRow(QStringLiteral("部门类别编号"), field(this, number_, true));
    l.fields->addRow(QStringLiteral("部门类别名称"), field(this, name_, true));
    l.fields->addRow(QStringLiteral("设置日期"), field(this, date_, true));
    l.fields->addRow(QStringLiteral("备注信息"), memo_);
    for (const QString& t : {QStringLiteral("*为必填字段"), QStringLiteral("部门类别编号不能重复"), QStringLiteral("部门类别名称不能重复")})
        l.right->addWidget(note(this, t));

    connect(list_, &QListWidget::itemClicked, this, [this] { showSelected(); });
    connect(add_, &QPushButton::clicked, this, [this] { toggleAdd(); });
    connect(l.ok, &QPushButton::clicked, this, [this] { save(); });
    connect(l.del, &QPushButton::clicked, this, [this] { remove(); });

    CenterInMainWindow(this);
    // The code is the row's key, so its box is open only while a new row is being entered.
    number_->setEnabled(false);
    // Guarded so that a failed query shows a message and the window still opens, instead of the
    // constructor throwing.
    guarded([&] {
        // The starting date comes from the server, so a wrong workstation clock does not matter.
        // If this call fails, the list is not loaded either, as both share one guarded block.
        date_->setDate(GetServerDate().date());
        CategoryListReLoad();
    });
}

bool frm部门类别::adding() const
{
    // There is no separate flag for the mode. The caption is compared with the constant that
    // toggleAdd sets.
    return add_->text() == kCancelAdd;
}

void frm部门类别::CategoryListReLoad()
{
    // The list is emptied before the query runs, so a failure leaves it empty, not out of date.
    // Errors are not caught here; the callers do that.
    list_->clear();
    AddCodeItems(list_, DepartmentCategories(MainConnection()));
}

void frm部门类别::showSelected()
{
    guarded([&] {
        // The row is read again from the database, not taken from the list, so changes made at
        // other workstations show. If it has been deleted meanwhile, the boxes stay as they are.
        const auto c = LoadDepartmentCategory(MainConnection(), CurrentCode(list_));
        if (!c)
            return;
        number_->setText(c->code);
        name_->setText(c->name);
        if (c->setDate.isValid())
            date_->setDate(c->setDate);
        memo_->setPlainText(c->remark);
    });
}

void frm部门类别::toggleAdd()
{
    // One button both starts and cancels an entry. The first press empties the text boxes and
    // leaves the date as it stands; the second closes the code box again.
    if (!adding()) {
        add_->setText(kCancelAdd);
        // Enabled before the focus is set, because a disabled widget cannot take the focus.
        number_->setEnabled(true);
        number_->setFocus();
        number_->clear();
        name_->clear();
        memo_->clear();
        return;
    }
    add_->setText(kAdd);
    list_->clearSelection();
    number_->setEnabled(false);
}

void frm部门类别::save()
{
    guarded([&] {
        // The values go in by position. Code and name are both strings, so the compiler would not
        // notice if they were swapped.
        DepartmentCategory c{number_->text(), name_->text(), date_->date(), memo_->toPlainText()};
        // Both branches check their input before they touch the database. The code typed in the
        // box counts only here; an update takes it from the list.
        if (adding()) {
            if (c.code.isEmpty())
                return Inform(QStringLiteral("部门类别编号不能为空!"), kTitle);
            if (c.name.isEmpty())
                return Inform(QStringLiteral("部门类别名称不能为空!"), kTitle);
            // When this throws, the lines below are skipped: the window stays in add mode with the
            // typed text, ready to be corrected.
            AddDepartmentCategory(MainConnection(), c, CurrentStamp());
            CategoryListReLoad();
            add_->setText(kAdd);
            number_->setEnabled(false);
            number_->clear();
            name_->clear();
            memo_->clear();
            return;
        }
        if (c.name.isEmpty())
            return Inform(QStringLiteral("部门类别名称不能为空!"), kTitle);
        // The row changed is the one chosen in the list, whatever the code box shows.
        c.code = CurrentCode(list_);
        // Stops here when nothing is chosen, so an update is never tried with an empty code.
        if (c.code.isEmpty())
            return Inform(QStringLiteral("请选择一条需要修改的数据！"), kTitle);
        UpdateDepartmentCategory(MainConnection(), c, CurrentStamp());
        CategoryListReLoad();
    });
}

void frm部门类别::remove()
{
    guarded([&] {
        // Read once, before the question, so that the code shown to the user is the one deleted.
        const QString code = CurrentCode(list_);
        if (code.isEmpty())
            return Inform(QStringLiteral("请选择一条需要删除的数据！"), kTitle);
        // Any answer other than Yes leaves the row and the boxes untouched.
        if (Dialogs::Message(QStringLiteral("是否要删除  部门类别编号为") + code + QStringLiteral("的信息?"), MsgButtons::YesNo,
                             MsgIcon::Information) != MsgResult::Yes)
            return;
        // Throws when the category is still in use or already gone; then neither the reload nor
        // the success message below is reached.
        DeleteDepartmentCategory(MainConnection(), code);
        CategoryListReLoad();
        Inform(QStringLiteral("删除成功!"), kTitle);
        add_->setText(kAdd);
        number_->clear();
        name_->clear();
        memo_->clear();
    });
}

// ---- frm岗位设置

frm岗位设置::frm岗位设置(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frm岗位设置"));
    setWindowTitle(QStringLiteral("岗位类别设置"));
    const Layout l = buildLayout(this, QStringLiteral("岗位类别"), true);
    list_ = l.list;
    add_ = l.add;
    number_ = MakeEdit(this, "txtNumber", 50);
    name_ = MakeEdit(this, "txtName", 50);
    memo_ = MakeMemo(this, "txtMemo");
    headForHire_ = new QCheckBox(QStringLiteral("员工录用及转正部门主管审批"), this);
    headForHire_->setObjectName(QStringLiteral("Check2"));
    headForChange_ = new QCheckBox(QStringLiteral("人事信息修改部门主管审批"), this);
    headForChange_->setObjectName(QStringLiteral("Check3"));
    l.fields->addRow(QStringLiteral("岗位类别编号"), field(this, number_, true));
    l.fields->addRow(QStringLiteral("岗位类别名称"), field(this, name_, true));
    l.fields->addRow(QStringLiteral("岗位职责"), memo_);
    l.fields->addRow(QString(), headForHire_);
    l.fields->addRow(QString(), headForChange_);
    for (const QString& t : {QStringLiteral("*为必填字段"), QStringLiteral("岗位类别编号不能重复"), QStringLiteral("岗位类别名称不能重复")})
        l.right->addWidget(note(this, t));

    connect(list_, &QListWidget::itemClicked, this, [this] { showSelected(); });
    connect(add_, &QPushButton::clicked, this, [this] { toggleAdd(); });
    connect(l.ok, &QPushButton::clicked, this, [this] { save(); });
    connect(l.del, &QPushButton::clicked, this, [this] { remove(); });

    CenterInMainWindow(this);
    number_->setEnabled(false);
    // The list is loaded last, when the boxes and buttons exist and are connected; a failure
    // leaves a usable but empty window.
    guarded([&] { LoadPositionCategoryList(); });
}

bool frm岗位设置::adding() const
{
    return add_->text() == kCancelAdd;
}

void frm岗位设置::LoadPositionCategoryList()
{
    list_->clear();
    AddCodeItems(list_, PositionCategories(MainConnection()));
}

void frm岗位设置::clearBoxes()
{
    // Shared by the start of an entry, a finished add and a delete. It touches the text boxes
    // only.
    number_->clear();
    name_->clear();
    memo_->clear();
}

void frm岗位设置::showSelected()
{
    guarded([&] {
        const auto c = LoadPositionCategory(MainConnection(), CurrentCode(list_));
        if (!c)
            return;
        number_->setText(c->code);
        name_->setText(c->name);
        memo_->setPlainText(c->remark);
        // Both ticks are set from the row each time, so none is left over from the entry shown
        // before.
        headForHire_->setChecked(c->headForHire);
        headForChange_->setChecked(c->headForChange);
    });
}

void frm岗位设置::toggleAdd()
{
    if (!adding()) {
        add_->setText(kCancelAdd);
        number_->setEnabled(true);
        number_->setFocus();
        clearBoxes();
        return;
    }
    add_->setText(kAdd);
    number_->setEnabled(false);
}

void frm岗位设置::save()
{
    // Refusals appear under the application title passed at the end of this call, not under kTitle
    // as in remove().
    guarded([&] {
        // The two ticks are passed by position, approval on hiring before approval on changes.
        // Both are bool, so a swap would compile and store them the wrong way round.
        PositionCategory c{number_->text(), name_->text(), memo_->toPlainText(), headForHire_->isChecked(),
                           headForChange_->isChecked()};
        if (adding()) {
            if (c.code.isEmpty())
                return Inform(QStringLiteral("岗位类别编号不能为空!"), Dialogs::AppTitle());
            if (c.name.isEmpty())
                return Inform(QStringLiteral("岗位类别名称不能为空!"), Dialogs::AppTitle());
            AddPositionCategory(MainConnection(), c, CurrentStamp());
            LoadPositionCategoryList();
            // Asked after the row is committed and the list reloaded, so answering No undoes
            // nothing; it only ends add mode.
            const bool more = Dialogs::Ask(QStringLiteral("岗位类别信息已经保存完毕,是否继续新增!"));
            // Caption and code box must change together. Yes leaves 取消 with the box open for the
            // next row; No gives 新增 with the box closed.
            add_->setText(more ? kCancelAdd : kAdd);
            number_->setEnabled(more);
            clearBoxes();
            return;
        }
        if (c.name.isEmpty())
            return Inform(QStringLiteral("岗位类别名称不能为空!"), Dialogs::AppTitle());
        // Replaces the text of the code box with the code chosen in the list, so that the row
        // updated is the selected one.
        c.code = CurrentCode(list_);
        if (c.code.isEmpty())
            return Inform(QStringLiteral("请选择一条需要修改的数据！"), Dialogs::AppTitle());
        UpdatePositionCategory(MainConnection(), c, CurrentStamp());
        LoadPositionCategoryList();
    }, Dialogs::AppTitle());
}

void frm岗位设置::remove()
{
    guarded([&] {
        const QString code = CurrentCode(list_);
        if (code.isEmpty())
            return Inform(QStringLiteral("请选择一条需要删除的数据！"), kTitle);
        if (Dialogs::Message(QStringLiteral("是否要删除  岗位类别编号为") + code + QStringLiteral("的信息?"), MsgButtons::YesNo,
                             MsgIcon::Information) != MsgResult::Yes)
            return;
        // Refused while posts, approval paths, attendance, payroll or numbering settings still
        // name the category; the message lists them with their counts.
        DeletePositionCategory(MainConnection(), code);
        LoadPositionCategoryList();
        Inform(QStringLiteral("删除成功!"), kTitle);
        add_->setText(kAdd);
        clearBoxes();
    });
}

// ---- frm员工类别

frm员工类别::frm员工类别(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frm员工类别"));
    setWindowTitle(QStringLiteral("员工类别"));
    const Layout l = buildLayout(this, QStringLiteral("类别信息"), false);
    list_ = l.list;
    add_ = l.add;
    number_ = MakeEdit(this, "txtNumber", 50);
    name_ = MakeEdit(this, "txtName", 50);
    memo_ = MakeMemo(this, "txtMemo");
    hrOnly_ = new QCheckBox(QStringLiteral("人事部修改权限"), this);
    hrOnly_->setObjectName(QStringLiteral("Check1"));
    l.fields->addRow(QStringLiteral("类别编号"), field(this, number_, true));
    l.fields->addRow(QStringLiteral("类别名称"), field(this, name_, true));
    l.fields->addRow(QStringLiteral("备注信息"), memo_);
    l.fields->addRow(QString(), hrOnly_);
    for (const QString& t : {QStringLiteral("*为必填字段"), QStringLiteral("类别编号不能重复"), QStringLiteral("类别名称不能重复")})
        l.right->addWidget(note(this, t));

    connect(list_, &QListWidget::itemClicked, this, [this] { showSelected(); });
    connect(add_, &QPushButton::clicked, this, [this] { toggleAdd(); });
    connect(l.ok, &QPushButton::clicked, this, [this] { save(); });
    connect(l.del, &QPushButton::clicked, this, [this] { remove(); });

    CenterInMainWindow(this);
    // The list keeps the order EmployeeCategories gives it, which is that of the ID and not of the
    // code.
    guarded([&] { LoadEmployeeCategoryList(); });
}

bool frm员工类别::adding() const
{
    return add_->text() == kCancelAdd;
}

void frm员工类别::LoadEmployeeCategoryList()
{
    list_->clear();
    AddCodeItems(list_, EmployeeCategories(MainConnection()));
}

void frm员工类别::clearBoxes()
{
    // Leaves the permission tick alone, which is why toggleAdd clears it separately when an entry
    // starts.
    number_->clear();
    name_->clear();
    memo_->clear();
}

void frm员工类别::showSelected()
{
    guarded([&] {
        const auto c = LoadEmployeeCategory(MainConnection(), CurrentCode(list_));
        if (!c)
            return;
        number_->setText(c->code);
        name_->setText(c->name);
        memo_->setPlainText(c->remark);
        hrOnly_->setChecked(c->hrOnly);
    });
}

void frm员工类别::toggleAdd()
{
    if (!adding()) {
        add_->setText(kCancelAdd);
        number_->setEnabled(true);
        number_->setFocus();
        clearBoxes();
        hrOnly_->setChecked(false);
        return;
    }
    add_->setText(kAdd);
    // Cancelling goes back to the first category, where the other two windows select nothing. The
    // test covers an empty list, which has no row 0.
    if (list_->count() > 0) {
        // Choosing a row in code does not emit itemClicked, so the boxes are filled by the direct
        // call that follows.
        list_->setCurrentRow(0);
        showSelected();
    }
    number_->setEnabled(false);
}

void frm员工类别::save()
{
    guarded([&] {
        EmployeeCategory c{number_->text(), name_->text(), memo_->toPlainText(), hrOnly_->isChecked()};
        if (adding()) {
            if (c.code.isEmpty())
                return Inform(QStringLiteral("员工类别编号不能为空!"), Dialogs::AppTitle());
            if (c.name.isEmpty())
                return Inform(QStringLiteral("员工类别名称不能为空!"), Dialogs::AppTitle());
            AddEmployeeCategory(MainConnection(), c, CurrentStamp());
            LoadEmployeeCategoryList();
            // The new row is already stored when this is asked. On Yes, the tick is kept for the
            // next entry, because clearBoxes does not reset it.
            const bool more = Dialogs::Ask(QStringLiteral("员工类别信息已经保存完毕,是否继续新增!"));
            add_->setText(more ? kCancelAdd : kAdd);
            number_->setEnabled(more);
            clearBoxes();
            return;
        }
        if (c.name.isEmpty())
            return Inform(QStringLiteral("员工类别名称不能为空!"), Dialogs::AppTitle());
        c.code = CurrentCode(list_);
        if (c.code.isEmpty())
            return Inform(QStringLiteral("请选择一条需要修改的数据！"), Dialogs::AppTitle());
        // Besides a missing row, this refuses a new name while staff rows hold the old one. The
        // throw skips the reload, so the typed name stays in its box.
        UpdateEmployeeCategory(MainConnection(), c, CurrentStamp());
        LoadEmployeeCategoryList();
    }, Dialogs::AppTitle());
}

void frm员工类别::remove()
{
    guarded([&] {
        const QString code = CurrentCode(list_);
        if (code.isEmpty())
            return Inform(QStringLiteral("请选择一条需要删除的数据！"), kTitle);
        if (Dialogs::Message(QStringLiteral("是否要删除  员工类别编号为") + code + QStringLiteral("的信息?"), MsgButtons::YesNo,
                             MsgIcon::Information) != MsgResult::Yes)
            return;
        // Checks both the code and the name of the category, so staff records under its name block
        // the delete just as payroll or attendance settings do.
        DeleteEmployeeCategory(MainConnection(), code);
        LoadEmployeeCategoryList();
        Inform(QStringLiteral("删除成功!"), kTitle);
        add_->setText(kAdd);
        clearBoxes();
    });
}
