/*
 * Maintains named approval paths and the ordered steps of the selected one, for employee contracts
 * or resignations; the kind passed to the constructor decides which controls exist. Records are
 * read into paths_ and steps_, and row r of each grid stands for element r - 1, so a clicked row
 * leads back to its record. selectedId_ carries the selection over a reload, which replaces the
 * records and ends pointers into them. The captions of the two add buttons hold the add mode,
 * which the save handlers read to choose between inserting and changing. After a write the lists
 * are read again and the record is found by id.
 */
#include "approvals/screens/NamedPathScreen.h"

#include "approvals/screens/ApproverPicker.h"
#include "approvals/screens/path_screen_parts.h"
#include "organisation/Categories.h"
#include "platform/screens/KeyboardDefaults.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/StatusBars.h"
#include "shell/screens/WidgetFactory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace PathUi;

namespace {

// Besides being captions, kNew and kCancel are the two states that addingPath and addingStep read
// back from the add buttons.
const QString kNew = QStringLiteral("新增");
const QString kCancel = QStringLiteral("取消");
const QString kErrorTitle = QStringLiteral("提示");
const QString kNothingToEdit = QStringLiteral("没有可以编辑的信息,请重新查询!");
// Appended to the department or post text of a step flagged as missing. stepClick hands that grid
// text to the picker, so the mark travels with it.
const QString kGone = QStringLiteral("（已不存在或已终止）");

void inform(const QString& text)
{
    Inform(text, Dialogs::AppTitle());
}

// Callers with work left to do test the result: false means that f did not run through, so what
// follows a successful write must be skipped.
bool guarded(const std::function<void()>& f)
{
    return Guarded(f, Dialogs::AppTitle(), kErrorTitle);
}

// Bold type is the visible sign that a box is read-only, so both are changed together here.
void setLocked(QLineEdit* box, bool locked)
{
    box->setReadOnly(locked);
    QFont f = box->font();
    f.setBold(locked);
    box->setFont(f);
}

} // namespace

// The kind also fixes table_, so every step read and write goes to one table. Controls that belong
// to one kind only are made conditionally, and later methods test those pointers before using
// them. The order matters at the end: the first load fills the grids and the picker, so it comes
// after everything is built.
NamedPathScreen::NamedPathScreen(const QString& formName, const QString& caption, NamedPathKind kind, QWidget* parent)
    : Form(parent), kind_(kind), table_(StepTableOfKind(kind))
{
    const bool contract = kind == NamedPathKind::Contract;
    setObjectName(formName);
    setWindowTitle(caption);
    setFont(QFont(QStringLiteral("微软雅黑"), 9));

    // The closing bar of each format leaves an untitled last column, which LoadPathList fills with
    // the record id. For contracts the columns run from 0 to 6 and 设置类别 is column 5, the number
    // pathClick tests; a change of column order must be carried over there.
    pathGrid_ = Grid(this, QStringLiteral("MSFlexGrid1"),
                     contract ? QStringLiteral("^序  |<路径代号      |<路径名称            |^单级审批|<备  注              |^设置类别|")
                              : QStringLiteral("<序  |<路径代号      |<路径名称            |<管理项目          |<备  注              |"));
    // Made in the order they are seen, which Tab follows.
    code_ = Make::Edit(this, QStringLiteral("Text1(0)"));
    name_ = Make::Edit(this, QStringLiteral("Text1(1)"));
    if (!contract) {
        category_ = new QComboBox(this);
        category_->setObjectName(QStringLiteral("cobLB"));
        category_->setEditable(false);
    }
    single_ = new QCheckBox(contract ? QStringLiteral(" 单级流转") : QStringLiteral("  平行会签"), this);
    single_->setObjectName(QStringLiteral("Check1"));
    remark_ = Make::MultiLine(this, QStringLiteral("Text1(2)"));
    remark_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    remark_->setMaximumHeight(70);
    add_ = Make::Button(this, QStringLiteral("comAdd"), kNew);
    save_ = Make::Button(this, QStringLiteral("comSave"), QStringLiteral("确定"));
    delete_ = Make::Button(this, QStringLiteral("comDel"), QStringLiteral("删除"));

    auto* pathFields = new QGridLayout;
    // The row counter moves on after each field, so the category row that only resignations have
    // pushes the later fields down without separate numbering.
    int row = 0;
    pathFields->addWidget(Make::Label(this, QStringLiteral("路径代号")), row, 0);
    pathFields->addWidget(code_, row++, 1);
    pathFields->addWidget(Make::Label(this, QStringLiteral("路径名称")), row, 0);
    pathFields->addWidget(name_, row++, 1);
    if (!contract) {
        pathFields->addWidget(Make::Label(this, QStringLiteral("员工类别")), row, 0);
        pathFields->addWidget(category_, row++, 1);
    }
    pathFields->addWidget(single_, row++, 1);
    pathFields->addWidget(Make::Label(this, QStringLiteral("备    注")), row, 0);
    pathFields->addWidget(remark_, row++, 1);
    auto* pathButtons = new QHBoxLayout;
    for (QPushButton* b : {add_, save_, delete_})
        pathButtons->addWidget(b);
    auto* pathRight = new QVBoxLayout;
    pathRight->addLayout(pathFields);
    pathRight->addLayout(pathButtons);

    if (contract) {
        categoryPanel_ = new QFrame(this);
        categoryPanel_->setObjectName(QStringLiteral("Picture2"));
        categoryPanel_->setFrameShape(QFrame::Box);
        auto* closePanel = new QToolButton(categoryPanel_);
        closePanel->setObjectName(QStringLiteral("Image2"));
        closePanel->setText(QStringLiteral("×"));
        categoryList_ = new QListWidget(categoryPanel_);
        categoryList_->setObjectName(QStringLiteral("List1"));
        // Each click switches one category on or off and leaves the others chosen, as one path can
        // serve several.
        categoryList_->setSelectionMode(QAbstractItemView::MultiSelection);
        applyCategories_ = Make::Button(categoryPanel_, QStringLiteral("Command1"), QStringLiteral("确定"));
        auto* head = new QHBoxLayout;
        head->addWidget(Make::Label(categoryPanel_, QStringLiteral("对应员工类别")), 1);
        head->addWidget(closePanel);
        auto* panelLayout = new QVBoxLayout(categoryPanel_);
        panelLayout->addLayout(head);
        panelLayout->addWidget(categoryList_, 1);
        panelLayout->addWidget(applyCategories_);
        categoryPanel_->hide();
        pathRight->addWidget(categoryPanel_, 1);
        // Closing only hides the panel and writes nothing; the next opening refills the list from
        // the database, so an unsaved choice is dropped.
        connect(closePanel, &QToolButton::clicked, this, [this] { categoryPanel_->hide(); });
        connect(applyCategories_, &QPushButton::clicked, this, [this] { applyCategories(); });
        // Enter on the list takes the categories chosen, as 确定 does; Space chooses one more. A click chooses
        // a category (shows no record), so the list reached by keys takes its first as the current one.
        SetClickKind(categoryList_, ClickKind::Acts);
        connect(categoryList_, &QListWidget::activated, applyCategories_, &QPushButton::click);
        TakeKeysWhileShown(categoryPanel_, [this] { categoryPanel_->hide(); });
    }
    pathRight->addStretch();

    auto* pathList = new QVBoxLayout;
    if (contract)
        pathList->addWidget(Make::Label(this, QStringLiteral("审批路径列表")));
    pathList->addWidget(pathGrid_, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(pathList, 3);
    top->addLayout(pathRight, 2);

    // The step area.
    stepFrame_ = new QGroupBox(QStringLiteral("审批环节列表"), this);
    stepFrame_->setObjectName(QStringLiteral("Frame2"));
    // As in the path grid, the untitled last column, here column 4, holds the id of the step.
    stepGrid_ = Grid(stepFrame_, QStringLiteral("MSFlexGrid2"),
                     contract ? QStringLiteral("^序  |^环节|<部门名称                |<岗位名称                      |")
                              : QStringLiteral("<序  |<环节|<部门名称                |<岗位名称                      |"));
    number_ = Make::Edit(stepFrame_, QStringLiteral("txtLinkNumber"));
    number_->setReadOnly(true);  // the number is always computed from the stored steps
    dept_ = Make::Edit(stepFrame_, QStringLiteral("Text2"));
    auto* dropButton = new QToolButton(stepFrame_);
    dropButton->setObjectName(contract ? QStringLiteral("Command2") : QStringLiteral("Image1"));
    dropButton->setArrowType(Qt::DownArrow);
    drop_ = dropButton;
    posts_ = new QComboBox(stepFrame_);
    posts_->setObjectName(QStringLiteral("cobGW"));
    posts_->setEnabled(false);
    tree_ = Tree(stepFrame_, QStringLiteral("TreeView1"));
    stepAdd_ = Make::Button(stepFrame_, QStringLiteral("comSAdd"), kNew);
    stepSave_ = Make::Button(stepFrame_, QStringLiteral("comSSave"), QStringLiteral("确定"));
    stepDelete_ = Make::Button(stepFrame_, QStringLiteral("comSDel"), QStringLiteral("删除"));
    up_ = Make::Button(stepFrame_, QStringLiteral("txtUp"), QStringLiteral("↑"));
    down_ = Make::Button(stepFrame_, QStringLiteral("txtDown"), QStringLiteral("↓"));
    // The picker works directly on the controls handed over, so they must exist by now. The two
    // null slots are for controls that this screen does not have.
    picker_ = std::make_unique<ApproverPicker>(ApproverPicker::Controls{dept_, tree_, nullptr, nullptr, posts_},
                                               contract ? PostEntryStyle::Brackets : PostEntryStyle::Plain);

    auto* stepFields = new QGridLayout;
    stepFields->addWidget(Make::Label(stepFrame_, QStringLiteral("环节序号")), 0, 0);
    stepFields->addWidget(number_, 0, 1, 1, 2);
    stepFields->addWidget(Make::Label(stepFrame_, QStringLiteral("部    门")), 1, 0);
    stepFields->addWidget(dept_, 1, 1);
    stepFields->addWidget(dropButton, 1, 2);
    stepFields->addWidget(Make::Label(stepFrame_, QStringLiteral("岗    位")), 2, 0);
    stepFields->addWidget(posts_, 2, 1, 1, 2);
    auto* stepButtons = new QHBoxLayout;
    for (QPushButton* b : {stepAdd_, stepSave_, stepDelete_, up_, down_})
        stepButtons->addWidget(b);
    auto* stepRight = new QVBoxLayout;
    stepRight->addLayout(stepFields);
    stepRight->addWidget(tree_, 1);
    stepRight->addLayout(stepButtons);
    if (contract) {
        stepNo_ = Make::Label(stepFrame_, {}, QStringLiteral("laXH"));
        stepRight->addWidget(stepNo_);
    }
    stepRight->addStretch();
    auto* stepLayout = new QHBoxLayout(stepFrame_);
    stepLayout->addWidget(stepGrid_, 3);
    stepLayout->addLayout(stepRight, 2);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addWidget(stepFrame_, 1);
    if (contract) {
        showEnded_ = new QCheckBox(QStringLiteral("显示终止设置"), this);
        showEnded_->setObjectName(QStringLiteral("Check2"));
        auto* exit = Make::Button(this, QStringLiteral("Command3"), QStringLiteral("退出"));
        auto* bottom = new QHBoxLayout;
        bottom->addWidget(showEnded_);
        bottom->addStretch();
        bottom->addWidget(exit);
        main->addLayout(bottom);
        connect(exit, &QPushButton::clicked, this, [this] { CloseScreen(this); });
        // Switching this reloads the paths. When the selected path drops out of the list,
        // LoadPathList also empties and disables the step area.
        connect(showEnded_, &QCheckBox::toggled, this, [this] { LoadPathList(); });
    }
    main->addWidget(MakeUserStatusBar(this));
    resize(900, 640);

    connect(pathGrid_, &FlexGrid::Click, this, [this] { pathClick(); });
    connect(add_, &QPushButton::clicked, this, [this] { addOrCancelPath(); });
    connect(save_, &QPushButton::clicked, this, [this] { savePath(); });
    connect(delete_, &QPushButton::clicked, this, [this] { deletePath(); });
    connect(stepGrid_, &FlexGrid::Click, this, [this] { stepClick(); });
    connect(dropButton, &QToolButton::clicked, this, [this] { picker_->toggleTree(); });
    connect(stepAdd_, &QPushButton::clicked, this, [this] { addOrCancelStep(); });
    connect(stepSave_, &QPushButton::clicked, this, [this] { saveStep(); });
    connect(stepDelete_, &QPushButton::clicked, this, [this] { deleteStep(); });
    connect(up_, &QPushButton::clicked, this, [this] { MoveStep(true); });
    connect(down_, &QPushButton::clicked, this, [this] { MoveStep(false); });

    CenterInMainWindow(this);
    // No path is acted on until the user picks one.
    stepFrame_->setEnabled(false);
    // The calls share one guard, so an error thrown while the department tree loads is reported
    // and the two lists after it are not read.
    guarded([&] {
        picker_->loadTree(MainConnection(), SiblingOrder::LengthThenCode);
        LoadEmployeeCategories();
        LoadPathList();
    });
}

// Defaulted here, where ApproverPicker is a complete type, because the owning pointer needs that
// to delete it.
NamedPathScreen::~NamedPathScreen() = default;

// The caption is the only record of the mode, so setting it back to kNew anywhere ends the adding
// of a path.
bool NamedPathScreen::addingPath() const
{
    return add_->text() == kCancel;
}

bool NamedPathScreen::addingStep() const
{
    return stepAdd_->text() == kCancel;
}

void NamedPathScreen::LoadEmployeeCategories()
{
    // The contract screen has no category box; its categories are linked through the panel
    // instead.
    if (!category_)
        return;
    category_->clear();
    std::vector<CodeName> categories = EmployeeCategories(MainConnection());
    // The stable sort keeps entries whose codes compare equal in the order in which they were
    // read.
    std::stable_sort(categories.begin(), categories.end(),
                     [](const CodeName& a, const CodeName& b) { return CodeLess(a.code, b.code); });
    for (const CodeName& c : categories)
        category_->addItem(c.text(), c.code);
    // Qt selects the first entry when an empty box is filled. Taking that back makes the user
    // choose, which savePath checks by the index being below 0.
    category_->setCurrentIndex(-1);
}

// Rebuilds the path grid from the database and keeps selectedId_ if that path is still listed. It
// does not reload the steps of a path that stays selected; selectPath does that. If the read
// throws, paths_ and the grid keep their former contents.
void NamedPathScreen::LoadPathList()
{
    guarded([&] {
        // Without the check box, as on the resignation screen, the flag is simply false.
        paths_ = LoadNamedPaths(MainConnection(), kind_, showEnded_ && showEnded_->isChecked());
        const bool contract = kind_ == NamedPathKind::Contract;
        // Row 0 is the heading, so one row means an empty list.
        pathGrid_->setRows(1);
        for (const NamedPath& p : paths_) {
            // The row count before growing is the index of the new row: with only the heading it
            // is 1, so the first path lands in row 1 and is numbered 1.
            const int r = pathGrid_->Rows();
            pathGrid_->setRows(r + 1);
            pathGrid_->setTextMatrix(r, 0, QString::number(r));
            pathGrid_->setTextMatrix(r, 1, p.code);
            pathGrid_->setTextMatrix(r, 2, p.name);
            // The counter lets both layouts share the code. Contracts fill 3 with the single-level
            // mark, 4 with the remark and 5 with the category link; resignations fill 3 with the
            // category and 4 with the remark, and their column 5 is the id.
            int c = 3;
            if (contract)
                pathGrid_->setTextMatrix(r, c++, p.singleLevel ? QStringLiteral("是") : QString());
            else
                pathGrid_->setTextMatrix(r, c++, p.categoryName);
            pathGrid_->setTextMatrix(r, c++, p.remark);
            if (contract) {
                // A valid end date is what marks a path as ended. Its link then reads 查看 instead
                // of 设置, matching the panel, where pathClick disables the confirm button for such
                // a path.
                const bool ended = p.end.isValid();
                pathGrid_->setTextMatrix(r, c++, ended ? QStringLiteral("查看") : QStringLiteral("设置"));
                if (ended)
                    for (int k = 1; k < pathGrid_->Cols(); ++k)
                        pathGrid_->setCellForeColorAt(r, k, 0x0000FF);
            }
            pathGrid_->setTextMatrix(r, pathGrid_->Cols() - 1, QString::number(p.id));
        }
    });
    // Covers both the first load, when nothing is selected yet, and a selected path that is gone
    // from the list. Leaving the old steps on show would let the user work on steps without a
    // path.
    if (!selectedPath()) {
        selectedId_ = 0;
        steps_.clear();
        stepGrid_->setRows(1);
        stepFrame_->setEnabled(false);
    }
}

// An id of 0 means no selection. The pointer leads into paths_ and is good only until the next
// LoadPathList, so callers copy what they need beyond that.
const NamedPath* NamedPathScreen::selectedPath() const
{
    for (const NamedPath& p : paths_)
        if (p.id == selectedId_ && selectedId_ != 0)
            return &p;
    return nullptr;
}

// Takes the step from the grid's current row: row 2 of three steps gives steps_[1]. The heading
// row, or a row past the end, gives null. The pointer ends with the next LoadPathSteps.
const PathStep* NamedPathScreen::currentStep() const
{
    const int r = stepGrid_->Row();
    if (r < 1 || r > static_cast<int>(steps_.size()))
        return nullptr;
    return &steps_[static_cast<size_t>(r - 1)];
}

void NamedPathScreen::pathClick()
{
    const int r = pathGrid_->Row();
    picker_->hidePanels();
    dept_->clear();
    // The heading or an empty grid has no path behind it. Only the resignation screen says so; the
    // contract screen stays silent.
    if (r < 1 || r > static_cast<int>(paths_.size())) {
        if (kind_ == NamedPathKind::Resignation)
            inform(kNothingToEdit);
        return;
    }
    const NamedPath& p = paths_[static_cast<size_t>(r - 1)];
    const qint64 id = p.id;
    // A click on the category column of a contract path opens the panel and then still selects the
    // path like any other click.
    if (categoryPanel_ && pathGrid_->Col() == 5) {
        applyCategories_->setEnabled(!p.end.isValid());
        显示对应员工类别(p.code);
    }
    selectPath(id);
}

// Shared by a click and by savePath, which has only the id. The id must already be in paths_, so a
// reload has to come first; for an id that is not listed, the fields and steps stay as they are.
void NamedPathScreen::selectPath(qint64 id)
{
    selectedId_ = id;
    const NamedPath* p = selectedPath();
    if (!p)
        return;
    for (size_t i = 0; i < paths_.size(); ++i)
        if (paths_[i].id == id) {
            // The column selection is stretched to the last column so that the whole row is
            // highlighted.
            pathGrid_->setRow(static_cast<int>(i) + 1);
            pathGrid_->setColSel(pathGrid_->Cols() - 1);
        }
    showPathFields(p);
    // Selecting a path abandons any path or step being added. The move buttons are switched on
    // again because starting a new step switches them off.
    add_->setText(kNew);
    stepFrame_->setEnabled(true);
    stepAdd_->setText(kNew);
    up_->setEnabled(true);
    down_->setEnabled(true);
    LoadPathSteps();
    // Counted on the steps just loaded, so the warning appears with the affected rows already on
    // show.
    const int gone = CountGoneApprovers(steps_);
    if (gone > 0)
        Dialogs::Message(QStringLiteral("该审批路径中有 %1 个审批环节的部门或岗位已不存在或已终止，请修改或删除这些环节！").arg(gone),
                         MsgButtons::Ok, MsgIcon::Exclamation);
}

// Fills the fields from a path, or empties them for null, which serves both a new entry and the
// state after a delete. The code can be typed only when there is no stored path behind the fields.
void NamedPathScreen::showPathFields(const NamedPath* p)
{
    code_->setText(p ? p->code : QString());
    name_->setText(p ? p->name : QString());
    remark_->setPlainText(p ? p->remark : QString());
    single_->setChecked(p && p->singleLevel);
    // findData gives -1 for a category that is not in the box. The box is then empty, and savePath
    // asks for a category before the path can be saved.
    if (category_)
        category_->setCurrentIndex(p ? category_->findData(p->categoryCode) : -1);
    setLocked(code_, p != nullptr);
}

// One button starts and cancels an entry. selectedId_ is left untouched while adding, so
// cancelling can bring back the fields and the step area of the path selected before.
void NamedPathScreen::addOrCancelPath()
{
    if (!addingPath()) {
        add_->setText(kCancel);
        showPathFields(nullptr);
        if (categoryList_)
            categoryList_->clearSelection();
        code_->setFocus();
        // Steps wait for the new path to be saved.
        stepFrame_->setEnabled(false);
        return;
    }
    add_->setText(kNew);
    showPathFields(selectedPath());
    stepFrame_->setEnabled(selectedPath() != nullptr);
}

// Inserts or updates depending on the add button's caption. The required fields are checked before
// the database is touched, each with its own message.
void NamedPathScreen::savePath()
{
    if (code_->text().isEmpty())
        return inform(QStringLiteral("路径代号不能为空!"));
    if (name_->text().isEmpty())
        return inform(QStringLiteral("路径名称不能为空!"));
    if (category_ && category_->currentIndex() < 0)
        return inform(QStringLiteral("员工类别不能为空!"));
    NamedPath p;
    p.code = code_->text();
    p.name = name_->text();
    p.remark = remark_->toPlainText();
    p.singleLevel = single_->isChecked();
    if (category_)
        p.categoryCode = category_->currentData().toString();
    const bool adding = addingPath();
    // Outside add mode the fields must belong to a listed path, which also makes the dereference
    // below valid.
    if (!adding && !selectedPath())
        return inform(kNothingToEdit);
    // Holds the selected path for an update; an insert replaces it with the new id, so the final
    // selectPath works for both.
    qint64 id = selectedId_;
    // The path as the list showed it: the save is refused when another workstation changed it since.
    const NamedPath opened = adding ? NamedPath{} : *selectedPath();
    const bool ok = guarded([&] {
        Database& db = MainConnection();
        // The date is fetched inside the guard, so a failure to get it stops the save before
        // anything is written.
        const QDate today = GetServerDate().date();
        if (adding)
            id = AddNamedPath(db, kind_, p, today);
        else
            UpdateNamedPath(db, kind_, opened, p, today);
    });
    // After a failure the fields and the add mode stay as they are, so the user can correct the
    // entry and try again.
    if (!ok)
        return;
    add_->setText(kNew);
    // The list must be read before selectPath, which looks the id up in paths_ and would not find
    // a new path in the old list.
    LoadPathList();
    // The new path becomes the selected one, with its own (empty) step list.
    selectPath(id);
}

// Deletes the selected path only if it has no steps and the user confirms. The id is copied first
// because the reload ends the pointer.
void NamedPathScreen::deletePath()
{
    const NamedPath* p = selectedPath();
    if (!p)
        return inform(QStringLiteral("请先选择要删除的审批路径"));
    const qint64 id = p->id;
    const bool contract = kind_ == NamedPathKind::Contract;
    bool hasSteps = false;
    // The question goes to the database rather than to steps_, which may be out of date. If it
    // cannot be answered, the delete is not attempted.
    if (!guarded([&] { hasSteps = NamedPathHasSteps(MainConnection(), kind_, id); }))
        return;
    if (hasSteps)
        return Inform(contract ? QStringLiteral("员工合同信息审批路径已经关联,不能删除！") : QStringLiteral("员工离职审批路径已经关联,不能删除！"),
                      Dialogs::ExeTitle());
    const QString question = contract ? QStringLiteral("确定要删除选中的员工合同信息审批路径吗？")
                                      : QStringLiteral("确定要删除选中的员工离职审批路径吗？");
    if (Dialogs::Message(question, MsgButtons::YesNo, MsgIcon::Information, QStringLiteral("提醒")) != MsgResult::Yes)
        return;
    // When the delete fails, the list is read again to show what is stored now, and the selection
    // and fields are kept.
    if (!guarded([&] { DeleteNamedPath(MainConnection(), kind_, id); })) {
        LoadPathList();
        return;
    }
    // Reset before the reload, so that LoadPathList finds no selected path and empties the step
    // area as well.
    selectedId_ = 0;
    LoadPathList();
    showPathFields(nullptr);
    setLocked(code_, false);
    if (categoryList_)
        categoryList_->clearSelection();
    if (categoryPanel_)
        categoryPanel_->hide();
}

void NamedPathScreen::显示对应员工类别(const QString& pathCode)
{
    if (!categoryPanel_)
        return;
    // The panel itself remembers the path it was opened for, and applyCategories reads the code
    // back from here.
    categoryPanel_->setProperty("pathCode", pathCode);
    guarded([&] {
        categoryList_->clear();
        QStringList listed;
        for (const CategoryLink& l : ContractCategoryLinks(MainConnection())) {
            // Constructing the item with the list as its parent also inserts it, which has to
            // happen before setSelected can take effect.
            auto* item = new QListWidgetItem(l.categoryText, categoryList_);
            item->setData(Qt::UserRole, l.categoryCode);
            item->setSelected(l.pathCode == pathCode);
            if (l.pathCode == pathCode)
                listed << l.categoryCode;
        }
        // The save goes over these only.
        categoryPanel_->setProperty("listed", listed);
    });
    categoryPanel_->show();
    categoryPanel_->raise();
}

// Saves for the path the panel was opened for, which need not be the selected one: clicking
// another row outside the category column leaves the panel open on its old path.
void NamedPathScreen::applyCategories()
{
    const QString pathCode = categoryPanel_->property("pathCode").toString();
    QStringList chosen;
    for (int i = 0; i < categoryList_->count(); ++i)
        if (categoryList_->item(i)->isSelected())
            chosen << categoryList_->item(i)->data(Qt::UserRole).toString();
    try {
        SetContractPathCategories(MainConnection(), pathCode, chosen, categoryPanel_->property("listed").toStringList());
        // Reached only when the call did not throw, so a refused choice stays on show.
        categoryPanel_->hide();
    } catch (const DbError& e) {
        ShowNumberedError(e, kErrorTitle);
    } catch (const AppError& e) {
        // Nothing was written; the panel stays open for another choice.
        Dialogs::Message(e.message());
    }
}

// Reads the steps of the selected path again and shows the first one. Callers that want another
// step shown look it up by id afterwards, since positions and pointers may have changed.
void NamedPathScreen::LoadPathSteps()
{
    steps_.clear();
    stepGrid_->setRows(1);
    const NamedPath* p = selectedPath();
    if (!p)
        return;
    const QString key = StepKeyOf(kind_, *p);
    guarded([&] {
        // The leading :: is needed: inside this method the plain name finds the member itself, not
        // the free function that reads the table.
        steps_ = ::LoadPathSteps(MainConnection(), table_, key, kind_ == NamedPathKind::Resignation);
        for (const PathStep& s : steps_) {
            const int r = stepGrid_->Rows();
            stepGrid_->setRows(r + 1);
            stepGrid_->setTextMatrix(r, 0, QString::number(r));
            stepGrid_->setTextMatrix(r, 1, QString::number(s.number));
            stepGrid_->setTextMatrix(r, 2, s.deptCode + u' ' + s.deptName + (s.deptMissing ? kGone : QString()));
            stepGrid_->setTextMatrix(r, 3, s.postCode + u' ' + s.postName + (s.postMissing ? kGone : QString()));
            stepGrid_->setTextMatrix(r, 4, QString::number(s.id));
            // Only the visible columns 1 to 3 are coloured. For a step that is both ended and
            // without its approver, the colour for ended wins.
            if (s.approverGone() || s.ended)
                for (int c = 1; c < 4; ++c)
                    stepGrid_->setCellForeColorAt(r, c, s.ended ? 0x808080 : 0x0000FF);
        }
    });
    // An empty path clears the fields directly. Going through showStepRow would make the
    // resignation screen report that there is nothing to edit.
    if (steps_.empty())
        clearStepFields();
    else
        showStepRow(1);
}

void NamedPathScreen::clearStepFields()
{
    picker_->clear();
    picker_->hidePanels();
    stepAdd_->setText(kNew);
}

// Selects the whole row and then runs the click handler, so a step shown by the program fills the
// fields just as a clicked one does.
void NamedPathScreen::showStepRow(int row)
{
    stepGrid_->setRow(row);
    stepGrid_->setCol(0);
    stepGrid_->setColSel(stepGrid_->Cols() - 1);
    stepClick();
}

void NamedPathScreen::stepClick()
{
    picker_->hidePanels();
    const PathStep* s = currentStep();
    if (!s) {
        if (kind_ == NamedPathKind::Resignation)
            inform(kNothingToEdit);
        return;
    }
    const int r = stepGrid_->Row();
    number_->setText(QString::number(s->number));
    // The picker gets the codes from the record but the texts from the grid, so a missing
    // department or post appears with the mark added there.
    guarded([&] { picker_->showApprover(s->deptCode, stepGrid_->TextMatrix(r, 2), s->postCode, stepGrid_->TextMatrix(r, 3)); });
    if (stepNo_)
        stepNo_->setText(QString::number(s->number));
    stepAdd_->setText(kNew);
}

// Starts a new step or cancels the one begun. Nothing is stored until saveStep, so cancelling only
// resets the buttons and shows the current row again, if there is one.
void NamedPathScreen::addOrCancelStep()
{
    const NamedPath* p = selectedPath();
    if (!p)
        return;
    if (addingStep()) {
        stepAdd_->setText(kNew);
        up_->setEnabled(true);
        down_->setEnabled(true);
        if (currentStep())
            stepClick();
        return;
    }
    stepAdd_->setText(kCancel);
    picker_->clear();
    picker_->hidePanels();
    // Moving is off during an entry because MoveStep reloads the steps and shows one of them,
    // which would overwrite the approver being chosen.
    up_->setEnabled(false);
    down_->setEnabled(false);
    const QString key = StepKeyOf(kind_, *p);
    // The number is shown for information: saveStep does not pass it to AppendPathStep.
    guarded([&] { number_->setText(QString::number(NextStepNumber(MainConnection(), table_, key))); });
}

// Appends a step or changes the approver of the current one, depending on the step button's
// caption. Department and post are both required.
void NamedPathScreen::saveStep()
{
    const NamedPath* p = selectedPath();
    if (!p)
        return;
    if (number_->text().isEmpty())
        return inform(QStringLiteral("环节序号不能为空!"));
    if (picker_->deptCode().isEmpty())
        return inform(QStringLiteral("部门信息不能为空!"));
    if (picker_->postCode().isEmpty())
        return inform(QStringLiteral("岗位信息不能为空!"));
    const bool adding = addingStep();
    const PathStep* s = currentStep();
    if (!adding && !s)
        return inform(kNothingToEdit);
    const QString key = StepKeyOf(kind_, *p);
    // Copied because the reload below replaces steps_ and leaves s pointing at nothing valid. An
    // append overwrites it with the new step's id.
    qint64 id = s ? s->id : 0;
    const bool ok = guarded([&] {
        Database& db = MainConnection();
        const QDate today = GetServerDate().date();
        if (adding)
            id = AppendPathStep(db, table_, key, picker_->deptCode(), picker_->postCode(), today);
        else
            ChangePathStep(db, table_, key, *s, picker_->deptCode(), picker_->postCode(), today);
    });
    // A failed append keeps the entry open for another try. A failed change goes on to the reload
    // instead, so the user sees the step as it is stored now.
    if (!ok && adding)
        return;
    stepAdd_->setText(kNew);
    up_->setEnabled(true);
    down_->setEnabled(true);
    LoadPathSteps();
    for (size_t i = 0; i < steps_.size(); ++i)
        if (steps_[i].id == id)
            showStepRow(static_cast<int>(i) + 1);
}

// Removes the current step after confirmation. The steps are reloaded even if the delete fails, so
// the grid shows the stored state either way.
void NamedPathScreen::deleteStep()
{
    const NamedPath* p = selectedPath();
    const PathStep* s = currentStep();
    if (!p)
        return;
    if (!s)
        return inform(QStringLiteral("没有可以删除的信息,请添加新项!"));
    const PathStep step = *s;  // as listed: the delete is refused when it changed since
    if (Dialogs::Message(QStringLiteral("是否要删除  环节=%1的信息？").arg(s->number), MsgButtons::YesNo,
                         MsgIcon::Information) != MsgResult::Yes)
        return;
    const QString key = StepKeyOf(kind_, *p);
    guarded([&] { DeletePathStep(MainConnection(), table_, key, step); });
    number_->clear();
    clearStepFields();
    LoadPathSteps();
}

// Exchanges places with the neighbouring row and keeps the moved step selected, so pressing the
// button again moves the same step further.
void NamedPathScreen::MoveStep(bool up)
{
    HourglassCursor busy;
    const PathStep* s = currentStep();
    if (!s || !selectedPath())
        return;
    const int r = stepGrid_->Row();
    const qint64 id = s->id;
    // With three steps, moving row 2 up gives target 1, which is steps_[0]. Moving row 3 down
    // gives 4, which is out of range, so nothing is written and the steps are only reloaded.
    const int target = up ? r - 1 : r + 1;
    if (target >= 1 && target <= static_cast<int>(steps_.size()))
        UpdateHJXH(id, steps_[static_cast<size_t>(target - 1)].id, up);
    LoadPathSteps();
    // The step is found again by id, as its row may differ after the move.
    for (size_t i = 0; i < steps_.size(); ++i)
        if (steps_[i].id == id)
            showStepRow(static_cast<int>(i) + 1);
}

// Errors end here as a message, so MoveStep goes on to reload the steps after a refused move too.
void NamedPathScreen::UpdateHJXH(qint64 stepId, qint64 neighbourId, bool up)
{
    const NamedPath* p = selectedPath();
    if (!p)
        return;
    try {
        MovePathStep(MainConnection(), table_, StepKeyOf(kind_, *p), stepId, neighbourId, up);
    } catch (const AppError& e) {
        Inform(e.message(), QStringLiteral("系统提示"));
    }
}

// The contract kind brings the category panel, the check box for ended paths and the exit button.
frm员工合同审批路径设置::frm员工合同审批路径设置(QWidget* parent)
    : NamedPathScreen(QStringLiteral("frm员工合同审批路径设置"), QStringLiteral("员工合同审批路径设置"), NamedPathKind::Contract,
                      parent)
{
}

// The resignation kind brings the category box on the path itself, and a message when a click
// finds no record.
frm员工离职审批路径设置::frm员工离职审批路径设置(QWidget* parent)
    : NamedPathScreen(QStringLiteral("frm员工离职审批路径设置"), QStringLiteral("员工离职审批路径设置"),
                      NamedPathKind::Resignation, parent)
{
}
