// The settling panels on the attendance screen, driven by their controls.
#include "settlement_fixture.h"

#include "attendance/CompSlips.h"
#include "timesheets/screens/MatchingScreen.h"
#include "timesheets/screens/SettlementPanels.h"
#include "platform/screens/FlexGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Keeps the sheet in scope, which comes from the base fixture, and builds the form only in open(),
// so that each test can store its results first.
class SettlementScreenTest : public SettlementTest {
protected:
    // The settling actions are registered before a form exists, so its buttons find them when
    // clicked. The sheet covers March 2024 with one item, A1 in hours, and two people.
    void SetUp() override
    {
        SettlementTest::SetUp();
        RegisterDaySettlement();
        scope.period = AttendancePeriod{QDate(2024, 3, 1), QDate(2024, 3, 31)};
        SheetItem leave;
        leave.code = QStringLiteral("A1");
        leave.name = QStringLiteral("事假");
        leave.unit = QStringLiteral("小时");
        scope.items.push_back(leave);
        SheetLine l;
        l.staffNo = QStringLiteral("E1");
        l.name = QStringLiteral("张三");
        l.deptCode = QStringLiteral("D1");
        scope.lines.push_back(l);
        // push_back copied the first line, so l can be reused; the second person keeps department
        // D1 from it.
        l.staffNo = QStringLiteral("E2");
        l.name = QStringLiteral("李四");
        scope.lines.push_back(l);
    }
    // The form goes first, as it works on what the base fixture holds. reset() does nothing if a
    // test never opened one.
    void TearDown() override
    {
        form.reset();
        SettlementTest::TearDown();
    }
    // Opens the screen on the sheet with its stored results, and the pop-up on a day of a line.
    void open(int line, int day)
    {
        // Each line gets one fresh, dated record for each day of the period, 31 here, before the
        // stored results are loaded into the sheet. assign() also drops what an earlier call left.
        for (SheetLine& l : scope.lines)
            l.days.assign(static_cast<size_t>(scope.dayCount()), DayRecord{});
        for (SheetLine& l : scope.lines)
            for (int d = 0; d < scope.dayCount(); ++d)
                l.days[static_cast<size_t>(d)].date = scope.dayDate(d);
        LoadDayResults(db(), scope);
        form = std::make_unique<frm考勤表>();
        form->setSheet(scope);
        // The handler is called directly and the form is not shown, so a test that needs focus or
        // visibility has to show it itself.
        form->Command2_Click();
        clickDay(line, day);
    }
    // Line and day both count from 0 here: clickDay(0, 4) is the first person's 5 March.
    void clickDay(int line, int day)
    {
        form->matchingGrid()->setRow(frm考勤表::rowOfLine(line));
        form->matchingGrid()->setCol(frm考勤表::colOfDay(day));
        form->MSFlexGrid2_Click();
    }
    // A missing control is reported by name, but the check does not stop the test; the null
    // pointer is still returned.
    template <class T>
    T* ctl(const char* name)
    {
        T* w = form->findChild<T*>(QString::fromUtf8(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    // Qt sends activated only when a user picks an entry, not for setCurrentIndex, so it is
    // emitted by hand. ASSERT_GE leaves only this helper when the entry is missing; the test
    // itself goes on.
    void choose(const QString& entry)
    {
        auto* combo = ctl<QComboBox>("Combo1");
        const int k = combo->findText(entry);
        ASSERT_GE(k, 0);
        combo->setCurrentIndex(k);
        emit combo->activated(k);
    }
    std::unique_ptr<frm考勤表> form;
};

TEST_F(SettlementScreenTest, AnItemIsAddedConfirmedAndCountedOnTheSheetLine)
{
    const qint64 day = result(QStringLiteral("E1"), QDate(2024, 3, 5), QStringLiteral("当天没有考勤记录"), 0);
    open(0, 4);
    EXPECT_EQ(form->openResultId(), day);
    choose(QStringLiteral("A1 事假"));
    EXPECT_EQ(ctl<QLabel>("Label6_1")->text(), QStringLiteral("小时"));
    ctl<QLineEdit>("Text3")->setText(QStringLiteral("8"));
    ctl<QPushButton>("Command14")->click();
    EXPECT_EQ(dialogs().messages(), QStringList());
    // The item is checked both in the database and, on the next line, in the sheet the form holds:
    // the line's quantity is updated without a reload.
    EXPECT_EQ(codesOf(day), QStringList{QStringLiteral("A1")});
    EXPECT_DOUBLE_EQ(form->sheet().lines[0].quantities.items[QStringLiteral("A1")], 8);
    // The list ends with the new item and one empty row.
    auto* items = ctl<FlexGrid>("MSFlexGrid5");
    EXPECT_EQ(items->Rows(), 3);
    EXPECT_EQ(items->TextMatrix(1, 1), QStringLiteral("A1 事假"));

    ctl<QPushButton>("Command7")->click();
    EXPECT_EQ(count(QStringLiteral("SELECT 已处理 FROM 考勤机数据匹配信息 WHERE ID = ?"), {day}), 1);
    // Index 4 is 5 March. Confirming has to reach the record in the form's sheet as well as the
    // database row.
    EXPECT_TRUE(form->sheet().lines[0].days[4].processed);

    // Deleting asks first; the line is recomputed.
    items->setRow(1);
    emit items->Click();
    EXPECT_TRUE(ctl<QPushButton>("Command15")->isEnabled());
    dialogs().answer(MsgResult::Yes);
    ctl<QPushButton>("Command15")->click();
    EXPECT_TRUE(codesOf(day).isEmpty());
    // Looking up a code that is not there gives 0, so this holds whether the entry is removed or
    // set to zero.
    EXPECT_DOUBLE_EQ(form->sheet().lines[0].quantities.items[QStringLiteral("A1")], 0);
}

// The quantity box shows a default; a click into it and a typed 1 store 1, not the default with a 1 after it.
TEST_F(SettlementScreenTest, ATypedQuantityReplacesTheOneShown)
{
    const qint64 day = result(QStringLiteral("E1"), QDate(2024, 3, 5), QStringLiteral("当天没有考勤记录"), 0);
    open(0, 4);
    form->resize(1000, 720);
    form->show();
    form->activateWindow();
    // The box reacts to focus and mouse events, which need a shown and active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    choose(QStringLiteral("A1 事假"));
    auto* box = ctl<QLineEdit>("Text3");
    box->setText(QStringLiteral("1"));
    ctl<QComboBox>("Combo1")->setFocus();  // the closing drop-down takes the focus back to its box
    // The click lands near the right edge, behind the digit shown. If typing did not replace the
    // content, the result would be 11.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, box->height() / 2));
    QApplication::processEvents();
    QTest::keyClicks(box, QStringLiteral("1"));
    EXPECT_EQ(box->text(), QStringLiteral("1"));
    ctl<QPushButton>("Command14")->click();
    EXPECT_EQ(dialogs().messages(), QStringList());
    EXPECT_EQ(codesOf(day), QStringList{QStringLiteral("A1")});
    EXPECT_DOUBLE_EQ(form->sheet().lines[0].quantities.items[QStringLiteral("A1")], 1);
}

TEST_F(SettlementScreenTest, ASubmittedSheetTakesNothingAndADayWithoutResultIsRefused)
{
    const qint64 day = result(QStringLiteral("E1"), QDate(2024, 3, 5), QStringLiteral("当天没有考勤记录"), 0);
    open(0, 6);  // no stored result on the 7th
    choose(QStringLiteral("A1 事假"));
    ctl<QLineEdit>("Text3")->setText(QStringLiteral("1"));
    ctl<QPushButton>("Command14")->click();
    EXPECT_EQ(dialogs().lastMessage(), kNoResultMessage);

    // Back to a day with a result, so the refusal that follows cannot come from a missing one.
    clickDay(0, 4);
    // The form loaded its sheet before this, so its own copy still counts as unsubmitted. The
    // refusal shows that the stored state is looked at when the item is saved.
    submitSheet();  // submitted on another workstation meanwhile
    choose(QStringLiteral("A1 事假"));
    ctl<QLineEdit>("Text3")->setText(QStringLiteral("1"));
    ctl<QPushButton>("Command14")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("考勤表已经提交，不能再修改！"));
    EXPECT_TRUE(codesOf(day).isEmpty());
}

TEST_F(SettlementScreenTest, AutomaticProcessingSaysHowManyDaysItSettled)
{
    result(QStringLiteral("E1"), QDate(2024, 3, 5), QStringLiteral("当天没有考勤记录"), 0);
    open(0, 4);
    // The Yes is queued for the question asked before the run; a run that settles nothing still
    // reports its count.
    dialogs().answer(MsgResult::Yes);
    ctl<QToolButton>("Label7_3")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("自动处理完成，共处理 0 天。"));
}

TEST_F(SettlementScreenTest, ASlipIsIssuedFromThePanelAndOffsetOnAnotherDay)
{
    // Three hours of overtime on the 5th to issue a slip from, and an absence on the 6th to use it
    // on.
    const qint64 overtime = result(QStringLiteral("E1"), QDate(2024, 3, 5), QStringLiteral("平时加班3.00小时"), 3);
    const qint64 absent = result(QStringLiteral("E1"), QDate(2024, 3, 6), QStringLiteral("当天没有考勤记录"), 0);
    open(0, 4);
    choose(QStringLiteral("99 签发调休单"));
    // For this entry the ordinary add button is off and Command1 takes over; its caption follows
    // the chosen entry.
    EXPECT_FALSE(ctl<QPushButton>("Command14")->isEnabled());
    ctl<QLineEdit>("Text3")->setText(QStringLiteral("3"));
    auto* action = ctl<QPushButton>("Command1");
    EXPECT_EQ(action->text(), QStringLiteral("签发调休单"));
    action->click();
    // The number is only a placeholder until Command8 stores the slip, so the test reads the real
    // one from the stored item.
    EXPECT_EQ(ctl<QLabel>("Label8_2")->text(), QStringLiteral("<自动生成编号>"));
    ctl<QPushButton>("Command8")->click();
    const auto items = LoadDayItems(db(), overtime);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].code, QStringLiteral("99"));
    const auto slip = SlipByNumber(db(), items[0].slipNumber);
    // Stops here if no slip was found, since slip is dereferenced below.
    ASSERT_TRUE(slip);
    EXPECT_DOUBLE_EQ(slip->hours, 3);

    clickDay(0, 5);
    choose(QStringLiteral("DD 调休单冲抵"));
    // Four hours are asked for but the slip holds three, which leads to the question answered
    // further down.
    ctl<QLineEdit>("Text3")->setText(QStringLiteral("4"));
    action->click();
    auto* slips = ctl<FlexGrid>("MSFlexGrid7");
    // The heading and the one slip issued above.
    ASSERT_EQ(slips->Rows(), 2);
    slips->setRow(1);
    emit slips->Click();
    EXPECT_EQ(ctl<QLabel>("Label1_19")->text(), QStringLiteral("3.00"));
    EXPECT_TRUE(slipUsedOn(slip->number).isNull());  // nothing taken before the confirmation
    dialogs().answer(MsgResult::Yes);                // fewer hours than the absence: go on
    ctl<QPushButton>("Label7_2")->click();
    EXPECT_EQ(DateOf(slipUsedOn(slip->number)), QDate(2024, 3, 6));
    ASSERT_EQ(LoadDayItems(db(), absent).size(), 1u);
    // The item on the absent day keeps the slip's number, which ties the two days together.
    EXPECT_EQ(LoadDayItems(db(), absent)[0].offsetSlips, slip->number);
}

TEST_F(SettlementScreenTest, PublicLeaveAndAttachmentsGoThroughTheirPanels)
{
    const qint64 day = result(QStringLiteral("E1"), QDate(2024, 3, 5), QStringLiteral("当天没有考勤记录"), 0);
    // Five days of leave for 2024 and none taken yet, hence the 5.0 days left in the panel.
    db().exec(QStringLiteral("INSERT INTO 员工公休假设置 (年度, 工号, 公休天数) VALUES (2024, 'E1', 5)"));
    open(0, 4);
    choose(QStringLiteral("GX 公休假"));
    auto* action = ctl<QPushButton>("Command1");
    EXPECT_EQ(action->text(), QStringLiteral("公休处理"));
    action->click();
    EXPECT_EQ(ctl<QLabel>("Label1_47")->text(), QStringLiteral("剩余天数：5.0 天"));
    auto* leave = ctl<FlexGrid>("MSFlexGrid8");
    EXPECT_EQ(leave->Rows(), 6);
    EXPECT_EQ(leave->TextMatrix(1, 2), QStringLiteral("2024-03-05"));
    ctl<QPushButton>("Command20")->click();
    // One click stores two things: a row in the year's leave and the GX item on the day.
    EXPECT_EQ(LoadPublicLeave(db(), QStringLiteral("E1"), 2024).rows.size(), 1u);
    EXPECT_EQ(codesOf(day), QStringList{QStringLiteral("GX")});

    // The directory and its file are removed when dir goes out of scope at the end of the test.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("证明.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 proof");
    // Closed before it is attached, so that the bytes are on disk when the screen reads the file.
    file.close();
    auto* attach = ctl<QToolButton>("Label7_5");
    attach->click();
    EXPECT_EQ(ctl<QLabel>("Label1_48")->text(), QStringLiteral("共有 0 件"));
    // The path is queued as the answer to the file dialog that the next click opens.
    dialogs().answerFile(path);
    ctl<QPushButton>("Label7_6")->click();
    EXPECT_EQ(ctl<QLabel>("Label1_48")->text(), QStringLiteral("共有 1 件"));
    EXPECT_EQ(ctl<FlexGrid>("MSFlexGrid9")->TextMatrix(1, 0), QStringLiteral("证明.pdf"));
    ASSERT_EQ(LoadDayAttachments(db(), day).size(), 1u);
}

// The automatic-processing settings open with every option, item box and pick button inside the screen.
TEST_F(SettlementScreenTest, TheAutomaticSettingsOpenAtTheSizeTheirLayoutNeeds)
{
    // No result is stored at all: the settings panel does not depend on the open day.
    open(0, 0);
    form->resize(1000, 720);
    // isVisible() stays false for a panel inside an unshown form, so the form has to be shown
    // before the checks.
    form->show();
    ctl<QToolButton>("Image2")->click();
    QFrame* panel = form->panelFrame(DayPanel::AutoSettings);
    ASSERT_TRUE(panel->isVisible());
    const QSize need = panel->minimumSizeHint();
    EXPECT_GE(panel->width(), need.width());
    EXPECT_GE(panel->height(), need.height());
    EXPECT_TRUE(form->rect().contains(panel->geometry()));
    for (const char* name : {"Option1_0", "Text8_0", "Command5_0", "Check3_0", "Command5_5"}) {
        auto* w = ctl<QWidget>(name);
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isVisible()) << name;
        // The controls may sit in nested containers, so the position is mapped to the panel before
        // the whole rectangle is compared.
        EXPECT_TRUE(panel->rect().contains(QRect(w->mapTo(panel, QPoint(0, 0)), w->size()))) << name;
        // A control can lie inside the panel and still be squeezed too flat to read, which the
        // position check would miss.
        EXPECT_GE(w->height(), w->minimumSizeHint().height()) << name;
    }
}

} // namespace
