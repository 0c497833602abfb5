// The pending and probation panels of frm员工档案 offscreen.
#include "browser_screen_fixture.h"

#include "staff/screens/browser_screen.h"

#include "platform/screens/FlexGrid.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace {

// Works the two panels through their widgets, clicking rows and buttons and typing into boxes,
// then checks the grids, the messages and the rows in the database. SetUp creates two posts, puts
// 1001 on one of them and logs him in, and staged() writes pending rows straight into the table.
// Those rows are normally stored before openForm(), which fills the list; a row added later is
// announced through pendingItemSaved(). The buttons act on the row clicked last, so a click on a
// row comes before a click on a button. The probation tests add an approval path and two employees
// on probation.
class BrowserPanelsTest : public BrowserScreenFixture {
protected:
    void SetUp() override
    {
        BrowserScreenFixture::SetUp();
        headOffice();
        post("P-A", "0102", "操作工");
        post("P-HR1", "0101", "人事审核");
        person("1001", "张三");
        hold("P-A", "1001");
        logIn("1001", "0102", "P-A");
    }

    // Stores a pending row for 1001 and returns its ID. Without a submission time the row counts
    // as not handed in, with one it is under approval, and returned = 1 marks it as sent back for
    // changes.
    qint64 staged(const QString& type, const QString& name, const QVariant& submittedAt = {}, int returned = 0)
    {
        return db().insert("INSERT INTO 员工档案Temp (类型, 工号, 姓名, 员工类别, 提交部门, 岗位编号, 提交时间, 退回管理处) "
                           "VALUES (?, '1001', ?, '正式工', '0102', 'P-A', ?, ?)",
                           {type, name, submittedAt, returned});
    }
};

TEST_F(BrowserPanelsTest, PendingRowsEnableTheirButtonsByState)
{
    staged("员工录用", "未交");
    staged("员工录用", "审中", QDate(2024, 3, 1));
    staged("档案信息修改", "退回", QDate(2024, 3, 2), 1);
    openForm();
    button("Command12")->click();
    QWidget* frame2 = w<QWidget>("Frame2");
    // The panels are pages of one stack, so being shown means being the current page.
    EXPECT_EQ(qobject_cast<QStackedWidget*>(frame2->parentWidget())->currentWidget(), frame2);
    EXPECT_EQ(column("MSFlexGrid2", PendingCol::Name), (QStringList{"未交", "审中", "退回"}));
    EXPECT_FALSE(enabled("Command14")) << "nothing counts as clicked after a refill";

    // The rules by state: an unsubmitted row may be edited, submitted and deleted, one under
    // approval allows nothing, and a returned one may be edited and submitted again but not
    // deleted.
    struct Case {
        int row;
        bool edit, submit, remove;
    } cases[] = {{1, true, true, true}, {2, false, false, false}, {3, true, true, false}};
    for (const Case& c : cases) {
        clickRow("MSFlexGrid2", c.row);
        EXPECT_EQ(enabled("Command14"), c.edit) << c.row;
        EXPECT_EQ(enabled("Command15"), c.submit) << c.row;
        EXPECT_EQ(enabled("Command17"), c.remove) << c.row;
    }
}

TEST_F(BrowserPanelsTest, SubmittingShowsTheNewStateAndItsStep)
{
    // Only hires get an approval path. The record change in row 2 has none and is refused, while
    // the hire in row 1 goes through.
    pathStep("员工录用审批路径", "01", 1, "0101", "P-HR1");
    staged("员工录用", "新人");
    const qint64 change = staged("档案信息修改", "改动");
    openForm();
    clickRow("MSFlexGrid2", 2);
    button("Command15")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("尚未设置审批路径，暂时不能提交"));
    // The refusal must leave both the grid and the table unsubmitted.
    EXPECT_EQ(grid("MSFlexGrid2")->TextMatrix(2, PendingCol::Submission), QStringLiteral("未提交"));
    EXPECT_TRUE(value("SELECT 提交时间 FROM 员工档案Temp WHERE ID = ?", {change}).isNull());

    clickRow("MSFlexGrid2", 1);
    button("Command15")->click();
    FlexGrid* list = grid("MSFlexGrid2");
    EXPECT_EQ(list->TextMatrix(1, PendingCol::Submission), QStringLiteral("提交"));
    EXPECT_EQ(list->TextMatrix(1, PendingCol::Result), QStringLiteral("审批中"));
    // Once submitted, the row is locked at once, without being clicked again.
    EXPECT_FALSE(enabled("Command14"));
    EXPECT_FALSE(enabled("Command15"));
    EXPECT_FALSE(enabled("Command17"));
    FlexGrid* steps = grid("MSFlexGrid3");
    // The heading and the single step of the path.
    ASSERT_EQ(steps->Rows(), 2);
    EXPECT_EQ(steps->TextMatrix(1, StepCol::Department), QStringLiteral("人事部"));
}

TEST_F(BrowserPanelsTest, DeletingAskedAndRenumbered)
{
    staged("员工录用", "甲");
    const qint64 second = staged("档案信息修改", "乙");
    staged("员工录用", "丙");
    openForm();
    clickRow("MSFlexGrid2", 2);
    // The answer has to be set before the click, because the question is asked and answered while
    // the click is being handled.
    dialogs().answer(MsgResult::No);
    button("Command17")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("是否要删除乙的档案信息修改记录？"));
    // The heading and three rows: nothing was deleted after the No.
    EXPECT_EQ(grid("MSFlexGrid2")->Rows(), 4);

    dialogs().answer(MsgResult::Yes);
    // The row stays chosen after the No, so it can be deleted without another click on it.
    button("Command17")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工档案Temp WHERE ID = ?", {second}), 0);
    EXPECT_EQ(column("MSFlexGrid2", PendingCol::Name), (QStringList{"甲", "丙"}));
    // The numbering closes the gap: 丙 moves up from 3 to 2.
    EXPECT_EQ(column("MSFlexGrid2", PendingCol::Number), (QStringList{"1", "2"}));
}

// The name stands in rows 1, 3 and 4. The first click counts the matches and goes to row 1, the
// next two go to rows 3 and 4, and the fourth reports the end and turns the button back into 定位.
TEST_F(BrowserPanelsTest, LocatingCountsAndStepsThroughMatches)
{
    for (const char* name : {"张三", "李四", "张三", "张三"})
        staged("员工录用", QString::fromUtf8(name));
    openForm();
    w<QLineEdit>("Text5")->setText(QStringLiteral("张三"));
    QPushButton* locate = button("Command21(0)");
    QLabel* status = w<QLabel>("Label1(9)");
    locate->click();
    EXPECT_EQ(status->text(), QStringLiteral("共找到 3 条符合的记录"));
    EXPECT_EQ(locate->text(), QStringLiteral("下一条"));
    EXPECT_EQ(grid("MSFlexGrid2")->Row(), 1);
    locate->click();
    EXPECT_EQ(grid("MSFlexGrid2")->Row(), 3);
    locate->click();
    EXPECT_EQ(grid("MSFlexGrid2")->Row(), 4);
    locate->click();
    EXPECT_EQ(status->text(), QStringLiteral("查找完成"));
    EXPECT_EQ(locate->text(), QStringLiteral("定位"));

    w<QLineEdit>("Text5")->setText(QStringLiteral("张"));
    // Part of a name is no match: 张 does not find 张三.
    locate->click();
    EXPECT_EQ(status->text(), QStringLiteral("未找到符合条件的记录"));
    button("Command21(1)")->click();
    EXPECT_EQ(status->text(), QString());
}

TEST_F(BrowserPanelsTest, ComparisonShowsDifferingFieldsInBlue)
{
    const qint64 change = staged("档案信息修改", "张三");
    // Of the three columns set here only the phone number differs from the live record, so the
    // comparison must list that one alone.
    db().exec("UPDATE 员工档案Temp SET 性别 = '男', 入职日期 = '2021-01-01', 手机号码 = '138' WHERE ID = ?", {change});
    staged("员工录用", "新人");
    openForm();
    clickRow("MSFlexGrid2", 2);
    button("Command23")->click();
    QWidget* picture8 = w<QWidget>("Picture8");
    auto* pages = qobject_cast<QStackedWidget*>(picture8->parentWidget());
    EXPECT_NE(pages->currentWidget(), picture8) << "a new hire has no live record: nothing compared";
    FlexGrid* compare = grid("MSFlexGrid6");

    clickRow("MSFlexGrid2", 1);
    button("Command23")->click();
    ASSERT_EQ(compare->Rows(), 2);
    EXPECT_EQ(compare->TextMatrix(1, 1), QStringLiteral("手机号码"));
    EXPECT_EQ(compare->TextMatrix(1, 2), QStringLiteral("138"));
    // The colour value has blue in its high byte, so 0xFF0000 is blue here and not red.
    EXPECT_EQ(compare->cellForeColorAt(1, 2), 0xFF0000u);
    EXPECT_EQ(pages->currentWidget(), picture8);
    button("Label4")->click();
    EXPECT_NE(pages->currentWidget(), picture8);
}

TEST_F(BrowserPanelsTest, LinkAppendsAndRewritesPendingRows)
{
    openForm();
    // Stored after the form was opened, so the list does not know the row until it is told.
    const qint64 id = staged("员工录用", "后来");
    StaffBrowser()->pendingItemSaved(id);
    ASSERT_EQ(column("MSFlexGrid2", PendingCol::Name), QStringList{"后来"});
    // The row just appended also becomes the current one.
    EXPECT_EQ(StaffBrowser()->currentPendingItem()->stagedId, id);
    db().exec("UPDATE 员工档案Temp SET 姓名 = '改名', 提交时间 = '2024-03-15' WHERE ID = ?", {id});
    // The same ID a second time rewrites its row instead of adding another.
    StaffBrowser()->pendingItemSaved(id);
    EXPECT_EQ(column("MSFlexGrid2", PendingCol::Name), QStringList{"改名"});
    EXPECT_EQ(column("MSFlexGrid2", PendingCol::Result), QStringList{"审批中"});
}

class BrowserProbationPanelTest : public BrowserPanelsTest {
protected:
    void SetUp() override
    {
        BrowserPanelsTest::SetUp();
        // A path for regularisations, so that the ticked rows can be submitted.
        pathStep("员工转正审批路径", "01", 1, "0101", "P-HR1");
        db().exec("UPDATE 员工档案 SET 试用期 = 1, 试用期截止日期 = '2024-04-30' WHERE 工号 = '1001'");
        post("P-B", "0102", "统计员");
        person("1002", "李四");
        hold("P-B", "1002");
        db().exec("UPDATE 员工档案 SET 试用期 = 1, 试用期截止日期 = '2024-05-31' WHERE 工号 = '1002'");
    }
};

TEST_F(BrowserProbationPanelTest, TickEvaluateAndSubmit)
{
    openForm();
    button("Command13")->click();
    EXPECT_EQ(column("MSFlexGrid5", ProbationCol::StaffNo), (QStringList{"1001", "1002"}));
    EXPECT_EQ(column("MSFlexGrid5", ProbationCol::Tick), (QStringList{"☐", "☐"}));
    // A click on a row ticks it, so two clicks choose both employees.
    clickRow("MSFlexGrid5", 1);
    clickRow("MSFlexGrid5", 2);
    EXPECT_TRUE(enabled("Command19"));

    // The checks come in a fixed order: first the assessment, then the date.
    button("Command19")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请输入试用情况"));
    w<QLineEdit>("Text3")->setText(QStringLiteral("合格"));
    // February has no 30th, so this is treated as if no date had been entered.
    w<QLineEdit>("Text4")->setText(QStringLiteral("2024-02-30"));
    button("Command19")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请输入转正日期！"));

    button("Command2")->click();
    EXPECT_FALSE(w<QCalendarWidget>("MonthView1")->isHidden());
    // The signal is sent directly in place of a mouse click on a day. Choosing a day fills the box
    // and hides the calendar again.
    emit w<QCalendarWidget>("MonthView1")->clicked(QDate(2024, 5, 1));
    EXPECT_EQ(w<QLineEdit>("Text4")->text(), QStringLiteral("2024-05-01"));
    EXPECT_TRUE(w<QCalendarWidget>("MonthView1")->isHidden());

    form->Form_Activate();  // ticked rows survive switching windows
    EXPECT_EQ(column("MSFlexGrid5", ProbationCol::Tick), (QStringList{"☑", "☑"}));

    button("Command19")->click();
    EXPECT_EQ(column("MSFlexGrid5", ProbationCol::Submission), (QStringList{"提交", "提交"}));
    EXPECT_EQ(column("MSFlexGrid5", ProbationCol::Result), (QStringList{"审批中", "审批中"}));
    // A submitted row shows no box at all, as it can no longer be ticked.
    EXPECT_EQ(column("MSFlexGrid5", ProbationCol::Tick), (QStringList{"", ""}));
    // Submitting only stores the proposed date. 转正日期 stays null at this point.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工档案 WHERE 拟转正日期 = ? AND 试用情况 = '合格' AND 转正日期 IS NULL",
                    {QDate(2024, 5, 1)}),
              2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工转正审批"), 2);
}

TEST_F(BrowserProbationPanelTest, ReturnedRegularisationIsListedAgainAndResubmitted)
{
    openForm();
    button("Command13")->click();
    clickRow("MSFlexGrid5", 1);
    w<QLineEdit>("Text3")->setText(QStringLiteral("合格"));
    w<QLineEdit>("Text4")->setText(QStringLiteral("2024-05-01"));
    button("Command19")->click();
    const qint64 id = value("SELECT ID FROM 员工档案 WHERE 工号 = '1001'").toLongLong();
    // Plays the approver's return, which is recorded in two places: on the approval row and as a
    // flag on the employee.
    db().exec("UPDATE 员工转正审批 SET 退回 = 1, 退回日期 = '2024-03-15', 退回原因 = '再观察' WHERE TempID = ?", {id});
    db().exec("UPDATE 员工档案 SET 退回管理处 = 1 WHERE ID = ?", {id});

    // Opening the panel again refills the list from the database, which brings in the return.
    button("Command13")->click();
    const int row = rowOf("MSFlexGrid5", ProbationCol::StaffNo, "1001");
    ASSERT_GT(row, 0) << "returned: still listed";
    EXPECT_EQ(grid("MSFlexGrid5")->TextMatrix(row, ProbationCol::Result), QStringLiteral("退回修改"));
    clickRow("MSFlexGrid5", row);
    EXPECT_EQ(grid("MSFlexGrid4")->TextMatrix(1, StepCol::Result), QStringLiteral("退回修改后再审批"));
    EXPECT_EQ(grid("MSFlexGrid4")->RowHeight(1), grid("MSFlexGrid4")->RowHeight(0) * 2);
    button("Command19")->click();
    // After the new submission one approval row not marked as returned exists for him, and the
    // flag on his record is cleared.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工转正审批 WHERE TempID = ? AND 退回 = 0", {id}), 1);
    EXPECT_EQ(value("SELECT 退回管理处 FROM 员工档案 WHERE ID = ?", {id}).toInt(), 0);
}

} // namespace
