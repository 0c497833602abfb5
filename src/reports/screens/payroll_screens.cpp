// The payroll summaries: four members of the report frame and the gross-and-net screen with its own layout.
#include "reports/screens/PayrollSummaryScreens.h"

#include "organisation/screens/DepartmentTreeWidget.h"
#include "output/screens/GridSort.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "reports/screens/HrSummaryScreens.h"
#include "reports/screens/PayItemPicker.h"
#include "reports/screens/ReportGrid.h"
#include "reports/ReportScope.h"
#include "reports/screens/screen_parts.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/MenuCommands.h"
#include "shell/screens/StatusBars.h"
#include "shell/screens/TreeHelpers.h"
#include "shell/screens/WidgetFactory.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

using namespace ReportUi;

namespace {

const QString kPayNoItem = QStringLiteral("请选择工资项目！");
const QString kPayNoDepartment = QStringLiteral("请选择部门！");
const QString kBadRange = QStringLiteral("选择日期有误，请重新选择！");
const QString kOrderCaption = QStringLiteral("按顺序显示工资项目");

void refuseNoItem()
{
    Dialogs::Message(kPayNoItem, MsgButtons::Ok, MsgIcon::Information, QStringLiteral("提醒"));
}

void refuseNoDepartment()
{
    Dialogs::Message(kPayNoDepartment, MsgButtons::Ok, MsgIcon::Information, QStringLiteral("提示！"));
}

// Numbers months consecutively so that ranges compare across years and without the day. December
// 2023 gives 2023 * 12 + 12 = 24288 and January 2024 gives 24289.
int monthIndex(const QDate& d)
{
    return d.year() * 12 + d.month();
}

// Shows year and month, but the date inside still has a day. Compare two pickers through
// monthIndex, not by their dates.
QDateEdit* monthPicker(QWidget* parent, const char* name)
{
    QDateEdit* d = Make::DateBox(parent, name);
    d->setDisplayFormat(QStringLiteral("yyyyMM"));
    return d;
}

// The item columns' part of a header format: the marks only; the names go in as cell texts afterwards, so
// that a name holding "|" or ";" stays one caption.
QString itemHeaders(const std::vector<PayItemColumn>& items, const QString& after)
{
    // Adds one mark per item and no name: three items with "   |" give "   |   |   |", which opens
    // three columns. The names follow through setItemCaptions.
    QString out;
    for (size_t i = 0; i < items.size(); ++i)
        out += after;
    return out;
}

// Writes the captions into the header row after the format has created the columns. A caption
// beyond the last column is dropped. The width is measured with the padding included, so the
// padding is what gives the column some air.
void setItemCaptions(FlexGrid& g, int firstCol, const QStringList& captions, const QString& pad)
{
    for (int i = 0; i < captions.size(); ++i) {
        const int c = firstCol + i;
        if (c >= g.Cols())
            return;
        const QString text = captions[i] + pad;
        g.setTextMatrix(0, c, text);
        g.setColWidth(c, g.textWidthTwips(text));
    }
}

QStringList namesOf(const std::vector<PayItemColumn>& items)
{
    QStringList out;
    for (const PayItemColumn& item : items)
        out << item.name;
    return out;
}

// Sort declarations: text columns up to lastTextCol, numbers after it.
void declareSorts(cColFlexGridSortColumn& sorter, int lastTextCol, int cols)
{
    // Column 0 with the serial number gets no sort. With lastTextCol 3, columns 1 to 3 sort as
    // text and columns from 4 on as numbers; sorted as text, 1000 would come before 200.
    for (int c = 1; c < cols; ++c) {
        const bool text = c <= lastTextCol;
        sorter.Add(c, true, text ? FlexGrid::flexSortStringAscending : FlexGrid::flexSortNumericAscending,
                   text ? FlexGrid::flexSortStringDescending : FlexGrid::flexSortNumericDescending);
    }
}

// Collects what the payroll reports share, so that each one gives its names, its format and, if it
// has one, the first column to be totalled. The format passed here is the one without item
// columns.
ReportFrameSetup payrollSetup(const char* form, const char* caption, const char* heading, const char* exportTitle,
                              const QString& format, int totalFirstCol = -1)
{
    ReportFrameSetup s;
    s.formName = QString::fromUtf8(form);
    s.caption = QString::fromUtf8(caption);
    s.heading = QString::fromUtf8(heading);
    s.gridFormat = format;
    s.exportTitle = QString::fromUtf8(exportTitle);
    s.runCaption = QStringLiteral("统计");
    s.panelName = QStringLiteral("Picture3");
    s.barName = QStringLiteral("Picture1");
    s.totalFirstCol = totalFirstCol;
    return s;
}

} // namespace

// ---- The payroll member of the frame ----

PayrollReportFrame::PayrollReportFrame(const ReportFrameSetup& setup, const QString& switchCaption, bool range,
                                       QWidget* parent)
    : ReportFrame(setup, parent), range_(range)
{
    // With range false there is no second month picker and DTPicker2 stays null. Code below
    // therefore tests the pointer before using it.
    QWidget* panel = conditionPanel();
    picker_ = new PayItemPicker(panel, switchCaption);
    conditionLayout()->addWidget(picker_, 1);
    auto* months = new QHBoxLayout;
    months->addWidget(Make::Label(panel, range ? QStringLiteral("年月范围") : QStringLiteral("统计年月"), "Label4"));
    DTPicker1 = monthPicker(panel, "DTPicker1");
    months->addWidget(DTPicker1);
    if (range) {
        months->addWidget(Make::Label(panel, QStringLiteral("至"), "Label3"));
        DTPicker2 = monthPicker(panel, "DTPicker2");
        months->addWidget(DTPicker2);
    }
    months->addStretch();
    conditionLayout()->addLayout(months);
    // The scope comes first, then the pay items, then the months. A failure is shown and skips the
    // steps after it, but the screen still opens.
    try {
        Database& db = MainConnection();
        const QDate today = GetServerDate().date();
        setScope(PayrollScope(db, CurrentClerkUser(), today));
        picker_->load(db);
        DTPicker1->setDate(today);
        if (DTPicker2)
            DTPicker2->setDate(today);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// A report on a single month gets the same date as start and end, so the readers of PayrollRun
// need no special case for a missing end.
PayrollRun PayrollReportFrame::conditions() const
{
    PayrollRun run;
    run.departments = tickedDepartments();
    run.items = picker_->tickedItems();
    run.from = DTPicker1->date();
    run.to = DTPicker2 ? DTPicker2->date() : DTPicker1->date();
    return run;
}

// Called by each report after its grid is filled. The export title then names the months of the
// figures shown, even if the pickers are moved afterwards.
void PayrollReportFrame::keepSubtitle(const PayrollRun& run)
{
    subtitle_ = range_ ? QStringLiteral("年月范围：") + SubtitleMonth(run.from) + u'-' + SubtitleMonth(run.to)
                       : QStringLiteral("年月范围：") + SubtitleMonth(run.from);
}

// Before the first successful run no subtitle is stored, and the pickers supply the months
// instead.
QString PayrollReportFrame::exportSubtitle() const
{
    if (!subtitle_.isEmpty())
        return subtitle_;
    const QDate to = DTPicker2 ? DTPicker2->date() : DTPicker1->date();
    return range_ ? QStringLiteral("年月范围：") + SubtitleMonth(DTPicker1->date()) + u'-' + SubtitleMonth(to)
                  : QStringLiteral("年月范围：") + SubtitleMonth(DTPicker1->date());
}

// Rebuilds the grid for the chosen items. firstItemCol must equal the number of columns that stand
// before the items in the format, otherwise names and figures shift against each other. The lines
// are taken by value and handed on without another copy.
void PayrollReportFrame::fillGrid(const QString& format, int firstItemCol, const std::vector<PayItemColumn>& items,
                                  const QString& pad, std::vector<QStringList> lines)
{
    FlexGrid& g = *grid();
    // Cutting back to one column first drops the item columns of the previous run, which may have
    // had more items. The captions have to wait until the format has created the new columns.
    g.setCols(1);
    g.setFormatString(format);
    setItemCaptions(g, firstItemCol, namesOf(items), pad);
    ReportGridStyle style;
    style.stripeFirstCol = g.Cols();  // no stripes
    style.sizeFirstCol = -1;
    FillReportGridKeeping(g, std::move(lines), style, this);
}

// ---- Pay summary by department ----

namespace {
// Three columns stand before the items. With two items the format ends in "   |   |", so the items
// take columns 3 and 4, and the last bar opens an untitled column 5.
const QString kDepartmentFormat = QStringLiteral("<序|<部门名称               |人数    |");
}

frmRpt工资汇总表::frmRpt工资汇总表(QWidget* parent)
    : PayrollReportFrame(payrollSetup("frmRpt工资汇总表", "工资发放月表（按部门统计）", "工资发放月表（按部门统计）",
                                      "人事工资汇总统计", kDepartmentFormat),
                         kOrderCaption, false, parent)
{
}

// Returns false when the conditions are refused, before the grid is touched. The lines are read as
// an argument of fillGrid, so if reading throws, the earlier table and its subtitle stay as they
// were.
bool frmRpt工资汇总表::run()
{
    const PayrollRun run = conditions();
    if (run.items.empty()) {
        refuseNoItem();
        return false;
    }
    fillGrid(kDepartmentFormat + itemHeaders(run.items, QStringLiteral("   |")), 3, run.items, QStringLiteral("   "),
             DepartmentPayLines(MainConnection(), run));
    // The three descriptive columns stay in place while the item columns scroll sideways.
    grid()->setFixedCols(3);
    keepSubtitle(run);
    return true;
}

// ---- Pay detail by employee ----

namespace {
// The four columns here and kEmployeeFirstItemCol belong together: the constant sets where
// captions, totals and numeric sorting begin. A new column in the format needs the constant raised
// as well.
const QString kEmployeeFormat = QStringLiteral("^序  |<部门名称             |<员工编号       |<员工姓名    |");
constexpr int kEmployeeFirstItemCol = 4;
}

frmRpt工资明细统计::frmRpt工资明细统计(QWidget* parent)
    : PayrollReportFrame(payrollSetup("frmRpt工资明细统计", "工资明细统计", "工资明细统计(按员工统计)",
                                      "人事工资明细统计", kEmployeeFormat, kEmployeeFirstItemCol),
                         kOrderCaption, true, parent)
{
}

bool frmRpt工资明细统计::run()
{
    const PayrollRun run = conditions();
    if (run.items.empty()) {
        refuseNoItem();
        return false;
    }
    fillGrid(kEmployeeFormat + itemHeaders(run.items, QStringLiteral("   |")), kEmployeeFirstItemCol, run.items,
             QStringLiteral("   "), EmployeePayLines(MainConnection(), run));
    FlexGrid& g = *grid();
    g.setRowHeightTwips(0, 360);
    g.setFixedCols(1);
    // Declared after the fill because the number of columns depends on the chosen items.
    // Department, employee number and name, columns 1 to 3, sort as text.
    declareSorts(newSorter(), kEmployeeFirstItemCol - 1, g.Cols());
    // The bar that ends the format opens one more untitled column after the last item; width 0
    // keeps it out of sight.
    g.setColWidth(g.Cols() - 1, 0);
    keepSubtitle(run);
    return true;
}

// ---- Pay items by month ----

namespace {
// Two columns stand before the items, which is the 2 passed to fillGrid and to setFixedCols.
const QString kMonthFormat = QStringLiteral("^序  |<年月       |");
}

frmRpt工资项目按年月统计::frmRpt工资项目按年月统计(QWidget* parent)
    : PayrollReportFrame(payrollSetup("frmRpt工资项目按年月统计", "工资项目按年月统计", "工资项目按年月统计",
                                      "工资项目按年月统计", kMonthFormat),
                         kOrderCaption, true, parent)
{
}

// Checks departments, then items, then the month range, and shows the first failure only. Each
// refusal returns before any figures are read, so the previous table stays.
bool frmRpt工资项目按年月统计::run()
{
    const PayrollRun run = conditions();
    if (run.departments.isEmpty()) {
        refuseNoDepartment();
        return false;
    }
    if (run.items.empty()) {
        refuseNoItem();
        return false;
    }
    // Compared by month because the pickers hide the day: 20 May to 3 May of one year is a valid
    // range of one month.
    if (monthIndex(run.to) < monthIndex(run.from)) {
        Dialogs::Message(kBadRange);
        return false;
    }
    // The alignment mark after each bar belongs to the column that follows it. With two items the
    // added part is "    |>    |>", so the items take columns 2 and 3, and the last mark opens an
    // empty column 4.
    fillGrid(kMonthFormat + itemHeaders(run.items, QStringLiteral("    |>")), 2, run.items, QStringLiteral("    "),
             MonthPayLines(MainConnection(), run));
    grid()->setFixedCols(2);
    keepSubtitle(run);
    return true;
}

// ---- Taxable pay ----

namespace {
// Twelve columns stand before the items. kTaxableFirstItemCol has to match that number, since
// captions, totals and the numeric sorts are all placed by it.
const QString kTaxableFormat = QStringLiteral(
    "<序  |<工号                    |<部门                         |<姓名              |<性别|<入职日期    |<岗位            |"
    "<证件类型        |<身份证号                        |<学历     |<户口类型          |<手机号码    |");
}

frmrpt计税工资统计::frmrpt计税工资统计(QWidget* parent)
    : PayrollReportFrame(payrollSetup("frmrpt计税工资统计", "计税工资统计", "计税工资统计", "计税工资统计",
                                      kTaxableFormat, kTaxableFirstItemCol),
                         QStringLiteral("按先后顺序显示工资项目"), false, parent)
{
}

bool frmrpt计税工资统计::run()
{
    const PayrollRun run = conditions();
    if (run.items.empty()) {
        refuseNoItem();
        return false;
    }
    fillGrid(kTaxableFormat + itemHeaders(run.items, QStringLiteral("    |")), kTaxableFirstItemCol, run.items,
             QStringLiteral("    "), TaxablePayLines(MainConnection(), run));
    FlexGrid& g = *grid();
    // Taken right after the fill: more rows than the fixed header rows means that at least one
    // line was found.
    const bool anyLine = g.Rows() > g.FixedRows();
    g.setRowHeightTwips(0, 360);
    g.setFixedCols(1);
    // The first item column counts as one of the items, hence the minus one: three items starting
    // at column 12 end at column 14.
    const int lastItemCol = kTaxableFirstItemCol + static_cast<int>(run.items.size()) - 1;
    // Set on every run because the number of items can change. It keeps the totals from running
    // into the column after the last item.
    setTotalLastCol(lastItemCol);
    declareSorts(newSorter(), kTaxableFirstItemCol - 1, g.Cols());
    // The untitled last column is hidden only when there are lines; an empty result leaves its
    // width alone.
    if (anyLine)
        g.setColWidth(g.Cols() - 1, 0);
    keepSubtitle(run);
    return true;
}

// ---- Pay items with gross and net pay by month ----

namespace {

// Widths in twips, divided by kTwipsPerPixel where the strip and the condition panel are built.
constexpr int kDockTwips = 285;
constexpr int kPanelTwips = 4005;

// The items in code-length and code order, each root (category or tax group) where its first item stands.
std::vector<PayItemEntry> itemsByCode(std::vector<PayItemEntry> entries)
{
    // Shorter codes come first, and codes of equal length compare as text. The codes 10, 9 and 101
    // come out as 9, 10, 101, where a plain text order would give 10, 101, 9.
    std::stable_sort(entries.begin(), entries.end(), [](const PayItemEntry& a, const PayItemEntry& b) {
        if (a.code.size() != b.code.size())
            return a.code.size() < b.code.size();
        return a.code < b.code;
    });
    // Roots are kept in the order of their first item, and the hash holds the items of each. Items
    // 1 of A, 2 of B and 3 of A come out as 1, 3, 2. This brings each category together again,
    // which FillPayItemTree needs to make one group per category. Entries without a category form
    // a root of their own.
    std::vector<QString> roots;
    QHash<QString, std::vector<PayItemEntry>> byRoot;
    for (const PayItemEntry& e : entries) {
        if (!byRoot.contains(e.categoryCode))
            roots.push_back(e.categoryCode);
        byRoot[e.categoryCode].push_back(e);
    }
    std::vector<PayItemEntry> out;
    for (const QString& root : roots)
        for (const PayItemEntry& e : byRoot[root])
            out.push_back(e);
    return out;
}

} // namespace

// Builds its own layout and does not use the report frame. A narrow strip stays at the left with
// the link that hides and shows the condition panel beside it, so the panel can always be brought
// back.
frm工资项目按员工年月统计::frm工资项目按员工年月统计(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm工资项目按员工年月统计"));
    setWindowTitle(QStringLiteral("员工工资按年月统计"));
    MaximiseOnActivation(this);

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("Picture4"));
    strip->setFixedWidth(kDockTwips / kTwipsPerPixel);
    auto* stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    // One character per line makes the caption read downwards in the narrow strip.
    Label6 = MakeLinkLabel(strip, "Label6", QStringLiteral("隐\n藏\n条\n件"));
    stripLayout->addWidget(Label6);
    stripLayout->addStretch();

    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFixedWidth(kPanelTwips / kTwipsPerPixel);
    auto* panel = new QVBoxLayout(Picture1);
    panel->setContentsMargins(0, 0, 0, 0);
    auto* deptHead = new QHBoxLayout;
    deptHead->addWidget(Make::Label(Picture1, QStringLiteral("选择部门"), "Label1"));
    Check1 = Make::Check(Picture1, "Check1", QStringLiteral("全选"));
    deptHead->addWidget(Check1);
    panel->addLayout(deptHead);
    TreeView1 = Make::Tree(Picture1, "TreeView1");
    panel->addWidget(TreeView1, 1);
    auto* itemHead = new QHBoxLayout;
    itemHead->addWidget(Make::Label(Picture1, QStringLiteral("工资项目"), "Label2"));
    Check2 = Make::Check(Picture1, "Check2", QStringLiteral("全选"));
    itemHead->addWidget(Check2);
    panel->addLayout(itemHead);
    TreeView2 = Make::Tree(Picture1, "TreeView2");
    panel->addWidget(TreeView2, 1);
    auto* bottom = new QWidget(Picture1);
    bottom->setObjectName(QStringLiteral("Picture2"));
    auto* bottomLayout = new QGridLayout(bottom);
    bottomLayout->addWidget(Make::Label(bottom, QStringLiteral("年月范围"), "Label4"), 0, 0);
    DTPicker1 = monthPicker(bottom, "DTPicker1");
    bottomLayout->addWidget(DTPicker1, 0, 1);
    bottomLayout->addWidget(Make::Label(bottom, QStringLiteral("至"), "Label3"), 0, 2);
    DTPicker2 = monthPicker(bottom, "DTPicker2");
    bottomLayout->addWidget(DTPicker2, 0, 3);
    auto* runButton = Make::Button(bottom, "Command1", QStringLiteral("统计"));
    auto* exportButton = Make::Button(bottom, "Command2", QStringLiteral("输出EXCEL"));
    auto* exitButton = Make::Button(bottom, "Command3", QStringLiteral("退出"));
    bottomLayout->addWidget(runButton, 1, 0);
    bottomLayout->addWidget(exportButton, 1, 1);
    bottomLayout->addWidget(exitButton, 1, 3);
    panel->addWidget(bottom);

    auto* right = new QVBoxLayout;
    QLabel* title = Make::Label(this, QStringLiteral("员工工资按年月明细统计"), "Label5");
    QFont f = title->font();
    f.setUnderline(true);
    f.setPointSizeF(10.5);
    title->setFont(f);
    right->addWidget(title);
    MSFlexGrid1 = Make::Grid(this, "MSFlexGrid1", QStringLiteral("^序  |<年月       |"));
    // The opening format ends in a bar and so has a third column without a title, which is hidden
    // until a run sets the full format.
    HideUntitledLastColumn(*MSFlexGrid1);
    right->addWidget(MSFlexGrid1, 1);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(strip);
    body->addWidget(Picture1);
    body->addLayout(right, 1);
    StatusBar1 = MakeUserStatusBar(this);
    auto* main = new QVBoxLayout(this);
    main->addLayout(body, 1);
    main->addWidget(StatusBar1);

    CascadeTicks(TreeView1);
    CascadeTicks(TreeView2);
    // Sets each node directly with signals blocked. With signals on, the tick cascade would react
    // to every single change while the loop is still running.
    auto tickAll = [](QTreeWidget* tree, bool on) {
        const QSignalBlocker quiet(tree);
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            (*it)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    };
    connect(Check1, &QCheckBox::clicked, this, [this, tickAll](bool on) { tickAll(TreeView1, on); });
    connect(Check2, &QCheckBox::clicked, this, [this, tickAll](bool on) { tickAll(TreeView2, on); });
    connect(Label6, &QPushButton::clicked, this, [this] { toggleConditions(); });
    connect(runButton, &QPushButton::clicked, this, [this] { 统计(); });
    connect(exportButton, &QPushButton::clicked, this, [this] {
        // After a run the stored months are used; before the first run the title falls back to
        // what the pickers show.
        const QString subtitle = subtitle_.isEmpty() ? QStringLiteral("年月范围：") + SubtitleMonth(DTPicker1->date()) + u'-' +
                                                           SubtitleMonth(DTPicker2->date())
                                                     : subtitle_;
        ShowExport(this, *MSFlexGrid1, QStringLiteral("工资项目按年月统计"), QStringLiteral("工资项目按年月统计"), subtitle);
    });
    connect(exitButton, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    WheelOnClick(MSFlexGrid1);

    // Fills scope, departments, pay items and months in that order. An exception is shown and ends
    // the filling there, while the screen stays open.
    try {
        Database& db = MainConnection();
        // Its own rule: the whole tree with the HR right of the post (or the super user), else his department.
        ScopedTree scoped;
        if (IsSuperUser() || HrAuditRight()) {
            scoped = {ReportScope::Company(), DepartmentTree::Load(db, SiblingOrder::Code)};
        } else {
            // Without a department code no query is made. In that case, or when no department has
            // the code, the tree stays empty, so a run finds no ticks and asks for a department.
            const QString own = CurrentDeptCode();
            const auto row = own.isEmpty() ? std::nullopt
                                           : db.row(QStringLiteral("SELECT 职能部门名称 FROM 职能部门new WHERE 职能部门编号 = ?"), {own});
            // The clerk's own department becomes a tree of one node, so the same filling and
            // ticking code serves both cases.
            if (row)
                scoped = {ReportScope::OwnDepartment(own),
                          DepartmentTree::Build({{own, row->text(u"职能部门名称"), QString(), 0}}, SiblingOrder::Code)};
            else
                scoped = {ReportScope::OwnDepartment(QString()), DepartmentTree()};
        }
        scope_ = scoped.scope;
        DepartmentTreeStyle style;
        style.checkable = true;
        style.icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
        FillDepartmentTree(TreeView1, scoped.tree, style);
        // The entries are put in code order first, with each category kept together so that it
        // gets a single group node.
        FillPayItemTree(TreeView2, itemsByCode(ReadPayItemTree(db)));
        const QDate today = GetServerDate().date();
        DTPicker1->setDate(today);
        DTPicker2->setDate(today);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// Finds the status field by its object name. If the bar has no label called Panel5, the text is
// dropped without an error.
void frm工资项目按员工年月统计::setStatusText(const QString& text)
{
    if (auto* panel = StatusBar1->findChild<QLabel*>(QStringLiteral("Panel5")))
        panel->setText(text);
}

// The caption names what the next click will do, so it changes together with the panel.
void frm工资项目按员工年月统计::toggleConditions()
{
    const bool show = !Picture1->isVisible();
    Picture1->setVisible(show);
    Label6->setText(show ? QStringLiteral("隐\n藏\n条\n件") : QStringLiteral("显\n示\n条\n件"));
}

// Checks the conditions, reads the lines and rebuilds the grid. The running text is set first, so
// each way out has to replace it: refusals and a reported error clear it, and success sets the
// finished text.
void frm工资项目按员工年月统计::统计()
{
    setStatusText(kRunning);
    PayrollRun run;
    // The ticked codes pass through the scope even though the tree was built from it, so the run
    // does not rest on the widget alone.
    run.departments = scope_.restrict(TickedDepartmentCodes(TreeView1));
    if (run.departments.isEmpty()) {
        setStatusText(QString());
        refuseNoDepartment();
        return;
    }
    // Headers take the full node text, code and name, while TickedPayItems returns the two apart.
    // Both loops walk the tree in the same order and test the same tick and key letter, so header
    // i belongs to item i. A change to one test needs the same change in the other.
    QStringList headers;
    for (QTreeWidgetItemIterator it(TreeView2); *it; ++it)
        if ((*it)->checkState(0) == Qt::Checked && NodeKey(*it).startsWith(u'X'))
            headers << (*it)->text(0);
    run.items = TickedPayItems(TreeView2);
    if (run.items.empty()) {
        setStatusText(QString());
        refuseNoItem();
        return;
    }
    run.from = DTPicker1->date();
    run.to = DTPicker2->date();
    // Months are compared, not dates, so the hidden day of the pickers cannot turn a range within
    // one month into an error.
    if (monthIndex(run.to) < monthIndex(run.from)) {
        setStatusText(QString());
        Dialogs::Message(kBadRange);
        return;
    }
    // Each "|>" closes one column and right-aligns the next. With two items the columns are serial
    // 0, month 1, items 2 and 3, gross pay 4 and net pay 5. The two pay columns always follow the
    // last item, and the format has no bar after them.
    QString format = QStringLiteral("^序  |<年月       |");
    for (qsizetype i = 0; i < headers.size(); ++i)
        format += QStringLiteral("|>");
    format += QStringLiteral("应发金额  |>实发金额  ");
    try {
        HourglassCursor wait;
        // Read before the grid is changed, so the columns are not rebuilt for a query that fails.
        const std::vector<QStringList> lines = GrossNetMonthLines(MainConnection(), run);
        FlexGrid& g = *MSFlexGrid1;
        g.setCols(1);
        g.setFormatString(format);
        // Item columns start at 2, after serial number and month. Gross and net pay keep their
        // captions from the format, since headers holds the items only.
        setItemCaptions(g, 2, headers, QString());
        ReportGridStyle style;
        // Starting the stripes past the last column switches them off.
        style.stripeFirstCol = g.Cols();
        style.sizeFirstCol = -1;
        FillReportGrid(g, lines, style, this);
        g.setFixedCols(2);
    } catch (const AppError& e) {
        // Earlier figures are removed, so that a table from other conditions does not stay on
        // screen after the error message. Exceptions that are not an AppError pass on to the
        // caller.
        MSFlexGrid1->setRows(MSFlexGrid1->FixedRows());
        setStatusText(QString());
        Dialogs::Message(ErrorText(e));
        return;
    }
    // Reached only after the grid is filled, so the export title keeps the months of the figures
    // on screen.
    subtitle_ = QStringLiteral("年月范围：") + SubtitleMonth(run.from) + u'-' + SubtitleMonth(run.to);
    setStatusText(kRunDone);
}

// ---- Menu items ----

void RegisterPayrollSummaryScreens()
{
    // The menu text is not the window caption: this entry opens the screen titled 工资发放月表（按部门统计）.
    // Each function runs when its item is chosen, so registering creates no screen and reads no
    // data.
    SetMenuCommand(QStringLiteral("工资月表按部门统计"), [] { OpenChildScreen<frmRpt工资汇总表>(); });
    SetMenuCommand(QStringLiteral("工资月表按员工统计"), [] { OpenChildScreen<frmRpt工资明细统计>(); });
    SetMenuCommand(QStringLiteral("工资项目按年月统计"), [] { OpenChildScreen<frmRpt工资项目按年月统计>(); });
    SetMenuCommand(QStringLiteral("计税工资统计"), [] { OpenChildScreen<frmrpt计税工资统计>(); });
    // A hidden item: shown with [Shell] ShowHiddenScreens=true.
    SetMenuCommand(QStringLiteral("员工工资按年月统计"), [] { OpenChildScreen<frm工资项目按员工年月统计>(); });
}
