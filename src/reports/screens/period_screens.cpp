// The payroll period screens: two monthly screens with their detail panel and two screens of one item.
#include "reports/screens/PayrollPeriodScreens.h"

#include "output/screens/GridSort.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "reports/screens/HrSummaryScreens.h"
#include "reports/screens/PayItemPicker.h"
#include "reports/screens/ReportGrid.h"
#include "reports/screens/screen_parts.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/MenuCommands.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace ReportUi;

namespace {

// Both frame constructors in this file pass this caption to PayrollReportFrame, so the monthly and
// the one-item screens share one wording.
const QString kPeriodOrderCaption = QStringLiteral("按顺序显示工资项目");
const QString kPeriodNoItem = QStringLiteral("请选择工资项目！");

// Collects what the four screens have in common and leaves the names, panel size and total columns
// to the caller. The monthly screens keep both total columns at -1, the yearly table passes just
// the first, and the raise table passes both because a text column follows its amounts.
ReportFrameSetup periodSetup(const char* form, const char* caption, const char* heading, const QString& format,
                             int panelWidthTwips, int panelHeightTwips, int totalFirstCol = -1, int totalLastCol = -1)
{
    ReportFrameSetup s;
    s.formName = QString::fromUtf8(form);
    s.caption = QString::fromUtf8(caption);
    s.heading = QString::fromUtf8(heading);
    s.gridFormat = format;
    s.exportTitle = s.heading;
    s.runCaption = QStringLiteral("统计");
    s.panelName = QStringLiteral("Picture3");
    s.barName = QStringLiteral("Picture1");
    s.statusDateTime = false;
    s.panelWidthTwips = panelWidthTwips;
    s.panelHeightTwips = panelHeightTwips;
    s.totalFirstCol = totalFirstCol;
    s.totalLastCol = totalLastCol;
    return s;
}

// Stands in the setup as the grid format until a run calls fillPeriodGrid, which replaces the
// header with the real one.
const QString kPeriodDesignFormat = QStringLiteral("<序 |<部门名称      |");

// With the cell "  |" and n = 3 this gives "  |  |  |", three empty captions for the item names to
// fill later. With n = 0 it gives an empty string, so the format simply has no item columns.
QString repeatedCell(const QString& cell, size_t n)
{
    QString out;
    for (size_t i = 0; i < n; ++i)
        out += cell;
    return out;
}

// Sets the header from the format, heads the item columns with the items' names and pad (names go in as
// cell texts, so a name holding "|" stays one caption) and fills the lines below it.
void fillPeriodGrid(FlexGrid& g, const QString& format, int firstItemCol, const std::vector<PayItemColumn>& items,
                    const QString& pad, const std::vector<QStringList>& lines, const QWidget* form)
{
    // Cut to one column first, so that the column count comes from the new format and not from an
    // earlier run that had more items.
    g.setCols(1);
    g.setFormatString(format);
    for (size_t i = 0; i < items.size(); ++i) {
        const int c = firstItemCol + static_cast<int>(i);
        // Guards against a format with fewer columns than firstItemCol plus the number of items;
        // the surplus names are dropped instead of being written past the last column.
        if (c >= g.Cols())
            break;
        const QString text = items[i].name + pad;
        g.setTextMatrix(0, c, text);
        // The width is measured on the name with its pad, so the pad's spaces are what leaves room
        // beside the caption. The format held just blank cells here and knew nothing of the name's
        // length.
        g.setColWidth(c, g.textWidthTwips(text));
    }
    ReportGridStyle style;
    style.stripeFirstCol = g.Cols();  // no stripes
    style.sizeFirstCol = -1;
    FillReportGrid(g, lines, style, form);
}

// Text columns from 1 to lastTextCol and those listed, numbers elsewhere up to the last column.
void declarePeriodSorts(cColFlexGridSortColumn& sorter, int lastTextCol, int cols, std::initializer_list<int> moreText = {})
{
    // Starts at 1, so the line number in column 0 gets no sort entry. For the raise table
    // lastTextCol ends before the two amounts and moreText names column 11, the remark behind
    // them, which would otherwise be sorted as a number.
    for (int c = 1; c < cols; ++c) {
        const bool text = c <= lastTextCol || std::find(moreText.begin(), moreText.end(), c) != moreText.end();
        sorter.Add(c, true, text ? FlexGrid::flexSortStringAscending : FlexGrid::flexSortNumericAscending,
                   text ? FlexGrid::flexSortStringDescending : FlexGrid::flexSortNumericDescending);
    }
}

// Column 1 holds the employee number in both tables that call this, so neighbouring lines of one
// employee can share a single cell.
void mergeStaffColumn(FlexGrid& g)
{
    g.setMergeCells(FlexGrid::flexMergeRestrictColumns);
    g.setMergeCol(1, true);
}

} // namespace

// ---- The monthly frame ----

MonthlyPayFrame::MonthlyPayFrame(const ReportFrameSetup& setup, bool byCategory, const QString& detailTitle,
                                 QWidget* parent)
    : PayrollReportFrame(setup, kPeriodOrderCaption, false, parent), byCategory_(byCategory)
{
    // The detail panel belongs to no layout of the frame: it stays hidden until showDetail()
    // places it by hand over the summary.
    Picture2 = new QFrame(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setFrameShape(QFrame::Box);
    // The panel lies on top of other widgets, so it has to paint its own background or they would
    // show through.
    Picture2->setAutoFillBackground(true);
    auto* detail = new QVBoxLayout(Picture2);
    QLabel* title = Make::Label(Picture2, detailTitle, "Label6");
    title->setAlignment(Qt::AlignCenter);
    detail->addWidget(title);
    MSFlexGrid2 = Make::Grid(Picture2, "MSFlexGrid2", QString());
    detail->addWidget(MSFlexGrid2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* exportButton = Make::Button(Picture2, "Command8", QStringLiteral("导出明细"));
    QPushButton* closeButton = Make::Button(Picture2, "Command7", QStringLiteral("关闭"));
    buttons->addWidget(exportButton);
    buttons->addWidget(closeButton);
    detail->addLayout(buttons);
    Picture2->hide();

    // The button is a child of the grid's viewport because summaryClicked() places it with a cell
    // rectangle, and that must be in the coordinates of the button's parent.
    Command2 = new QPushButton(QStringLiteral("…"), grid()->viewport());
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->hide();

    SetClickKind(grid(), ClickKind::Acts);
    connect(grid(), &FlexGrid::Click, this, [this] { summaryClicked(); });
    connect(Command2, &QPushButton::clicked, this, [this] { showDetail(); });
    connect(closeButton, &QPushButton::clicked, Picture2, &QWidget::hide);
    connect(exportButton, &QPushButton::clicked, this, [this] { exportDetail(); });
    // Sorts the detail by double click while its total line stays in place. The amounts begin at
    // column 4, or at 5 where the bank card column is present; with 3 items and the card column
    // they are 5 to 7. These starts must agree with firstItemCol in showDetail(). Until a detail
    // has been loaded there is no sorter and the click does nothing.
    connect(MSFlexGrid2, &FlexGrid::DblClick, this, [this] {
        if (!detailSorter_ || !detailRun_)
            return;
        const int first = byCategory_ ? 4 : 5;
        ReportFrame::SortKeepingTotal(*MSFlexGrid2, detailSorter_.get(), first,
                                      first + static_cast<int>(detailRun_->items.size()) - 1);
    });
    WheelOnClick(MSFlexGrid2);
}

MonthlyPayFrame::~MonthlyPayFrame() = default;

QString MonthlyPayFrame::monthSubtitle(const QDate& month) const
{
    return QStringLiteral("统计年月：") + SubtitleMonth(month);
}

// Takes the month of the last finished run, so the export still names the month of the lines on
// screen after the date has been changed. Before the first run the date field is used.
QString MonthlyPayFrame::exportSubtitle() const
{
    return monthSubtitle(summaryRun_ ? summaryRun_->month : DTPicker1->date());
}

// Builds the summary from the conditions that the derived screen reads in readRun(). An empty
// result means the user has already been told what is lacking, and the grid and the stored run
// stay as they were.
bool MonthlyPayFrame::run()
{
    std::optional<MonthlyPayRun> conditions = readRun();
    if (!conditions)
        return false;
    Command2->hide();
    // The query comes before any change to the grid or the stored run. If it throws, the old
    // lines, summaryRun_ and lineDepartments_ still belong together.
    const MonthlyPaySummary summary = MonthlyPaySummaryLines(MainConnection(), *conditions);
    // Three leading columns put the first item at column 3. With 3 items these fill 3 to 5; by
    // category the two pay amounts take 6 and 7 and 明细 is column 8, otherwise 明细 is column 6. It
    // must stay last, since summaryClicked() recognises it by that position.
    QString format = QStringLiteral("<序  |<部门                               |<人数   |") +
                     repeatedCell(QStringLiteral("  |"), conditions->items.size());
    format += byCategory_ ? QStringLiteral("应发金额     |实发金额      |明细") : QStringLiteral("明细");
    fillPeriodGrid(*grid(), format, 3, conditions->items, QStringLiteral("  "), summary.lines, this);
    grid()->setFixedCols(3);
    // Moved last, because the items in conditions are still needed for the header above.
    summaryRun_ = std::move(conditions);
    lineDepartments_ = summary.lineDepartments;
    return true;
}

// Shows the small button in the clicked cell if that cell is in the last column, 明细, of a data
// line after a run. Any other click on the grid just hides it.
void MonthlyPayFrame::summaryClicked()
{
    Command2->hide();
    FlexGrid& g = *grid();
    if (!summaryRun_ || g.Rows() <= g.FixedRows() || g.Col() <= 1 || g.Col() != g.Cols() - 1 || g.Row() < g.FixedRows())
        return;
    Command2->setGeometry(g.cellRect(g.Row(), g.Col(), Command2->parentWidget()));
    Command2->show();
    Command2->raise();
}

// Loads the people behind the current summary line and lays the panel over the summary. It works
// with summaryRun_ and not with the condition panel, so the detail matches the summary on screen
// even if conditions were changed since.
void MonthlyPayFrame::showDetail()
{
    if (!summaryRun_)
        return;
    FlexGrid& g = *grid();
    const int row = g.Row();
    const QString name = g.TextMatrix(row, 1);
    QStringList departments;
    // The total line stands for every department in the summary. Other lines are matched by
    // position: grid row 1 is entry 0 of lineDepartments_, so row 3 takes entry 2. This holds as
    // long as the summary lines keep the order in which run() filled them.
    if (name == u"合计")
        departments = lineDepartments_;
    else if (!name.isEmpty() && row >= 1 && row - 1 < lineDepartments_.size())
        departments << lineDepartments_[row - 1];
    if (departments.isEmpty())
        return;
    setStatusText(kRunning);
    const MonthlyPayRun& run = *summaryRun_;
    try {
        // Lives inside the try block, so it is destroyed before the handler opens its message box.
        HourglassCursor wait;
        const std::vector<QStringList> lines = MonthlyPayDetailLines(MainConnection(), run, departments);
        const QString pad = byCategory_ ? QStringLiteral("     ") : QStringLiteral("    ");
        QString format = QStringLiteral("<序 |<部门名称               |<工号       |<姓名        |");
        // The card column appears on the payment kind screen alone and moves the first item from
        // column 4 to column 5.
        if (!byCategory_)
            format += QStringLiteral("<银行卡号           |");
        // Each item cell ends in a bar, so the format ends with one too and yields an extra empty
        // column after the last item. With 3 items from column 4 the items are 4 to 6 and the
        // empty one is 7; its width is set to 0 below.
        format += repeatedCell(pad + u'|', run.items.size());
        const int firstItemCol = byCategory_ ? 4 : 5;
        fillPeriodGrid(*MSFlexGrid2, format, firstItemCol, run.items, pad, lines, this);
        MSFlexGrid2->setFixedCols(1);
        // The number of columns depends on the items, so the sorter is rebuilt with every detail.
        detailSorter_ = std::make_unique<cColFlexGridSortColumn>();
        detailSorter_->Clear();
        detailSorter_->setGrid(MSFlexGrid2);
        // Card numbers of 16 to 19 digits sort as text.
        declarePeriodSorts(*detailSorter_, byCategory_ ? 3 : 4, MSFlexGrid2->Cols());
        MSFlexGrid2->setColWidth(MSFlexGrid2->Cols() - 1, 0);
        // A copy, because the summary may be run again while this detail is still loaded; sorting
        // and exporting the detail must go on using the items and month it was built from.
        detailRun_ = run;
    } catch (const AppError& e) {
        // Leaves just the header rows, so lines of an earlier detail cannot be taken for the
        // result of the failed query.
        MSFlexGrid2->setRows(MSFlexGrid2->FixedRows());
        setStatusText(QString());
        Dialogs::Message(ErrorText(e));
        return;
    }
    setStatusText(kRunDone);
    QWidget* heading = findChild<QWidget*>(QStringLiteral("Label5"));
    QWidget* status = findChild<QWidget*>(QStringLiteral("StatusBar1"));
    // The panel reaches from the top of the heading to just above the status bar: with the heading
    // at 10 and the bar at 500 it starts at 10 and is 489 high. If either widget is not found, the
    // frame's own top or bottom edge is used.
    const int top = heading ? heading->y() : 0;
    const int bottom = status ? status->y() : height();
    Picture2->setGeometry(g.x(), top, g.width(), std::max(0, bottom - top - 1));
    Picture2->show();
    Picture2->raise();
}

// Describes the loaded detail by its own run and falls back on the current controls if there is
// none. Just the payment kind screen adds the card or cash note.
void MonthlyPayFrame::exportDetail()
{
    const MonthlyPayRun* run = detailRun_ ? &*detailRun_ : nullptr;
    QString subtitle = monthSubtitle(run ? run->month : DTPicker1->date());
    if (!byCategory_) {
        // Check4 is made by the derived screen, so it is looked up by name here. On the category
        // screen the same name belongs to the tick for selecting all, which is why this stays
        // inside the byCategory_ test.
        const bool card = run ? run->cardFlag.value_or(0) == 1
                              : findChild<QCheckBox*>(QStringLiteral("Check4"))->isChecked();
        subtitle += card ? QStringLiteral(" 全部入卡") : QStringLiteral(" 现金");
    }
    ShowExport(this, *MSFlexGrid2, windowTitle(), windowTitle(), subtitle, true);
}

// ---- By payment kind ----

frmRpt工资月表按发放类型统计::frmRpt工资月表按发放类型统计(QWidget* parent)
    : MonthlyPayFrame(periodSetup("frmRpt工资月表按发放类型统计", "工资发放月表(按发放类型统计)", "工资发放月表（按发放类型）",
                                  kPeriodDesignFormat, 7755, 6975),
                      false, QStringLiteral("工资发放月表（按类别统计）明细"), parent)
{
    QWidget* panel = conditionPanel();
    auto* kind = new QHBoxLayout;
    kind->addWidget(Make::Label(panel, QStringLiteral("发放类型"), "Label3"));
    Check4 = Make::Check(panel, "Check4", QStringLiteral("全部入卡"));
    kind->addWidget(Check4);
    kind->addStretch();
    conditionLayout()->addLayout(kind);
}

std::optional<MonthlyPayRun> frmRpt工资月表按发放类型统计::readRun()
{
    MonthlyPayRun run;
    run.departments = tickedDepartments();
    run.items = picker_->tickedItems();
    run.month = DTPicker1->date();
    // 1 means paid to cards and 0 cash, the same reading exportDetail() gives the flag.
    run.cardFlag = Check4->isChecked() ? 1 : 0;
    if (run.items.empty()) {
        Dialogs::Message(kPeriodNoItem, MsgButtons::Ok, MsgIcon::Information, QStringLiteral("提醒"));
        return std::nullopt;
    }
    return run;
}

// ---- By staff category ----

frmRpt工资月表按员工性质统计::frmRpt工资月表按员工性质统计(QWidget* parent)
    : MonthlyPayFrame(periodSetup("frmRpt工资月表按员工性质统计", "工资发放月表(按员工性质统计)", "工资发放月表（按员工性质）",
                                  kPeriodDesignFormat, 8175, 7455),
                      true, QStringLiteral("工资发放月表（按员工性质）明细"), parent)
{
    QWidget* panel = conditionPanel();
    auto* head = new QHBoxLayout;
    head->addWidget(Make::Label(panel, QStringLiteral("员工类别"), "Label2"));
    Check4 = Make::Check(panel, "Check4", QStringLiteral("全选"));
    head->addWidget(Check4);
    head->addStretch();
    conditionLayout()->addLayout(head);
    List1 = new QListWidget(panel);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setMaximumHeight(100);
    conditionLayout()->addWidget(List1);
    // Reacts to the user's click and sets the whole list to the new state. Ticking single lines
    // afterwards does not change Check4, and readRun() looks at the lines alone.
    connect(Check4, &QCheckBox::clicked, this, [this](bool on) {
        for (int i = 0; i < List1->count(); ++i)
            List1->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    });
    // A failed query is reported but the screen still opens. Until the list has lines, readRun()
    // refuses to run for want of a category.
    try {
        FillCategoryList();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void frmRpt工资月表按员工性质统计::FillCategoryList()
{
    List1->clear();
    for (const SqlRow& r : MainConnection().rows(QStringLiteral("SELECT 类别编号, 类别名称 FROM 员工类别 ORDER BY ID"))) {
        auto* row = new QListWidgetItem(r.text(u"类别编号") + u' ' + r.text(u"类别名称"), List1);
        // The visible text is number and name together, so the bare name is kept apart for
        // readRun() to collect as a condition.
        row->setData(Qt::UserRole, r.text(u"类别名称"));
        row->setCheckState(Qt::Unchecked);
    }
}

std::optional<MonthlyPayRun> frmRpt工资月表按员工性质统计::readRun()
{
    QStringList categories;
    for (int i = 0; i < List1->count(); ++i)
        if (List1->item(i)->checkState() == Qt::Checked)
            categories << List1->item(i)->data(Qt::UserRole).toString();
    // Tested before the items, so a user who has chosen neither is told about the categories
    // first.
    if (categories.isEmpty()) {
        Dialogs::Message(QStringLiteral("您没有选择员工类别，无法进行统计！"));
        return std::nullopt;
    }
    MonthlyPayRun run;
    run.departments = tickedDepartments();
    run.items = picker_->tickedItems();
    run.month = DTPicker1->date();
    run.categories = categories;
    if (run.items.empty()) {
        Dialogs::Message(kPeriodNoItem, MsgButtons::Ok, MsgIcon::Information, QStringLiteral("提醒"));
        return std::nullopt;
    }
    return run;
}

// ---- The frame of one item ----

OneItemPayFrame::OneItemPayFrame(const ReportFrameSetup& setup, bool range, QWidget* parent)
    : PayrollReportFrame(setup, kPeriodOrderCaption, range, parent)
{
    QWidget* panel = conditionPanel();
    // The range's "至" is Label2 here; Label3 heads the chosen item.
    if (auto* to = panel->findChild<QLabel*>(QStringLiteral("Label3")))
        to->setObjectName(QStringLiteral("Label2"));
    auto* chosen = new QHBoxLayout;
    // Made after the old Label3 has been renamed; in the other order the search by name could hit
    // this new label.
    chosen->addWidget(Make::Label(panel, QStringLiteral("工资项目"), "Label3"));
    Label6 = Make::Label(panel, QString(), "Label6");
    chosen->addWidget(Label6, 1);
    conditionLayout()->addLayout(chosen);
    // The label itself stores the choice: its text is the item's name and its tag the code.
    // chosenItem() reads both back, and an empty name is how the run() methods notice that nothing
    // has been chosen.
    picker_->chooseOne([this](const PayItemColumn& item) {
        Label6->setText(item.name);
        SetTag(Label6, item.code);
    });
    // DTPicker2 may be null on a screen without a range, hence the test in the loop. Day numbers
    // are left out of the display because these screens count in months.
    for (QDateEdit* d : {DTPicker1, DTPicker2})
        if (d)
            d->setDisplayFormat(QStringLiteral("yyyy年MM月"));
}

PayItemColumn OneItemPayFrame::chosenItem() const
{
    return {Tag(Label6), Label6->text()};
}

// runSubtitle_ is set at the end of a successful run, so an export names the months of the lines
// shown. Before that the subtitle is made from the date fields, as a range if there is a second
// one.
QString OneItemPayFrame::exportSubtitle() const
{
    if (!runSubtitle_.isEmpty())
        return runSubtitle_;
    if (DTPicker2)
        return QStringLiteral("年月范围：") + SubtitleMonth(DTPicker1->date()) + u'-' + SubtitleMonth(DTPicker2->date());
    return QStringLiteral("统计年月：") + SubtitleMonth(DTPicker1->date());
}

// ---- Yearly table of one item ----

namespace {
// Twelve captions take columns 0 to 11. The closing "|>" opens column 12, right aligned, for the
// first month that run() appends, and kYearlyFirstAmountCol has to match that position.
const QString kYearlyFormat = QStringLiteral(
    "^序  |<员工编号  |<姓名   |<部门名称               |<岗位          |<员工类别|<入职日期   |<离职日期   |<离职类别|"
    "<转正日期   |<身份证号码              |<银行账号             |>");
}

frmRpt工资年统计表::frmRpt工资年统计表(QWidget* parent)
    : OneItemPayFrame(periodSetup("frmRpt工资年统计表", "工资年统计表", "员工工资年统计表", kPeriodDesignFormat, 8175, 7455,
                                  kYearlyFirstAmountCol),
                      true, parent)
{
    const QDate today = DTPicker1->date();
    // Opens on the year so far: a starting date of 17 May 2024 becomes the range 1 January to 1
    // May 2024.
    DTPicker1->setDate(QDate(today.year(), 1, 1));
    DTPicker2->setDate(QDate(today.year(), today.month(), 1));
}

bool frmRpt工资年统计表::run()
{
    YearlyPayRun run;
    run.from = DTPicker1->date();
    run.to = DTPicker2->date();
    // The table covers one calendar year, so December 2023 to January 2024 is refused although it
    // is just two months.
    if (run.from.year() != run.to.year()) {
        Dialogs::Message(QStringLiteral("统计年份必须在同一年中，请重新选择！"));
        return false;
    }
    run.item = chosenItem();
    if (run.item.name.isEmpty()) {
        Dialogs::Message(QStringLiteral("请选择收费项目！"));
        return false;
    }
    const QStringList months = MonthsBetween(run.from, run.to);
    // Without months there would be no amount columns, so the run ends before the query.
    if (months.isEmpty())
        return false;
    run.departments = tickedDepartments();
    const std::vector<QStringList> lines = YearlyPayLines(MainConnection(), run);
    QStringList monthCells;
    for (const QString& m : months)
        monthCells << MonthColumnLabel(m) + QStringLiteral("     ");
    // The months are joined with "|>" so that each is a right-aligned column. January to March
    // give columns 12, 13 and 14, and the subtotal becomes column 15.
    const QString format = kYearlyFormat + monthCells.join(QStringLiteral("|>")) + QStringLiteral("|>小计        ");
    // No items are passed, since the captions are already complete in the format.
    fillPeriodGrid(*grid(), format, kYearlyFirstAmountCol, {}, QString(), lines, this);
    FlexGrid& g = *grid();
    g.setFixedCols(3);
    // Everything before the first month sorts as text, which includes the identity and account
    // numbers; the months and the subtotal sort as numbers. The grid must be filled by now,
    // because its column count bounds the declaration.
    declarePeriodSorts(newSorter(), kYearlyFirstAmountCol - 1, g.Cols());
    mergeStaffColumn(g);
    runSubtitle_ = QStringLiteral("年月范围：") + SubtitleMonth(run.from) + u'-' + SubtitleMonth(run.to);
    return true;
}

// ---- Raises of one item ----

frm员工调薪统计::frm员工调薪统计(QWidget* parent)
    : OneItemPayFrame(periodSetup("frm员工调薪统计", "员工调薪统计", "员工调薪统计表", kPeriodDesignFormat, 8175, 7455,
                                  kRaiseBeforeCol, kRaiseAfterCol),
                      false, parent)
{
}

// Lists the raises of the chosen item for one month. The item is required, as it is both a
// condition of the query and part of two captions.
bool frm员工调薪统计::run()
{
    PayRaiseRun run;
    run.item = chosenItem();
    if (run.item.name.isEmpty()) {
        Dialogs::Message(kPeriodNoItem);
        return false;
    }
    run.month = DTPicker1->date();
    run.departments = tickedDepartments();
    const std::vector<QStringList> lines = PayRaiseLines(MainConnection(), run);
    const QString format = QStringLiteral(
        "^序  |<员工编号  |<姓名   |<部门名称                 |<岗位                |<员工类别   |<入职日期   |<设置日期    |"
        "<执行年月   |>调薪前|>调薪后|<备注                       ");
    fillPeriodGrid(*grid(), format, 0, {}, QString(), lines, this);
    FlexGrid& g = *grid();
    // The item's name goes in as cell text, so a name holding "|" stays one caption.
    for (int c : {kRaiseBeforeCol, kRaiseAfterCol}) {
        const QString text = g.TextMatrix(0, c) + run.item.name;
        g.setTextMatrix(0, c, text);
        // Two spaces are added for measuring only, so the caption gets some room while the cell
        // text stays exact.
        g.setColWidth(c, g.textWidthTwips(text + QStringLiteral("  ")));
    }
    g.setFixedCols(3);
    // The two amounts sort as numbers.
    declarePeriodSorts(newSorter(), kRaiseBeforeCol - 1, g.Cols(), {11});
    mergeStaffColumn(g);
    runSubtitle_ = QStringLiteral("统计年月：") + SubtitleMonth(run.month);
    return true;
}

// ---- Menu items ----

void RegisterPayrollPeriodScreens()
{
    // Registration just stores the commands; a screen is opened when its command is run.
    SetMenuCommand(QStringLiteral("工资月表按发放类型统计"), [] { OpenChildScreen<frmRpt工资月表按发放类型统计>(); });
    SetMenuCommand(QStringLiteral("工资月表按员工性质统计"), [] { OpenChildScreen<frmRpt工资月表按员工性质统计>(); });
    SetMenuCommand(QStringLiteral("员工工资年统计表"), [] { OpenChildScreen<frmRpt工资年统计表>(); });
    SetMenuCommand(QStringLiteral("员工调薪统计"), [] { OpenChildScreen<frm员工调薪统计>(); });
}
