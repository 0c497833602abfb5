/*
 * Runs one list-and-boxes editor for three kinds of category; CategoryScreen holds the shared
 * behaviour and each derived screen supplies its extra fields and its own load, add, update and
 * delete calls. The caption of the add button is the mode: 取消 means a new category is being typed,
 * 新增 means the boxes belong to the one chosen in the list. Clicks in the list go through choose,
 * which compares the boxes with the text kept by markShown before anything is overwritten. A
 * change of mode must therefore set the caption and fill the boxes first and call markShown last.
 * Failures of the storage calls end in guarded, which turns them into messages.
 */
#include "organisation/screens/CategoryScreens.h"

#include "organisation/Categories.h"
#include "organisation/screens/screen_parts.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/StatusBars.h"
#include "shell/screens/WidgetFactory.h"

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
// These two captions are also the mode flag that adding() reads back from the button, so a caption
// set anywhere else, or a different text, would change how a save behaves.
const QString kAdd = QStringLiteral("新增");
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
    // The box takes all spare width and the star keeps its own, so starred and plain rows both
    // fill the column.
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
    QListWidget* list;
    QFormLayout* fields;
    QVBoxLayout* right;
    QPushButton* add;
    QPushButton* ok;
    QPushButton* del;
    QPushButton* exit;
};

// Builds the parts common to the category screens and hands back the widgets the caller must wire.
// The exit button is already connected here; add, ok and delete are not. The fields layout comes
// back empty, and because it is the first item of the right column, notes added to that column
// later stand below the fields.
Layout buildLayout(QWidget* form, const QString& listFrame, bool withUser)
{
    Layout l{};
    auto* frame = new QGroupBox(listFrame, form);
    frame->setObjectName(QStringLiteral("Frame1"));
    l.list = new QListWidget(frame);
    l.list->setObjectName(QStringLiteral("List1"));
    (new QVBoxLayout(frame))->addWidget(l.list);

    // The column is a widget of its own so that the list and the fields can share the width
    // equally, one stretch unit each.
    auto* right = new QWidget(form);
    l.right = new QVBoxLayout(right);
    l.fields = new QFormLayout;
    l.right->addLayout(l.fields);

    l.add = Make::Button(form, "cmdAdd", kAdd);
    l.ok = Make::Button(form, "cmdOk", QStringLiteral("确定"));
    l.del = Make::Button(form, "cmdDel", QStringLiteral("删除"));
    l.exit = Make::Button(form, "cmdExit", QStringLiteral("退出"));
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
    main->addWidget(withUser ? MakeUserStatusBar(form) : MakeCaptionStatusBar(form));
    QObject::connect(l.exit, &QPushButton::clicked, form, [form] { CloseScreen(form); });
    return l;
}

// A handler's failure: a refusal shows its sentence under refusalTitle, a database failure its number.
template <class F>
void guarded(F&& f, const QString& refusalTitle = kTitle)
{
    // DbError is caught first so that a database failure gets the numbered message under the fixed
    // title; refusalTitle applies to the other AppErrors only. Any other exception passes through.
    // What f had done before it threw stays done, so callers put the storage call ahead of the
    // changes to the boxes.
    try {
        f();
    } catch (const DbError& e) {
        ShowNumberedError(e, kTitle);
    } catch (const AppError& e) {
        Inform(e.message(), refusalTitle);
    }
}

} // namespace

// ---- CategoryScreen

CategoryScreen::CategoryScreen(QWidget* parent, const Words& words) : Form(parent), words_(words)
{
    setObjectName(QString::fromUtf8(words.formName));
    setWindowTitle(words.caption);
    const Layout l = buildLayout(this, words.listFrame, words.withUser);
    list_ = l.list;
    fields_ = l.fields;
    add_ = l.add;
    // The code and name rows are made here, before a derived constructor adds its own, so they
    // come first on each of these screens.
    number_ = MakeEdit(this, "txtNumber", 50);
    name_ = MakeEdit(this, "txtName", 50);
    fields_->addRow(words.label + QStringLiteral("编号"), field(this, number_, true));
    fields_->addRow(words.label + QStringLiteral("名称"), field(this, name_, true));
    for (const QString& t : {QStringLiteral("*为必填字段"), words.label + QStringLiteral("编号不能重复"),
                             words.label + QStringLiteral("名称不能重复")})
        l.right->addWidget(note(this, t));

    // itemClicked answers the clerk's clicks only. Selecting a row from code does not raise it,
    // which lets choose put the old row back without calling itself again.
    connect(list_, &QListWidget::itemClicked, this, [this] { choose(); });
    connect(add_, &QPushButton::clicked, this, [this] { toggleAdd(); });
    connect(l.ok, &QPushButton::clicked, this, [this] { save(); });
    connect(l.del, &QPushButton::clicked, this, [this] { remove(); });
}

// Called from the derived constructors, because the label differs and the memo has to come after
// the fields they add before it.
void CategoryScreen::addMemo(const QString& label)
{
    memo_ = MakeMemo(this, "txtMemo");
    fields_->addRow(label, memo_);
}

// Joins the boxes with a separator that is not typed in normal use, so that text moved from one
// box to the next still counts as a change: "1" and "23" differ from "12" and "3". A screen
// without a memo contributes an empty part.
QString CategoryScreen::boxValues() const
{
    return QStringList{number_->text(), name_->text(), memo_ ? memo_->toPlainText() : QString()}.join(u'\x1f');
}

// Makes the present contents the reference for unsaved typing. It reads the mode, so the button
// caption must be set before the call; while adding, no code is kept because the typing belongs to
// no row yet.
void CategoryScreen::markShown()
{
    shownCode_ = adding() ? QString() : CurrentCode(list_);
    shownValues_ = boxValues();
}

// A click in the list shows the category, or keeps typed input when the clerk says so.
void CategoryScreen::choose()
{
    // Untouched boxes skip the question. When the clerk declines, the boxes stay exactly as typed
    // and only the list is put back.
    if (boxValues() != shownValues_ && !Dialogs::Ask(words_.reopenQuestion)) {
        // The list shows again the category the typing belongs to.
        list_->clearSelection();
        // clearSelection leaves the current item in place, so it is dropped separately; otherwise
        // the row just clicked would still count as the current one.
        list_->setCurrentIndex(QModelIndex());
        // With no code kept, as while adding, the loop does not run and the list stays without a
        // choice.
        for (int i = 0; i < list_->count() && !shownCode_.isEmpty(); ++i)
            if (list_->item(i)->data(Qt::UserRole).toString() == shownCode_)
                list_->setCurrentRow(i);
        return;
    }
    // The boxes are filled first and recorded after; the other way round, the newly shown category
    // would look like typed input at the next click.
    showSelected();
    markShown();
}

bool CategoryScreen::adding() const
{
    return add_->text() == kCancelAdd;
}

// Empties the text boxes only. Dates and tick boxes keep their value unless a derived screen
// resets them, as frm员工类别 does in addStarted.
void CategoryScreen::clearBoxes()
{
    number_->clear();
    name_->clear();
    memo_->clear();
}

// Switches between adding and editing. Nothing is asked here: starting an add clears the boxes,
// and cancelling makes whatever they hold after addCancelled the new reference.
void CategoryScreen::toggleAdd()
{
    if (!adding()) {
        add_->setText(kCancelAdd);
        number_->setEnabled(true);
        number_->setFocus();
        clearBoxes();
        // The derived reset runs before markShown, so a tick it removes is part of the reference
        // and a fresh form does not count as typed.
        addStarted();
        markShown();
        return;
    }
    add_->setText(kAdd);
    // The caption is already back to 新增 here, so the markShown below records the row chosen in the
    // list, including one that addCancelled has just selected.
    addCancelled();
    number_->setEnabled(false);
    markShown();
}

// Stores a new category or changes the chosen one, depending on the mode. The checks return out of
// the lambda, so a refused input leaves boxes, list and mode as they were.
void CategoryScreen::save()
{
    const QString& title = words_.saveTitle;
    guarded([&] {
        if (adding()) {
            if (number_->text().isEmpty())
                return Inform(words_.kind + QStringLiteral("编号不能为空!"), title);
            if (name_->text().isEmpty())
                return Inform(words_.kind + QStringLiteral("名称不能为空!"), title);
            // If this throws, guarded shows the reason and the lines below are skipped: the screen
            // stays in add mode with the typing intact, ready for another try.
            addCategory();
            reload();
            // Where askToGoOn is false the question is not put and the screen goes straight back
            // to editing. A yes keeps the add caption and the code box open for the next category.
            const bool more =
                words_.askToGoOn && Dialogs::Ask(words_.kind + QStringLiteral("信息已经保存完毕,是否继续新增!"));
            add_->setText(more ? kCancelAdd : kAdd);
            number_->setEnabled(more);
            clearBoxes();
            markShown();
            return;
        }
        if (name_->text().isEmpty())
            return Inform(words_.kind + QStringLiteral("名称不能为空!"), title);
        // The row changed is the one chosen in the list, whatever the code box shows.
        const QString code = CurrentCode(list_);
        if (code.isEmpty())
            return Inform(QStringLiteral("请选择一条需要修改的数据！"), title);
        // A derived screen sends this code together with its shownRevision_, the revision read
        // when the category was shown.
        updateCategory(code);
        reload();
        // The boxes hold what is stored now; the category stays the one they show.
        shownValues_ = boxValues();
    }, title);
}

// Deletes the chosen category after a confirmation. The success message and the clearing come
// after the storage call, so a refused delete leaves the boxes as they are.
void CategoryScreen::remove()
{
    guarded([&] {
        const QString code = CurrentCode(list_);
        if (code.isEmpty())
            return Inform(QStringLiteral("请选择一条需要删除的数据！"), kTitle);
        // Anything but an explicit yes, closing the box included, ends here without a delete.
        if (Dialogs::Message(QStringLiteral("是否要删除  ") + words_.kind + QStringLiteral("编号为") + code +
                                 QStringLiteral("的信息?"),
                             MsgButtons::YesNo, MsgIcon::Information) != MsgResult::Yes)
            return;
        deleteCategory(code);
        reload();
        Inform(QStringLiteral("删除成功!"), kTitle);
        // The caption goes back before markShown, which would otherwise record the empty boxes as
        // an add in progress.
        add_->setText(kAdd);
        clearBoxes();
        markShown();
    });
}

// ---- frm部门类别

frm部门类别::frm部门类别(QWidget* parent)
    : CategoryScreen(parent, {.formName = "frm部门类别",
                              .caption = QStringLiteral("部门类别设置"),
                              .listFrame = QStringLiteral("部门类别"),
                              .label = QStringLiteral("部门类别"),
                              .kind = QStringLiteral("部门类别"),
                              .saveTitle = kTitle,
                              .withUser = true,
                              .askToGoOn = false,
                              .reopenQuestion = kReopenDepartmentCategoryQuestion})
{
    // Made before the first markShown, since this screen's boxValues reads the date box.
    date_ = MakeDateBox(this, "DTPicker1");
    fields_->addRow(QStringLiteral("设置日期"), field(this, date_, true));
    addMemo(QStringLiteral("备注信息"));

    CenterInMainWindow(this);
    number_->setEnabled(false);
    // A failed read is reported and the screen still opens, with whatever was loaded up to then.
    guarded([&] {
        date_->setDate(GetServerDate().date());
        CategoryListReLoad();
    });
    markShown();
}

void frm部门类别::CategoryListReLoad()
{
    list_->clear();
    AddCodeItems(list_, DepartmentCategories(MainConnection()));
}

// Fills the boxes from a fresh read, not from the list's text. A category that no longer exists
// leaves the boxes unchanged.
void frm部门类别::showSelected()
{
    guarded([&] {
        const auto c = LoadDepartmentCategory(MainConnection(), CurrentCode(list_));
        if (!c)
            return;
        number_->setText(c->code);
        shownRevision_ = c->revision;
        name_->setText(c->name);
        // A category stored without a valid date leaves the date box at its earlier value, as the
        // box cannot be blank.
        if (c->setDate.isValid())
            date_->setDate(c->setDate);
        memo_->setPlainText(c->remark);
    });
}

// Adds the date to the common text, so that changing only the date also counts as unsaved input.
QString frm部门类别::boxValues() const
{
    return CategoryScreen::boxValues() + u'\x1f' + date_->date().toString(Qt::ISODate);
}

void frm部门类别::addCategory()
{
    AddDepartmentCategory(MainConnection(), {number_->text(), name_->text(), date_->date(), memo_->toPlainText()},
                          CurrentStamp());
}

void frm部门类别::updateCategory(const QString& code)
{
    // The code comes from the list and the revision from the last showSelected, so the update
    // names the version the clerk was looking at.
    UpdateDepartmentCategory(MainConnection(), {code, name_->text(), date_->date(), memo_->toPlainText(), shownRevision_},
                             CurrentStamp());
}

void frm部门类别::deleteCategory(const QString& code)
{
    DeleteDepartmentCategory(MainConnection(), code);
}

// Takes the highlight off the list; the boxes are not refilled.
void frm部门类别::addCancelled()
{
    list_->clearSelection();
}

// ---- frm岗位设置

frm岗位设置::frm岗位设置(QWidget* parent)
    : CategoryScreen(parent, {.formName = "frm岗位设置",
                              .caption = QStringLiteral("岗位类别设置"),
                              .listFrame = QStringLiteral("岗位类别"),
                              .label = QStringLiteral("岗位类别"),
                              .kind = QStringLiteral("岗位类别"),
                              .saveTitle = Dialogs::AppTitle(),
                              .withUser = true,
                              .askToGoOn = true,
                              .reopenQuestion = kReopenPositionCategoryQuestion})
{
    // The memo goes in before the two tick boxes because rows appear in the order they are added.
    addMemo(QStringLiteral("岗位职责"));
    headForHire_ = new QCheckBox(QStringLiteral("员工录用及转正部门主管审批"), this);
    headForHire_->setObjectName(QStringLiteral("Check2"));
    headForChange_ = new QCheckBox(QStringLiteral("人事信息修改部门主管审批"), this);
    headForChange_->setObjectName(QStringLiteral("Check3"));
    fields_->addRow(QString(), headForHire_);
    fields_->addRow(QString(), headForChange_);

    CenterInMainWindow(this);
    number_->setEnabled(false);
    guarded([&] { LoadPositionCategoryList(); });
    markShown();
}

void frm岗位设置::LoadPositionCategoryList()
{
    list_->clear();
    AddCodeItems(list_, PositionCategories(MainConnection()));
}

void frm岗位设置::showSelected()
{
    guarded([&] {
        const auto c = LoadPositionCategory(MainConnection(), CurrentCode(list_));
        if (!c)
            return;
        number_->setText(c->code);
        shownRevision_ = c->revision;
        name_->setText(c->name);
        memo_->setPlainText(c->remark);
        headForHire_->setChecked(c->headForHire);
        headForChange_->setChecked(c->headForChange);
    });
}

// Each tick adds one digit, so two of them need no separator: "10" means the first is ticked and
// the second is not.
QString frm岗位设置::boxValues() const
{
    return CategoryScreen::boxValues() + u'\x1f' + QString::number(headForHire_->isChecked()) +
           QString::number(headForChange_->isChecked());
}

void frm岗位设置::addCategory()
{
    AddPositionCategory(MainConnection(),
                        {number_->text(), name_->text(), memo_->toPlainText(), headForHire_->isChecked(),
                         headForChange_->isChecked()},
                        CurrentStamp());
}

void frm岗位设置::updateCategory(const QString& code)
{
    // shownRevision_ goes last, after both ticks; addCategory passes no revision because nothing
    // has been stored yet.
    UpdatePositionCategory(MainConnection(),
                           {code, name_->text(), memo_->toPlainText(), headForHire_->isChecked(),
                            headForChange_->isChecked(), shownRevision_},
                           CurrentStamp());
}

void frm岗位设置::deleteCategory(const QString& code)
{
    DeletePositionCategory(MainConnection(), code);
}

// ---- frm员工类别

frm员工类别::frm员工类别(QWidget* parent)
    : CategoryScreen(parent, {.formName = "frm员工类别",
                              .caption = QStringLiteral("员工类别"),
                              .listFrame = QStringLiteral("类别信息"),
                              .label = QStringLiteral("类别"),
                              .kind = QStringLiteral("员工类别"),
                              .saveTitle = Dialogs::AppTitle(),
                              .withUser = false,
                              .askToGoOn = true,
                              .reopenQuestion = kReopenEmployeeCategoryQuestion})
{
    addMemo(QStringLiteral("备注信息"));
    hrOnly_ = new QCheckBox(QStringLiteral("人事部修改权限"), this);
    hrOnly_->setObjectName(QStringLiteral("Check1"));
    fields_->addRow(QString(), hrOnly_);

    CenterInMainWindow(this);
    // Read after all the boxes exist, and recorded by the markShown that follows, even when the
    // read fails.
    guarded([&] { LoadEmployeeCategoryList(); });
    markShown();
}

void frm员工类别::LoadEmployeeCategoryList()
{
    list_->clear();
    AddCodeItems(list_, EmployeeCategories(MainConnection()));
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
        shownRevision_ = c->revision;
    });
}

QString frm员工类别::boxValues() const
{
    // The tick counts as typed input too, as "1" or "0" after the common text.
    return CategoryScreen::boxValues() + u'\x1f' + QString::number(hrOnly_->isChecked());
}

void frm员工类别::addCategory()
{
    AddEmployeeCategory(MainConnection(), {number_->text(), name_->text(), memo_->toPlainText(), hrOnly_->isChecked()},
                        CurrentStamp());
}

void frm员工类别::updateCategory(const QString& code)
{
    // The code is the list's, so text changed in the code box does not rename the category.
    UpdateEmployeeCategory(MainConnection(), {code, name_->text(), memo_->toPlainText(), hrOnly_->isChecked(), shownRevision_},
                           CurrentStamp());
}

void frm员工类别::deleteCategory(const QString& code)
{
    DeleteEmployeeCategory(MainConnection(), code);
}

// clearBoxes does not touch the tick, so it is removed here; a new category would otherwise
// inherit it from the one shown before.
void frm员工类别::addStarted()
{
    hrOnly_->setChecked(false);
}

// Goes back to the first category of the list. Setting the row does not raise itemClicked, so the
// boxes are filled by a direct call; with an empty list they keep their contents.
void frm员工类别::addCancelled()
{
    if (list_->count() > 0) {
        list_->setCurrentRow(0);
        showSelected();
    }
}
