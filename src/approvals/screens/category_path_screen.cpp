/*
 * Edits the approval path of one position category: the grid lists its steps, and the picker
 * supplies the department and post of the step being added or changed. loadPath() fills steps_ and
 * the grid together, so grid row r shows steps_[r - 1], and the handlers find their step through
 * that match. Adding, changing, deleting and moving write to the database and then reload the path
 * instead of patching the list. Whether 确定 adds or changes a step depends on the caption of the
 * add button.
 */
#include "approvals/screens/CategoryPathScreen.h"

#include "approvals/screens/ApproverPicker.h"
#include "approvals/screens/path_screen_parts.h"
#include "organisation/Categories.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/WidgetFactory.h"
#include "shell/screens/StatusBars.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace PathUi;

namespace {

// These two captions also carry the mode: adding() compares the button's text with kCancelCaption,
// so they must differ and the text may be changed only through setAdding().
const QString kAddCaption = QStringLiteral("添加");
const QString kCancelCaption = QStringLiteral("取消");
const QString kGoneMark = QStringLiteral("（已不存在或已终止）");

// The mark for a missing department becomes part of the cell text, and gridClick() copies that
// text into the box, so it shows there too.
QString deptText(const PathStep& s)
{
    return s.deptCode + u' ' + s.deptName + (s.deptMissing ? kGoneMark : QString());
}

QString postText(const PathStep& s)
{
    const ApproverPost p{s.postCode, s.postName, s.holderName, s.reserved};
    return ApproverPostText(p, PostEntryStyle::Parentheses) + (s.postMissing ? kGoneMark : QString());
}

QString goneWarning(int gone)
{
    return QStringLiteral("该审批路径中有 %1 个审批环节的部门或岗位已不存在或已终止，请修改或删除这些环节！").arg(gone);
}

} // namespace

CategoryPathScreen::CategoryPathScreen(const QString& formName, const QString& caption, ApprovalFlow flow, QWidget* parent)
    : Form(parent), flow_(flow), table_(StepTableOfFlow(flow))
{
    setObjectName(formName);
    setWindowTitle(caption);

    categories_ = new QComboBox(this);
    categories_->setObjectName(QStringLiteral("Combo1"));
    categories_->setEditable(false);
    grid_ = Grid(this, QStringLiteral("MSFlexGrid2"), QStringLiteral("^序  |<部门                    |<岗位                          |"));
    QFont gridFont(flow == ApprovalFlow::Hire ? QStringLiteral("微软雅黑") : QStringLiteral("宋体"), 9);
    grid_->setFont(gridFont);
    number_ = Make::Label(this, QStringLiteral("序号：1"), QStringLiteral("Label1(5)"));
    dept_ = Make::Edit(this, QStringLiteral("Text4"));
    post_ = Make::Edit(this, QStringLiteral("Text5"));
    deptButton_ = Make::Button(this, QStringLiteral("Command7"), QStringLiteral("…"));
    postButton_ = Make::Button(this, QStringLiteral("Command8"), QStringLiteral("…"));
    add_ = Make::Button(this, QStringLiteral("Command9"), kAddCaption);
    ok_ = Make::Button(this, QStringLiteral("Command10"), QStringLiteral("确定"));
    delete_ = Make::Button(this, QStringLiteral("Command11"), QStringLiteral("删除"));
    up_ = Make::Button(this, QStringLiteral("Command12(0)"), QStringLiteral("↑"));
    down_ = Make::Button(this, QStringLiteral("Command12(1)"), QStringLiteral("↓"));
    auto* close = Make::Button(this, QStringLiteral("Command1"), QStringLiteral("关闭"));
    tree_ = Tree(this, QStringLiteral("TreeView3"));
    posts_ = new QListWidget(this);
    posts_->setObjectName(QStringLiteral("List2"));
    posts_->hide();
    // The picker borrows these widgets, which belong to the screen. The null drop-down puts it in
    // the list style, with post_ and posts_ as a pair.
    picker_ = std::make_unique<ApproverPicker>(ApproverPicker::Controls{dept_, tree_, post_, posts_, nullptr},
                                               PostEntryStyle::Parentheses);

    auto* top = new QHBoxLayout;
    top->addWidget(Make::Label(this, QStringLiteral("岗位类别"), QStringLiteral("Label1(0)")));
    top->addWidget(categories_, 1);

    auto* fields = new QGridLayout;
    fields->addWidget(number_, 0, 0, 1, 3);
    fields->addWidget(Make::Label(this, QStringLiteral("部门"), QStringLiteral("Label1(6)")), 1, 0);
    fields->addWidget(dept_, 1, 1);
    fields->addWidget(deptButton_, 1, 2);
    fields->addWidget(Make::Label(this, QStringLiteral("岗位"), QStringLiteral("Label1(7)")), 2, 0);
    fields->addWidget(post_, 2, 1);
    fields->addWidget(postButton_, 2, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add_, ok_, delete_, up_, down_})
        buttons->addWidget(b);
    auto* right = new QVBoxLayout;
    right->addLayout(fields);
    right->addLayout(buttons);
    // The picker's panels open below the boxes.
    right->addWidget(tree_, 1);
    right->addWidget(posts_, 1);
    right->addStretch();

    auto* middle = new QHBoxLayout;
    middle->addWidget(grid_, 3);
    middle->addLayout(right, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(middle, 1);
    main->addLayout(bottom);
    main->addWidget(MakeStatusBar(this, {}));
    resize(820, 520);

    // activated comes only from a choice by the user, so filling the box and resetting its index
    // below load no path. Choosing the same category again reloads it.
    connect(categories_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            审批路径();
    });
    connect(grid_, &FlexGrid::Click, this, [this] { gridClick(); });
    connect(deptButton_, &QPushButton::clicked, this, [this] { picker_->toggleTree(); });
    connect(postButton_, &QPushButton::clicked, this, [this] { picker_->togglePostList(); });
    connect(add_, &QPushButton::clicked, this, [this] { addOrCancel(); });
    connect(ok_, &QPushButton::clicked, this, [this] { save(); });
    connect(delete_, &QPushButton::clicked, this, [this] { remove(); });
    connect(up_, &QPushButton::clicked, this, [this] { move(true); });
    connect(down_, &QPushButton::clicked, this, [this] { move(false); });
    connect(close, &QPushButton::clicked, this, [this] { CloseScreen(this); });

    // Loading: the shared connection is used as it is, never closed and opened again.
    CenterInMainWindow(this);
    enableSteps(false);
    Guarded(
        [this] {
            Database& db = MainConnection();
            picker_->loadTree(db, SiblingOrder::DisplayPosition);
            for (const CodeName& c : PositionCategories(db))
                categories_->addItem(c.text(), c.code);
            categories_->addItem(kNoPostCategoryText, kDefaultPathCategory);
            // Adding to an empty box makes its first item current; -1 undoes that, so category()
            // stays empty until the user chooses.
            categories_->setCurrentIndex(-1);
        },
        Dialogs::AppTitle(), QStringLiteral("提示"));
}

// Defined here because the unique_ptr needs the complete ApproverPicker to delete it, and the
// header only declares that class.
CategoryPathScreen::~CategoryPathScreen() = default;

bool CategoryPathScreen::adding() const
{
    return add_->text() == kCancelCaption;
}

void CategoryPathScreen::setAdding(bool on)
{
    add_->setText(on ? kCancelCaption : kAddCaption);
    // Deleting needs a listed step, so steps_ must be up to date before this is called.
    delete_->setEnabled(!on && !steps_.empty());
}

QString CategoryPathScreen::category() const
{
    return categories_->currentIndex() < 0 ? QString() : categories_->currentData().toString();
}

void CategoryPathScreen::enableSteps(bool on)
{
    // Nothing is done to a path before its category is chosen.
    for (QWidget* w : std::initializer_list<QWidget*>{deptButton_, postButton_, add_, ok_, delete_, up_, down_})
        w->setEnabled(on);
}

const PathStep* CategoryPathScreen::currentStep() const
{
    // Row 0 is the header. With three steps, row 3 gives steps_[2], while rows 0 and 4 give null.
    // The pointer leads into steps_ and must not be used after loadPath() has refilled it.
    const int r = grid_->Row();
    if (r < 1 || r > static_cast<int>(steps_.size()))
        return nullptr;
    return &steps_[static_cast<size_t>(r - 1)];
}

void CategoryPathScreen::审批路径()
{
    loadPath(true);
}

void CategoryPathScreen::loadPath(bool warn)
{
    const QString code = category();
    if (code.isEmpty())
        return;
    Guarded(
        [&] {
            steps_ = LoadPathSteps(MainConnection(), table_, code, false);
            // Back to the header row alone; the steps are then appended one by one in the order of
            // steps_, which currentStep() relies on.
            grid_->setRows(1);
            for (const PathStep& s : steps_) {
                const int r = grid_->Rows();
                grid_->setRows(r + 1);
                grid_->setTextMatrix(r, 0, QString::number(s.number));
                grid_->setTextMatrix(r, 1, deptText(s));
                grid_->setTextMatrix(r, 2, postText(s));
                grid_->setTextMatrix(r, 3, QString::number(s.id));
                if (s.approverGone())
                    for (int c = 1; c < 3; ++c)
                        grid_->setCellForeColorAt(r, c, 0x0000FF);
            }
            // This only makes the last step current. The boxes are cleared below, so 确定 asks for a
            // department until a row is clicked or selected through showRow().
            if (!steps_.empty())
                grid_->setRow(grid_->Rows() - 1);
        },
        Dialogs::AppTitle(), QStringLiteral("提示"));
    // This also enables 删除, so it must come before setAdding(), which switches it off again for an
    // empty path.
    enableSteps(true);
    picker_->clear();
    picker_->hidePanels();
    // An empty path starts in adding mode, so its first step can be entered without pressing 添加.
    if (steps_.empty()) {
        setAdding(true);
        number_->setText(QStringLiteral("序号：1"));
    } else {
        setAdding(false);
    }
    const int gone = CountGoneApprovers(steps_);
    // Only choosing a category warns; the reloads after a save, delete or move pass false, so the
    // message does not return after every edit.
    if (warn && gone > 0)
        Dialogs::Message(goneWarning(gone), MsgButtons::Ok, MsgIcon::Exclamation);
}

// Selects the row across all its columns and runs gridClick() directly, so the boxes and the mode
// follow as after a click by the user.
void CategoryPathScreen::showRow(int row)
{
    grid_->setRow(row);
    grid_->setCol(0);
    grid_->setColSel(grid_->Cols() - 1);
    gridClick();
}

// Steps are found again by id, because a reload rebuilds the rows and a move changes their
// positions. An id that is not listed leaves the row as loadPath() set it.
void CategoryPathScreen::selectStep(qint64 id)
{
    for (size_t i = 0; i < steps_.size(); ++i)
        if (steps_[i].id == id)
            return showRow(static_cast<int>(i) + 1);
}

void CategoryPathScreen::gridClick()
{
    const PathStep* s = currentStep();
    if (!s)
        return;
    picker_->hidePanels();
    picker_->showApprover(s->deptCode, grid_->TextMatrix(grid_->Row(), 1), s->postCode, grid_->TextMatrix(grid_->Row(), 2));
    // Clicking a step also abandons an addition in progress: from here 确定 changes the clicked
    // step.
    setAdding(false);
    number_->setText(QStringLiteral("序号：%1").arg(s->number));
}

void CategoryPathScreen::addOrCancel()
{
    if (category().isEmpty())
        return;
    // Cancelling shows the current row again, and gridClick() ends the adding mode. An empty path
    // has no such row, so the screen stays in adding mode.
    if (adding()) {
        gridClick();
        return;
    }
    setAdding(true);
    picker_->clear();
    // toggleTree() would hide a tree that is already open; hiding the panels first makes sure that
    // it opens.
    picker_->hidePanels();
    picker_->toggleTree();
    // The number is for display only: save() does not pass it to AppendPathStep().
    Guarded([&] { number_->setText(QStringLiteral("序号：%1").arg(NextStepNumber(MainConnection(), table_, category()))); },
            Dialogs::AppTitle(), QStringLiteral("提示"));
}

void CategoryPathScreen::save()
{
    const QString code = category();
    if (code.isEmpty())
        return;
    if (picker_->deptCode().isEmpty())
        return void(Dialogs::Message(QStringLiteral("请选择部门")));
    if (picker_->postCode().isEmpty())
        return void(Dialogs::Message(QStringLiteral("请选择岗位")));
    const PathStep* s = currentStep();
    // Adding needs no current row, but changing does.
    if (!adding() && !s)
        return;
    HourglassCursor busy;
    qint64 id = 0;
    const bool ok = Guarded(
        [&] {
            Database& db = MainConnection();
            const QDate today = GetServerDate().date();
            if (adding()) {
                id = AppendPathStep(db, table_, code, picker_->deptCode(), picker_->postCode(), today);
            } else {
                // The id is copied out because s points into steps_, which loadPath() replaces
                // before selectStep() needs the id.
                id = s->id;
                ChangePathStep(db, table_, code, *s, picker_->deptCode(), picker_->postCode(), today);
            }
        },
        Dialogs::AppTitle(), QStringLiteral("提示"));
    // The list shows the path as stored, also after a refusal.
    loadPath(false);
    // After a failure id may still be 0, so nothing is selected and the boxes stay empty.
    if (ok)
        selectStep(id);
}

// Counts for this screen's flow and the chosen category. The callers put the sentence before their
// question, so the user learns of the effect before anything is written.
QString CategoryPathScreen::pendingNote()
{
    int pending = 0;
    Guarded([&] { pending = PendingItemsOfCategory(MainConnection(), flow_, category()); }, Dialogs::AppTitle(),
            QStringLiteral("提示"));
    if (pending == 0)
        return {};
    return QStringLiteral("该岗位类别有 %1 项审批正在进行中，它们的下一审批人将随之改变。").arg(pending);
}

void CategoryPathScreen::remove()
{
    const PathStep* s = currentStep();
    if (category().isEmpty() || !s)
        return;
    const PathStep step = *s;  // as listed: the delete is refused when it changed since
    // Remembered now, since loadPath() moves the current row to the last step.
    const int row = grid_->Row();
    const QString note = pendingNote();
    const QString question = QStringLiteral("确认要删除第 %1 审批环节?").arg(row);
    if (Dialogs::Message(note.isEmpty() ? question : note + u'\n' + question, MsgButtons::YesNo) != MsgResult::Yes)
        return;
    Guarded([&] { DeletePathStep(MainConnection(), table_, category(), step); }, Dialogs::AppTitle(), QStringLiteral("提示"));
    loadPath(false);
    // The selection stays at the same position where it can: deleting row 3 of 3 selects min(3, 2)
    // = 2, and deleting row 1 selects the step that moved up into it. When no step is left,
    // loadPath() has already switched to adding.
    if (!steps_.empty())
        showRow(std::min(row, static_cast<int>(steps_.size())));
}

void CategoryPathScreen::move(bool up)
{
    const PathStep* s = currentStep();
    if (category().isEmpty() || !s)
        return;
    const int row = grid_->Row();
    const int target = up ? row - 1 : row + 1;
    // The first step cannot go up nor the last one down; nothing is written and the current step
    // is just shown again.
    if (target < 1 || target > static_cast<int>(steps_.size()))
        return gridClick();
    const qint64 id = s->id;
    // Taken from the list as the user sees it: moving row 2 up gives target 1 and the neighbour
    // steps_[0]. Both ids are read before the reload.
    const qint64 neighbour = steps_[static_cast<size_t>(target - 1)].id;
    const QString note = pendingNote();
    // Unlike a deletion, a move asks only when items are in flight.
    if (!note.isEmpty() && Dialogs::Message(note + QStringLiteral("\n是否继续?"), MsgButtons::YesNo) != MsgResult::Yes)
        return;
    Guarded([&] { MovePathStep(MainConnection(), table_, category(), id, neighbour, up); }, Dialogs::AppTitle(),
            QStringLiteral("提示"));
    loadPath(false);
    // The selection follows the moved step, so pressing the arrow again moves the same step
    // further.
    selectStep(id);
}

// The three screens differ only in the name, caption and flow they pass on; the flow selects the
// step table and the pending count, and for hiring also another grid font.
frm员工信息修改审批路径设置::frm员工信息修改审批路径设置(QWidget* parent)
    : CategoryPathScreen(QStringLiteral("frm员工信息修改审批路径设置"), QStringLiteral("员工信息修改审批路径设置"),
                         ApprovalFlow::RecordChange, parent)
{
}

frm员工转正审批路径设置::frm员工转正审批路径设置(QWidget* parent)
    : CategoryPathScreen(QStringLiteral("frm员工转正审批路径设置"), QStringLiteral("员工转正审批路径设置"),
                         ApprovalFlow::Regularisation, parent)
{
}

frm员工录用审批路径设置::frm员工录用审批路径设置(QWidget* parent)
    : CategoryPathScreen(QStringLiteral("frm员工录用审批路径设置"), QStringLiteral("员工录用审批路径设置"), ApprovalFlow::Hire,
                         parent)
{
}
