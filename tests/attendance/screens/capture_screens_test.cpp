// The capture screens driven offscreen by their controls' names, with the simulated clock.
#include "capture_fixture.h"

#include "attendance/screens/CaptureScreens.h"
#include "attendance/screens/ClosedDaysPrompt.h"
#include "attendance/HandEntries.h"
#include "attendance/Punches.h"
#include "organisation/screens/DepartmentScreen.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/screens/FlexGrid.h"
#include "platform/clock/SimulatedTimeClock.h"
#include "shell/CurrentUser.h"
#include "shell/MenuCommands.h"
#include "support/DropDownKeys.h"
#include "platform/screens/MainConnection.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

// Drives the attendance capture screens through their controls' object names and compares status
// panels, message boxes and database rows with what a clerk should see. CaptureScreensTest puts a
// simulated time clock, a super user login and a fixed time of 2024-06-12 10:00 under the screens
// and owns the forms a test opens. Answers to message boxes and file dialogs are queued before the
// click that raises them, since the click runs the whole action before it returns.
// RegisterScreenTest builds on this with a unit, its clerk and two employees for the register of
// daily attendance.
template <class T>
T* control(QWidget* form, const char* name)
{
    // findChild searches the whole tree below the form, so a control inside a frame is found too.
    // The check is EXPECT because ASSERT cannot be used in a function that returns a value: a
    // wrong name is reported, but the null pointer still reaches the caller.
    T* c = form->findChild<T*>(QString::fromUtf8(name));
    EXPECT_TRUE(c) << name;
    return c;
}

QString panel(QWidget* form, int i)
{
    // A missing panel reads as an empty text, so a wrong index fails the caller's comparison
    // instead of crashing the run.
    auto* l = form->findChild<QLabel*>(QStringLiteral("Panel%1").arg(i));
    return l ? l->text() : QString();
}

void click(QWidget* form, const char* button)
{
    // QPushButton::click() does nothing on a disabled button, so without the isEnabled check a
    // test would go on as if the action had run. A failed ASSERT leaves this helper but not the
    // test that called it.
    auto* b = control<QPushButton>(form, button);
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->isEnabled()) << button;
    b->click();
}

void clickCell(FlexGrid* grid, int row, int col, bool twice = false)
{
    // Click and DblClick carry no cell, so the row and column are set on the grid first. A double
    // click sends Click before DblClick, so the handlers of both run.
    grid->setRow(row);
    grid->setCol(col);
    emit grid->Click();
    if (twice)
        emit grid->DblClick();
}

class CaptureScreensTest : public CaptureTest {
protected:
    // The base fixture comes first because the later steps build on it. The time is fixed last;
    // the periods and weeks the tests expect, such as the week from 9 June, follow from it.
    void SetUp() override
    {
        CaptureTest::SetUp();
        auto sim = std::make_unique<SimulatedTimeClock>();
        // The raw pointer is taken before the move, which leaves sim empty. The tests use it to
        // add punches and queue cards behind the screens' backs.
        clock = sim.get();
        SetTimeClock(std::move(sim));
        // The one clock there is, answering on COM1 as machine 1. Another port or machine number
        // is how the tests get connection errors.
        clock->addClock(1, 1);
        ASSERT_TRUE(OpenDeviceDatabases());
        UseSuperUserLogin();
        SetClockForTests(QDateTime(QDate(2024, 6, 12), QTime(10, 0)));
    }
    // The reverse of SetUp: the forms go first, while the clock, the user and the database they
    // were opened with are still there, and the base fixture goes last.
    void TearDown() override
    {
        forms.clear();
        SetTimeClock(nullptr);
        ClearCurrentUser();
        CaptureTest::TearDown();
    }
    // The form belongs to forms and the returned pointer is good until forms.clear() or TearDown.
    // Nothing is shown here, so a test that needs real visibility, focus or scrolling calls show()
    // itself. What the constructor reports can be read from dialogs() straight after the call.
    template <class T>
    T* open()
    {
        auto* f = new T();
        forms.emplace_back(f);
        return f;
    }
    SimulatedTimeClock* clock = nullptr;
    std::vector<std::unique_ptr<QWidget>> forms;
};

// Goes through the failures in the order of connecting: a command without a link, a port that does
// not open, a port that opens with no such machine on it, then the link. A failed attempt must
// leave the port box usable, and a link must lock it.
TEST_F(CaptureScreensTest, ClockSettingsLinkCommandAndSave)
{
    auto* f = open<frm考勤机设置>();
    auto* port = control<QComboBox>(f, "Combo1");
    auto* machine = control<QComboBox>(f, "Combo2");
    EXPECT_EQ(port->currentText(), QStringLiteral("COM1"));
    EXPECT_EQ(machine->currentText(), QStringLiteral("1"));
    EXPECT_EQ(machine->count(), 255);

    click(f, "Command5");
    EXPECT_EQ(panel(f, 2), QStringLiteral("请先链接考勤机！"));
    port->setCurrentIndex(2);
    click(f, "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("测试错误，请检查考勤机是否连接好或串口号是否正确"));
    EXPECT_EQ(panel(f, 2), QStringLiteral("打开端口失败，错误号为：1"));
    EXPECT_FALSE(f->linked());
    port->setCurrentIndex(0);
    machine->setCurrentIndex(6);
    click(f, "Command1");
    EXPECT_EQ(panel(f, 2), QStringLiteral("通讯连接失败，错误号为： 4"));
    EXPECT_TRUE(port->isEnabled());
    machine->setCurrentIndex(0);
    click(f, "Command1");
    EXPECT_TRUE(f->linked());
    EXPECT_EQ(panel(f, 2), QStringLiteral("机号：1 链接成功！"));
    EXPECT_FALSE(port->isEnabled());

    // The clock takes the server's time.
    click(f, "Command4");
    EXPECT_EQ(panel(f, 2), QStringLiteral("写时钟成功！"));
    // A few seconds may pass between writing the clock and reading it back, so the times are
    // compared with a tolerance of five seconds and not for equality.
    EXPECT_LE(std::abs(clock->clockTime(1, 1).secsTo(QDateTime(QDate(2024, 6, 12), QTime(10, 0)))), 5);
    click(f, "Command5");
    EXPECT_TRUE(control<QLineEdit>(f, "Text1")->text().startsWith(QStringLiteral("2024年06月12日10时"))) << control<QLineEdit>(f, "Text1")->text().toStdString();

    // Initialising names the punches still in the clock and waits for yes.
    clock->addPunch(1, 1, QStringLiteral("0000000A"), QDateTime(QDate(2024, 6, 1), QTime(8, 0)));
    dialogs().answer(MsgResult::No);
    click(f, "Command2");
    EXPECT_TRUE(dialogs().lastMessage().contains(QStringLiteral("1条未读取的刷卡记录")));
    // 否 must leave the unread punch in the clock; the same button with 是 then empties it.
    EXPECT_EQ(clock->punches(1, 1).size(), 1u);
    dialogs().answer(MsgResult::Yes);
    click(f, "Command2");
    EXPECT_TRUE(clock->punches(1, 1).empty());
    EXPECT_EQ(panel(f, 2), QStringLiteral("系统初始化成功！"));

    // The last index is 11 and the number 12, as the list starts at 1. The new number has to show
    // in the connection box as well, since that box is what Command6 stores.
    control<QComboBox>(f, "Combo3")->setCurrentIndex(11);
    click(f, "Command3");
    EXPECT_EQ(machine->currentText(), QStringLiteral("12"));
    click(f, "Command1");
    EXPECT_FALSE(f->linked());
    port->setCurrentIndex(0);
    click(f, "Command6");
    // Read back through the device settings connection, so the test proves that the number was
    // stored and not merely shown.
    const auto p = ReadClockParameters(DeviceSettingsConnection());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->machine, 12);
}

TEST_F(CaptureScreensTest, PunchesTravelFromTheClockToTheStaffNumber)
{
    {
        // The parameters are read when the screen opens: without them it warns and cannot read the
        // clock. The form is thrown away here so that the next one opens after they are saved.
        auto* f = open<frm考勤机数据处理>();
        EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("考勤机参数没有设置，请设置考勤机的参数！"));
        EXPECT_FALSE(control<QPushButton>(f, "Command1")->isEnabled());
        forms.clear();
    }
    SaveClockParameters(DeviceSettingsConnection(), {1, 1});
    staff("000001", "甲");
    cardRow("000001", "0000000A", QDate(2024, 1, 1));
    // Two cards with two punches a day on 3 and 4 June make 8 records. 0000000A belongs to 甲,
    // which gives her 4; 0000000F was given to nobody, so its 4 cannot be uploaded.
    clock->generatePunches(1, 1, {QStringLiteral("0000000A"), QStringLiteral("0000000F")}, QDate(2024, 6, 3), 2, 2, 1);
    auto* f = open<frm考勤机数据处理>();
    EXPECT_FALSE(control<QPushButton>(f, "Command2")->isEnabled());
    click(f, "Command1");
    EXPECT_EQ(panel(f, 2), QStringLiteral("读数据成功！ 记录数：8"));
    EXPECT_EQ(control<QLabel>(f, "Label1_1")->text(), QStringLiteral("待上传数据：8 条"));
    // Reading takes the punches out of the clock, so from here on the waiting list has to keep
    // them until they are uploaded.
    EXPECT_TRUE(clock->punches(1, 1).empty());
    dialogs().answer(MsgResult::Yes);
    click(f, "Command2");
    EXPECT_EQ(ReadPunchesOf(db(), "000001", QDate(2024, 6, 3), QDate(2024, 6, 4)).size(), 4u);
    // The unknown card stays listed, with a warning.
    EXPECT_EQ(control<QLabel>(f, "Label1_1")->text(), QStringLiteral("待上传数据：4 条"));
    EXPECT_TRUE(dialogs().lastMessage().contains(QStringLiteral("0000000F"))) << dialogs().lastMessage().toStdString();
    // The waiting punches must outlive the window: a newly opened screen lists the 4 of the
    // unknown card under one heading row, 5 rows together.
    forms.clear();
    auto* again = open<frm考勤机数据处理>();
    EXPECT_EQ(control<FlexGrid>(again, "MSFlexGrid1")->Rows(), 5);
}

TEST_F(CaptureScreensTest, CardIssueWaitsForAClickedRowAndReadsTheReader)
{
    dept("D1", "一部");
    staff("000001", "甲");
    staff("000002", "乙");
    post("P1", "D1", "000001");
    post("P2", "D1", "000002");
    auto* f = open<frm考勤卡发放>();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("发卡机串口参数未设置"));
    EXPECT_FALSE(control<QPushButton>(f, "Command1")->isEnabled());
    // Index 0 is stored as port 1. Until a port is set, the read button stays disabled.
    control<QComboBox>(f, "Combo1")->setCurrentIndex(0);
    click(f, "Command6");
    EXPECT_EQ(ReadCardReaderPort(db()), 1);

    auto* tree = control<QTreeWidget>(f, "TreeView1");
    QTreeWidgetItem* node = FindDepartmentNode(tree, QStringLiteral("D1"));
    ASSERT_TRUE(node);
    emit tree->itemClicked(node, 0);
    auto* grid = control<FlexGrid>(f, "MSFlexGrid1");
    // One heading row and the two employees. Choosing the department alone does not allow issuing;
    // a row has to be clicked first.
    ASSERT_EQ(grid->Rows(), 3);
    EXPECT_FALSE(control<QPushButton>(f, "Command2")->isEnabled());
    clickCell(grid, 1, 1);  // 甲 has no card yet
    click(f, "Command2");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请输入考勤卡号！"));

    // One card is queued and the first read uses it up. The second press of Command1 further down
    // therefore finds none and shows the reader's error.
    clock->queueCard(QStringLiteral("00ABCDEF"));
    clickCell(grid, 2, 1);
    click(f, "Command1");
    EXPECT_EQ(panel(f, 5), QStringLiteral("读卡完成！"));
    EXPECT_EQ(control<QLineEdit>(f, "Text2")->text(), QStringLiteral("00ABCDEF"));
    // The card may start before today, for punches made before it was handed out.
    auto* start = control<QDateEdit>(f, "DTPicker1");
    // The picker starts from the server's date, so the test takes its day from the same source and
    // not from a written date.
    const QDate serverToday = GetServerDate().date();
    EXPECT_EQ(start->date(), serverToday);
    start->setDate(serverToday.addDays(-3));
    dialogs().answer(MsgResult::Yes);
    click(f, "Command2");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("确定将卡号[00ABCDEF]发给员工[乙]吗？"));
    EXPECT_EQ(grid->TextMatrix(2, 5), QStringLiteral("00ABCDEF"));
    // The stored row must carry the earlier start chosen in the picker, not today, and have no end
    // date, which marks the card as in use.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工考勤卡信息 WHERE 工号 = '000002' AND 终止日期 IS NULL AND 开始日期 = ?"),
                    {serverToday.addDays(-3)}),
              1);

    click(f, "Command1");
    EXPECT_EQ(panel(f, 5), QStringLiteral("读唯一号出错,错误号为： 2"));
    clickCell(grid, 1, 1);
    // The number just issued to 乙 is typed for 甲: the refusal names the present holder, and no
    // second row for the card may come of it.
    control<QLineEdit>(f, "Text2")->setText(QStringLiteral("00ABCDEF"));
    click(f, "Command2");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("该卡目前由乙使用，不能发给甲使用"));

    // Index -1 leaves the box without a choice, which a user meets before picking a way to search.
    control<QComboBox>(f, "Combo6")->setCurrentIndex(-1);
    click(f, "Command4");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择查询方式！"));
}

// Another employee clicked over a card number typed for the chosen one and not issued asks first:
// 否 keeps the number and the employee, 是 shows the other's. Nothing typed, nothing asked.
TEST_F(CaptureScreensTest, AnotherEmployeeOverATypedCardNumberAsksFirst)
{
    dept("D1", "一部");
    staff("000001", "甲");
    staff("000002", "乙");
    post("P1", "D1", "000001");
    post("P2", "D1", "000002");
    auto* f = open<frm考勤卡发放>();
    auto* tree = control<QTreeWidget>(f, "TreeView1");
    emit tree->itemClicked(FindDepartmentNode(tree, QStringLiteral("D1")), 0);
    auto* grid = control<FlexGrid>(f, "MSFlexGrid1");
    ASSERT_EQ(grid->Rows(), 3);
    auto* number = control<QLineEdit>(f, "Text2");
    clickCell(grid, 1, 1);
    number->setText(QStringLiteral("00ABCDEF"));
    // 否 goes first because it leaves the typed number and 甲 in place, so the pass with 是 starts
    // from the same state without typing again. After 是 the number is empty, and the click after
    // the loop has nothing to ask about.
    for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        // The old messages are dropped so that the comparison below proves exactly one question,
        // and the answer is queued after that.
        dialogs().clear();
        dialogs().answer(answer);
        clickCell(grid, 2, 1);
        EXPECT_EQ(dialogs().messages(), QStringList{kReopenCardQuestion});
        EXPECT_EQ(number->text(), answer == MsgResult::No ? QStringLiteral("00ABCDEF") : QString());
        EXPECT_EQ(control<QGroupBox>(f, "Frame1")->title().contains(QStringLiteral("乙")), answer == MsgResult::Yes);
    }
    dialogs().clear();
    clickCell(grid, 1, 1);
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

TEST_F(CaptureScreensTest, TheCardListOfTickedDepartmentsReachesTheClock)
{
    dept("D1", "一部");
    staff("000001", "甲", QStringLiteral("0012AB34"));
    post("P1", "D1", "000001");
    SaveClockParameters(DeviceSettingsConnection(), {1, 1});
    auto* f = open<Frm考勤机考勤卡数据导入>();
    // Sending stays disabled until a list has been made from the ticked departments.
    EXPECT_FALSE(control<QPushButton>(f, "Command2")->isEnabled());
    click(f, "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择部门！"));
    FindDepartmentNode(control<QTreeWidget>(f, "TreeView1"), QStringLiteral("D1"))->setCheckState(0, Qt::Checked);
    click(f, "Command1");
    EXPECT_EQ(control<QLineEdit>(f, "Text1")->text(), QStringLiteral("1"));
    click(f, "Command2");
    EXPECT_EQ(panel(f, 2), QStringLiteral("名单已发送！"));
    // Starts at -1, so the check for 1 below fails if the read back does not set it.
    int end = -1;
    const auto users = clock->readBackUsers(1, 1, &end);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].staffNo, QStringLiteral("000001"));
    EXPECT_EQ(end, 1);
}

TEST_F(CaptureScreensTest, AClockRecordFileIsReadCheckedAndImported)
{
    staff("000123", "甲");
    // The unit's month ends on the 25th, so on 12 June the current period runs from 26 May to 25
    // June, and the two pickers must open on these days.
    const qint64 u = unit("A", "D1", 25);
    auto* f = open<Frm考勤数据读取>();
    auto* unitBox = control<QComboBox>(f, "Combo1");
    ASSERT_EQ(unitBox->count(), 1);
    EXPECT_EQ(unitBox->currentData().toLongLong(), u);
    EXPECT_EQ(control<QDateTimeEdit>(f, "DTPicker1")->date(), QDate(2024, 5, 26));
    EXPECT_EQ(control<QDateTimeEdit>(f, "DTPicker2")->date(), QDate(2024, 6, 25));
    emit unitBox->activated(0);
    EXPECT_EQ(control<QDateTimeEdit>(f, "DTPicker1")->date(), QDate(2024, 5, 26));  // the same period again

    const QString path = dataDir.filePath(QStringLiteral("r.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Three lines for three cases: 123 must be matched with staff number 000123, 999 matches
    // nobody, and the last time has no seconds. They hold two different codes, which is what
    // ReadCodes() counts.
    file.write("123,甲,2024-06-03 08:00:00\n999,无,2024-06-03 08:00:00\n123,甲,2024-06-03 17:00\n");
    file.close();
    EXPECT_FALSE(control<QPushButton>(f, "Command2")->isEnabled());
    dialogs().answerFile(path);
    click(f, "Command1");
    click(f, "Command2");
    auto* list = control<QTableView>(f, "MSFlexGrid1");
    EXPECT_EQ(list->model()->rowCount(), 3);
    // The punch time column shows a whole time, after the read replaced the list.
    EXPECT_GE(list->columnWidth(3), list->fontMetrics().horizontalAdvance(list->model()->index(0, 3).data().toString()) + 8);
    EXPECT_EQ(f->ReadCodes().size(), 2u);
    // A check that fails leaves no "checking" status and no import of unchecked codes.
    db().exec(QStringLiteral("ALTER TABLE 员工档案 RENAME TO 员工档案_暂存"));
    click(f, "Command5");
    db().exec(QStringLiteral("ALTER TABLE 员工档案_暂存 RENAME TO 员工档案"));
    EXPECT_EQ(panel(f, 6), QStringLiteral("数据核对失败。"));
    EXPECT_FALSE(control<QPushButton>(f, "Command3")->isEnabled());
    EXPECT_TRUE(control<QPushButton>(f, "Command5")->isEnabled());
    EXPECT_TRUE(control<QWidget>(f, "Frame3")->isEnabled());
    click(f, "Command5");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("数据核对结束！"));
    EXPECT_EQ(panel(f, 6), QStringLiteral("数据核对结束！匹配成功数：1，不成功数：1。"));
    EXPECT_EQ(control<FlexGrid>(f, "MSFlexGrid2")->TextMatrix(1, 1), QStringLiteral("999"));
    dialogs().answer(MsgResult::Yes);
    click(f, "Command3");
    // Of the 3 lines the one of 999 stays out. The 2 of code 123 are stored under the full number
    // 000123, as the read below shows.
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("数据导入成功！\n共1条考勤记录未导入：1条的工号未核对成功。"));
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_EQ(ReadPunchesOf(db(), "000123", QDate(2024, 6, 3), QDate(2024, 6, 3)).size(), 2u);

    // A second file in the same window: the period frames work again, and its import keeps the first file's
    // days, saying how many stored rows of its own days it replaces.
    EXPECT_FALSE(control<QWidget>(f, "Frame3")->isEnabled());
    const QString second = dataDir.filePath(QStringLiteral("r2.txt"));
    QFile file2(second);
    ASSERT_TRUE(file2.open(QIODevice::WriteOnly));
    file2.write("123,甲,2024-06-10 08:00:00\n123,甲,2024-06-10 17:00:00\n");
    file2.close();
    dialogs().answerFile(second);
    click(f, "Command1");
    EXPECT_TRUE(control<QWidget>(f, "Frame3")->isEnabled());
    EXPECT_TRUE(control<QWidget>(f, "Frame4")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(f, "Command3")->isEnabled());
    click(f, "Command2");
    click(f, "Command5");
    dialogs().answer(MsgResult::Yes);
    // The import raises more than one message. The count taken before the click is the index of
    // its first one, the question, whereas lastMessage() would give the closing report.
    const auto before = dialogs().messages().size();
    click(f, "Command3");
    ASSERT_GT(dialogs().messages().size(), before);
    const QString question = dialogs().messages().at(before);
    EXPECT_TRUE(question.contains(QStringLiteral("2024-06-10 00:00:00 至 2024-06-10 23:59:59"))) << question.toStdString();
    // The replaced range is taken from the days in the second file, here 10 June alone. The first
    // file's punches are of 3 June and outside it, so 0 rows are replaced and the month ends with
    // 2 + 2 = 4.
    EXPECT_TRUE(question.contains(QStringLiteral("共0条"))) << question.toStdString();
    EXPECT_EQ(ReadPunchesOf(db(), "000123", QDate(2024, 6, 1), QDate(2024, 6, 30)).size(), 4u);

    // A bad line: the message names it and nothing is listed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("123,甲,2024-06-03 08:00:00\n123;甲;2024-06-03 09:00:00\n");
    file.close();
    auto* g = open<Frm考勤数据读取>();
    dialogs().answerFile(path);
    click(g, "Command1");
    click(g, "Command2");
    EXPECT_TRUE(dialogs().lastMessage().startsWith(QStringLiteral("第2行："))) << dialogs().lastMessage().toStdString();
    // The first line is good, yet it is not listed either: a file with a bad line is refused as a
    // whole, and the check button stays disabled.
    EXPECT_EQ(control<QTableView>(g, "MSFlexGrid1")->model()->rowCount(), 0);
    EXPECT_FALSE(control<QPushButton>(g, "Command5")->isEnabled());
}

// An import says how many lines it did not take and why; codes with hidden characters are shown with them
// written out, so that they do not pass for the staff numbers they look like. A file whose every line is
// taken keeps the plain message.
TEST_F(CaptureScreensTest, AnImportSaysWhatItDidNotTake)
{
    staff("000123", "甲");
    staff("1002", "乙");
    staff("1003", "丙");
    unit("A", "D1", 25);
    const QString path = dataDir.filePath(QStringLiteral("r.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Nine lines: two good ones each for 123 and 1002, two for 1002 with a hidden U+200B behind
    // it, one for 1003 with a hidden U+FEFF before it, and two of 1 July. The literal is split
    // before 1003 because a hex escape takes in any hex digits that follow it, so the digits would
    // become part of the last byte.
    file.write("123,甲,2024-06-03 08:00:00\n123,甲,2024-06-03 17:00:00\n1002,乙,2024-06-03 08:00:00\n"
               "1002,乙,2024-06-03 17:00:00\n1002\xE2\x80\x8B,乙,2024-06-04 08:00:00\n"
               "1002\xE2\x80\x8B,乙,2024-06-04 17:00:00\n\xEF\xBB\xBF" "1003,丙,2024-06-04 08:00:00\n"
               "123,甲,2024-07-01 08:00:00\n123,甲,2024-07-01 17:00:00\n");
    file.close();
    auto* f = open<Frm考勤数据读取>();
    dialogs().answerFile(path);
    click(f, "Command1");
    click(f, "Command2");
    auto* list = control<QTableView>(f, "MSFlexGrid1");
    // The two lines of 1 July lie past the period's end on 25 June and are not listed: 9 - 2 = 7.
    ASSERT_EQ(list->model()->rowCount(), 7);
    QStringList listed;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        listed << list->model()->index(r, 1).data().toString();
    EXPECT_TRUE(listed.contains(QStringLiteral("1002<U+200B>"))) << listed.join(u' ').toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("<U+FEFF>1003"))) << listed.join(u' ').toStdString();
    click(f, "Command5");
    auto* unmatched = control<FlexGrid>(f, "MSFlexGrid2");
    // A heading row and two codes. This grid counts codes, while the message below counts lines:
    // the two codes stand for 3 lines, and with the 2 outside the period that makes 5 not
    // imported.
    ASSERT_EQ(unmatched->Rows(), 3);
    EXPECT_EQ(unmatched->TextMatrix(1, 1), QStringLiteral("1002<U+200B>"));
    EXPECT_EQ(unmatched->TextMatrix(2, 1), QStringLiteral("<U+FEFF>1003"));
    dialogs().answer(MsgResult::Yes);
    click(f, "Command3");
    EXPECT_EQ(dialogs().lastMessage(),
              QStringLiteral("数据导入成功！\n共5条考勤记录未导入：3条的工号未核对成功，2条不在所选时段内。"));
    EXPECT_EQ(ReadPunchesOf(db(), "000123", QDate(2024, 6, 1), QDate(2024, 7, 31)).size(), 2u);
    EXPECT_EQ(ReadPunchesOf(db(), "1002", QDate(2024, 6, 1), QDate(2024, 7, 31)).size(), 2u);
    EXPECT_TRUE(ReadPunchesOf(db(), "1003", QDate(2024, 6, 1), QDate(2024, 7, 31)).empty());
}

// Punches for days of a sheet in approval are stored once the clerk goes on past it, and he is told they do
// not reach that sheet.
TEST_F(CaptureScreensTest, AnImportOverASubmittedSheetsDaysSaysSo)
{
    staff("000123", "甲");
    const qint64 u = unit("A", "D1");
    member(u, "D1", "P1", "000123");
    // A submission date without a decision makes the sheet submitted. Together with its detail
    // line for 000123 it closes his days in June.
    db().exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤年月, 提交日期, 流水号, 按小时) VALUES ('24060001', ?, '202406', ?, 1, 0)"),
              {u, QDateTime(QDate(2024, 6, 28), QTime(9, 0))});
    db().exec(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 岗位编号) VALUES ('24060001', '000123', 'P1')"));
    auto* f = open<Frm考勤数据读取>();
    const QString path = dataDir.filePath(QStringLiteral("r.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The lines end in a bare carriage return, which the reader has to take as a line end;
    // otherwise the file would be one long bad line.
    file.write("123,甲,2024-06-03 08:00:00\r123,甲,2024-06-03 17:00:00\r");
    file.close();
    dialogs().answerFile(path);
    click(f, "Command1");
    click(f, "Command2");
    click(f, "Command5");
    // The clerk is asked about the sheet first: 否 stores nothing.
    const QString question = QStringLiteral("员工000123 甲自2024-06-03起的考勤已在已提交或已审批的考勤表中。\n"
                                            "已提交：24060001（A组 202406）。继续则这些考勤表不能再同意，须审批不同意后重新生成该月的考勤表。"
                                            "\n\n是否继续？");
    dialogs().clear();
    // Two answers for two questions: the first is to the import itself, the second to the sheet.
    // That is why the sheet's question is looked for at index 1.
    dialogs().answer(MsgResult::Yes);
    dialogs().answer(MsgResult::No);
    click(f, "Command3");
    ASSERT_EQ(dialogs().messages().size(), 2);
    EXPECT_EQ(dialogs().messages().at(1), question);
    EXPECT_TRUE(ReadPunchesOf(db(), "000123", QDate(2024, 6, 3), QDate(2024, 6, 3)).empty());
    // After 否 the checked list is still in the window, so the import can be started again without
    // reading the file a second time.
    dialogs().clear();
    dialogs().answer(MsgResult::Yes);
    dialogs().answer(MsgResult::Yes);
    click(f, "Command3");
    EXPECT_EQ(dialogs().messages().value(1), question);
    const QString said = dialogs().lastMessage();
    EXPECT_TRUE(said.startsWith(QStringLiteral("数据导入成功！\n其中2条考勤记录所在日期属于已提交或已审批的考勤表：24060001（A组 202406）")))
        << said.toStdString();
    EXPECT_EQ(ReadPunchesOf(db(), "000123", QDate(2024, 6, 3), QDate(2024, 6, 3)).size(), 2u);
}

// A punch uploaded from the clock for a day of a sheet in approval waits for the clerk's 是 to that sheet:
// 否 leaves it in the list, unstored.
TEST_F(CaptureScreensTest, AnUploadOverASubmittedSheetsDaysAsksFirst)
{
    // The screen needs stored clock parameters to read, and the card row is what ties the punch of
    // 0000000A to 000123.
    SaveClockParameters(DeviceSettingsConnection(), {1, 1});
    staff("000123", "甲");
    cardRow("000123", "0000000A", QDate(2024, 1, 1));
    const qint64 u = unit("A", "D1");
    member(u, "D1", "P1", "000123");
    db().exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤年月, 提交日期, 流水号, 按小时) VALUES ('24060001', ?, '202406', ?, 1, 0)"),
              {u, QDateTime(QDate(2024, 6, 10), QTime(9, 0))});
    db().exec(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 岗位编号) VALUES ('24060001', '000123', 'P1')"));
    clock->addPunch(1, 1, QStringLiteral("0000000A"), QDateTime(QDate(2024, 6, 3), QTime(8, 0)));
    auto* f = open<frm考勤机数据处理>();
    click(f, "Command1");
    const QString question = QStringLiteral("员工000123 甲自2024-06-03起的考勤已在已提交或已审批的考勤表中。\n"
                                            "已提交：24060001（A组 202406）。继续则这些考勤表不能再同意，须审批不同意后重新生成该月的考勤表。"
                                            "\n\n是否继续？");
    dialogs().clear();
    // 是 to the upload, 否 to the sheet. Both questions come before anything is stored, so a 否 to
    // either leaves the database as it was.
    dialogs().answer(MsgResult::Yes);
    dialogs().answer(MsgResult::No);
    click(f, "Command2");
    ASSERT_EQ(dialogs().messages().size(), 2);
    EXPECT_EQ(dialogs().messages().at(1), question);
    EXPECT_TRUE(ReadPunchesOf(db(), "000123", QDate(2024, 6, 3), QDate(2024, 6, 3)).empty());
    // The clock was emptied by the read, so a refused punch would be lost if it did not stay in
    // the waiting list.
    EXPECT_EQ(control<QLabel>(f, "Label1_1")->text(), QStringLiteral("待上传数据：1 条"));
    dialogs().clear();
    dialogs().answer(MsgResult::Yes);
    dialogs().answer(MsgResult::Yes);
    click(f, "Command2");
    EXPECT_EQ(dialogs().messages().value(1), question);
    EXPECT_EQ(ReadPunchesOf(db(), "000123", QDate(2024, 6, 3), QDate(2024, 6, 3)).size(), 1u);
    EXPECT_EQ(control<QLabel>(f, "Label1_1")->text(), QStringLiteral("待上传数据：0 条"));
}

// The departments screen, below the sheets, asks their question when a leaver's days lie on a submitted
// sheet: 否 leaves everything as it was, 是 cancels the department.
TEST_F(CaptureScreensTest, CancellingADepartmentWhoseLeaverIsOnASubmittedSheetAsksFirst)
{
    // The departments screen gets the sheets' question through this installed hook, so it has to
    // be in place before the cancellation is saved.
    InstallDayHoldersQuestion();
    staff("000123", "甲");
    const qint64 u = unit("A", "D1");
    member(u, "D1", "P1", "000123");
    db().exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤年月, 提交日期, 流水号, 按小时) VALUES ('24060001', ?, '202406', ?, 1, 0)"),
              {u, QDateTime(QDate(2024, 6, 11), QTime(9, 0))});
    db().exec(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 岗位编号) VALUES ('24060001', '000123', 'P1')"));
    db().exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 职能部门类别代号, 级别, 起始日期, 显示协调位置) "
                             "VALUES ('DX', '部门DX', '01', 0, ?, 0)"),
              {QDate(2020, 1, 1)});
    // The post lies in DX and the employee's own record names the post, which makes him one of the
    // staff of DX. His membership row names D1, so it is not what the cancellation finds him by.
    db().exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号) VALUES ('P1', 1, '文员', 'DX')"));
    db().exec(QStringLiteral("UPDATE 员工档案 SET 岗位编号 = 'P1' WHERE 工号 = '000123'"));
    auto* f = open<frm部门设置>();
    auto* tree = control<QTreeWidget>(f, "TreeView1");
    QTreeWidgetItem* node = FindDepartmentNode(tree, QStringLiteral("DX"));
    ASSERT_NE(node, nullptr);
    tree->setCurrentItem(node);
    emit tree->itemClicked(node, 0);
    click(f, "cmdCancel");
    control<QPlainTextEdit>(f, "txtCancel_Meno")->setPlainText(QStringLiteral("合并"));
    // Cancelled on 10 June, which becomes his last day. The days taken from the sheet therefore
    // start on the 11th, the date in the question.
    control<QDateTimeEdit>(f, "DTPicker2")->setDateTime(QDateTime(QDate(2024, 6, 10), QTime(10, 0)));
    const QString question = QStringLiteral("员工000123 甲自2024-06-11起的考勤已在已提交或已审批的考勤表中。\n"
                                            "已提交：24060001（A组 202406）。继续则这些考勤表不能再同意，须审批不同意后重新生成该月的考勤表。"
                                            "\n\n是否继续？");
    const auto left = [&] { return db().scalar(QStringLiteral("SELECT 离职日期 FROM 员工档案 WHERE 工号 = '000123'")); };
    dialogs().clear();
    for (const MsgResult a : {MsgResult::Yes, MsgResult::Yes, MsgResult::No})  // 确信要撤消, 离职, the sheets' question
        dialogs().answer(a);
    click(f, "comCancel_Save");
    EXPECT_EQ(dialogs().messages(),
              (QStringList{QStringLiteral("确信要撤消DX 部门DX"), QStringLiteral("员工是否做离职处理？"), question}));
    // Neither the employee nor the department may be changed by a 否 to the last question, although
    // the two earlier ones were answered with 是.
    EXPECT_TRUE(left().isNull());
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT 终止日期 FROM 职能部门new WHERE 职能部门编号 = 'DX'")).isNull());
    dialogs().clear();
    for (const MsgResult a : {MsgResult::Yes, MsgResult::Yes, MsgResult::Yes})
        dialogs().answer(a);
    click(f, "comCancel_Save");
    EXPECT_EQ(dialogs().messages(), (QStringList{QStringLiteral("确信要撤消DX 部门DX"), QStringLiteral("员工是否做离职处理？"), question,
                                                 QStringLiteral("部门撤销成功!")}));
    EXPECT_EQ(DateOf(left()), QDate(2024, 6, 10));
}

// Department D1 with two employees, both members of unit A, and a clerk's post K1. The login is
// set at the end of SetUp because the base fixture logs in the super user, and these tests need
// the clerk of the unit.
class RegisterScreenTest : public CaptureScreensTest {
protected:
    void SetUp() override
    {
        CaptureScreensTest::SetUp();
        dept("D1", "一部");
        staff("000001", "甲");
        staff("000002", "乙");
        post("P1", "D1", "000001");
        post("P2", "D1", "000002");
        // K1 has no holder in the staff tables; the current user takes it through the login
        // strings below.
        post("K1", "D1", "");
        u = unit("A", "D1");
        clerk(u, "K1");
        member(u, "D1", "P1", "000001");
        member(u, "D1", "P2", "000002");
        // Puts D1 in the range of unit A, so that the clerk's tree has the one department the
        // tests click.
        db().exec(QStringLiteral("INSERT INTO 考勤范围设置 (考勤ID, 部门编号, 设置日期) VALUES (?, 'D1', ?)"), {u, QDate(2020, 1, 1)});
        db().exec(QStringLiteral("INSERT INTO 考勤类别 (考勤类别编号, 类别) VALUES ('1', '假')"));
        // An item counted in hours: the editor shows this unit beside the quantity once the item
        // is chosen.
        db().exec(QStringLiteral("INSERT INTO 考勤项目 (考勤项目编号, 考勤项目, 考勤方式, 考勤类别) VALUES ('01', '事假', '小时', '1')"));
        SetCurrentUserStrings({"000009", "文员", "D1", "一部", "K1", "考勤员"});
    }
    qint64 u = 0;
};

TEST_F(RegisterScreenTest, AClerkEntersADayAndSavesIt)
{
    // A punch of Wednesday stays whatever the register writes.
    db().exec(QStringLiteral("INSERT INTO 考勤机数据 (CodeNo, 时间) VALUES ('000001', ?)"), {QDateTime(QDate(2024, 6, 12), QTime(8, 0))});
    auto* f = open<frm考勤明细登记>();
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
    auto* tree = control<QTreeWidget>(f, "TreeView1");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    auto* grid = control<FlexGrid>(f, "MSFlexGrid1");
    // Two heading rows and two employees, so 甲 is row 2 and 乙 row 3. Day columns start at 3 with
    // Sunday 9 June.
    ASSERT_EQ(grid->Rows(), 4);
    EXPECT_EQ(grid->TextMatrix(1, 3), QStringLiteral("2024年06月09日"));
    EXPECT_EQ(grid->TextMatrix(2, 1), QStringLiteral("000001"));

    // Wednesday is column 6; the editor opens on 甲's day.
    clickCell(grid, 2, 6, true);
    auto* editor = control<QFrame>(f, "Picture5");
    ASSERT_TRUE(editor->isVisibleTo(f));
    control<QComboBox>(f, "Combo1")->setCurrentIndex(3);
    EXPECT_EQ(control<QLabel>(f, "Label6_1")->text(), QStringLiteral("小时"));
    control<QLineEdit>(f, "Text3")->setText(QStringLiteral("abc"));
    click(f, "Command6");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("考勤数量必须是数字！"));
    control<QLineEdit>(f, "Text3")->setText(QStringLiteral("1.50"));
    // The bar and the dollar sign could be taken for separators if entries were joined into one
    // text. The note is compared again after saving to show that it comes back unchanged.
    control<QLineEdit>(f, "Text2")->setText(QStringLiteral("看病|复查$"));
    // Two steps: Command6 adds the entry to the editor's own list, and Command7 takes that list
    // into the grid cell and marks the column as unsaved.
    click(f, "Command6");
    click(f, "Command7");
    EXPECT_EQ(grid->TextMatrix(2, 6), QStringLiteral("事假"));
    EXPECT_TRUE(f->columnDirty());

    // With the column unsaved, a click on another day is turned down and the grid is put back on
    // column 6, so there is never more than one unsaved column.
    clickCell(grid, 2, 7);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("当前选择的列的员工考勤信息发生变改，请先保存！"));
    EXPECT_EQ(grid->Col(), 6);
    clickCell(grid, 2, 6);
    click(f, "Command2");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("当前列数据保存成功！"));
    EXPECT_FALSE(f->columnDirty());
    const auto entries = ReadHandEntriesOf(db(), "000001", QDate(2024, 6, 12));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].note, QStringLiteral("看病|复查$"));
    EXPECT_DOUBLE_EQ(entries[0].quantity, 1.5);
    // Saving writes the column for the whole list: 乙, for whom nothing was typed, gets 正常.
    EXPECT_EQ(ReadHandEntriesOf(db(), "000002", QDate(2024, 6, 12))[0].itemName, QStringLiteral("正常"));
    EXPECT_EQ(ReadPunchesOf(db(), "000001", QDate(2024, 6, 12), QDate(2024, 6, 12)).size(), 1u);

    // The uniform setting appends to the chosen employees of the selected column.
    clickCell(grid, 2, 5);
    click(f, "Command5");
    auto* cats = control<QListWidget>(f, "List7");
    ASSERT_EQ(cats->count(), 0);  // no post categories in this company
    auto* candidates = control<QListWidget>(f, "List1");
    // With no post categories there is nothing to fill the candidates from, so the test adds the
    // line itself in the form of number, two spaces, name.
    candidates->addItem(QStringLiteral("000002  乙"));
    candidates->setCurrentRow(0);
    click(f, "Command12");
    control<QComboBox>(f, "Combo2")->setCurrentIndex(0);
    control<QLineEdit>(f, "Text4")->setText(QStringLiteral("1"));
    click(f, "Command8");
    // Column 5 is Tuesday 11 June and row 3 is 乙, the one employee chosen.
    EXPECT_EQ(grid->TextMatrix(3, 5), QStringLiteral("公休"));
    EXPECT_TRUE(f->columnDirty());

    // Leaving with unsaved changes asks first.
    dialogs().answer(MsgResult::No);
    EXPECT_FALSE(f->close());
    EXPECT_TRUE(dialogs().lastMessage().contains(QStringLiteral("是否放弃修改")));
}

// Entries typed in the cell editor and not yet taken into the grid (确定) stay through a scroll of the grid;
// a move to another week or department, or closing, asks as an unsaved column does: 否 keeps the editor,
// its entries and the week, and 确定 then puts them into their own cell; 是 moves on without them. Nothing
// typed, nothing asked; the editor never stays open over another week's cells.
TEST_F(RegisterScreenTest, AMoveOverEntriesTypedInTheCellEditorAsksFirst)
{
    auto* f = open<frm考勤明细登记>();
    f->resize(600, 400);
    auto* tree = control<QTreeWidget>(f, "TreeView1");
    auto* picker = control<QDateEdit>(f, "DTPicker1");
    auto* grid = control<FlexGrid>(f, "MSFlexGrid1");
    auto* editor = control<QFrame>(f, "Picture5");
    auto* entries = control<FlexGrid>(f, "MSFlexGrid4");
    const QDate wednesday(2024, 6, 12);
    const QString question = QStringLiteral("当前选择的列的员工考勤信息尚未保存，是否放弃修改？");
    // The week of the 12th, 甲's Wednesday in the editor.
    const auto openEditor = [&] {
        f->show();
        picker->setDate(wednesday);
        emit tree->itemClicked(tree->topLevelItem(0), 0);
        clickCell(grid, 2, 6);
        clickCell(grid, 2, 6, true);
        ASSERT_TRUE(editor->isVisible());
    };
    // An entry added in the editor, then the grid scrolled sideways.
    const auto typeEntry = [&] {
        control<QComboBox>(f, "Combo1")->setCurrentIndex(3);
        control<QLineEdit>(f, "Text3")->setText(QStringLiteral("1.5"));
        click(f, "Command6");
        ASSERT_EQ(entries->Rows(), 2);
        // A very wide column forces a scroll range in a window of any size. The events are
        // processed so that the grid has worked out the new range before maximum() is read; with a
        // range of 0 the scroll would test nothing.
        grid->setColWidth(9, 30000);
        QCoreApplication::processEvents();
        QScrollBar* across = grid->horizontalScrollBar();
        ASSERT_GT(across->maximum(), 0);
        across->setValue(across->maximum());
    };
    const struct {
        const char* name;
        std::function<void()> move;
    } moves[] = {
        {"another week", [&] { picker->setDate(wednesday.addDays(7)); }},
        {"the department clicked", [&] { emit tree->itemClicked(tree->topLevelItem(0), 0); }},
        {"closing", [&] { f->close(); }},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        openEditor();
        dialogs().clear();
        // First pass: the editor is open but untouched, so the move closes it without a word.
        m.move();
        EXPECT_TRUE(dialogs().messages().isEmpty()) << "nothing typed: " << dialogs().lastMessage().toStdString();
        EXPECT_FALSE(editor->isVisible());

        openEditor();
        typeEntry();
        dialogs().clear();
        dialogs().answer(MsgResult::No);
        m.move();
        // Second pass: after 否 the editor, its one entry below the heading row and the week of the
        // 12th must all still be there.
        EXPECT_EQ(dialogs().messages(), QStringList{question});
        ASSERT_TRUE(editor->isVisible());
        EXPECT_EQ(entries->Rows(), 2);
        EXPECT_EQ(grid->TextMatrix(1, 6), QStringLiteral("2024年06月12日"));

        dialogs().clear();
        dialogs().answer(MsgResult::Yes);
        // The same move again, without typing again. For the week this also needs the picker to be
        // back on the 12th after 否: a QDateEdit signals only a changed date, so setting the 19th
        // twice would raise no question.
        m.move();
        EXPECT_EQ(dialogs().messages(), QStringList{question});
        EXPECT_FALSE(editor->isVisible());
        EXPECT_FALSE(f->columnDirty());
        // The entry was dropped with the editor and must not have slipped into the grid on the
        // way.
        EXPECT_NE(grid->TextMatrix(2, 6), QStringLiteral("事假"));
    }

    // 否 kept the entry: 确定 puts it into the cell it was typed for.
    openEditor();
    typeEntry();
    dialogs().answer(MsgResult::No);
    picker->setDate(wednesday.addDays(7));
    // The editor still belongs to the cell it was opened on, so the entry lands on Wednesday 12
    // June and the refused move to the 19th leaves no trace.
    click(f, "Command7");
    EXPECT_EQ(grid->TextMatrix(1, 6), QStringLiteral("2024年06月12日"));
    EXPECT_EQ(grid->TextMatrix(2, 6), QStringLiteral("事假"));
    EXPECT_TRUE(f->columnDirty());
}

// The department tree by keys: Enter takes the department as its click does (the box filled, the week
// listed) and the focus is back on its "…".
TEST_F(RegisterScreenTest, TheDepartmentTreeByKeys)
{
    auto* f = open<frm考勤明细登记>();
    f->resize(1024, 700);
    f->show();
    f->activateWindow();
    // Keys and focus work only in the active window, so the test waits for it before sending any.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    auto* tree = control<QTreeWidget>(f, "TreeView1");
    auto* box = control<QLineEdit>(f, "Text1");
    auto* grid = control<FlexGrid>(f, "MSFlexGrid1");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    const QString before = box->text();
    const int rows = grid->Rows();
    // The first function says that nothing has been taken yet, with box and grid both as before;
    // the second moves the tree's current item to the department. Taking it must then change both.
    DropDownByKeys(control<QPushButton>(f, "Command1"), tree, [&] { return box->text() == before && grid->Rows() == rows; },
                   [&] { tree->setCurrentItem(tree->topLevelItem(0)); });
    EXPECT_EQ(box->text(), tree->topLevelItem(0)->text(0));
    EXPECT_EQ(grid->Rows(), 4);
    EXPECT_FALSE(tree->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), control<QPushButton>(f, "Command1"));
}

// The column marker sits in the chosen day column's heading (in the grid's header, not over a data row),
// its right and bottom edges on the heading cell's; it keeps to its column when widths change, and a
// sideways scroll hides it.
TEST_F(RegisterScreenTest, TheColumnMarkerSitsInItsColumnsHeading)
{
    auto* f = open<frm考勤明细登记>();
    f->resize(700, 500);
    f->show();
    auto* tree = control<QTreeWidget>(f, "TreeView1");
    auto* grid = control<FlexGrid>(f, "MSFlexGrid1");
    auto* marker = control<QLabel>(f, "Picture1");
    control<QDateEdit>(f, "DTPicker1")->setDate(QDate(2024, 6, 12));
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    QHeaderView* header = grid->horizontalHeader();
    const auto expectInHeading = [&](int col) {
        SCOPED_TRACE(col);
        ASSERT_TRUE(marker->isVisible());
        const QWidget* lines = header->viewport();
        // The header's viewport and the marker are compared in the form's coordinates, so header
        // positions are mapped to f first.
        const QRect area(lines->mapTo(f, QPoint(0, 0)), lines->size());
        const int left = lines->mapTo(f, QPoint(header->sectionViewportPosition(col), 0)).x();
        const QRect at = marker->geometry();
        ASSERT_EQ(grid->FixedRows(), 2);
        EXPECT_TRUE(area.contains(at.center())) << "in the header";
        // QRect::right() is left + width - 1, hence the - 1: a heading from 100 with a width of 80
        // ends at 179.
        EXPECT_EQ(at.right(), left + header->sectionSize(col) - 1) << "on the heading's right edge";
        EXPECT_GT(at.left(), left) << "inside its column";
        // Two heading lines share the header's height, which is why FixedRows() is asserted first.
        // With a height of 40 the first line ends 19 below the top.
        EXPECT_EQ(at.bottom(), area.top() + area.height() / 2 - 1) << "on the bottom edge of the first heading line";
    };
    for (int col : {3, 6}) {
        clickCell(grid, 2, col);
        expectInHeading(col);
    }
    // Column 4 lies left of column 6, so widening it pushes the marked column to the right, and
    // the marker has to follow without another click.
    grid->setColWidth(4, grid->ColWidth(4) + 900);
    QApplication::processEvents();
    expectInHeading(6);
    ASSERT_GT(grid->horizontalScrollBar()->maximum(), 0);
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    EXPECT_FALSE(marker->isVisible());
}

TEST_F(RegisterScreenTest, AnUndecidedSheetLocksItsMonth)
{
    // A sheet with neither a submission nor a decision date. Its mere existence for June is enough
    // to lock the register.
    db().exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤部门编号, 考勤年月, 流水号, 按小时) VALUES ('X1', ?, 'D1', '202406', 1, 0)"),
              {u});
    auto* f = open<frm考勤明细登记>();
    auto* tree = control<QTreeWidget>(f, "TreeView1");
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    // Column 4 is Monday 10 June, a day in the sheet's month. The click explains the lock, and
    // both saving and the uniform setting are disabled.
    clickCell(control<FlexGrid>(f, "MSFlexGrid1"), 2, 4);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("当月已经建立过考勤表，不能做任何处理！"));
    EXPECT_FALSE(control<QPushButton>(f, "Command2")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(f, "Command5")->isEnabled());
}

TEST_F(RegisterScreenTest, ScreensOpenThroughTheirRegisteredNames)
{
    // The names are known to the menu only after this call. Some differ from the class they open:
    // 考勤记录 brings up frm考勤明细登记, as the check below shows.
    RegisterCaptureScreens();
    for (const char* name : {"frm考勤机设置", "frm考勤机数据处理", "frm考勤卡发放", "Frm考勤机考勤卡数据导入", "考勤数据读取", "考勤记录"}) {
        EXPECT_TRUE(RunMenuCommand(QString::fromUtf8(name))) << name;
        QApplication::processEvents();
    }
    EXPECT_TRUE(IsLoaded<frm考勤机设置>());
    EXPECT_TRUE(IsLoaded<frm考勤明细登记>());
    // These forms were made by the menu and are not in forms, so TearDown would not remove them;
    // they are closed here.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    // Deferred deletes are left waiting by processEvents() when no event loop is running, so they
    // are sent by hand. Without this the closed screen would still count as loaded.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_FALSE(IsLoaded<frm考勤机设置>());
}

} // namespace
