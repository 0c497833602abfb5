/*
 * Shows the employee list of a department tree and starts the actions on the selected employee. A
 * tree click, a search or the company tick box loads rows, and these paths meet in fillStaffGrid,
 * which selects the last row; the row click then moves the tree selection to that row's node and
 * sets the buttons to match. Row actions take a copy of the row from currentEmployee, then write
 * to the database or pass a request to an opener. Other screens report changes through the
 * staffRecord and staffRow methods, which patch the grid in place. Rights and tree are known only
 * after the first Form_Activate.
 */
#include "attendance/screens/ClosedDaysPrompt.h"
#include "staff/screens/browser_screen.h"

#include "staff/browser_actions.h"
#include "staff/browser_lists.h"
#include "staff/screens/screen_parts.h"

#include "output/screens/ExcelExport.h"
#include "output/screens/GridSort.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/GridHelpers.h"
#include "shell/screens/ListHelpers.h"
#include "shell/MenuCommands.h"
#include "shell/screens/TreeHelpers.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"
#include "shell/ClerkUser.h"
#include "shell/screens/StatusBars.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace StaffUi;

namespace {

// Returns a reference to the static pointer, so the constructor and destructor can assign through
// the call. It is null while no browser is registered.
frm员工档案*& openBrowser()
{
    static frm员工档案* browser = nullptr;
    return browser;
}

// Colours keep blue in the high byte and red in the low one: 0xFADAD0 splits into blue FA = 250,
// green DA = 218 and red D0 = 208.
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kAddedRowShade = 0xFADAD0;  // RGB(208, 218, 250)
const QString kSystemTitle = QStringLiteral("系统提示");

} // namespace

// Gives null when no browser is registered, so callers must test the result before using it.
StaffBrowserLink* StaffBrowser()
{
    return openBrowser();
}

// The order matters: connectSignals dereferences widgets that buildUi creates, and Form_Load
// formats grids that must already exist. A browser built later takes over the registration from an
// earlier one.
frm员工档案::frm员工档案(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm员工档案"));
    setWindowTitle(QStringLiteral("员工档案"));
    buildUi();
    connectSignals();
    MaximiseOnActivation(this);
    openBrowser() = this;
    Form_Load();
}

// Clears the registration only if it still points here. If a second browser has registered itself
// in the meantime, destroying this one must not make that one unreachable.
frm员工档案::~frm员工档案()
{
    if (openBrowser() == this)
        openBrowser() = nullptr;
}

// ---------------------------------------------------------------- building the screen

void frm员工档案::buildUi()
{
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 0);

    auto* top = new QHBoxLayout;
    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::Box);
    auto* shapeLayout = new QVBoxLayout(Shape1);
    shapeLayout->setContentsMargins(2, 2, 2, 2);
    TreeView1 = new QTreeWidget(Shape1);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    shapeLayout->addWidget(TreeView1);
    Shape1->setMinimumWidth(200);
    top->addWidget(Shape1, 1);

    panels_ = new QStackedWidget(this);
    // The three panels are pages of one stack, so only one shows at a time. They are built up
    // front because connectSignals reaches widgets on pages that are not yet visible.
    panels_->addWidget(buildStaffFrame());
    panels_->addWidget(buildPendingFrame());
    panels_->addWidget(buildProbationFrame());
    // Frame1 is assigned inside buildStaffFrame, so this line can only come after the pages have
    // been added.
    panels_->setCurrentWidget(Frame1);
    top->addWidget(panels_, 4);
    main->addLayout(top, 1);

    Picture2 = new QWidget(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    auto* bottom = new QHBoxLayout(Picture2);
    bottom->setContentsMargins(0, 2, 0, 2);
    Command29 = Make::Button(Picture2, QStringLiteral("Command29"), QStringLiteral("◀"));
    Command29->setToolTip(QStringLiteral("隐藏部门树"));
    Command28 = Make::Button(Picture2, QStringLiteral("Command28"), QStringLiteral("▶"));
    Command28->setToolTip(QStringLiteral("显示部门树"));
    // The tree starts out shown, so only the hide button is visible. showTree swaps the two
    // buttons, which leaves one of them on screen at a time.
    Command28->setVisible(false);
    Combo6 = new QComboBox(Picture2);
    Combo6->setObjectName(QStringLiteral("Combo6"));
    // The order of these entries is significant: Command3_Click casts the chosen index straight to
    // StaffSearchMode.
    Combo6->addItems(kStaffSearchModes);
    // Index -1 leaves the box empty, so Command3_Click asks for a search mode until the user has
    // picked one.
    Combo6->setCurrentIndex(-1);
    Text1 = new QLineEdit(Picture2);
    Text1->setObjectName(QStringLiteral("Text1"));
    Command3 = Make::Button(Picture2, QStringLiteral("Command3"), QStringLiteral("查询"));
    Command11 = Make::Button(Picture2, QStringLiteral("Command11"), QStringLiteral("新员工录用"));
    Command12 = Make::Button(Picture2, QStringLiteral("Command12"), QStringLiteral("员工录用及信息修正审核情况"));
    Command13 = Make::Button(Picture2, QStringLiteral("Command13"), QStringLiteral("转正员工列表"));
    comClose = Make::Button(Picture2, QStringLiteral("comClose"), QStringLiteral("退出"));
    // Hiring stays off until a node click or the company list turns it on.
    Command11->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{Command29, Command28, Combo6, Text1, Command3})
        bottom->addWidget(w);
    bottom->addStretch(1);
    for (QWidget* w : std::initializer_list<QWidget*>{Command11, Command12, Command13, comClose})
        bottom->addWidget(w);
    main->addWidget(Picture2);

    StatusBar1 = MakeCaptionStatusBar(this);
    main->addWidget(StatusBar1);
}

// Builds the employee page and returns Frame1, which it also stores as a member. The grid takes
// the free width; the resignation and statistics panels beside it have fixed widths and start
// hidden, so they cost no room until opened.
QWidget* frm员工档案::buildStaffFrame()
{
    Frame1 = new QGroupBox(QStringLiteral("员工信息列表"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* v = new QVBoxLayout(Frame1);

    auto* head = new QHBoxLayout;
    head->addStretch(1);
    Check1 = new QCheckBox(QStringLiteral("全公司"), Frame1);
    Check1->setObjectName(QStringLiteral("Check1"));
    head->addWidget(Check1);
    v->addLayout(head);

    auto* middle = new QHBoxLayout;
    MSFlexGrid1 = Make::Grid(Frame1, QStringLiteral("MSFlexGrid1"));
    middle->addWidget(MSFlexGrid1, 1);

    Picture1 = new QFrame(Frame1);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFrameShape(QFrame::Panel);
    auto* resign = new QVBoxLayout(Picture1);
    Label3 = new QLabel(QStringLiteral("离职处理"), Picture1);
    Label3->setObjectName(QStringLiteral("Label3"));
    resign->addWidget(Label3);
    resign->addWidget(new QLabel(QStringLiteral("输入离职日期"), Picture1));
    DTPicker1 = new QDateEdit(Picture1);
    DTPicker1->setObjectName(QStringLiteral("DTPicker1"));
    DTPicker1->setCalendarPopup(true);
    DTPicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    resign->addWidget(DTPicker1);
    resign->addWidget(new QLabel(QStringLiteral("离职类型"), Picture1));
    Combo1 = new QComboBox(Picture1);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    // Editable, because Command6_Click takes the current text and not an index: a leave type
    // missing from the list can be typed in.
    Combo1->setEditable(true);
    resign->addWidget(Combo1);
    resign->addWidget(new QLabel(QStringLiteral("离职说明"), Picture1));
    Text2 = new QLineEdit(Picture1);
    Text2->setObjectName(QStringLiteral("Text2"));
    resign->addWidget(Text2);
    Check2 = new QCheckBox(QStringLiteral("当月仍考勤"), Picture1);
    Check2->setObjectName(QStringLiteral("Check2"));
    // This box and the next start ticked, so attendance and pay go on for the month of leaving
    // unless the user clears them. Command6_Click copies both into the request.
    Check2->setChecked(true);
    Check3 = new QCheckBox(QStringLiteral("当月仍发放工资"), Picture1);
    Check3->setObjectName(QStringLiteral("Check3"));
    Check3->setChecked(true);
    resign->addWidget(Check2);
    resign->addWidget(Check3);
    auto* note = new QLabel(QStringLiteral("说明：如果不勾选当月仍考勤或当月发放工资，则离职的这个月开始不再考勤与发放工资。"),
                            Picture1);
    note->setObjectName(QStringLiteral("Label2"));
    note->setWordWrap(true);
    resign->addWidget(note);
    auto* resignButtons = new QHBoxLayout;
    Command6 = Make::Button(Picture1, QStringLiteral("Command6"), QStringLiteral("确定"));
    Command7 = Make::Button(Picture1, QStringLiteral("Command7"), QStringLiteral("关闭"));
    resignButtons->addWidget(Command6);
    resignButtons->addWidget(Command7);
    resign->addLayout(resignButtons);
    resign->addStretch(1);
    Picture1->setFixedWidth(240);
    // Being hidden also serves as a state: Form_Activate resets the date and the leave type only
    // while this panel is hidden.
    Picture1->setVisible(false);
    middle->addWidget(Picture1);

    Picture4 = new QFrame(Frame1);
    Picture4->setObjectName(QStringLiteral("Picture4"));
    Picture4->setFrameShape(QFrame::Panel);
    auto* stats = new QVBoxLayout(Picture4);
    stats->addWidget(new QLabel(QStringLiteral("部门统计信息"), Picture4));
    List1 = new QListWidget(Picture4);
    List1->setObjectName(QStringLiteral("List1"));
    stats->addWidget(List1);
    Command10 = Make::Button(Picture4, QStringLiteral("Command10"), QStringLiteral("确定"));
    stats->addWidget(Command10);
    Picture4->setFixedWidth(220);
    Picture4->setVisible(false);
    middle->addWidget(Picture4);
    v->addLayout(middle, 1);

    Picture3 = new QWidget(Frame1);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    // Two rows, so that every button stays in reach at 1024 pixels.
    auto* strip = new QGridLayout(Picture3);
    strip->setContentsMargins(0, 0, 0, 0);
    comAdd = Make::Button(Picture3, QStringLiteral("comAdd"), QStringLiteral("新增"));
    Command4 = Make::Button(Picture3, QStringLiteral("Command4"), QStringLiteral("修改/查看"));
    comDel = Make::Button(Picture3, QStringLiteral("comDel"), QStringLiteral("删除"));
    comRG = Make::Button(Picture3, QStringLiteral("comRG"), QStringLiteral("入岗/调岗"));
    comLG = Make::Button(Picture3, QStringLiteral("comLG"), QStringLiteral("离岗"));
    Command5 = Make::Button(Picture3, QStringLiteral("Command5"), QStringLiteral("离职"));
    Command24 = Make::Button(Picture3, QStringLiteral("Command24"), QStringLiteral("撤销离职"));
    Command1 = Make::Button(Picture3, QStringLiteral("Command1"), QStringLiteral("考勤与薪资"));
    Command20 = Make::Button(Picture3, QStringLiteral("Command20"), QStringLiteral("合同信息"));
    Command8 = Make::Button(Picture3, QStringLiteral("Command8"), QStringLiteral("导出EXCEL"));
    Command9 = Make::Button(Picture3, QStringLiteral("Command9"), QStringLiteral("统计信息"));
    // The loop puts seven buttons into columns 0 to 6 and leaves at at 7. Column 7 becomes the
    // stretching gap, and the export and statistics buttons land in columns 8 and 9 of the second
    // row. A button added to the list shifts them along by itself.
    int at = 0;
    for (QPushButton* b : {comAdd, Command4, comDel, comRG, comLG, Command5, Command24})
        strip->addWidget(b, 0, at++);
    strip->addWidget(Command1, 1, 0);
    strip->addWidget(Command20, 1, 1);
    strip->setColumnStretch(at, 1);
    strip->addWidget(Command8, 1, at + 1);
    strip->addWidget(Command9, 1, at + 2);
    v->addWidget(Picture3);

    // Design states.
    for (QPushButton* b : {comAdd, Command4, comRG, comLG, Command5, Command24, Command1})
        b->setEnabled(false);
    comDel->setVisible(false);
    return Frame1;
}

// Handlers are wired once, after the widgets exist. The lambdas capture this, and passing this as
// context object makes Qt drop the connections when the screen is destroyed.
void frm员工档案::connectSignals()
{
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { TreeView1_NodeClick(node); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(MSFlexGrid1, &FlexGrid::DblClick, this, [this] { MSFlexGrid1_DblClick(); });
    // Uses clicked, which a user's click emits but setChecked does not. TreeView1_NodeClick can
    // therefore clear the box without starting Check1_Click.
    connect(Check1, &QCheckBox::clicked, this, [this] { Check1_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    // Enter in the search field arrives even when the search button is disabled, so the button's
    // state is tested here to keep both ways in under the same rule.
    connect(Text1, &QLineEdit::returnPressed, this, [this] {
        if (Command3->isEnabled())
            Command3_Click();
    });
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    connect(Command10, &QPushButton::clicked, this, [this] { Picture4->setVisible(false); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(comAdd, &QPushButton::clicked, this, [this] { comAdd_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(comDel, &QPushButton::clicked, this, [this] { comDel_Click(); });
    connect(comRG, &QPushButton::clicked, this, [this] { comRG_Click(); });
    connect(comLG, &QPushButton::clicked, this, [this] { comLG_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command20, &QPushButton::clicked, this, [this] { Command20_Click(); });
    connect(Command11, &QPushButton::clicked, this, [this] { Command11_Click(); });
    connect(comClose, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(Command5, &QPushButton::clicked, this, [this] { Picture1->setVisible(true); });
    connect(Command7, &QPushButton::clicked, this, [this] { Picture1->setVisible(false); });
    TakeKeysWhileShown(Picture1, [this] { Picture1->setVisible(false); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command24, &QPushButton::clicked, this, [this] { Command24_Click(); });
    connect(Command29, &QPushButton::clicked, this, [this] { showTree(false); });
    connect(Command28, &QPushButton::clicked, this, [this] { showTree(true); });

    connect(Command12, &QPushButton::clicked, this, [this] { Command12_Click(); });
    connect(Command16, &QPushButton::clicked, this, [this] { panels_->setCurrentWidget(Frame1); });
    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { MSFlexGrid2_Click(); });
    connect(Command14, &QPushButton::clicked, this, [this] { Command14_Click(); });
    connect(Command15, &QPushButton::clicked, this, [this] { Command15_Click(); });
    connect(Command17, &QPushButton::clicked, this, [this] { Command17_Click(); });
    connect(Command23, &QPushButton::clicked, this, [this] { Command23_Click(); });
    connect(Label4, &QPushButton::clicked, this, [this] { pendingPages_->setCurrentWidget(MSFlexGrid2); });
    for (int i = 0; i < 2; ++i) {
        // The index is captured by value, since the loop variable is gone by the time a button is
        // pressed.
        connect(Frame4.buttons[i], &QPushButton::clicked, this, [this, i] { Command21_Click(i); });
        connect(Frame5.buttons[i], &QPushButton::clicked, this, [this, i] { Command22_Click(i); });
    }

    connect(Command13, &QPushButton::clicked, this, [this] { Command13_Click(); });
    connect(Command18, &QPushButton::clicked, this, [this] { panels_->setCurrentWidget(Frame1); });
    SetClickKind(MSFlexGrid5, ClickKind::Acts);
    connect(MSFlexGrid5, &FlexGrid::Click, this, [this] { MSFlexGrid5_Click(); });
    // Toggles the calendar. isHidden reports the widget's own hidden flag, so the result does not
    // depend on whether its parent page is on screen.
    connect(Command2, &QPushButton::clicked, this, [this] { MonthView1->setVisible(MonthView1->isHidden()); });
    connect(MonthView1, &QCalendarWidget::clicked, this, [this](const QDate& d) { MonthView1_DateClick(d); });
    connect(Command19, &QPushButton::clicked, this, [this] { Command19_Click(); });
}

void frm员工档案::showTree(bool visible)
{
    Shape1->setVisible(visible);
    Command29->setVisible(visible);
    Command28->setVisible(!visible);
}

// ---------------------------------------------------------------- load and activation

void frm员工档案::Form_Load()
{
    try {
        SetStatusPanel(StatusBar1, 2, u' ' + CurrentDeptName());
        SetStatusPanel(StatusBar1, 4, u' ' + CurrentPostName());

        // The format string goes in before the widths, because the loop below counts back from
        // Cols(). It sets the columns Cols() - 1 down to Cols() - 4 to width 0.
        MSFlexGrid1->setFormatString(kStaffListFormat);
        for (int i = 1; i <= 4; ++i)
            MSFlexGrid1->setColWidth(MSFlexGrid1->Cols() - i, 0);
        MSFlexGrid2->setFormatString(kPendingListFormat);
        MSFlexGrid2->setFixedCols(4);
        // Columns of width 0 take no room on screen, yet their texts stay in the grid for code
        // that needs the keys of a row.
        MSFlexGrid2->setColWidth(PendingCol::Department, 0);
        MSFlexGrid2->setColWidth(PendingCol::StagedId, 0);
        MSFlexGrid5->setFormatString(kProbationListFormat);
        MSFlexGrid5->setColWidth(ProbationCol::RecordId, 0);
        for (FlexGrid* g : {MSFlexGrid3, MSFlexGrid4}) {
            g->setFormatString(kStepListFormat);
            g->setColWidth(StepCol::StepId, 0);
        }
        for (FlexGrid* g : {MSFlexGrid1, MSFlexGrid2, MSFlexGrid3, MSFlexGrid4, MSFlexGrid5}) {
            // One row means the header alone. Row 0 is the header throughout this class, so
            // employees start at row 1 and an empty list has Rows() == 1.
            g->setRows(1);
            for (int c = 0; c < g->Cols(); ++c)
                g->setFixedAlignment(c, FlexGrid::flexAlignCenterCenter);
        }
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void frm员工档案::Form_Activate()
{
    // Guards against re-entry: a message box shown while loading can take and return the focus and
    // so activate this window again. The flag is cleared after the catch block, so a failed load
    // does not block later activations.
    if (property("activating").toBool())
        return;
    setProperty("activating", true);
    try {
        const QDate today = GetServerDate().date();
        Database& db = MainConnection();
        // Rights are determined once and then kept for the life of the screen. If the query
        // throws, rights_ stays empty and the next activation tries again.
        if (!rights_) {
            const BrowserRights r = DetermineClerkBrowserRights(db, CurrentClerkUser());
            rights_ = r;
            SetTag(this, QString::number(static_cast<int>(r)));
            Check1->setVisible(false);
            // The four buttons go off first and wider rights turn some back on: everyone above
            // Department gets Command20, and Hr also gets comAdd, Command1, Command4 and the
            // company tick box.
            setButtons({}, {comAdd, Command1, Command4, Command20});
            if (r != BrowserRights::Department)
                setButtons({Command3, Command20}, {});
            if (r == BrowserRights::Hr) {
                Check1->setVisible(true);
                setButtons({comAdd, Command1, Command4}, {});
            }
        }
        // A tree that failed part-way is built again at the next activation.
        if (!treeBuilt_)
            LoadDepartmentTree();

        // Each activation makes a new sorter, so a sort state held by the previous one is dropped.
        // It covers the columns 1 to Cols() - 2, leaving out the first and the last.
        StaffGridSorter = std::make_unique<cColFlexGridSortColumn>();
        StaffGridSorter->Clear();
        StaffGridSorter->setGrid(MSFlexGrid1);
        for (int c = 1; c <= MSFlexGrid1->Cols() - 2; ++c)
            StaffGridSorter->Add(c, true, FlexGrid::flexSortStringAscending, FlexGrid::flexSortStringDescending);

        // Values typed into the open resignation panel are kept.
        if (Picture1->isHidden()) {
            DTPicker1->setDate(today);
            FillListFromTable(Combo1, QStringLiteral("编辑列表信息"), QStringLiteral("NewAdd_Text"), QStringLiteral("离职类别"));
            // No leave type is preselected, so a resignation does not pick up the first entry of
            // the list by accident.
            Combo1->setCurrentIndex(-1);
        }
        MonthView1->setSelectedDate(today);
        员工审批列表();
        // Ticks and typed values of the probation panel are kept.
        if (!probationRowsTicked())
            转正员工列表();
    } catch (const std::exception& e) {
        ShowError(e);
    }
    setProperty("activating", false);
}

// Enables first and disables second, so a button named in both lists ends up disabled. Buttons in
// neither list keep their state, which lets callers apply small changes on top of earlier ones.
void frm员工档案::setButtons(std::initializer_list<QPushButton*> enabled, std::initializer_list<QPushButton*> disabled)
{
    for (QPushButton* b : enabled)
        b->setEnabled(true);
    for (QPushButton* b : disabled)
        b->setEnabled(false);
}

// Falls back to Department until the first activation has determined the rights, so early calls
// are handled with the restricted view.
BrowserRights frm员工档案::rights() const
{
    return rights_.value_or(BrowserRights::Department);
}

// Callers treat 0 as the level that sees no node for staff without a post and gets resigned staff
// of the user's own department only.
int frm员工档案::rightsNumber() const
{
    return static_cast<int>(rights());
}

// Bundles who is acting, for the delete, resign and revoke calls. The branch comes from tree_, so
// the tree must have been loaded for it to cover the departments below the user's own.
BrowserActor frm员工档案::actor() const
{
    BrowserActor a;
    a.rights = rights();
    a.deptCode = CurrentDeptCode();
    a.deptBranch = tree_.subtree(CurrentDeptCode());
    a.staffNo = CurrentStaffNo();
    return a;
}

// ---------------------------------------------------------------- tree

void frm员工档案::LoadDepartmentTree()
{
    // Clearing first makes a repeated build start from nothing. treeBuilt_ is set on the last line
    // only, so an exception anywhere in between leaves it false.
    TreeView1->clear();
    tree_ = DepartmentTree::Load(MainConnection(), SiblingOrder::LengthThenCode);
    // items runs parallel to the tree entries. A child at index 3 with parent 0 finds items[0]
    // already filled; this needs parents to come before their children, since a null pointer here
    // would create a node attached to no tree.
    std::vector<QTreeWidgetItem*> items(tree_.entries().size(), nullptr);
    for (size_t i = 0; i < tree_.entries().size(); ++i) {
        const DepartmentTreeEntry& e = tree_.entries()[i];
        const DepartmentLink& d = tree_.linkOf(static_cast<int>(i));
        auto* item = e.parent < 0 ? new QTreeWidgetItem(TreeView1)
                                  : new QTreeWidgetItem(items[static_cast<size_t>(e.parent)]);
        // The text is code, space, name, and selectedNode cuts it at the first space to recover
        // the name. A code containing a space would break that split.
        item->setText(0, d.code + u' ' + d.name);
        // The leading $ marks a department key and keeps it apart from the two fixed nodes, whose
        // key is their own text. Code 0102 gets the key $0102.
        SetNodeKey(item, u'$' + d.code);
        items[i] = item;
    }
    auto* resigned = new QTreeWidgetItem(TreeView1, QStringList{kResignedNodeText});
    SetNodeKey(resigned, kResignedNodeText);
    // Only levels above 0 get the node for staff without a post. For the others selectNodeOfRow
    // cannot find it and reports an error for such a row.
    if (rightsNumber() > 0) {
        auto* unposted = new QTreeWidgetItem(TreeView1, QStringList{kUnpostedNodeText});
        SetNodeKey(unposted, kUnpostedNodeText);
    }
    treeBuilt_ = true;
}

// Builds a tree from the departments valid today in two passes: first each one becomes a top-level
// node tagged with its superior's code, then nodes move under their superiors. The list may thus
// come in any order. It adds to whatever the tree already holds, so a caller wanting a fresh tree
// clears it first.
void frm员工档案::部门列表()
{
    // Painting is held back while nodes are added and moved. It is turned on again after the catch
    // block, so an error does not leave the tree frozen.
    TreeView1->setUpdatesEnabled(false);
    try {
        std::vector<QTreeWidgetItem*> added;
        for (const DepartmentListEntry& d : LoadDepartmentsValidOn(MainConnection(), GetServerDate().date())) {
            auto* item = new QTreeWidgetItem(TreeView1, QStringList{d.code + u' ' + d.name});
            SetNodeKey(item, u'$' + d.code);
            SetNodeTag(item, d.superior);
            added.push_back(item);
        }
        // From the last added to the first: each node goes under its superior's node.
        for (auto it = added.rbegin(); it != added.rend(); ++it) {
            QTreeWidgetItem* item = *it;
            // An empty tag means the department has no superior, so its node stays at the top
            // level.
            if (NodeTag(item).isEmpty())
                continue;
            QTreeWidgetItem* superior = FindNodeByKey(TreeView1, u'$' + NodeTag(item));
            if (!superior || superior == item)
                continue;  // a superior not valid today: the node stays at the top level
            // The node must leave the top level before addChild, because Qt does not add an item
            // that already belongs to a tree. Children hung under it earlier move along with it.
            TreeView1->takeTopLevelItem(TreeView1->indexOfTopLevelItem(item));
            superior->addChild(item);
            superior->setExpanded(false);
        }
        if (rightsNumber() > 0) {
            SetNodeKey(new QTreeWidgetItem(TreeView1, QStringList{kUnpostedNodeText}), kUnpostedNodeText);
            SetNodeKey(new QTreeWidgetItem(TreeView1, QStringList{kResignedNodeText}), kResignedNodeText);
        }
    } catch (const std::exception& e) {
        ShowError(e);
    }
    TreeView1->setUpdatesEnabled(true);
}

// Fills one level at a time. A null node loads the top level; for another node its children are
// loaded if its loading placeholder is still there. Nodes made here keep the department code in
// the tag and use the id in the key, unlike the $ keys of LoadDepartmentTree.
void frm员工档案::LoadDepartmentLevel(QTreeWidgetItem* node)
{
    try {
        Database& db = MainConnection();
        if (!node) {
            for (const DepartmentLevelEntry& d : LoadDepartmentsUnder(db, QString())) {
                auto* item = new QTreeWidgetItem(TreeView1, QStringList{d.name});
                SetNodeKey(item, QString::number(d.id) + QStringLiteral(" K"));
                SetNodeTag(item, d.code);
                // The placeholder child lets the node be expanded before its real children are
                // known, and its presence tells the later call that they still have to be loaded.
                AddLoadingPlaceholder(TreeView1, item);
            }
            if (rightsNumber() > 0) {
                SetNodeKey(new QTreeWidgetItem(TreeView1, QStringList{kUnpostedNodeText}), kUnpostedNodeText);
                SetNodeKey(new QTreeWidgetItem(TreeView1, QStringList{kResignedNodeText}), kResignedNodeText);
            }
            return;
        }
        const QString key = NodeKey(node);
        if (key == kUnpostedNodeText || key == kResignedNodeText || !FindLoadingPlaceholder(TreeView1, node, 1))
            return;
        // Only top-level keys end in a space and K: 12 K matches, while 12 CK does not, as a C
        // stands before its K. So a user with Department rights gets the own-department query just
        // below the top level, and the ordinary one further down.
        const bool ownOnly = rights() == BrowserRights::Department && key.endsWith(QStringLiteral(" K"));
        const std::vector<DepartmentLevelEntry> children =
            ownOnly ? LoadDepartmentLevelOf(db, CurrentDeptCode()) : LoadDepartmentsUnder(db, NodeTag(node));
        for (const DepartmentLevelEntry& d : children) {
            auto* item = new QTreeWidgetItem(node, QStringList{d.name});
            SetNodeKey(item, QString::number(d.id) + QStringLiteral(" CK"));
            SetNodeTag(item, d.code);
            AddLoadingPlaceholder(TreeView1, item);
        }
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// Translates the tree's current item into a kind, code and name. Without a current item, or with a
// key that is neither a fixed node nor starts with $, the default node is returned, and handlers
// take Kind::None as no selection.
BrowserNode frm员工档案::selectedNode() const
{
    BrowserNode node;
    const QTreeWidgetItem* item = TreeView1->currentItem();
    if (!item)
        return node;
    const QString key = NodeKey(item);
    if (key == kResignedNodeText) {
        node.kind = BrowserNode::Kind::Resigned;
    } else if (key == kUnpostedNodeText) {
        node.kind = BrowserNode::Kind::Unposted;
    } else if (key.startsWith(u'$')) {
        node.kind = BrowserNode::Kind::Department;
        node.deptCode = key.mid(1);
        // Takes everything after the first space, so spaces inside the name survive: 0102 North
        // Office gives North Office.
        node.deptName = item->text(0).section(u' ', 1);
    }
    return node;
}

// Checks the user's access to the node, sets the buttons for its kind and loads its employees.
// Filling the grid comes last because it runs the row click, which adjusts the buttons again.
void frm员工档案::TreeView1_NodeClick(QTreeWidgetItem* node)
{
    try {
        panels_->setCurrentWidget(Frame1);
        // Leaving the company list must also clear its box, because the statistics and the export
        // title read it to decide whether they mean the company or the selected node.
        Check1->setChecked(false);
        if (!node || !TreeView1->currentItem())
            return;
        const QString key = NodeKey(node);
        const bool resigned = key == kResignedNodeText;

        if (rights() == BrowserRights::Department) {
            const QString own = u'$' + CurrentDeptCode();
            bool inBranch = false;
            // Walks from the clicked node up through its parents. A node passes if it is the
            // user's own department or lies anywhere below it; a sibling or a superior does not.
            for (const QTreeWidgetItem* n = node; n && !inBranch; n = n->parent())
                inBranch = NodeKey(n) == own;
            if (!inBranch) {
                // Empties the list before the refusal is shown, so employees of the node chosen
                // earlier do not stay on screen under the new selection.
                MSFlexGrid1->setRows(1);
                setButtons({}, {Command11, Command14, Command4, comDel, comRG, comLG, Command5, Command12, Command13,
                                Command20});
                // The resigned node is a top-level node and so is outside the user's branch too,
                // but it is let through: its query further down is limited to the user's
                // department.
                if (!resigned) {
                    Dialogs::Message(QStringLiteral("不属于您的部门，无法显示相关人员信息"), MsgButtons::Ok,
                                     MsgIcon::None, Dialogs::ExeTitle());
                    Command24->setEnabled(false);
                    Command24->setVisible(false);
                    return;
                }
                Command24->setEnabled(true);
                Command24->setVisible(true);
            }
        }

        const bool hr = rights() == BrowserRights::Hr;
        Database& db = MainConnection();
        std::vector<StaffListRow> rows;
        if (key == kUnpostedNodeText) {
            if (rightsNumber() == 0)
                return;
            setButtons({Command11, Command14, Command4, comRG, Command5, Command12, Command13}, {comDel, comLG});
            if (hr)
                comAdd->setEnabled(true);
            rows = LoadUnpostedStaff(db);
        } else if (resigned) {
            setButtons({}, {Command11, Command12, Command13, Command14, Command4, Command5, comDel, comRG, comLG});
            if (hr)
                comAdd->setEnabled(true);
            // A department code restricts the list to that department; no value asks for resigned
            // staff without that limit.
            rows = LoadResignedStaff(db, rightsNumber() == 0 ? std::optional<QString>(CurrentDeptCode()) : std::nullopt);
        } else {
            // Moving to a post is off here because it needs an employee; MSFlexGrid1_Click enables
            // it once a row is selected.
            setButtons({Command11, Command14, comLG, Command5, Command12, Command13}, {comRG});
            if (hr)
                setButtons({comAdd, Command4, comDel}, {});
            rows = LoadDepartmentStaff(db, key.mid(1), node->text(0).section(u' ', 1));
        }
        // With rows present this ends in MSFlexGrid1_Click, which sets the row buttons anew. For
        // those buttons the states chosen above last only when the list is empty.
        FillStaffGrid(rows);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// ---------------------------------------------------------------- staff grid

bool frm员工档案::hasStaffRows() const
{
    return MSFlexGrid1->Rows() > 1;
}

// Returns an empty string when no employee row is selected, so the header's texts are never taken
// for data.
QString frm员工档案::staffCell(int col) const
{
    if (!hasStaffRows() || MSFlexGrid1->Row() < 1)
        return {};
    return MSFlexGrid1->TextMatrix(MSFlexGrid1->Row(), col);
}

// Makes the cell texts row by row while filling. The server date is fetched in the prepare step,
// inside the try block of fillStaffGrid, so a failure there is reported like other fill errors.
// Grid row r belongs to rows[r - 1] because row 0 is the header.
void frm员工档案::FillStaffGrid(const std::vector<StaffListRow>& rows)
{
    QDate today;
    fillStaffGrid(
        rows.size(), [&] { today = GetServerDate().date(); },
        [&](int r) { return StaffListCells(rows[static_cast<size_t>(r - 1)], r, today); });
}

// Takes finished texts and moves each list into the grid, so the vector's contents are used up.
// That works only because fillStaffGrid asks for each row once.
void frm员工档案::FillStaffGrid(std::vector<QStringList>&& cells)
{
    fillStaffGrid(cells.size(), {}, [&](int r) { return std::move(cells[static_cast<size_t>(r - 1)]); });
}

// The shared fill behind both overloads. prepare may be empty; cellsOf receives grid rows counted
// from 1 and must return the texts in column order.
void frm员工档案::fillStaffGrid(size_t count, const std::function<void()>& prepare,
                                const std::function<QStringList(int row)>& cellsOf)
{
    HourglassCursor hourglass;
    try {
        // The old rows go before anything can fail, so an error in prepare leaves an empty list
        // and not the employees of an earlier choice.
        MSFlexGrid1->setRows(1);
        MSFlexGrid1->setRowHeightTwips(0, 360);
        // Hidden while it fills, to avoid repainting for each cell. It is shown again after the
        // catch block, so the grid comes back even if filling fails.
        MSFlexGrid1->setVisible(false);
        if (prepare)
            prepare();
        MSFlexGrid1->setRows(static_cast<int>(count) + 1);
        for (int r = 1; r <= static_cast<int>(count); ++r) {
            MSFlexGrid1->setRowTexts(r, cellsOf(r));
            if (r % 2 == 0)
                for (int c = 1; c <= StaffCol::LeaveCategory; ++c)
                    MSFlexGrid1->setCellBackColorAt(r, c, kStripe);
        }
        GrowGridColumns(MSFlexGrid1, this, 1, StaffCol::LeaveCategory, 300);
    } catch (const std::exception& e) {
        ShowError(e);
    }
    MSFlexGrid1->setVisible(true);
    if (hasStaffRows()) {
        // Selects the last row and calls the click handler directly, so that the tree selection
        // and the buttons fit the new list without waiting for the user.
        MSFlexGrid1->setRow(MSFlexGrid1->Rows() - 1);
        MSFlexGrid1_Click();
    }
}

// The running number is plain cell text that travels with its row, so it has to be written again
// after rows are sorted or removed.
void frm员工档案::renumberStaffGrid()
{
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        MSFlexGrid1->setTextMatrix(r, StaffCol::Number, QString::number(r));
}

void frm员工档案::removeStaffRows(const std::function<bool(int row)>& which)
{
    // Goes from the bottom up because RemoveItem shifts the rows below. If rows 3 and 4 both
    // match, going down would remove 3, move 4 into its place and then step past it.
    for (int r = MSFlexGrid1->Rows() - 1; r >= 1; --r)
        if (which(r))
            MSFlexGrid1->RemoveItem(r);
    renumberStaffGrid();
}

// Picks the tree node for a row. A post leads to its department; a row without a post counts as
// resigned if it has a leave category, otherwise as unposted. Throws AppError if the post has no
// department or the tree lacks the node, and leaves the selection as it was.
void frm员工档案::selectNodeOfRow(int row)
{
    const QString post = MSFlexGrid1->TextMatrix(row, StaffCol::PostCode);
    QString key;
    if (!post.isEmpty()) {
        const QString dept = DepartmentOfPost(MainConnection(), post);
        if (dept.isEmpty())
            throw AppError(QStringLiteral("找不到岗位%1所在的部门").arg(post));
        key = u'$' + dept;
    } else if (!MSFlexGrid1->TextMatrix(row, StaffCol::LeaveCategory).isEmpty()) {
        key = kResignedNodeText;
    } else {
        key = kUnpostedNodeText;
    }
    QTreeWidgetItem* node = FindNodeByKey(TreeView1, key);
    if (!node)
        throw AppError(QStringLiteral("部门树中没有节点%1").arg(key));
    // Changing the current item in code does not emit itemClicked, so the list is not reloaded.
    // Without that, filling the grid and selecting the node would trigger each other.
    TreeView1->setCurrentItem(node);
}

void frm员工档案::MSFlexGrid1_Click()
{
    if (!hasStaffRows() || MSFlexGrid1->Row() < 1)
        return;
    try {
        // Must come before selectedNode, which reads the tree: the buttons follow the row's own
        // node and not the one clicked earlier. In a search or company list the two often differ.
        selectNodeOfRow(MSFlexGrid1->Row());
        // The revoke button is turned off first, and only the resigned case below brings it back.
        Command24->setEnabled(false);
        Command24->setVisible(false);
        const BrowserNode node = selectedNode();
        if (node.kind == BrowserNode::Kind::Department)
            setButtons({Command4, Command20, comLG, comRG, Command5}, {comDel});
        else if (node.kind == BrowserNode::Kind::Unposted)
            setButtons({Command4, Command20, comRG, Command5}, {comDel, comLG});
        else if (node.kind == BrowserNode::Kind::Resigned) {
            setButtons({Command4, Command20, Command24}, {comDel, comLG, comRG, Command5});
            Command24->setVisible(true);
        }
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// Sorts, then restores what belongs to the position and not to the employee: the running number
// and the stripes. White is written as well, because a sorted row can bring a stripe from its old
// place.
void frm员工档案::MSFlexGrid1_DblClick()
{
    if (StaffGridSorter)
        StaffGridSorter->Sort();
    renumberStaffGrid();
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        for (int c = 1; c <= StaffCol::EmergencyPhone; ++c)
            MSFlexGrid1->setCellBackColorAt(r, c, r % 2 == 0 ? kStripe : kWhite);
}

// ---------------------------------------------------------------- company list, search, statistics, export

void frm员工档案::Check1_Click()
{
    // Clearing the box leaves the current list alone; only ticking it, with Hr rights, loads the
    // company.
    if (!Check1->isChecked() || rights() != BrowserRights::Hr)
        return;
    try {
        // The whole company: each row's texts made as it is read, the rows themselves never held.
        const QDate today = GetServerDate().date();
        std::vector<QStringList> cells;
        ScanCompanyStaff(MainConnection(), [&](const StaffListRow& row) {
            // The number is taken before the push, so the first row sees an empty vector and gets
            // 0 + 1 = 1.
            cells.push_back(StaffListCells(row, static_cast<int>(cells.size()) + 1, today));
        });
        // Set before the fill, because the fill ends in the row click and that has the last word
        // on the row buttons.
        setButtons({Command11, Command14, Command4, comLG, Command5, Command12, Command13, comAdd}, {comDel, comRG});
        FillStaffGrid(std::move(cells));
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void frm员工档案::Command3_Click()
{
    if (Combo6->currentText().isEmpty()) {
        Dialogs::Message(QStringLiteral("请选择查询方式！"), MsgButtons::Ok, MsgIcon::Information, Dialogs::ExeTitle());
        Combo6->setFocus();
        return;
    }
    const QString value = Text1->text().trimmed();
    if (value.isEmpty()) {
        Dialogs::Message(QStringLiteral("请输入值！"), MsgButtons::Ok, MsgIcon::Information, Dialogs::ExeTitle());
        Text1->setFocus();
        return;
    }
    try {
        StaffSearch search;
        // Clamping keeps the cast within the modes 0 to 3 whatever index the box reports.
        search.mode = static_cast<StaffSearchMode>(std::clamp(Combo6->currentIndex(), 0, 3));
        search.value = value;
        // The user's rights, department and branch travel with the search, so the query has what
        // it needs to limit the result to what this user may see.
        search.rights = rights();
        search.userDept = CurrentDeptCode();
        search.userBranch = tree_.subtree(CurrentDeptCode());
        FillStaffGrid(SearchStaff(MainConnection(), search));
    } catch (const std::exception& e) {
        ShowError(e, Dialogs::ExeTitle());
    }
}

void frm员工档案::Command9_Click()
{
    List1->clear();
    try {
        // No value means the whole company, and that is reached only with the tick box shown and
        // ticked. If the box is hidden, the user's own department is counted; if it is shown but
        // clear, the selected department, and for other nodes nothing happens.
        std::optional<QString> dept;
        if (Check1->isHidden()) {
            dept = CurrentDeptCode();
        } else if (!Check1->isChecked()) {
            const BrowserNode node = selectedNode();
            if (!node.isDepartment())
                return;
            dept = node.deptCode;
        }
        const QStringList lines = StaffStatistics(MainConnection(), dept);
        List1->addItems(lines);
        // The panel opens only when there are lines to show.
        if (List1->count() > 0) {
            Picture4->setVisible(true);
            Picture4->raise();
        }
    } catch (const std::exception& e) {
        ShowError(e, Dialogs::ExeTitle());
    }
}

void frm员工档案::Command8_Click()
{
    try {
        frmToExcel* excel = DefaultInstance<frmToExcel>();
        // The title names what is exported: the company list is not the selected node's.
        const QString source = !Check1->isHidden() && Check1->isChecked() ? Check1->text() : selectedNode().text();
        // With the company list on, the title begins with the tick box's caption and reads
        // 全公司员工名册; otherwise the selected node's text stands in front.
        excel->Config(*MSFlexGrid1, QStringLiteral("员工名册"), source + QStringLiteral("员工名册 "));
        ShowAsOwnWindow(excel);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// ---------------------------------------------------------------- actions that open other screens

std::optional<StaffRowRef> frm员工档案::currentEmployee() const
{
    // Copies the selected row into a StaffRowRef, so handlers can go on using it after the grid
    // has changed. No value means no employee is selected, and handlers then stop.
    if (!hasStaffRows() || MSFlexGrid1->Row() < 1)
        return std::nullopt;
    StaffRowRef ref;
    bool numeric = false;
    // The record id must be a number. An empty or unreadable cell counts as no selection, so no
    // action runs with the id 0 that a failed conversion gives.
    ref.recordId = staffCell(StaffCol::RecordId).toLongLong(&numeric);
    if (!numeric)
        return std::nullopt;
    ref.staffNo = staffCell(StaffCol::StaffNoKey);
    ref.name = staffCell(StaffCol::Name);
    ref.category = staffCell(StaffCol::Category);
    ref.deptName = staffCell(StaffCol::DeptName);
    ref.postCode = staffCell(StaffCol::PostCode);
    ref.postName = staffCell(StaffCol::PostName);
    const QString contract = staffCell(StaffCol::Contract);
    // One cell holds both the contract number and its status, so two helpers split them from the
    // same text.
    ref.contractNo = ContractNoOfCell(contract);
    ref.contractStatus = ContractStatusOfCell(contract);
    // The whole row is kept too, in column order, so cells can be indexed with the StaffCol
    // values.
    for (int c = 0; c < StaffCol::Count; ++c)
        ref.cells << staffCell(c);
    return ref;
}

void frm员工档案::comAdd_Click()
{
    try {
        const BrowserNode node = selectedNode();
        // A node must be selected because it decides whether the new record is entered as staff
        // without a post.
        if (node.kind == BrowserNode::Kind::None) {
            Dialogs::Message(QStringLiteral("请选择对应部门"));
            return;
        }
        if (rights() != BrowserRights::Hr)
            return;
        // An opener that has not been set tests false. The user then gets a notice, and the empty
        // opener is not called.
        if (!BrowserOpeners().recordEditor)
            return ShowNotYetAvailable();
        RecordEditorRequest request;
        request.mode = RecordEditorRequest::Mode::NewByHr;
        request.unposted = node.kind == BrowserNode::Kind::Unposted;
        BrowserOpeners().recordEditor(*this, request);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void frm员工档案::Command4_Click()
{
    try {
        const std::optional<StaffRowRef> row = currentEmployee();
        if (!row)
            return;
        if (!BrowserOpeners().recordEditor)
            return ShowNotYetAvailable();
        RecordEditorRequest request;
        request.recordId = row->recordId;
        request.staffNo = row->staffNo;
        // Hr edits directly and only needs to know whether the employee is unposted. Department
        // users get another mode, and the database is asked whether the record belongs to a
        // category reserved for Hr.
        if (rights() == BrowserRights::Hr) {
            request.mode = RecordEditorRequest::Mode::EditByHr;
            request.unposted = selectedNode().kind == BrowserNode::Kind::Unposted;
        } else {
            request.mode = RecordEditorRequest::Mode::EditByDepartment;
            request.hrOnlyCategory = StaffRecordIsHrOnly(MainConnection(), row->recordId);
        }
        BrowserOpeners().recordEditor(*this, request);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void frm员工档案::comDel_Click()
{
    const std::optional<StaffRowRef> row = currentEmployee();
    if (!row || row->staffNo.isEmpty())
        return;
    try {
        Database& db = MainConnection();
        // An employee who ever held a post cannot be deleted. This is tested before the question,
        // so the user is not asked to confirm something that will be refused.
        if (EverHeldPost(db, row->staffNo)) {
            ShowError(kPlacedCannotDeleteMessage);
            return;
        }
        if (Dialogs::Message(QStringLiteral("确定要删除信息吗？"), MsgButtons::YesNo, MsgIcon::Exclamation, kSystemTitle) !=
            MsgResult::Yes)
            return;
        DeleteStaffRecord(db, *row, actor(), GetServerDate().date());
        const QString id = QString::number(row->recordId);
        // Runs only after the delete succeeded; if it throws, the rows stay. Matching by record id
        // removes every row of the employee, not just the selected one.
        removeStaffRows([&](int r) { return MSFlexGrid1->TextMatrix(r, StaffCol::RecordId) == id; });
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void frm员工档案::comRG_Click()
{
    const std::optional<StaffRowRef> row = currentEmployee();
    if (!row)
        return;
    const BrowserNode node = selectedNode();
    // With Department rights, posting is refused from the unposted and resigned nodes. A
    // department node passes, and so does having no node selected.
    if (!node.isDepartment() && node.kind != BrowserNode::Kind::None && rights() == BrowserRights::Department) {
        Dialogs::Message(QStringLiteral("没有入岗权限！"), MsgButtons::Ok, MsgIcon::Information, Dialogs::ExeTitle());
        return;
    }
    if (!BrowserOpeners().posting)
        return ShowNotYetAvailable();
    BrowserOpeners().posting(*this, PostingRequest{row->recordId, row->staffNo, row->postCode});
}

void frm员工档案::comLG_Click()
{
    if (hasStaffRows() && MSFlexGrid1->Row() >= 1) {
        // Stretches the selection over the full width of the row, so the user sees which employee
        // is about to leave the post.
        MSFlexGrid1->setCol(0);
        MSFlexGrid1->setColSel(MSFlexGrid1->Cols() - 1);
    }
    const std::optional<StaffRowRef> row = currentEmployee();
    if (!row || row->staffNo.isEmpty()) {
        Dialogs::Message(QStringLiteral("没有可以选择的员工信息,请重新选择!"), MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    if (!BrowserOpeners().leavePost)
        return ShowNotYetAvailable();
    BrowserOpeners().leavePost(*this, LeavePostRequest{row->recordId, row->staffNo, row->name, row->postCode,
                                                       row->postName});
}

void frm员工档案::Command1_Click()
{
    const std::optional<StaffRowRef> row = currentEmployee();
    if (!row)
        return;
    if (!BrowserOpeners().paySetup)
        return ShowNotYetAvailable();
    try {
        PaySetupRequest request;
        // Takes the number from the StaffNo column, whereas row->staffNo comes from StaffNoKey.
        request.staffNo = staffCell(StaffCol::StaffNo);
        request.name = row->name;
        request.category = row->category;
        request.deptName = row->deptName;
        request.postName = row->postName;
        request.postCode = row->postCode;
        // The grid holds the post's code and name but not its category, so that is read from the
        // database here.
        request.postCategoryName = PostCategoryNameOfOpenPost(MainConnection(), row->postCode);
        BrowserOpeners().paySetup(*this, request);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void frm员工档案::Command20_Click()
{
    const std::optional<StaffRowRef> row = currentEmployee();
    if (!row)
        return;
    if (!BrowserOpeners().contract)
        return ShowNotYetAvailable();
    ContractRequest request;
    request.recordId = row->recordId;
    request.contractNo = row->contractNo;
    request.status = row->contractStatus;
    request.staffNo = staffCell(StaffCol::StaffNo);
    request.name = row->name;
    request.category = row->category;
    BrowserOpeners().contract(*this, request);
}

void frm员工档案::Command11_Click()
{
    const bool hr = rights() == BrowserRights::Hr;
    // Hr may open the hiring screen without a selected node; other users must choose one first.
    if (!hr && selectedNode().kind == BrowserNode::Kind::None) {
        Dialogs::Message(QStringLiteral("请选择部门"));
        return;
    }
    if (!BrowserOpeners().hireEntry)
        return ShowNotYetAvailable();
    BrowserOpeners().hireEntry(*this, HireEntryRequest{hr, 0});
}

// ---------------------------------------------------------------- resignation

void frm员工档案::Command6_Click()
{
    // The row is copied before the questions, so the employee named in them is the one that gets
    // saved.
    const std::optional<StaffRowRef> row = currentEmployee();
    if (!row)
        return;
    const QDate d = DTPicker1->date();
    // Both questions name the employee, so the user confirms whom he lets go, not just the panel.
    const QString whom = row->staffNo + u' ' + row->name + QStringLiteral(" 在 ") + ListDateText(d) +
                         QStringLiteral(" 做离职处理？");
    // Both questions must be answered with yes, and nothing is written before the second one.
    if (Dialogs::Message(QStringLiteral("是否要将 ") + whom, MsgButtons::YesNo) != MsgResult::Yes)
        return;
    if (Dialogs::Message(QStringLiteral("确认是否要将 ") + whom, MsgButtons::YesNo) != MsgResult::Yes)
        return;
    try {
        ResignationRequest request;
        request.recordId = row->recordId;
        request.rowPost = row->postCode;
        request.date = d;
        request.category = Combo1->currentText().trimmed();
        request.explanation = Text2->text();
        request.attendThisMonth = Check2->isChecked();
        request.payThisMonth = Check3->isChecked();
        // Read once: the trial save and the save after the question stamp the same time.
        const QDateTime now = GetServerDate();
        // The first function finds the closed days the resignation touches, the second saves with
        // the user's consent for them. If the result is false, the list and the open panel stay as
        // they are and the user can change the date.
        if (!SaveAfterClosedDays([&] { return ResignationClosedDays(MainConnection(), row->staffNo, request); },
                                 [&](const ClosedDaysConsent& consent) {
                                     RecordResignation(MainConnection(), request, actor(), now, consent);
                                     return true;
                                 }))
            return;
        // Every post of the employee has ended: none of his rows stays in the list.
        const QString id = QString::number(row->recordId);
        removeStaffRows([&](int r) { return MSFlexGrid1->TextMatrix(r, StaffCol::RecordId) == id; });
        Picture1->setVisible(false);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void frm员工档案::Command24_Click()
{
    const std::optional<StaffRowRef> row = currentEmployee();
    if (!row)
        return;
    try {
        // Read outside the lambda, so that if the save is run again after a question it works with
        // the same date.
        const QDate today = GetServerDate().date();
        if (!SaveWithClosedDays([&](const ClosedDaysConsent& consent) {
                // Passes a pointer to the local copy of the row, which outlives the call because
                // SaveWithClosedDays is finished before row goes out of scope.
                RevokeResignation(MainConnection(), row->recordId, row->name, actor(), &*row, today, consent);
            }))
            return;
    } catch (const AppError& e) {
        Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information);
        return;
    } catch (const std::exception& e) {
        ShowError(e, Dialogs::ExeTitle());
        return;
    }
    // Reloads the list as if the current node had been clicked again, which drops the employee
    // from the resigned list.
    TreeView1_NodeClick(TreeView1->currentItem());
}

// ---------------------------------------------------------------- row updates from other screens

void frm员工档案::staffRecordAdded(qint64 recordId)
{
    try {
        std::optional<StaffListRow> data = LoadStaffRecordRow(MainConnection(), recordId);
        if (!data)
            return;
        // Row 0 is the header, so the old row count is both the index and the running number of
        // the new row: with five employees Rows() is 6, and the new one goes into row 6 as number
        // 6.
        const int row = MSFlexGrid1->Rows();
        MSFlexGrid1->setRows(row + 1);
        QStringList cells = StaffListCells(*data, row, GetServerDate().date());
        // The department column names the node the record was entered under ("未入岗人员" without a post).
        const BrowserNode node = selectedNode();
        if (node.kind != BrowserNode::Kind::None)
            cells[StaffCol::DeptName] = node.isDepartment() ? node.deptName : node.text();
        if (data->postCode.isNull())
            cells[StaffCol::PostName].clear();
        for (int c = 0; c < StaffCol::Count; ++c)
            MSFlexGrid1->setTextMatrix(row, c, cells[c]);
        // Even rows keep this shade only until the next sort, which repaints them in the usual
        // stripe.
        if (row % 2 == 0)
            for (int c = StaffCol::Name; c <= StaffCol::EmergencyPhone; ++c)
                MSFlexGrid1->setCellBackColorAt(row, c, kAddedRowShade);
        GrowGridColumns(MSFlexGrid1, this, 0, StaffCol::EmergencyPhone, 90);
        MSFlexGrid1->setRow(row);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void frm员工档案::staffRecordChanged(qint64 recordId)
{
    try {
        const std::optional<StaffListRow> data = LoadStaffRecordRow(MainConnection(), recordId);
        if (!data)
            return;
        // One set of cells serves several rows, so there is no single row number to pass and 0 is
        // given.
        const QStringList cells = StaffListCells(*data, 0, GetServerDate().date());
        const QString id = QString::number(recordId);
        // The row keeps the department and post under which it lists the employee.
        for (int r = 1; r < MSFlexGrid1->Rows(); ++r) {
            // Goes on through the whole grid after a match, because an employee with several posts
            // has a row for each.
            if (MSFlexGrid1->TextMatrix(r, StaffCol::RecordId) != id)
                continue;
            for (int c = StaffCol::StaffNo; c <= StaffCol::LeaveCategory; ++c)
                MSFlexGrid1->setTextMatrix(r, c, cells[c]);
            // Copied along with the range above because currentEmployee takes the staff number for
            // the row actions from this column.
            MSFlexGrid1->setTextMatrix(r, StaffCol::StaffNoKey, cells[StaffCol::StaffNoKey]);
        }
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// Both the record id and the post must match, so the employee's rows for other posts stay. If he
// is listed under posts A and B, removing A leaves the row for B. An empty code matches a row
// without a post.
void frm员工档案::staffRowRemoved(qint64 recordId, const QString& postCode)
{
    const QString id = QString::number(recordId);
    removeStaffRows([&](int r) {
        return MSFlexGrid1->TextMatrix(r, StaffCol::RecordId) == id &&
               MSFlexGrid1->TextMatrix(r, StaffCol::PostCode) == postCode;
    });
}
