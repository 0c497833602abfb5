/*
 * Builds three settings screens that load from the database through MainConnection() and write
 * back on a button. The day-shift screen edits one pair of times. In the holiday calendar the cell
 * colours carry the state: choosing a month clears and paints the grid, the colour buttons repaint
 * selected days, and save() turns colours back into day kinds. The tolerance screen shows the
 * clicked department's values but saves to the ticked ones. What was loaded stays in shownHours_
 * and shownRows_, is handed to the next save and is renewed after it.
 */
#include "scheduling/screens/CalendarScreens.h"

#include "organisation/DepartmentTree.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/screens/Colors.h"
#include "platform/screens/MainConnection.h"
#include "platform/screens/FlexGrid.h"
#include "scheduling/ScheduleWriter.h"
#include "scheduling/screens/sched_ui.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/TextChecks.h"
#include "shell/screens/WidgetFactory.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QShortcut>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <set>

using namespace SchedUi;

namespace {

// The sheet's colours; the swatches carry the same.
constexpr std::uint32_t kWorkingColour = kVbWindowBackground;
// save() tells a day's kind from these two values, so they must differ from each other and from
// kWorkingColour.
constexpr std::uint32_t kWeekendColour = 0x0080C0FF;
constexpr std::uint32_t kHolidayColour = 0x00FFFF80;

// Gives the cell colour of a day's kind. save() does the reverse by comparing colours, so a new
// kind needs a change in both places.
std::uint32_t colourOf(CalendarDay kind)
{
    switch (kind) {
    case CalendarDay::Weekend: return kWeekendColour;
    case CalendarDay::Holiday: return kHolidayColour;
    default: return kWorkingColour;
    }
}

} // namespace

// ---------------------------------------------------------------- day-shift hours

frm常日班上下班时间设置::frm常日班上下班时间设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm常日班上下班时间设置"));
    setWindowTitle(QStringLiteral("常日班上下班时间设置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    start_ = TimeBox(frame, "DTPicker1");
    end_ = TimeBox(frame, "DTPicker2");
    // Shown when no hours are stored yet; a stored time that cannot be read also leaves its box at
    // this value.
    start_->setTime(QTime(12, 0));
    end_->setTime(QTime(0, 0));
    auto* grid = new QGridLayout(frame);
    grid->addWidget(Make::Label(frame, QStringLiteral("上班时间"), "Label1"), 0, 0);
    grid->addWidget(start_, 0, 1);
    grid->addWidget(Make::Label(frame, QStringLiteral("下班时间"), "Label2"), 1, 0);
    grid->addWidget(end_, 1, 1);
    auto* ok = Make::Button(this, "Command1", QStringLiteral("确定"));
    auto* close = Make::Button(this, "Command2", QStringLiteral("关闭"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto* main = new QVBoxLayout(this);
    main->addWidget(frame);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);
    // A fixed-size window: wide enough for its title bar to show the whole caption beside its buttons.
    QFont titleFont = font();
    titleFont.setBold(true);
    frame->setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 120);

    connect(ok, &QPushButton::clicked, this, [this] { save(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    // A window of its own that looks like a dialog closes on Esc as one does.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] { CloseScreen(this); });

    // The tag stays 0 until stored hours have been found or a save has gone through, then it is 1.
    SetTag(this, QStringLiteral("0"));
    Guarded([&] {
        const auto hours = LoadDayShiftHours(MainConnection());
        shownHours_ = hours;
        if (!hours)
            return;
        const QTime s = TimeOfDayOf(hours->start.trimmed());
        const QTime e = TimeOfDayOf(hours->end.trimmed());
        if (s.isValid())
            start_->setTime(s);
        if (e.isValid())
            end_->setTime(e);
        SetTag(this, QStringLiteral("1"));
    });
}

// Writes both times, then loads them again, so that a second save from the same open window starts
// from the hours as they now stand and not from those read at opening.
void frm常日班上下班时间设置::save()
{
    Guarded([&] {
        SaveDayShiftHours(MainConnection(), shownHours_, start_->time(), end_->time());
        shownHours_ = LoadDayShiftHours(MainConnection());
        SetTag(this, QStringLiteral("1"));
        InformExe(QStringLiteral("设置完成！"));
    });
}

// ---------------------------------------------------------------- holiday calendar

frm年度假期设置::frm年度假期设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm年度假期设置"));
    setWindowTitle(QStringLiteral("年度假期设置"));

    grid_ = Make::Grid(this, "MSFlexGrid1", QStringLiteral("^日      |^一      |^二      |^三      |^四      |^五      |^六      "));
    // One header row and six weeks. A 31-day month that starts on a Saturday needs them all: the
    // 1st in the first week, the 2nd to the 29th in the next four, the 30th and 31st in the sixth.
    grid_->setRows(7);
    // Sunday is column 0 and a day like the others, so no column may be fixed.
    grid_->setFixedCols(0);
    QFont big(QStringLiteral("微软雅黑"));
    big.setPointSizeF(14.25);
    big.setBold(true);
    grid_->setFont(big);
    grid_->QAbstractItemView::setSelectionMode(QAbstractItemView::ContiguousSelection);
    for (int c = 0; c < 7; ++c) {
        // In twips. The row height below is 1080 - 90 = 990, and the fixed size of the grid counts
        // with 7 * 1080 and 6 * 990, so a new width must be carried into that sum too.
        grid_->setColWidth(c, 1080);
        grid_->setColAlignment(c, FlexGrid::flexAlignCenterCenter);
        grid_->setFixedAlignment(c, FlexGrid::flexAlignCenterCenter);
    }
    // Nearly square day cells.
    for (int r = 1; r <= 6; ++r)
        grid_->setRowHeightTwips(r, grid_->ColWidth(0) - 90);
    // The month's cells fill the grid: no empty white area beside or under them.
    grid_->setFixedSize(7 * 1080 / kTwipsPerPixel + 8, (330 + 6 * 990) / kTwipsPerPixel + 8);

    note_ = Make::Label(this, {}, "Label8");
    note_->setStyleSheet(QStringLiteral("color: red"));
    note_->hide();
    year_ = Make::Edit(this, "Text1");
    year_->setMaxLength(4);
    auto* down = Make::Button(this, "Command3_0", QStringLiteral("▲"));
    auto* up = Make::Button(this, "Command3_1", QStringLiteral("▼"));
    months_ = new QListWidget(this);
    months_->setObjectName(QStringLiteral("List1"));
    QFont listFont(QStringLiteral("微软雅黑"));
    listFont.setPointSize(12);
    months_->setFont(listFont);
    auto* working = Make::Button(this, "Command6", QStringLiteral("设为工作日"));
    auto* weekend = Make::Button(this, "Command4", QStringLiteral("设为双休日"));
    auto* holiday = Make::Button(this, "Command5", QStringLiteral("设为国定假"));
    auto* save = Make::Button(this, "Command1", QStringLiteral("设置确定"));
    auto* close = Make::Button(this, "Command2", QStringLiteral("关闭"));

    auto* legend = new QHBoxLayout;
    legend->addWidget(ColourBox(this, "Label6", kWorkingColour, QSize(36, 18)));
    legend->addWidget(Make::Label(this, QStringLiteral("代表工作日"), "Label7"));
    legend->addWidget(ColourBox(this, "Label2", kWeekendColour, QSize(36, 18)));
    legend->addWidget(Make::Label(this, QStringLiteral("代表双休日"), "Label3"));
    legend->addWidget(ColourBox(this, "Label4", kHolidayColour, QSize(36, 18)));
    legend->addWidget(Make::Label(this, QStringLiteral("代表国定假日"), "Label5"));
    legend->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(note_);
    left->addWidget(grid_);
    left->addLayout(legend);
    left->addStretch(1);
    auto* yearRow = new QHBoxLayout;
    yearRow->addWidget(Make::Label(this, QStringLiteral("年份"), "Label1"));
    yearRow->addWidget(year_);
    yearRow->addWidget(down);
    yearRow->addWidget(up);
    auto* right = new QVBoxLayout;
    right->addLayout(yearRow);
    right->addWidget(months_, 1);
    for (QPushButton* b : {working, weekend, holiday, save, close})
        right->addWidget(b);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(right);

    // A row of -1 means that no month is chosen. Clearing comes first because 显示月历() writes only
    // the cells that hold a day; the previous month's numbers and colours would stay in the rest.
    connect(months_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            Guarded([&] {
                清除日历();
                显示月历();
            });
    });
    connect(down, &QPushButton::clicked, this, [this] { stepYear(-1); });
    connect(up, &QPushButton::clicked, this, [this] { stepYear(1); });
    connect(working, &QPushButton::clicked, this, [this] { colourSelection(CalendarDay::Working); });
    connect(weekend, &QPushButton::clicked, this, [this] { colourSelection(CalendarDay::Weekend); });
    connect(holiday, &QPushButton::clicked, this, [this] { colourSelection(CalendarDay::Holiday); });
    connect(save, &QPushButton::clicked, this, [this] { this->save(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseScreen(this); });

    CenterInMainWindow(this);
    Guarded([&] {
        const QDate today = Today();
        fillMonths(std::max(today.year(), kFirstCalendarYear), today.year() < kFirstCalendarYear ? 1 : today.month());
    });
}

// Lists the twelve months of the year as text such as 202403, which 显示月历() cuts back into year and
// month, and selects one of them. That selection loads the calendar, through the currentRowChanged
// handler. month runs from 1 to 12.
void frm年度假期设置::fillMonths(int year, int month)
{
    year_->setText(QString::number(year));
    {
        const QSignalBlocker block(months_);
        months_->clear();
        for (int m = 1; m <= 12; ++m)
            months_->addItem(QStringLiteral("%1%2").arg(year).arg(m, 2, 10, QLatin1Char('0')));
        // With no current row left, the selection made after the block is a real change and fires
        // the handler, for January's row 0 as well.
        months_->setCurrentRow(-1);
    }
    months_->setCurrentRow(month - 1);
}

// Steps from the year typed in the box, not from the month on show, and opens January of the
// result. The year is held between kFirstCalendarYear and 9999; at either end the same year is
// listed again.
void frm年度假期设置::stepYear(int step)
{
    const auto year = ParseFourDigitYear(year_->text());
    if (!year || *year < kFirstCalendarYear) {
        InformExe(QStringLiteral("年份必须是%1年以后的四位数字").arg(kFirstCalendarYear));
        return;
    }
    int next = *year;
    if (step > 0 && next < 9999)
        ++next;
    else if (step < 0 && next > kFirstCalendarYear)
        --next;
    fillMonths(next, 1);
}

void frm年度假期设置::清除日历()
{
    grid_->setUpdatesEnabled(false);
    for (int r = 1; r <= 6; ++r)
        for (int c = 0; c < 7; ++c) {
            grid_->setTextMatrix(r, c, {});
            grid_->setCellBackColorAt(r, c, kWorkingColour);
        }
    grid_->setUpdatesEnabled(true);
}

void frm年度假期设置::显示月历()
{
    const QListWidgetItem* item = months_->currentItem();
    if (!item)
        return;
    const QString ym = item->text();
    // layout_ stays empty until the end of the method. If loading fails on the way, days is 0 and
    // neither colourSelection() nor save() acts on a half-filled grid.
    layout_ = {};
    grid_->hide();
    const MonthLayout layout = LayoutMonth(ym.left(4).toInt(), ym.right(2).toInt());
    shownRows_ = LoadHolidayRows(MainConnection(), layout.year, layout.month);
    const CalendarMonth month = CalendarMonthOf(layout, shownRows_);
    for (int d = 1; d <= layout.days; ++d) {
        // rowOf() counts weeks from 0, while row 0 of the grid is the header. The 1st of March
        // 2024, a Friday, lands in row 1, column 5.
        const int r = layout.rowOf(d) + 1;
        const int c = layout.columnOf(d);
        grid_->setTextMatrix(r, c, QString::number(d));
        const auto it = month.days.find(d);
        // A day without an entry is a working day; save() leaves such days out of its map in the
        // same way.
        grid_->setCellBackColorAt(r, c, colourOf(it == month.days.end() ? CalendarDay::Working : it->second));
    }
    note_->setText(ym + QStringLiteral("未进行节假日设置"));
    note_->setVisible(!month.setUp);
    layout_ = layout;
    grid_->show();
}

// Repaints the selected days in the colour of the given kind. Nothing reaches the database here:
// the colours are the pending edit until save() reads them, and choosing another month drops them.
void frm年度假期设置::colourSelection(CalendarDay kind)
{
    if (layout_.days == 0)
        return;
    // The block between where the selection started and where it ends, whichever way it was made,
    // and whatever the mouse selected; only cells holding a day.
    std::set<std::pair<int, int>> cells;
    // A selection made upwards or leftwards has its end before its start: Row() 4 with RowSel() 2
    // gives rows 2 to 4.
    const int r0 = std::min(grid_->Row(), grid_->RowSel()), r1 = std::max(grid_->Row(), grid_->RowSel());
    const int c0 = std::min(grid_->Col(), grid_->ColSel()), c1 = std::max(grid_->Col(), grid_->ColSel());
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            cells.insert({r, c});
    // The view's model counts rows without the fixed header, so its row 0 is grid row 1. Cells
    // found both ways fall together in the set.
    if (QItemSelectionModel* sel = grid_->selectionModel())
        for (const QModelIndex& i : sel->selectedIndexes())
            cells.insert({i.row() + grid_->FixedRows(), i.column()});
    for (const auto& [r, c] : cells) {
        // The range tests come first, so dayAt() is asked only for weeks 0 to 5 and columns 0 to
        // 6; a 0 from it marks a cell without a day.
        if (r < 1 || r > 6 || c < 0 || c > 6 || layout_.dayAt(r - 1, c) == 0)
            continue;
        grid_->setCellBackColorAt(r, c, colourOf(kind));
    }
}

// Rebuilds the kinds of the days from the cell colours, with the same row and column sums as
// 显示月历(). Only weekends and holidays enter the map, so a month of nothing but working days is
// saved with an empty one.
void frm年度假期设置::save()
{
    if (layout_.days == 0)
        return;
    std::map<int, CalendarDay> days;
    for (int d = 1; d <= layout_.days; ++d) {
        const std::uint32_t colour = grid_->cellBackColorAt(layout_.rowOf(d) + 1, layout_.columnOf(d));
        if (colour == kWeekendColour)
            days[d] = CalendarDay::Weekend;
        else if (colour == kHolidayColour)
            days[d] = CalendarDay::Holiday;
    }
    Guarded([&] {
        shownRows_ = SaveHolidayMonth(MainConnection(), layout_.year, layout_.month, shownRows_, days);
        note_->hide();  // the month is set up now
    });
}

// ---------------------------------------------------------------- tolerances

frm上下班考勤时段区间设置::frm上下班考勤时段区间设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm上下班考勤时段区间设置"));
    setWindowTitle(QStringLiteral("上下班考勤时段区间设置"));
    tree_ = Make::Tree(this, "TreeView1");
    tree_->setFont(QFont(QStringLiteral("宋体"), 9));
    tree_->setMinimumWidth(250);
    all_ = new QCheckBox(QStringLiteral("全选"), this);
    all_->setObjectName(QStringLiteral("Check1"));
    QFont boxFont(QStringLiteral("微软雅黑"));
    boxFont.setPointSizeF(10.5);
    // The index of a box is also its place in ToleranceItems(), which nodeClick() and saveGroup()
    // rely on; a further item needs a further box.
    for (int i = 0; i < 5; ++i) {
        boxes_[static_cast<size_t>(i)] = Make::Edit(this, QStringLiteral("Text1_%1").arg(i).toUtf8().constData());
        QLineEdit* box = boxes_[static_cast<size_t>(i)];
        box->setText(QStringLiteral("0"));
        box->setFont(boxFont);
        box->setMaximumWidth(80);
        OnKeyPress(box, [box](int key) { return FilterNumericKey(key, box->text()); });
    }
    // Puts one box and its labels on a line. The label before takes labelIndex and the one after
    // labelIndex + 1, even when there is none before: the meal break passes 4 and gets only
    // Label1_5.
    auto row = [this](QLayout* into, const QString& before, int box, const QString& after, int labelIndex) {
        auto* h = new QHBoxLayout;
        if (!before.isEmpty())
            h->addWidget(Make::Label(this, before, QStringLiteral("Label1_%1").arg(labelIndex).toUtf8().constData()));
        h->addWidget(boxes_[static_cast<size_t>(box)]);
        h->addWidget(Make::Label(this, after, QStringLiteral("Label1_%1").arg(labelIndex + 1).toUtf8().constData()));
        h->addStretch();
        static_cast<QBoxLayout*>(into)->addLayout(h);
    };
    auto frame = [this](const char* name, const QString& caption, const char* button) {
        auto* f = new QGroupBox(caption, this);
        f->setObjectName(QString::fromUtf8(name));
        auto* h = new QHBoxLayout(f);
        auto* v = new QVBoxLayout;
        h->addLayout(v, 1);
        h->addWidget(Make::Button(f, button, QStringLiteral("保存")), 0, Qt::AlignBottom);
        return std::pair{f, v};
    };
    auto [f1, v1] = frame("Frame1", QStringLiteral("迟到及早退区间"), "Command2");
    row(v1, QStringLiteral("迟到"), 0, QStringLiteral("分钟以内"), 0);
    row(v1, QStringLiteral("早退"), 1, QStringLiteral("分钟以内"), 2);
    auto [f2, v2] = frame("Frame2", QStringLiteral("用餐休息时间"), "Command3");
    row(v2, {}, 2, QStringLiteral("小时"), 4);
    auto [f3, v3] = frame("Frame3", QStringLiteral("加班认定时间"), "Command4");
    row(v3, QStringLiteral("早到"), 3, QStringLiteral("小时以上"), 6);
    row(v3, QStringLiteral("晚退"), 4, QStringLiteral("小时以上"), 8);
    auto* exit = Make::Button(this, "Command1", QStringLiteral("退出"));

    auto* top = new QHBoxLayout;
    top->addWidget(Make::Label(this, QStringLiteral("考勤部门"), "Label1_13"));
    top->addStretch();
    top->addWidget(all_);
    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(tree_, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(f1);
    right->addWidget(f2);
    right->addWidget(f3);
    right->addStretch();
    right->addWidget(exit, 0, Qt::AlignRight);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(right, 1);
    resize(720, 480);

    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { nodeClick(node); });
    connect(all_, &QCheckBox::clicked, this, [this](bool on) { tickAll(on); });
    // Each button saves its own span of boxes, both ends included: 0 and 1 for lateness and
    // leaving early, 2 for the meal break, 3 and 4 for overtime. findChild() searches inside the
    // groups too, and the names must match those given to frame().
    connect(findChild<QPushButton*>(QStringLiteral("Command2")), &QPushButton::clicked, this, [this] { saveGroup(0, 1); });
    connect(findChild<QPushButton*>(QStringLiteral("Command3")), &QPushButton::clicked, this, [this] { saveGroup(2, 2); });
    connect(findChild<QPushButton*>(QStringLiteral("Command4")), &QPushButton::clicked, this, [this] { saveGroup(3, 4); });
    connect(exit, &QPushButton::clicked, this, [this] { CloseScreen(this); });

    CenterInMainWindow(this);
    Guarded([&] {
        FillDepartmentTree(tree_, DepartmentTree::Load(MainConnection(), SiblingOrder::DisplayPosition),
                           DepartmentTreeStyle{true, {}});
        tree_->expandAll();
    });
}

// Shows the stored values of the clicked department, ticked or not; the ticks count only for
// saving. The boxes go to 0 first, so an item without a stored value does not keep the number of
// the department shown before.
void frm上下班考勤时段区间设置::nodeClick(QTreeWidgetItem* node)
{
    for (QLineEdit* box : boxes_)
        box->setText(QStringLiteral("0"));
    Guarded([&] {
        const auto values = LoadTolerances(MainConnection(), DepartmentCodeOf(node));
        const QStringList& items = ToleranceItems();
        for (int i = 0; i < items.size(); ++i) {
            const auto it = values.find(items[i]);
            if (it != values.end())
                boxes_[static_cast<size_t>(i)]->setText(it->second);
        }
    });
}

void frm上下班考勤时段区间设置::tickAll(bool on)
{
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        (*it)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// Checks each value of the span before anything is written: one bad box shows its message and
// stops the save, so no half group is stored. The values then go to the ticked departments,
// together with the user's staff number and the server's date.
void frm上下班考勤时段区间设置::saveGroup(int first, int last)
{
    const QStringList& items = ToleranceItems();
    std::vector<std::pair<QString, double>> values;
    for (int i = first; i <= last; ++i) {
        const auto v = ParseTolerance(boxes_[static_cast<size_t>(i)]->text());
        if (!v) {
            Plain(ToleranceMessage(items[i]));
            return;
        }
        values.emplace_back(items[i], *v);
    }
    const QStringList depts = TickedDepartmentCodes(tree_);
    if (depts.isEmpty())
        return;
    Guarded([&] {
        SaveTolerances(MainConnection(), depts, values, CurrentStaffNo(), GetServerDate());
        Plain(QStringLiteral("保存成功！"));
    });
}
