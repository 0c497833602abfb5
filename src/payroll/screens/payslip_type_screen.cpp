/*
 * Lets the user pick a payslip type in the top grid and edit it together with its payroll clerks,
 * its approval path and the departments and categories it covers. The builders create the widgets,
 * the first activation loads the trees and lists, and choosing a type then fills the clerk and
 * path frames. Button captions double as mode flags: whether a save adds or updates is read from
 * the text on a button. typeId_ and clerkId_ hold the current choice, with 0 meaning none. Changes
 * go to the database first and to the grids after it.
 */
#include "payroll/screens/PayslipApprovalScreens.h"

#include "organisation/DepartmentTree.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "organisation/PostHoldersView.h"
#include "payroll/PayrollClerks.h"
#include "payroll/PayslipTypeLookup.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/screens/KeyboardDefaults.h"
#include "platform/TypedText.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/TreeHelpers.h"
#include "shell/screens/WidgetFactory.h"

#include <algorithm>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// Item data kept beside the visible text: List1 entries carry the first three values, List2 and
// List3 entries the last. Handlers read codes from here, since the text is put together for
// reading. The first three sit on one item, so their numbers must differ or one would overwrite
// another.
constexpr int kPostCodeRole = Qt::UserRole + 1;
constexpr int kHolderNoRole = Qt::UserRole + 2;
constexpr int kHolderNameRole = Qt::UserRole + 3;
constexpr int kCodeRole = Qt::UserRole + 4;
// Key of the tree node that stands for kUnpostedScope, which is no department. Orphan nodes get
// keys beginning with "$?", so the prefix test for those does not catch this one.
const QString kUnpostedNodeKey = QStringLiteral("$未入岗");

// An AppError gives its own message; for other exceptions what() is read as UTF-8.
void ShowTypeProblem(const std::exception& e)
{
    const auto* app = dynamic_cast<const AppError*>(&e);
    Dialogs::Message(app ? app->message() : QString::fromUtf8(e.what()));
}

// Cuts the grid back to its header row, so rows have to be filled in afterwards. A column with an
// empty header still comes out two blanks wide, which is why callers set their hidden columns to
// width 0 after this call.
void Headers(FlexGrid* g, const QStringList& heads)
{
    g->setCols(static_cast<int>(heads.size()));
    g->setRows(1);
    for (int c = 0; c < heads.size(); ++c) {
        g->setTextMatrix(0, c, heads[c]);
        g->setFixedAlignment(c, FlexGrid::flexAlignCenterCenter);
        // As wide as the header (the texts below widen it as they need), so that the narrow grids of
        // the lower panels show every column.
        g->setColWidth(c, g->textWidthTwips(heads[c] + QStringLiteral("  ")));
    }
}

// Returns the index of the new row. Callers build the number cell from Rows() before the row
// exists, which gives the same figure: with only the header Rows() is 1, the cell reads 1 and the
// row goes in at 1. Fewer cells than columns leave the rest to the caller, as in saveType.
int AppendRow(FlexGrid* g, const QStringList& cells)
{
    const int r = g->Rows();
    g->setRows(r + 1);
    for (int c = 0; c < cells.size(); ++c)
        g->setTextMatrix(r, c, cells[c]);
    return r;
}

} // namespace

// The order of the builders matters: buildPickers connects buttons that buildTypeBand makes
// through the two frame builders, so it has to come later. No data is read here; that waits for
// Form_Activate.
frm工资单类别设置::frm工资单类别设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm工资单类别设置"));
    setWindowTitle(QStringLiteral("工资单类别设置"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QHBoxLayout;
    title->addWidget(new QLabel(QStringLiteral("工资单类别设置"), this), 1);
    Command20 = Make::Button(this, "Command20", QStringLiteral("退出"));
    title->addWidget(Command20);
    layout->addLayout(title);
    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setSelectionMode(FlexGrid::flexSelectionByRow);
    layout->addWidget(MSFlexGrid1, 1);
    buildTypeBand(layout);
    buildScopePanel();
    buildPickers();
    connect(Command20, &QPushButton::clicked, this, [this] { CloseScreen(this); });
}

void frm工资单类别设置::buildTypeBand(QVBoxLayout* layout)
{
    auto* band = new QHBoxLayout;
    auto* own = new QGridLayout;
    auto* label2 = new QLabel(QStringLiteral("工资类别设置请按对应工资处理人进行设置。如某个服务中心的人员只做该服务中心的人员工资，则就要设置一个工资单类别。"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setWordWrap(true);
    label2->setMinimumWidth(120);
    own->addWidget(label2, 0, 0, 1, 4);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    // The code can be typed only while a new type is entered; chooseType locks it again.
    Text1->setReadOnly(true);
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text3 = Make::MultiLine(this, QStringLiteral("Text3"));
    Text3->setMaximumHeight(60);
    for (QWidget* box : {static_cast<QWidget*>(Text1), static_cast<QWidget*>(Text2), static_cast<QWidget*>(Text3)})
        box->setMinimumWidth(80);
    DTPicker1 = new QDateEdit(this);
    DTPicker1->setObjectName(QStringLiteral("DTPicker1"));
    DTPicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    own->addWidget(new QLabel(QStringLiteral("工资单类别编号"), this), 1, 0);
    own->addWidget(Text1, 1, 1);
    own->addWidget(new QLabel(QStringLiteral("工资单类别名称"), this), 2, 0);
    own->addWidget(Text2, 2, 1);
    own->addWidget(new QLabel(QStringLiteral("工资单类别说明"), this), 3, 0);
    own->addWidget(Text3, 3, 1);
    own->addWidget(new QLabel(QStringLiteral("开始执行日期"), this), 4, 0);
    own->addWidget(DTPicker1, 4, 1);
    Command1 = Make::Button(this, "Command1", QStringLiteral("新增"));
    Command2 = Make::Button(this, "Command2", QStringLiteral("保存"));
    Command3 = Make::Button(this, "Command3", QStringLiteral("终止"));
    Command4 = Make::Button(this, "Command4", QStringLiteral("删除"));
    Command21 = Make::Button(this, "Command21", QStringLiteral("覆盖部门范围及员工类别设置"));
    auto* buttons = new QGridLayout;
    // Two buttons to a row: the third, with at = 2, lands in row 1, column 0.
    int at = 0;
    for (QPushButton* b : {Command1, Command2, Command3, Command4}) {
        buttons->addWidget(b, at / 2, at % 2);
        ++at;
    }
    own->addLayout(buttons, 5, 0, 1, 2);
    own->addWidget(Command21, 6, 0, 1, 2);
    // Without a chosen type there is nothing to save, end, delete or give a scope; chooseType
    // turns these on.
    for (QPushButton* b : {Command2, Command3, Command4, Command21})
        b->setEnabled(false);
    band->addLayout(own, 1);
    // These two calls create Frame2 and Frame3, so they must run before the layout takes the
    // frames.
    buildClerkFrame();
    buildPathFrame();
    band->addWidget(Frame2, 1);
    band->addWidget(Frame3, 1);
    layout->addLayout(band);

    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { chooseType(MSFlexGrid1->Row()); });
    connect(Command1, &QPushButton::clicked, this, [this] { newOrCancel(); });
    connect(Command2, &QPushButton::clicked, this, [this] { saveType(); });
    connect(Command3, &QPushButton::clicked, this, [this] { endType(); });
    connect(Command4, &QPushButton::clicked, this, [this] { deleteType(); });
    connect(Command21, &QPushButton::clicked, this, [this] { openScope(); });
}

// Picture3 is in no layout: it floats over the form, gets its size here and is placed by openScope
// each time. It starts hidden, and openScope takes that as the sign that the scope must be loaded.
void frm工资单类别设置::buildScopePanel()
{
    Picture3 = new QFrame(this);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture3->setFrameShape(QFrame::Box);
    Picture3->setAutoFillBackground(true);
    auto* grid = new QGridLayout(Picture3);
    grid->addWidget(new QLabel(QStringLiteral("覆盖部门范围及员工类别设置"), Picture3), 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("职能部门"), Picture3), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("员工类别"), Picture3), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("岗位类别"), Picture3), 1, 2);
    TreeView2 = new QTreeWidget(Picture3);
    TreeView2->setObjectName(QStringLiteral("TreeView2"));
    TreeView2->setHeaderHidden(true);
    grid->addWidget(TreeView2, 2, 0, 2, 1);
    Check1 = new QCheckBox(QStringLiteral("全部"), Picture3);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check2 = new QCheckBox(QStringLiteral("全部"), Picture3);
    Check2->setObjectName(QStringLiteral("Check2"));
    grid->addWidget(Check1, 2, 1);
    grid->addWidget(Check2, 2, 2);
    List2 = new QListWidget(Picture3);
    List2->setObjectName(QStringLiteral("List2"));
    List3 = new QListWidget(Picture3);
    List3->setObjectName(QStringLiteral("List3"));
    grid->addWidget(List2, 3, 1);
    grid->addWidget(List3, 3, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Command22 = Make::Button(Picture3, "Command22", QStringLiteral("确定"));
    Command23 = Make::Button(Picture3, "Command23", QStringLiteral("关闭"));
    buttons->addWidget(Command22);
    buttons->addWidget(Command23);
    grid->addLayout(buttons, 4, 0, 1, 3);
    Picture3->resize(720, 420);
    Picture3->hide();
    CascadeTicks(TreeView2);
    // The two 全部 boxes push their state onto a whole list. They listen to clicked, which a
    // setChecked in code does not raise; ticking single entries does not change the box.
    auto tickAll = [](QListWidget* list, bool on) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    };
    connect(Check1, &QCheckBox::clicked, this, [this, tickAll](bool on) { tickAll(List2, on); });
    connect(Check2, &QCheckBox::clicked, this, [this, tickAll](bool on) { tickAll(List3, on); });
    connect(Command22, &QPushButton::clicked, this, [this] { saveScope(); });
    // Closing writes nothing, and the next openScope reads the stored scope again, so unsaved
    // ticks are gone.
    connect(Command23, &QPushButton::clicked, this, [this] { Picture3->hide(); });
    TakeKeysWhileShown(Picture3, [this] { Command23->click(); });
}

// The text boxes are read-only: values arrive through the pickers or a chosen row, and the codes
// behind them go to clerkDept_, clerkPost_ and clerkStaff_. Box and code must be set together,
// since saveClerk checks the boxes but stores the codes.
void frm工资单类别设置::buildClerkFrame()
{
    Frame2 = new QGroupBox(QStringLiteral("对应工资事务处理人设置"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* grid = new QGridLayout(Frame2);
    MSFlexGrid3 = new FlexGrid(Frame2);
    MSFlexGrid3->setObjectName(QStringLiteral("MSFlexGrid3"));
    Headers(MSFlexGrid3, {QStringLiteral("序"), QStringLiteral("部门"), QStringLiteral("姓名"), QStringLiteral("开始日期"),
                          QStringLiteral("终止日期"), QString(), QString(), QString()});
    // Columns 5 to 7 carry the department code, post code and id of the clerk out of sight;
    // chooseClerk reads the two codes back from there.
    for (int c = 5; c < 8; ++c)
        MSFlexGrid3->setColWidth(c, 0);
    grid->addWidget(MSFlexGrid3, 0, 0, 1, 3);
    Text4 = Make::ReadOnlyEdit(Frame2, "Text4");
    Text5 = Make::ReadOnlyEdit(Frame2, "Text5");
    Text6 = Make::ReadOnlyEdit(Frame2, "Text6");
    Text7 = Make::ReadOnlyEdit(Frame2, "Text7");
    Command12 = Make::Button(Frame2, "Command12", QStringLiteral("…"));
    Command13 = Make::Button(Frame2, "Command13", QStringLiteral("…"));
    Command24 = Make::Button(Frame2, "Command24", QStringLiteral("…"));
    // The person has no button because the name comes with the chosen post. The buttons stay
    // hidden until newClerk shows them. Starting at 1, below the grid, the four rows leave r at 5
    // for the button block.
    const std::tuple<const char*, QLineEdit*, QPushButton*> rows[] = {
        {"对应部门", Text4, Command12}, {"对应岗位", Text5, Command13}, {"人员姓名", Text6, nullptr}, {"开始日期", Text7, Command24}};
    int r = 1;
    for (const auto& [label, box, button] : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), Frame2), r, 0);
        grid->addWidget(box, r, 1);
        if (button) {
            grid->addWidget(button, r, 2);
            button->hide();
        }
        ++r;
    }
    Command5 = Make::Button(Frame2, "Command5", QStringLiteral("新增人员"));
    Command6 = Make::Button(Frame2, "Command6", QStringLiteral("保存"));
    Command25 = Make::Button(Frame2, "Command25", QStringLiteral("终止"));
    Command7 = Make::Button(Frame2, "Command7", QStringLiteral("删除"));
    auto* buttons = new QGridLayout;
    int at = 0;
    for (QPushButton* b : {Command5, Command6, Command25, Command7}) {
        buttons->addWidget(b, at / 2, at % 2);
        ++at;
    }
    grid->addLayout(buttons, r, 0, 1, 3);
    Frame2->setEnabled(false);
    connect(MSFlexGrid3, &FlexGrid::Click, this, [this] { chooseClerk(MSFlexGrid3->Row()); });
    connect(Command5, &QPushButton::clicked, this, [this] { newClerk(); });
    connect(Command6, &QPushButton::clicked, this, [this] { saveClerk(); });
    connect(Command25, &QPushButton::clicked, this, [this] { endClerk(); });
    connect(Command7, &QPushButton::clicked, this, [this] { deleteClerk(); });
}

// The picker buttons here are visible from the start, unlike the clerk's, because saveStep handles
// a change to the chosen step as well as a new one.
void frm工资单类别设置::buildPathFrame()
{
    Frame3 = new QGroupBox(QStringLiteral("对应工资审批路径设置"), this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    auto* grid = new QGridLayout(Frame3);
    MSFlexGrid2 = new FlexGrid(Frame3);
    MSFlexGrid2->setObjectName(QStringLiteral("MSFlexGrid2"));
    Headers(MSFlexGrid2, {QStringLiteral("序"), QStringLiteral("部门"), QStringLiteral("岗位"), QString()});
    MSFlexGrid2->setColWidth(3, 0);
    grid->addWidget(MSFlexGrid2, 0, 0, 1, 3);
    Text9 = Make::ReadOnlyEdit(Frame3, "Text9");
    Text8 = Make::ReadOnlyEdit(Frame3, "Text8");
    Command14 = Make::Button(Frame3, "Command14", QStringLiteral("…"));
    Command15 = Make::Button(Frame3, "Command15", QStringLiteral("…"));
    grid->addWidget(new QLabel(QStringLiteral("对应部门"), Frame3), 1, 0);
    grid->addWidget(Text9, 1, 1);
    grid->addWidget(Command14, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("对应岗位"), Frame3), 2, 0);
    grid->addWidget(Text8, 2, 1);
    grid->addWidget(Command15, 2, 2);
    Command10 = Make::Button(Frame3, "Command10", QStringLiteral("添加环节"));
    Command9 = Make::Button(Frame3, "Command9", QStringLiteral("保存"));
    Command8 = Make::Button(Frame3, "Command8", QStringLiteral("删除环节"));
    Command11[0] = Make::Button(Frame3, "Command11_0", QStringLiteral("↑"));
    Command11[1] = Make::Button(Frame3, "Command11_1", QStringLiteral("↓"));
    auto* buttons = new QGridLayout;
    // Three to a row: the arrows are the fourth and fifth buttons, so ↑ falls in row 1, column 0
    // and ↓ beside it.
    int at = 0;
    for (QPushButton* b : {Command10, Command9, Command8, Command11[0], Command11[1]}) {
        buttons->addWidget(b, at / 3, at % 3);
        ++at;
    }
    grid->addLayout(buttons, 3, 0, 1, 3);
    Command9->setEnabled(false);
    Command8->setEnabled(false);
    Frame3->setEnabled(false);
    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { chooseStep(MSFlexGrid2->Row()); });
    connect(Command10, &QPushButton::clicked, this, [this] { addOrCancelStep(); });
    connect(Command9, &QPushButton::clicked, this, [this] { saveStep(); });
    connect(Command8, &QPushButton::clicked, this, [this] { deleteStep(); });
    connect(Command11[0], &QPushButton::clicked, this, [this] { moveStep(true); });
    connect(Command11[1], &QPushButton::clicked, this, [this] { moveStep(false); });
}

// One department tree and one post list serve both the clerk and the path frame. pickerFor_ holds
// the number of the button that opened the picker, and the 确定 handlers use it to decide whose
// fields the choice goes to. postsDept_ names the department whose posts List1 holds, which saves
// reading them again.
void frm工资单类别设置::buildPickers()
{
    // A floating picker: its list above 确定 and 取消, hidden until a button places it.
    auto pickerPanel = [this](const char* name, QWidget* list, QPushButton*& ok, const char* okName, QPushButton*& cancel,
                              const char* cancelName, int height) {
        // ok and cancel are references to the form's own pointers, so the buttons made here end up
        // in members such as Command16 and can be connected further down. The list moves from the
        // form into the panel and hides with it.
        auto* panel = new QFrame(this);
        panel->setObjectName(QString::fromLatin1(name));
        panel->setFrameShape(QFrame::Box);
        panel->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(panel);
        list->setParent(panel);
        layout->addWidget(list);
        auto* buttons = new QHBoxLayout;
        ok = Make::Button(panel, okName, QStringLiteral("确定"));
        cancel = Make::Button(panel, cancelName, QStringLiteral("取消"));
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
        panel->resize(300, height);
        panel->hide();
        return panel;
    };
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    Picture1 = pickerPanel("Picture1", TreeView1, Command16, "Command16", Command17, "Command17", 360);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    Picture2 = pickerPanel("Picture2", List1, Command18, "Command18", Command19, "Command19", 300);

    // The calendar needs no panel with 确定, as a click on a day is already the choice.
    MonthView1 = new QCalendarWidget(this);
    MonthView1->setObjectName(QStringLiteral("MonthView1"));
    MonthView1->hide();

    auto placeAbove = [this](QWidget* panel, QPushButton* button) {
        // Lines up the panel's right edge with the button's and puts its bottom at the button's
        // top. Positions stop at 0: with the button's right edge at 200 and a panel 300 wide, x
        // would be -100 and becomes 0. raise() is needed because the panel overlaps other children
        // of the form.
        const QPoint p = button->mapTo(this, QPoint(button->width(), 0));
        panel->move(std::max(0, p.x() - panel->width()), std::max(0, p.y() - panel->height()));
        panel->raise();
    };
    auto openDepartments = [this, placeAbove](int forButton, QPushButton* button, QLineEdit* box) {
        pickerFor_ = forButton;
        placeAbove(Picture1, button);
        // A second press on the same button closes the picker again. The search compares the whole
        // node text at all depths; a box whose text fits no node leaves the selection as it was.
        Picture1->setVisible(Picture1->isHidden());
        const QList<QTreeWidgetItem*> found = TreeView1->findItems(box->text(), Qt::MatchExactly | Qt::MatchRecursive);
        if (!found.isEmpty()) {
            TreeView1->setCurrentItem(found.first());
            TreeView1->scrollToItem(found.first());
        }
    };
    // The helper is a local variable, gone by the time of the click, so it is captured by copy.
    // The boxes and codes come through this and are read at the click.
    connect(Command12, &QPushButton::clicked, this, [=, this] { openDepartments(12, Command12, Text4); });
    connect(Command14, &QPushButton::clicked, this, [=, this] { openDepartments(14, Command14, Text9); });
    connect(Command17, &QPushButton::clicked, this, [this] { Picture1->hide(); });
    connect(Command16, &QPushButton::clicked, this, [this] {
        const QTreeWidgetItem* node = TreeView1->currentItem();
        if (!node)
            return;
        const QString code = DepartmentCodeOf(node);
        if (pickerFor_ == 12) {
            Text4->setText(node->text(0));
            clerkDept_ = code;
            // The posts are read again only for another department. A post already chosen is then
            // looked for by code; if the department lacks it, the user is told and Command5 gets a
            // caption that newClerk, which tests for 新增人员 alone, treats as a cancel.
            if (code != postsDept_) {
                fillPosts(code);
                // The chosen post must be one of the new department's posts.
                if (!clerkPost_.isEmpty()) {
                    bool found = false;
                    for (int i = 0; i < List1->count() && !found; ++i)
                        found = List1->item(i)->data(kPostCodeRole).toString() == clerkPost_;
                    if (!found) {
                        Dialogs::Message(Text4->text() + QStringLiteral("中无") + Text5->text() +
                                         QStringLiteral("岗位或已经撤销或已被删除，请指定新的岗位"));
                        Command5->setText(QStringLiteral("取消变更"));
                    }
                }
            }
        } else {
            Text9->setText(node->text(0));
            stepDept_ = code;
            if (code != postsDept_)
                fillPosts(code);
        }
        Picture1->hide();
        // An open post picker was set up for the department chosen before, so it closes too.
        Picture2->hide();
    });
    auto openPosts = [this, placeAbove](int forButton, QPushButton* button, const QString& deptText, const QString& dept,
                                        const QString& post, const QString& postText) {
        if (deptText.isEmpty()) {
            Dialogs::Message(QStringLiteral("请先选择部门"));
            Picture2->hide();
            return;
        }
        pickerFor_ = forButton;
        // For the clerk the posts are read again even for the same department, so the holder taken
        // over with the post is the one stored now. A path step keeps no holder and can use the
        // list that is already there.
        if (dept != postsDept_ || forButton == 13)
            fillPosts(dept);
        // No post chosen yet counts as found, so the message comes only for a post that is set but
        // missing from the department.
        bool found = post.isEmpty();
        for (int i = 0; i < List1->count(); ++i)
            if (!post.isEmpty() && List1->item(i)->data(kPostCodeRole).toString() == post) {
                List1->setCurrentRow(i);
                found = true;
            }
        if (!found)
            Dialogs::Message(deptText + QStringLiteral("中无") + postText +
                             QStringLiteral("岗位或已经撤销或已被删除，请指定新的岗位"));
        placeAbove(Picture2, button);
        Picture2->setVisible(Picture2->isHidden());
    };
    connect(Command13, &QPushButton::clicked, this,
            [=, this] { openPosts(13, Command13, Text4->text(), clerkDept_, clerkPost_, Text5->text()); });
    connect(Command15, &QPushButton::clicked, this,
            [=, this] { openPosts(15, Command15, Text9->text(), stepDept_, stepPost_, Text8->text()); });
    connect(Command19, &QPushButton::clicked, this, [this] { Picture2->hide(); });
    connect(Command18, &QPushButton::clicked, this, [this] {
        const QListWidgetItem* entry = List1->currentItem();
        if (!entry)
            return;
        // fillPosts writes the holder in brackets after the post, so the part before the first
        // bracket is the post: "P01 Cashier(1001 Name)" leaves "P01 Cashier".
        const QString text = entry->text().section(u'(', 0, 0);
        if (pickerFor_ == 13) {
            Text5->setText(text);
            clerkPost_ = entry->data(kPostCodeRole).toString();
            // The post brings its holder along. A vacant post gives an empty name and number, and
            // saveClerk then refuses.
            Text6->setText(entry->data(kHolderNameRole).toString());
            clerkStaff_ = entry->data(kHolderNoRole).toString();
        } else {
            Text8->setText(text);
            stepPost_ = entry->data(kPostCodeRole).toString();
        }
        Picture2->hide();
    });
    connect(Command24, &QPushButton::clicked, this, [this] {
        const QPoint p = Command24->mapTo(this, QPoint(Command24->width(), 0));
        // No layout sizes the calendar, so it gets its size here, before the move that reckons
        // with its width and height. Text that is no date leaves the selected day as it was.
        MonthView1->resize(MonthView1->sizeHint());
        MonthView1->move(std::max(0, p.x() - MonthView1->width()), std::max(0, p.y() - MonthView1->height()));
        if (const auto d = ParseTypedDate(Text7->text()))
            MonthView1->setSelectedDate(*d);
        MonthView1->setVisible(MonthView1->isHidden());
        MonthView1->raise();
    });
    connect(MonthView1, &QCalendarWidget::clicked, this, [this](const QDate& d) {
        Text7->setText(d.toString(QStringLiteral("yyyy-MM-dd")));
        MonthView1->hide();
    });
    // Enter on a day raises activated; passing it on as clicked keeps one handler for the choice.
    connect(MonthView1, &QCalendarWidget::activated, this, [this](const QDate& d) { emit MonthView1->clicked(d); });
    // The pickers take the keys while shown; Enter (or a double click) on an item takes it as 确定 does.
    SetClickKind(TreeView1, ClickKind::Acts);
    SetClickKind(List1, ClickKind::Acts);
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, Command16, &QPushButton::click);
    connect(List1, &QListWidget::itemDoubleClicked, Command18, &QPushButton::click);
    TakeKeysWhileShown(Picture1, [this] { Command17->click(); });
    TakeKeysWhileShown(Picture2, [this] { Command19->click(); });
    TakeKeysWhileShown(MonthView1, [this] { MonthView1->hide(); });
}

void frm工资单类别设置::Form_Activate()
{
    MaximiseOnActivation(this);
    if (loaded_)
        return;
    // Set before the loading, so that a later activation, or one that comes while an error message
    // is open, does not load a second time. A failed load is therefore not repeated by this screen
    // object.
    loaded_ = true;
    try {
        Database& db = MainConnection();
        DTPicker1->setDate(GetServerDate().date());
        // One loaded tree fills both widgets: TreeView1 for picking a single department, TreeView2
        // with tick boxes for the scope.
        const DepartmentTree tree = DepartmentTree::Load(db, SiblingOrder::DisplayPosition);
        FillDepartmentTree(TreeView1, tree);
        DepartmentTreeStyle ticks;
        ticks.checkable = true;
        FillDepartmentTree(TreeView2, tree, ticks);
        // kUnpostedScope has no place among the departments, so it gets a root node of its own,
        // recognised by its key and not by its text.
        auto* unposted = new QTreeWidgetItem(TreeView2, QStringList{kUnpostedScope});
        unposted->setData(0, kNodeKeyRole, kUnpostedNodeKey);
        unposted->setCheckState(0, Qt::Unchecked);
        List2->clear();
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT 类别编号, 类别名称 FROM 员工类别 ORDER BY 类别编号"))) {
            auto* item = new QListWidgetItem(r.text(u"类别编号") + u' ' + r.text(u"类别名称"), List2);
            // The visible text joins code and name; the code alone is kept as data for comparing
            // and saving.
            item->setData(kCodeRole, r.text(u"类别编号"));
            item->setCheckState(Qt::Unchecked);
        }
        List3->clear();
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT 岗位类别编号, 岗位类别名称 FROM 岗位类别 ORDER BY 岗位类别编号"))) {
            auto* item = new QListWidgetItem(r.text(u"岗位类别编号") + u' ' + r.text(u"岗位类别名称"), List3);
            item->setData(kCodeRole, r.text(u"岗位类别编号"));
            item->setCheckState(Qt::Unchecked);
        }
        Headers(MSFlexGrid1, {QStringLiteral("序"), QStringLiteral("类别编号"), QStringLiteral("类别名称"), QStringLiteral("说明"),
                              QStringLiteral("开始日期"), QString()});
        // The last column carries the type's id out of sight. The remark gets 3000 twips instead
        // of the width of its short header. ShouLx has to follow Headers, which cuts the grid to
        // its header row.
        MSFlexGrid1->setColWidth(5, 0);
        MSFlexGrid1->setColWidth(3, 3000);
        ShouLx();
    } catch (const std::exception& e) {
        ShowTypeProblem(e);
    }
}

// The mode is kept in the caption of Command1 and nowhere else. Each line that sets the caption
// thus switches saveType between adding and updating, and a change of wording has to be made in
// all of them.
bool frm工资单类别设置::newEntry() const
{
    return Command1->text() == QStringLiteral("取消");
}

// Here any caption other than 添加环节 counts as adding, so a further caption on Command10 would make
// saveStep insert.
bool frm工资单类别设置::stepAdding() const
{
    return Command10->text() != QStringLiteral("添加环节");
}

// Rebuilds the type grid from the types in force and leaves none of them chosen. Exceptions go to
// the caller.
void frm工资单类别设置::ShouLx()
{
    MSFlexGrid1->setRows(1);
    const std::vector<PayslipType> types = PayslipTypesInForce(MainConnection());
    for (const PayslipType& t : types) {
        const int r = AppendRow(MSFlexGrid1, {QString::number(MSFlexGrid1->Rows()), t.code, t.name, t.remark,
                                              t.start.isValid() ? t.start.toString(QStringLiteral("yyyy-MM-dd")) : QString(),
                                              QString::number(t.id)});
        // Row data holds the id as a number; chooseType takes it from here, and endType finds its
        // row by it.
        MSFlexGrid1->setRowData(r, t.id);
        MSFlexGrid1->setColAlignment(0, FlexGrid::flexAlignCenterCenter);
    }
    // With no type to choose, the screen goes straight to the entry of a new one, with the
    // caption, open code box and save button that newOrCancel sets.
    if (types.empty()) {
        Text1->setReadOnly(false);
        Command1->setText(QStringLiteral("取消"));
        Command2->setEnabled(true);
    }
    Frame2->setEnabled(false);
    Frame3->setEnabled(false);
    Command3->setEnabled(false);
    Command4->setEnabled(false);
}

// Makes a grid row the current type and refills what depends on it. The step buttons are reset
// before the row is checked, so a row out of range ends an unfinished step entry but leaves the
// chosen type as it was.
void frm工资单类别设置::chooseType(int row)
{
    Command10->setText(QStringLiteral("添加环节"));
    Command9->setEnabled(false);
    Command8->setEnabled(false);
    if (row < 1 || row >= MSFlexGrid1->Rows())
        return;
    Text1->setReadOnly(true);
    typeId_ = MSFlexGrid1->RowData(row);
    typeCode_ = MSFlexGrid1->TextMatrix(row, 1);
    Text1->setText(typeCode_);
    Text2->setText(MSFlexGrid1->TextMatrix(row, 2));
    Text3->setPlainText(MSFlexGrid1->TextMatrix(row, 3));
    // The type as the grid shows it, without later edits in the boxes; saveType hands it to
    // UpdatePayslipType beside the new values. If the date cell does not parse, start stays an
    // invalid date.
    shownType_ = PayslipType{typeId_, typeCode_, MSFlexGrid1->TextMatrix(row, 2), MSFlexGrid1->TextMatrix(row, 3), {}, {}};
    if (const auto d = ParseTypedDate(MSFlexGrid1->TextMatrix(row, 4))) {
        DTPicker1->setDate(*d);
        shownType_.start = *d;
    }
    for (QPushButton* b : {Command3, Command4, Command21, Command2})
        b->setEnabled(true);
    // With this caption newEntry() is false, so the next save updates this type.
    Command1->setText(QStringLiteral("新增"));
    MSFlexGrid1->setRow(row);
    try {
        // typeCode_ has to be set by now, because 显示历史 reads the clerks by it. An exception there
        // skips the path as well, while the type itself stays chosen.
        显示历史();
        Frame2->setEnabled(true);
        ShouLJ(typeCode_);
        Frame3->setEnabled(true);
    } catch (const std::exception& e) {
        ShowTypeProblem(e);
    }
}

// One button both starts an entry and cancels it; newEntry() tells which is due.
void frm工资单类别设置::newOrCancel()
{
    if (!newEntry()) {
        Command1->setText(QStringLiteral("取消"));
        Text1->setReadOnly(false);
        Command2->setEnabled(true);
        for (QPushButton* b : {Command3, Command4, Command21})
            b->setEnabled(false);
        Frame2->setEnabled(false);
        Frame3->setEnabled(false);
        MSFlexGrid3->setRows(1);
        MSFlexGrid2->setRows(1);
        Text1->clear();
        Text2->clear();
        Text3->clear();
        // Id 0 makes endType and openScope return at once. The grid's current row is left alone,
        // so a cancel can go back to the type chosen before.
        typeId_ = 0;
        typeCode_.clear();
        try {
            DTPicker1->setDate(GetServerDate().date());
        } catch (const std::exception& e) {
            ShowTypeProblem(e);
        }
        return;
    }
    // With only the header there is no type to return to, so the entry mode stays on.
    if (MSFlexGrid1->Rows() <= 1) {
        Command10->setText(QStringLiteral("添加环节"));
        return;
    }
    // Without a current data row the last one is taken: Row() 0 and Rows() 4 give row 3.
    // chooseType then reloads the fields, which drops what was typed, and ends the entry mode.
    const int row = MSFlexGrid1->Row() >= 1 ? MSFlexGrid1->Row() : MSFlexGrid1->Rows() - 1;
    chooseType(row);
}

// Checks, stores, then brings the grid and the members into line with what the database call
// returned. A failure returns before either is touched, so the typed values stay for another try.
void frm工资单类别设置::saveType()
{
    if (Text1->text().isEmpty()) {
        Dialogs::Message(QStringLiteral("请输入编号"));
        Text1->setFocus();
        return;
    }
    if (Text2->text().isEmpty()) {
        Dialogs::Message(QStringLiteral("请输入名称"));
        Text2->setFocus();
        return;
    }
    const bool adding = newEntry();
    PayslipType saved;
    try {
        Database& db = MainConnection();
        saved = adding ? AddPayslipType(db, Text1->text(), Text2->text(), Text3->toPlainText(), DTPicker1->date())
                       : UpdatePayslipType(db, shownType_, Text2->text(), Text3->toPlainText(), DTPicker1->date());
    } catch (const std::exception& e) {
        ShowTypeProblem(e);
        return;
    }
    int row = MSFlexGrid1->Row();
    // A new row gets only its number here; the loop below fills columns 1 to 5 for new and changed
    // types alike, so cells[0], the code, goes to column 1. For a change, row is the one
    // chooseType made current.
    if (adding) {
        row = AppendRow(MSFlexGrid1, {QString::number(MSFlexGrid1->Rows())});
    }
    const QStringList cells = {saved.code, saved.name, saved.remark, saved.start.toString(QStringLiteral("yyyy-MM-dd")),
                               QString::number(saved.id)};
    for (int c = 0; c < cells.size(); ++c)
        MSFlexGrid1->setTextMatrix(row, c + 1, cells[c]);
    MSFlexGrid1->setRowData(row, saved.id);
    MSFlexGrid1->setRow(row);
    // The stored values become the new starting point, so a second save of the same type hands
    // UpdatePayslipType the state just written.
    typeId_ = saved.id;
    typeCode_ = saved.code;
    shownType_ = saved;
    Command21->setEnabled(true);
    if (adding) {
        Frame2->setEnabled(true);
        Frame3->setEnabled(true);
        Command1->setText(QStringLiteral("新增"));
        Text1->setReadOnly(true);
        // Both lists are still empty from the start of the entry and are now read for the new
        // code. For a type without steps ShouLJ opens the entry of a first one.
        try {
            显示历史();
            ShouLJ(typeCode_);
        } catch (const std::exception& e) {
            ShowTypeProblem(e);
        }
    }
}

// Clears the fields and turns off what acts on a type. The caption of Command1, the lock on Text1
// and the grid's current row are left to endType, as they depend on whether types remain.
void frm工资单类别设置::resetTypeBand()
{
    Text1->clear();
    Text2->clear();
    Text3->clear();
    typeId_ = 0;
    typeCode_.clear();
    for (QPushButton* b : {Command2, Command3, Command4, Command21})
        b->setEnabled(false);
    Frame2->setEnabled(false);
    Frame3->setEnabled(false);
    MSFlexGrid3->setRows(1);
    MSFlexGrid2->setRows(1);
}

void frm工资单类别设置::endType()
{
    if (!typeId_)
        return;
    const QString code = typeCode_;
    if (Dialogs::Message(QStringLiteral("是否要终止") + code + QStringLiteral("工资单类型？"), MsgButtons::YesNo) != MsgResult::Yes)
        return;
    try {
        // The end date is the server's day, so the clock of the workstation plays no part.
        EndPayslipType(MainConnection(), typeId_, GetServerDate().date());
    } catch (const std::exception& e) {
        ShowTypeProblem(e);
        return;
    }
    // The row is found by id. The loop has to stop after the removal, because the rows below move
    // up.
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        if (MSFlexGrid1->RowData(r) == typeId_) {
            MSFlexGrid1->RemoveItem(r);
            break;
        }
    // Closes the gap in the numbers: when row 2 of 3 goes, the old number 3 becomes 2, and each
    // number equals its row index again.
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        MSFlexGrid1->setTextMatrix(r, 0, QString::number(r));
    // Nothing stays shown or chosen of the ended type.
    resetTypeBand();
    // Row 0 is the header, so no type counts as current; newOrCancel falls back to the last row in
    // this state.
    MSFlexGrid1->setRow(0);
    Command1->setText(QStringLiteral("新增"));
    Text1->setReadOnly(true);
    // The last type has gone, so the screen takes the state ShouLx gives an empty list.
    if (MSFlexGrid1->Rows() <= 1) {
        Command1->setText(QStringLiteral("取消"));
        Text1->setReadOnly(false);
        Command2->setEnabled(true);
    }
}

// A Yes only brings up the text that PayslipTypeDeleteRefusal returns for the code; the grid, the
// fields and the chosen type are not changed here.
void frm工资单类别设置::deleteType()
{
    const QString code = Text1->text();
    if (Dialogs::Message(QStringLiteral("是否要删除") + code + QStringLiteral("工资单类型？"), MsgButtons::YesNo) != MsgResult::Yes)
        return;
    Dialogs::Message(PayslipTypeDeleteRefusal(code));
}

void frm工资单类别设置::openScope()
{
    if (!typeId_)
        return;
    // Centres the panel over the type grid in form coordinates: a grid at x 10 and 1000 wide gives
    // the 720 wide panel 140 + 10 = 150. Over a narrower grid the panel starts at the grid's own
    // x.
    Picture3->move(std::max(0, (MSFlexGrid1->width() - Picture3->width()) / 2) + MSFlexGrid1->x(),
                   MSFlexGrid1->y() + std::max(0, (MSFlexGrid1->height() - Picture3->height()) / 2));
    Picture3->raise();
    // When the panel is already open, raising it is enough; loading again would wipe ticks not yet
    // saved.
    if (!Picture3->isHidden())
        return;
    // Fixed at the opening: if another type is chosen while the panel is up, saveScope still
    // writes to the type the ticks were read for. openedScope_ keeps the scope as read, to be
    // passed along with the new one.
    scopeType_ = typeCode_;
    PayslipTypeScope scope;
    try {
        scope = ReadPayslipTypeScope(MainConnection(), scopeType_);
        openedScope_ = scope;
    } catch (const std::exception& e) {
        ShowTypeProblem(e);
        return;
    }
    // Orphans shown before: a stored department the tree lacks gets a root node of its own.
    for (int i = TreeView2->topLevelItemCount() - 1; i >= 0; --i)
        if (TreeView2->topLevelItem(i)->data(0, kNodeKeyRole).toString().startsWith(QStringLiteral("$?")))
            delete TreeView2->takeTopLevelItem(i);
    // Nodes start unticked, uncoloured and closed, so nothing carries over from the type opened
    // before.
    QTreeWidgetItemIterator it(TreeView2);
    for (; *it; ++it) {
        (*it)->setCheckState(0, Qt::Unchecked);
        (*it)->setBackground(0, QBrush());
        (*it)->setExpanded(false);
    }
    // The colour marks the departments that are stored, so they can still be told from those
    // ticked since.
    const QColor stored(249, 213, 227);
    for (const QString& dept : scope.departments) {
        QTreeWidgetItem* node = nullptr;
        if (dept == kUnpostedScope) {
            for (int i = 0; i < TreeView2->topLevelItemCount() && !node; ++i)
                if (TreeView2->topLevelItem(i)->data(0, kNodeKeyRole).toString() == kUnpostedNodeKey)
                    node = TreeView2->topLevelItem(i);
        } else {
            node = FindDepartmentNode(TreeView2, dept);
        }
        if (!node) {
            // The name is looked up because a department may be on file although the tree leaves
            // it out. The node keeps the code behind the "$?" mark and saveScope writes it back,
            // so a save does not drop a department only because the tree lacks it.
            const QString name = TextOf(MainConnection().scalar(
                QStringLiteral("SELECT 职能部门名称 FROM 职能部门new WHERE 职能部门编号 = ?"), {dept}));
            node = new QTreeWidgetItem(TreeView2, QStringList{dept + u' ' + (name.isEmpty() ? QStringLiteral("（已撤销）") : name)});
            node->setData(0, kNodeKeyRole, QStringLiteral("$?") + dept);
        }
        node->setBackground(0, stored);
        node->setCheckState(0, Qt::Checked);
        TreeView2->scrollToItem(node);
    }
    // Entries are set or cleared by their code in one pass, so these lists need no reset
    // beforehand as the tree does.
    for (QListWidget* list : {List2, List3}) {
        const QStringList& codes = list == List2 ? scope.staffCategories : scope.postCategories;
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(codes.contains(list->item(i)->data(kCodeRole).toString()) ? Qt::Checked : Qt::Unchecked);
    }
    Picture3->show();
}

// Rebuilds the whole scope from the ticks and hands it over with the one read at the opening. On
// an exception the panel stays open with its ticks, so the user can try again.
void frm工资单类别设置::saveScope()
{
    if (scopeType_.isEmpty())
        return;
    PayslipTypeScope scope;
    QTreeWidgetItemIterator it(TreeView2);
    for (; *it; ++it) {
        if ((*it)->checkState(0) != Qt::Checked)
            continue;
        // The key tells three kinds of node apart: the unposted one gives kUnpostedScope, an
        // orphan gives its code without the two-character mark, so "$?0301" becomes "0301", and
        // the rest give the tree's own department code.
        const QString key = (*it)->data(0, kNodeKeyRole).toString();
        if (key == kUnpostedNodeKey)
            scope.departments << kUnpostedScope;
        else if (key.startsWith(QStringLiteral("$?")))
            scope.departments << key.mid(2);
        else
            scope.departments << DepartmentCodeOf(*it);
    }
    for (int i = 0; i < List2->count(); ++i)
        if (List2->item(i)->checkState() == Qt::Checked)
            scope.staffCategories << List2->item(i)->data(kCodeRole).toString();
    for (int i = 0; i < List3->count(); ++i)
        if (List3->item(i)->checkState() == Qt::Checked)
            scope.postCategories << List3->item(i)->data(kCodeRole).toString();
    try {
        SavePayslipTypeScope(MainConnection(), scopeType_, openedScope_, scope);
    } catch (const std::exception& e) {
        ShowTypeProblem(e);
        return;
    }
    Picture3->hide();
}

// Fills List1 with the posts of one department and notes it in postsDept_, by which the pickers
// know whether the list fits. It reports a failed read itself and leaves the list empty, so
// callers go on as with a department without posts.
void frm工资单类别设置::fillPosts(const QString& deptCode)
{
    HourglassCursor wait;
    List1->clear();
    postsDept_ = deptCode;
    std::vector<PostHolderRow> posts;
    try {
        posts = DepartmentPostHolders(MainConnection(), deptCode);
    } catch (const std::exception& e) {
        ShowTypeProblem(e);
        return;
    }
    // Codes compare as text, so "10" comes before "9".
    std::sort(posts.begin(), posts.end(), [](const PostHolderRow& a, const PostHolderRow& b) { return a.postCode < b.postCode; });
    for (const PostHolderRow& p : posts) {
        // The brackets are written even for a vacant post, as in "P01 Cashier()", so cutting at
        // the bracket works for both. Only the label is trimmed; the data keeps the post code as
        // read, and the searches compare it exactly.
        const QString holder = p.staffNo.isEmpty() ? QString() : p.staffNo.trimmed() + u' ' + p.staffName.trimmed();
        auto* item = new QListWidgetItem(p.postCode.trimmed() + u' ' + p.postName.trimmed() + u'(' + holder + u')', List1);
        item->setData(kPostCodeRole, p.postCode);
        item->setData(kHolderNoRole, p.staffNo);
        item->setData(kHolderNameRole, p.staffNo.isEmpty() ? QString() : p.staffName);
    }
}

// Lists the open clerks of typeCode_ and sets the clerk fields back to none chosen; saving, ending
// and deleting a clerk use it to show their result. Exceptions go to the caller, and by then the
// old rows are already gone.
void frm工资单类别设置::显示历史()
{
    MSFlexGrid3->setRows(1);
    for (const PayrollClerk& c : OpenClerksOfType(MainConnection(), typeCode_)) {
        const int r = AppendRow(MSFlexGrid3, {QString::number(MSFlexGrid3->Rows()), c.deptName + u' ' + c.postName,
                                              c.staffName, c.start.toString(QStringLiteral("yyyy-MM-dd")), QString(),
                                              c.deptCode, c.postCode, QString::number(c.id)});
        MSFlexGrid3->setRowData(r, c.id);
    }
    Command5->setText(QStringLiteral("新增人员"));
    for (QPushButton* b : {Command12, Command13, Command24})
        b->hide();
    for (QLineEdit* b : {Text4, Text5, Text6, Text7})
        b->clear();
    // Id 0 makes endClerk and deleteClerk do nothing, and the empty staff number makes saveClerk
    // refuse until a post is picked.
    clerkId_ = 0;
    clerkPost_.clear();
    clerkStaff_.clear();
    for (QPushButton* b : {Command6, Command25, Command7})
        b->setEnabled(false);
}

// Shows a stored clerk for ending or deleting. The pickers and the save go off, because this
// screen adds clerks but does not change them.
void frm工资单类别设置::chooseClerk(int row)
{
    if (row < 1 || row >= MSFlexGrid3->Rows())
        return;
    for (QPushButton* b : {Command12, Command13, Command24})
        b->hide();
    Command6->setEnabled(false);
    Command25->setEnabled(true);
    Command7->setEnabled(true);
    Command5->setText(QStringLiteral("新增人员"));
    clerkDept_ = MSFlexGrid3->TextMatrix(row, 5);
    clerkPost_ = MSFlexGrid3->TextMatrix(row, 6);
    clerkId_ = MSFlexGrid3->RowData(row);
    // A department the tree does not have is shown by its bare code.
    const QTreeWidgetItem* node = FindDepartmentNode(TreeView1, clerkDept_);
    Text4->setText(node ? node->text(0) : clerkDept_);
    fillPosts(clerkDept_);
    // The code stands in until the loop finds the post in the list fillPosts has just read. A post
    // no longer there keeps the bare code and leaves the person empty.
    Text5->setText(clerkPost_);
    Text6->clear();
    for (int i = 0; i < List1->count(); ++i)
        if (List1->item(i)->data(kPostCodeRole).toString() == clerkPost_) {
            Text5->setText(List1->item(i)->text().section(u'(', 0, 0));
            Text6->setText(List1->item(i)->data(kHolderNameRole).toString());
        }
    Text7->setText(MSFlexGrid3->TextMatrix(row, 3));
    MSFlexGrid3->setRow(row);
}

void frm工资单类别设置::newClerk()
{
    if (Command5->text() == QStringLiteral("新增人员")) {
        Command5->setText(QStringLiteral("取消新增"));
        for (QPushButton* b : {Command12, Command13, Command24})
            b->show();
        Command6->setEnabled(true);
        Command25->setEnabled(false);
        Command7->setEnabled(false);
        // Post and person start empty while the department in Text4 and clerkDept_ stays, so a
        // further clerk of the same department needs only a post.
        Text5->clear();
        Text6->clear();
        clerkPost_.clear();
        clerkStaff_.clear();
        try {
            Text7->setText(GetServerDate().date().toString(QStringLiteral("yyyy-MM-dd")));
        } catch (const std::exception& e) {
            ShowTypeProblem(e);
        }
        return;
    }
    // A cancel goes back to the current clerk, or to the first if the header is current. With no
    // clerk listed there is nothing to go back to, and the entry stays open.
    if (MSFlexGrid3->Rows() > 1)
        chooseClerk(MSFlexGrid3->Row() >= 1 ? MSFlexGrid3->Row() : 1);
}

void frm工资单类别设置::saveClerk()
{
    if (Text4->text().isEmpty()) {
        Dialogs::Message(QStringLiteral("请确定处理部门"));
        return;
    }
    if (Text5->text().isEmpty()) {
        Dialogs::Message(QStringLiteral("请确定处理的岗位"));
        return;
    }
    // The name is only for show and the number is what gets stored, so both must be there.
    if (Text6->text().isEmpty() || clerkStaff_.isEmpty()) {
        Dialogs::Message(QStringLiteral("请确定人员"));
        return;
    }
    // The box holds text, so it has to be read back as a date; newClerk and the calendar both
    // write it as yyyy-MM-dd.
    const std::optional<QDate> start = ParseTypedDate(Text7->text());
    if (!start) {
        Dialogs::Message(QStringLiteral("请确定开始日期"));
        return;
    }
    try {
        AddPayrollClerk(MainConnection(), typeCode_, clerkDept_, clerkPost_, clerkStaff_, *start);
        // Runs only after a successful add, so a refused one leaves the entry as filled in.
        显示历史();
    } catch (const std::exception& e) {
        ShowTypeProblem(e);
    }
}

void frm工资单类别设置::endClerk()
{
    if (!clerkId_)
        return;
    if (Dialogs::Message(QStringLiteral("确认要终止") + Text6->text() + QStringLiteral("这个工资事务处理人的处理权限?"),
                         MsgButtons::YesNo) != MsgResult::Yes)
        return;
    try {
        // Ends the clerk as of the server's day. The error is caught here on its own so that the
        // reload below is not skipped.
        EndPayrollClerk(MainConnection(), clerkId_, GetServerDate().date());
    } catch (const std::exception& e) {
        ShowTypeProblem(e);
    }
    try {
        显示历史();  // also after a refusal: the clerks as another workstation left them
    } catch (const std::exception& e) {
        ShowTypeProblem(e);
    }
}

// Works as endClerk does but hands over only the id, with no date. Once the reload has succeeded
// clerkId_ is 0, so a second press does nothing.
void frm工资单类别设置::deleteClerk()
{
    if (!clerkId_)
        return;
    if (Dialogs::Message(QStringLiteral("确认要删除") + Text6->text() + QStringLiteral("这个工资事务处理人?"), MsgButtons::YesNo) !=
        MsgResult::Yes)
        return;
    try {
        DeletePayrollClerk(MainConnection(), clerkId_);
    } catch (const std::exception& e) {
        ShowTypeProblem(e);
    }
    try {
        显示历史();  // also after a refusal: the clerks as another workstation left them
    } catch (const std::exception& e) {
        ShowTypeProblem(e);
    }
}

// Loads the steps in the order PayrollPathSteps gives and numbers them from 1. Exceptions go to
// the caller. While there are steps the caption of Command10 is left alone, so a caller that ends
// an add has to set it back.
void frm工资单类别设置::ShouLJ(const QString& typeCode)
{
    HourglassCursor wait;
    MSFlexGrid2->setRows(1);
    shownSteps_ = PayrollPathSteps(MainConnection(), typeCode);
    for (const PayrollPathStep& s : shownSteps_) {
        // An empty name marks a department or post as withdrawn; the step is still listed, by its
        // code, so that it can be chosen and changed or deleted.
        const QString dept = s.deptName.isEmpty() ? s.deptCode + QStringLiteral(" （已撤销）") : s.deptCode + u' ' + s.deptName;
        const QString post = s.postName.isEmpty() ? s.postCode + QStringLiteral(" （已撤销）") : s.postCode + u' ' + s.postName;
        const int r = AppendRow(MSFlexGrid2, {QString::number(MSFlexGrid2->Rows()), dept, post, QString::number(s.id)});
        MSFlexGrid2->setRowData(r, s.id);
        // Moves the current row along, so the last step is current at the end; saveStep and
        // moveStep then return to the step they worked on.
        MSFlexGrid2->setRow(r);
    }
    // An empty path goes into adding at once: there is no step to delete, and the save is for the
    // first one.
    if (MSFlexGrid2->Rows() <= 1) {
        Command10->setText(QStringLiteral("取消添加"));
        Command8->setEnabled(false);
        Command9->setEnabled(true);
    }
    Frame3->setEnabled(true);
}

// Gives the step as it was when the grid was last filled, without a new read, so saveStep can pass
// the state the user saw beside the new codes.
PayrollPathStep frm工资单类别设置::shownStep(qint64 id) const
{
    for (const PayrollPathStep& s : shownSteps_)
        if (s.id == id)
            return s;
    PayrollPathStep unknown;  // not in the grid: no codes, which no stored step holds
    unknown.id = id;
    return unknown;
}

// The grid joins code and name in one text, so the two codes are taken from the step records by
// id. Choosing a step also ends an add in progress, as it resets the caption that stepAdding()
// reads.
void frm工资单类别设置::chooseStep(int row)
{
    if (row < 1 || row >= MSFlexGrid2->Rows())
        return;
    const qint64 id = MSFlexGrid2->RowData(row);
    for (const PayrollPathStep& s : PayrollPathSteps(MainConnection(), typeCode_))
        if (s.id == id) {
            stepDept_ = s.deptCode;
            stepPost_ = s.postCode;
        }
    Text9->setText(MSFlexGrid2->TextMatrix(row, 1));
    Text8->setText(MSFlexGrid2->TextMatrix(row, 2));
    Command10->setText(QStringLiteral("添加环节"));
    Command8->setEnabled(true);
    MSFlexGrid2->setRow(row);
}

void frm工资单类别设置::addOrCancelStep()
{
    if (!stepAdding()) {
        Command10->setText(QStringLiteral("取消添加"));
        Command8->setEnabled(false);
        Text9->clear();
        Text8->clear();
        // The codes go with the boxes; otherwise those of the step shown before could be saved as
        // the new step's.
        stepDept_.clear();
        stepPost_.clear();
        Command9->setEnabled(true);
        return;
    }
    // A path without steps stays in adding, as there is no step to go back to.
    if (MSFlexGrid2->Rows() <= 1)
        return;
    chooseStep(MSFlexGrid2->Row() >= 1 ? MSFlexGrid2->Row() : 1);
    Command9->setEnabled(false);
}

void frm工资单类别设置::saveStep()
{
    // Asked before ShouLJ runs, which can change the caption. A change, unlike an add, needs a
    // current data row, because the step's id comes from it.
    const bool adding = stepAdding();
    if (!adding && MSFlexGrid2->Row() < 1)
        return;
    // For an add, 0 is a placeholder until AddPayrollPathStep returns the new id. Either way id
    // then names the step to find after the reload.
    qint64 id = adding ? 0 : MSFlexGrid2->RowData(MSFlexGrid2->Row());
    try {
        Database& db = MainConnection();
        if (adding)
            id = AddPayrollPathStep(db, typeCode_, stepDept_, stepPost_, GetServerDate().date());
        else
            ChangePayrollPathStep(db, shownStep(id), stepDept_, stepPost_);
        ShouLJ(typeCode_);
    } catch (const std::exception& e) {
        ShowTypeProblem(e);
        return;
    }
    // The reload left the last step current; this goes back to the saved one by its id.
    for (int r = 1; r < MSFlexGrid2->Rows(); ++r)
        if (MSFlexGrid2->RowData(r) == id)
            MSFlexGrid2->setRow(r);
    Command10->setText(QStringLiteral("添加环节"));
    Command8->setEnabled(true);
    Command9->setEnabled(true);
}

namespace {

// Before a step moves or goes: how many payslips of the type are on their way through the path.
bool ConfirmPathChange(Database& db, const QString& typeCode)
{
    // A count of 0 skips the question, because || stops at a true left side. With 3 payslips the
    // %1 in the text becomes 3, and only a Yes lets the change go on.
    const int n = PayslipsInApproval(db, typeCode);
    return n == 0 || Dialogs::Message(QStringLiteral("该工资单类型有%1张工资单正在审批中，修改审批路径将影响它们的后续审批，是否继续？").arg(n),
                                      MsgButtons::YesNo) == MsgResult::Yes;
}

} // namespace

// Two questions can come: first about payslips under way, then about the step itself, named by its
// row, which is its place in the path. A No to either leaves everything as it is.
void frm工资单类别设置::deleteStep()
{
    const int row = MSFlexGrid2->Row();
    if (row < 1 || row >= MSFlexGrid2->Rows())
        return;
    try {
        Database& db = MainConnection();
        if (!ConfirmPathChange(db, typeCode_))
            return;
        if (Dialogs::Message(QStringLiteral("是否要删除第") + QString::number(row) + QStringLiteral("审批环节？"), MsgButtons::YesNo) !=
            MsgResult::Yes)
            return;
        DeletePayrollPathStep(db, typeCode_, MSFlexGrid2->RowData(row));
        // ShouLJ switches to adding when the last step has gone, and that has to stand, so the
        // former caption is put back only while steps remain.
        const QString adding = Command10->text();
        ShouLJ(typeCode_);
        if (MSFlexGrid2->Rows() > 1)
            Command10->setText(adding);
    } catch (const std::exception& e) {
        ShowTypeProblem(e);
    }
}

void frm工资单类别设置::moveStep(bool up)
{
    const int row = MSFlexGrid2->Row();
    if (row < 1 || row >= MSFlexGrid2->Rows())
        return;
    const int target = up ? row - 1 : row + 1;
    // The first step cannot go up, since row 0 is the header, and the last cannot go down: with
    // Rows() 4, row 3 would need row 4. The step is then only chosen again, without a question.
    if (target < 1 || target >= MSFlexGrid2->Rows()) {
        chooseStep(row);
        return;
    }
    // Kept because the row changes with the move: after the reload the step is found by id and
    // chosen again, so repeated presses carry the same step along.
    const qint64 id = MSFlexGrid2->RowData(row);
    try {
        Database& db = MainConnection();
        if (!ConfirmPathChange(db, typeCode_))
            return;
        MovePayrollPathStep(db, typeCode_, id, up);
        ShouLJ(typeCode_);
    } catch (const std::exception& e) {
        ShowTypeProblem(e);
        return;
    }
    for (int r = 1; r < MSFlexGrid2->Rows(); ++r)
        if (MSFlexGrid2->RowData(r) == id)
            chooseStep(r);
}
