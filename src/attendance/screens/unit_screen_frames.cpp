// The clerk frame and the approval-path frame of the attendance-unit screen.
#include "attendance/screens/SettingsScreens.h"

#include "attendance/screens/settings_ui.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/screens/KeyboardDefaults.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/WidgetFactory.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace SettingsUi;

namespace {

// The captions kAdd and kCancel double as mode state: clerkAdding and pathAdding compare the
// button text with kCancel. Any code that changes a caption therefore changes what the OK button
// does, insert or update.
const QString kAdd = QStringLiteral("添加");
const QString kCancel = QStringLiteral("取消");

// Builds one drop-down entry for List1 or List2. The click handlers read the roles back, so role
// numbers must match there: UserRole is the post code, +1 the "code name" text for the edit box,
// +2 the holder. Passing the list to the constructor adds the item and gives the list ownership.
QListWidgetItem* postItem(QListWidget* list, const PostChoice& p)
{
    auto* item = new QListWidgetItem(p.text(), list);
    item->setData(Qt::UserRole, p.code);
    item->setData(Qt::UserRole + 1, p.code + u' ' + p.name);
    item->setData(Qt::UserRole + 2, p.holder);
    return item;
}

} // namespace

// Creates the clerk controls first, then lays them out, then connects signals. The handlers share
// clerks_, clerkPost_ and the caption of Command3, so the connections come last, once the widgets
// they touch exist.
void frm考勤部门及负责考勤部门范围设置::buildClerkFrame()
{
    Frame1 = new QGroupBox(QStringLiteral("考勤人员设置"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Text2 = Make::Edit(Frame1, "Text2");
    Text2->setReadOnly(true);
    auto* pick = Make::Button(Frame1, "Command2", QStringLiteral("…"));
    pick->setMaximumWidth(30);
    Text3 = Make::Edit(Frame1, "Text3");
    Text3->setReadOnly(true);
    DTPicker1 = Make::DateBox(Frame1, "DTPicker1");
    Command3 = Make::Button(Frame1, "Command3", kAdd);
    auto* ok = Make::Button(Frame1, "Command4", QStringLiteral("确定"));
    Command5 = Make::Button(Frame1, "Command5", QStringLiteral("终止"));
    Command6 = Make::Button(Frame1, "Command6", QStringLiteral("删除"));
    Check1 = Make::Check(Frame1, "Check1", QStringLiteral("显示已终止的人员"));
    // The last column has an empty heading and receives the record id from 考勤人员. The handlers here
    // take ids from clerks_ by row position instead of parsing that cell.
    MSFlexGrid1 = Grid(Frame1, "MSFlexGrid1",
                       {QStringLiteral("序"), QStringLiteral("岗位"), QStringLiteral("姓名"), QStringLiteral("开始日期"),
                        QStringLiteral("终止日期"), QString()},
                       true);
    // The list is a child of the screen, not of Frame1, and is in no layout. A Qt child is clipped
    // to its parent, so this lets it drop down past the frame's edge.
    List1 = Make::List(this, "List1");
    List1->hide();

    auto* g = new QGridLayout;
    g->addWidget(Make::Label(Frame1, QStringLiteral("考勤员岗位")), 0, 0);
    g->addWidget(Text2, 0, 1);
    g->addWidget(pick, 0, 2);
    g->addWidget(Make::Label(Frame1, QStringLiteral("考勤员姓名")), 1, 0);
    g->addWidget(Text3, 1, 1, 1, 2);
    g->addWidget(Make::Label(Frame1, QStringLiteral("开始日期")), 2, 0);
    g->addWidget(DTPicker1, 2, 1, 1, 2);
    auto* buttons = new QGridLayout;
    buttons->addWidget(Command3, 0, 0);
    buttons->addWidget(ok, 0, 1);
    buttons->addWidget(Command5, 1, 0);
    buttons->addWidget(Command6, 1, 1);
    auto* v = new QVBoxLayout(Frame1);
    v->addLayout(g);
    v->addLayout(buttons);
    v->addWidget(Check1);
    v->addWidget(MSFlexGrid1, 1);
    Command5->setEnabled(false);

    connect(pick, &QPushButton::clicked, this, [this] {
        // A second press on the button closes the list again.
        if (List1->isVisible())
            return List1->hide();
        // The button is found by the object name given to Make::Button above, so the two strings
        // must change together.
        placeAtButton(List1, "Command2");
    });
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { List1_Click(i); });
    TakeKeysAsDropDown(List1, [this] { List1->hide(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(ok, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    // The clicked signal fires on user action, not on setChecked, so ticking the box from code
    // does not reload the grid.
    connect(Check1, &QCheckBox::clicked, this, [this] { Guarded([this] { 考勤人员(); }); });
}

// Same order as the clerk frame: widgets, layout, connections. A step needs two picks, department
// from TreeView3 and then post from List2, and List2 is filled by TreeView3_NodeClick from the
// chosen department.
void frm考勤部门及负责考勤部门范围设置::buildPathFrame()
{
    Frame2 = new QGroupBox(QStringLiteral("考勤表审批路径设置"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Text4 = Make::Edit(Frame2, "Text4");
    Text4->setReadOnly(true);
    auto* pickDept = Make::Button(Frame2, "Command7", QStringLiteral("…"));
    pickDept->setMaximumWidth(30);
    Text5 = Make::Edit(Frame2, "Text5");
    Text5->setReadOnly(true);
    auto* pickPost = Make::Button(Frame2, "Command8", QStringLiteral("…"));
    pickPost->setMaximumWidth(30);
    Label1_5 = Make::Label(Frame2, QStringLiteral("序号：1"), "Label1_5");
    Command9 = Make::Button(Frame2, "Command9", kAdd);
    auto* ok = Make::Button(Frame2, "Command10", QStringLiteral("确定"));
    Command11 = Make::Button(Frame2, "Command11", QStringLiteral("删除"));
    auto* up = Make::Button(Frame2, "Command12_0", QStringLiteral("↑"));
    auto* down = Make::Button(Frame2, "Command12_1", QStringLiteral("↓"));
    Check2 = Make::Check(Frame2, "Check2", QStringLiteral("部门主管审批"));
    MSFlexGrid2 = Grid(Frame2, "MSFlexGrid2", {QStringLiteral("序"), QStringLiteral("部门"), QStringLiteral("岗位"), QString()}, true);
    TreeView3 = Make::Tree(this, "TreeView3");
    TreeView3->hide();
    List2 = Make::List(this, "List2");
    List2->hide();

    auto* g = new QGridLayout;
    g->addWidget(Make::Label(Frame2, QStringLiteral("部门")), 0, 0);
    g->addWidget(Text4, 0, 1);
    g->addWidget(pickDept, 0, 2);
    g->addWidget(Make::Label(Frame2, QStringLiteral("岗位")), 1, 0);
    g->addWidget(Text5, 1, 1);
    g->addWidget(pickPost, 1, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Command9, ok, Command11})
        buttons->addWidget(b);
    auto* moves = new QHBoxLayout;
    moves->addWidget(Label1_5);
    moves->addStretch();
    moves->addWidget(up);
    moves->addWidget(down);
    auto* v = new QVBoxLayout(Frame2);
    v->addLayout(g);
    v->addLayout(buttons);
    v->addLayout(moves);
    v->addWidget(Check2);
    v->addWidget(MSFlexGrid2, 1);
    Command11->setEnabled(false);

    connect(pickDept, &QPushButton::clicked, this, [this] {
        if (TreeView3->isVisible())
            return TreeView3->hide();
        placeAtButton(TreeView3, "Command7");
        // Opens the tree at the department now being edited. The lookup can yield no node, for
        // example when nothing matches pathDept_, and then the tree just opens as it is.
        if (QTreeWidgetItem* node = FindDepartmentNode(TreeView3, pathDept_)) {
            TreeView3->setCurrentItem(node);
            if (node->parent())
                node->parent()->setExpanded(true);
        }
    });
    connect(pickPost, &QPushButton::clicked, this, [this] {
        if (List2->isVisible())
            return List2->hide();
        placeAtButton(List2, "Command8");
    });
    connect(TreeView3, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { TreeView3_NodeClick(n); });
    connect(List2, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { List2_Click(i); });
    TakeKeysAsDropDown(TreeView3, [this] { TreeView3->hide(); });
    TakeKeysAsDropDown(List2, [this] { List2->hide(); });
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    connect(ok, &QPushButton::clicked, this, [this] { Command10_Click(); });
    connect(Command11, &QPushButton::clicked, this, [this] { Command11_Click(); });
    // The two arrows share one handler: -1 is up, 1 is down.
    connect(up, &QPushButton::clicked, this, [this] { moveStep(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveStep(1); });
    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { MSFlexGrid2_Click(); });
}

// ---------------------------------------------------------------- clerks

bool frm考勤部门及负责考勤部门范围设置::clerkAdding() const
{
    return Command3->text() == kCancel;
}

// Reloads clerks_ and rebuilds the grid from it in the same order. Row 0 is the heading, so grid
// row n is clerks_[n - 1]; the other clerk handlers index on that basis, and sorting or filtering
// one without the other would make them act on the wrong person.
void frm考勤部门及负责考勤部门范围设置::考勤人员()
{
    // isVisible is false while the screen itself is hidden, so a load made before it is shown
    // passes false here even if the box is ticked.
    clerks_ = LoadClerks(MainConnection(), unitId_, Check1->isVisible() && Check1->isChecked());
    ClearGrid(MSFlexGrid1);
    // The values start at column 1, leaving column 0 for the sequence number. An open-ended clerk
    // has an invalid end date and gets a blank cell.
    for (const ClerkRow& c : clerks_)
        AppendRow(MSFlexGrid1, {c.postText(), c.nameText(), c.start.toString(Qt::ISODate),
                                c.end.isValid() ? c.end.toString(Qt::ISODate) : QString(), QString::number(c.id)});
    // With no rows there is nothing to edit, so the frame goes straight into adding mode: the
    // caption becomes kCancel and Command4 then inserts.
    if (clerks_.empty()) {
        Command3->setText(kCancel);
        Command5->setEnabled(false);
        Command6->setEnabled(false);
        Label1_5->setText(QStringLiteral("序号：1"));
    } else {
        Command3->setText(kAdd);
    }
}

// Fills the clerk drop-down from the unit's own department, unitDept_. Clearing first keeps a
// repeated call from doubling the entries.
void frm考勤部门及负责考勤部门范围设置::岗位列表()
{
    List1->clear();
    for (const PostChoice& p : LivePostsOfDepartment(MainConnection(), unitDept_))
        postItem(List1, p);
}

// Takes the post code before looking at the holder, so a vacant post is still selected after the
// notice, with its name box left blank.
void frm考勤部门及负责考勤部门范围设置::List1_Click(QListWidgetItem* item)
{
    if (!item)
        return;
    clerkPost_ = item->data(Qt::UserRole).toString();
    const QString holder = item->data(Qt::UserRole + 2).toString();
    if (holder.isEmpty()) {
        Plain(QStringLiteral("目前无人员入岗"));
        Text2->setText(item->text());
        Text3->clear();
    } else {
        Text2->setText(item->data(Qt::UserRole + 1).toString());
        Text3->setText(holder);
    }
    List1->hide();
}

// One button toggles between starting and cancelling an add. Starting blanks the inputs and
// disables the two buttons that need an existing row. Cancelling re-reads the current grid row,
// which also restores the caption; with an empty grid that call returns early and the frame stays
// in adding mode.
void frm考勤部门及负责考勤部门范围设置::Command3_Click()
{
    if (!clerkAdding()) {
        Command3->setText(kCancel);
        Text2->clear();
        Text3->clear();
        clerkPost_.clear();
        DTPicker1->setDate(Today());
        Command5->setEnabled(false);
        Command6->setEnabled(false);
        return;
    }
    MSFlexGrid1_Click();
}

// Saves the inputs as a new clerk or over the selected one, depending on clerkAdding. The test is
// on clerkPost_, the stored code, not on the text in Text2.
void frm考勤部门及负责考勤部门范围设置::Command4_Click()
{
    HourglassCursor wait;
    Guarded([this] {
        if (clerkPost_.isEmpty())
            return Plain(QStringLiteral("请选择岗位"));
        qint64 id = 0;
        if (clerkAdding()) {
            id = AddClerk(MainConnection(), unitId_, clerkPost_, DTPicker1->date());
        } else {
            const int row = MSFlexGrid1->Row();
            if (row < 1 || row >= MSFlexGrid1->Rows())
                return;
            // The id is kept in a local because the reload below replaces clerks_ and may change
            // the row order.
            id = clerks_[static_cast<size_t>(row - 1)].id;
            UpdateClerk(MainConnection(), clerks_[static_cast<size_t>(row - 1)], clerkPost_, DTPicker1->date());
        }
        考勤人员();
        // Finds the saved record again by id: a match at index 2 selects row 3, after the heading.
        // If the reloaded list does not hold the id, the loop leaves the row alone.
        for (size_t i = 0; i < clerks_.size(); ++i)
            if (clerks_[i].id == id)
                MSFlexGrid1->setRow(static_cast<int>(i) + 1);
        Command5->setEnabled(true);
        Command6->setEnabled(true);
        Command3->setText(kAdd);
    });
}

// Ends the selected clerk's term as of today; DTPicker1 supplies start dates and is not read here.
void frm考勤部门及负责考勤部门范围设置::Command5_Click()
{
    const int row = MSFlexGrid1->Row();
    if (MSFlexGrid1->Rows() <= 1 || row < 1)
        return;
    Guarded([&] {
        EndClerk(MainConnection(), clerks_[static_cast<size_t>(row - 1)].id, Today());
        考勤人员();
    });
}

// Asks first, naming the person from column 2 of the row. Declining leaves the record untouched.
void frm考勤部门及负责考勤部门范围设置::Command6_Click()
{
    const int row = MSFlexGrid1->Row();
    if (MSFlexGrid1->Rows() <= 1 || row < 1)
        return;
    if (!Dialogs::Ask(QStringLiteral("确定要删除考勤人员 ") + MSFlexGrid1->TextMatrix(row, 2) + QStringLiteral(" 吗？"),
                      QStringLiteral("提示"), MsgIcon::Information))
        return;
    Guarded([&] {
        DeleteClerk(MainConnection(), clerks_[static_cast<size_t>(row - 1)].id);
        考勤人员();
    });
}

// Copies the selected row into the inputs: display text from the grid, the post code and date from
// clerks_. Setting the caption to kAdd also abandons an add in progress, so the next save updates
// this row.
void frm考勤部门及负责考勤部门范围设置::MSFlexGrid1_Click()
{
    const int row = MSFlexGrid1->Row();
    if (MSFlexGrid1->Rows() <= 1 || row < 1)
        return;
    const ClerkRow& c = clerks_[static_cast<size_t>(row - 1)];
    Text2->setText(MSFlexGrid1->TextMatrix(row, 1));
    Text3->setText(MSFlexGrid1->TextMatrix(row, 2));
    clerkPost_ = c.postCode;
    // A record with no valid start date shows today, and saving it would then store that date.
    DTPicker1->setDate(c.start.isValid() ? c.start : Today());
    Command5->setEnabled(true);
    Command6->setEnabled(true);
    Command3->setText(kAdd);
}

// ---------------------------------------------------------------- approval path

bool frm考勤部门及负责考勤部门范围设置::pathAdding() const
{
    return Command9->text() == kCancel;
}

// Rebuilds the path grid from steps_, keeping grid row n equal to steps_[n - 1], which the path
// handlers rely on. An empty path switches to adding mode, as in the clerk frame.
void frm考勤部门及负责考勤部门范围设置::审批路径()
{
    steps_ = LoadApprovalPath(MainConnection(), unitId_);
    ClearGrid(MSFlexGrid2);
    for (const UnitApprovalStep& s : steps_) {
        const int row = AppendRow(MSFlexGrid2, {s.deptText(), s.postText(), QString::number(s.id)});
        // Column 0 is overwritten with the step's stored number, in place of whatever AppendRow
        // put there.
        MSFlexGrid2->setTextMatrix(row, 0, QString::number(s.number));
    }
    if (steps_.empty()) {
        Command9->setText(kCancel);
        Command11->setEnabled(false);
    } else {
        Command9->setText(kAdd);
    }
}

// Choosing a department refills List2 with that department's posts and opens it at once, leading
// the user on to the second pick.
void frm考勤部门及负责考勤部门范围设置::TreeView3_NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    Guarded([&] {
        pathDept_ = DepartmentCodeOf(node);
        List2->clear();
        for (const PostChoice& p : LivePostsOfDepartment(MainConnection(), pathDept_))
            postItem(List2, p);
        Text4->setText(node->text(0));
        TreeView3->hide();
        placeAtButton(List2, "Command8");
    });
}

void frm考勤部门及负责考勤部门范围设置::List2_Click(QListWidgetItem* item)
{
    if (!item)
        return;
    pathPost_ = item->data(Qt::UserRole).toString();
    Text5->setText(item->data(Qt::UserRole + 1).toString());
    List2->hide();
}

// Starting an add clears both codes and opens the department tree directly. The label previews the
// new step's number: with 2 steps loaded it shows 3. Cancelling reloads the inputs from the
// current row, or does nothing when the grid is empty.
void frm考勤部门及负责考勤部门范围设置::Command9_Click()
{
    if (!pathAdding()) {
        Command9->setText(kCancel);
        Text4->clear();
        Text5->clear();
        pathDept_.clear();
        pathPost_.clear();
        placeAtButton(TreeView3, "Command7");
        Command11->setEnabled(false);
        Label1_5->setText(QStringLiteral("序号：") + QString::number(steps_.size() + 1));
        return;
    }
    MSFlexGrid2_Click();
}

// Needs both the visible text and the stored code for department and post before it writes. The
// mode then picks insert or update, as in Command4_Click.
void frm考勤部门及负责考勤部门范围设置::Command10_Click()
{
    if (Text4->text().isEmpty() || pathDept_.isEmpty())
        return Plain(QStringLiteral("请选择部门"));
    if (Text5->text().isEmpty() || pathPost_.isEmpty())
        return Plain(QStringLiteral("请选择岗位"));
    HourglassCursor wait;
    Guarded([this] {
        qint64 id = 0;
        if (pathAdding()) {
            id = AddApprovalStep(MainConnection(), unitId_, pathDept_, pathPost_);
        } else {
            const int row = MSFlexGrid2->Row();
            if (row < 1 || row >= MSFlexGrid2->Rows())
                return;
            id = steps_[static_cast<size_t>(row - 1)].id;
            UpdateApprovalStep(MainConnection(), steps_[static_cast<size_t>(row - 1)], pathDept_, pathPost_);
        }
        审批路径();
        // Reselecting by id also refills the inputs and the number label, since selectStep runs
        // the grid's click handler.
        selectStep(id);
        Command11->setEnabled(true);
        Command9->setText(kAdd);
    });
}

// The prompt quotes the row position in the grid. The id is read from steps_ before the reload
// replaces that list.
void frm考勤部门及负责考勤部门范围设置::Command11_Click()
{
    const int row = MSFlexGrid2->Row();
    if (MSFlexGrid2->Rows() <= 1 || row < 1)
        return;
    if (!Dialogs::Ask(QStringLiteral("确认要删除第 ") + QString::number(row) + QStringLiteral(" 审批环节?"), QStringLiteral("提示"),
                      MsgIcon::Information))
        return;
    Guarded([&] {
        DeleteApprovalStep(MainConnection(), unitId_, steps_[static_cast<size_t>(row - 1)].id);
        审批路径();
        if (steps_.empty())
            Command11->setEnabled(false);
    });
}

// Moves the selected step by one in the given direction and keeps it selected. The id is taken
// first because a reload changes which row holds the step.
void frm考勤部门及负责考勤部门范围设置::moveStep(int direction)
{
    const int row = MSFlexGrid2->Row();
    if (MSFlexGrid2->Rows() <= 1 || row < 1)
        return Plain(QStringLiteral("请选择要移动的审批环节！"));
    Guarded([&] {
        const qint64 id = steps_[static_cast<size_t>(row - 1)].id;
        // The grid is reloaded when the move reports true; otherwise the rows stay and the step is
        // simply selected again.
        if (MoveApprovalStep(MainConnection(), unitId_, id, direction))
            审批路径();
        selectStep(id);
    });
}

// Selects the row whose step has this id and loads it into the inputs; an unknown id changes
// nothing. Index 0 maps to row 1. Call it after 审批路径, so that steps_ and the grid agree.
void frm考勤部门及负责考勤部门范围设置::selectStep(qint64 id)
{
    for (size_t i = 0; i < steps_.size(); ++i)
        if (steps_[i].id == id) {
            MSFlexGrid2->setRow(static_cast<int>(i) + 1);
            MSFlexGrid2_Click();
        }
}

// Loads the selected step into the inputs and leaves adding mode. Both codes come from steps_,
// because the grid holds display text only.
void frm考勤部门及负责考勤部门范围设置::MSFlexGrid2_Click()
{
    const int row = MSFlexGrid2->Row();
    if (MSFlexGrid2->Rows() <= 1 || row < 1)
        return;
    const UnitApprovalStep& s = steps_[static_cast<size_t>(row - 1)];
    Text4->setText(MSFlexGrid2->TextMatrix(row, 1));
    Text5->setText(MSFlexGrid2->TextMatrix(row, 2));
    pathDept_ = s.deptCode;
    pathPost_ = s.postCode;
    Command11->setEnabled(true);
    Command9->setText(kAdd);
    Label1_5->setText(QStringLiteral("序号：") + QString::number(row));
    // Stretches the selection from column 1 to the last column, so the row is highlighted as a
    // whole beside its number cell.
    MSFlexGrid2->setCol(1);
    MSFlexGrid2->setColSel(MSFlexGrid2->Cols() - 1);
}
