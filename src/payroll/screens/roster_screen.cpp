/*
 * Lets a clerk pick a payslip type, lists the people paid under it, and adds or ends their
 * memberships. Choosing a type loads its scopes, ticks the category boxes and runs the listing,
 * which fills three in-memory lists: roster, newcomers and departed members. The grids are
 * filtered views of those lists, so a department click refilters memory without a new load, and a
 * handler that changes a person has to keep list and grid in step. The marked roster row is shared
 * state: the details button, the stop command and the membership queries start from it. Batch
 * panels come from factories that must be registered before the screen is constructed.
 */
#include "payroll/screens/RosterScreen.h"

#include "organisation/DepartmentTree.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "payroll/PayrollRules.h"
#include "payroll/TaxSettings.h"
#include "attendance/AttendanceSettings.h"
#include "platform/AppError.h"
#include "platform/screens/Colors.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/screens/KeyboardDefaults.h"
#include "platform/TypedText.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/GridHelpers.h"
#include "shell/Rights.h"
#include "shell/screens/WidgetFactory.h"

#include <QHash>
#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QShortcut>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <array>

namespace {

// The node when it is still in the tree, else none: a tree refilled since has deleted it.
QTreeWidgetItem* StillIn(QTreeWidget* tree, QTreeWidgetItem* node)
{
    // The node is compared by address and not dereferenced, so a pointer left over from before a
    // refill can be passed in.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (*it == node)
            return node;
    return nullptr;
}

constexpr std::uint32_t kMarkColour = 0x82C8FF;  // RGB(255, 200, 130) as &H00BBGGRR
const QColor kScopeNodeColour(175, 245, 201);
const QString kNotYetProvided = QStringLiteral("该功能尚未提供");
// The order of these headings fixes the column numbers used as literals below: 3 is the staff
// number, 4 the name, 6 the pay structure, 7 and 8 the two wages. The trailing bar opens one more
// column without a heading, which carries the key. Moving a heading means changing the row
// builders and every reader of those numbers.
const QString kRosterFormat =
    QStringLiteral("<序|<所属部门|<岗位|<员工编号|<员工姓名|^类别|<工资结构|>上年月平均工资|>日工资|^详细|");
const QString kNewFormat =
    QStringLiteral("<序|<所属部门|<岗位|<员工编号|<员工姓名|^类别|岗位情况|代理公司|账号|划账金额|");
const QString kDepartedFormat =
    QStringLiteral("<序|<所属部门|<岗位|<员工编号|<员工姓名|^类别|<工资结构|岗位情况|>上年月平均工资|");
// Each key column is the one after the last heading: ten headings take columns 0 to 9, so the key
// sits in 10; the departed grid has nine headings, so its key sits in 9.
constexpr int kRosterKeyCol = 10;
constexpr int kNewKeyCol = 10;
constexpr int kDepartedKeyCol = 9;
constexpr int kDetailsCol = 9;

// The array lives inside the function so that it is constructed on first use. A registration made
// from another source file during static initialisation therefore finds it ready, whatever the
// initialisation order. The index is the numeric value of RosterBatchPanelKind, so those values
// must stay within 0 to 2.
std::array<RosterBatchPanelFactory, 3>& PanelFactories()
{
    static std::array<RosterBatchPanelFactory, 3> factories;
    return factories;
}

// Builds the hidden frame shared by the newcomer, departed and search panels. The layout comes
// back through the reference, with the caption already in it, so the caller adds its own rows
// below the title. The frame is in no layout of its parent and has to be positioned by hand.
QWidget* FloatingPanel(QWidget* parent, const QString& name, const QString& title, QVBoxLayout*& layout)
{
    auto* p = new QFrame(parent);
    p->setObjectName(name);
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Raised);
    p->setAutoFillBackground(true);
    layout = new QVBoxLayout(p);
    auto* caption = new QLabel(title, p);
    caption->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(caption);
    p->hide();
    return p;
}

QString MoneyCell(const QString& value)
{
    // Blank stays blank, so a wage that is not set does not show as zero. Text that does not parse
    // as a number is shown as it stands; \"1234.5\" parses and is shown with 2 decimals.
    if (value.isEmpty())
        return value;
    const std::optional<double> v = ParseTypedNumber(value);
    return v ? FixedText(*v, 2) : value;
}

QString DateText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// The roster screen's own message for a failed handler.
void ShowRosterError(const AppError& e)
{
    // The dynamic type decides the dialog: a DbError goes to the numbered form, while other
    // application errors show just their text.
    if (dynamic_cast<const DbError*>(&e))
        ShowNumberedError(e, QStringLiteral("提示"));
    else
        Dialogs::Message(e.message());
}

// One row is left because row 0 is the header. The number of people in a grid is therefore Rows()
// - 1 throughout, and a test for Rows() < 2 means that the list is empty.
void ResetGrid(FlexGrid* g)
{
    g->setRows(1);
}

int AppendGridRow(FlexGrid* g, const QStringList& cells, qint64 data)
{
    // The old row count is the index of the new row: with the header alone Rows() is 1, so the
    // first person lands in row 1. The data value is the key by which later handlers find the
    // entry again through RowData.
    const int r = g->Rows();
    g->setRows(r + 1);
    for (int c = 0; c < cells.size(); ++c)
        g->setTextMatrix(r, c, cells[c]);
    g->setRowData(r, data);
    return r;
}

void Renumber(FlexGrid* g, int from)
{
    // Starting at 1 at the lowest keeps the header text of column 0 from being overwritten. After
    // a removal it is enough to pass the removed row, since the rows above it keep their numbers.
    for (int r = std::max(1, from); r < g->Rows(); ++r)
        g->setTextMatrix(r, 0, QString::number(r));
}

// Takes a data row out; the grid keeps its header.
void RemoveGridRow(FlexGrid* g, int row)
{
    // Two rows mean the header and a single person, so taking that person out is the same as
    // emptying the grid.
    if (g->Rows() <= 2)
        ResetGrid(g);
    else
        g->RemoveItem(row);
}

void SetAllTicks(QListWidget* list, bool ticked)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

} // namespace

// Registration has to come before a screen is constructed, because mountBatchPanels reads the
// factories once, in the constructor. Registering the same kind again replaces the earlier factory
// for screens built afterwards.
void SetRosterBatchPanelFactory(RosterBatchPanelKind kind, RosterBatchPanelFactory factory)
{
    PanelFactories()[static_cast<size_t>(kind)] = std::move(factory);
}

// The order matters. The panels must exist before the key handling is attached to them, the style
// is applied once the widgets are there, and Form_Load runs last because it fills the department
// tree, the date fields and a column width of the roster grid.
frm员工工资福利待遇设定::frm员工工资福利待遇设定(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm员工工资福利待遇设定"));
    setWindowTitle(QStringLiteral("员工工资福利待遇设定"));
    resize(1000, 700);
    buildMainPanel();
    buildNewPanel();
    buildDepartedPanel();
    buildSearchPanel();

    Picture3 = new EmployeePayPanel(*this, this);
    Picture3->setAutoFillBackground(true);
    Picture3->resize(900, 600);
    Picture3->hide();
    Picture4 = new PayHistoryPanel(this);
    Picture4->setAutoFillBackground(true);
    Picture4->resize(900, 600);
    Picture4->hide();
    // The pay panel is handed the history panel by pointer, so this has to follow the creation of
    // both. The form is the parent of both and owns them.
    Picture3->historyPanel = Picture4;

    mountBatchPanels();
    // Every panel takes the keys while shown; Esc closes it as its 关闭 does.
    for (QWidget* p : {Picture6, Picture7, Picture11, static_cast<QWidget*>(Picture3), static_cast<QWidget*>(Picture4)})
        TakeKeysWhileShown(p, [p] { p->hide(); });
    for (RosterBatchPanel* p : batchPanels_)
        if (p)
            TakeKeysWhileShown(p, [p] { p->hide(); });
    ApplyFormStyle(this);
    Form_Load();
}

// Nothing is deleted by hand: the widgets and panels have a Qt parent chain that leads to the
// form, and Qt deletes children with their parent.
frm员工工资福利待遇设定::~frm员工工资福利待遇设定() = default;

// Lays out the left column with the two trees and the category filters, and the right column with
// the roster grid and its button bar, then connects the signals. The connections come last because
// their lambdas use widgets created throughout the method.
void frm员工工资福利待遇设定::buildMainPanel()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    outer->addWidget(Picture1);
    auto* main = new QHBoxLayout(Picture1);

    auto* left = new QVBoxLayout;
    auto* heads = new QHBoxLayout;
    typeLabel = new QLabel(QStringLiteral("工资单类别"), Picture1);
    heads->addWidget(typeLabel);
    // Label1(13): a label the clerk clicks to show or hide the department tree.
    auto* deptToggle = Make::Button(Picture1, QStringLiteral("Label1_13"), QStringLiteral("对应部门信息"));
    deptToggle->setFlat(true);
    heads->addWidget(deptToggle);
    left->addLayout(heads);
    TreeView2 = new QTreeWidget(Picture1);
    TreeView2->setObjectName(QStringLiteral("TreeView2"));
    TreeView2->setHeaderHidden(true);
    left->addWidget(TreeView2, 1);
    TreeView1 = new QTreeWidget(Picture1);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    // The two trees share one place in the column. The department tree starts hidden, and the
    // toggle button below swaps which of them is visible.
    TreeView1->hide();
    left->addWidget(TreeView1, 1);

    Picture13 = new QWidget(Picture1);
    Picture13->setObjectName(QStringLiteral("Picture13"));
    auto* scope = new QGridLayout(Picture13);
    scope->setContentsMargins(0, 0, 0, 0);
    scope->addWidget(new QLabel(QStringLiteral("员工类别"), Picture13), 0, 0);
    Check16 = new QCheckBox(QStringLiteral("全部"), Picture13);
    Check16->setObjectName(QStringLiteral("Check16"));
    scope->addWidget(Check16, 0, 1);
    List1 = new QListWidget(Picture13);
    List1->setObjectName(QStringLiteral("List1"));
    scope->addWidget(List1, 1, 0, 1, 2);
    scope->addWidget(new QLabel(QStringLiteral("岗位类别"), Picture13), 2, 0);
    Check17 = new QCheckBox(QStringLiteral("全部"), Picture13);
    Check17->setObjectName(QStringLiteral("Check17"));
    scope->addWidget(Check17, 2, 1);
    List10 = new QListWidget(Picture13);
    List10->setObjectName(QStringLiteral("List10"));
    scope->addWidget(List10, 3, 0, 1, 2);
    Picture13->setFixedHeight(260);
    left->addWidget(Picture13);
    auto* leftBox = new QWidget(Picture1);
    leftBox->setLayout(left);
    leftBox->setFixedWidth(230);
    main->addWidget(leftBox);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("员工列表"), Picture1));
    MSFlexGrid1 = new FlexGrid(Picture1);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setFormatString(kRosterFormat);
    // The header only until a list is loaded: a selected empty row would read as a person.
    ResetGrid(MSFlexGrid1);
    MSFlexGrid1->setSelectionMode(FlexGrid::flexSelectionByRow);
    right->addWidget(MSFlexGrid1, 1);
    // The button is a child of the grid's viewport, not of the grid, so that the rectangle
    // cellRect gives relative to the viewport can be used as its geometry without conversion.
    Command5 = Make::Button(MSFlexGrid1->viewport(), QStringLiteral("Command5"), QStringLiteral("…"));
    Command5->hide();

    Picture5 = new QWidget(Picture1);
    Picture5->setObjectName(QStringLiteral("Picture5"));
    // Two rows of buttons, so the screen fits 1024x768.
    auto* bar = new QGridLayout(Picture5);
    bar->setContentsMargins(0, 0, 0, 0);
    // Column 0 holds no button and takes the spare width, which pushes the buttons to the right
    // edge.
    bar->setColumnStretch(0, 1);
    Command13 = Make::Button(Picture5, QStringLiteral("Command13"), QStringLiteral("全部员工"));
    Command8 = Make::Button(Picture5, QStringLiteral("Command8"), QStringLiteral("当前新增员工"));
    Command9 = Make::Button(Picture5, QStringLiteral("Command9"), QStringLiteral("当前已离开员工"));
    Command29 = Make::Button(Picture5, QStringLiteral("Command29"), QStringLiteral("终止员工工资处理"));
    Command32 = Make::Button(Picture5, QStringLiteral("Command32"), QStringLiteral("快速定位"));
    Command6 = Make::Button(Picture5, QStringLiteral("Command6"), QStringLiteral("工资福利一览表"));
    Command1[0] = Make::Button(Picture5, QStringLiteral("Command1_0"), QStringLiteral("统一设置工资福利"));
    Command1[1] = Make::Button(Picture5, QStringLiteral("Command1_1"), QStringLiteral("工资福利调整"));
    Command1[2] = Make::Button(Picture5, QStringLiteral("Command1_2"), QStringLiteral("退出"));
    int place = 0;
    for (QPushButton* b : {Command13, Command8, Command9, Command29, Command32, Command6, Command1[0], Command1[1], Command1[2]}) {
        // Five buttons go to a row, starting at column 1. Nine buttons give places 0 to 8:
        // Command6 has place 5, so it opens the second row at 5 / 5 = 1, column 1 + 5 % 5 = 1.
        bar->addWidget(b, place / 5, 1 + place % 5);
        ++place;
    }
    right->addWidget(Picture5);
    main->addLayout(right, 1);

    // These wait for data: the first two are switched on by announceCounts when there are
    // newcomers or departed members, the third by markRow once a person is marked.
    Command8->setEnabled(false);
    Command9->setEnabled(false);
    Command29->setEnabled(false);

    connect(deptToggle, &QPushButton::clicked, this, [this] {
        const bool show = !TreeView1->isVisible();
        TreeView1->setVisible(show);
        TreeView2->setVisible(!show);
    });
    // A click that hides the pay panel over its typing asks first; 否 leaves the tree on the node shown.
    connect(TreeView2, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) {
        if (!Picture3->MayDropTyping())
            return TreeView2->setCurrentItem(StillIn(TreeView2, shownTypeNode_));
        // The node is noted before the handler runs, so that a later refused click can put the
        // selection back on it.
        shownTypeNode_ = n;
        TreeView2_NodeClick(n);
    });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) {
        if (!Picture3->MayDropTyping())
            return TreeView1->setCurrentItem(StillIn(TreeView1, shownDeptNode_));
        shownDeptNode_ = n;
        TreeView1_NodeClick(n);
    });
    // The department tree stands in for the type tree while shown; Esc puts the type tree back.
    TakeKeysAsDropDown(TreeView1, [this] {
        TreeView1->hide();
        TreeView2->show();
    });
    connect(Check16, &QCheckBox::toggled, this, [this](bool on) { SetAllTicks(List1, on); });
    connect(Check17, &QCheckBox::toggled, this, [this](bool on) { SetAllTicks(List10, on); });
    // Enter or Space on the 详细 cell (its click, then its double click) does what its "…" does; the click
    // moves the current cell there on every row, so the cell is noted before it.
    auto onDetails = std::make_shared<bool>(false);
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this, onDetails] {
        *onDetails = MSFlexGrid1->Col() == kDetailsCol;
        MSFlexGrid1_Click();
    });
    connect(MSFlexGrid1, &FlexGrid::DblClick, this, [this, onDetails] {
        if (*onDetails && Command5->isVisible())
            Command5->click();
    });
    // F2 on the marked row's 详细 cell edits the row's pay there, as "…" does.
    auto* details = new QShortcut(QKeySequence(Qt::Key_F2), MSFlexGrid1, nullptr, nullptr, Qt::WidgetShortcut);
    connect(details, &QShortcut::activated, this, [this] {
        // The shortcut acts on the marked row, so the current cell has to be in that row and its
        // button on show; otherwise F2 would edit someone other than the person under the cursor.
        if (MSFlexGrid1->Col() == kDetailsCol && MSFlexGrid1->Row() == RosterCurrentRow && Command5->isVisible())
            Command5->click();
    });
    // The button keeps its place in the viewport while the cells scroll beneath it, so it is
    // hidden on a scroll; left there, it would lie over another person's row.
    connect(MSFlexGrid1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { Command5->hide(); });
    connect(MSFlexGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { Command5->hide(); });
    // Columns or rows resized under the shown button: it goes with its cell.
    for (QHeaderView* header : {MSFlexGrid1->horizontalHeader(), MSFlexGrid1->verticalHeader()})
        connect(header, &QHeaderView::sectionResized, this, [this] {
            if (Command5->isVisible())
                placeDetailsButton();
        });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command13, &QPushButton::clicked, this, [this] {
        // The question is asked here and not inside Command13_Click, because that method is also
        // called from TreeView2_NodeClick, whose click handler has already asked it.
        if (Picture3->MayDropTyping())
            Command13_Click();
    });
    connect(Command8, &QPushButton::clicked, this, [this] {
        // The newcomer, departed and uniform setup panels give way to one another: opening one
        // first hides the other two. Command9 and openBatchPanel keep the same rule.
        Picture7->hide();
        if (RosterBatchPanel* p = batchPanel(RosterBatchPanelKind::UniformSetup))
            p->hide();
        showPanel(Picture6);
    });
    connect(Command9, &QPushButton::clicked, this, [this] {
        Picture6->hide();
        if (RosterBatchPanel* p = batchPanel(RosterBatchPanelKind::UniformSetup))
            p->hide();
        showPanel(Picture7);
    });
    connect(Command29, &QPushButton::clicked, this, [this] { Command29_Click(); });
    connect(Command32, &QPushButton::clicked, this, [this] { Command32_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { openBatchPanel(RosterBatchPanelKind::Overview); });
    connect(Command1[0], &QPushButton::clicked, this, [this] { openBatchPanel(RosterBatchPanelKind::UniformSetup); });
    connect(Command1[1], &QPushButton::clicked, this, [this] { openBatchPanel(RosterBatchPanelKind::Adjustment); });
    connect(Command1[2], &QPushButton::clicked, this, [this] { CloseScreen(this); });
}

// Builds the newcomer panel, a grid with three sort choices and the options used when adding. The
// start date and the tax tick are read by addNew at the moment of adding, so changing them does
// not alter the rows listed.
void frm员工工资福利待遇设定::buildNewPanel()
{
    QVBoxLayout* layout = nullptr;
    Picture6 = FloatingPanel(this, QStringLiteral("Picture6"), QStringLiteral("新增员工"), layout);
    MSFlexGrid3 = new FlexGrid(Picture6);
    MSFlexGrid3->setObjectName(QStringLiteral("MSFlexGrid3"));
    MSFlexGrid3->setFormatString(kNewFormat);
    ResetGrid(MSFlexGrid3);
    MSFlexGrid3->setSelectionMode(FlexGrid::flexSelectionByRow);
    // The key column has to exist for the row's cells to match the headings, but it is of no use
    // to the clerk, so its width is 0.
    MSFlexGrid3->setColWidth(kNewKeyCol, 0);
    layout->addWidget(MSFlexGrid3, 1);
    auto* sorts = new QHBoxLayout;
    const QString sortCaptions[3] = {QStringLiteral("按部门+岗位排序"), QStringLiteral("按员工编号排序"),
                                     QStringLiteral("按员工姓名排序")};
    for (int i = 0; i < 3; ++i) {
        Option5[i] = new QRadioButton(sortCaptions[i], Picture6);
        Option5[i]->setObjectName(QStringLiteral("Option5_%1").arg(i));
        sorts->addWidget(Option5[i]);
        // The clicked signal also fires when the chosen radio button is clicked again, so a
        // repeated click reloads the list. The index is captured by value because the loop
        // variable is gone by the time of the click.
        connect(Option5[i], &QRadioButton::clicked, this, [this, i] { Option5_Click(i); });
    }
    sorts->addStretch(1);
    layout->addLayout(sorts);
    auto* options = new QHBoxLayout;
    options->addWidget(new QLabel(QStringLiteral("添加开始日期"), Picture6));
    DTPicker1 = new QDateEdit(Picture6);
    DTPicker1->setObjectName(QStringLiteral("DTPicker1"));
    DTPicker1->setCalendarPopup(true);
    DTPicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    options->addWidget(DTPicker1);
    Check3 = new QCheckBox(QStringLiteral("在本处计算所得税"), Picture6);
    Check3->setObjectName(QStringLiteral("Check3"));
    options->addWidget(Check3);
    Check1 = new QCheckBox(QStringLiteral("忽略兼职岗位"), Picture6);
    Check1->setObjectName(QStringLiteral("Check1"));
    options->addWidget(Check1);
    options->addStretch(1);
    Command10 = Make::Button(Picture6, QStringLiteral("Command10"), QStringLiteral("添加确定"));
    Command11 = Make::Button(Picture6, QStringLiteral("Command11"), QStringLiteral("全部添加确定"));
    Command12 = Make::Button(Picture6, QStringLiteral("Command12"), QStringLiteral("关闭"));
    options->addWidget(Command10);
    options->addWidget(Command11);
    options->addWidget(Command12);
    layout->addLayout(options);
    Picture6->resize(900, 480);
    connect(Command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    connect(Command11, &QPushButton::clicked, this, [this] { Command11_Click(); });
    connect(Command12, &QPushButton::clicked, Picture6, &QWidget::hide);
}

// Builds the panel for members who have left. Its buttons come in pairs, one for the current row
// and one for the whole list: continuing goes through continueDeparted, stopping through
// stopDeparted with the end date chosen here.
void frm员工工资福利待遇设定::buildDepartedPanel()
{
    QVBoxLayout* layout = nullptr;
    Picture7 = FloatingPanel(this, QStringLiteral("Picture7"), QStringLiteral("当前已离开的员工"), layout);
    MSFlexGrid4 = new FlexGrid(Picture7);
    MSFlexGrid4->setObjectName(QStringLiteral("MSFlexGrid4"));
    MSFlexGrid4->setFormatString(kDepartedFormat);
    ResetGrid(MSFlexGrid4);
    MSFlexGrid4->setSelectionMode(FlexGrid::flexSelectionByRow);
    MSFlexGrid4->setColWidth(kDepartedKeyCol, 0);
    layout->addWidget(MSFlexGrid4, 1);
    auto* notice = new QLabel(QStringLiteral("【提醒】如不对列表中的员工做不在发放处理，系统默认这些员工仍在本工资类别中发放。"
                                             "需要修改福利待遇请按继续发放按钮。"),
                              Picture7);
    notice->setWordWrap(true);
    layout->addWidget(notice);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("终止日期"), Picture7));
    DTPicker2 = new QDateEdit(Picture7);
    DTPicker2->setObjectName(QStringLiteral("DTPicker2"));
    DTPicker2->setCalendarPopup(true);
    DTPicker2->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    buttons->addWidget(DTPicker2);
    buttons->addStretch(1);
    Command16 = Make::Button(Picture7, QStringLiteral("Command16"), QStringLiteral("继续发放"));
    Command15 = Make::Button(Picture7, QStringLiteral("Command15"), QStringLiteral("全部继续发放"));
    Command31 = Make::Button(Picture7, QStringLiteral("Command31"), QStringLiteral("不再发放"));
    Command17 = Make::Button(Picture7, QStringLiteral("Command17"), QStringLiteral("全部不再发放"));
    Command14 = Make::Button(Picture7, QStringLiteral("Command14"), QStringLiteral("关闭"));
    for (QPushButton* b : {Command16, Command15, Command31, Command17, Command14})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    Picture7->resize(900, 480);
    connect(Command16, &QPushButton::clicked, this, [this] { Command16_Click(); });
    connect(Command15, &QPushButton::clicked, this, [this] { Command15_Click(); });
    connect(Command31, &QPushButton::clicked, this, [this] { Command31_Click(); });
    connect(Command17, &QPushButton::clicked, this, [this] { Command17_Click(); });
    connect(Command14, &QPushButton::clicked, Picture7, &QWidget::hide);
    // A click selects the whole line.
    connect(MSFlexGrid4, &FlexGrid::Click, this, [this] {
        MSFlexGrid4->setCol(0);
        MSFlexGrid4->setColSel(MSFlexGrid4->Cols() - 1);
    });
}

void frm员工工资福利待遇设定::buildSearchPanel()
{
    QVBoxLayout* layout = nullptr;
    Picture11 = FloatingPanel(this, QStringLiteral("Picture11"), QStringLiteral("请输入姓名"), layout);
    Text22 = new QLineEdit(Picture11);
    Text22->setObjectName(QStringLiteral("Text22"));
    layout->addWidget(Text22);
    auto* row = new QHBoxLayout;
    Command33 = Make::Button(Picture11, QStringLiteral("Command33"), QStringLiteral("定位"));
    Command34 = Make::Button(Picture11, QStringLiteral("Command34"), QStringLiteral("关闭"));
    row->addWidget(Command33);
    row->addWidget(Command34);
    layout->addLayout(row);
    Picture11->resize(260, 110);
    connect(Command33, &QPushButton::clicked, this, [this] { Command33_Click(); });
    connect(Command34, &QPushButton::clicked, Picture11, &QWidget::hide);
}

// Creates the registered batch panels. A kind without a factory, or whose factory gives back null,
// leaves its slot unset, and that is why the loops over batchPanels_ test for null and
// openBatchPanel has a message for it.
void frm员工工资福利待遇设定::mountBatchPanels()
{
    for (size_t k = 0; k < batchPanels_.size(); ++k) {
        const RosterBatchPanelFactory& make = PanelFactories()[k];
        if (!make)
            continue;
        RosterBatchPanel* p = make(*this, this);
        if (!p)
            continue;
        // The panel is made a child of the form here whatever parent the factory gave it, since
        // placePanels works in the form's coordinates and the form is to own it.
        p->setParent(this);
        p->setAutoFillBackground(true);
        p->hide();
        batchPanels_[k] = p;
    }
}

RosterBatchPanel* frm员工工资福利待遇设定::batchPanel(RosterBatchPanelKind kind) const
{
    return batchPanels_[static_cast<size_t>(kind)];
}

// Opens a panel in two steps: it first prepares itself in Open, and is shown if that did not
// throw. After a failure the clerk sees the error and the panel is not brought up.
void frm员工工资福利待遇设定::openBatchPanel(RosterBatchPanelKind kind)
{
    RosterBatchPanel* p = batchPanel(kind);
    if (!p) {
        Dialogs::Message(kNotYetProvided);
        return;
    }
    if (kind == RosterBatchPanelKind::UniformSetup) {
        Picture6->hide();
        Picture7->hide();
    }
    try {
        p->Open();
    } catch (const AppError& e) {
        ShowRosterError(e);
        return;
    }
    showPanel(p);
}

void frm员工工资福利待遇设定::hideBatchPanels()
{
    for (RosterBatchPanel* p : batchPanels_)
        if (p)
            p->hide();
}

// Sizing comes before placing, because placePanels centres a panel by the size it has at that
// moment.
void frm员工工资福利待遇设定::showPanel(QWidget* panel)
{
    SizePanelForForm(panel);
    placePanels();
    ShowPanelOver(panel);
}

// Cuts panels down to the form and centres them. On a 1000 x 700 form a 900 x 600 panel goes to
// (50, 50); on a form 800 wide it is narrowed to 800 and starts at x = 0. The search panel is not
// in the list, because Command32_Click puts it over the grid.
void frm员工工资福利待遇设定::placePanels()
{
    const int w = width();
    const int h = height();
    for (QWidget* p : {static_cast<QWidget*>(Picture3), static_cast<QWidget*>(Picture4), Picture6, Picture7,
                       static_cast<QWidget*>(batchPanel(RosterBatchPanelKind::Adjustment)),
                       static_cast<QWidget*>(batchPanel(RosterBatchPanelKind::UniformSetup))}) {
        if (!p)
            continue;
        p->resize(std::min(p->width(), w), std::min(p->height(), h));
        p->move((w - p->width()) / 2, (h - p->height()) / 2);
    }
    // The overview panel is the exception: it covers the whole form and follows its size.
    if (RosterBatchPanel* overview = batchPanel(RosterBatchPanelKind::Overview))
        overview->setGeometry(0, 0, w, h);
}

void frm员工工资福利待遇设定::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The main area follows the form through its layout, but the floating panels are in no layout
    // and have to be placed again on each resize.
    placePanels();
}

ClerkUser frm员工工资福利待遇设定::user() const
{
    return CurrentClerkUser();
}

// The date goes through GetServerDate, not the local clock, so the listing month, the default
// dates and the dates handed to the database calls rest on one source. The call can be part of a
// failing database access, so it is made inside the handlers' try blocks.
QDate frm员工工资福利待遇设定::today() const
{
    return GetServerDate().date();
}

// Loading and activation ---------------------------------------------------------------------------------------

void frm员工工资福利待遇设定::Form_Load()
{
    MSFlexGrid1->setColWidth(kRosterKeyCol, 0);
    try {
        Database& db = MainConnection();
        // A tax item that is not set brings up a notice and no more; loading goes on after it.
        if (!TaxItemIsSet(db))
            Dialogs::Message(QStringLiteral("您没有设置个人收入调节税对应的工资项目，\r\n系统将不能进行确保每个员工在多个工资结构\r\n"
                                            "中个人收入调节税对应的工资项目唯一性。建\r\n议您先在个调税设置中设置这个工资项目。"),
                             MsgButtons::Ok, MsgIcon::Information);
        FillDepartmentTree(TreeView1, DepartmentTree::Load(db, SiblingOrder::DisplayPosition));
        const QDate day = today();
        // Gives the month a value before the first listing. Command13_Click sets it again on each
        // run, and Option5_Click reuses it so that a re-sorted newcomer list covers the same month
        // as the lists on screen.
        listMonth_ = PayMonth::Of(day);
        DTPicker1->setDate(day);
        DTPicker2->setDate(day);
    } catch (const AppError& e) {
        Dialogs::Message(ErrorText(e), MsgButtons::Ok, MsgIcon::Information, QStringLiteral("提示"));
    }
}

void frm员工工资福利待遇设定::Form_Activate()
{
    MaximiseOnActivation(this);
    // Both buttons start disabled at each activation; filling the roster grid with at least one
    // row, or marking a row, enables them.
    Command1[0]->setEnabled(false);
    Command1[1]->setEnabled(false);
    for (RosterBatchPanel* p : batchPanels_)
        if (p)
            p->Activated();
    try {
        Database& db = MainConnection();
        所负责的部门和员工类别(CurrentPostHasRight(db, kRightPayrollManagement));
    } catch (const AppError& e) {
        ShowRosterError(e);
    }
}

void frm员工工资福利待遇设定::所负责的部门和员工类别(bool payrollRight)
{
    const std::vector<PayslipTypeRef> types = RosterScreenTypes(MainConnection(), payrollRight, user(), today());
    Command13->setEnabled(true);
    if (types.empty()) {
        // An empty type list has two meanings. Without the payroll right the clerk is told so and
        // the listing button is switched off; with the right there is merely no type to offer, and
        // just the tree is disabled.
        if (!payrollRight) {
            Dialogs::Message(QStringLiteral("您不是指定的工资事务处理人，无权处理员工工资福利待遇设定。"));
            Command13->setEnabled(false);
        }
        TreeView2->setEnabled(false);
        return;
    }
    // The chosen type stays chosen across activations when it is still offered.
    TreeView2->clear();
    for (const PayslipTypeRef& t : types) {
        auto* node = new QTreeWidgetItem(TreeView2, {t.code + QStringLiteral(" ") + t.name});
        // The key is the type code with an \"L\" in front, so code 01 is stored as L01.
        // TreeView2_NodeClick strips the first character again with mid(1); the two have to change
        // together.
        node->setData(0, Qt::UserRole, QStringLiteral("L") + t.code);
        // Selecting the node does not reload anything, because loading hangs on itemClicked and
        // not on the change of the current item. The lists on screen therefore survive an
        // activation.
        if (t.code == CurrentPayslipType)
            TreeView2->setCurrentItem(node);
    }
}

// Choosing a type ----------------------------------------------------------------------------------------------

void frm员工工资福利待遇设定::TreeView2_NodeClick(QTreeWidgetItem* node)
{
    // Switches the screen to another payslip type. Grid, mark, buttons and the three lists are
    // cleared before the database is asked, so a failed load leaves an empty screen and not the
    // previous type's people under the new type.
    if (!node)
        return;
    ResetGrid(MSFlexGrid1);
    RosterCurrentRow = 0;
    Command5->hide();
    Picture6->hide();
    Picture7->hide();
    Command8->setEnabled(false);
    Command9->setEnabled(false);
    Command29->setEnabled(false);
    CurrentPayslipType = node->data(0, Qt::UserRole).toString().mid(1);
    chosenDept_.clear();
    // Unticking first is needed for the setChecked(true) further down. The toggled signal is sent
    // on a change of state alone, so a box left ticked from the previous type would send nothing
    // and the freshly filled lists would stay unticked.
    Check16->setChecked(false);
    Check17->setChecked(false);
    RosterMembers.clear();
    NewEmployees.clear();
    DepartedMembers.clear();
    try {
        Database& db = MainConnection();
        const TypeScopes scopes = LoadTypeScopes(db, CurrentPayslipType);
        // The whole tree is painted white before the departments in scope are coloured, or those
        // of the previous type would keep their colour. A scope code with no node in the tree is
        // passed over.
        for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
            (*it)->setBackground(0, QBrush(Qt::white));
        for (const QString& code : scopes.departments)
            if (QTreeWidgetItem* n = FindDepartmentNode(TreeView1, code))
                n->setBackground(0, QBrush(kScopeNodeColour));
        List1->clear();
        for (const auto& [code, name] : scopes.staffCategories) {
            auto* item = new QListWidgetItem(code + QStringLiteral(" ") + name, List1);
            item->setCheckState(Qt::Unchecked);
        }
        岗位类别列表(CurrentPayslipType);
        // The panels are told after CurrentPayslipType and the category lists have been renewed,
        // so whatever they ask of the screen belongs to the new type.
        for (RosterBatchPanel* p : batchPanels_)
            if (p)
                p->TypeChosen();
    } catch (const AppError& e) {
        ShowRosterError(e);
        return;
    }
    // Ticking both boxes ticks every entry of the two lists through their toggled handlers. It
    // must come before Command13_Click, whose checkFilters refuses to list with nothing ticked.
    Check16->setChecked(true);
    Check17->setChecked(true);
    if (!CurrentPayslipType.isEmpty())
        Command13_Click();
}

void frm员工工资福利待遇设定::岗位类别列表(const QString& typeCode)
{
    List10->clear();
    for (const auto& [code, name] : LoadTypeScopes(MainConnection(), typeCode).postCategories) {
        auto* item = new QListWidgetItem(code + QStringLiteral(" ") + name, List10);
        item->setCheckState(Qt::Unchecked);
    }
}

// Staff categories are compared by name, so the code before the first blank is cut off: \"01 A B\"
// gives \"A B\". An entry without a blank gives an empty name. Post categories are compared by
// code, so tickedPostCategories keeps the other half.
QStringList frm员工工资福利待遇设定::tickedCategoryNames() const
{
    QStringList out;
    for (int i = 0; i < List1->count(); ++i) {
        const QListWidgetItem* item = List1->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        const QString text = item->text();
        const qsizetype blank = text.indexOf(u' ');
        out << (blank < 0 ? QString() : text.mid(blank + 1).trimmed());
    }
    return out;
}

QStringList frm员工工资福利待遇设定::tickedPostCategories() const
{
    QStringList out;
    for (int i = 0; i < List10->count(); ++i) {
        const QListWidgetItem* item = List10->item(i);
        if (item->checkState() == Qt::Checked)
            out << CodeBeforeBlank(item->text());
    }
    return out;
}

// The test uses the ticks remembered at the last accepted listing or sort, not the boxes as they
// stand now, so ticking a box changes nothing until a list is run again. A person with no post
// category does not pass.
bool frm员工工资福利待遇设定::passesFilters(const QString& category, const QString& postCategory) const
{
    return !postCategory.isEmpty() && shownCategories_.contains(category) && shownPostCategories_.contains(postCategory);
}

// The range and tick checks shared by the listing and the department click; false after their message.
QString frm员工工资福利待遇设定::typeCaption() const
{
    return TreeView2->currentItem() ? TreeView2->currentItem()->text(0) : QString();
}

bool frm员工工资福利待遇设定::checkFilters(bool wholeType)
{
    const QString caption = typeCaption();
    // The department scope matters just for a listing of the whole type. A department click names
    // its department itself, and so skips this database read.
    if (wholeType && LoadTypeScopes(MainConnection(), CurrentPayslipType).departments.empty()) {
        Dialogs::Message(caption + QStringLiteral("未设置对应部门范围"));
        return false;
    }
    if (List1->count() == 0) {
        Dialogs::Message(caption + QStringLiteral("未设置对应员工类别范围"));
        return false;
    }
    if (List10->count() == 0) {
        Dialogs::Message(caption + QStringLiteral("未设置对应岗位类别范围"));
        return false;
    }
    const QStringList names = tickedCategoryNames();
    if (names.isEmpty()) {
        Dialogs::Message(QStringLiteral("请选择员工类别"));
        return false;
    }
    const QStringList posts = tickedPostCategories();
    if (posts.isEmpty()) {
        Dialogs::Message(QStringLiteral("请选择岗位类别"));
        return false;
    }
    // The ticks are stored once every check has passed, so a refused listing leaves the previous
    // filter in force.
    shownCategories_ = names;
    shownPostCategories_ = posts;
    return true;
}

// Lists the whole type anew from the database. The panels are hidden first, because what they show
// belongs to rows that are about to go. When checkFilters refuses, the grid stays empty.
void frm员工工资福利待遇设定::Command13_Click()
{
    Command8->setEnabled(false);
    Command9->setEnabled(false);
    Command5->hide();
    ResetGrid(MSFlexGrid1);
    RosterCurrentRow = 0;
    for (QWidget* p : {static_cast<QWidget*>(Picture3), Picture6, Picture7, Picture11})
        p->hide();
    hideBatchPanels();
    try {
        if (!checkFilters(true))
            return;
        HourglassCursor wait;
        listMonth_ = PayMonth::Of(today());
        // The lists are loaded into a local first and moved over afterwards, so an exception in
        // the load leaves the three member lists as they were.
        RosterLists lists = LoadRosterLists(MainConnection(), CurrentPayslipType, listMonth_);
        RosterMembers = std::move(lists.roster);
        NewEmployees = std::move(lists.newcomers);
        DepartedMembers = std::move(lists.departed);
        // An empty department code stands for the whole type; Option5_Click passes it on when it
        // loads the newcomers in another order.
        chosenDept_.clear();
        showLists(QString(), true);
    } catch (const AppError& e) {
        ShowRosterError(e);
    }
}

// Narrows the lists to one department. The people are taken from the lists in memory, so changes
// made since the listing show here because the handlers also keep those lists up to date.
void frm员工工资福利待遇设定::TreeView1_NodeClick(QTreeWidgetItem* node)
{
    ResetGrid(MSFlexGrid1);
    RosterCurrentRow = 0;
    for (QWidget* p : {static_cast<QWidget*>(Picture3), Picture6, Picture7,
                       static_cast<QWidget*>(batchPanel(RosterBatchPanelKind::Adjustment))})
        if (p)
            p->hide();
    Command8->setEnabled(false);
    Command9->setEnabled(false);
    Command5->hide();
    // The clearing above takes place even when there is no node or no type chosen; the click then
    // ends with an empty roster grid.
    if (!node || CurrentPayslipType.isEmpty())
        return;
    try {
        if (!checkFilters(false))
            return;
        chosenDept_ = DepartmentCodeOf(node);
        showLists(chosenDept_, false);
    } catch (const AppError& e) {
        ShowRosterError(e);
    }
}

// Fills the three grids from the lists and then reports the counts. The pointers gathered here
// point into NewEmployees, which must not change until fillNewGrid is done with them. For a single
// department the codes have to be equal; a subdepartment's people are not included.
void frm员工工资福利待遇设定::showLists(const QString& deptCode, bool wholeType)
{
    fillRosterGrid(deptCode, wholeType);
    std::vector<const NewEmployee*> fresh;
    for (const NewEmployee& e : NewEmployees)
        if ((wholeType || e.deptCode == deptCode) && passesFilters(e.category, e.postCategory))
            fresh.push_back(&e);
    fillNewGrid(fresh);
    fillDepartedGrid(deptCode, wholeType);
    announceCounts();
}

void frm员工工资福利待遇设定::fillRosterGrid(const QString& deptCode, bool wholeType)
{
    ResetGrid(MSFlexGrid1);
    RosterCurrentRow = 0;
    // Painting is held back while rows are added and switched on again after the columns have been
    // sized, so the grid is not redrawn for each row.
    MSFlexGrid1->setUpdatesEnabled(false);
    for (const RosterMember& m : RosterMembers)
        if ((wholeType || m.postDeptCode == deptCode) && passesFilters(m.category, m.postCategory))
            appendRosterRow(m);
    GrowGridColumns(MSFlexGrid1, this, 0, 6, 90);
    MSFlexGrid1->setUpdatesEnabled(true);
    const bool any = MSFlexGrid1->Rows() > 1;
    Command1[0]->setEnabled(any);
    Command1[1]->setEnabled(any);
}

void frm员工工资福利待遇设定::appendRosterRow(const RosterMember& m)
{
    // The row number is read before the row exists, which makes it both the index and the number
    // shown in column 0. The cells must follow the order of kRosterFormat, and the membership id
    // is stored twice, as text in the key column and as row data.
    const int r = MSFlexGrid1->Rows();
    AppendGridRow(MSFlexGrid1,
                  {QString::number(r), m.postDeptCode + QStringLiteral(" ") + m.postDeptName, m.postName, m.staffNo, m.name,
                   m.category, m.structure, MoneyCell(m.lastYearAverage), MoneyCell(m.dailyWage), QStringLiteral("…"),
                   QString::number(m.id)},
                  m.id);
}

// Gives the caption of the department's node in the tree. An unknown code, or a tree that could
// not be loaded, gives an empty text, and the row is still listed.
QString frm员工工资福利待遇设定::departmentText(const QString& code) const
{
    const QTreeWidgetItem* n = FindDepartmentNode(TreeView1, code);
    return n ? n->text(0).trimmed() : QString();
}

// Shows the entries in the order given, so the caller decides the sorting. The row data holds the
// holding's key, by which addNew finds the entry again.
void frm员工工资福利待遇设定::fillNewGrid(const std::vector<const NewEmployee*>& rows)
{
    ResetGrid(MSFlexGrid3);
    MSFlexGrid3->setUpdatesEnabled(false);
    for (const NewEmployee* e : rows)
        AppendGridRow(MSFlexGrid3,
                      {QString::number(MSFlexGrid3->Rows()), departmentText(e->deptCode),
                       e->postCode + QStringLiteral(" ") + e->postName, e->staffNo, e->name, e->category, e->postKind,
                       e->agency, e->account, e->transfer, QString::number(e->holdingId)},
                      e->holdingId);
    GrowGridColumns(MSFlexGrid3, this, 0, 9, 90);
    MSFlexGrid3->setUpdatesEnabled(true);
}

void frm员工工资福利待遇设定::fillDepartedGrid(const QString& deptCode, bool wholeType)
{
    // Every departed member is shown: he is paid until his pay is stopped, whatever his categories.
    ResetGrid(MSFlexGrid4);
    MSFlexGrid4->setUpdatesEnabled(false);
    for (const RosterMember& m : DepartedMembers)
        if (wholeType || m.deptCode == deptCode)
            AppendGridRow(MSFlexGrid4,
                          {QString::number(MSFlexGrid4->Rows()), departmentText(m.deptCode), m.postName, m.staffNo, m.name,
                           m.category, m.structure, m.postKind, MoneyCell(m.lastYearAverage), QString::number(m.id)},
                          m.id);
    GrowGridColumns(MSFlexGrid4, this, 0, 6, 90);
    MSFlexGrid4->setUpdatesEnabled(true);
}

void frm员工工资福利待遇设定::announceCounts()
{
    // The counts come from the grids, so they cover the rows that passed the filters and not the
    // full lists: 4 rows are the header and 3 newcomers. A count of zero brings up no message and
    // leaves its button disabled.
    const int fresh = MSFlexGrid3->Rows() - 1;
    if (fresh > 0)
        Dialogs::Message(QStringLiteral("当月有") + QString::number(fresh) + QStringLiteral("个新增员工"));
    Command8->setEnabled(fresh > 0);
    const int gone = MSFlexGrid4->Rows() - 1;
    if (gone > 0)
        Dialogs::Message(QStringLiteral("当月有") + QString::number(gone) + QStringLiteral("个离开员工"));
    Command9->setEnabled(gone > 0);
}

// Marking, the details button and the search --------------------------------------------------------------------

void frm员工工资福利待遇设定::MSFlexGrid1_Click()
{
    if (MSFlexGrid1->Rows() < 2) {
        Command1[0]->setEnabled(false);
        Command1[1]->setEnabled(false);
        Command29->setEnabled(false);
        return;
    }
    const int r = MSFlexGrid1->Row();
    // Row 0 is the header, which cannot be marked.
    if (r < 1)
        return;
    markRow(r);
}

// Moves the mark to row r. The old row gets its background back and its number in place of the
// \">\"; the number equals the row index, so it need not have been saved. The old mark is first
// checked against the row count, since rows may have been removed.
void frm员工工资福利待遇设定::markRow(int r)
{
    FlexGrid* g = MSFlexGrid1;
    const int last = g->Cols() - 1;
    if (RosterCurrentRow >= 1 && RosterCurrentRow < g->Rows()) {
        for (int c = 1; c <= last; ++c)
            g->setCellBackColorAt(RosterCurrentRow, c, kVbWindowBackground);
        g->setTextMatrix(RosterCurrentRow, 0, QString::number(RosterCurrentRow));
    }
    for (int c = 1; c <= last; ++c)
        g->setCellBackColorAt(r, c, kMarkColour);
    g->setTextMatrix(r, 0, QStringLiteral(">"));
    // This has to be set before placeDetailsButton is called, because that method reads the marked
    // row from it.
    RosterCurrentRow = r;
    g->setRow(r);
    Command1[0]->setEnabled(true);
    Command1[1]->setEnabled(true);
    Command29->setEnabled(true);
    placeDetailsButton();
}

void frm员工工资福利待遇设定::placeDetailsButton()
{
    if (RosterCurrentRow < 1 || RosterCurrentRow >= MSFlexGrid1->Rows() || MSFlexGrid1->Cols() <= kDetailsCol) {
        Command5->hide();
        return;
    }
    MSFlexGrid1->setCol(kDetailsCol);
    // The cell may sit scrolled away while already current (a Space, a stop of another row): bring it into
    // view first; the button is laid only over a cell wholly in view, never over a neighbour.
    MSFlexGrid1->scrollTo(MSFlexGrid1->model()->index(RosterCurrentRow - MSFlexGrid1->FixedRows(), kDetailsCol));
    const QRect cell = MSFlexGrid1->cellRect(RosterCurrentRow, kDetailsCol, MSFlexGrid1->viewport());
    // A cell cut off by the edge of the viewport counts as not visible, and the button is hidden
    // instead of being laid over part of it.
    if (!cell.isValid() || !MSFlexGrid1->viewport()->rect().contains(cell)) {
        Command5->hide();
        return;
    }
    Command5->setGeometry(cell);
    Command5->show();
    Command5->raise();
}

void frm员工工资福利待遇设定::Command5_Click()
{
    // The pay panel does the opening itself; placing afterwards brings it inside the form and
    // centres it.
    Picture3->Command5_Click();
    placePanels();
}

void frm员工工资福利待遇设定::Command32_Click()
{
    const QRect g = MSFlexGrid1->geometry();
    // The grid's geometry is relative to its own parent, while the search panel is a child of the
    // form, so the corner is mapped to the form first. With the grid at x = 250 and 600 wide, the
    // 260 wide panel goes to 250 + 340 / 2 = 420.
    const QPoint at = MSFlexGrid1->parentWidget()->mapTo(this, g.topLeft());
    Picture11->move(at.x() + (g.width() - Picture11->width()) / 2, at.y() + (g.height() - Picture11->height()) / 2);
    Text22->clear();
    Picture11->show();
    Picture11->raise();
}

void frm员工工资福利待遇设定::Command33_Click()
{
    const QString wanted = Text22->text();
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r) {
        const QString name = MSFlexGrid1->TextMatrix(r, 4);
        // A part of the name is enough, and the search starts at row 1 each time, so it stops at
        // the topmost match. An empty search text matches the first row that has a name. Without a
        // match the mark stays where it was.
        if (wanted.isEmpty() ? !name.isEmpty() : name.contains(wanted)) {
            MSFlexGrid1->setRow(r);
            MSFlexGrid1_Click();
            break;
        }
    }
    Picture11->hide();
}

// Reads the marked row, not the current one. With no mark, or a mark beyond the last row, the
// result is a default RosterMembership, which callers have to be ready for.
RosterMembership frm员工工资福利待遇设定::CurrentMembership()
{
    const int r = RosterCurrentRow;
    if (r < 1 || r >= MSFlexGrid1->Rows())
        return {};
    return {MSFlexGrid1->TextMatrix(r, kRosterKeyCol).toLongLong(), MSFlexGrid1->TextMatrix(r, 3),
            MSFlexGrid1->TextMatrix(r, 4)};
}

bool frm员工工资福利待遇设定::MovePrevious()
{
    // Row 1 is the first person, so a move up needs the current row to be at least 2. The false
    // result tells the caller that nothing moved; on a move the click handler also shifts the
    // mark.
    if (MSFlexGrid1->Row() < 2)
        return false;
    MSFlexGrid1->setRow(MSFlexGrid1->Row() - 1);
    MSFlexGrid1_Click();
    return true;
}

bool frm员工工资福利待遇设定::MoveNext()
{
    // The last person is in row Rows() - 1: with 5 rows a move from row 3 works and one from row 4
    // gives false. On a grid with just its header this is false too.
    if (MSFlexGrid1->Row() >= MSFlexGrid1->Rows() - 1)
        return false;
    MSFlexGrid1->setRow(MSFlexGrid1->Row() + 1);
    MSFlexGrid1_Click();
    return true;
}

void frm员工工资福利待遇设定::MembershipSaved(qint64 membershipId)
{
    // The card settings may change last year's average wage: the grid and the entry follow the database.
    try {
        const std::optional<SqlRow> row = MainConnection().row(
            QStringLiteral("SELECT 去年平均工资, 日工资 FROM 工资单类型对应员工 WHERE 对应ID = ?"), {membershipId});
        // A membership that is no longer in the table leaves the entry and the grid as they are.
        if (!row)
            return;
        // NULL becomes an empty text and not 0, so MoneyCell leaves the cell blank.
        const QString average = row->isNull(u"去年平均工资") ? QString() : PlainNumberText(row->number(u"去年平均工资"));
        const QString daily = row->isNull(u"日工资") ? QString() : PlainNumberText(row->number(u"日工资"));
        // List and grid are both updated: the grid for what is on screen now, the list because the
        // next department click refills the grid from it.
        for (RosterMember& m : RosterMembers)
            if (m.id == membershipId) {
                m.lastYearAverage = average;
                m.dailyWage = daily;
            }
        for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
            if (MSFlexGrid1->TextMatrix(r, kRosterKeyCol).toLongLong() == membershipId) {
                MSFlexGrid1->setTextMatrix(r, 7, MoneyCell(average));
                MSFlexGrid1->setTextMatrix(r, 8, MoneyCell(daily));
            }
    } catch (const AppError& e) {
        ShowRosterError(e);
    }
}

std::vector<RosterGridEntry> frm员工工资福利待遇设定::RosterGridEntries() const
{
    std::vector<RosterGridEntry> out;
    const FlexGrid* g = MSFlexGrid1;
    // The end date is not among the grid's columns, so it is looked up by membership id. The hash
    // is built once, which spares a search through the list for each row. An id that is not in it
    // gets a null date.
    QHash<qint64, QDate> ends;
    for (const RosterMember& m : RosterMembers)
        ends.insert(m.id, m.end);
    for (int r = 1; r < g->Rows(); ++r) {
        const qint64 id = g->TextMatrix(r, kRosterKeyCol).toLongLong();
        // The fields are taken from the grid in the order of its rows, so the caller gets the
        // people as filtered and with the wages as formatted on screen.
        out.push_back({r, id, g->TextMatrix(r, 1), g->TextMatrix(r, 2), g->TextMatrix(r, 3), g->TextMatrix(r, 4),
                       g->TextMatrix(r, 5), g->TextMatrix(r, 6), g->TextMatrix(r, 7), g->TextMatrix(r, 8), ends.value(id)});
    }
    return out;
}

std::optional<RosterGridEntry> frm员工工资福利待遇设定::MarkedRosterEntry() const
{
    if (RosterCurrentRow < 1 || RosterCurrentRow >= MSFlexGrid1->Rows())
        return std::nullopt;
    // Entry 0 belongs to grid row 1, since the header has no entry; hence the subtraction of 1.
    return RosterGridEntries()[static_cast<size_t>(RosterCurrentRow - 1)];
}

QDate frm员工工资福利待遇设定::AddStartDate() const
{
    return DTPicker1->date();
}

// Changes the structure in the list and in column 6 of the grid. It writes nothing to the
// database. An unknown id changes nothing.
void frm员工工资福利待遇设定::SetRosterStructure(qint64 membershipId, const QString& structure)
{
    for (RosterMember& m : RosterMembers)
        if (m.id == membershipId)
            m.structure = structure;
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        if (MSFlexGrid1->TextMatrix(r, kRosterKeyCol).toLongLong() == membershipId)
            MSFlexGrid1->setTextMatrix(r, 6, structure);
}

// Adding new employees ----------------------------------------------------------------------------------------------

void frm员工工资福利待遇设定::Command10_Click()
{
    // An empty list ends quietly if a type is chosen. Without a type the call goes on to addNew,
    // which is where the message about the missing type comes from.
    if (MSFlexGrid3->Rows() < 2 && !CurrentPayslipType.isEmpty())
        return;
    const int r = MSFlexGrid3->Row();
    addNew(r >= 1 && r < MSFlexGrid3->Rows() ? std::vector<int>{r} : std::vector<int>{});
}

void frm员工工资福利待遇设定::Command11_Click()
{
    std::vector<int> rows;
    // With Check1 ticked, rows whose column 6, the kind of post, differs from kMainPost are left
    // out.
    for (int r = 1; r < MSFlexGrid3->Rows(); ++r)
        if (!Check1->isChecked() || MSFlexGrid3->TextMatrix(r, 6) == kMainPost)
            rows.push_back(r);
    if (MSFlexGrid3->Rows() < 2 && !CurrentPayslipType.isEmpty())
        return;
    addNew(rows);
}

// Puts the chosen newcomers on the roster. It collects copies and keys, asks about tax, writes to
// the database, and then moves the people from the newcomer list to the roster in memory and on
// screen. An error in the write jumps past the moving, so the lists stay as they were.
void frm员工工资福利待遇设定::addNew(const std::vector<int>& gridRows)
{
    if (CurrentPayslipType.isEmpty()) {
        Dialogs::Message(QStringLiteral("您没有工资事务处理权限，不能添加操作！"));
        return;
    }
    if (gridRows.empty())
        return;
    // Each line names its entry by the holding's key.
    std::vector<NewEmployee> chosen;
    std::vector<qint64> keys;
    for (int r : gridRows) {
        const qint64 key = MSFlexGrid3->RowData(r);
        const auto it = std::find_if(NewEmployees.begin(), NewEmployees.end(),
                                     [key](const NewEmployee& e) { return e.holdingId == key; });
        if (it == NewEmployees.end())
            continue;
        chosen.push_back(*it);
        keys.push_back(key);
    }
    if (chosen.empty())
        return;
    try {
        Database& db = MainConnection();
        // The question concerns people whose tax is already calculated in another membership. It
        // comes before the write, and an answer other than Yes ends the whole addition with
        // nothing changed.
        if (Check3->isChecked()) {
            QStringList staff;
            for (const NewEmployee& e : chosen)
                staff << e.staffNo;
            const std::vector<TaxedMembership> taxed = MembershipsTaxedElsewhere(db, staff);
            if (!taxed.empty() && Dialogs::Message(TaxMoveQuestion(taxed), MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
                return;
        }
        const std::vector<qint64> ids =
            AddToRoster(db, {CurrentPayslipType, DTPicker1->date(), Check3->isChecked()}, chosen, user(), today());
        QStringList skipped;
        // ids runs parallel to chosen, and a 0 in it marks a person who was not added. He leaves
        // the newcomer list like the rest, but gets no roster row and is named in the closing
        // message.
        for (size_t i = 0; i < chosen.size(); ++i) {
            const NewEmployee& e = chosen[i];
            // The line leaves the list either way: added here, or on a roster already.
            NewEmployees.erase(std::find_if(NewEmployees.begin(), NewEmployees.end(),
                                            [&](const NewEmployee& x) { return x.holdingId == keys[i]; }));
            // The row is searched by key, because the numbers passed in no longer hold after a
            // removal: once row 2 is taken out, the person from row 3 is in row 2.
            for (int r = 1; r < MSFlexGrid3->Rows(); ++r)
                if (MSFlexGrid3->RowData(r) == keys[i]) {
                    RemoveGridRow(MSFlexGrid3, r);
                    break;
                }
            if (ids[i] == 0) {
                skipped << e.staffNo + QStringLiteral(" ") + e.name;
                continue;
            }
            RosterMember m;
            m.id = ids[i];
            m.staffNo = e.staffNo;
            m.name = e.name;
            m.category = e.category;
            m.postCode = e.postCode;
            m.postName = e.postName;
            m.postDeptCode = e.deptCode;
            const QString dept = departmentText(e.deptCode);
            // The department caption is code, blank, name, and section from field 1 keeps
            // everything after the first blank, further blanks included. appendRosterRow puts the
            // code back in front.
            m.postDeptName = dept.section(u' ', 1);
            m.postCategory = e.postCategory;
            m.end = e.left;  // a leaver's membership ends on his leave date
            RosterMembers.push_back(m);
            appendRosterRow(m);
            // This makes the new row current without marking it, so RosterCurrentRow still points
            // to the person marked before.
            MSFlexGrid1->setRow(MSFlexGrid1->Rows() - 1);
        }
        // Numbering once after the loop is enough, because the rows are found by key and not by
        // number.
        Renumber(MSFlexGrid3, 1);
        const bool any = MSFlexGrid1->Rows() > 1;
        Command1[0]->setEnabled(any);
        Command1[1]->setEnabled(any);
        if (!skipped.isEmpty())
            Dialogs::Message(QStringLiteral("以下员工已由其他用户添加到工资名册，本次未添加：\n") + skipped.join(u'\n'));
    } catch (const AppError& e) {
        ShowRosterError(e);
    }
}

void frm员工工资福利待遇设定::Option5_Click(int index)
{
    MSFlexGrid3->hide();
    showPanel(Picture6);
    const QStringList names = tickedCategoryNames();
    if (names.isEmpty()) {
        Dialogs::Message(QStringLiteral("请选择员工类别"));
        return;
    }
    const QStringList posts = tickedPostCategories();
    if (posts.isEmpty()) {
        Dialogs::Message(QStringLiteral("请选择岗位类别"));
        return;
    }
    if (CurrentPayslipType.isEmpty()) {
        MSFlexGrid3->show();
        return;
    }
    shownCategories_ = names;
    shownPostCategories_ = posts;
    // The order has to match the captions in buildNewPanel, since the index of the radio button
    // picks the entry.
    static constexpr NewEmployeeOrder orders[3] = {NewEmployeeOrder::DeptAndPost, NewEmployeeOrder::StaffNo,
                                                   NewEmployeeOrder::Name};
    try {
        HourglassCursor wait;
        const std::vector<NewEmployee> rows =
            LoadNewEmployees(MainConnection(), CurrentPayslipType, listMonth_, orders[index], chosenDept_);
        // The list takes the new order; an employee that came in since the listing joins the entries.
        std::vector<const NewEmployee*> shown;
        for (const NewEmployee& e : rows) {
            if (!passesFilters(e.category, e.postCategory))
                continue;
            // The entry must be in NewEmployees as well as in the grid, since addNew looks people
            // up there by their key.
            auto it = std::find_if(NewEmployees.begin(), NewEmployees.end(),
                                   [&](const NewEmployee& x) { return x.holdingId == e.holdingId; });
            if (it == NewEmployees.end())
                NewEmployees.push_back(e);
        }
        // This second pass must not be merged with the first. It collects pointers into
        // NewEmployees, and a push_back in the first pass may move the vector's storage and leave
        // earlier pointers dangling.
        for (const NewEmployee& e : rows)
            if (passesFilters(e.category, e.postCategory))
                for (const NewEmployee& x : NewEmployees)
                    if (x.holdingId == e.holdingId) {
                        shown.push_back(&x);
                        break;
                    }
        fillNewGrid(shown);
    } catch (const AppError& e) {
        ShowRosterError(e);
    }
    MSFlexGrid3->show();
}

// Departed members -----------------------------------------------------------------------------------------------

void frm员工工资福利待遇设定::Command16_Click()
{
    const int r = MSFlexGrid4->Row();
    // Row 0 is the header, so with nobody listed or the header current there is no one to
    // continue.
    if (MSFlexGrid4->Rows() < 2 || r < 1)
        return;
    continueDeparted({r});
}

void frm员工工资福利待遇设定::Command15_Click()
{
    std::vector<int> rows;
    for (int r = 1; r < MSFlexGrid4->Rows(); ++r)
        rows.push_back(r);
    continueDeparted(rows);
}

// Moves departed members back to the roster list and grid. Nothing is written to the database, as
// their memberships still stand there; the change concerns the lists of this screen until the next
// listing.
void frm员工工资福利待遇设定::continueDeparted(const std::vector<int>& gridRows)
{
    std::vector<qint64> keys;
    // The keys are gathered before the first removal, because removing a row shifts the numbers of
    // those below it.
    for (int r : gridRows)
        keys.push_back(MSFlexGrid4->RowData(r));
    for (qint64 key : keys) {
        auto it = std::find_if(DepartedMembers.begin(), DepartedMembers.end(), [key](const RosterMember& m) { return m.id == key; });
        if (it == DepartedMembers.end())
            continue;
        // A copy is taken before the erase, which makes the iterator invalid.
        RosterMember m = *it;
        DepartedMembers.erase(it);
        // He is listed under the department of his roster row from now on.
        m.postDeptCode = m.deptCode;
        m.postDeptName = departmentText(m.deptCode).section(u' ', 1);
        m.deptCode.clear();
        m.postKind.clear();
        m.typeCode.clear();
        RosterMembers.push_back(m);
        appendRosterRow(m);
        for (int r = 1; r < MSFlexGrid4->Rows(); ++r)
            if (MSFlexGrid4->RowData(r) == key) {
                RemoveGridRow(MSFlexGrid4, r);
                break;
            }
    }
    Renumber(MSFlexGrid4, 1);
}

void frm员工工资福利待遇设定::Command17_Click()
{
    std::vector<int> rows;
    for (int r = 1; r < MSFlexGrid4->Rows(); ++r)
        rows.push_back(r);
    // The flag chooses how the month is worded in the question: the single stop spells it out as
    // year and month, the stop for the whole list uses the text of the PayMonth.
    stopDeparted(rows, false);
}

void frm员工工资福利待遇设定::Command31_Click()
{
    const int r = MSFlexGrid4->Row();
    if (MSFlexGrid4->Rows() < 2 || r < 1)
        return;
    stopDeparted({r}, true);
}

// Ends the pay of departed members after one confirmation for the whole group. The same end date
// goes to everyone in it.
void frm员工工资福利待遇设定::stopDeparted(const std::vector<int>& gridRows, bool monthAsYearMonth)
{
    const QDate end = DTPicker2->date();
    const PayMonth next = FirstMonthWithoutPay(end);
    // If the first month without pay is April 2024, the spelled-out form reads 2024年04月.
    const QString month = monthAsYearMonth ? next.first.toString(QStringLiteral("yyyy年MM月")) : next.text;
    if (Dialogs::Message(QStringLiteral("当前终止日期为[") + DateText(end) + QStringLiteral("]，从[") + month +
                             QStringLiteral("]将不再发放工资，确定要处理吗？"),
                         MsgButtons::YesNo, MsgIcon::Information, QStringLiteral("操作提示")) != MsgResult::Yes)
        return;
    std::vector<qint64> ids;
    for (int r : gridRows)
        ids.push_back(MSFlexGrid4->RowData(r));
    if (ids.empty())
        return;
    try {
        HourglassCursor wait;
        // An exception here returns before the lists are touched, so the members stay listed and
        // the stop can be tried again.
        StopDepartedMemberships(MainConnection(), ids, end, user(), today());
    } catch (const AppError& e) {
        ShowRosterError(e);
        return;
    }
    // Only after the write: the members leave the list and the memory.
    for (qint64 id : ids) {
        DepartedMembers.erase(std::remove_if(DepartedMembers.begin(), DepartedMembers.end(),
                                             [id](const RosterMember& m) { return m.id == id; }),
                              DepartedMembers.end());
        for (int r = 1; r < MSFlexGrid4->Rows(); ++r)
            if (MSFlexGrid4->RowData(r) == id) {
                RemoveGridRow(MSFlexGrid4, r);
                break;
            }
    }
}

// Stopping a roster member ------------------------------------------------------------------------------------------

void frm员工工资福利待遇设定::Command29_Click()
{
    // The marked row comes first, and the grid's current row is used if there is no valid mark.
    // The two can differ, for instance after addNew, which moves the current row but not the mark.
    const int r = RosterCurrentRow >= 1 && RosterCurrentRow < MSFlexGrid1->Rows() ? RosterCurrentRow : MSFlexGrid1->Row();
    if (MSFlexGrid1->Rows() < 2 || r < 1) {
        Dialogs::Message(QStringLiteral("请先选择员工！"));
        return;
    }
    const QString staffNo = MSFlexGrid1->TextMatrix(r, 3);
    const QString name = MSFlexGrid1->TextMatrix(r, 4);
    if (Dialogs::Message(QStringLiteral("确认要终止对") + staffNo + QStringLiteral(" ") + name + QStringLiteral("员工的工资处理？"),
                         MsgButtons::YesNo, MsgIcon::Information) != MsgResult::Yes)
        return;
    const std::optional<QString> answer =
        Dialogs::Input(QStringLiteral("终止日期是指该员工终止日期当月后的月份开始不计算工资！"), QStringLiteral("请输入终止日期"),
                       DateText(today()));
    // Cancelling the input or leaving it blank gives up without a message; text that is not a date
    // gets one.
    if (!answer || answer->trimmed().isEmpty())
        return;
    const std::optional<QDate> end = ParseTypedDate(*answer);
    if (!end) {
        Dialogs::Message(QStringLiteral("日期格式不正确，请重新输入中止日期！"));
        return;
    }
    // The id is read from the hidden key column before the row is removed, and it serves both the
    // database call and the erase from the list.
    const qint64 id = MSFlexGrid1->TextMatrix(r, kRosterKeyCol).toLongLong();
    try {
        StopMembership(MainConnection(), id, *end, user(), today());
    } catch (const AppError& e) {
        ShowRosterError(e);
        return;
    }
    // Stopped: the member leaves the grid and the lists, so a department click does not bring him back.
    RosterMembers.erase(std::remove_if(RosterMembers.begin(), RosterMembers.end(), [id](const RosterMember& m) { return m.id == id; }),
                        RosterMembers.end());
    removeRosterGridRow(r);
}

// Takes one row out and keeps the mark on the same person. Rows below the removed one move up, so
// a mark on row 5 becomes 4 when row 3 goes, while a mark above the removed row stays.
void frm员工工资福利待遇设定::removeRosterGridRow(int row)
{
    FlexGrid* g = MSFlexGrid1;
    if (g->Rows() <= 2) {
        ResetGrid(g);
        RosterCurrentRow = 0;
        Command5->hide();
        return;
    }
    g->RemoveItem(row);
    Renumber(g, row);
    // The stopped member was the marked one: nothing is marked now.
    if (RosterCurrentRow == row)
        RosterCurrentRow = 0;
    else if (RosterCurrentRow > row)
        --RosterCurrentRow;
    // Renumber has written plain numbers from the removed row down, and may have overwritten the
    // \">\" of the marked row, so it is set again.
    if (RosterCurrentRow >= 1)
        g->setTextMatrix(RosterCurrentRow, 0, QStringLiteral(">"));
    // The marked row may have moved, so the button is laid over its cell again; with no mark left
    // it is hidden there.
    placeDetailsButton();
}
