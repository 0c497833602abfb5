/*
 * Plans one month of team duty for a chosen category and edits that category's time slots in a
 * separate panel. Choosing a category or month leads to BuildDutyGrids, which loads plan_ and
 * spreads it over two half-month grids; a click changes plan_ in memory and repaints one cell, and
 * saveMonth sends a copy to the database. shownDuty_ keeps the duty as last loaded or saved, so
 * comparing it with plan_ shows whether clicks would be lost. Plan row i sits in grid row i + 2,
 * and the days start at column 3.
 */
#include "scheduling/screens/ScheduleScreen.h"

#include "attendance/screens/ClosedDaysPrompt.h"
#include "platform/screens/MainConnection.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "scheduling/ClosedScheduleDays.h"
#include "scheduling/ScheduleWriter.h"
#include "scheduling/Teams.h"
#include "scheduling/TimeSlots.h"
#include "scheduling/screens/sched_ui.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/Rights.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"
#include "shell/ClerkUser.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace SchedUi;

namespace {

// Background of an unplanned day in a row whose band is 1; paintCell lets a planned day's colour
// win over it.
constexpr std::uint32_t kBandColour = 0xC0FFFF;
// The caption of the add button is also its state: toggleSlotAdd and saveSlot compare it with
// these two texts to tell adding from editing.
const QString kAdd = QStringLiteral("新增");
const QString kCancelAdd = QStringLiteral("取消新增");

// Indexed by dayOfWeek() - 1, and Qt numbers Monday as 1, so Monday must stay first.
const char* const kWeekdays[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};

// Days 1-15 on the first grid, 16 to the month's end on the second.
int firstDay(bool secondHalf)
{
    return secondHalf ? 16 : 1;
}

// The month's length matters to the second half alone: 30 days give 16 to 30 there, while the
// first half ends at 15 in every month.
int lastDay(bool secondHalf, int days)
{
    return secondHalf ? days : 15;
}

} // namespace

frm排班设置::frm排班设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm排班设置"));
    setWindowTitle(QStringLiteral("排班设置"));
    buildFrame();
    buildSlotPanel();
    buildMemberPanels();
    resize(1000, 700);

    // The panels must exist by now, because this block also sets their date boxes.
    Guarded([&] {
        HourglassCursor wait;
        Database& db = MainConnection();
        const bool everyDepartment = CurrentPostHasRight(db, kRightScheduling);
        for (const TeamCategory& c : LoadSchedulingCategories(db, CurrentDeptCode(), everyDepartment))
            category_->addItem(c.text(), c.code);
        // Qt selects the first item added to an empty combo box. Undoing that makes categoryCode()
        // empty, so no plan is loaded until the user picks a category.
        category_->setCurrentIndex(-1);
        rightNote_->setVisible(!everyDepartment);
        if (category_->count() == 0)
            category_->setPlaceholderText(kNoTeamsInDepartment);
        const QDate today = Today();
        month_->setDate(QDate(today.year(), today.month(), 1));
        for (QDateEdit* d : picker5_)
            d->setDate(today);
        slotFrom_->setDate(today);
        // Called by hand because dateChanged is not connected yet. With no category it empties the
        // grids and sets the state of the continue button.
        monthChanged();
    });
    // Qt emits activated for a user's choice but not for setCurrentIndex, so categoryChosen can
    // put the old category back without calling itself.
    connect(category_, &QComboBox::activated, this, [this] { categoryChosen(); });
    connect(month_, &QDateEdit::dateChanged, this, [this] { monthChanged(); });
}

// An empty result means that nothing is chosen, and callers test for that before they touch the
// database.
QString frm排班设置::categoryCode() const
{
    return category_->currentIndex() < 0 ? QString() : category_->currentData().toString();
}

void frm排班设置::buildFrame()
{
    category_ = new QComboBox(this);
    category_->setObjectName(QStringLiteral("Combo1"));
    month_ = Make::DateBox(this, "DTPicker1", QStringLiteral("yyyy/MM"));
    auto* refresh = Make::Button(this, "Command9", QStringLiteral("清空排班/刷新"));
    grid1_ = Make::Grid(this, "MSFlexGrid1", QStringLiteral("^序|^班组               |^时段        "));
    grid2_ = Make::Grid(this, "MSFlexGrid2", QStringLiteral("^序|^班组               |^时段        "));
    work_ = Make::Grid(this, "MSFlexGrid6", QStringLiteral("^"));
    work_->hide();
    membersButton_ = Make::Button(this, "Command11", QStringLiteral("班组成员"));
    slotsButton_ = Make::Button(this, "Command4", QStringLiteral("上下班时间段设置"));
    saveButton_ = Make::Button(this, "Command8", QStringLiteral("排班保存"));
    continueButton_ = Make::Button(this, "Command13", QStringLiteral("延续上月"));
    auto* exit = Make::Button(this, "Command5", QStringLiteral("退出"));
    // These three act on a category, so they wait for categoryChosen to enable them.
    for (QPushButton* b : {slotsButton_, saveButton_, membersButton_})
        b->setEnabled(false);
    for (FlexGrid* g : {grid1_, grid2_}) {
        g->setRows(2);
        g->setFixedRows(2);
        g->setFixedCols(3);
        for (int c = 0; c < 3; ++c) {
            // Row 1 repeats the captions of row 0, because free merging joins neighbouring cells
            // with equal text into one tall header.
            g->setTextMatrix(1, c, g->TextMatrix(0, c));
            g->setFixedAlignment(c, FlexGrid::flexAlignCenterCenter);
        }
        g->setMergeCells(FlexGrid::flexMergeFree);
        // 序 is a number: its header merges, its lines never do.
        g->setMergeHeaderCol(0, true);
        // Lines that follow each other with the same team or time show it once.
        for (int c = 1; c < 3; ++c)
            g->setMergeCol(c, true);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(Make::Label(this, QStringLiteral("班组类型"), "Label2_0"));
    top->addWidget(category_, 1);
    top->addWidget(Make::Label(this, QStringLiteral("年月："), "Label1_1"));
    top->addWidget(month_);
    top->addWidget(refresh);
    // Why only the user's department is listed, shown only then.
    rightNote_ = Make::Label(this, kOwnDepartmentCategoriesOnly, "LabelRight");
    rightNote_->setStyleSheet(QStringLiteral("color: blue"));
    rightNote_->hide();
    auto* bottom = new QHBoxLayout;
    for (QPushButton* b : {membersButton_, slotsButton_, saveButton_, continueButton_})
        bottom->addWidget(b);
    bottom->addStretch();
    bottom->addWidget(exit);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(rightNote_);
    main->addWidget(Make::Label(this, QStringLiteral("上半月排班情况"), "Label2_1"));
    main->addWidget(grid1_, 1);
    main->addWidget(Make::Label(this, QStringLiteral("下半月排班情况"), "Label2_2"));
    main->addWidget(grid2_, 1);
    main->addLayout(bottom);

    connect(refresh, &QPushButton::clicked, this, [this] {
        if (categoryCode().isEmpty())
            return InformExe(QStringLiteral("请选择班组类型！"));
        // A refresh reloads from the database and so discards clicks; the user can still back out
        // here.
        if (!mayDropPlan())
            return;
        Guarded([&] { BuildDutyGrids(); });
    });
    SetClickKind(grid1_, ClickKind::Acts);
    connect(grid1_, &FlexGrid::Click, this, [this] { gridClick(grid1_, false); });
    SetClickKind(grid2_, ClickKind::Acts);
    connect(grid2_, &FlexGrid::Click, this, [this] { gridClick(grid2_, true); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { saveMonth(); });
    connect(continueButton_, &QPushButton::clicked, this, [this] { continueLastMonth(); });
    connect(slotsButton_, &QPushButton::clicked, this, [this] { openSlotPanel(); });
    connect(membersButton_, &QPushButton::clicked, this, [this] { openMemberPanel(); });
    connect(exit, &QPushButton::clicked, this, [this] { CloseScreen(this); });
}

// True when there is nothing to lose or the user agrees to lose it. The question appears only if
// the planned duty differs from shownDuty_, so a plan brought back to its loaded state asks
// nothing.
bool frm排班设置::mayDropPlan()
{
    // Clicked days reach the month only by 排班保存.
    return plan_.plannedDuty() == shownDuty_ || Dialogs::Ask(kReopenPlanQuestion);
}

void frm排班设置::categoryChosen()
{
    if (categoryCode() != shownCategory_ && !mayDropPlan()) {
        // plan_ still belongs to shownCategory_, so the box goes back to it and the grids stay
        // untouched.
        category_->setCurrentIndex(category_->findData(shownCategory_));
        return;
    }
    // Both panels belong to the category that was chosen before.
    slotPanel_->hide();
    memberPanel_->hide();
    Guarded([&] { BuildDutyGrids(); });
    for (QPushButton* b : {slotsButton_, saveButton_, membersButton_})
        b->setEnabled(category_->currentIndex() >= 0);
}

void frm排班设置::monthChanged()
{
    if (!mayDropPlan()) {
        // Without the blocker, setDate would emit dateChanged and enter this method again, asking
        // the same question a second time. plan_ still holds the month on screen, so it supplies
        // the date to return to.
        const QSignalBlocker quiet(month_);
        month_->setDate(QDate(plan_.year(), plan_.month(), 1));
        return;
    }
    Guarded([&] { BuildDutyGrids(); });
    const QDate shown = month_->date();
    const QDate today = Today();
    // Counting months as year * 12 + month keeps the order across a new year: December 2023 is
    // 24288 and January 2024 is 24289. Continuing last month's duty is offered for the current
    // month and later ones.
    const bool current = shown.year() * 12 + shown.month() >= today.year() * 12 + today.month();
    continueButton_->setEnabled(current);
    if (current)
        work_->setCols(shown.addMonths(-1).daysInMonth() + 1);
}

// Replaces plan_ without asking, so the question about unsaved clicks is left to the callers.
void frm排班设置::BuildDutyGrids()
{
    HourglassCursor wait;
    // Shrinking to the headers first removes the cells of the previous plan, and leaves both grids
    // empty if no category is chosen.
    for (FlexGrid* g : {grid1_, grid2_}) {
        g->setRows(2);
        g->setCols(3);
    }
    work_->setRows(1);
    const QString code = categoryCode();
    shownCategory_ = code;
    if (code.isEmpty()) {
        // The plan and its snapshot are emptied together, since mayDropPlan compares the two.
        plan_ = TeamPlan();
        shownDuty_.clear();
        return;
    }
    const QDate m = month_->date();
    plan_ = TeamPlan::Load(MainConnection(), code, m.year(), m.month());
    // Taken straight after loading, this is the state against which later clicks count as changes.
    shownDuty_ = plan_.plannedDuty();
    const int days = plan_.days();
    const QFontMetrics fm(font());
    // Column widths are in twips, so the pixel width of the caption is converted and 90 twips are
    // added as margin.
    const int dateWidth = fm.horizontalAdvance(QStringLiteral("时段设置日期")) * kTwipsPerPixel + 90;
    for (bool second : {false, true}) {
        FlexGrid* g = second ? grid2_ : grid1_;
        const int from = firstDay(second), to = lastDay(second, days);
        const int dayCols = to - from + 1;
        // Three leading columns, the days, then two slot dates and a team id. In a 31-day month
        // the second half has 31 - 16 + 1 = 16 days and 22 columns; with 28 days it has 13 and 19.
        g->setCols(3 + dayCols + 3);
        for (int d = from; d <= to; ++d) {
            const int c = d - from + 3;
            g->setTextMatrix(0, c, QString::fromUtf8(kWeekdays[plan_.date(d).dayOfWeek() - 1]));
            g->setCellForeColorAt(0, c, 0x0000FF);
            g->setTextMatrix(1, c, QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0')));
            g->setColWidth(c, 650);
            g->setColData(c, d);
        }
        const int tail = 3 + dayCols;
        // The same caption in both header rows lets them merge, as with the first three columns.
        for (int r = 0; r < 2; ++r) {
            g->setTextMatrix(r, tail, QStringLiteral("时段设置日期"));
            g->setTextMatrix(r, tail + 1, QStringLiteral("时段撤销日期"));
        }
        g->setColWidth(tail, dateWidth);
        g->setColWidth(tail + 1, dateWidth);
        // Zero width hides the column that holds the team id.
        g->setColWidth(tail + 2, 0);
        for (int c = 0; c < g->Cols(); ++c)
            g->setFixedAlignment(c, FlexGrid::flexAlignCenterCenter);
        g->setRows(2 + static_cast<int>(plan_.rows().size()));
        for (size_t i = 0; i < plan_.rows().size(); ++i) {
            const PlanRow& p = plan_.rows()[i];
            const int r = static_cast<int>(i) + 2;
            g->setTextMatrix(r, 0, QString::number(r));
            g->setTextMatrix(r, 1, p.teamText());
            g->setTextMatrix(r, 2, p.timeText());
            g->setTextMatrix(r, tail, DashDate(p.slotFrom));
            g->setTextMatrix(r, tail + 1, DashDate(p.slotTo));
            g->setTextMatrix(r, tail + 2, QString::number(p.teamId));
            g->setRowData(r, p.slotId);
        }
        // Set on each build because tail moves with the month's length: in the second grid it is
        // 19 for 31 days and 18 for 30. Neighbouring lines with equal times or dates then show
        // them once.
        for (int c : {2, tail, tail + 1})
            g->setMergeCol(c, true);
    }
    qint64 lastSlot = 0;
    // A row is added whenever the slot id changes, so plan rows of one slot must be adjacent to
    // give a single row here.
    for (const PlanRow& p : plan_.rows())
        if (p.slotId != lastSlot) {
            lastSlot = p.slotId;
            work_->setRows(work_->Rows() + 1);
            work_->setRowData(work_->Rows() - 1, p.slotId);
        }
    // Colours come last, because paintCell addresses grid rows and columns that must already
    // exist.
    for (int r = 0; r < static_cast<int>(plan_.rows().size()); ++r)
        for (int d = 1; d <= days; ++d)
            paintCell(r, d);
}

// Turns a plan position into a grid cell: day 20 belongs to the second grid, at column 20 - 16 + 3
// = 7, and plan row 0 is grid row 2.
void frm排班设置::paintCell(int planRow, int day)
{
    const bool second = day >= 16;
    FlexGrid* g = second ? grid2_ : grid1_;
    const int c = day - firstDay(second) + 3;
    const PlanRow& p = plan_.rows()[static_cast<size_t>(planRow)];
    // Starting from the band colour or no colour also wipes the old paint of a day that is no
    // longer planned.
    std::uint32_t colour = p.band == 1 ? kBandColour : FlexGrid::kNoColor;
    if (plan_.isPlanned(planRow, day))
        colour = p.colour;
    g->setCellBackColorAt(planRow + 2, c, colour);
}

void frm排班设置::gridClick(FlexGrid* grid, bool secondHalf)
{
    const int r = grid->Row(), c = grid->Col();
    // The reverse of paintCell's sum: column 7 of the second grid is day 7 - 3 + 16 = 20.
    const int day = c - 3 + firstDay(secondHalf);
    const int planRow = r - 2;
    // Header rows give a negative plan row, and the columns after the days give a day past the
    // half's end: column 18 of the first grid would be day 16, which is above 15.
    if (planRow < 0 || planRow >= static_cast<int>(plan_.rows().size()) || c < 3 || day > lastDay(secondHalf, plan_.days()))
        return;
    // The cell is repainted from plan_ whether or not the click was refused, so it shows what the
    // plan really holds.
    const QString refusal = plan_.click(planRow, day);
    paintCell(planRow, day);
    if (!refusal.isEmpty())
        Plain(refusal);
}

void frm排班设置::saveMonth()
{
    const QString code = categoryCode();
    if (code.isEmpty())
        return;
    HourglassCursor wait;
    try {
        // The right is checked at the moment of saving, before anything is written.
        RequireScheduleRight(MainConnection(), CurrentClerkUser(), code);
        // Saved from a copy: a save marks its plan as stored, and a refused one must leave it as it was.
        SaveWithClosedDays([&](const ClosedDaysConsent& consent) {
            // The copy is made inside the callback, so each call starts from the unsaved plan_.
            TeamPlan saved = plan_;
            SaveMonth(MainConnection(), code, saved, consent);
            // Reached only if SaveMonth did not throw. After a failure both plan_ and shownDuty_
            // are unchanged, and the clicks still count as unsaved.
            plan_ = std::move(saved);
            shownDuty_ = plan_.plannedDuty();
        });
    } catch (const DbError& e) {
        InformExe(e.message());
    } catch (const AppError& e) {
        Plain(e.message());
    }
}

// Works on plan_ and repaints every day, since any cell may have changed. shownDuty_ is left
// alone, so days filled in here count as unsaved until saveMonth runs.
void frm排班设置::continueLastMonth()
{
    const QString code = categoryCode();
    if (code.isEmpty())
        return InformExe(QStringLiteral("请选择班组类型！"));
    Guarded([&] {
        HourglassCursor wait;
        const int skipped = ContinueLastMonth(MainConnection(), code, plan_);
        for (int r = 0; r < static_cast<int>(plan_.rows().size()); ++r)
            for (int d = 1; d <= plan_.days(); ++d)
                paintCell(r, d);
        if (skipped > 0)
            Plain(QStringLiteral("延续上月排班时，有%1个单元格不符合排班规则，未排班。").arg(skipped));
    });
}

// Returns false with no category or with incomplete duty, and shows a message in the second case.
// A database error passes through to the caller.
bool frm排班设置::检查最后排班数据完整性()
{
    const QString code = categoryCode();
    if (code.isEmpty())
        return false;
    const LastDutyCheck check = CheckLastDuty(MainConnection(), code, category_->currentText());
    if (!check.complete) {
        Plain(check.message);
        return false;
    }
    // A changed date emits dateChanged, so monthChanged reloads the grids as if the user had
    // picked the month.
    month_->setDate(check.nextDay);
    return true;
}

// ---------------------------------------------------------------- the time-slot panel

void frm排班设置::buildSlotPanel()
{
    slotPanel_ = Panel(this, "Picture1", QStringLiteral("时间段设置"));
    slots_ = Make::Grid(slotPanel_, "MSFlexGrid3", QStringLiteral("^序|<班组类型|>上班时间|>下班时间|>间隔天数|>组数|>起始日期|<终止日期|"));
    // Column 8 holds the slot id at zero width; slotClick, saveSlot and endSlot read it back from
    // there.
    slots_->setColWidth(8, 0);
    slots_->setSelectionMode(FlexGrid::flexSelectionByRow);
    slots_->setMinimumSize(640, 180);
    slotOn_ = TimeBox(slotPanel_, "DTPicker2");
    slotOff_ = TimeBox(slotPanel_, "DTPicker3");
    slotOffset_ = new QComboBox(slotPanel_);
    slotOffset_->setObjectName(QStringLiteral("Combo3"));
    slotOffset_->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    slotOffset_->setCurrentIndex(-1);
    slotCapacity_ = Make::Edit(slotPanel_, "Text1");
    slotCapacity_->setText(QStringLiteral("1"));
    slotFrom_ = Make::DateBox(slotPanel_, "DTPicker4");
    slotAdd_ = Make::Button(slotPanel_, "Command2", kAdd);
    auto* save = Make::Button(slotPanel_, "Command7", QStringLiteral("保存"));
    auto* end = Make::Button(slotPanel_, "Command1", QStringLiteral("终止"));
    auto* close = Make::Button(slotPanel_, "Command6", QStringLiteral("关闭"));
    auto* editor = new QHBoxLayout;
    for (auto [label, w] : std::initializer_list<std::pair<const char*, QWidget*>>{
             {"上班时间", slotOn_}, {"下班时间", slotOff_}, {"间隔天数", slotOffset_}, {"组数", slotCapacity_}, {"起始日期", slotFrom_}}) {
        editor->addWidget(Make::Label(slotPanel_, QString::fromUtf8(label)));
        editor->addWidget(w);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {slotAdd_, save, end, close})
        buttons->addWidget(b);
    // The cast is unchecked and relies on Panel giving slotPanel_ a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(slotPanel_->layout());
    layout->addWidget(slots_, 1);
    layout->addLayout(editor);
    layout->addLayout(buttons);

    connect(slots_, &FlexGrid::Click, this, [this] { slotClick(); });
    connect(slotAdd_, &QPushButton::clicked, this, [this] { toggleSlotAdd(); });
    connect(save, &QPushButton::clicked, this, [this] { saveSlot(); });
    connect(end, &QPushButton::clicked, this, [this] { endSlot(); });
    connect(close, &QPushButton::clicked, this, [this] {
        // Slots may have changed while the panel was open, so the duty grids are rebuilt. If the
        // user prefers to keep unsaved clicks, the panel still closes but the grids stay as they
        // were.
        if (mayDropPlan())
            Guarded([&] { BuildDutyGrids(); });
        slotPanel_->hide();
        slotsButton_->setEnabled(true);
    });
}

void frm排班设置::fillSlotRow(int row, const TimeSlot& s)
{
    // Kept by slot id, so that saveSlot can hand UpdateSlot the revision that came with the slot.
    slotRevisions_.insert(s.id, s.revision);
    // The order must match the captions of slots_, because other methods read these cells by
    // column number.
    const QStringList cells{QString::number(row),
                            category_->currentText(),
                            s.start,
                            s.end,
                            QString::number(s.dayOffset),
                            QString::number(s.capacityOrOne()),
                            DashDate(s.from.date()),
                            DashDate(s.to.date()),
                            QString::number(s.id)};
    const QFontMetrics fm(font());
    for (int c = 0; c < cells.size(); ++c) {
        slots_->setTextMatrix(row, c, cells[c]);
        // Columns grow but never shrink, and column 8 is left out so that the id stays hidden.
        if (c < 8)
            slots_->setColWidth(c, std::max(slots_->ColWidth(c), fm.horizontalAdvance(cells[c]) * kTwipsPerPixel + 90));
    }
}

void frm排班设置::openSlotPanel()
{
    const QString code = categoryCode();
    if (code.isEmpty())
        return;
    Guarded([&] {
        slots_->setRows(1);
        for (const TimeSlot& s : LoadSlots(MainConnection(), code)) {
            slots_->setRows(slots_->Rows() + 1);
            fillSlotRow(slots_->Rows() - 1, s);
            // The slot loaded last ends up as the current row, the one that saveSlot and endSlot
            // act on.
            slots_->setRow(slots_->Rows() - 1);
        }
        slotOffset_->setCurrentIndex(0);
        slotFrom_->setDate(Today());
        ShowPanel(slotPanel_);
        // Stays disabled while the panel is open; closing the panel enables it again.
        slotsButton_->setEnabled(false);
    });
}

void frm排班设置::slotClick()
{
    const int r = slots_->Row();
    bool numeric = false;
    if (r < 1 || r >= slots_->Rows())
        return;
    // A row without a readable id is not a stored slot, so the editor keeps its values.
    slots_->TextMatrix(r, 8).toLongLong(&numeric);
    if (!numeric)
        return;
    slotOn_->setTime(TimeOfDayOf(slots_->TextMatrix(r, 2)));
    slotOff_->setTime(TimeOfDayOf(slots_->TextMatrix(r, 3)));
    const int offset = slotOffset_->findText(slots_->TextMatrix(r, 4));
    if (offset >= 0)
        slotOffset_->setCurrentIndex(offset);
    slotCapacity_->setText(slots_->TextMatrix(r, 5));
    // The format has to match the text DashDate put into column 6.
    slotFrom_->setDate(QDate::fromString(slots_->TextMatrix(r, 6), QStringLiteral("yyyy-MM-dd")));
}

// Switches between adding and editing without touching the database. Both directions first reset
// the editor; going back to editing then loads the last slot, if there is one.
void frm排班设置::toggleSlotAdd()
{
    slotOn_->setTime(QTime(12, 0));
    slotOff_->setTime(QTime(12, 0));
    slotFrom_->setDate(Today());
    slotOffset_->setCurrentIndex(0);
    if (slotAdd_->text() == kAdd) {
        slotAdd_->setText(kCancelAdd);
        return;
    }
    slotAdd_->setText(kAdd);
    if (slots_->Rows() > 1) {
        slots_->setRow(slots_->Rows() - 1);
        slotClick();
    }
}

void frm排班设置::saveSlot()
{
    const QString code = categoryCode();
    if (code.isEmpty())
        return;
    Guarded([&] {
        TimeSlot s;
        s.categoryCode = code;
        s.start = slotOn_->time().toString(QStringLiteral("HH:mm:ss"));
        s.end = slotOff_->time().toString(QStringLiteral("HH:mm:ss"));
        // The items are 0, 1 and 2 in order, so the index is the offset itself; no selection, -1,
        // becomes 0.
        s.dayOffset = std::max(0, slotOffset_->currentIndex());
        s.capacity = CapacityOf(slotCapacity_->text());
        s.from = slotFrom_->date().startOfDay();
        const QString refusal = CheckShiftTimes(slotOn_->time(), slotOff_->time(), s.dayOffset);
        if (!refusal.isEmpty())
            return InformExe(refusal);
        RequireScheduleRight(MainConnection(), CurrentClerkUser(), code);
        if (slotAdd_->text() == kCancelAdd) {
            s.id = AddSlot(MainConnection(), s);
            // The row is added after AddSlot has returned, so a failed insert leaves no blank row
            // and the button stays in add mode.
            slots_->setRows(slots_->Rows() + 1);
            slots_->setRow(slots_->Rows() - 1);
        } else {
            const int r = slots_->Row();
            bool numeric = false;
            // With no valid row toLongLong is not called and numeric stays false, which leads to
            // the message below.
            s.id = r >= 1 && r < slots_->Rows() ? slots_->TextMatrix(r, 8).toLongLong(&numeric) : 0;
            if (!numeric)
                return InformExe(QStringLiteral("请选择一个时间段！"));
            // The editor has no field for the end date, so it is carried over from the row; an
            // empty cell gives an invalid date.
            s.to = QDateTime::fromString(slots_->TextMatrix(r, 7), QStringLiteral("yyyy-MM-dd"));
            s.revision = slotRevisions_.value(s.id);
            // The new revision replaces the old one, and fillSlotRow stores it for the next save
            // of this slot.
            s.revision = UpdateSlot(MainConnection(), s);
        }
        // fillSlotRow rewrites every cell, so the end date on screen is set aside and put back.
        const QString end = slots_->TextMatrix(slots_->Row(), 7);
        fillSlotRow(slots_->Row(), s);
        slots_->setTextMatrix(slots_->Row(), 7, end);
        // Shows the capacity the slot now has, which can differ from what was typed.
        slotCapacity_->setText(QString::number(s.capacityOrOne()));
        slotAdd_->setText(kAdd);
    });
}

void frm排班设置::endSlot()
{
    const int r = slots_->Row();
    bool numeric = false;
    if (r < 1 || r >= slots_->Rows())
        return;
    const qint64 id = slots_->TextMatrix(r, 8).toLongLong(&numeric);
    // A slot that already shows an end date is left alone, so its date is not overwritten.
    if (!numeric || !slots_->TextMatrix(r, 7).isEmpty())
        return;
    if (Dialogs::Message(QStringLiteral("确定终止此项吗？"), MsgButtons::YesNo, MsgIcon::Exclamation, Dialogs::ExeTitle()) !=
        MsgResult::Yes)
        return;
    Guarded([&] {
        RequireScheduleRight(MainConnection(), CurrentClerkUser(), categoryCode());
        // One moment is used for both the database and the grid, so the two agree; the cell
        // changes only after EndSlot has returned.
        const QDateTime now = GetServerDate();
        EndSlot(MainConnection(), id, now);
        slots_->setTextMatrix(r, 7, DashDate(now.date()));
    });
}
