// The payslip-type screen, the approval desk with its payslip display, and the pay set-up screen, driven
// through their controls offscreen.
#include "payroll_fixture.h"

#include "payroll/ApprovalPayslipView.h"
#include "payroll/PayslipLineColumns.h"
#include "support/PayslipTrailChecks.h"
#include "payroll/screens/PayslipApprovalScreens.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "shell/CurrentUser.h"
#include "shell/screens/TreeHelpers.h"
#include "organisation/screens/DepartmentTreeWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <memory>
#include <tuple>

namespace {

// Builds one payslip item for the layout tests. The third text handed to SetTexts stays empty, and
// flags such as 扣项 are not set here, so a test that needs a deduction sets it afterwards. The
// precision is the unit the layout rounds to: 元, 角 or 分.
PayslipItem Item(const char* code, const char* name, double amount, const char* precision, bool shown = true)
{
    PayslipItem item;
    item.SetTexts(QString::fromUtf8(code), QString::fromUtf8(name), QString(), QString::fromUtf8(precision));
    item.显示项 = shown;
    item.金额 = amount;
    return item;
}

// Builds one payslip line. Each line gets the same 应发金额 of 1234.5, so a group's gross total is
// that amount times its number of lines, and 实发金额 is left unset, which is why the net cells below
// read 0.00. The structure text decides which group the line falls into.
PayslipRow Line(const char* staff, const char* structure, PayslipItemList items)
{
    PayslipRow l;
    l.员工编号 = QString::fromUtf8(staff);
    l.姓名 = QStringLiteral("员工") + l.员工编号;
    l.工资结构 = QString::fromUtf8(structure);
    l.应发金额 = 1234.5;
    l.items = std::move(items);
    return l;
}

// Lays out two lines of structure A and one of structure B. Each structure becomes a block of its
// own with header, lines and total, so the rows run 0 header, 1 and 2 lines, 3 total, 4 header, 5
// line, 6 total. Row numbers in the checks depend on this order.
TEST(ApprovalPayslipLayout, GroupsPlaceAmountsByCodeAndTotalPerGroup)
{
    ApprovalPayslip slip;
    // Items in 序 order, not by code: the approvers' columns still run by code.
    slip.lines = {Line("1", "A", {Item("0002", "津贴", 1234.56, "角"), Item("0001", "基本", 1234.56, "元"),
                                  Item("0003", "餐补", 1234.56, "分")}),
                  Line("2", "A", {Item("0001", "基本", 100, "元"), Item("0003", "餐补", 10.5, "分")}),
                  Line("3", "B", {Item("0009", "辅助", 5, "分", false), Item("0010", "加班", 7, "分")})};
    // Gives the third line a deduction larger than its pay: 5 + 7 - 20 = -8. The auxiliary item of
    // 5 is hidden from the grid but still counts in this sum, since without it the text below
    // would say -13.00.
    slip.lines[2].items.push_back(Item("0011", "扣款", 20, "分"));
    slip.lines[2].items.back().扣项 = true;
    const ApprovalPayslipGrid g = LayOutApprovalPayslip(slip, true);
    // Item columns begin right after the lead columns, and the trailing columns are looked up
    // through Col() because their position shifts with the number of item columns in the grid.
    const int item = kPayslipLeadColumns;  // the first item column
    const int gross = g.Col(PayslipLineColumn::Gross), net = g.Col(PayslipLineColumn::Net);
    ASSERT_EQ(g.cells.size(), 7u);  // header, 2 lines, total, header, line, total
    // The width follows the widest group: A shows three items, B shows two once its auxiliary item
    // is hidden. Both blocks share this width, so the trailing columns stand in the same place in
    // each of them.
    EXPECT_EQ(g.cols, kPayslipLeadColumns + 3 + kPayslipTrailColumns);
    EXPECT_EQ(g.cells[0][item], QStringLiteral("基本"));
    EXPECT_EQ(g.cells[0][gross], QStringLiteral("应发"));
    EXPECT_EQ(g.cells[0][g.Col(PayslipLineColumn::Transfer)], QStringLiteral("划账金额"));
    // The same 1234.56 is shown in three precisions: whole 元 gives 1235, 角 gives 1234.6 and 分
    // gives 1234.56. The columns follow the item codes 0001, 0002, 0003 although the line lists
    // 0002 first.
    EXPECT_EQ(g.cells[1][item], "1235");
    EXPECT_EQ(g.cells[1][item + 1], "1234.6");
    EXPECT_EQ(g.cells[1][item + 2], "1234.56");
    EXPECT_EQ(g.cells[2][item + 1], "") << "the line lacks the item: nothing under its column";
    EXPECT_EQ(g.cells[2][item + 2], "10.50") << "placed by code, not by position";
    EXPECT_EQ(g.cells[1][gross], "1234.50") << "pay totals to the 分";
    EXPECT_EQ(g.cells[1][net], "0.00");
    EXPECT_EQ(g.cells[1][g.Col(PayslipLineColumn::Card)], "0.00");
    EXPECT_EQ(g.cells[3][1], kTotalRowText);
    // The total adds the rounded amounts that the column shows, 1235 + 100 = 1335.00. Adding the
    // stored amounts would give 1334.56 and the column would not add up for its reader. In the
    // third item column 1234.56 + 10.50 makes 1245.06.
    EXPECT_EQ(g.cells[3][item], "1335.00");
    EXPECT_EQ(g.cells[3][item + 2], "1245.06");
    // Two lines of group A at 1234.5 each make 2469.00; the line of group B does not count here.
    EXPECT_EQ(g.cells[3][gross], "2469.00");
    EXPECT_EQ(g.cells[4][item], QStringLiteral("加班")) << "the second group's own header, auxiliary item hidden";
    EXPECT_EQ(g.cells[5][item], "7.00");
    EXPECT_EQ(g.cells[6][item], "7.00") << "totals per group";
    EXPECT_EQ(g.cells[5][0], "3");
    // The third line's items sum below 0: its 实发 cell is marked and the approver told why.
    ASSERT_EQ(g.negativeNetCells.size(), 1u);
    // The marked cell is given as row and column of the finished grid, so it is row 5, the line
    // below the second header, and not index 2 of the slip's lines.
    EXPECT_EQ(g.negativeNetCells[0], std::make_pair(5, net));
    EXPECT_EQ(g.negativeNetTexts, QStringList{QStringLiteral("3 员工3：实发金额为负（-8.00），已按0计")});
    EXPECT_EQ(LayOutApprovalPayslip(slip, false).cells[4][item], QStringLiteral("辅助")) << "unticked shows every item";
}

// Fixture for the screens: a small organisation in the test database with department D2 below D1,
// one post in each and one holder per post. The tests add payslip types, paths and payslips to it
// and then drive a form through its widgets.
class PayslipScreensTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        dept("D1", QStringLiteral("财务部"));
        dept("D2", QStringLiteral("总经办"));
        // D2 hangs below D1 from here on. The scope test relies on it, as ticking D1 must tick D2
        // with it.
        db().exec("INSERT INTO 上级部门new (职能部门编号, 上级部门编号, 起始日期) VALUES ('D2', 'D1', '2020-01-01')");
        db().exec("INSERT INTO 职能部门类别 (部门类别代号, 部门类别名称, 起始日期) VALUES ('K1', '职能', '2020-01-01')");
        db().exec("UPDATE 职能部门new SET 职能部门类别代号 = 'K1'");
        post("P1", "D1");
        post("P2", "D2");
        employee("E1", QStringLiteral("张三"));
        employee("E2", QStringLiteral("李四"));
        holding("P1", "E1");
        holding("P2", "E2");
    }
    // The logged-in user is kept outside the fixture object, so it is cleared here; otherwise the
    // next test would start as the user of this one.
    void TearDown() override
    {
        ClearCurrentUser();
        PayrollTest::TearDown();
    }
    // Logs in E1 with a chosen department and post. The desk offers payslips by the post whose
    // turn it is, so the tests vary these two values and keep the person the same. The strings go
    // by position, with the department third and the post fifth.
    void login(const QString& dept, const QString& post)
    {
        SetCurrentUserStrings({QStringLiteral("E1"), QStringLiteral("张三"), dept, QString(), post, QString()});
    }
};

TEST_F(PayslipScreensTest, TypesAddedEndedAndNeverDeleted)
{
    auto form = std::make_unique<frm工资单类别设置>();
    // The form is not shown in this test, so its activation handler is called by hand; it loads
    // the list and sets the buttons. Without it the checks would meet a form that has not read the
    // database.
    form->Form_Activate();
    EXPECT_EQ(form->Command1->text(), QStringLiteral("取消")) << "no type yet: new entry at once";
    EXPECT_FALSE(form->Text1->isReadOnly());
    form->Text1->setText("A01");
    form->Text2->setText(QStringLiteral("管理人员工资"));
    form->Command2->click();
    EXPECT_EQ(form->MSFlexGrid1->Rows(), 2);
    EXPECT_TRUE(form->Text1->isReadOnly());
    EXPECT_TRUE(db().scalar("SELECT 说明 FROM 工资单类型 WHERE 类型编号 = 'A01'").isNull()) << "empty description";

    // The second argument ends this type, so it is missing from the grid, which stays at two rows.
    // Its code is still taken, though, and entering B01 again must be refused.
    type("B01", QDate(2024, 1, 1));
    form->Command1->click();
    form->Text1->setText("B01");
    form->Text2->setText("x");
    form->Command2->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("B01类型编号已经存在，请输入新的编号"));
    EXPECT_EQ(form->MSFlexGrid1->Rows(), 2);
    // After the refusal the form is still in new entry and keeps the name typed before, so
    // correcting the code alone is enough to save.
    form->Text1->setText("C01");
    form->Command2->click();
    ASSERT_EQ(form->MSFlexGrid1->Rows(), 3);

    // Setting the row in code does not count as a click, so the signal is sent by hand. The form
    // then loads the row into its text boxes, and the buttons act on that type.
    form->MSFlexGrid1->setRow(1);
    emit form->MSFlexGrid1->Click();
    EXPECT_EQ(form->Text1->text(), "A01");
    // Answers are queued before the button is pressed, because the dialog is opened and answered
    // within click(). The deletion is refused even after 是, and the row stays in the table, as the
    // ending that follows shows.
    dialogs().answer(MsgResult::Yes);
    form->Command4->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("A01工资单类型已经被使用，不能被删除，但您可以终止它"));
    dialogs().answer(MsgResult::Yes);
    form->Command3->click();
    EXPECT_EQ(dialogs().messages().last(), QStringLiteral("是否要终止A01工资单类型？"));
    EXPECT_FALSE(db().scalar("SELECT 终止日期 FROM 工资单类型 WHERE 类型编号 = 'A01'").isNull());
    // Ending A01 takes it off the grid. C01 moves up to row 1 and is numbered 1 again, so neither
    // a gap in the numbers nor a selected type is left behind.
    ASSERT_EQ(form->MSFlexGrid1->Rows(), 2);
    EXPECT_EQ(form->MSFlexGrid1->TextMatrix(1, 0), "1");
    EXPECT_EQ(form->MSFlexGrid1->TextMatrix(1, 1), "C01");
    EXPECT_TRUE(form->Text1->text().isEmpty()) << "the ended type's boxes are cleared";
    EXPECT_FALSE(form->Command2->isEnabled());
    EXPECT_FALSE(form->Command3->isEnabled());

    // Ended meanwhile on another workstation: ending again says so.
    form->MSFlexGrid1->setRow(1);
    emit form->MSFlexGrid1->Click();
    // The row is changed behind the form's back while its grid still shows C01 as running. The
    // form has to ask the database at the moment of ending and cannot go by what it loaded.
    db().exec("UPDATE 工资单类型 SET 终止日期 = '2024-05-01' WHERE 类型编号 = 'C01'");
    dialogs().answer(MsgResult::Yes);
    form->Command3->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("C01工资单类型已经被终止！"));
}

TEST_F(PayslipScreensTest, ScopeBelongsToTheTypeItWasOpenedFor)
{
    type("A");
    type("B");
    // D9 is not a department of the fixture and stands for one that has since been abolished.
    // 未入岗员工 is stored in the same column as a department code although it names a group of staff,
    // so the panel must tick both kinds.
    db().exec("INSERT INTO 工资单类型对应部门范围 (工资单类型, 部门编号) VALUES ('A', 'D9'), ('A', '未入岗员工')");
    auto form = std::make_unique<frm工资单类别设置>();
    form->Form_Activate();
    form->MSFlexGrid1->setRow(1);
    emit form->MSFlexGrid1->Click();
    form->Command21->click();
    // The form is never shown here, so isVisible() would be false for each child. isHidden() tells
    // whether the panel itself was hidden, which is what the button changes.
    ASSERT_FALSE(form->Picture3->isHidden());
    QStringList ticked;
    QTreeWidgetItemIterator it(form->TreeView2);
    for (; *it; ++it)
        if ((*it)->checkState(0) == Qt::Checked)
            ticked << (*it)->text(0);
    EXPECT_EQ(ticked, (QStringList{QStringLiteral("未入岗员工"), QStringLiteral("D9 （已撤销）")})) << "the orphan is shown";

    // Ticking D1 ticks its subtree; the ticks are saved for A even after B was chosen.
    QTreeWidgetItem* d1 = FindDepartmentNode(form->TreeView2, "D1");
    d1->setCheckState(0, Qt::Checked);
    EXPECT_EQ(FindDepartmentNode(form->TreeView2, "D2")->checkState(0), Qt::Checked);
    form->Check1->click();
    // Another type is chosen while the panel is still open. The save must go to the type the panel
    // was opened for; if it took the current row, B would receive A's departments, which the last
    // check rules out.
    form->MSFlexGrid1->setRow(2);
    emit form->MSFlexGrid1->Click();
    form->Command22->click();
    const PayslipTypeScope a = ReadPayslipTypeScope(db(), "A");
    // The ticks kept from before are saved along with the new ones: D9 and 未入岗员工 remain although
    // neither lies below D1. Dropping entries without a department of their own would silently
    // narrow the type's scope.
    EXPECT_EQ(a.departments, (QStringList{"D1", "D2", QStringLiteral("未入岗员工"), "D9"}));
    EXPECT_EQ(a.staffCategories, (QStringList{"01", "02"}));
    EXPECT_TRUE(ReadPayslipTypeScope(db(), "B").departments.isEmpty());
}

TEST_F(PayslipScreensTest, ClerksAndPathThroughThePanels)
{
    type("A");
    auto form = std::make_unique<frm工资单类别设置>();
    form->Form_Activate();
    form->MSFlexGrid1->setRow(1);
    emit form->MSFlexGrid1->Click();
    EXPECT_EQ(form->Command10->text(), QStringLiteral("取消添加")) << "an empty path: adding at once";

    // A clerk: department picker, post picker, save.
    form->Command5->click();
    form->Command12->click();
    form->TreeView1->setCurrentItem(FindDepartmentNode(form->TreeView1, "D1"));
    form->Command16->click();
    form->Command13->click();
    // The list holds the posts of the chosen department alone: P2 belongs to D2, which lies below
    // D1, and is not offered.
    ASSERT_EQ(form->List1->count(), 1);
    EXPECT_EQ(form->List1->item(0)->text(), QStringLiteral("P1 P1岗(E1 张三)"));
    form->List1->setCurrentRow(0);
    form->Command18->click();
    form->Command6->click();
    ASSERT_EQ(form->MSFlexGrid3->Rows(), 2);
    EXPECT_EQ(form->MSFlexGrid3->TextMatrix(1, 2), QStringLiteral("张三"));

    // Two steps through the path panel, then the second moved up.
    for (const char* dept : {"D1", "D2"}) {
        // With an empty path the form is already adding, and the same button would cancel. In the
        // first round the press is therefore skipped; after the first step is saved the button
        // reads 添加环节 again and has to be pressed.
        if (form->Command10->text() == QStringLiteral("添加环节"))
            form->Command10->click();
        form->Command14->click();
        form->TreeView1->setCurrentItem(FindDepartmentNode(form->TreeView1, dept));
        form->Command16->click();
        form->Command15->click();
        form->List1->setCurrentRow(0);
        form->Command18->click();
        form->Command9->click();
    }
    auto steps = PayrollPathSteps(db(), "A");
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1].postCode, "P2");
    form->MSFlexGrid2->setRow(2);
    emit form->MSFlexGrid2->Click();
    // Moving step 2 up swaps it with step 1, so P2 comes first. The steps are read from the
    // database again, because the move must be stored and not just shown in the grid.
    form->Command11[0]->click();
    steps = PayrollPathSteps(db(), "A");
    EXPECT_EQ(steps[0].postCode, "P2");
    EXPECT_EQ(form->MSFlexGrid2->Row(), 1) << "the selection follows the moved step";
    dialogs().answer(MsgResult::Yes);
    // The selection went to row 1 with P2, so this removes the first step. The step that is left
    // had number 2 and must become 1, as the path is worked through by its numbers.
    form->Command8->click();
    EXPECT_EQ(PayrollPathSteps(db(), "A").size(), 1u);
    EXPECT_EQ(PayrollPathSteps(db(), "A")[0].number, 1);
}

// The pickers and the scope panel by keys: each takes the focus when shown, an arrow only moves, Esc closes
// it onto the button that opened it, Enter on an item takes it as 确定 does and the keys are back on the
// button, not on 退出 or beyond.
TEST_F(PayslipScreensTest, PickersAndTheScopePanelByKeys)
{
    type("A");
    auto form = std::make_unique<frm工资单类别设置>();
    form->resize(1280, 1024);
    form->show();
    form->activateWindow();
    // Qt gives the keyboard focus to a widget of the active window, and focusWidget() would not
    // name the expected widget before that. The test therefore shows the form and waits, unlike
    // those that drive it hidden.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form.get(); }));
    form->Form_Activate();
    form->MSFlexGrid1->setRow(1);
    emit form->MSFlexGrid1->Click();
    form->Command5->click();
    const auto within = [](const QWidget* panel) { return panel->isAncestorOf(QApplication::focusWidget()); };
    // Runs one picker twice: first opened, moved in and left by Esc, then opened again and taken
    // by Enter. The box must keep its text the first time and take the current item the second. A
    // failed ASSERT here leaves the lambda but not the test.
    const auto byKeys = [&](QPushButton* opener, QWidget* panel, QAbstractItemView* view, QLineEdit* box,
                            const std::function<QString()>& taken) {
        const QString before = box->text();
        opener->setFocus(Qt::TabFocusReason);
        QTest::keyClick(opener, Qt::Key_Return);
        ASSERT_TRUE(panel->isVisible()) << opener->objectName().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), view) << "opened without the focus in its list";
        QTest::keyClick(view, Qt::Key_Down);
        EXPECT_TRUE(panel->isVisible()) << "an arrow closed it";
        QTest::keyClick(view, Qt::Key_Escape);
        EXPECT_FALSE(panel->isVisible()) << "Esc left it open";
        EXPECT_EQ(QApplication::focusWidget(), opener);
        EXPECT_EQ(box->text(), before) << "Esc took an item";
        QTest::keyClick(opener, Qt::Key_Return);
        ASSERT_TRUE(within(panel));
        ASSERT_TRUE(view->currentIndex().isValid()) << "the focus shows no item";
        // The expected text is read before Enter, while the picker still stands on its item.
        // Afterwards the list may have been closed or refilled.
        const QString expected = taken();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(box->text(), expected);
        EXPECT_EQ(QApplication::focusWidget(), opener);
    };
    // The department goes first because the post picker lists the posts of the department chosen
    // here.
    byKeys(form->Command12, form->Picture1, form->TreeView1, form->Text4, [&] { return form->TreeView1->currentItem()->text(0); });
    // The list shows a post with its holder, such as "P1 P1岗(E1 张三)", while the box takes the part
    // before the bracket, "P1 P1岗".
    byKeys(form->Command13, form->Picture2, form->List1, form->Text5,
           [&] { return form->List1->currentItem()->text().section(u'(', 0, 0); });

    form->Command21->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->Command21, Qt::Key_Return);
    ASSERT_TRUE(form->Picture3->isVisible());
    EXPECT_TRUE(within(form->Picture3));
    // Tab goes round the panel's own controls first.
    QWidget* first = QApplication::focusWidget();
    // The loop is bounded so that a Tab that never reaches Command23 fails in the check below
    // instead of hanging the test. On the way each stop must lie inside the panel.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(within(form->Picture3)) << i;
        if (QApplication::focusWidget() == form->Command23)
            break;
    }
    EXPECT_EQ(QApplication::focusWidget(), form->Command23);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(form->Picture3->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form->Command21);
    EXPECT_NE(first, nullptr);
}

// The approvers' grid takes its trailing columns from the line's column table: headings, widths, code
// columns and each line's texts.
TEST_F(PayslipScreensTest, DeskTrailingColumnsFollowTheLineTable)
{
    type("A");
    pathStep("A", 1, "D1", "P1");
    slip("S1", "A");
    for (int i = 0; i < 2; ++i) {
        // Two lines with different amounts in each trailing column, so that two swapped columns
        // cannot pass unnoticed: the first line has 1000.5, 900.25, 300 and 200 where the second
        // has 1001.5, 901.25, 301 and 201. The column name at the end tells insert() which key to
        // return.
        const qint64 line = db().insert("INSERT INTO 工资单明细 (工资单编号, 工资结构, 对应ID, 部门编号, 岗位编号, 员工编号, 姓名, 应发金额, "
                                        "实发金额, 入卡金额, 实际入卡金额, 卡号, 单位名称, 对方账号, 划账金额) "
                                        "VALUES ('S1', 'JG1 结构', ?, 'D1', 'P1', ?, ?, ?, ?, ?, ?, ?, '代理', '0123', ?)",
                                        {i + 1, QStringLiteral("E%1").arg(i), QStringLiteral("员工%1").arg(i), 1000.5 + i, 900.25 + i,
                                         300 + i, 200 + i, QStringLiteral("0622200%1").arg(i), 10 + i},
                                        QStringLiteral("明细ID"));
        db().exec("INSERT INTO 工资单项目明细 (明细ID, 工资单编号, 工资项目编号, 工资项目名称, 金额, 显示项, 计税项, 扣项, 应发项, 参数项, 精度, 序) "
                  "VALUES (?, 'S1', '0001', '基本', 1000.5, 1, 0, 0, 1, 0, '分', 0)",
                  {line});
    }
    // Submitting opens the first step of the path, which is D1 and P1. The login on the next line
    // has to match that post, or the desk's tree would stay empty.
    SubmitPayslipForApproval(db(), "S1", QDate(2024, 5, 16));
    login("D1", "P1");
    auto form = std::make_unique<frm工资单审批>();
    form->Form_Activate();
    ASSERT_EQ(form->TreeView1->topLevelItemCount(), 1);
    form->TreeView1->setCurrentItem(form->TreeView1->topLevelItem(0));
    // Making an item current does not send itemClicked, and the desk loads a payslip on that
    // signal, so it is sent by hand.
    emit form->TreeView1->itemClicked(form->TreeView1->topLevelItem(0), 0);
    const FlexGrid& g = *form->MSFlexGrid1;
    const auto trail = PayslipTrailFields();
    // Both lines carry the same single item, so there is one item column and the trailing ones
    // start right after it.
    const int first = kPayslipLeadColumns + 1;
    ExpectTrailColumnsOfTheTable(g, first);
    ASSERT_EQ(g.Rows(), 4);
    const StoredPayslip stored = LoadStoredPayslip(db(), "S1");
    for (size_t k = 0; k < trail.size(); ++k) {
        const PayslipLineField& f = *trail[k];
        const int c = first + static_cast<int>(k);
        // A grid row finds its stored line through RowData, which holds the line's index, so the
        // comparison does not depend on the order in which the grid lists the lines.
        for (int r = 1; r <= 2; ++r)
            EXPECT_EQ(g.TextMatrix(r, c), f.Text(stored.rows[static_cast<size_t>(g.RowData(r))])) << f.Column().toStdString();
        // Columns that can be summed show their total in row 3, to two decimals; for 应发金额 that is
        // 1000.5 + 1001.5 = 2002.00.
        if (f.summed) {
            EXPECT_EQ(g.TextMatrix(3, c), FixedText(f.amount(stored.rows[0]) + f.amount(stored.rows[1]), 2)) << f.Column().toStdString();
        }
    }
}

// At 1024 x 768 the in-box shows each payslip's whole text: the list widens to its texts.
TEST_F(PayslipScreensTest, DeskListShowsWholeTexts)
{
    type("A");
    db().exec("UPDATE 工资单类型 SET 类型名称 = '全体员工月度工资及津贴补贴' WHERE 类型编号 = 'A'");
    pathStep("A", 1, "D1", "P1");
    slip("GZ202405001", "A");
    SubmitPayslipForApproval(db(), "GZ202405001", QDate(2024, 5, 16));
    login("D1", "P1");
    auto form = std::make_unique<frm工资单审批>();
    form->resize(1000, 700);
    form->show();
    form->Form_Activate();
    // Layout and column widths are settled by queued events, so these are handled before anything
    // is measured.
    QApplication::processEvents();
    QTreeWidget* tree = form->TreeView1;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* item = tree->topLevelItem(0);
    EXPECT_TRUE(item->text(0).startsWith(QStringLiteral("全体员工月度工资及津贴补贴 GZ202405001")));
    // The right edge of the text is where the item begins, indentation included, plus the width of
    // its text in the tree's font. It has to fit into the viewport, since a wide column alone
    // could still be cut off by a narrow list.
    const int textRight = tree->visualItemRect(item).left() + tree->fontMetrics().horizontalAdvance(item->text(0));
    EXPECT_LE(textRight, tree->viewport()->width()) << "the text is cut";
    EXPECT_GE(tree->columnWidth(0), tree->fontMetrics().horizontalAdvance(item->text(0)));
}

TEST_F(PayslipScreensTest, DeskShowsDecidesAndSorts)
{
    type("A");
    pathStep("A", 1, "D1", "P1");
    pathStep("A", 2, "D2", "P2");
    slip("S1", "A");
    db().exec("UPDATE 工资单 SET 说明 = '五月工资' WHERE 工资单编号 = 'S1'");
    // Three lines with falling gross pay, 300, 200 and 100, and rising first items, 10, 20 and 30.
    // The second item has 显示项 0, so it gets a column only after Check1 is unticked.
    for (int i = 0; i < 3; ++i) {
        const qint64 line = db().insert("INSERT INTO 工资单明细 (工资单编号, 工资结构, 对应ID, 部门编号, 岗位编号, 员工编号, 姓名, 应发金额) "
                                        "VALUES ('S1', 'JG1 结构', ?, 'D1', 'P1', ?, ?, ?)",
                                        {i + 1, QStringLiteral("E%1").arg(i), QStringLiteral("员工%1").arg(i), 100 * (3 - i)},
                                        QStringLiteral("明细ID"));
        db().exec("INSERT INTO 工资单项目明细 (明细ID, 工资单编号, 工资项目编号, 工资项目名称, 金额, 显示项, 计税项, 扣项, 应发项, 参数项, 精度, 序) "
                  "VALUES (?, 'S1', '0001', '基本', ?, 1, 0, 0, 1, 0, '分', 0), (?, 'S1', '0002', '辅助', 1, 0, 0, 0, 0, 0, '分', 1)",
                  {line, 10 * (i + 1), line});
    }
    SubmitPayslipForApproval(db(), "S1", QDate(2024, 5, 16));
    login("D1", "P1");
    auto form = std::make_unique<frm工资单审批>();
    form->Form_Activate();
    ASSERT_EQ(form->TreeView1->topLevelItemCount(), 1);
    EXPECT_FALSE(form->Command1->isEnabled()) << "the buttons wait for a payslip";
    form->TreeView1->setCurrentItem(form->TreeView1->topLevelItem(0));
    emit form->TreeView1->itemClicked(form->TreeView1->topLevelItem(0), 0);
    EXPECT_TRUE(form->Command1->isEnabled());
    EXPECT_EQ(form->Text2->toPlainText(), QStringLiteral("五月工资"));
    FlexGrid* g = form->MSFlexGrid1;
    ASSERT_EQ(g->Rows(), 5);
    EXPECT_EQ(g->Cols(), kPayslipLeadColumns + 1 + kPayslipTrailColumns) << "Check1 hides the auxiliary item";
    EXPECT_EQ(g->TextMatrix(4, 1), kTotalRowText);
    form->Check1->setChecked(false);
    EXPECT_EQ(g->Cols(), kPayslipLeadColumns + 2 + kPayslipTrailColumns);
    EXPECT_EQ(form->MSFlexGrid2->Rows(), 2);

    // The search marks the first row whose name holds the text, and unmarks the row marked before.
    form->Text22->setText(QStringLiteral("员工2"));
    form->Label5->click();
    EXPECT_EQ(g->TextMatrix(3, 0), ">");
    form->Text22->setText(QStringLiteral("员工0"));
    form->Label5->click();
    EXPECT_EQ(g->TextMatrix(3, 0), "3") << "the earlier mark is put back";

    // Refusing needs an opinion; agreeing moves the payslip on.
    dialogs().answer(MsgResult::Yes);
    // Command2 refuses the payslip, and with an empty opinion it stops at the message. The payslip
    // stays chosen, as the heading checked below still names S1.
    form->Command2->click();
    EXPECT_EQ(dialogs().lastMessage(), kOpinionRequiredMessage);
    dialogs().answer(MsgResult::Yes);
    EXPECT_TRUE(form->Label1_0->text().contains(QStringLiteral("S1")));
    form->Command1->click();
    EXPECT_EQ(form->TreeView1->topLevelItemCount(), 0);
    EXPECT_FALSE(form->Command1->isEnabled());
    // Agreeing closes step 1 and opens step 2. That one belongs to P2 in D2, so the payslip leaves
    // this user's list and the buttons are disabled again.
    EXPECT_EQ(steps("S1"), std::vector<int>({1, 2}));
    EXPECT_EQ(form->Label1_0->text(), QStringLiteral("工资单：")) << "the decided payslip is no longer named";
}

TEST_F(PayslipScreensTest, DeskMarksTheLinesWhoseItemsSumBelowZero)
{
    type("A");
    slip("S1", "A");
    struct Case {
        const char* staff;
        std::vector<std::tuple<const char*, double, int, int>> items;  // code, amount, 扣项, 参数项
        bool marked;
    };
    // The net is recomputed from the items: deductions are subtracted and parameter items are left
    // out. E0 has 2400 - 160 - 3000 = -760. E1 comes to 0, which is not negative. E2 would be at
    // -400 if its parameter item counted, but stays at 100.
    const std::vector<Case> cases = {
        {"E0", {{"0001", 2400, 0, 0}, {"0002", 160, 1, 0}, {"0003", 3000, 1, 0}}, true},  // net -760, paid 0
        {"E1", {{"0001", 100, 0, 0}, {"0003", 100, 1, 0}}, false},                         // exactly 0
        {"E2", {{"0001", 100, 0, 0}, {"0009", 500, 1, 1}}, false},                         // a parameter item
    };
    for (const Case& c : cases) {
        const qint64 line = db().insert("INSERT INTO 工资单明细 (工资单编号, 工资结构, 部门编号, 岗位编号, 员工编号, 姓名, 实发金额) "
                                        "VALUES ('S1', 'X', 'D1', 'P1', ?, ?, 0)",
                                        {c.staff, QStringLiteral("员工") + c.staff}, QStringLiteral("明细ID"));
        int seq = 0;
        for (const auto& [code, amount, deduction, parameter] : c.items)
            db().exec("INSERT INTO 工资单项目明细 (明细ID, 工资单编号, 工资项目编号, 工资项目名称, 金额, 显示项, 计税项, 扣项, 应发项, 参数项, 精度, 序) "
                      "VALUES (?, 'S1', ?, ?, ?, 1, 0, ?, 1, ?, '分', ?)",
                      {line, code, code, amount, deduction, parameter, seq++});
    }
    // The approval step is written straight into the table, so this test needs no path and no
    // submission; the department and post must match the login that follows.
    db().exec("INSERT INTO 工资单审批 (工资单编号, 审批环节, 部门编号, 岗位编号) VALUES ('S1', 1, 'D1', 'P1')");
    login("D1", "P1");
    auto form = std::make_unique<frm工资单审批>();
    form->Form_Activate();
    emit form->TreeView1->itemClicked(form->TreeView1->topLevelItem(0), 0);
    FlexGrid* g = form->MSFlexGrid1;
    ASSERT_EQ(g->Rows(), 5);
    // Looks for the net column by its heading, from the right, so the test does not depend on how
    // many columns follow it. The search stops at column 0 and the check after it catches a
    // missing heading.
    int netCol = g->Cols() - 1;
    while (netCol > 0 && g->TextMatrix(0, netCol) != QStringLiteral("实发"))
        --netCol;
    ASSERT_EQ(g->TextMatrix(0, netCol), QStringLiteral("实发"));
    for (size_t i = 0; i < cases.size(); ++i) {
        const int row = int(i) + 1;
        EXPECT_EQ(g->TextMatrix(row, netCol), "0.00") << cases[i].staff << ": nothing negative is paid";
        EXPECT_EQ(g->cellBackColorAt(row, netCol) == 0x8080FF, cases[i].marked) << cases[i].staff;
    }
    // The heading gives the number of marked lines, and the tooltip names them with the sum that
    // was raised to 0.
    EXPECT_TRUE(form->Label1_0->text().contains(QStringLiteral("1人实发金额为负，已按0计"))) << form->Label1_0->text().toStdString();
    EXPECT_EQ(form->Label1_0->toolTip(), QStringLiteral("E0 员工E0：实发金额为负（-760.00），已按0计"));
}

TEST_F(PayslipScreensTest, DeskExportWithoutAPayslipSaysSo)
{
    login("D1", "P1");
    auto form = std::make_unique<frm工资单审批>();
    form->Form_Activate();
    ASSERT_TRUE(form->Command4->isEnabled());
    // Messages from opening the desk are dropped, so the comparison below sees just what the
    // export button said.
    dialogs().clear();
    form->Command4->click();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("请先选择工资单")});
}

TEST_F(PayslipScreensTest, DeskSortKeepsTheTotalRowLast)
{
    type("A");
    slip("S1", "A");
    auto form = std::make_unique<frm工资单审批>();
    for (int i = 0; i < 3; ++i) {
        const qint64 line = db().insert("INSERT INTO 工资单明细 (工资单编号, 工资结构, 部门编号, 岗位编号, 员工编号, 姓名) "
                                        "VALUES ('S1', 'X', 'D1', 'P1', ?, ?)",
                                        {QStringLiteral("E%1").arg(i), QStringLiteral("员工%1").arg(i)}, QStringLiteral("明细ID"));
        db().exec("INSERT INTO 工资单项目明细 (明细ID, 工资单编号, 工资项目编号, 工资项目名称, 金额, 显示项, 计税项, 扣项, 应发项, 参数项, 精度, 序) "
                  "VALUES (?, 'S1', '0001', '基本', ?, 1, 0, 0, 1, 0, '分', 0)",
                  {line, 30 - 10 * i});
    }
    db().exec("INSERT INTO 工资单审批 (工资单编号, 审批环节, 部门编号, 岗位编号) VALUES ('S1', 1, 'D1', 'P1')");
    login("D1", "P1");
    form->Form_Activate();
    emit form->TreeView1->itemClicked(form->TreeView1->topLevelItem(0), 0);
    FlexGrid* g = form->MSFlexGrid1;
    ASSERT_EQ(g->Rows(), 5);
    // Spoils the number of row 2 on purpose. Sorting numbers the lines again, so the "2" found
    // afterwards proves that the double click did its work and did not leave the grid untouched.
    g->setTextMatrix(2, 0, "x");
    emit g->DblClick();
    EXPECT_EQ(g->Rows(), 5);
    EXPECT_EQ(g->TextMatrix(4, 1), kTotalRowText) << "合计 stays last";
    // The items are 30, 20 and 10, so the total is 60.00. Had the total row been sorted among the
    // lines, this cell would hold one line's amount.
    EXPECT_EQ(g->TextMatrix(4, 5), "60.00");
    EXPECT_EQ(g->TextMatrix(2, 0), "2") << "numbered again";
}

TEST_F(PayslipScreensTest, PaySetupFromSelectionToSave)
{
    type("T1");
    scope("T1", "D1", "C1", "01");
    unit("U1", "D1");
    db().exec("INSERT INTO 工资项目 (项目编号, 项目名称, 合同约定项) VALUES ('0001', '小计工资', 1), ('0002', '基本工资', 1), "
              "('0003', '附加工资', 1), ('0004', '工龄工资', 1), ('0005', '岗位（职务）工资', 1), ('0006', '奖金', 1), "
              "('0007', '合计工资', 1), ('0008', '扣款', 0)");
    const qint64 structure = db().insert("INSERT INTO 工资结构 (结构编号, 结构名称) VALUES ('JG1', '标准')");
    int order = 0;
    for (const char* code : {"0001", "0002", "0003", "0004", "0005", "0006", "0007", "0008"})
        db().exec("INSERT INTO 工资结构明细 (结构ID, 项目编号, 项目名称, 顺序, 金额) "
                  "SELECT ?, 项目编号, 项目名称, ?, 0 FROM 工资项目 WHERE 项目编号 = ?",
                  {structure, ++order, QString::fromUtf8(code)});
    // An earlier membership of E1 in another type, ended in 2021 but still flagged 计税. The save
    // asks about tax because of it, so the question goes by the flag and not by whether that
    // membership is still running.
    db().exec("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期, 计税, 终止日期) "
              "VALUES ('T0', 'D9', 'P9', 'E1', '2020-01-01', 1, '2021-01-01')");
    UseSuperUserLogin();

    auto form = std::make_unique<frm员工对应工资项目设置>();
    form->findChild<QLineEdit*>(QStringLiteral("txtKH"))->setText("left over");
    form->openFor({"E1", QStringLiteral("张三"), QStringLiteral("财务部"), QStringLiteral("P1岗"), "P1", QStringLiteral("管理"),
                   QStringLiteral("正式工")});
    EXPECT_TRUE(form->findChild<QLineEdit*>(QStringLiteral("txtKH"))->text().isEmpty()) << "every field cleared for the employee";
    EXPECT_EQ(form->Combo2->currentText(), QStringLiteral("T1 T1工资"));
    EXPECT_TRUE(form->Command4->isEnabled());
    form->Command4->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择工资结构"));

    form->Combo1->setCurrentIndex(0);
    // setCurrentIndex() does not send activated, which Qt reserves for a choice by the user, and
    // the item grid is filled on that signal.
    emit form->Combo1->activated(0);
    ASSERT_EQ(form->MSFlexGrid1->Cols(), 8) << "the seven agreed items";
    const std::pair<int, const char*> typed[] = {{1, "5000"}, {2, "2000"}, {3, "300"}, {4, "100"}};
    for (const auto& [col, amount] : typed) {
        // Clicking an amount cell lays Text1 over it, and Return writes the text back into the
        // cell. Row 2 is the row that takes the amounts.
        form->MSFlexGrid1->setRow(2);
        form->MSFlexGrid1->setCol(col);
        emit form->MSFlexGrid1->Click();
        ASSERT_TRUE(form->Text1->isVisibleTo(form.get()));
        form->Text1->setText(QString::fromUtf8(amount));
        emit form->Text1->returnPressed();
    }
    // Works out the rest from the four typed amounts. 5000 - 2000 = 3000 is split into 2100 and
    // 900, seven parts to three, and the total is 5000 + 300 + 100 = 5400.
    form->Label2->click();
    EXPECT_EQ(form->MSFlexGrid1->TextMatrix(2, 5), "2100.00");
    EXPECT_EQ(form->MSFlexGrid1->TextMatrix(2, 6), "900.00");
    EXPECT_EQ(form->MSFlexGrid1->TextMatrix(2, 7), "5400.00");

    form->txtKQDate->setText("2022-03-01");
    form->txtXZDate->setText("2022-03-15");
    form->Check2->setChecked(true);
    form->findChild<QCheckBox*>(QStringLiteral("Check4"))->setChecked(true);
    dialogs().answer(MsgResult::Yes);  // the save question
    dialogs().answer(MsgResult::No);   // the tax question: No cancels
    // The two answers are used in the order they were queued. Declining the tax question must stop
    // the whole save, so the table still holds just the old T0 row.
    form->Command4->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("张三已经在别的工资中计算所得税了，是否改成在本工资内计算所得税？"));
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单类型对应员工")), 1);

    // Attendance typed from before the hire starts on the hire date, and the done message says so.
    db().exec("UPDATE 员工档案 SET 入职日期 = '2022-03-05' WHERE 工号 = 'E1'");
    dialogs().answer(MsgResult::Yes);
    dialogs().answer(MsgResult::Yes);
    form->Command4->click();
    EXPECT_EQ(dialogs().lastMessage(),
              kPaySetupDoneMessage + QStringLiteral("\n考勤开始日期早于员工的入职日期，已按入职日期2022-03-05开始。"));
    // Of the typed 2022-03-01 and the hire date 2022-03-05 the later one counts.
    EXPECT_EQ(DateOf(db().scalar("SELECT 设置日期 FROM 员工考勤部门设置")), QDate(2022, 3, 5));
    EXPECT_FALSE(form->Command4->isEnabled()) << "saved once";
    const auto items = db().rows("SELECT 项目编号, 金额, 执行年月, 顺序 FROM 工资福利待遇 ORDER BY 顺序");
    // Eight items are saved although the grid showed seven: 扣款 is not an agreed item but belongs
    // to the structure, so it is stored with them. The month 202203 comes from the pay date
    // 2022-03-15.
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[4].number(u"金额"), 2100.0);
    EXPECT_EQ(items[7].integer(u"顺序"), 8);
    EXPECT_EQ(items[0].text(u"执行年月"), "202203");
    // One taxed membership is left although there are now two rows: the new one took the flag over
    // from T0.
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 计税 = 1")), 1);

    // Opened again: the member with his structure, read-only.
    form->openFor({"E1", QStringLiteral("张三"), QStringLiteral("财务部"), QStringLiteral("P1岗"), "P1", QStringLiteral("管理"),
                   QStringLiteral("正式工")});
    EXPECT_FALSE(form->Command4->isEnabled());
    EXPECT_EQ(form->Combo1->currentText(), QStringLiteral("JG1 标准"));
    EXPECT_EQ(form->MSFlexGrid2->Rows(), 3) << "one change in the history";
    form->MSFlexGrid1->setRow(2);
    form->MSFlexGrid1->setCol(1);
    emit form->MSFlexGrid1->Click();
    EXPECT_FALSE(form->Text1->isVisibleTo(form.get())) << "no editing for a member";
}

// The membership the set-up writes from 考勤开始日期 joins a submitted sheet's days: the screen asks, as the
// save's own check found it; 否 saves nothing, 是 saves.
TEST_F(PayslipScreensTest, PaySetupIntoASubmittedSheetsDaysAsksFirst)
{
    type("T1");
    scope("T1", "D1", "C1", "01");
    unit("U1", "D1");
    db().exec("INSERT INTO 工资项目 (项目编号, 项目名称, 合同约定项) VALUES ('0008', '扣款', 0)");
    const qint64 structure = db().insert("INSERT INTO 工资结构 (结构编号, 结构名称) VALUES ('JG1', '标准')");
    // The structure holds nothing but an item that is not agreed, so there are no amounts to type
    // and the test can go straight to the save.
    db().exec("INSERT INTO 工资结构明细 (结构ID, 项目编号, 项目名称, 顺序, 金额) VALUES (?, '0008', '扣款', 1, 0)", {structure});
    // A sheet for March 2022, submitted on April 2nd. Its 考勤ID is read from the row that unit()
    // set up for U1, which ties the sheet to the unit the employee will join.
    db().exec("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤年月, 提交日期, 流水号, 按小时) "
              "SELECT '22030001', 考勤ID, '202203', ?, 1, 0 FROM 考勤部门设置 WHERE 考勤类型编号 = 'U1'",
              {QDateTime(QDate(2022, 4, 2), QTime(9, 0))});
    UseSuperUserLogin();
    auto form = std::make_unique<frm员工对应工资项目设置>();
    form->openFor({"E1", QStringLiteral("张三"), QStringLiteral("财务部"), QStringLiteral("P1岗"), "P1", QStringLiteral("管理"),
                   QStringLiteral("正式工")});
    form->Combo1->setCurrentIndex(0);
    emit form->Combo1->activated(0);
    form->txtKQDate->setText("2022-03-01");
    form->txtXZDate->setText("2022-03-15");
    form->Check2->setChecked(true);
    dialogs().answer(MsgResult::Yes);  // the save question
    dialogs().answer(MsgResult::No);   // the closed sheet's
    form->Command4->click();
    ASSERT_FALSE(dialogs().messages().isEmpty());
    EXPECT_TRUE(dialogs().lastMessage().startsWith(QStringLiteral("员工E1 张三自2022-03-01起的考勤已在已提交或已审批的考勤表中。\n已提交：22030001（")))
        << dialogs().lastMessage().toStdString();
    // Both tables are checked, because the save writes attendance and pay together and a refusal
    // must leave neither behind. The button stays enabled, so the user can press it again without
    // typing anything anew.
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 员工考勤部门设置")), 0);
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单类型对应员工")), 0);
    EXPECT_TRUE(form->Command4->isEnabled());
    dialogs().answer(MsgResult::Yes);
    dialogs().answer(MsgResult::Yes);
    form->Command4->click();
    EXPECT_EQ(dialogs().lastMessage(), kPaySetupDoneMessage);
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 员工考勤部门设置")), 1);
    // Going ahead leaves one record of the change against the submitted sheet, so that the sheet's
    // later readers can learn that E1 joined its days.
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 考勤表提交后变动 WHERE 考勤表编号 = '22030001' AND 员工编号 = 'E1'")), 1);
}

TEST_F(PayslipScreensTest, PaySetupNeedsTheHrRight)
{
    type("T1");
    scope("T1", "D1", "C1", "01");
    unit("U1", "D1");
    const qint64 structure = db().insert("INSERT INTO 工资结构 (结构编号, 结构名称) VALUES ('JG1', '标准')");
    db().exec("INSERT INTO 工资结构明细 (结构ID, 项目编号, 项目名称, 顺序) VALUES (?, '0008', '扣款', 1)", {structure});
    // An ordinary login instead of the super user of the tests above. The form still opens and
    // takes its input; the right is checked on saving.
    login("D1", "P1");
    auto form = std::make_unique<frm员工对应工资项目设置>();
    form->openFor({"E1", QStringLiteral("张三"), QString(), QString(), "P1", QString(), QStringLiteral("正式工")});
    form->Combo1->setCurrentIndex(0);
    emit form->Combo1->activated(0);
    form->txtKQDate->setText("2022-03-01");
    form->txtXZDate->setText("2022-03-15");
    form->Check2->setChecked(true);
    form->Command4->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("只有人事部门才能进行薪资与考勤设置！"));
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单类型对应员工")), 0);
}

} // namespace
