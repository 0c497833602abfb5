// The two movement screens opened from the staff browser's buttons, driven by their controls.
#include "movement_fixture.h"
#include "staff/screens/browser_screen_fixture.h"

#include "movements/CostSharing.h"
#include "movements/screens/Screens.h"
#include "movements/screens/leave_post_screen.h"
#include "movements/screens/posting_screen.h"

#include "organisation/screens/DepartmentTreeWidget.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/TreeHelpers.h"
#include "support/StandInMainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Drives the screens the way a user does: selectRow picks an employee in the browser, a browser
// button opens a movement form, chooseDepartment and choosePost fill it in, and a press of its
// save button does the work. The tests then compare the recorded dialog messages, the browser's
// grid and the database rows. Forms are reached through Qt's widget tree by object name, so
// renaming a control in a screen breaks the lookups here.
class MovementScreensTest : public BrowserScreenOn<MovementFixture> {
protected:
    // The base set-up has to come first and openForm last, so that the browser comes up with the
    // right granted and the movement screens registered for its buttons.
    void SetUp() override
    {
        BrowserScreenOn::SetUp();
        hrRight("0101", "P-HR");
        RegisterMovementScreens();
        openForm();
    }

    // A test stopped by a failed ASSERT can leave its posting form behind. Unlike posting(), this
    // also deletes hidden ones, so no form carries over into the next test's lookup by name.
    void TearDown() override
    {
        // topLevelWidgets() returns a list of its own, so deleting a form does not disturb the
        // iteration.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("frm员工入岗"))
                delete w;
        BrowserScreenOn::TearDown();
    }

    // Selects the employee's row under the browser's tree node.
    void selectRow(const QString& nodeKey, const QString& staffNo)
    {
        auto* tree = w<QTreeWidget>("TreeView1");
        QTreeWidgetItem* node = FindNodeByKey(tree, nodeKey);
        ASSERT_TRUE(node) << nodeKey.toStdString();
        tree->setCurrentItem(node);
        // setCurrentItem does not emit itemClicked, so the signal is sent by hand for the browser
        // to react as it would to a mouse click.
        emit tree->itemClicked(node, 0);
        const int row = rowOf("MSFlexGrid1", StaffCol::StaffNo, staffNo);
        // Row 0 is never accepted as a match, in line with the other grid searches here, which
        // start at row 1. A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_GT(row, 0) << staffNo.toStdString();
        clickRow("MSFlexGrid1", row);
    }

    // Both cells must match in the same row, because an employee with several posts has one row
    // for each. An empty post matches a row whose post cell is empty, which is how an employee
    // without a post is looked up.
    bool listed(const QString& staffNo, const QString& post)
    {
        for (int r = 1; r < grid("MSFlexGrid1")->Rows(); ++r)
            if (grid("MSFlexGrid1")->TextMatrix(r, StaffCol::StaffNo) == staffNo &&
                grid("MSFlexGrid1")->TextMatrix(r, StaffCol::PostCode) == post)
                return true;
        return false;
    }

    // Returns null once the form is closed or hidden, which the tests use as proof that a save
    // closed it. The cast rests on the object name alone, so no other top-level widget may carry
    // that name.
    frm员工入岗* posting()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("frm员工入岗") && w->isVisible())
                return static_cast<frm员工入岗*>(w);
        return nullptr;
    }

    // Searches the form's children at any depth for both type and object name; names such as
    // "Label1(2)" are plain strings, not indexes. A miss is recorded as a non-fatal failure and
    // null is returned, so the name in the failure message is the first thing to look at.
    template <class T>
    static T* in(QWidget* form, const char* name)
    {
        T* found = form->findChild<T*>(QString::fromUtf8(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    // Sends the click straight to the tree's node, so the tree need not be opened first. The form
    // answers by filling the department box and loading that department's posts into Combo1.
    void chooseDepartment(QWidget* form, const QString& code)
    {
        auto* tree = in<QTreeWidget>(form, "TreeView1");
        QTreeWidgetItem* node = FindDepartmentNode(tree, code);
        ASSERT_TRUE(node);
        emit tree->itemClicked(node, 0);
    }

    // Looks the post up by the code stored as item data, since the shown texts can be equal. It
    // has to follow chooseDepartment, which loads the list. For an unlisted code findData gives
    // -1, which clears the selection and fails the assertion.
    void choosePost(QWidget* form, const QString& code)
    {
        auto* box = in<QComboBox>(form, "Combo1");
        box->setCurrentIndex(box->findData(code));
        ASSERT_GE(box->currentIndex(), 0) << code.toStdString();
    }
};

// The plain case from end to end: 1001 holds only P1, so the form opens as a transfer, and one
// save moves him to P3 and closes it.
TEST_F(MovementScreensTest, TransferFromThePostingButton)
{
    selectRow("$0102", "1001");
    button("comRG")->click();
    frm员工入岗* form = posting();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isModal());
    EXPECT_EQ(in<QLineEdit>(form, "txtNumber")->text(), QStringLiteral("1001 张三"));
    EXPECT_EQ(in<QRadioButton>(form, "Option1")->text(), QStringLiteral("调岗"));
    EXPECT_EQ(in<QLabel>(form, "Label1(2)")->text(), QStringLiteral("调岗日期"));
    auto* list = in<QListWidget>(form, "List1");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("主要 生产部 操作工 [P1]"));
    EXPECT_EQ(in<QLabel>(form, "Label3")->text(), QStringLiteral("当前岗位：操作工 [P1] "));
    // Command3 opens the cost shares, and with a single holding there is nothing to split. With
    // two holdings it is enabled.
    EXPECT_FALSE(in<QPushButton>(form, "Command3")->isEnabled());

    // The department tree floats over the fields under its box; they stay where they are.
    const QRect postBox = in<QComboBox>(form, "Combo1")->geometry();
    in<QToolButton>(form, "comOK")->click();
    QApplication::processEvents();  // a layout would move the fields now
    auto* tree = in<QTreeWidget>(form, "TreeView1");
    EXPECT_TRUE(tree->isVisibleTo(form));
    EXPECT_EQ(in<QComboBox>(form, "Combo1")->geometry(), postBox);
    // The tree must start no higher than the department box's last pixel row and still overlap the
    // post box. Together with the unchanged geometry this shows that it lies over the fields and
    // does not push them down.
    EXPECT_GE(tree->y(), in<QLineEdit>(form, "txtBM")->geometry().bottom());
    EXPECT_TRUE(tree->geometry().intersects(postBox));

    chooseDepartment(form, "0103");
    EXPECT_EQ(in<QLineEdit>(form, "txtBM")->text(), QStringLiteral("0103 销售部"));
    EXPECT_EQ(in<QComboBox>(form, "Combo1")->itemText(0), QStringLiteral("销售员(销售)"));
    choosePost(form, "P3");
    // Drops the messages recorded so far, so that the exact comparison below sees only what the
    // save produced.
    dialogs().clear();
    in<QPushButton>(form, "cmdSave")->click();
    EXPECT_EQ(dialogs().messages(), QStringList{"员工入岗/调岗处理成功，请核对！"}) << "one holding: no question";
    EXPECT_EQ(posting(), nullptr) << "the form closed";
    expectInvariants("transfer from the screen");
    EXPECT_EQ(value("SELECT 岗位编号 FROM 员工档案 WHERE 工号 = '1001'").toString(), QStringLiteral("P3"));
    EXPECT_FALSE(listed("1001", "P1")) << "the browser dropped the row";
}

// By keys alone: Enter on the "..." tool button opens the tree (never the dialog's 确定), arrows move in it
// without choosing, Esc closes it without choosing and gives the focus back to "...", Enter chooses.
TEST_F(MovementScreensTest, TheDepartmentTreeByKeys)
{
    selectRow("$0102", "1001");
    button("comRG")->click();
    frm员工入岗* form = posting();
    ASSERT_TRUE(form);
    form->activateWindow();
    // Keyboard focus is only reported for an active window, so the focusWidget() checks below
    // would mean nothing before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // Taken before any key is pressed and compared at the end, to show that choosing a department
    // alone writes no movement.
    const QVariant moves = value("SELECT COUNT(*) FROM 员工岗位调动信息");
    auto* more = in<QToolButton>(form, "comOK");
    auto* tree = in<QTreeWidget>(form, "TreeView1");
    auto* box = in<QLineEdit>(form, "txtBM");
    const QString before = box->text();
    dialogs().clear();

    more->setFocus(Qt::TabFocusReason);
    QTest::keyClick(more, Qt::Key_Return);
    // Return in a dialog can trigger its default button. The same form still being open, with no
    // message recorded, shows that the tool button consumed the key.
    ASSERT_EQ(posting(), form) << "the dialog's default button ran";
    EXPECT_TRUE(dialogs().messages().isEmpty());
    EXPECT_TRUE(tree->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), tree);
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_TRUE(tree->isVisible()) << "an arrow chose";
    EXPECT_EQ(box->text(), before);
    QTest::keyClick(tree, Qt::Key_Escape);
    EXPECT_FALSE(tree->isVisible());
    EXPECT_EQ(box->text(), before);
    EXPECT_EQ(QApplication::focusWidget(), more);
    ASSERT_EQ(posting(), form) << "Esc closed the dialog, not the tree";

    // Space opens the tree as well as Return does. This time the current item is set directly,
    // which chooses nothing by itself; the Return that follows makes the choice.
    QTest::keyClick(more, Qt::Key_Space);
    ASSERT_TRUE(tree->isVisible());
    tree->setCurrentItem(FindDepartmentNode(tree, QStringLiteral("0103")));
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(box->text(), QStringLiteral("0103 销售部"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM 员工岗位调动信息"), moves) << "nothing stored before 确定";
}

// 张三's and 李四's rows are day-shift ones (常日班 1, 工时标准 6.5); the other live members of 销售员 and
// 销售经理 in unit 12 (销售组) work the schedule. After the move's message each is asked, by name, whether to
// take their flags: 是 sets them, 否 keeps the copy as it was.
TEST_F(MovementScreensTest, AMovedMembersDifferingFlagsAreAskedAbout)
{
    person("1002", "李四");
    holdWithMemberships("P2", "1002", true, "0102");
    person("3001", "王五");
    person("3002", "赵六");
    // Unit 12 covers department 0103, so both moves below lead into it, and its existing members
    // are the ones the mover's flags are compared with.
    db().exec("INSERT INTO 考勤部门设置 (考勤ID, 考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, 开始日期, 考勤截止日期) "
              "VALUES (12, 'K12', '销售组', '0103', '销售部', '2020-01-01', 0)");
    // The four placeholders are post, employee, end date and 常日班; 综合工时 and 工时标准 are fixed at 0.
    const QString member = "INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期, 终止日期, 常日班, "
                           "综合工时, 工时标准) VALUES (12, '0103', ?, ?, '主要岗位', '2021-01-01', ?, ?, 0, 0)";
    for (const char* post : {"P3", "P4"}) {
        // An empty end date makes 3001 a current member, with 常日班 0. 3002 has the opposite flag
        // and an end date in the past, so comparing ended rows by mistake could show up in the
        // question.
        db().exec(member, {post, "3001", QVariant(), 0});
        db().exec(member, {post, "3002", QDate(2022, 1, 31), 1});  // no longer a member: not compared
    }
    // One move with the answer given to the question and the flags expected afterwards: 是 gives
    // the other members' 0 and 0, 否 leaves the mover's own 1 and 6.5.
    struct Case {
        const char* staffNo;
        const char* name;
        const char* post;
        const char* postName;
        MsgResult answer;
        int dayShift;
        double hours;
    };
    // Each mover gets a post of his own, because a post that has been taken is no longer offered
    // in the list.
    for (const Case& c : {Case{"1001", "张三", "P3", "销售员", MsgResult::Yes, 0, 0},
                          Case{"1002", "李四", "P4", "销售经理", MsgResult::No, 1, 6.5}}) {
        SCOPED_TRACE(c.staffNo);
        selectRow("$0102", c.staffNo);
        button("comRG")->click();
        frm员工入岗* form = posting();
        ASSERT_TRUE(form);
        chooseDepartment(form, "0103");
        choosePost(form, c.post);
        dialogs().clear();
        // Answers are queued and used in the order the dialogs appear: Ok goes to the success
        // message and the case's answer to the question after it. Swapping the two lines would
        // answer the wrong dialog.
        dialogs().answer(MsgResult::Ok);
        dialogs().answer(c.answer);
        in<QPushButton>(form, "cmdSave")->click();
        const QString question = QStringLiteral("员工%1 %2在新岗位[%3 %4]（考勤部门“销售组”）的考勤设置（常日班：是，综合工时：否，"
                                                "工时标准：6.5）与该岗位其他员工的设置（常日班：否，综合工时：否，工时标准：0）不同，"
                                                "是否按其他员工的设置修改？")
                                     .arg(c.staffNo, c.name, c.post, c.postName);
        EXPECT_EQ(dialogs().messages(), (QStringList{"员工入岗/调岗处理成功，请核对！", question}));
        // Selected by the new post as well as the employee, so that a membership row under the old
        // post is not read instead.
        const auto moved = db().row("SELECT 常日班, 综合工时, 工时标准 FROM 员工考勤部门设置 WHERE 员工编号 = ? AND 岗位编号 = ?",
                                    {c.staffNo, c.post});
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->integer(u"常日班"), c.dayShift);
        // Comparing doubles exactly works here because 0 and 6.5 both have exact binary values.
        EXPECT_EQ(moved->number(u"工时标准"), c.hours);
    }
}

// March's sheet of unit 11 holding 张三 is submitted: a transfer from the 15th with the month off the old
// sheet asks first, naming it; 否 changes nothing, 是 moves him.
TEST_F(MovementScreensTest, AMoveIntoDaysOfASubmittedSheetAsksFirst)
{
    db().exec("INSERT INTO 考勤部门设置 (考勤ID, 考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, 开始日期, 考勤截止日期) "
              "VALUES (11, 'K11', '生产组', '0102', '生产部', '2020-01-01', 0)");
    // The filled 提交日期 is what makes this a submitted sheet. The detail row below ties it to 1001
    // in P1, the post he is about to leave.
    db().exec("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤年月, 提交日期, 流水号, 按小时) VALUES ('24030001', 11, '202403', ?, 1, 0)",
              {QDateTime(QDate(2024, 3, 14), QTime(9, 0))});
    db().exec("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 岗位编号) VALUES ('24030001', '1001', 'P1')");
    const QString question = QStringLiteral("员工1001 张三自2024-03-15起的考勤已在已提交或已审批的考勤表中。\n已提交：24030001（生产组 202403）。"
                                            "继续则这些考勤表不能再同意，须审批不同意后重新生成该月的考勤表。\n\n是否继续？");
    // 否 has to go first: it leaves the data as it was, so the second pass starts from the same
    // state. After 是 he would already hold P3.
    for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        SCOPED_TRACE(answer == MsgResult::Yes ? "yes" : "no");
        selectRow("$0102", "1001");
        button("comRG")->click();
        frm员工入岗* form = posting();
        ASSERT_TRUE(form);
        chooseDepartment(form, "0103");
        choosePost(form, "P3");
        in<QCheckBox>(form, "Check3")->setChecked(false);
        dialogs().clear();
        dialogs().answer(answer);
        in<QPushButton>(form, "cmdSave")->click();
        // Only the first message is compared in both passes, since an accepted move goes on to
        // report its result. The refused one must stop at exactly one message.
        ASSERT_FALSE(dialogs().messages().isEmpty());
        EXPECT_EQ(dialogs().messages().first(), question);
        // The holding and the attendance membership have to agree: both rows exist after 是,
        // neither after 否.
        EXPECT_EQ(count("SELECT COUNT(*) FROM 岗位员工new WHERE 员工代号 = '1001' AND 岗位代号 = 'P3'"), answer == MsgResult::Yes ? 1 : 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 员工编号 = '1001' AND 岗位编号 = 'P3'"), answer == MsgResult::Yes ? 1 : 0);
        if (answer == MsgResult::No) {
            EXPECT_EQ(dialogs().messages().size(), 1);
            // The form is closed by hand after the refusal so that the next pass opens a fresh
            // one.
            CloseScreen(form);
        }
    }
}

// 2001 has no post yet, so the form opens for a first posting: part-time and the main-post change
// are disabled, and the option about the old sheet is hidden. Each save stops at the first missing
// choice, department before post.
TEST_F(MovementScreensTest, FirstPostingChecksItsChoicesFirst)
{
    selectRow(kUnpostedNodeText, "2001");
    button("comRG")->click();
    frm员工入岗* form = posting();
    ASSERT_TRUE(form);
    EXPECT_EQ(in<QRadioButton>(form, "Option1")->text(), QStringLiteral("入岗"));
    EXPECT_FALSE(in<QRadioButton>(form, "Option2")->isEnabled());
    EXPECT_FALSE(in<QPushButton>(form, "Command4")->isEnabled());
    // isHidden() tests the control's own state, whereas isVisible() would also be false if a
    // parent were not shown.
    EXPECT_TRUE(in<QCheckBox>(form, "Check3")->isHidden());

    dialogs().clear();
    in<QPushButton>(form, "cmdSave")->click();
    chooseDepartment(form, "0101");  // 档案员 has no payslip type, but a first posting carries nothing
    in<QPushButton>(form, "cmdSave")->click();
    // Two presses, two messages: the first had no department, the second had a department but no
    // post.
    EXPECT_EQ(dialogs().messages(), (QStringList{"请选择新岗位的部门!", "请选择新的岗位!"}));
    choosePost(form, "P6");
    in<QPushButton>(form, "cmdSave")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("员工入岗/调岗处理成功，请核对！"));
    expectInvariants("first posting from the screen");
    // The part before ">" is the post left and the part after it the post taken, so a first
    // posting has nothing on the left.
    EXPECT_EQ(logRows(), (QStringList{"入岗:>P6@2024-03-15"}));
    EXPECT_FALSE(listed("2001", QString()));
}

// A part-time posting adds a holding beside P1 and, unlike the transfer, leaves the form open. Its
// post list must therefore drop P3 at once and select nothing in its place.
TEST_F(MovementScreensTest, APartTimePostTakenLeavesTheFreePostList)
{
    selectRow("$0102", "1001");
    button("comRG")->click();
    frm员工入岗* form = posting();
    ASSERT_TRUE(form);
    in<QRadioButton>(form, "Option2")->click();
    chooseDepartment(form, "0103");
    choosePost(form, "P3");
    dialogs().clear();
    in<QPushButton>(form, "cmdSave")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("员工入岗/调岗处理成功，请核对！"));
    EXPECT_EQ(value("SELECT 主要岗位 FROM 岗位员工new WHERE 岗位代号 = 'P3' AND 员工代号 = '1001'").toInt(), 0);
    auto* posts = in<QComboBox>(form, "Combo1");
    EXPECT_EQ(posts->findData(QStringLiteral("P3")), -1);
    EXPECT_EQ(posts->currentIndex(), -1);

    // A list read before another workstation posted him there: the press changes nothing and says why.
    post("P9", "0103", "助理");
    // P9 was created after the form had loaded its list, so the department is chosen again to read
    // it in.
    chooseDepartment(form, "0103");
    choosePost(form, "P9");
    // Written behind the form's back: the list still offers P9, so the save itself has to notice
    // that 1001 already holds it.
    db().exec("UPDATE 岗位信息new SET 工号 = '1001' WHERE 岗位代号 = 'P9'");
    const QStringList log = logRows();
    in<QPushButton>(form, "cmdSave")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("员工1001已在岗位[P9]任职，无需再次保存！"));
    EXPECT_EQ(logRows(), log);
}

// Two free posts of one name and duties read alike in the list: each entry's tip, and once chosen the
// box's tip and the status bar, name its code and department.
TEST_F(MovementScreensTest, FreePostsOfOneNameAreToldApartByCodeAndDepartment)
{
    post("P8", "0103", "助理");
    post("P9", "0103", "助理");
    selectRow("$0102", "1001");
    button("comRG")->click();
    frm员工入岗* form = posting();
    ASSERT_TRUE(form);
    // Stands in for the main window whose status bar receives the notes; it must exist before a
    // post is chosen.
    StandInMainWindow main;
    chooseDepartment(form, "0103");
    auto* posts = in<QComboBox>(form, "Combo1");
    const int p8 = posts->findData(QStringLiteral("P8")), p9 = posts->findData(QStringLiteral("P9"));
    ASSERT_GE(p8, 0);
    ASSERT_GE(p9, 0);
    // The posts were created with only a code, department and name, and the brackets that
    // otherwise hold the duties read 无.
    EXPECT_EQ(posts->itemText(p8), QStringLiteral("助理(无)"));
    EXPECT_EQ(posts->itemText(p9), QStringLiteral("助理(无)"));
    const QString tip8 = QStringLiteral("岗位代号：P8，部门：0103 销售部"), tip9 = QStringLiteral("岗位代号：P9，部门：0103 销售部");
    EXPECT_EQ(posts->itemData(p8, Qt::ToolTipRole).toString(), tip8);
    EXPECT_EQ(posts->itemData(p8, Qt::StatusTipRole).toString(), tip8);
    EXPECT_EQ(posts->itemData(p9, Qt::ToolTipRole).toString(), tip9);
    EXPECT_EQ(posts->itemData(p9, Qt::StatusTipRole).toString(), tip9);
    EXPECT_TRUE(posts->toolTip().isEmpty()) << "nothing chosen yet";
    choosePost(form, "P9");
    EXPECT_EQ(posts->toolTip(), tip9);
    EXPECT_EQ(posts->statusTip(), tip9);
    EXPECT_EQ(main.note(), tip9);
    // Going back to the first post shows that the box's tip and the note follow the selection and
    // are not set just once.
    choosePost(form, "P8");
    EXPECT_EQ(posts->toolTip(), tip8);
    EXPECT_EQ(main.note(), tip8);
}

// 1001 holds P1 as main post and P2 part-time. Moving P1 to a post that is not to be the main one
// would leave him without any, so the form refuses until P2 has become the main post.
TEST_F(MovementScreensTest, LeavingTheMainPostAsksForANewMainPostFirst)
{
    holdWithMemberships("P2", "1001", false, "0102");
    baseline();
    selectRow("$0102", "1001");
    // He now has two rows in the grid and selectRow looks only for the staff number, so this makes
    // sure that the form is opened for P1.
    ASSERT_EQ(grid("MSFlexGrid1")->TextMatrix(grid("MSFlexGrid1")->Row(), StaffCol::PostCode), QStringLiteral("P1"));
    button("comRG")->click();
    frm员工入岗* form = posting();
    ASSERT_TRUE(form);
    EXPECT_TRUE(in<QPushButton>(form, "Command3")->isEnabled());
    chooseDepartment(form, "0103");
    choosePost(form, "P3");
    dialogs().clear();
    dialogs().answer(MsgResult::No);
    in<QPushButton>(form, "cmdSave")->click();
    EXPECT_EQ(dialogs().messages(), (QStringList{"调任的新岗位是否为主要岗位？",
                                                 "请在员工本兼职岗位列表中选择调任后的新主要岗位，并进行主要岗位调整"}));
    EXPECT_TRUE(logRows().isEmpty()) << "nothing written";
    // The form's own post cannot be picked as the new main post now.
    auto* list = in<QListWidget>(form, "List1");
    list->setCurrentRow(0);
    // setCurrentRow does not emit itemClicked, so the signal is sent by hand. The form answers by
    // clearing the selection and giving the reason.
    emit list->itemClicked(list->item(0));
    EXPECT_EQ(list->currentItem(), nullptr);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("不能选择原岗位作为新的主要岗位"));

    // Main-post change to P2 from the list, then the transfer of P1 as a part-time post.
    list->setCurrentRow(1);
    in<QPushButton>(form, "Command4")->click();
    EXPECT_EQ(logRows(), (QStringList{"主职调整:P1>P2@2024-03-15"}));
    // The list is rebuilt after the change with the main post on top, so row 0 is now P2.
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("主要 ")));
    // The same question comes up again, but 否 is acceptable now: P2 is the main post and P1 moves
    // to P3 as a part-time one.
    dialogs().answer(MsgResult::No);
    in<QPushButton>(form, "cmdSave")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("员工入岗/调岗处理成功，请核对！"));
    expectInvariants("main-post change, then transfer");
    EXPECT_EQ(value("SELECT 主要岗位 FROM 岗位员工new WHERE 岗位代号 = 'P3'").toInt(), 0);
}

TEST_F(MovementScreensTest, CostSharesTypedInTheGrid)
{
    hold("P2", "1001", false);
    selectRow("$0102", "1001");
    button("comRG")->click();
    frm员工入岗* form = posting();
    ASSERT_TRUE(form);
    in<QPushButton>(form, "Command3")->click();
    EXPECT_FALSE(in<QWidget>(form, "Picture1")->isHidden());
    auto* grid = in<FlexGrid>(form, "MSFlexGrid1");
    // One heading row and one row for each of the two holdings.
    ASSERT_EQ(grid->Rows(), 3);
    EXPECT_EQ(grid->TextMatrix(1, 3), QStringLiteral("主职"));
    EXPECT_EQ(grid->TextMatrix(2, 2), QStringLiteral("P2 统计员"));

    auto* editor = in<QLineEdit>(form, "Text1");
    QApplication::setActiveWindow(form);  // the editor really takes the focus, as on a desktop
    grid->setRow(1);
    // The click lands in column 1 on purpose: wherever a row is clicked, the editor is expected
    // over column 4, which holds the share.
    grid->setCol(1);
    emit grid->Click();
    EXPECT_FALSE(editor->isHidden());
    EXPECT_EQ(grid->Col(), 4);
    // The expected rectangle is worked out in the coordinates of the editor's parent, since
    // geometry() is relative to the parent and not to the grid.
    EXPECT_EQ(editor->geometry(), shownCellIn(*grid, 1, 4, editor->parentWidget()));
    dialogs().clear();
    // The x is refused with a message while the digits on either side of it are kept, so the cell
    // receives 60.
    QTest::keyClicks(editor, QStringLiteral("6x0"));
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("只能输入数字和小数点"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid->TextMatrix(1, 4), QStringLiteral("60"));
    EXPECT_EQ(grid->Row(), 2) << "Enter moves the editor one row down";
    EXPECT_EQ(editor->geometry(), shownCellIn(*grid, 2, 4, editor->parentWidget()));
    QTest::keyClicks(editor, QStringLiteral("30"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(editor->isHidden()) << "Enter on the last row hides the editor";
    // The total follows the cells as they are entered: 60 + 30 = 90.
    EXPECT_EQ(in<QLabel>(form, "Label1(9)")->text(), QStringLiteral("比例合计：90"));

    StandInMainWindow main;  // the posting form has no status bar: the save is noted in the main window's
    dialogs().clear();
    in<QPushButton>(form, "Command1")->click();
    // A total of 90 is refused and must leave no header row behind.
    EXPECT_EQ(dialogs().lastMessage(), kShareTotalMessage);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 人事费用分摊表"), 0);
    EXPECT_EQ(main.note(), QString()) << "a refused split is not noted as saved";
    // Set in the grid directly, without the editor: 60 + 40 = 100, and this split is accepted.
    grid->setTextMatrix(2, 4, QStringLiteral("40"));
    in<QPushButton>(form, "Command1")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM 人事费用分摊明细表 WHERE 分摊系数 = 40 AND 岗位编号 = 'P2' AND 部门编号 = '0102'"), 1);
    EXPECT_EQ(main.note(), QStringLiteral("费用分摊比例已保存"));
    in<QPushButton>(form, "Command2")->click();
    EXPECT_TRUE(in<QWidget>(form, "Picture1")->isHidden());
}

TEST_F(MovementScreensTest, LeavingFromTheLeaveButton)
{
    holdWithMemberships("P2", "1001", false, "0102");
    baseline();
    selectRow("$0102", "1001");
    // selectRow may stop at his P1 row, so the P2 row is searched for by its post code. 0 serves
    // as "not found", since data rows start at 1.
    const int p2 = [&] {
        for (int r = 1; r < grid("MSFlexGrid1")->Rows(); ++r)
            if (grid("MSFlexGrid1")->TextMatrix(r, StaffCol::PostCode) == QStringLiteral("P2"))
                return r;
        return 0;
    }();
    ASSERT_GT(p2, 0);
    clickRow("MSFlexGrid1", p2);
    button("comLG")->click();
    ASSERT_TRUE(IsLoaded<frm员工离岗>());
    frm员工离岗* form = DefaultInstance<frm员工离岗>();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(in<QLineEdit>(form, "txtName")->text(), QStringLiteral("1001 张三"));
    EXPECT_EQ(in<QLineEdit>(form, "txtLG")->text(), QStringLiteral("P2 统计员"));
    EXPECT_EQ(form->GetName("P2"), QStringLiteral("统计员"));
    EXPECT_EQ(in<QListWidget>(form, "List1")->count(), 2);
    EXPECT_TRUE(in<QPushButton>(form, "Command1")->isEnabled());

    dialogs().clear();
    in<QPushButton>(form, "comSave")->click();
    // The reason is checked before anything is stored, so the same form can be saved again once it
    // is filled in.
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("离岗原因必须填写!"));
    in<QPlainTextEdit>(form, "txtMeno")->setPlainText(QString(60, u'因'));
    // Text longer than 50 characters is cut to the first 50, also when it is set from code and not
    // typed.
    EXPECT_EQ(in<QPlainTextEdit>(form, "txtMeno")->toPlainText().size(), 50);
    in<QPlainTextEdit>(form, "txtMeno")->setPlainText(QStringLiteral("调离"));
    in<QPushButton>(form, "comSave")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("对P2 统计员员工离岗成功!"));
    expectInvariants("leaving from the screen");
    // Nothing follows ">" because leaving has no new post.
    EXPECT_EQ(logRows(), (QStringList{"兼职离岗:P2>@2024-03-15"}));
    EXPECT_FALSE(listed("1001", "P2"));
    EXPECT_TRUE(listed("1001", "P1"));

    // An employee without a post is told so and no form opens (the browser keeps 离岗 disabled for
    // the unposted list; another workstation may have ended his last post meanwhile).
    delete DefaultInstanceSlot<frm员工离岗>().data();
    // The opener is called directly because the disabled button could not get here. this->form is
    // the browser; the local variable of the same name hides it and pointed to the leave form,
    // which was deleted just above, so it must not be used any more.
    BrowserOpeners().leavePost(*this->form, LeavePostRequest{0, QStringLiteral("2001"), QStringLiteral("新人甲"), {}, {}});
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("没有入岗，不能做离岗处理。"));
    EXPECT_FALSE(DefaultInstance<frm员工离岗>()->isVisible());
}

// Leaving P1 is refused while it is the main post, even with a reason given. Once P2 has been made
// the main post in the same form, the same save goes through.
TEST_F(MovementScreensTest, TheMainPostIsLeftOnlyAfterAMainPostChange)
{
    holdWithMemberships("P2", "1001", false, "0102");
    baseline();
    selectRow("$0102", "1001");
    ASSERT_EQ(grid("MSFlexGrid1")->TextMatrix(grid("MSFlexGrid1")->Row(), StaffCol::PostCode), QStringLiteral("P1"));
    button("comLG")->click();
    frm员工离岗* form = DefaultInstance<frm员工离岗>();
    in<QPlainTextEdit>(form, "txtMeno")->setPlainText(QStringLiteral("调离"));
    dialogs().clear();
    in<QPushButton>(form, "comSave")->click();
    EXPECT_EQ(dialogs().lastMessage(), kMainPostCannotLeaveMessage);

    auto* list = in<QListWidget>(form, "List1");
    // Row 0 is the main post P1, row 1 the part-time P2 that is to replace it.
    list->setCurrentRow(1);
    in<QPushButton>(form, "Command1")->click();
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("主要 生产部 统计员")));
    // The form still stands for P1 and keeps the reason typed earlier; only the post's standing
    // has changed.
    in<QPushButton>(form, "comSave")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("对P1 操作工员工离岗成功!"));
    expectInvariants("main-post change and leave");
    // P1 leaves as a part-time post because the main-post change was written first. The order of
    // the two entries is part of the check.
    EXPECT_EQ(logRows(), (QStringList{"主职调整:P1>P2@2024-03-15", "兼职离岗:P1>@2024-03-15"}));
    // The post in the employee's own record has to follow the main post, not the one he was opened
    // with.
    EXPECT_EQ(value("SELECT 岗位编号 FROM 员工档案 WHERE 工号 = '1001'").toString(), QStringLiteral("P2"));
}

} // namespace
