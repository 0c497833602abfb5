/*
 * Drives the matching half of the attendance screen through its own controls and checks grid
 * cells, pop-ups, dialogs and database rows. Day results reach the database through the fixture's
 * helpers, through RunMatching or through the options panel. A sheet is then handed to the form,
 * and a click on Command2 fills the matching grid from what is stored. Opening a day goes through
 * the grid's click handler, after which the pop-up's labels and the form's open line, day and
 * result id are read. Answers to questions are queued before the click that asks them. The form is
 * built after the base fixture is set up and destroyed before that fixture is torn down.
 */
#include "screen_controls.h"
#include "matching_fixture.h"

#include "timesheets/DayResults.h"
#include "timesheets/screens/MatchingScreen.h"
#include "platform/screens/Colors.h"
#include "platform/screens/FlexGrid.h"
#include "shell/MenuCommands.h"
#include "support/DropDownKeys.h"
#include "platform/screens/MainConnection.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>

namespace {

// Packs red into the lowest byte, green above it and blue above that, so Rgb(255, 224, 192) is
// 0x00C0E0FF. Nothing is masked: an argument outside 0 to 255 would spill into the neighbouring
// channels.
constexpr std::uint32_t Rgb(int r, int g, int b)
{
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(b) << 16);
}


// Holds one shown form per test. Rows given to its helpers are grid rows, where row 0 is the
// header, and days are counted from 1, while the form itself counts lines and days from 0.
class MatchingScreenTest : public MatchingTest {
protected:
    // The base runs first because unit() and the form's constructor come after it and may rely on
    // what it prepares. The form is shown here so that later isVisible() checks tell something
    // about the single controls.
    void SetUp() override
    {
        MatchingTest::SetUp();
        unitId = unit();
        form = std::make_unique<frm考勤表>();
        form->resize(1000, 720);
        form->show();
    }
    // The form goes before the base fixture is torn down, so that no widget outlives what that
    // fixture set up.
    void TearDown() override
    {
        form.reset();
        MatchingTest::TearDown();
    }
    // Builds a sheet for A and B, prepares its month records and fills the matching grid. Results
    // meant to appear must be stored before this call. It also expects that no message has been
    // shown so far, so a dialog raised earlier in the test fails here.
    void open(const QString& state = kSheetUnsubmitted)
    {
        AttendanceSheet s = sheetOf({QStringLiteral("A"), QStringLiteral("B")});
        s.unitId = unitId;
        s.state = state;
        // The records are prepared while s is still whole; the next line moves the sheet into the
        // form and s must not be used after that.
        InitMonthRecords(db(), s);
        form->setSheet(std::move(s));
        QTest::mouseClick(control<QPushButton>(form.get(), "Command2"), Qt::LeftButton);
        EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().messages().join(u'|').toStdString();
    }
    // Takes the day of the month and passes day - 1 to colOfDay, so clickDay(1, 4) opens the 4th
    // of the first person. This fits only a period that begins on the 1st. The handler is called
    // directly, so the cell need not be scrolled into view.
    void clickDay(int row, int day)
    {
        FlexGrid* g = form->matchingGrid();
        g->setRow(row);
        g->setCol(frm考勤表::colOfDay(day - 1));
        form->MSFlexGrid2_Click();
    }
    // Same counting as clickDay: colour(1, 5) reads the 5th, at colOfDay(4).
    std::uint32_t colour(int row, int day) { return form->matchingGrid()->cellBackColorAt(row, frm考勤表::colOfDay(day - 1)); }

    qint64 unitId = 0;
    std::unique_ptr<frm考勤表> form;
};

TEST_F(MatchingScreenTest, DayCellsTakeTheLegendsColours)
{
    result(QStringLiteral("A"), QDate(2024, 3, 1), kDayLateOrEarly);
    result(QStringLiteral("A"), QDate(2024, 3, 2), kDayOvertime);
    result(QStringLiteral("A"), QDate(2024, 3, 3), kDayAbsent);
    result(QStringLiteral("A"), QDate(2024, 3, 4), kDayIrregular);
    // The same status as the 1st but with the last argument set: the cell takes a colour of its
    // own, and falls back to the colour of the 1st once Check2 is ticked.
    result(QStringLiteral("A"), QDate(2024, 3, 5), kDayLateOrEarly, true);
    const qint64 night = result(QStringLiteral("A"), QDate(2024, 3, 6), kDayNormal);
    const qint64 nightOvertime = result(QStringLiteral("A"), QDate(2024, 3, 7), kDayOvertime);
    // Both days become night shifts with three punches and differ only in status. The normal 6th
    // takes the night colour, while the 7th keeps its overtime colour, so the status wins over the
    // night shift.
    db().exec(QStringLiteral("UPDATE 考勤机数据匹配信息 SET 夜班 = 1, 考勤次数 = 3 WHERE ID = ? OR ID = ?"), {night, nightOvertime});
    open();

    FlexGrid* g = form->matchingGrid();
    EXPECT_EQ(g->Rows(), 3);
    // Five leading columns, then one for each of the 31 days of March; the first day is therefore
    // column 5.
    EXPECT_EQ(g->Cols(), 5 + 31);
    EXPECT_EQ(g->TextMatrix(0, 5), QStringLiteral("01"));
    // A day column carries its date as the number yyyymmdd, which keeps the month that the
    // two-digit heading leaves out.
    EXPECT_EQ(g->ColData(5), 20240301);
    EXPECT_EQ(g->TextMatrix(1, 3), QStringLiteral("A"));

    // Expected colours before and after Check2 is ticked. Only the 5th changes. The 8th has no
    // stored result and stays unpainted in both views.
    const struct {
        int day;
        std::uint32_t plain;
        std::uint32_t statusOnly;
    } cases[] = {
        {1, Rgb(255, 224, 192), Rgb(255, 224, 192)}, {2, Rgb(128, 255, 128), Rgb(128, 255, 128)},
        {3, Rgb(0, 192, 192), Rgb(0, 192, 192)},     {4, Rgb(192, 192, 0), Rgb(192, 192, 0)},
        {5, Rgb(255, 128, 0), Rgb(255, 224, 192)},   {6, Rgb(192, 192, 192), Rgb(192, 192, 192)},
        {7, Rgb(128, 255, 128), Rgb(128, 255, 128)}, {8, FlexGrid::kNoColor, FlexGrid::kNoColor},
    };
    for (const auto& c : cases)
        EXPECT_EQ(colour(1, c.day), c.plain) << "day " << c.day;
    // colOfDay counts from 0, so 5 is the 6th here, the night shift given three punches above, and
    // not the day that colour(1, 5) reads.
    EXPECT_EQ(g->TextMatrix(1, frm考勤表::colOfDay(5)), QStringLiteral("3")) << "an odd punch count shows";
    // The grid is not filled again by the test: the tick alone has to repaint the cells.
    QTest::mouseClick(control<QCheckBox>(form.get(), "Check2"), Qt::LeftButton);
    for (const auto& c : cases)
        EXPECT_EQ(colour(1, c.day), c.statusOnly) << "day " << c.day;

    // The legend's swatches are the cells' colours.
    EXPECT_EQ(control<QLabel>(form.get(), "Label1_5")->palette().color(QPalette::Window), QColor(255, 128, 0));
}

// Days before a person's start or after his end are greyed without a punch count, whatever was stored
// for them, and are not opened for processing.
TEST_F(MatchingScreenTest, DaysOutsideAPersonsRangeAreGreyedAndNotOpened)
{
    // The 3rd and 4th fall before A's first day and the 7th after it, so stored results exist on
    // both sides of the limit.
    for (int day : {3, 4, 7})
        result(QStringLiteral("A"), QDate(2024, 3, day), kDayAbsent);
    // No WHERE clause: all three results get one punch. An odd count is shown, so an empty cell on
    // the 3rd proves that it was held back rather than missing.
    db().exec(QStringLiteral("UPDATE 考勤机数据匹配信息 SET 考勤次数 = 1"));
    // open() is not used because it builds its own sheet; the person's ranges must be set before
    // the month records are prepared and the sheet is moved into the form.
    AttendanceSheet s = sheetOf({QStringLiteral("A"), QStringLiteral("B")});
    s.unitId = unitId;
    s.lines[0].memberFrom = QDate(2024, 3, 6);  // A from the 6th, B to the 4th
    s.lines[1].memberTo = QDate(2024, 3, 4);
    InitMonthRecords(db(), s);
    form->setSheet(std::move(s));
    QTest::mouseClick(control<QPushButton>(form.get(), "Command2"), Qt::LeftButton);

    FlexGrid* g = form->matchingGrid();
    const std::uint32_t grey = kOutsideRangeCell;
    // Not a grey, and far from every colour of the legend, 上夜班's grey among them.
    const QColor shade = VbColor(grey);
    // The spread between the strongest and the weakest channel is 0 for a pure grey such as 192,
    // 192, 192; at least 24 is asked for so that the shade has a visible tint.
    EXPECT_GE(std::max({shade.red(), shade.green(), shade.blue()}) - std::min({shade.red(), shade.green(), shade.blue()}), 24);
    for (int swatch : {3, 5, 7, 9, 11, 31}) {
        const QColor legend = control<QLabel>(form.get(), qPrintable(QStringLiteral("Label1_%1").arg(swatch)))->palette().color(QPalette::Window);
        // Distance is the sum of the three channel differences. Between 255, 224, 192 and 255,
        // 128, 0, for example, it is 0 + 96 + 192 = 288, well over the 64 required.
        EXPECT_GE(std::abs(legend.red() - shade.red()) + std::abs(legend.green() - shade.green()) +
                      std::abs(legend.blue() - shade.blue()),
                  64)
            << swatch;
    }
    // Both limits belong to the range: A's 6th and B's 4th are unpainted because they have no
    // result, while A's 5th and B's 5th are grey. A's 7th shows that a stored result inside the
    // range keeps its colour and its count.
    const struct {
        int row, day;
        std::uint32_t colour;
        const char* text;
    } cases[] = {
        {1, 3, grey, ""},  {1, 5, grey, ""}, {1, 6, FlexGrid::kNoColor, ""}, {1, 7, Rgb(0, 192, 192), "1"},
        {2, 4, FlexGrid::kNoColor, ""}, {2, 5, grey, ""}, {2, 31, grey, ""},
    };
    // The click toggles Check2, so the unticked pass has to come first. The same table serves both
    // passes because the grey does not depend on the box.
    for (bool statusOnly : {false, true}) {
        if (statusOnly)
            QTest::mouseClick(control<QCheckBox>(form.get(), "Check2"), Qt::LeftButton);
        for (const auto& c : cases) {
            EXPECT_EQ(colour(c.row, c.day), c.colour) << c.row << " " << c.day << " " << statusOnly;
            EXPECT_EQ(g->TextMatrix(c.row, frm考勤表::colOfDay(c.day - 1)), QString::fromUtf8(c.text)) << c.row << " " << c.day;
        }
    }
    // Cleared so that the message read next can only come from this click. The 4th has a stored
    // result and is refused all the same.
    dialogs().clear();
    clickDay(1, 4);
    EXPECT_EQ(dialogs().lastMessage(), kOutsideRangeDayMessage);
    // isHidden() asks whether the widget itself is hidden, whatever the state of its parents.
    EXPECT_TRUE(control<QWidget>(form.get(), "Picture3")->isHidden());
    dialogs().clear();
    clickDay(1, 7);
    EXPECT_TRUE(dialogs().messages().isEmpty());
    EXPECT_FALSE(control<QWidget>(form.get(), "Picture3")->isHidden());
}

// The month box takes a typed month; the year list changes the year and keeps the month.
TEST_F(MatchingScreenTest, TheMonthIsTypedAndTheYearListKeepsTheMonth)
{
    // Focus events and the focusWidget() check at the end need an active window, so the test stops
    // here if the window does not become active.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto* box = control<QLineEdit>(form.get(), "Text6");
    auto* tree = control<QTreeWidget>(form.get(), "TreeView1");
    const QPoint start(3, box->height() / 2);  // digits typed at the start write over the month shown
    QTest::mouseClick(box, Qt::LeftButton, {}, start);
    // Runs what the click left in the event queue before the digits arrive, so that they meet the
    // box in its settled state.
    QApplication::processEvents();
    QTest::keyClicks(box, QStringLiteral("202305"));
    QTest::keyClick(box, Qt::Key_Return);
    // Six digits typed without a hyphen are taken on Enter and written back as year-month: 202305
    // becomes 2023-05.
    EXPECT_EQ(box->text(), QStringLiteral("2023-05"));
    ASSERT_EQ(tree->topLevelItemCount(), 12);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("202301")) << "the tree shows the typed year";
    EXPECT_EQ(form->sheet().month, 5);

    // The year is reckoned from the server's date, so the entry looked for moves along with the
    // calendar instead of being tied to one year.
    const QString year = QString::number(GetServerDate().date().year() - 1);
    QTest::mouseClick(control<QPushButton>(form.get(), "Command21"), Qt::LeftButton);
    auto* years = control<QListWidget>(form.get(), "List3");
    ASSERT_TRUE(years->isVisible());
    const QList<QListWidgetItem*> found = years->findItems(year, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // visualItemRect gives viewport coordinates, so the entry must be scrolled into view first;
    // otherwise the click would land outside the viewport.
    years->scrollToItem(found[0]);
    QTest::mouseClick(years->viewport(), Qt::LeftButton, {}, years->visualItemRect(found[0]).center());
    EXPECT_FALSE(years->isVisible());
    EXPECT_EQ(box->text(), year + QStringLiteral("-05"));
    EXPECT_EQ(tree->topLevelItem(0)->text(0), year + QStringLiteral("01"));

    // Not a month: the box shows the month it showed before.
    QTest::mouseClick(box, Qt::LeftButton, {}, start);
    QApplication::processEvents();
    // Month 13 is refused without a message, and the box goes back to the year picked from the
    // list, not to the month typed first.
    QTest::keyClicks(box, QStringLiteral("202313"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->text(), year + QStringLiteral("-05"));
    EXPECT_TRUE(dialogs().messages().isEmpty());

    // By keys: Enter takes the year as the click does and the focus is back on the list's button.
    const QString next = QString::number(GetServerDate().date().year());
    // The first lambda tells whether the box still shows the year picked by mouse; the second
    // moves the list to the server's current year. value(0) gives a null pointer when that year is
    // not listed, where [0] would be out of range.
    DropDownByKeys(control<QPushButton>(form.get(), "Command21"), years, [&] { return box->text() == year + QStringLiteral("-05"); },
                   [&] { years->setCurrentItem(years->findItems(next, Qt::MatchExactly).value(0)); });
    EXPECT_FALSE(years->isVisible());
    EXPECT_EQ(box->text(), next + QStringLiteral("-05"));
    EXPECT_EQ(tree->topLevelItem(0)->text(0), next + QStringLiteral("01"));
    EXPECT_EQ(QApplication::focusWidget(), control<QPushButton>(form.get(), "Command21"));
}

// Before a sheet is matched the screen shows its sheet tree beside the sheet grid and no empty
// matching grid over them; matching brings the lower half.
TEST_F(MatchingScreenTest, TheTreeShowsBesideTheSheetAndTheMatchingGridOnlyOnceMatched)
{
    auto* tree = control<QWidget>(form.get(), "TreeView1");
    FlexGrid* sheetGrid = form->sheetGrid();
    EXPECT_GT(tree->width(), 100);
    EXPECT_GE(sheetGrid->x(), tree->geometry().right());
    // The form has been shown since SetUp, so a false here comes from the grid being hidden and
    // not from an unshown window.
    EXPECT_FALSE(form->matchingGrid()->isVisible());
    open();
    EXPECT_TRUE(form->matchingGrid()->isVisible());
    EXPECT_GE(form->matchingGrid()->x(), tree->geometry().right());
    EXPECT_GE(form->matchingGrid()->y(), sheetGrid->geometry().bottom());
}

TEST_F(MatchingScreenTest, MatchingFromTheOptionsPanel)
{
    // Only the 4th gets a shift, and it gets a single punch. That one punch makes the day
    // irregular, which the colour and the count of 1 at the end confirm.
    shift(QStringLiteral("A"), QDate(2024, 3, 4), QStringLiteral("08:00"), QStringLiteral("17:00"));
    punch(QStringLiteral("A"), QDateTime(QDate(2024, 3, 4), QTime(8, 20)));
    open();
    QTest::mouseClick(control<QPushButton>(form.get(), "Command3"), Qt::LeftButton);
    EXPECT_TRUE(control<QWidget>(form.get(), "Picture17")->isVisible());
    control<QRadioButton>(form.get(), "Option3_0")->setChecked(true);
    // Answers are queued before the click, since the dialog is answered while the click is still
    // being handled.
    dialogs().answer(MsgResult::No);
    QTest::mouseClick(control<QToolButton>(form.get(), "Label7_1"), Qt::LeftButton);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息")), 0) << "No stops the run";
    // Then the days without any schedule row are named before the run: No stops it too.
    dialogs().clear();
    // Two answers for two questions, in the order asked: Yes passes the first, No stops at the
    // list of unscheduled days. The count of two messages proves that both were put.
    dialogs().answer(MsgResult::Yes);
    dialogs().answer(MsgResult::No);
    QTest::mouseClick(control<QToolButton>(form.get(), "Label7_1"), Qt::LeftButton);
    ASSERT_EQ(dialogs().messages().size(), 2);
    // A is listed although he has a shift on the 4th, because his other days have none. Only the
    // beginning is compared, so the list of days itself is left open.
    EXPECT_TRUE(dialogs().lastMessage().startsWith(QStringLiteral("以下员工在本考勤表中的日期没有排班，匹配时将按休息日处理：\nA ")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息")), 0);
    dialogs().answer(MsgResult::Yes);
    dialogs().answer(MsgResult::Yes);
    QTest::mouseClick(control<QToolButton>(form.get(), "Label7_1"), Qt::LeftButton);
    // 2 people x 7 days = 14 rows; the later days of March get none, and the two stopped runs
    // before left none behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息")), 14) << "two employees, the 1st to the 7th";
    EXPECT_EQ(colour(1, 4), Rgb(192, 192, 0));
    // The same cell as colour(1, 4) in the line before, since colOfDay(3) is the 4th.
    EXPECT_EQ(form->matchingGrid()->TextMatrix(1, frm考勤表::colOfDay(3)), QStringLiteral("1"));
}

TEST_F(MatchingScreenTest, DayPopUpShowsTheDayAndIsReadOnlyOnASubmittedSheet)
{
    shift(QStringLiteral("A"), QDate(2024, 3, 4), QStringLiteral("08:00"), QStringLiteral("17:00"));
    punch(QStringLiteral("A"), QDateTime(QDate(2024, 3, 4), QTime(8, 20)));
    punch(QStringLiteral("A"), QDateTime(QDate(2024, 3, 4), QTime(18, 40)));
    AttendanceSheet s = sheetOf({QStringLiteral("A")});
    s.unitId = unitId;
    InitMonthRecords(db(), s);
    // The matching runs without the screen and for A alone. open() then shows a new sheet of A and
    // B, so A's days are found stored while B has no results.
    RunMatching(db(), s, CurrentClerkUser(), MatchScope::All, today);
    const qint64 id = LoadDayResult(db(), QStringLiteral("A"), QDate(2024, 3, 4))->resultId;
    item(id, QStringLiteral("YB"), 1);

    open(QStringLiteral("审批中"));
    clickDay(1, 4);
    QWidget* pop = control<QWidget>(form.get(), "Picture5");
    EXPECT_TRUE(pop->isVisible());
    EXPECT_EQ(control<QLabel>(form.get(), "Label1_10")->text(), QStringLiteral("日期 2024-03-04 工号 A  姓名 员工A"));
    EXPECT_EQ(control<QLabel>(form.get(), "Label2")->text(), QStringLiteral("上班时间：20240304 08:00"));
    EXPECT_EQ(control<QLabel>(form.get(), "Label1_38")->text(), QStringLiteral("20240304 08:20"));
    EXPECT_EQ(control<QLabel>(form.get(), "Label1_14")->text(), QStringLiteral("加班 0.67 小时"));
    EXPECT_EQ(form->openResultId(), id);
    FlexGrid* items = control<FlexGrid>(form.get(), "MSFlexGrid5");
    // Three rows are the heading, the one stored item and the empty row.
    EXPECT_EQ(items->Rows(), 3) << "the item and one empty row";
    EXPECT_EQ(items->TextMatrix(1, 1), QStringLiteral("YB 是夜班"));
    EXPECT_EQ(control<FlexGrid>(form.get(), "MSFlexGrid4")->Rows(), 3);
    // With the sheet under approval the pop-up still shows the day, but these buttons are gone and
    // the item list is disabled.
    for (const char* name : {"Command7", "Command14", "Command15"})
        EXPECT_FALSE(control<QPushButton>(form.get(), name)->isVisible()) << name;
    EXPECT_FALSE(control<QComboBox>(form.get(), "Combo1")->isEnabled());

    // A day without a result cannot be confirmed; a day after today does not open.
    form->sheet().state = kSheetUnsubmitted;
    // The state was changed in place through the reference sheet() returns, without a reload. It
    // must take effect when the next day is opened: Command14 is back, while Command7 stays hidden
    // because B's 2nd has no result.
    clickDay(2, 2);
    EXPECT_TRUE(pop->isVisible());
    EXPECT_EQ(control<QLabel>(form.get(), "Label1_38")->text(), QStringLiteral("尚未匹配"));
    EXPECT_EQ(control<QLabel>(form.get(), "Label2")->text(), QStringLiteral("休息"));
    EXPECT_FALSE(control<QPushButton>(form.get(), "Command7")->isVisible());
    EXPECT_TRUE(control<QPushButton>(form.get(), "Command14")->isVisible());
    EXPECT_EQ(form->openResultId(), 0);
    // The refused click also closes the pop-up left open by the day before it; openLine() is -1
    // when no day is open.
    clickDay(1, 9);
    EXPECT_FALSE(pop->isVisible());
    EXPECT_EQ(form->openLine(), -1);
}

// A's 4th was matched for the line of membership row 7; on his line of row 8 the day opens as not matched
// yet, and cannot be confirmed there.
TEST_F(MatchingScreenTest, ADayMatchedForAnotherLineOpensAsNotMatched)
{
    shift(QStringLiteral("A"), QDate(2024, 3, 4), QStringLiteral("08:00"), QStringLiteral("17:00"));
    punch(QStringLiteral("A"), QDateTime(QDate(2024, 3, 4), QTime(8, 20)));
    punch(QStringLiteral("A"), QDateTime(QDate(2024, 3, 4), QTime(18, 40)));
    // Two calls give sheets that differ only in the membership row of A's line; staff number,
    // dates and unit stay the same, so only that row can tell them apart.
    const auto sheetOfRow = [&](qint64 memberId) {
        AttendanceSheet s = sheetOf({QStringLiteral("A")});
        s.unitId = unitId;
        s.lines[0].memberId = memberId;
        InitMonthRecords(db(), s);
        return s;
    };
    AttendanceSheet before = sheetOfRow(7);
    RunMatching(db(), before, CurrentClerkUser(), MatchScope::All, today);
    // Marks the stored results as processed. If the new line wrongly took over the 4th, its cell
    // would have the settled colour that is ruled out below.
    db().exec(QStringLiteral("UPDATE 考勤机数据匹配信息 SET 已处理 = 1"));

    form->setSheet(sheetOfRow(8));
    QTest::mouseClick(control<QPushButton>(form.get(), "Command2"), Qt::LeftButton);
    EXPECT_NE(colour(1, 4), Rgb(255, 128, 0)) << "not shown settled";
    clickDay(1, 4);
    EXPECT_TRUE(control<QWidget>(form.get(), "Picture5")->isVisible());
    EXPECT_EQ(control<QLabel>(form.get(), "Label1_38")->text(), QStringLiteral("尚未匹配"));
    EXPECT_EQ(form->openResultId(), 0);
    EXPECT_FALSE(control<QPushButton>(form.get(), "Command7")->isVisible());
}

TEST_F(MatchingScreenTest, ArrowsMoveTheDayAndUnwiredCommandsSaySo)
{
    open();
    clickDay(1, 1);
    QTest::mouseClick(control<QToolButton>(form.get(), "Image3_1"), Qt::LeftButton);
    EXPECT_EQ(form->openDay(), 0) << "no move left of the first day";
    QTest::mouseClick(control<QToolButton>(form.get(), "Image3_0"), Qt::LeftButton);
    EXPECT_EQ(form->openDay(), 1);
    QTest::mouseClick(control<QToolButton>(form.get(), "Image3_3"), Qt::LeftButton);
    EXPECT_EQ(form->openLine(), 1);
    QTest::mouseClick(control<QToolButton>(form.get(), "Image3_3"), Qt::LeftButton);
    EXPECT_EQ(form->openLine(), 1) << "no move below the last row";

    // Without an entry in the actions table, the button only shows the notice.
    QTest::mouseClick(control<QPushButton>(form.get(), "Command14"), Qt::LeftButton);
    EXPECT_EQ(dialogs().lastMessage(), kNotYetAvailable);
    bool ran = false;
    // The entry is looked up when the button is clicked, so it works on a form that is already
    // open. ran turns true only if the action gets the form with the second line still open.
    DayProcessing().actions[QStringLiteral("Command14")] = [&](frm考勤表& f) { ran = f.openLine() == 1; };
    QTest::mouseClick(control<QPushButton>(form.get(), "Command14"), Qt::LeftButton);
    // The table is not owned by this test. Left in place, the entry would keep a reference to the
    // local ran after the test has ended.
    DayProcessing().actions.erase(QStringLiteral("Command14"));
    EXPECT_TRUE(ran);

    QTest::mouseClick(control<QToolButton>(form.get(), "Image1_0"), Qt::LeftButton);
    EXPECT_FALSE(control<QWidget>(form.get(), "Picture5")->isVisible());
}

TEST_F(MatchingScreenTest, TotalsRowAndSplitter)
{
    AttendanceSheet s = sheetOf({QStringLiteral("A"), QStringLiteral("B")});
    s.items = {SheetItem{QStringLiteral("SJ"), QStringLiteral("事假"), QStringLiteral("小时"), QStringLiteral("C1"), false, false, {}},
               SheetItem{QStringLiteral("CD"), QStringLiteral("迟到"), QStringLiteral("次数"), QStringLiteral("C2"), false, false, {}}};
    s.lines[0].quantities.items[QStringLiteral("SJ")] = 4;
    s.lines[1].quantities.items[QStringLiteral("SJ")] = 2.5;
    form->setSheet(std::move(s));
    FlexGrid* sheetGrid = form->sheetGrid();
    // Two lines fill four grid rows, so the totals row, when ticked, is the fifth, at index 4.
    ASSERT_EQ(sheetGrid->Rows(), 4);
    auto* totals = control<QCheckBox>(form.get(), "Check4");
    QTest::mouseClick(totals, Qt::LeftButton);
    ASSERT_EQ(sheetGrid->Rows(), 5);
    EXPECT_EQ(sheetGrid->TextMatrix(4, 1), QStringLiteral("合计"));
    // The sum over both lines, 4 + 2.5, written with two decimals.
    EXPECT_EQ(sheetGrid->TextMatrix(4, 10), QStringLiteral("6.50"));
    QTest::mouseClick(totals, Qt::LeftButton);
    EXPECT_EQ(sheetGrid->Rows(), 4);

    QTest::mouseClick(control<QPushButton>(form.get(), "Command2"), Qt::LeftButton);
    auto* bar = control<QWidget>(form.get(), "Picture10");
    ASSERT_TRUE(bar->isVisible());
    // Heights are taken after Command2, because the matching grid appears only then and changes
    // the layout.
    const int upper = sheetGrid->height();
    const int lower = form->matchingGrid()->height();
    // Points are relative to the bar. From y 2 to y 32 is a drag of 30: the upper grid gains
    // exactly what the lower one loses, and the release at the same point must not add to it.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(10, 2));
    QTest::mouseMove(bar, QPoint(10, 32));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(10, 32));
    EXPECT_EQ(sheetGrid->height(), upper + 30);
    EXPECT_EQ(form->matchingGrid()->height(), lower - 30);
}

TEST_F(MatchingScreenTest, APeriodAcrossTheMonthEndHasADayColumnEach)
{
    // 2024 is a leap year, so 26 to 29 February gives 4 columns and 1 to 25 March gives 25, 29 in
    // all. With no staff on the sheet, only the heading row remains.
    AttendanceSheet s = sheetOf({}, QDate(2024, 2, 26), QDate(2024, 3, 25));
    s.unitId = unitId;
    form->setSheet(std::move(s));
    QTest::mouseClick(control<QPushButton>(form.get(), "Command2"), Qt::LeftButton);
    FlexGrid* g = form->matchingGrid();
    EXPECT_EQ(g->Rows(), 1);
    ASSERT_EQ(g->Cols(), 5 + 29);
    EXPECT_EQ(g->TextMatrix(0, 5), QStringLiteral("26"));
    EXPECT_EQ(g->TextMatrix(0, 8), QStringLiteral("29"));
    EXPECT_EQ(g->TextMatrix(0, 9), QStringLiteral("01"));
    // The step from column 8 to column 9 crosses the month end: the stored numbers go from
    // 20240229 to 20240301, so they cannot be had by adding 1.
    EXPECT_EQ(g->ColData(8), 20240229);
    EXPECT_EQ(g->ColData(9), 20240301);
    // The last column is 5 + 29 - 1 = 33.
    EXPECT_EQ(g->TextMatrix(0, 33), QStringLiteral("25"));
}

} // namespace
