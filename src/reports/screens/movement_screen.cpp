/*
 * Counts staff movements per department over a date range and lists the people behind one
 * department's row. The first activation reads the clerk's scope and shows one of two department
 * trees: ticks over the whole company, or a single choice limited to permitted departments. A run
 * fills the table and stores its two dates; a click on a table row then fills the lists of new and
 * departed staff. Lists and export titles use the stored dates, not the pickers, so changing a
 * picker afterwards does not relabel results already on screen.
 */
#include "reports/screens/MovementScreen.h"

#include "organisation/DepartmentTree.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "reports/screens/ReportGrid.h"
#include "reports/StaffMovements.h"
#include "reports/screens/screen_parts.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/GridHelpers.h"
#include "shell/screens/StatusBars.h"
#include "shell/screens/WidgetFactory.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace ReportUi;

namespace {

// The closing bar opens an eighth column without a title, index 7. It carries the department code
// that a click on a row needs, and it is kept at width 0.
const QString kTableFormat = QStringLiteral("^序  |<部门名称                |^编制  |^初始人数|^新增人数|^离开人数|^当前人数|");
// In both list formats the first two columns are filled by fillLists itself. The remaining ones
// take the fields of the staff lookup in their order, so a column added here needs its field at
// the same place there.
const QString kNewFormat = QStringLiteral("^序 |<部门名称        |<工号    |<姓名    |<身份证            |<入司日期  |<试用期截止日期|<转正日期  |<岗位        ");
const QString kLeftFormat = QStringLiteral("^序 |<部门名称        |<工号    |<姓名    |<身份证            |<类别    |<离岗日期  |<离职日期  ");

// Stripes and column sizing both start at column 1, past the serial number in column 0.
ReportGridStyle listStyle()
{
    ReportGridStyle s;
    s.stripeColor = LightStripeColor();
    s.stripeFirstCol = 1;
    s.sizeFirstCol = 1;
    return s;
}

// Each grid opens with its header only: an empty row would read as a record.
void resetGrid(FlexGrid* g)
{
    g->setRows(1);
}

} // namespace

// Builds all widgets, but leaves both trees and the tick box hidden, because the clerk's scope is
// not known until Form_Activate. A failure to read the server date is shown and the screen still
// opens.
Frm员工变动情况::Frm员工变动情况(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("Frm员工变动情况"));
    setWindowTitle(QStringLiteral("员工变动情况"));
    MaximiseOnActivation(this);

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(Make::Label(left, QStringLiteral("部门"), "Label1_0"));
    TreeView1 = Make::Tree(left, "TreeView1");
    TreeView2 = Make::Tree(left, "TreeView2");
    Check1 = Make::Check(left, "Check1", QStringLiteral("选择全部"));
    leftLayout->addWidget(TreeView1, 1);
    leftLayout->addWidget(TreeView2, 1);
    leftLayout->addWidget(Check1);
    left->setMaximumWidth(260);

    MSFlexGrid1 = Make::Grid(this, "MSFlexGrid1", kTableFormat);
    // Column 7 holds the department code for MSFlexGrid1_Click, not for the reader.
    MSFlexGrid1->setColWidth(7, 0);
    MSFlexGrid1->setColAlignment(1, FlexGrid::flexAlignLeftCenter);
    MSFlexGrid1->setSelectionMode(FlexGrid::flexSelectionByRow);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Picture2"));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* titleBar = MakeLinkLabel(panel, "Picture3", QStringLiteral("员工变动详细信息"));
    Image1 = Make::Label(panel, QStringLiteral("▲"), "Image1");
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(titleBar, 1);
    titleRow->addWidget(Image1);
    panelLayout->addLayout(titleRow);
    lists_ = new QWidget(panel);
    auto* listsLayout = new QHBoxLayout(lists_);
    listsLayout->setContentsMargins(0, 0, 0, 0);
    MSFlexGrid2 = Make::Grid(lists_, "MSFlexGrid2", kNewFormat);
    MSFlexGrid3 = Make::Grid(lists_, "MSFlexGrid3", kLeftFormat);
    // The position in this array is the index that exportList receives: 0 for new staff, 1 for
    // departed staff. Reordering the halves without changing exportList would export the wrong
    // list.
    const struct {
        const char* caption;
        const char* label;
        const char* exportName;
        FlexGrid* grid;
    } halves[] = {{"新增员工", "Label1_4", "Label2_0", MSFlexGrid2}, {"离开员工", "Label1_5", "Label2_1", MSFlexGrid3}};
    for (int i = 0; i < 2; ++i) {
        auto* half = new QVBoxLayout;
        auto* head = new QHBoxLayout;
        head->addWidget(Make::Label(lists_, QString::fromUtf8(halves[i].caption), halves[i].label));
        head->addStretch();
        QPushButton* exportLabel = MakeLinkLabel(lists_, halves[i].exportName, QStringLiteral("导出至Excel"));
        head->addWidget(exportLabel);
        half->addLayout(head);
        half->addWidget(halves[i].grid, 1);
        listsLayout->addLayout(half);
        // The index is captured by value because both i and halves are gone once the constructor
        // returns, while the click comes later.
        connect(exportLabel, &QPushButton::clicked, this, [this, i] { exportList(i); });
    }
    panelLayout->addWidget(lists_, 1);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Picture1"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->addWidget(Make::Label(bar, QStringLiteral("日期范围  从"), "Label1_1"));
    DTPicker1_[0] = Make::DateBox(bar, "DTPicker1_0");
    barLayout->addWidget(DTPicker1_[0]);
    barLayout->addWidget(Make::Label(bar, QStringLiteral("至"), "Label1_2"));
    DTPicker1_[1] = Make::DateBox(bar, "DTPicker1_1");
    barLayout->addWidget(DTPicker1_[1]);
    barLayout->addStretch();
    Command1 = Make::Button(bar, "Command1", QStringLiteral("统计"));
    Command2 = Make::Button(bar, "Command2", QStringLiteral("输出至Excel"));
    auto* command3 = Make::Button(bar, "Command3", QStringLiteral("关闭"));
    for (QWidget* w : {Command1, Command2, command3})
        barLayout->addWidget(w);

    gridColumn_ = new QVBoxLayout;
    gridColumn_->addWidget(MSFlexGrid1, 1);
    gridColumn_->addWidget(panel, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(left);
    top->addLayout(gridColumn_, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addWidget(bar);
    main->addWidget(MakeUserStatusBar(this));

    for (FlexGrid* g : {MSFlexGrid1, MSFlexGrid2, MSFlexGrid3})
        resetGrid(g);
    TreeView1->hide();
    TreeView2->hide();
    Check1->hide();
    setDetailExpanded(false);

    // The clicked signal comes from the user's action and not from setChecked, so code may set the
    // box without touching the tree. Top nodes are set here and the nodes under them by
    // TickChildNodes.
    connect(Check1, &QCheckBox::clicked, this, [this](bool on) {
        const Qt::CheckState state = on ? Qt::Checked : Qt::Unchecked;
        for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
            TreeView1->topLevelItem(i)->setCheckState(0, state);
            TickChildNodes(TreeView1->topLevelItem(i), state);
        }
    });
    connect(TreeView2, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { TreeView2_NodeClick(node); });
    connect(Command1, &QPushButton::clicked, this, [this] {
        // The tree that was shown decides the kind of run. isHidden tells whether the tree itself
        // was hidden, without regard to whether its parents are on screen.
        if (!TreeView1->isHidden())
            人事统计();
        else
            部门统计();
    });
    connect(Command2, &QPushButton::clicked, this, [this] { exportTable(); });
    connect(command3, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(titleBar, &QPushButton::clicked, this, [this] { setDetailExpanded(!detailExpanded()); });
    for (FlexGrid* g : {MSFlexGrid1, MSFlexGrid2, MSFlexGrid3})
        WheelOnClick(g);

    // The range starts as this year up to today; activations never reset it.
    try {
        // Taking the date from the server keeps a wrong workstation clock out of the range. With a
        // server date of 17 May 2024 the pickers show 1 January 2024 and 17 May 2024.
        const QDate today = GetServerDate().date();
        DTPicker1_[0]->setDate(QDate(today.year(), 1, 1));
        DTPicker1_[1]->setDate(today);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// Does its work on the first activation and returns at once on later ones, so ticks and results
// survive a switch to another window. The tag is empty before that, "0" afterwards, and "1" when
// the clerk's scope is the whole company.
void Frm员工变动情况::Form_Activate()
{
    if (!tag_.isEmpty())
        return;
    // The tag is set before the database is read. If loading fails, the message appears once, the
    // buttons stay disabled and later activations do not try again.
    tag_ = QStringLiteral("0");
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    try {
        Database& db = MainConnection();
        // One loaded tree serves both the scope and the widget, so the permissions and the nodes
        // shown come from the same reading.
        const DepartmentTree tree = DepartmentTree::Load(db, SiblingOrder::DisplayPosition);
        scope_ = ReportScope::ForClerk(db, CurrentClerkUser(), ScopeRule::DepartmentHr, tree);
        DepartmentTreeStyle style;
        style.icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
        if (scope_.company()) {
            tag_ = QStringLiteral("1");
            style.checkable = true;
            FillDepartmentTree(TreeView1, tree, style);
            CascadeTicks(TreeView1);
            TreeView1->show();
            Check1->show();
            Command1->setEnabled(true);
            Command2->setEnabled(true);
        } else {
            // The whole tree is shown here too, without tick boxes. The buttons stay disabled
            // until TreeView2_NodeClick meets a department inside the scope.
            FillDepartmentTree(TreeView2, tree, style);
            TreeView2->show();
            setDetailExpanded(true);
        }
    } catch (const std::exception& e) {
        // An AppError brings its own message text; other exceptions have just the bytes of what(),
        // which are read as UTF-8.
        const auto* app = dynamic_cast<const AppError*>(&e);
        Dialogs::Message(app ? app->message() : QString::fromUtf8(e.what()), MsgButtons::Ok, MsgIcon::Information,
                         QStringLiteral("系统提示"));
    }
}

bool Frm员工变动情况::detailExpanded() const
{
    // isVisible would be false for a child of a window not yet shown, even when the lists are
    // meant to be open. isHidden gives the state that was set, so this also holds before the form
    // appears.
    return !lists_->isHidden();
}

// The stretch below is set at index 1 of gridColumn_, which is the panel because it is added after
// the table. Changing the order of the two would shrink the wrong one.
void Frm员工变动情况::setDetailExpanded(bool expanded)
{
    lists_->setVisible(expanded);
    // Collapsed, the panel keeps only its title row and the table takes the room down to the bar.
    gridColumn_->setStretch(1, expanded ? 1 : 0);
    Image1->setText(expanded ? QStringLiteral("▼") : QStringLiteral("▲"));
}

void Frm员工变动情况::clearGrids()
{
    for (FlexGrid* g : {MSFlexGrid1, MSFlexGrid2, MSFlexGrid3})
        g->setRows(1);
}

// Old results are removed before the permission is checked, so the figures of one department do
// not stand beside the selected node of another. The buttons open again only for a permitted node.
void Frm员工变动情况::TreeView2_NodeClick(QTreeWidgetItem* node)
{
    clearGrids();
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    if (!node)
        return;
    if (scope_.allows(DepartmentCodeOf(node))) {
        Command1->setEnabled(true);
        Command2->setEnabled(true);
    } else {
        Dialogs::Message(QStringLiteral("不属于您的部门，无法显示相关人员信息"));
    }
}

// Run for a clerk with company scope. The ticked codes still pass through the scope, and whatever
// leaves the list empty ends in the same request to choose a department.
void Frm员工变动情况::人事统计()
{
    const QStringList codes = scope_.restrict(TickedDepartmentCodes(TreeView1));
    if (codes.isEmpty()) {
        Dialogs::Message(QStringLiteral("请选择部门"));
        return;
    }
    统计(codes);
}

// Run for a clerk with limited scope: one department, the current node. On success its first table
// row is opened at once, since there is no choice of row to wait for.
void Frm员工变动情况::部门统计()
{
    QTreeWidgetItem* node = TreeView2->currentItem();
    if (!node) {
        Dialogs::Message(QStringLiteral("请选择部门"));
        return;
    }
    const QString code = DepartmentCodeOf(node);
    // The choice is checked again here, not only by the buttons' state.
    if (!scope_.allows(code)) {
        Dialogs::Message(QStringLiteral("不属于您的部门，无法显示相关人员信息"));
        return;
    }
    // Kept for the titles of the list exports, which in this mode name the selected node.
    ownNodeText_ = node->text(0);
    统计({code});
    // Row 0 is the header, so more than one row means there is a result. The click handler is
    // called directly to fill the lists without waiting for a click.
    if (MSFlexGrid1->Rows() > 1) {
        MSFlexGrid1->setRow(1);
        MSFlexGrid1_Click();
    }
}

// Both kinds of run end here with codes that have passed the scope. Exceptions are caught and
// shown, so callers go on and must look at the grid to see whether there are rows.
void Frm员工变动情况::统计(const QStringList& deptCodes)
{
    try {
        HourglassCursor wait;
        const QDate start = DTPicker1_[0]->date();
        const QDate end = DTPicker1_[1]->date();
        const std::vector<MovementLine> lines = CountMovements(MainConnection(), deptCodes, start, end);
        // Stored after the count has returned. If the count throws, the earlier dates stay
        // together with the earlier table.
        lastStart_ = start;
        lastEnd_ = end;
        std::vector<QStringList> rows;
        rows.reserve(lines.size());
        // The size is read before the row is added, so the first line gets number 1. The eight
        // cells follow kTableFormat, with the code last in the hidden column.
        for (const MovementLine& l : lines)
            rows.push_back({QString::number(rows.size() + 1), l.deptName, l.quota, l.initial, l.added, l.left,
                            l.current, l.deptCode});
        ReportGridStyle style;
        style.stripeColor = LightStripeColor();
        style.stripeFirstCol = 1;
        style.sizeFirstCol = -1;
        FillReportGrid(*MSFlexGrid1, rows, style, this);
        // Set again after the fill, so that the code column ends at width 0 whatever widths the
        // fill gave.
        MSFlexGrid1->setColWidth(7, 0);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void Frm员工变动情况::MSFlexGrid1_Click()
{
    if (MSFlexGrid1->Rows() <= 1)
        return;
    // If the current row is the header, row 0, the first data row is used instead.
    const int row = std::max(1, MSFlexGrid1->Row());
    fillLists(MSFlexGrid1->TextMatrix(row, 7), MSFlexGrid1->TextMatrix(row, 1));
}

// Fills both lists for one department and the dates of the last run. The lists are emptied before
// the guard, so a row without a code, or a call before the first successful run, leaves headers
// only.
void Frm员工变动情况::fillLists(const QString& deptCode, const QString& deptName)
{
    listDept_ = deptName;
    MSFlexGrid2->setRows(1);
    MSFlexGrid3->setRows(1);
    if (deptCode.isEmpty() || !lastStart_.isValid())
        return;
    try {
        HourglassCursor wait;
        Database& db = MainConnection();
        FlexGrid* grids[] = {MSFlexGrid2, MSFlexGrid3};
        // Both lookups finish before either grid is filled. If the second one throws, neither list
        // shows names, instead of one list looking complete beside an empty one.
        const std::vector<QStringList> found[] = {NewStaffList(db, deptCode, lastStart_, lastEnd_),
                                                  LeftStaffList(db, deptCode, lastStart_, lastEnd_)};
        for (int i = 0; i < 2; ++i) {
            std::vector<QStringList> rows;
            rows.reserve(found[i].size());
            for (const QStringList& f : found[i])
                rows.push_back(QStringList{QString::number(rows.size() + 1), deptName} + f);
            FillReportGrid(*grids[i], rows, listStyle(), this);
        }
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// lastStart_ stays invalid until a run has succeeded, which is how an export before the first run
// is recognised.
void Frm员工变动情况::exportTable()
{
    if (!lastStart_.isValid()) {
        Dialogs::Message(QStringLiteral("请先按“统计”再输出"));
        return;
    }
    ShowExport(this, *MSFlexGrid1, QStringLiteral("员工变动情况"),
               QStringLiteral("员工变动情况 统计时间：") + DateText(lastStart_) + u'-' + DateText(lastEnd_));
}

// In company mode the title names the department whose row was last opened; otherwise it names the
// node of the last run.
void Frm员工变动情况::exportList(int index)
{
    const QString prefix = tag_ == u"1" ? listDept_ : ownNodeText_;
    const QString name = index == 0 ? QStringLiteral("新增员工名册") : QStringLiteral("离开员工名册");
    ShowExport(this, index == 0 ? *MSFlexGrid2 : *MSFlexGrid3, name,
               prefix + name + QStringLiteral(" 统计时间：") + DateText(lastStart_) + u'-' + DateText(lastEnd_));
}
