/*
 * Carries a department's schedule from one month into the next, person by person. Choosing a
 * department loads its team category and shift legend, refresh() fills the overview grid for the
 * month shown, and carry() works from the cells of that grid, so it yields nothing until refresh()
 * has run. The result stands in the pane's grid, which save() reads back and writes after a
 * question. Grid texts, labels and tags are thus the data itself, and refresh(), carry() and
 * save() all count on the column layout set by buildDayGrid().
 */
#include "scheduling/screens/ShiftRuleScreens.h"

#include "organisation/screens/DepartmentTreeWidget.h"
#include "output/screens/ExcelExport.h"
#include "platform/screens/MainConnection.h"
#include "platform/screens/KeyboardDefaults.h"
#include "platform/screens/FlexGrid.h"
#include "scheduling/screens/sched_ui.h"
#include "scheduling/screens/shift_rule_ui.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/WidgetFactory.h"
#include "shell/screens/StatusBars.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace SchedUi;
using namespace RuleUi;

namespace {

constexpr std::uint32_t kDarkRed = 0x0000C0;
constexpr int kFirstDayCol = 3;
const QString kShowLegend = QStringLiteral("显示班次");
const QString kHideLegend = QStringLiteral("隐藏班次");

// Gives the part both grids share: two header rows and the columns for number, staff number and
// name. The day columns come from buildDayGrid(), so kFirstDayCol must equal the three columns
// made here.
FlexGrid* scheduleGrid(QWidget* parent, const char* name, const QString& nameHeader)
{
    FlexGrid* g = Make::Grid(parent, name, QStringLiteral("<序|<工号    |<") + nameHeader);
    g->setRows(3);
    g->setCols(3);
    g->setFixedRows(2);
    g->setFixedCols(1);
    // 序, 工号 and 姓名 (and the overview's 班次规则) stand once over both header rows; free merging, as the
    // rule column's neighbours differ between the rows.
    g->setMergeCells(FlexGrid::flexMergeFree);
    g->setMergeHeaderCol(0, true);  // a number: its lines never merge
    for (int c = 1; c < 3; ++c)
        g->setMergeCol(c, true);
    return g;
}

} // namespace

frm按人员排班结转::frm按人员排班结转(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm按人员排班结转"));
    setWindowTitle(QStringLiteral("按人员排班结转"));
    buildUi();
    MaximiseOnActivation(this);
    load();
}

QString frm按人员排班结转::deptCode() const
{
    return Tag(Text1);
}

// The picker shows only year and month but holds a full date, so the day is dropped: 2024-03-17
// counts as 2024-03-01.
QDate frm按人员排班结转::shownMonth() const
{
    const QDate d = DTPicker1->date();
    return QDate(d.year(), d.month(), 1);
}

void frm按人员排班结转::buildUi()
{
    Text1 = Make::Edit(this, "Text1");
    Text1->setReadOnly(true);
    Command9 = Make::Button(this, "Command9", QStringLiteral("…"));
    TreeView1 = Make::Tree(this, "TreeView1");
    TreeView1->hide();
    Text2 = Make::Edit(this, "Text2");
    Text2->setReadOnly(true);
    DTPicker1 = Make::DateBox(this, "DTPicker1", QStringLiteral("yyyy/MM"));
    Command10 = Make::Button(this, "Command10", kShowLegend);
    MSFlexGrid3 = Make::Grid(this, "MSFlexGrid3", QStringLiteral("^序|<班组类型|<班次代号|<班次名称|>上班时间|>下班时间|>间隔天数|>组数|<起始日期|<终止日期|颜色|"));
    MSFlexGrid3->setRows(2);
    MSFlexGrid3->hide();
    Command1 = Make::Button(this, "Command1", QStringLiteral("刷新"));
    Command3 = Make::Button(this, "Command3", QStringLiteral("结转"));
    Command7 = Make::Button(this, "Command7", QStringLiteral("输出EXCEL"));
    Command8 = Make::Button(this, "Command8", QStringLiteral("退出"));

    Frame1 = Make::GroupBox(this, "Frame1", QStringLiteral("排班情况"));
    Label3 = Make::Label(Frame1, {}, "Label3");
    MSFlexGrid1 = scheduleGrid(Frame1, "MSFlexGrid1", QStringLiteral("姓名    "));
    auto* top1 = new QHBoxLayout;
    top1->addWidget(Make::Label(Frame1, QStringLiteral("排班时间段："), "Label9"));
    top1->addWidget(Label3, 1);
    auto* f1 = new QVBoxLayout(Frame1);
    f1->addLayout(top1);
    f1->addWidget(MSFlexGrid1, 1);

    Frame2 = Make::GroupBox(this, "Frame2", QStringLiteral("排班情况"));
    Label5 = Make::Label(Frame2, {}, "Label5");
    MSFlexGrid2 = scheduleGrid(Frame2, "MSFlexGrid2", QStringLiteral("姓名     "));
    Command2 = Make::Button(Frame2, "Command2", QStringLiteral("结转生成下月排班"));
    Command4 = Make::Button(Frame2, "Command4", QStringLiteral("保存"));
    Command5 = Make::Button(Frame2, "Command5", QStringLiteral("退出"));
    auto* top2 = new QHBoxLayout;
    top2->addWidget(Make::Label(Frame2, QStringLiteral("排班时间段："), "Label4"));
    top2->addWidget(Label5, 1);
    for (QPushButton* b : {Command2, Command4, Command5})
        top2->addWidget(b);
    auto* f2 = new QVBoxLayout(Frame2);
    f2->addLayout(top2);
    f2->addWidget(MSFlexGrid2, 1);
    Frame2->hide();

    StatusBar1 = MakeCaptionStatusBar(this);

    auto* top = new QHBoxLayout;
    top->addWidget(Make::Label(this, QStringLiteral("排班部门"), "Label2"));
    top->addWidget(Text1, 2);
    top->addWidget(Command9);
    top->addWidget(Make::Label(this, QStringLiteral("班组类型"), "Label6"));
    top->addWidget(Text2, 1);
    top->addWidget(Make::Label(this, QStringLiteral("年月："), "Label1"));
    top->addWidget(DTPicker1);
    for (QPushButton* b : {Command10, Command1, Command3, Command7, Command8})
        top->addWidget(b);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(TreeView1, 1);
    main->addWidget(MSFlexGrid3, 1);
    main->addWidget(Frame1, 3);
    main->addWidget(Frame2, 3);
    main->addWidget(StatusBar1);

    connect(Command9, &QPushButton::clicked, this, [this] { TreeView1->setVisible(TreeView1->isHidden()); });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { chooseDepartment(node); });
    TakeKeysAsDropDown(TreeView1, [this] { TreeView1->hide(); });
    // A new date rebuilds both grids, so the overview is empty again until the next refresh().
    connect(DTPicker1, &QDateEdit::dateChanged, this, [this] {
        设置本月排班表格();
        设置下月排班表格();
    });
    connect(Command10, &QPushButton::clicked, this, [this] { toggleLegend(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Guarded([&] { refresh(); }); });
    connect(Command3, &QPushButton::clicked, this, [this] { openCarryPane(); });
    connect(Command5, &QPushButton::clicked, this, [this] { closeCarryPane(); });
    connect(Command7, &QPushButton::clicked, this, [this] { exportToExcel(); });
    connect(Command8, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(Command2, &QPushButton::clicked, this, [this] { carry(); });
    connect(Command4, &QPushButton::clicked, this, [this] { save(); });
    // legend_ goes in by address because it is still unfilled while buildUi() runs; 加载班组类别班次()
    // assigns it later.
    InstallCodeTips(MSFlexGrid1, 2, kFirstDayCol, &legend_);
    InstallCodeTips(MSFlexGrid2, 2, kFirstDayCol, &legend_);
}

void frm按人员排班结转::load()
{
    ShowUserInStatusBar(StatusBar1);
    Guarded([&] {
        HourglassCursor wait;
        // The pane's 退出 stays usable so the pane can be left.
        scope_ = LoadDepartmentChoice(MainConnection(), TreeView1, Text1, Command9, {Command2, Command4, DTPicker1});
        // When scope_ does not leave the department open, no click in the tree will bring the
        // category, so it is loaded here for the user's own department.
        if (!scope_.allowsAny())
            showCategory(CurrentDeptCode());
        // Blocked, as dateChanged would build both grids here; they are built once below instead,
        // even if the picker's date did not change.
        const QSignalBlocker quiet(DTPicker1);
        DTPicker1->setDate(Today());
    });
    设置本月排班表格();
    设置下月排班表格();
}

void frm按人员排班结转::chooseDepartment(QTreeWidgetItem* node)
{
    if (!node)
        return;
    TakeDepartment(node, Text1, TreeView1);
    Guarded([&] { showCategory(deptCode()); });
    // The staff listed belong to the department just left, so their rows go until refresh() runs
    // again.
    MSFlexGrid1->setRows(2);
}

// Without a category both the text and the tag of Text2 become empty. They are set before the
// legend is loaded because 加载班组类别班次() reads them; save() later takes the category code from the
// same tag.
void frm按人员排班结转::showCategory(const QString& code)
{
    const auto category = code.isEmpty() ? std::nullopt : DepartmentTeamCategory(MainConnection(), code);
    Text2->setText(category ? category->name : QString());
    SetTag(Text2, category ? category->code : QString());
    加载班组类别班次();
}

void frm按人员排班结转::加载班组类别班次()
{
    // Today() is passed, not the month on show, so changing the month does not reload the legend.
    legend_ = LoadShiftLegend(MainConnection(), Tag(Text2), Text2->text(), Today());
    FillLegendGrid(MSFlexGrid3, legend_, true);
}

// Lays out the columns for one month: day d stands in column kFirstDayCol + d - 1, so the 1st is
// column 3 and the 31st column 33. The overview gets one more column for the shift rule; with 30
// days that is column 33, the last of 34.
void frm按人员排班结转::buildDayGrid(FlexGrid* grid, QLabel* label, const QDate& month, bool overview)
{
    const QDate first(month.year(), month.month(), 1);
    const int days = first.daysInMonth();
    if (overview)
        grid->setRows(2);
    // Cut back to the first three columns before growing, so no day or rule column of the former
    // month is left behind.
    grid->setCols(kFirstDayCol);
    grid->setCols(kFirstDayCol + days + (overview ? 1 : 0));
    for (int d = 1; d <= days; ++d) {
        const int c = kFirstDayCol + d - 1;
        grid->setTextMatrix(0, c, WeekdayName(first.addDays(d - 1)));
        grid->setCellForeColorAt(0, c, kDarkRed);
        grid->setTextMatrix(1, c, QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0')));
        grid->setColWidth(c, 650);
    }
    grid->setTextMatrix(1, 0, QStringLiteral("序"));
    grid->setTextMatrix(1, 1, QStringLiteral("工号"));
    grid->setTextMatrix(1, 2, QStringLiteral("姓名"));
    for (int c = 0; c < kFirstDayCol + days; ++c)
        grid->setFixedAlignment(c, FlexGrid::flexAlignCenterCenter);
    if (overview) {
        const int rule = kFirstDayCol + days;
        grid->setTextMatrix(0, rule, QStringLiteral("班次规则"));
        grid->setTextMatrix(1, rule, QStringLiteral("班次规则"));
        grid->setMergeCol(rule, true);
        grid->setColWidth(rule, 2);
        grid->setFixedCols(3);
    }
    grid->setRowHeightTwips(grid->Rows() - 1, 330);
    // save() splits the pane's label at 至 to get its dates back, so the wording and the date form
    // matter: 2024-04-01至2024-04-30.
    label->setText(DashDate(first) + QStringLiteral("至") + DashDate(first.addDays(days - 1)));
}

void frm按人员排班结转::设置本月排班表格()
{
    HourglassCursor wait;
    buildDayGrid(MSFlexGrid1, Label3, shownMonth(), true);
}

void frm按人员排班结转::设置下月排班表格()
{
    buildDayGrid(MSFlexGrid2, Label5, shownMonth().addMonths(1), false);
    for (int r = 2; r < MSFlexGrid2->Rows(); ++r)
        for (int c = kFirstDayCol; c < MSFlexGrid2->Cols(); ++c)
            MSFlexGrid2->setTextMatrix(r, c, QString());
}

// Fills the overview from the database. The date handler has already built the columns for this
// month, which puts the rule at kFirstDayCol + days; each line must bring a code for every day, as
// they are read by index.
void frm按人员排班结转::refresh()
{
    if (deptCode().isEmpty())
        return Remind(QStringLiteral("请选择部门！"));
    HourglassCursor wait;
    SetStatusPanel(StatusBar1, 5, QStringLiteral("请稍候，正在进行统计..."));
    const QDate m = shownMonth();
    const std::vector<MonthLine> lines = DepartmentMonth(MainConnection(), deptCode(), m.year(), m.month());
    const int days = m.daysInMonth();
    // Down to the headers first, so nothing of the earlier result stays in a reused row. Three
    // people then make five rows, the first of them in row 2.
    MSFlexGrid1->setRows(2);
    MSFlexGrid1->setRows(2 + static_cast<int>(lines.size()));
    int row = 2;
    for (const MonthLine& l : lines) {
        MSFlexGrid1->setTextMatrix(row, 0, QString::number(row));
        MSFlexGrid1->setTextMatrix(row, 1, l.staffNo);
        MSFlexGrid1->setTextMatrix(row, 2, l.name);
        for (int d = 0; d < days; ++d) {
            const QString& code = l.days[d];
            MSFlexGrid1->setTextMatrix(row, kFirstDayCol + d, code);
            // A code outside the legend is still shown, only without a colour.
            if (const LegendRow* shift = legend_.find(code))
                MSFlexGrid1->setCellBackColorAt(row, kFirstDayCol + d, shift->colour);
        }
        MSFlexGrid1->setTextMatrix(row, kFirstDayCol + days, l.rule);
        ++row;
    }
    SetStatusPanel(StatusBar1, 5, QStringLiteral("统计结束！"));
}

// Works out next month's row for each person from the overview's cells alone. A person without a
// rule is skipped; one whose month CarryRule() cannot match to the rule goes into leftOut_ and is
// named at the end, while the others are still carried.
void frm按人员排班结转::carry()
{
    leftOut_.clear();
    // Starting from the headers keeps a second press of the button from adding the staff twice.
    MSFlexGrid2->setRows(2);
    // The overview has the rule column after its days and the pane's grid has none: 34 columns
    // mean 34 - 3 - 1 = 30 days in the first, but 34 - 3 = 31 days in the second.
    const int days = MSFlexGrid1->Cols() - kFirstDayCol - 1;
    const int nextDays = MSFlexGrid2->Cols() - kFirstDayCol;
    for (int r = 2; r < MSFlexGrid1->Rows(); ++r) {
        const QString rule = MSFlexGrid1->TextMatrix(r, kFirstDayCol + days);
        if (rule.isEmpty())
            continue;
        QStringList month;
        for (int d = 0; d < days; ++d)
            month << MSFlexGrid1->TextMatrix(r, kFirstDayCol + d);
        // The rule is a comma-separated list. The codes that come back are read by index below, so
        // there must be at least nextDays of them.
        const auto carried = CarryRule(month, rule.split(u','), nextDays);
        if (!carried) {
            leftOut_ << MSFlexGrid1->TextMatrix(r, 1) + u' ' + MSFlexGrid1->TextMatrix(r, 2);
            continue;
        }
        const int row = MSFlexGrid2->Rows();
        MSFlexGrid2->setRows(row + 1);
        MSFlexGrid2->setTextMatrix(row, 0, QString::number(row));
        MSFlexGrid2->setTextMatrix(row, 1, MSFlexGrid1->TextMatrix(r, 1));
        MSFlexGrid2->setTextMatrix(row, 2, MSFlexGrid1->TextMatrix(r, 2));
        for (int d = 0; d < nextDays; ++d)
            MSFlexGrid2->setTextMatrix(row, kFirstDayCol + d, (*carried)[d]);
    }
    if (!leftOut_.isEmpty())
        Plain(QStringLiteral("以下员工本月的排班与其班次规则不符，未能结转：\n") + leftOut_.join(u'\n'));
}

// Builds the plan from what is on screen: department and category from the tags, dates from
// Label5, people and codes from the grid. Without carried rows it does nothing.
void frm按人员排班结转::save()
{
    const QStringList range = Label5->text().split(QStringLiteral("至"));
    if (range.size() != 2 || MSFlexGrid2->Rows() <= 2)
        return;
    ScheduleSave plan;
    plan.deptCode = deptCode();
    plan.categoryCode = Tag(Text2);
    plan.first = QDate::fromString(range[0], QStringLiteral("yyyy-MM-dd"));
    plan.last = QDate::fromString(range[1], QStringLiteral("yyyy-MM-dd"));
    for (int r = 2; r < MSFlexGrid2->Rows(); ++r) {
        ScheduleSaveLine line{MSFlexGrid2->TextMatrix(r, 1), MSFlexGrid2->TextMatrix(r, 2), {}};
        for (int c = kFirstDayCol; c < MSFlexGrid2->Cols(); ++c)
            line.days << MSFlexGrid2->TextMatrix(r, c);
        plan.lines.push_back(line);
    }
    const QString question =
        QStringLiteral("确定要结转生成当前的排班吗？如果确定保存，则已设置") + Label5->text() + QStringLiteral("的排班将会被覆盖。");
    if (SaveScheduleAfterAsking(scope_, legend_, plan, question))
        Plain(QStringLiteral("结转排班设置成功！"));
}

// Exports the overview as it stands, not the carried grid, and passes its date range along as the
// tag.
void frm按人员排班结转::exportToExcel()
{
    const QString title = QStringLiteral("员工排班一览表");
    frmToExcel* excel = DefaultInstance<frmToExcel>();
    excel->setWindowTitle(title);
    excel->setTag(Label3->text());
    excel->Config(*MSFlexGrid1, title, title);
    ShowAsOwnWindow(excel);
}

// The caption is the switch's only state: kShowLegend on the button means that the legend is
// hidden. buildUi() starts with that pair, so both must change together.
void frm按人员排班结转::toggleLegend()
{
    const bool show = Command10->text() == kShowLegend;
    Command10->setText(show ? kHideLegend : kShowLegend);
    MSFlexGrid3->setVisible(show);
}

// Swaps the overview for the pane. These four buttons stay off until closeCarryPane(), which must
// name the same four; Command5 is the way back.
void frm按人员排班结转::openCarryPane()
{
    Frame1->hide();
    Frame2->show();
    for (QPushButton* b : {Command1, Command3, Command7, Command8})
        b->setEnabled(false);
}

void frm按人员排班结转::closeCarryPane()
{
    Frame2->hide();
    Frame1->show();
    for (QPushButton* b : {Command1, Command3, Command7, Command8})
        b->setEnabled(true);
}
