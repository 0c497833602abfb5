// frm人事成本统计: one month of personnel costs per department and per employee.
#include "reports/screens/HrSummaryScreens.h"

#include "organisation/Categories.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "reports/HrSummaries.h"
#include "reports/screens/ReportGrid.h"
#include "reports/screens/screen_parts.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/StatusBars.h"
#include "shell/screens/WidgetFactory.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

using namespace ReportUi;

namespace {

// In a format string "|" parts the columns and a leading ^, < or > centres, left-aligns or
// right-aligns one. The summary has three columns and the detail four; the same 3 and 4 return in
// 人事成本统计 as column counts and as the first item column, so they must change together.
const QString kCostSummaryFormat = QStringLiteral("^序  |<部门                  |>人数  ");
const QString kCostDetailFormat = QStringLiteral("^序  |<部门名称              |<员工编号  |<员工姓名  ");

// Starts disabled because each list belongs to a check box, whose click handler in the constructor
// enables it.
QListWidget* makeCostList(QWidget* parent, const char* name)
{
    QListWidget* l = Make::List(parent, QString::fromUtf8(name));
    l->setSelectionMode(QAbstractItemView::MultiSelection);
    l->setEnabled(false);
    return l;
}

QWidget* framedGrid(QWidget* parent, const char* name, QWidget* content)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QString::fromUtf8(name));
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(content);
    return box;
}

// Header texts of the item columns, right-aligned, wide enough for their names.
void addCostItemColumns(FlexGrid& grid, int first, const std::vector<PayItemColumn>& items)
{
    // The columns must exist before their texts, alignment and widths can be set. With first = 3
    // and five items the grid gets eight columns, the items in 3 to 7.
    grid.setCols(first + static_cast<int>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        const int c = first + static_cast<int>(i);
        grid.setTextMatrix(0, c, items[i].name);
        grid.setColAlignment(c, FlexGrid::flexAlignRightCenter);
        // Widths are in twips. A name measuring 1000 gets 1090, while one measuring 600 would get
        // 690 and is raised to the minimum of 900.
        grid.setColWidth(c, std::max(900, grid.textWidthTwips(items[i].name) + 90));
    }
}

} // namespace

frm人事成本统计::frm人事成本统计(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm人事成本统计"));
    setWindowTitle(QStringLiteral("人事成本统计"));
    MaximiseOnActivation(this);

    // The tab strip before its grids, so Tab goes from the strip into the page shown, then on to the buttons.
    TabStrip1 = new QTabWidget(this);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    MSFlexGrid2 = Make::Grid(this, "MSFlexGrid2", kCostSummaryFormat);
    MSFlexGrid2->setFixedCols(2);
    MSFlexGrid1 = Make::Grid(this, "MSFlexGrid1", kCostDetailFormat);
    MSFlexGrid1->setFixedCols(4);
    TabStrip1->addTab(framedGrid(TabStrip1, "Picture5", MSFlexGrid2), QStringLiteral("汇总统计"));
    TabStrip1->addTab(framedGrid(TabStrip1, "Picture6", MSFlexGrid1), QStringLiteral("明细资料"));
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Picture4"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    auto* command6 = Make::Button(bar, "Command6", QStringLiteral("统计条件确定"));
    auto* command1 = Make::Button(bar, "Command1", QStringLiteral("统计"));
    auto* command5 = Make::Button(bar, "Command5", QStringLiteral("输出至Excel"));
    auto* command4 = Make::Button(bar, "Command4", QStringLiteral("退出"));
    for (QWidget* w : {command6, command1, command5})
        barLayout->addWidget(w);
    barLayout->addStretch();
    barLayout->addWidget(command4);
    auto* main = new QVBoxLayout(this);
    main->addWidget(TabStrip1, 1);
    main->addWidget(bar);
    main->addWidget(MakeUserStatusBar(this));

    // The condition panel, hidden at the start.
    Picture2 = MakeConditionPanel(this);
    auto* treeColumn = new QVBoxLayout;
    treeColumn->addWidget(Make::Label(Picture2, QStringLiteral("部门选择"), "Label1_0"));
    TreeView1 = Make::Tree(Picture2, "TreeView1");
    treeColumn->addWidget(TreeView1, 1);
    Command2 = MakeTickAllButton(Picture2, "Command2", TreeView1);
    Check2 = Make::Check(Picture2, "Check2", QStringLiteral("父节点联动子节点"));
    Check2->setChecked(true);
    treeColumn->addWidget(Command2);
    treeColumn->addWidget(Check2);
    auto* frame1 = new QGroupBox(QStringLiteral("统计条件"), Picture2);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* f = new QGridLayout(frame1);
    Text1 = new QLineEdit(frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    f->addWidget(Make::Label(frame1, QStringLiteral("统计年月"), "Label1_2"), 0, 0);
    f->addWidget(Text1, 0, 1);
    f->addWidget(Make::Label(frame1, QStringLiteral("格式：YYYYMM 例“201109”表示2011年9月"), "Label1_1"), 1, 0, 1, 2);
    Check1_9 = Make::Check(frame1, "Check1_9", QStringLiteral("岗位类别"));
    List7 = makeCostList(frame1, "List7");
    Check1_7 = Make::Check(frame1, "Check1_7", QStringLiteral("员工类别"));
    List8 = makeCostList(frame1, "List8");
    f->addWidget(Check1_9, 2, 0);
    f->addWidget(List7, 3, 0);
    f->addWidget(Check1_7, 2, 1);
    f->addWidget(List8, 3, 1);
    auto* command7 = Make::Button(frame1, "Command7", QStringLiteral("确定"));
    f->addWidget(command7, 4, 1, Qt::AlignRight);
    auto* columns = new QHBoxLayout(Picture2);
    columns->addLayout(treeColumn, 1);
    columns->addWidget(frame1, 1);
    Picture2->hide();

    // One handler serves both pairs. The list is copied to a plain pointer first because a
    // structured binding cannot be captured portably by a lambda. Unticking also clears the
    // selection, so earlier choices do not come back when the box is ticked again.
    for (const auto& [box, boxList] : {std::pair{Check1_9, List7}, std::pair{Check1_7, List8}}) {
        QListWidget* list = boxList;
        connect(box, &QCheckBox::clicked, this, [list](bool on) {
            if (!on)
                list->clearSelection();
            list->setEnabled(on);
        });
    }
    connect(command6, &QPushButton::clicked, this, [this] { showPanel(); });
    CancelOnEscape(Picture2, [this] { Picture2->hide(); });
    // The panel is hidden before the query runs, because a refused query shows it again; hiding it
    // afterwards would undo that.
    connect(command7, &QPushButton::clicked, this, [this] {
        Picture2->hide();
        人事成本统计();
    });
    connect(command1, &QPushButton::clicked, this, [this] { 人事成本统计(); });
    connect(command4, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(command5, &QPushButton::clicked, this, [this] { exportGrid(); });
    // Only changes in column 0, which holds the tick, are passed on.
    connect(TreeView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node, int column) {
        if (column == 0)
            nodeTicked(node);
    });
    for (FlexGrid* g : {MSFlexGrid1, MSFlexGrid2})
        WheelOnClick(g);

    // Comes last, as it fills controls that must all exist by then.
    load();
}

void frm人事成本统计::load()
{
    // The month offered is the server's, not the workstation's: a server date in September 2011
    // gives 201109.
    Text1->setText(GetServerDate().date().toString(QStringLiteral("yyyyMM")));
    try {
        HourglassCursor wait;
        Database& db = MainConnection();
        ScopedTree scoped = PersonnelCostScope(db, CurrentClerkUser());
        // Set before the tree is filled, because the tick handler is already connected and asks
        // scope_ what is allowed.
        scope_ = std::move(scoped.scope);
        // Selecting everything is for those who may see everything.
        Command2->setEnabled(scope_.company());
        for (const CodeName& c : PositionCategories(db))
            List7->addItem(c.name);
        for (const CodeName& c : EmployeeCategories(db))
            List8->addItem(c.name);
        FillTickTree(TreeView1, scoped.tree);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void frm人事成本统计::nodeTicked(QTreeWidgetItem* node)
{
    // setCheckState below would emit itemChanged again and re-enter this handler for each node
    // touched, so the tree's signals stay blocked until return.
    const QSignalBlocker quiet(TreeView1);
    const bool ticked = node->checkState(0) == Qt::Checked;
    if (ticked && !scope_.allows(DepartmentCodeOf(node))) {
        node->setCheckState(0, Qt::Unchecked);
        Dialogs::Message(QStringLiteral("您不能查看这个部门的人事成本信息"));
        return;
    }
    if (!Check2->isChecked())
        return;
    // The cascade ticks only departments the user may see; unticking clears the whole subtree.
    std::vector<QTreeWidgetItem*> pending{node};
    // Walks the subtree with its own stack instead of recursion. A child is pushed even when it
    // was not ticked, so a permitted department below a forbidden one is still reached.
    while (!pending.empty()) {
        QTreeWidgetItem* n = pending.back();
        pending.pop_back();
        for (int i = 0; i < n->childCount(); ++i) {
            QTreeWidgetItem* child = n->child(i);
            if (!ticked || scope_.allows(DepartmentCodeOf(child)))
                child->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
            pending.push_back(child);
        }
    }
}

void frm人事成本统计::showPanel()
{
    // The panel lies over the form outside its main layout, so it is placed by hand, leaving 30
    // pixels free below. In a form 1000 by 700 it is 760 by 520 at y = 150; in one 500 high it
    // takes the full height and y is held at 0 instead of -30.
    const int w = std::min(width(), 760);
    const int h = std::min(height(), 520);
    Picture2->setGeometry(2, std::max(0, height() - h - 30), w, h);
    Picture2->show();
    Picture2->raise();
}

// Takes the name from the tree, so a code with no node there yields a null string.
QString frm人事成本统计::获取部门名称(const QString& code) const
{
    const QTreeWidgetItem* node = FindDepartmentNode(TreeView1, code);
    return node ? node->text(0) : QString();
}

// Checks the whole input before touching the grids, so a refused query leaves the previous result
// in view. After that the grids are cleared, the costs read once and both pages filled from the
// same report.
void frm人事成本统计::人事成本统计()
{
    CostQuery q;
    // The ticks are cut to the user's scope once more here, so the query does not rely on the tree
    // alone to keep other departments out.
    q.departments = scope_.restrict(TickedDepartmentCodes(TreeView1));
    // Brings the panel back with the message so the input can be corrected. It returns nothing,
    // which lets the callers write "return refuse(...)" in a void method.
    auto refuse = [this](const QString& text) {
        Dialogs::Message(text);
        showPanel();
    };
    if (q.departments.isEmpty())
        return refuse(QStringLiteral("请选择部门"));
    const std::optional<QDate> month = ParseCostMonth(Text1->text().trimmed());
    if (!month)
        return refuse(kBadCostMonth);
    q.month = *month;
    // With the box unticked the optional stays unset, which differs from an empty list. A ticked
    // box with nothing selected is refused. The employee categories below follow the same rule.
    if (Check1_9->isChecked()) {
        q.postCategories = SelectedTexts(List7);
        if (q.postCategories->isEmpty())
            return refuse(QStringLiteral("请选择岗位类别"));
    }
    if (Check1_7->isChecked()) {
        q.employeeCategories = SelectedTexts(List8);
        if (q.employeeCategories->isEmpty())
            return refuse(QStringLiteral("请选择员工类别"));
    }
    // Cutting the columns as well as the rows removes the item columns of the previous run, whose
    // pay items may differ from this month's.
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setCols(4);
    MSFlexGrid2->setRows(1);
    MSFlexGrid2->setCols(3);
    try {
        HourglassCursor wait;
        const CostReport report = ReadPersonnelCosts(MainConnection(), q);
        // Department names are gathered in one pass over the tree, so CostGrids can look up each
        // code without searching the tree again. An unknown code gives an empty text.
        QHash<QString, QString> texts;
        for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
            texts.insert(DepartmentCodeOf(*it), (*it)->text(0));
        // With no cost lines both grids stay as cleared above: header row only, no item columns.
        if (report.lines.empty())
            return;
        addCostItemColumns(*MSFlexGrid2, 3, report.items);
        addCostItemColumns(*MSFlexGrid1, 4, report.items);
        const CostGridTexts grids = CostGrids(report, [&texts](const QString& code) { return texts.value(code); });
        ReportGridStyle style;
        style.stripeFirstCol = 1000;  // no stripes
        // Columns 1 to 3 are widened to their texts. In the detail grid these are department,
        // employee number and name; in the summary they are department, head count and the first
        // item. The later item columns keep the widths from addCostItemColumns.
        style.sizeFirstCol = 1;
        style.sizeLastCol = 3;
        FillReportGrid(*MSFlexGrid2, grids.summary, style, this);
        FillReportGrid(*MSFlexGrid1, grids.detail, style, this);
        // One department's detail lines share one department cell.
        MSFlexGrid1->setMergeCells(FlexGrid::flexMergeRestrictColumns);
        MSFlexGrid1->setMergeCol(1, true);
    } catch (const std::exception& e) {
        // A failure may come after one grid is already filled, so both are cut to the header and
        // no half result stays on screen.
        MSFlexGrid1->setRows(1);
        MSFlexGrid2->setRows(1);
        ShowFailure(e);
    }
}

void frm人事成本统计::exportGrid()
{
    // Page 0 is the summary because the constructor adds that tab first; reordering the tabs would
    // swap grids and titles here.
    const bool summary = TabStrip1->currentIndex() == 0;
    const QString title = summary ? QStringLiteral("人事费用汇总统计") : QStringLiteral("人事费用明细统计");
    ShowExport(this, summary ? *MSFlexGrid2 : *MSFlexGrid1, title, title);
}
