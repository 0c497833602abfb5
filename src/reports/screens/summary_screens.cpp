// New hires, leavers and post movements: members of the report frame.
#include "reports/screens/HrSummaryScreens.h"

#include "output/screens/GridSort.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "reports/HrSummaries.h"
#include "reports/screens/PayItemPicker.h"
#include "reports/screens/ReportGrid.h"
#include "reports/screens/screen_parts.h"
#include "shell/screens/WidgetFactory.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace ReportUi;

namespace {

// Shared by the post movements and, through runDepartments(), by both two-range summaries.
const QString kSummaryNoDepartment = QStringLiteral("尚未选择部门，无法进行统计！");

// Asks GetServerDate() rather than the local clock. That can fail, so the constructors reach it
// only from inside their try blocks.
QDate summaryToday()
{
    return GetServerDate().date();
}

// A "from 至 to" row of two pickers under a check box.
void addPickerRange(QWidget* owner, QGridLayout* grid, int row, QCheckBox* box, QDateEdit* from, QDateEdit* to,
              const char* toLabel)
{
    // One range takes two grid rows, so the next must start at row + 2; the constructor below
    // passes 0 and 2. The check box spans the three columns used by from, 至 and to.
    grid->addWidget(box, row, 0, 1, 3);
    grid->addWidget(from, row + 1, 0);
    grid->addWidget(Make::Label(owner, QStringLiteral("至"), toLabel), row + 1, 1);
    grid->addWidget(to, row + 1, 2);
}

// Days are dropped from the text: 5 March to 20 April 2024 reads 年月范围：2024年03月-2024年04月.
QString monthRangeSubtitle(const QDate& from, const QDate& to)
{
    return QStringLiteral("年月范围：") + SubtitleMonth(from) + u'-' + SubtitleMonth(to);
}

// Reads the column count at the time of the call, so a caller that changes the columns must do so
// first. Sizing starts at column 1, which leaves 序 out.
void fillSummaryGrid(ReportFrame& form, FlexGrid& grid, const std::vector<QStringList>& rows)
{
    ReportGridStyle style;
    style.stripeFirstCol = grid.Cols();  // no stripes
    style.sizeFirstCol = 1;
    FillReportGrid(grid, rows, style, &form);
}

} // namespace

// The month is padded to two digits. An invalid date gives an empty string.
QString SubtitleMonth(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy年MM月"));
}

QString SubtitleDay(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy年MM月dd日"));
}

// ---- The two-range summaries ----

TwoRangeSummary::TwoRangeSummary(const ReportFrameSetup& setup, const QString& first, const QString& second,
                                 QWidget* parent)
    : ReportFrame(setup, parent)
{
    // Check2 governs DTPicker1 and DTPicker2, Check3 governs DTPicker3 and DTPicker4. The run()
    // methods of the derived screens rely on this pairing, while the captions come from their
    // constructors.
    QWidget* panel = conditionPanel();
    auto* dates = new QGridLayout;
    Check2 = Make::Check(panel, "Check2", first);
    Check3 = Make::Check(panel, "Check3", second);
    DTPicker1 = Make::DateBox(panel, "DTPicker1");
    DTPicker2 = Make::DateBox(panel, "DTPicker2");
    DTPicker3 = Make::DateBox(panel, "DTPicker3");
    DTPicker4 = Make::DateBox(panel, "DTPicker4");
    addPickerRange(panel, dates, 0, Check2, DTPicker1, DTPicker2, "Label3");
    addPickerRange(panel, dates, 2, Check3, DTPicker3, DTPicker4, "Label2");
    conditionLayout()->addLayout(dates);
}

// After a successful run the stored subtitle is used, so an export describes the rows in the grid
// even if the pickers have been moved since. Before the first run it falls back on the first pair
// of pickers.
QString TwoRangeSummary::exportSubtitle() const
{
    if (!subtitle_.isEmpty())
        return subtitle_;
    return monthRangeSubtitle(DTPicker1->date(), DTPicker2->date());
}

// Checks what both two-range summaries need: a ticked department and at least one ticked date
// condition. An empty result means the user has already been told why, so callers just return
// false.
QStringList TwoRangeSummary::runDepartments(const QString& noCondition) const
{
    const QStringList departments = tickedDepartments();
    if (departments.isEmpty()) {
        Dialogs::Message(kSummaryNoDepartment);
        return {};
    }
    if (!Check2->isChecked() && !Check3->isChecked()) {
        Dialogs::Message(noCondition);
        return {};
    }
    return departments;
}

// Called from the derived constructors inside their try blocks, not from the base constructor, so
// a failed date query is reported there.
void TwoRangeSummary::setPickersToday()
{
    for (QDateEdit* d : {DTPicker1, DTPicker2, DTPicker3, DTPicker4})
        d->setDate(summaryToday());
}

// ---- New hires ----

namespace {

// The signs ^, < and > centre, left-align and right-align a column. The tenth entry has no
// caption: it is column 9, which run() turns into the first pay item.
const QString kNewHireFormat = QStringLiteral(
    "^序  |<部门名称      |<岗位名称  |<员工编号  |<员工姓名 |<员工类别|<入司日期|<薪资起始日期|<身份证号                |>");
// Columns 0 to 8 describe the person and pay items follow from here, so three items take columns
// 9, 10 and 11. The sorter also uses this border to choose between text and number order.
constexpr int kFirstItemCol = 9;

ReportFrameSetup newHireSetup()
{
    ReportFrameSetup s;
    s.formName = QStringLiteral("frmRPT人事新进人员汇总表");
    s.caption = QStringLiteral("新进人员汇总表");
    s.heading = QStringLiteral("新进人员汇总统计");
    s.gridFormat = kNewHireFormat;
    s.exportTitle = QStringLiteral("新进人员汇总统计");
    s.totalFirstCol = kFirstItemCol;
    return s;
}

} // namespace

// Adds a tickable list of pay items below the date ranges. Scope, items and dates are loaded in
// one try block, so a failure in one skips those after it.
frmRPT人事新进人员汇总表::frmRPT人事新进人员汇总表(QWidget* parent)
    : TwoRangeSummary(newHireSetup(), QStringLiteral("入司日期"), QStringLiteral("薪资起始日期"), parent)
{
    QWidget* panel = conditionPanel();
    TreeView3 = Make::Tree(panel, "TreeView3");
    // The pay items are shown as a flat list, so the top level needs no expand marks.
    TreeView3->setRootIsDecorated(false);
    conditionLayout()->addWidget(TreeView3, 1);
    try {
        Database& db = MainConnection();
        setScope(HrSummaryScope(db, CurrentClerkUser()));
        FillPayItemList(TreeView3, ReadPayItemList(db));
        setPickersToday();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// Runs one of two queries, and Check3 decides: when it is ticked only the pay start range is set,
// even if Check2 is ticked too. Pay items are required and read only in that case. It returns
// false after telling the user what is missing, and true once the grid is filled.
bool frmRPT人事新进人员汇总表::run()
{
    NewHireQuery q;
    q.departments = runDepartments(QStringLiteral("请选择统计条件，入司日期或薪资开始计算日期！"));
    if (q.departments.isEmpty())
        return false;
    const bool payStart = Check3->isChecked();
    if (payStart) {
        q.items = TickedPayItems(TreeView3);
        if (q.items.empty()) {
            Dialogs::Message(QStringLiteral("请选择工资项目"));
            return false;
        }
        q.payStart = std::make_pair(DTPicker3->date(), DTPicker4->date());
    } else {
        q.joined = std::make_pair(DTPicker1->date(), DTPicker2->date());
    }
    // Read before the grid is touched, so an exception leaves the earlier result whole. It isn't
    // caught here and passes to the caller.
    const std::vector<NewHireLine> lines = ReadNewHires(MainConnection(), q);

    // Ten columns, then one right-aligned column per item (the tenth one's caption is the first item).
    FlexGrid& g = *grid();
    // Clears the rows and item columns of an earlier run, which may have had more items than this
    // one.
    g.setRows(1);
    g.setCols(10);
    g.setFormatString(kNewHireFormat);
    g.setRowHeightTwips(0, 330);
    const int itemCount = static_cast<int>(q.items.size());
    if (itemCount > 0) {
        // With three items this makes 9 + 3 = 12 columns. Without items the grid keeps its ten,
        // the last with an empty caption.
        g.setCols(kFirstItemCol + itemCount);
        for (int i = 0; i < itemCount; ++i) {
            const int c = kFirstItemCol + i;
            g.setTextMatrix(0, c, q.items[static_cast<size_t>(i)].name);
            g.setColAlignment(c, FlexGrid::flexAlignRightCenter);
            // Widens a column to fit its caption plus 180 twips but never narrows it.
            g.setColWidth(c, std::max(g.ColWidth(c), g.textWidthTwips(q.items[static_cast<size_t>(i)].name) + 180));
        }
    }
    // Gets the same item count that set the columns, so rows and headers can agree.
    const std::vector<QStringList> rows = NewHireRows(lines, q.items.size(), payStart);
    fillSummaryGrid(*this, g, rows);

    // Set up after the columns are final, because the loop gives each one from 1 up its own sort
    // orders; 序 gets none.
    cColFlexGridSortColumn& sorter = newSorter();
    for (int c = 1; c < g.Cols(); ++c) {
        // Amounts need number order: as text, 1000 would come before 900.
        const bool text = c < kFirstItemCol;
        sorter.Add(c, true, text ? FlexGrid::flexSortStringAscending : FlexGrid::flexSortNumericAscending,
                   text ? FlexGrid::flexSortStringDescending : FlexGrid::flexSortNumericDescending);
    }
    // Names the range that was queried, so it follows payStart just as the query did.
    const QDate from = payStart ? DTPicker3->date() : DTPicker1->date();
    const QDate to = payStart ? DTPicker4->date() : DTPicker2->date();
    subtitle_ = monthRangeSubtitle(from, to);
    return true;
}

// ---- Leavers ----

namespace {

// Nine columns; run() adds nine cells per row in exactly this order, so change both together.
const QString kLeaverFormat = QStringLiteral(
    "^序  |<部门名称              |<岗位名称                   |<员工编号    |<员工姓名   |<员工类别       |<离职日期   |<薪资停止日期|<离职原因         ");

ReportFrameSetup leaverSetup()
{
    ReportFrameSetup s;
    s.formName = QStringLiteral("frmRPT人事离职人员汇总表");
    s.caption = QStringLiteral("离职人员汇总表");
    s.heading = QStringLiteral("离职人员汇总统计");
    s.gridFormat = kLeaverFormat;
    s.exportTitle = QStringLiteral("离职人员汇总统计");
    return s;
}

} // namespace

// Needs no widgets beyond the two date ranges. The stretch takes the spare height and keeps them
// at the top of the panel.
frmRPT人事离职人员汇总表::frmRPT人事离职人员汇总表(QWidget* parent)
    : TwoRangeSummary(leaverSetup(), QStringLiteral("离职日期"), QStringLiteral("薪资停止日期"), parent)
{
    conditionLayout()->addStretch();
    try {
        setScope(HrSummaryScope(MainConnection(), CurrentClerkUser()));
        setPickersToday();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// Unlike the new hires, both ranges may go into one query. runDepartments() has made sure that at
// least one is ticked, so the query always carries a date condition.
bool frmRPT人事离职人员汇总表::run()
{
    LeaverQuery q;
    q.departments = runDepartments(QStringLiteral("请选择统计条件，离职日期或停薪日期！"));
    if (q.departments.isEmpty())
        return false;
    if (Check2->isChecked())
        q.leftMonths = std::make_pair(DTPicker1->date(), DTPicker2->date());
    if (Check3->isChecked())
        q.payStop = std::make_pair(DTPicker3->date(), DTPicker4->date());
    std::vector<QStringList> rows;
    for (const LeaverLine& l : ReadLeavers(MainConnection(), q))
        rows.push_back({QString::number(rows.size() + 1), l.deptName, l.postName, l.staffNo, l.name, l.category,
                        DateText(l.left), DateText(l.payStop), l.reason});
    fillSummaryGrid(*this, *grid(), rows);
    cColFlexGridSortColumn& sorter = newSorter();
    // Every column here is filled with text, dates included, so all but 序 sort as strings.
    for (int c = 1; c < grid()->Cols(); ++c)
        sorter.Add(c, true, FlexGrid::flexSortStringAscending, FlexGrid::flexSortStringDescending);
    // The subtitle names the pickers of the condition that ran (the leaving months when both did).
    const bool stopOnly = !q.leftMonths;
    subtitle_ = stopOnly ? monthRangeSubtitle(DTPicker3->date(), DTPicker4->date())
                         : monthRangeSubtitle(DTPicker1->date(), DTPicker2->date());
    return true;
}

// ---- Post movements ----

namespace {

ReportFrameSetup movementSetup()
{
    ReportFrameSetup s;
    s.formName = QStringLiteral("frmRpt岗位变动汇总表");
    s.caption = QStringLiteral("岗位变动汇总表");
    s.heading = QStringLiteral("岗位变动汇总表");
    // Ten columns, old department and post before the new ones; the rows built in run() follow the
    // same order.
    s.gridFormat = QStringLiteral(
        "^序  |<员工编号    |<姓名        |<原部门            |<原岗位                         |<现部门              "
        "|<现岗位                        |<调动日期    |<变动类型      |<备注                ");
    s.exportTitle = QStringLiteral("员工岗位变动汇总统计");
    return s;
}

} // namespace

// Derives straight from the report frame because it has a single date range without a check box:
// the range applies to every run.
frmRpt岗位变动汇总表::frmRpt岗位变动汇总表(QWidget* parent) : ReportFrame(movementSetup(), parent)
{
    QWidget* panel = conditionPanel();
    conditionLayout()->addWidget(Make::Label(panel, QStringLiteral("变动类型"), "Label2"));
    List1 = new QListWidget(panel);
    List1->setObjectName(QStringLiteral("List1"));
    for (const QString& kind : MovementKinds()) {
        auto* item = new QListWidgetItem(kind, List1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An item shows a check box only once it has a check state, so this call is needed even
        // for unticked ones. run() goes by these marks, not by the selection.
        item->setCheckState(Qt::Unchecked);
    }
    conditionLayout()->addWidget(List1, 1);
    Check3 = Make::Check(panel, "Check3", QStringLiteral("全选"));
    conditionLayout()->addWidget(Check3);
    conditionLayout()->addWidget(Make::Label(panel, QStringLiteral("日期范围"), "Label4"));
    auto* dates = new QGridLayout;
    DTPicker1 = Make::DateBox(panel, "DTPicker1");
    DTPicker2 = Make::DateBox(panel, "DTPicker2");
    dates->addWidget(DTPicker1, 0, 0);
    dates->addWidget(Make::Label(panel, QStringLiteral("至"), "Label3"), 0, 1);
    dates->addWidget(DTPicker2, 0, 2);
    conditionLayout()->addLayout(dates);
    // Reacts to the user's click only. Unticking a single kind afterwards leaves 全选 as it was.
    connect(Check3, &QCheckBox::clicked, this, [this](bool on) {
        for (int i = 0; i < List1->count(); ++i)
            List1->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    });
    try {
        setScope(HrSummaryScope(MainConnection(), CurrentClerkUser()));
        DTPicker1->setDate(summaryToday());
        DTPicker2->setDate(summaryToday());
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// Works like the two-range version, with the stored text first and the pickers as fallback, but
// gives full days instead of months.
QString frmRpt岗位变动汇总表::exportSubtitle() const
{
    if (!subtitle_.isEmpty())
        return subtitle_;
    return QStringLiteral("变动日期范围：") + SubtitleDay(DTPicker1->date()) + u'-' + SubtitleDay(DTPicker2->date());
}

// Departments are checked before kinds, and both before the database is read, so a refused run
// leaves the grid, the sorter and the subtitle as they were.
bool frmRpt岗位变动汇总表::run()
{
    PostMovementQuery q;
    q.departments = tickedDepartments();
    if (q.departments.isEmpty()) {
        Dialogs::Message(kSummaryNoDepartment);
        return false;
    }
    for (int i = 0; i < List1->count(); ++i)
        if (List1->item(i)->checkState() == Qt::Checked)
            q.kinds << List1->item(i)->text();
    if (q.kinds.isEmpty()) {
        Dialogs::Message(QStringLiteral("尚未选择变动类型，无法进行统计！"));
        return false;
    }
    q.from = DTPicker1->date();
    q.to = DTPicker2->date();
    std::vector<QStringList> rows;
    for (const PostMovementLine& m : ReadMovements(MainConnection(), q))
        rows.push_back({QString::number(rows.size() + 1), m.staffNo, m.name, m.oldDept, m.oldPost, m.newDept, m.newPost,
                        DateText(m.date), m.kind, m.note});
    fillSummaryGrid(*this, *grid(), rows);
    cColFlexGridSortColumn& sorter = newSorter();
    for (int c = 1; c < grid()->Cols(); ++c)
        sorter.Add(c, true, FlexGrid::flexSortStringAscending, FlexGrid::flexSortStringDescending);
    // Built from the query's own dates, so the subtitle matches the rows just read.
    subtitle_ = QStringLiteral("变动日期范围：") + SubtitleDay(q.from) + u'-' + SubtitleDay(q.to);
    return true;
}
