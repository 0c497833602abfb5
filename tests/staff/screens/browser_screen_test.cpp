// frm员工档案 offscreen: rights modes, tree, button states, the actions and the link other screens use.
#include "browser_screen_fixture.h"

#include "staff/screens/Screens.h"
#include "staff/browser_lists.h"
#include "staff/screens/browser_screen.h"
#include "staff/screens/PaySetupLink.h"
#include "payroll/screens/PayslipApprovalScreens.h"

#include "platform/screens/FlexGrid.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "output/screens/ExcelExport.h"
#include "shell/MenuCommands.h"
#include "shell/screens/TreeHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

// The choice of login made by open(). It is the login, not a switch on the form, that decides the
// rights: hrRight is given in SetUp to 0101 with P-HR, so a user of the same department under
// P-HR2 gets the middle mode and one in 0102 the lowest.
enum class Mode { Department, HrDepartment, Hr };

// Shared staff and departments for the tests below. Expected lists and counts are written out
// against these rows, so a person or department added in SetUp changes many of them; a test
// needing more adds its own rows.
class BrowserScreenTest : public BrowserScreenFixture {
protected:
    void SetUp() override
    {
        // The base goes first, and headOffice() must precede the calls below, because they hang
        // departments and posts on 01, 0101 and 0102, which are not created here.
        BrowserScreenFixture::SetUp();
        headOffice();
        dept("010201", "一车间", "0102");
        dept("01020101", "一班", "010201");
        dept("0103", "空部门", "01");
        dept("9", "九部");
        dept("10", "十部");
        // The last argument marks the department as ended. 0201 below it is not ended itself,
        // which lets the tree test show that an ended superior takes its whole branch out.
        dept("02", "撤销部", QString(), true);
        dept("0201", "孤儿部", "02");
        post("P-HR", "0101", "人事专员");
        post("P-HR2", "0101", "人事助理");
        post("P-A", "0102", "操作工");
        post("P-B", "0102", "统计员");
        post("P-W", "01020101", "班组工人");
        post("P-R", "0102", "原岗位");
        person("9001", "人事甲");
        hold("P-HR", "9001");
        person("1001", "张三");
        hold("P-A", "1001");
        person("1002", "李四", "干部", "女");  // a category only HR may change
        hold("P-B", "1002");
        person("1003", "王五");
        hold("P-W", "1003");
        person("2001", "退一");
        // The post ends on the day of the resignation and lies in 0102, so 2001 is a former
        // employee of the department of user 1001, who may therefore see him under 离职人员.
        heldBefore("P-R", "2001", QDate(2020, 1, 1), QDate(2023, 6, 30));
        resigned("2001", QDate(2023, 6, 30));
        // Nobody calls hold() for 3001, and that alone makes him the one employee of the unposted
        // list.
        person("3001", "未岗甲");
        hrRight("0101", "P-HR");
        // The openers are one shared object reached by reference. Emptying them here means a
        // command finds no screen to open unless the test installs one.
        BrowserOpeners() = StaffBrowserOpeners{};
    }

    void TearDown() override
    {
        // The form goes while the database and the openers still exist. The base class resets it
        // again later, which does nothing on an empty pointer.
        form.reset();
        // Recorders installed by a test hold references to its local vectors, which are gone by
        // now, so they must not stay behind for the next test.
        BrowserOpeners() = StaffBrowserOpeners{};
        BrowserScreenFixture::TearDown();
    }

    // Logs in first and opens afterwards, since the first activation works out the rights from the
    // user logged in. The returned reference is valid until form is reset or opened again.
    frm员工档案& open(Mode mode)
    {
        switch (mode) {
        case Mode::Hr: logIn("9001", "0101", "P-HR"); break;
        // 9002 has no staff record in SetUp; the department and post passed here are what this
        // login rests on.
        case Mode::HrDepartment: logIn("9002", "0101", "P-HR2"); break;
        case Mode::Department: logIn("1001", "0102", "P-A"); break;
        }
        openForm();
        return *form;
    }

    QTreeWidget* tree() { return w<QTreeWidget>("TreeView1"); }

    // Imitates a mouse click on the node with this key. False means the tree has no such node, in
    // which case nothing is clicked and the grid keeps its former list, so a test that depends on
    // the click should assert the result.
    bool clickNode(const QString& key)
    {
        QTreeWidgetItem* node = FindNodeByKey(tree(), key);
        if (!node)
            return false;
        // Making the node current does not emit itemClicked in Qt, so the signal is sent by hand
        // afterwards, in the order a real click would give.
        tree()->setCurrentItem(node);
        emit tree()->itemClicked(node, 0);
        return true;
    }
};

// What one rights mode should show after opening. tag is the text kept in the form's Tag: "0" for
// the department user, "1" for the HR department, "2" for HR.
struct ModeCase {
    Mode mode;
    const char* tag;
    bool companyBox;
    bool unpostedNode;
};

class BrowserRightsModeTest : public BrowserScreenTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(BrowserRightsModeTest, FirstActivationSetsModeBoxAndGroups)
{
    const ModeCase& c = GetParam();
    open(c.mode);
    EXPECT_EQ(Tag(form.get()), QString::fromUtf8(c.tag));
    // isHidden() tells whether the control itself was hidden. isVisible() would not do, as
    // openForm() does not show the form and a child of an unshown window is not visible either
    // way.
    EXPECT_EQ(!w<QCheckBox>("Check1")->isHidden(), c.companyBox);
    EXPECT_EQ(FindNodeByKey(tree(), kUnpostedNodeText) != nullptr, c.unpostedNode);
    EXPECT_NE(FindNodeByKey(tree(), kResignedNodeText), nullptr);
    // The two buttons separate the three modes: comAdd needs full HR rights, while Command20 is
    // already open to the HR department, before any node is chosen.
    EXPECT_EQ(button("comAdd")->isEnabled(), c.mode == Mode::Hr);
    EXPECT_EQ(button("Command20")->isEnabled(), c.mode != Mode::Department);
}

INSTANTIATE_TEST_SUITE_P(Modes, BrowserRightsModeTest,
                         ::testing::Values(ModeCase{Mode::Department, "0", false, false},
                                           ModeCase{Mode::HrDepartment, "1", false, true},
                                           ModeCase{Mode::Hr, "2", true, true}));

TEST_F(BrowserScreenTest, TreeFollowsCurrentSuperiorsAndLeavesOutEndedBranches)
{
    open(Mode::Hr);
    QStringList top;
    for (int i = 0; i < tree()->topLevelItemCount(); ++i)
        top << tree()->topLevelItem(i)->text(0);
    // Shorter codes come first, then text order: 9, 01, 10. Plain text order would give 01, 10, 9
    // and numeric order 01, 9, 10. The ended 02 is missing, and the two special nodes follow the
    // departments.
    EXPECT_EQ(top, (QStringList{"9 九部", "01 总公司", "10 十部", "离职人员", "未入岗人员"}));
    EXPECT_EQ(FindNodeByKey(tree(), "$0201"), nullptr) << "under an ended department";
    QTreeWidgetItem* team = FindNodeByKey(tree(), "$01020101");
    ASSERT_NE(team, nullptr);
    EXPECT_EQ(NodeKey(team->parent()), QStringLiteral("$010201"));
    // The branch starts collapsed, which is why tests that move by arrow key call expandAll()
    // first.
    EXPECT_FALSE(FindNodeByKey(tree(), "$01")->isExpanded());
}

// Buttons after a node click (and the row click that follows a fill with rows).
struct ButtonCase {
    const char* what;
    Mode mode;
    // The key of the node to click: "$" and the code for a department, the bare text for the
    // resigned and unposted nodes.
    const char* node;
    const char* enabled;   // blank-separated names
    // A button named in neither list is not checked, as Command20 and Command24 in the empty
    // department case.
    const char* disabled;
    // Visibility is held apart from the enabled state, because a button can be shown yet disabled
    // or hidden and disabled.
    bool command24Shown;
};

class BrowserButtonStateTest : public BrowserScreenTest, public ::testing::WithParamInterface<ButtonCase> {};

// Clicks one node and compares the buttons with the table. Skipping empty parts matters for the
// sibling department case, whose enabled list is empty: without it the split would yield one blank
// name and no button to look up.
TEST_P(BrowserButtonStateTest, NodeKindDecides)
{
    const ButtonCase& c = GetParam();
    open(c.mode);
    ASSERT_TRUE(clickNode(QString::fromUtf8(c.node))) << c.what;
    for (const QString& name : QString::fromUtf8(c.enabled).split(u' ', Qt::SkipEmptyParts))
        EXPECT_TRUE(form->findChild<QPushButton*>(name)->isEnabled()) << c.what << ": " << name.toStdString();
    for (const QString& name : QString::fromUtf8(c.disabled).split(u' ', Qt::SkipEmptyParts))
        EXPECT_FALSE(form->findChild<QPushButton*>(name)->isEnabled()) << c.what << ": " << name.toStdString();
    EXPECT_EQ(!button("Command24")->isHidden(), c.command24Shown) << c.what;
}

// The cases pair up. 0102 has staff, so the fill ends on a row and comRG is enabled while comDel
// is not; 0103 is empty, so the node decides and the two swap. For the user of 0102, 01020101 lies
// inside his branch through 010201, while 0101 lies beside it and leaves him no button.
INSTANTIATE_TEST_SUITE_P(
    Table, BrowserButtonStateTest,
    ::testing::Values(
        ButtonCase{"HR, department with staff: row state", Mode::Hr, "$0102",
                   "Command11 Command14 Command12 Command13 comAdd Command4 Command20 comLG comRG Command5",
                   "comDel Command24", false},
        ButtonCase{"HR, empty department: node state", Mode::Hr, "$0103",
                   "Command11 Command14 comLG Command5 Command12 Command13 comAdd Command4 comDel", "comRG", true},
        ButtonCase{"HR, unposted with staff", Mode::Hr, "未入岗人员",
                   "Command11 Command14 Command4 comRG Command5 Command12 Command13 comAdd Command20", "comDel comLG",
                   false},
        ButtonCase{"HR, resigned with staff", Mode::Hr, "离职人员", "Command4 Command20 Command24 comAdd",
                   "Command11 Command12 Command13 Command14 Command5 comDel comRG comLG", true},
        ButtonCase{"department user, own department", Mode::Department, "$0102",
                   "Command11 Command14 Command12 Command13 Command4 Command20 comLG comRG Command5", "comAdd comDel",
                   false},
        ButtonCase{"department user, two levels below", Mode::Department, "$01020101",
                   "Command11 Command4 Command20 comLG comRG Command5", "comAdd comDel", false},
        ButtonCase{"department user, sibling department", Mode::Department, "$0101", "",
                   "Command11 Command14 Command4 comDel comRG comLG Command5 Command12 Command13 Command20 Command24",
                   false},
        ButtonCase{"department user, resigned of his department", Mode::Department, "离职人员",
                   "Command24 Command4 Command20", "Command11 Command12 Command13 Command14 Command5 comRG comLG", true}));

TEST_F(BrowserScreenTest, DepartmentUserOutsideHisBranchSeesNothing)
{
    open(Mode::Department);
    clickNode("$0102");
    // Proves the grid held employees first, so that the single row expected below, the header,
    // shows a refused click clearing the old list and not a grid that was empty from the start.
    ASSERT_GT(grid("MSFlexGrid1")->Rows(), 1);
    clickNode("$0101");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("不属于您的部门，无法显示相关人员信息"));
    EXPECT_EQ(grid("MSFlexGrid1")->Rows(), 1);
    clickNode("离职人员");
    EXPECT_EQ(column("MSFlexGrid1", StaffCol::StaffNo), QStringList{"2001"});
}

TEST_F(BrowserScreenTest, ListsFillTheStaffGridInItsLayout)
{
    open(Mode::Hr);
    // The contract is added after the form has opened and still appears, because the list is read
    // at the click. Its number holds a line break, which the grid text must drop: "HT\r\n9"
    // becomes "HT9".
    contract("HT\r\n9", "1001", today().addDays(10));
    clickNode("$0102");
    FlexGrid* g = grid("MSFlexGrid1");
    ASSERT_EQ(g->Cols(), StaffCol::Count);
    EXPECT_EQ(column("MSFlexGrid1", StaffCol::StaffNo), (QStringList{"1001", "1002"}));
    EXPECT_EQ(g->TextMatrix(1, StaffCol::DeptName), QStringLiteral("生产部"));
    // Today is 2024-03-15 in these tests, so ten days on is 2024-03-25 and counts as about to
    // expire; the contract of 400 days in the company list test is still 履行中.
    EXPECT_EQ(g->TextMatrix(1, StaffCol::Contract), QStringLiteral("HT9 即将到期[2024-03-25]"));
    EXPECT_EQ(g->TextMatrix(2, StaffCol::PostCode), QStringLiteral("P-B"));
    EXPECT_EQ(g->Row(), 2) << "the last row is current";
    EXPECT_EQ(g->cellBackColorAt(2, 1), 0xF8F8F8u);
    // The record id is kept in the grid with zero width: other code can read it from the row, but
    // the user does not see it.
    EXPECT_EQ(g->ColWidth(StaffCol::RecordId), 0);
    EXPECT_GT(g->ColWidth(StaffCol::LeaveCategory), 0) << "a fill widens column 18 again";

    clickNode("未入岗人员");
    EXPECT_EQ(column("MSFlexGrid1", StaffCol::PostName), QStringList{"未入岗"});
}

TEST_F(BrowserScreenTest, SearchNeedsModeAndValueAndClickingAResultSelectsItsNode)
{
    open(Mode::Hr);
    // No search mode is chosen yet, and that is reported before the value is looked at. Blanks
    // alone count as no value, as the next attempt shows.
    button("Command3")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择查询方式！"));
    w<QComboBox>("Combo6")->setCurrentIndex(0);
    w<QLineEdit>("Text1")->setText(QStringLiteral("   "));
    button("Command3")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请输入值！"));

    w<QLineEdit>("Text1")->setText(QStringLiteral("王五"));
    // Enter in the text box must run the same search as the button.
    emit w<QLineEdit>("Text1")->returnPressed();
    EXPECT_EQ(column("MSFlexGrid1", StaffCol::StaffNo), QStringList{"1003"});
    // No row is clicked here: the fill ends by choosing its last row, and that moves the tree to
    // the department of the employee's post, P-W in 01020101.
    EXPECT_EQ(NodeKey(tree()->currentItem()), QStringLiteral("$01020101"));
}

TEST_F(BrowserScreenTest, CompanyListAndStatistics)
{
    open(Mode::Hr);
    w<QCheckBox>("Check1")->click();
    // The company list holds people in a post: the resigned 2001 and the unposted 3001 are left
    // out, which gives the total of 4 checked below.
    EXPECT_EQ(column("MSFlexGrid1", StaffCol::StaffNo), (QStringList{"9001", "1001", "1002", "1003"}));
    button("Command9")->click();
    EXPECT_FALSE(w<QWidget>("Picture4")->isHidden());
    auto* list = w<QListWidget>("List1");
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("总人数：4"));
    clickNode("$0102");
    EXPECT_FALSE(w<QCheckBox>("Check1")->isChecked()) << "a node click unticks the company box";
}

// The company list's texts are made as its rows are read and handed to the grid: each row shows what the
// lists show for the same row, numbered and striped, and every shown column fits its widest text.
TEST_F(BrowserScreenTest, CompanyListShowsEachRowAsTheListsDoInColumnsThatFitIt)
{
    contract("HT-1", "1002", today().addDays(400));
    // The long address gives one column a text far wider than its heading, so the width check at
    // the end has something to catch.
    db().exec("UPDATE 员工档案 SET 出生日期 = ?, 家庭地址 = '某省某市某区某街道某小区一百二十三号楼四单元五百零六室' "
              "WHERE 工号 = '1003'",
              {QDate(1990, 1, 2)});
    open(Mode::Hr);
    w<QCheckBox>("Check1")->click();
    const std::vector<StaffListRow> rows = LoadCompanyStaff(db());
    FlexGrid* g = grid("MSFlexGrid1");
    ASSERT_EQ(g->Rows(), static_cast<int>(rows.size()) + 1);
    for (int r = 1; r < g->Rows(); ++r) {
        SCOPED_TRACE(r);
        // Grid row 0 is the header, so grid row r shows rows[r - 1]; row 1 is the first record and
        // carries the number 1.
        EXPECT_EQ(g->rowTexts(r), StaffListCells(rows[static_cast<size_t>(r - 1)], r, today()));
        // Even rows are shaded and odd rows have no colour set at all, unlike after a header
        // double click, which paints them white.
        EXPECT_EQ(g->cellBackColorAt(r, 1), r % 2 == 0 ? 0xF8F8F8u : FlexGrid::kNoColor);
    }
    EXPECT_EQ(g->TextMatrix(rowOf("MSFlexGrid1", StaffCol::StaffNo, "1002"), StaffCol::Contract),
              QStringLiteral("HT-1 履行中[2025-04-19]"));
    EXPECT_EQ(g->TextMatrix(rowOf("MSFlexGrid1", StaffCol::StaffNo, "1003"), StaffCol::BirthDate),
              QStringLiteral("1990-01-02"));
    EXPECT_EQ(g->Row(), g->Rows() - 1) << "the last row is current";
    for (int c = 1; c <= StaffCol::LeaveCategory; ++c)
        for (int r = 0; r < g->Rows(); ++r)
            EXPECT_GE(g->ColWidth(c), g->textWidthTwips(g->TextMatrix(r, c))) << r << ',' << c;
    EXPECT_EQ(g->ColWidth(StaffCol::RecordId), 0);
}

TEST_F(BrowserScreenTest, EditOpensTheRecordScreenWithTheHrOnlyFlagFromTheDatabase)
{
    std::vector<RecordEditorRequest> requests;
    // Stands in for the record screen and keeps each request, so the test can check what the form
    // would have handed over.
    BrowserOpeners().recordEditor = [&](StaffBrowserLink&, const RecordEditorRequest& r) { requests.push_back(r); };
    open(Mode::HrDepartment);
    // A search row carries no flag of its own: it is read when the button is pressed.
    w<QComboBox>("Combo6")->setCurrentIndex(2);
    w<QLineEdit>("Text1")->setText(QStringLiteral("1002"));
    button("Command3")->click();
    button("Command4")->click();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].mode, RecordEditorRequest::Mode::EditByDepartment);
    // 1002 was created with the category 干部, which only HR may change, so the flag must be true
    // although a user with department rights is asking.
    EXPECT_TRUE(requests[0].hrOnlyCategory);
    EXPECT_EQ(requests[0].staffNo, QStringLiteral("1002"));
    EXPECT_EQ(RecordEditorModeCaption(requests[0].mode), QStringLiteral("你修改的数据保存后，需经审核后才能生效"));
}

TEST_F(BrowserScreenTest, NewRecordAndNewHireOpeners)
{
    std::vector<RecordEditorRequest> records;
    std::vector<HireEntryRequest> hires;
    BrowserOpeners().recordEditor = [&](StaffBrowserLink&, const RecordEditorRequest& r) { records.push_back(r); };
    BrowserOpeners().hireEntry = [&](StaffBrowserLink&, const HireEntryRequest& r) { hires.push_back(r); };
    open(Mode::Hr);
    // No node has been chosen, so comAdd has no department for the record and must ask for one.
    // The unposted node then counts as a valid choice, passed on through the unposted flag.
    button("comAdd")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择对应部门"));
    clickNode("未入岗人员");
    button("comAdd")->click();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].mode, RecordEditorRequest::Mode::NewByHr);
    EXPECT_TRUE(records[0].unposted);
    button("Command11")->click();
    ASSERT_EQ(hires.size(), 1u);
    EXPECT_EQ(hires[0].mode(), QStringLiteral("人事新增"));

    // Assigning a new form would build it before the old one is destroyed. Resetting first keeps
    // two browser screens from existing together while the login changes.
    form.reset();
    open(Mode::Department);
    dialogs().clear();
    // click() does nothing on a disabled button in Qt, so it is enabled by force to reach the
    // check inside the handler.
    button("Command11")->setEnabled(true);
    button("Command11")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择部门"));
    clickNode("$0102");
    button("Command11")->click();
    // The count goes from 1 to 2, so the attempt without a department opened nothing.
    ASSERT_EQ(hires.size(), 2u);
    EXPECT_EQ(hires[1].mode(), QStringLiteral("部门新增"));
}

TEST_F(BrowserScreenTest, PostingAndContractOpeners)
{
    std::vector<PostingRequest> postings;
    std::vector<ContractRequest> contracts;
    BrowserOpeners().posting = [&](StaffBrowserLink&, const PostingRequest& r) { postings.push_back(r); };
    BrowserOpeners().contract = [&](StaffBrowserLink&, const ContractRequest& r) { contracts.push_back(r); };
    open(Mode::Department);
    clickNode("离职人员");
    // Enabled by force, since this node leaves comRG disabled for the department user; the handler
    // must refuse by itself too.
    button("comRG")->setEnabled(true);
    button("comRG")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("没有入岗权限！"));
    EXPECT_TRUE(postings.empty());

    contract("HT-7", "1001", QDate(2026, 1, 1));
    // Clicking the node reads the list again, which brings in the contract just added. The request
    // below is built from the current row.
    clickNode("$0102");
    clickRow("MSFlexGrid1", rowOf("MSFlexGrid1", StaffCol::StaffNo, "1001"));
    button("comRG")->click();
    ASSERT_EQ(postings.size(), 1u);
    EXPECT_EQ(postings[0].currentPost, QStringLiteral("P-A"));
    button("Command20")->click();
    ASSERT_EQ(contracts.size(), 1u);
    EXPECT_EQ(contracts[0].contractNo, QStringLiteral("HT-7"));
    // The grid shows number and status in one text, "HT-7 履行中[2026-01-01]"; the request must carry
    // the two apart.
    EXPECT_EQ(contracts[0].status, QStringLiteral("履行中[2026-01-01]"));
    EXPECT_EQ(contracts[0].recordId, count(QStringLiteral("SELECT ID FROM 员工档案 WHERE 工号 = '1001'")));
}

TEST_F(BrowserScreenTest, ResignationFromThePanel)
{
    open(Mode::Hr);
    clickNode("$0102");
    clickRow("MSFlexGrid1", rowOf("MSFlexGrid1", StaffCol::StaffNo, "1001"));
    button("Command5")->click();
    EXPECT_FALSE(w<QWidget>("Picture1")->isHidden());
    w<QDateEdit>("DTPicker1")->setDate(QDate(2024, 3, 31));
    w<QComboBox>("Combo1")->setCurrentText(QStringLiteral("辞职"));

    // Answers are used in the order they are queued: Yes to the first question, No to the second.
    // Nothing may be written until both are Yes.
    dialogs().answer(MsgResult::Yes);
    dialogs().answer(MsgResult::No);
    button("Command6")->click();
    EXPECT_TRUE(value("SELECT 离职日期 FROM 员工档案 WHERE 工号 = '1001'").isNull()) << "No to the second question";
    // Both questions name the employee chosen in the list.
    EXPECT_EQ(dialogs().messages().mid(dialogs().messages().size() - 2),
              (QStringList{QStringLiteral("是否要将 1001 张三 在 2024-03-31 做离职处理？"),
                           QStringLiteral("确认是否要将 1001 张三 在 2024-03-31 做离职处理？")}));

    // An activation normally puts the date back to today, but it must not do so while the panel is
    // open, or the user would lose the date he entered.
    form->Form_Activate();  // switching windows keeps what the open panel holds
    EXPECT_EQ(w<QDateEdit>("DTPicker1")->date(), QDate(2024, 3, 31));

    dialogs().answer(MsgResult::Yes);
    dialogs().answer(MsgResult::Yes);
    button("Command6")->click();
    EXPECT_EQ(DateOf(value("SELECT 离职日期 FROM 员工档案 WHERE 工号 = '1001'")), QDate(2024, 3, 31));
    EXPECT_EQ(column("MSFlexGrid1", StaffCol::StaffNo), QStringList{"1002"});
    // 1002 was row 2 and is now numbered 1: removing the resigned employee's row also renumbers
    // the rest.
    EXPECT_EQ(column("MSFlexGrid1", StaffCol::Number), QStringList{"1"});
    EXPECT_TRUE(w<QWidget>("Picture1")->isHidden());

    clickNode("离职人员");
    clickRow("MSFlexGrid1", rowOf("MSFlexGrid1", StaffCol::StaffNo, "1001"));
    button("Command24")->click();
    EXPECT_TRUE(value("SELECT 离职日期 FROM 员工档案 WHERE 工号 = '1001'").isNull());
    // rowOf() returns 0 for a text it does not find, so 0 means that 1001 has left the resigned
    // list.
    EXPECT_EQ(rowOf("MSFlexGrid1", StaffCol::StaffNo, "1001"), 0) << "the list is read again";
}

// A revocation giving back days of a submitted sheet asks, as the writer's own check found it: 否 keeps
// the resignation, 是 revokes it.
TEST_F(BrowserScreenTest, RevocationIntoASubmittedSheetsDaysAsksFirst)
{
    // 2001 left on 2023-06-30, so revoking gives him back the days from 2023-07-01 on. These two
    // inserts put him in attendance group 1 and give that group a sheet for 202307 submitted on
    // 2023-08-02, which covers those days.
    db().exec("INSERT INTO 员工考勤部门设置 (考勤ID, 员工编号, 岗位编号, 岗位情况, 设置日期) VALUES (1, '2001', 'P-R', '主要岗位', ?)",
              {QDate(2023, 1, 1)});
    db().exec("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤年月, 提交日期, 流水号, 按小时) VALUES ('23070001', 1, '202307', ?, 1, 0)",
              {QDateTime(QDate(2023, 8, 2), QTime(9, 0))});
    open(Mode::Hr);
    clickNode("离职人员");
    clickRow("MSFlexGrid1", rowOf("MSFlexGrid1", StaffCol::StaffNo, "2001"));
    dialogs().answer(MsgResult::No);
    button("Command24")->click();
    // Only the start is compared, up to the bracket after the sheet number.
    EXPECT_TRUE(dialogs().lastMessage().startsWith(QStringLiteral("员工2001 退一自2023-07-01起的考勤已在已提交或已审批的考勤表中。\n已提交：23070001（")))
        << dialogs().lastMessage().toStdString();
    EXPECT_EQ(DateOf(value("SELECT 离职日期 FROM 员工档案 WHERE 工号 = '2001'")), QDate(2023, 6, 30)) << "否 keeps it";
    dialogs().answer(MsgResult::Yes);
    button("Command24")->click();
    EXPECT_TRUE(value("SELECT 离职日期 FROM 员工档案 WHERE 工号 = '2001'").isNull());
}

TEST_F(BrowserScreenTest, LinkGivesSelectionAndTakesRowUpdates)
{
    open(Mode::Hr);
    clickNode("$0102");
    StaffBrowserLink* link = StaffBrowser();
    // Other screens reach the browser through this link, which is the open form itself; it becomes
    // null once the form is destroyed, as the end of the test checks.
    ASSERT_EQ(link, form.get());
    EXPECT_EQ(link->rights(), BrowserRights::Hr);
    EXPECT_EQ(link->selectedNode().deptCode, QStringLiteral("0102"));
    EXPECT_EQ(link->selectedNode().text(), QStringLiteral("0102 生产部"));
    const std::optional<StaffRowRef> current = link->currentEmployee();
    ASSERT_TRUE(current);
    // Nobody clicked a row: 1002 is current because a fill ends on its last row.
    EXPECT_EQ(current->staffNo, QStringLiteral("1002"));

    const qint64 added = person("1009", "新员工");
    post("P-N", "0102", "新岗位");
    // The post is held before the link is told, because staffRecordAdded receives only an id and
    // the row has to be complete in the database by then.
    hold("P-N", "1009");
    link->staffRecordAdded(added);
    EXPECT_EQ(column("MSFlexGrid1", StaffCol::StaffNo).last(), QStringLiteral("1009"));
    EXPECT_EQ(link->currentEmployee()->recordId, added);

    db().exec("UPDATE 员工档案 SET 姓名 = '新名字' WHERE ID = ?", {added});
    // Again only the id is passed, so the new name can reach the grid only by being read from the
    // database.
    link->staffRecordChanged(added);
    EXPECT_EQ(column("MSFlexGrid1", StaffCol::Name).last(), QStringLiteral("新名字"));

    // Takes the row out of the grid for this employee and post; after it the list is back to the
    // two original employees.
    link->staffRowRemoved(added, QStringLiteral("P-N"));
    EXPECT_EQ(column("MSFlexGrid1", StaffCol::StaffNo), (QStringList{"1001", "1002"}));
    form.reset();
    EXPECT_EQ(StaffBrowser(), nullptr);
}

TEST_F(BrowserScreenTest, HeaderDoubleClickRenumbersAndRestripes)
{
    open(Mode::Hr);
    w<QCheckBox>("Check1")->click();
    FlexGrid* g = grid("MSFlexGrid1");
    // A wrong number is planted so that the check fails if the double click does not renumber.
    g->setTextMatrix(1, StaffCol::Number, QStringLiteral("x"));
    emit g->DblClick();
    EXPECT_EQ(column("MSFlexGrid1", StaffCol::Number), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(g->cellBackColorAt(1, 1), 0xFFFFFFu);
    EXPECT_EQ(g->cellBackColorAt(2, 16), 0xF8F8F8u);
}

TEST_F(BrowserScreenTest, MenuItemAndRecordScreenAreRegistered)
{
    RegisterStaffScreens();
    EXPECT_TRUE(HasMenuCommand(QStringLiteral("员工档案信息")));
    // SetUp emptied the openers, so a record editor found here was installed by the registration.
    EXPECT_TRUE(static_cast<bool>(BrowserOpeners().recordEditor));
}

TEST_F(BrowserScreenTest, SuperUserOnADatabaseWithoutRightsRows)
{
    // With no rights rows left, the full HR mode can come only from the super user login.
    db().exec(QStringLiteral("DELETE FROM 专项审核权限表"));
    UseSuperUserLogin();
    openForm();
    EXPECT_EQ(Tag(form.get()), QStringLiteral("2"));
    EXPECT_NE(FindNodeByKey(tree(), kUnpostedNodeText), nullptr);
    ASSERT_TRUE(clickNode("$0102"));
    // No message may appear: a refusal, such as the one for departments outside the user's branch,
    // would show up here.
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
    EXPECT_EQ(column("MSFlexGrid1", StaffCol::StaffNo), (QStringList{"1001", "1002"}));
    EXPECT_TRUE(enabled("comAdd"));
    ASSERT_TRUE(clickNode(kUnpostedNodeText));
    EXPECT_TRUE(enabled("comAdd"));
}

TEST_F(BrowserScreenTest, ActivationThroughTheMainWindowsArea)
{
    QMdiArea area;
    area.resize(1024, 700);
    area.show();
    // The area has to be really on screen, as the test depends on window activation.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    SetMainWindowArea(&area);
    logIn("9001", "0101", "P-HR");
    // A plain pointer, not the fixture's form: the sub-window takes the screen over, and closing
    // it must delete both.
    auto* browser = new frm员工档案;
    ShowAsChildWindow(browser);
    // The first showing builds the tree, maximised.
    EXPECT_NE(FindNodeByKey(browser->findChild<QTreeWidget*>(QStringLiteral("TreeView1")), QStringLiteral("$0102")),
              nullptr);
    auto* frame = qobject_cast<QMdiSubWindow*>(browser->parentWidget());
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isMaximized());

    // Away and back: the activation runs again (the resignation date returns to today).
    auto* date = browser->findChild<QDateEdit*>(QStringLiteral("DTPicker1"));
    // A date that cannot be today, so that the check below fails unless the activation has run
    // again.
    date->setDate(QDate(2000, 1, 1));
    auto* other = new QWidget;
    ShowAsChildWindow(other);
    area.setActiveSubWindow(frame);
    EXPECT_EQ(date->date(), today());
    EXPECT_TRUE(frame->isMaximized());

    // 退出 closes the window, frame and all.
    QPointer<QMdiSubWindow> guard = frame;
    browser->findChild<QPushButton*>(QStringLiteral("comClose"))->click();
    // Outside a running event loop, processEvents() does not carry out deleteLater(), so those
    // events are sent explicitly. The second round catches deletions posted while the first was
    // handled. The guard turns null only when the frame is really destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    // The area is a local variable and must be withdrawn before it goes out of scope.
    SetMainWindowArea(nullptr);
}

TEST_F(BrowserScreenTest, ArrowKeysInTheTreeListTheNewNode)
{
    open(Mode::Hr);
    // The Down key moves over visible nodes only, so 0101 and 0102 must be unfolded for one press
    // to lead from one to the other.
    tree()->expandAll();
    ASSERT_TRUE(clickNode("$0101"));
    EXPECT_EQ(column("MSFlexGrid1", StaffCol::StaffNo), (QStringList{"9001"}));
    tree()->setFocus();
    QTest::keyClick(tree(), Qt::Key_Down);
    ASSERT_EQ(NodeKey(tree()->currentItem()), QStringLiteral("$0102"));
    EXPECT_EQ(column("MSFlexGrid1", StaffCol::StaffNo), (QStringList{"1001", "1002"}));

    // Selecting a row's node from the list does not reload it.
    clickNode(kUnpostedNodeText);
    EXPECT_EQ(column("MSFlexGrid1", StaffCol::StaffNo), (QStringList{"3001"}));
}

TEST_F(BrowserScreenTest, CommandsWithoutTheirScreenSaySo)
{
    open(Mode::Hr);
    clickNode("$0102");
    clickRow("MSFlexGrid1", 1);
    for (const char* name : {"comRG", "comLG", "Command1", "Command20", "Command11"}) {
        // Cleared on each pass, so the message of the previous button cannot satisfy the check for
        // this one.
        dialogs().clear();
        button(name)->setEnabled(true);
        button(name)->click();
        EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("该功能尚未提供")) << name;
    }
}

TEST_F(BrowserScreenTest, ExportTitleNamesTheCompanyListWhenTicked)
{
    open(Mode::Hr);
    clickNode("$0102");
    button("Command8")->click();
    auto* excel = DefaultInstance<frmToExcel>();
    EXPECT_EQ(excel->Text1(1)->text(), QStringLiteral("0102 生产部员工名册 "));
    excel->close();
    w<QCheckBox>("Check1")->click();
    button("Command8")->click();
    // Fetched anew after close(), so the test does not depend on the earlier instance having
    // survived.
    excel = DefaultInstance<frmToExcel>();
    EXPECT_EQ(excel->Text1(1)->text(), QStringLiteral("全公司员工名册 "));
    excel->close();
}

TEST_F(BrowserScreenTest, RowsAddedByTheRecordScreen)
{
    open(Mode::Hr);
    clickNode(kUnpostedNodeText);
    const int before = grid("MSFlexGrid1")->Rows();
    const qint64 added = person("3002", "未岗乙");
    form->staffRecordAdded(added);
    FlexGrid* g = grid("MSFlexGrid1");
    const int row = g->Rows() - 1;
    // Before the addition there are two rows, the header and 3001. The new row therefore gets
    // index 2, which equals the old row count.
    ASSERT_EQ(row, before);
    EXPECT_EQ(g->TextMatrix(row, StaffCol::DeptName), QStringLiteral("未入岗人员"));
    // Even rows are shaded RGB(208, 218, 250) over columns 4 to 16.
    ASSERT_EQ(row % 2, 0);
    // Colours are stored with red in the lowest byte: 208 is D0, 218 is DA and 250 is FA, which
    // gives 0xFADAD0. StaffNo, checked below, lies outside the shaded columns.
    EXPECT_EQ(g->cellBackColorAt(row, StaffCol::Name), 0xFADAD0u);
    EXPECT_EQ(g->cellBackColorAt(row, StaffCol::EmergencyPhone), 0xFADAD0u);
    EXPECT_NE(g->cellBackColorAt(row, StaffCol::StaffNo), 0xFADAD0u);
    // Columns widen to show the new texts uncut.
    EXPECT_GE(g->ColWidth(StaffCol::Name), g->textWidthTwips(QStringLiteral("未岗乙")));
}

TEST_F(BrowserScreenTest, OtherTreeFillers)
{
    open(Mode::Hr);
    // There is no WHERE, so all departments get the same start date and the same 序号.
    db().exec(QStringLiteral("UPDATE 职能部门new SET 起始日期 = ?, 序号 = 1"), {QDate(2020, 1, 1)});
    tree()->clear();
    form->部门列表();
    QTreeWidgetItem* section = FindNodeByKey(tree(), QStringLiteral("$01020101"));
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(NodeKey(section->parent()), QStringLiteral("$010201"));
    // Three steps up: 01020101, 010201, 0102, 01.
    EXPECT_EQ(NodeKey(section->parent()->parent()->parent()), QStringLiteral("$01"));
    EXPECT_EQ(FindNodeByKey(tree(), QStringLiteral("$02")), nullptr) << "ended departments are left out";
    // This filler puts the unposted node before the resigned one, the reverse of the tree built on
    // opening.
    EXPECT_EQ(NodeKey(tree()->topLevelItem(tree()->topLevelItemCount() - 2)), kUnpostedNodeText);
    EXPECT_EQ(NodeKey(tree()->topLevelItem(tree()->topLevelItemCount() - 1)), kResignedNodeText);

    tree()->clear();
    // A null parent loads the top level. Lower levels are not read yet: 01 carries a placeholder
    // that makes it expandable, and loading 01 replaces it with 0101, 0102 and 0103.
    form->LoadDepartmentLevel(nullptr);
    QStringList top;
    for (int i = 0; i < tree()->topLevelItemCount(); ++i)
        top << NodeTag(tree()->topLevelItem(i));
    EXPECT_TRUE(top.contains(QStringLiteral("01")));
    EXPECT_TRUE(top.contains(QStringLiteral("9")));
    EXPECT_FALSE(top.contains(QStringLiteral("0101")));
    QTreeWidgetItem* head = tree()->topLevelItem(static_cast<int>(top.indexOf(QStringLiteral("01"))));
    EXPECT_TRUE(FindLoadingPlaceholder(tree(), head, 0));
    form->LoadDepartmentLevel(head);
    EXPECT_FALSE(FindLoadingPlaceholder(tree(), head, 0));
    QStringList children;
    for (int i = 0; i < head->childCount(); ++i)
        children << NodeTag(head->child(i));
    EXPECT_EQ(children.size(), 3);
    EXPECT_TRUE(children.contains(QStringLiteral("0102")));
    // A second expansion adds nothing: the placeholder is gone.
    form->LoadDepartmentLevel(head);
    EXPECT_EQ(head->childCount(), 3);
}

} // namespace

namespace {

// 考勤与薪资 opens the pay set-up for the employee of the current row, under the row's post.
TEST_F(BrowserScreenTest, PaySetupOpensForTheCurrentRow)
{
    // SetUp emptied the openers, so the real one has to be installed here.
    InstallPaySetupOpener();
    open(Mode::Hr);
    clickNode("$0102");
    clickRow("MSFlexGrid1", 1);
    button("Command1")->setEnabled(true);
    button("Command1")->click();
    BrowserOpeners().paySetup = {};
    // Checked before DefaultInstance is called, to show that the button itself loaded the screen.
    ASSERT_TRUE(IsLoaded<frm员工对应工资项目设置>());
    auto* setup = DefaultInstance<frm员工对应工资项目设置>();
    EXPECT_EQ(setup->txtBH->text(), QStringLiteral("1001"));
    EXPECT_FALSE(setup->txtGW->text().isEmpty());
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
    delete setup;
}

} // namespace

namespace {

// The rows the staff grid shows highlighted: its current row and its selected rows (grid rows).
std::set<int> highlightedRows(FlexGrid* g)
{
    std::set<int> rows;
    if (g->currentIndex().isValid())
        rows.insert(g->currentIndex().row() + g->FixedRows());
    for (const QModelIndex& i : g->selectionModel()->selectedIndexes())
        rows.insert(i.row() + g->FixedRows());
    return rows;
}

} // namespace

// A department chosen with the arrow keys: the grid highlights one employee, the one 修改/查看 opens, and
// the tree stays on the department chosen.
TEST_F(BrowserScreenTest, ArrowKeysChooseTheDepartmentAndEditActsOnTheHighlightedEmployee)
{
    std::vector<RecordEditorRequest> requests;
    BrowserOpeners().recordEditor = [&](StaffBrowserLink&, const RecordEditorRequest& r) { requests.push_back(r); };
    // Listed last in 生产部 by a part-time post while his main post is in 人事部.
    post("P-C", "0102", "兼职统计");
    person("1009", "兼职丙");
    hold("P-HR2", "1009");
    // The false makes this a second post beside the main one, so 1009 appears under both 0101 and
    // 0102. As the last row of 0102 he becomes current after the fill, and following his main post
    // would pull the tree back to 0101.
    hold("P-C", "1009", false);
    open(Mode::Hr);
    form->show();
    tree()->expandAll();
    FlexGrid* g = grid("MSFlexGrid1");
    ASSERT_TRUE(clickNode("$0101"));
    // The last employee of the first department is highlighted before the move.
    clickRow("MSFlexGrid1", g->Rows() - 1);
    QApplication::processEvents();
    tree()->setFocus();
    for (const char* key : {"$0102", "$010201", "$01020101"}) {
        QTest::keyClick(tree(), Qt::Key_Down);
        QApplication::processEvents();
        ASSERT_EQ(NodeKey(tree()->currentItem()), QString::fromUtf8(key));
        const std::set<int> shown = highlightedRows(g);
        requests.clear();
        button("Command4")->click();
        // This is the case of 010201, which has no staff of its own: nothing may be highlighted,
        // and the edit button must not open the employee of the list before.
        if (g->Rows() == 1) {
            EXPECT_TRUE(shown.empty()) << key;
            EXPECT_TRUE(requests.empty()) << key;
            continue;
        }
        ASSERT_EQ(shown.size(), 1u) << key;
        EXPECT_EQ(*shown.begin(), g->Row()) << key;
        ASSERT_EQ(requests.size(), 1u) << key;
        EXPECT_EQ(requests[0].staffNo, g->TextMatrix(*shown.begin(), StaffCol::StaffNoKey)) << key;
        // Neither the fill nor the edit may move the tree, otherwise the next Down key would start
        // from the wrong department.
        EXPECT_EQ(NodeKey(tree()->currentItem()), QString::fromUtf8(key));
    }
}
