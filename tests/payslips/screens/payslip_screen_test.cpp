// The payslip screen driven through its controls offscreen: choosing, building, correcting cells, tax,
// saving, the tree of stored payslips, submitting, deleting, the filter, export and the name search.
#include "payslip_fixture.h"

#include "formulas/PayPrecision.h"
#include "output/screens/ExcelExport.h"
#include "payroll/PayslipLineColumns.h"
#include "payslips/screens/PayslipScreen.h"
#include "payslips/PayslipSubmission.h"
#include "platform/screens/DialogBoxes.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/MenuCommands.h"
#include "shell/screens/TreeHelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

// Fixture for driving the payslip screen through its own widgets, mostly without showing it. SetUp
// stores three lines of type T1, open() loads the screen over them and build() fills the sheet.
// Dialogs are answered and recorded through dialogs(), so an expected question needs its answer
// given before the action that raises it.
class PayslipScreenTest : public PayslipTest {
protected:
    qint64 m1 = 0, m2 = 0, m3 = 0;
    // Owned here and replaced by each open(), so a test may call open() again to get a screen that
    // has read the database afresh.
    std::unique_ptr<frm工资单> form;

    void SetUp() override
    {
        PayslipTest::SetUp();
        // Lines in sheet order: E1 (S1, D1), E2 (S1, D2), E3 (S2, D1).
        m1 = member("T1", "E1", "D1", "P1", "S1 管理", 100, 1);
        db().exec("UPDATE 工资单类型对应员工 SET 全部入卡 = 1 WHERE 对应ID = ?", {m1});
        items(m1, s1Items(), "202001", 10);
        m2 = member("T1", "E2", "D2", "P3", "S1 管理", 100, 1);
        // 4000 is more than E2's net pay, so the card amount is held down to the net: when a
        // correction leaves 93.80 net, the card column shows 93.80 too.
        db().exec("UPDATE 工资单类型对应员工 SET 入卡金额 = 4000 WHERE 对应ID = ?", {m2});
        items(m2, s1Items(), "202001", 10);
        m3 = member("T1", "E3", "D1", "P2", "S2 操作", 100, 0);
        // E3 has three items while the S1 lines have more, so its row in the sheet has empty item
        // slots after column 7. Only 101 carries an amount, which makes gross and net both 4000.
        items(m3, {{"101", "岗位工资", 4000, "", "分", true, true, false, false},
                   {"102", "加班费", 0, "", "分", true, true, false, false},
                   {"007", "个税", 0, "", "分", false, false, true, false}},
              "202001", 10);
        // These two departments fill the filter's tree, D1 first and D2 second; the filter test
        // ticks D2 by that position.
        for (const char* dept : {"D1", "D2"})
            db().exec("INSERT INTO 工资单类型对应部门范围 (工资单类型, 部门编号) VALUES ('T1', ?)", {QString::fromUtf8(dept)});
        // Changeable items: 001 and 101; 008 is not.
        for (auto [code, allowed] : {std::pair{"001", 1}, {"008", 0}, {"101", 1}, {"007", 1}})
            db().exec("INSERT INTO 工资项目 (项目编号, 项目名称, 允许修改) VALUES (?, ?, ?)",
                      {QString::fromUtf8(code), QString::fromUtf8(code), allowed});
        // S1 gets three items and S2 five. The structure grid is as wide as the longest plus the
        // name column, 6 in all, and S1's row is blank from column 4 on.
        structureLines("S1", {"001", "002", "003"});
        structureLines("S2", {"101", "102", "007", "103", "104"});
        // E9 in department D1 and post P1 is the same triple that the clerk rows added for T3 and
        // T4 carry, so those types count as this user's.
        SetCurrentUserStrings({QStringLiteral("E9"), QStringLiteral("处理人"), QStringLiteral("D1"), QString(), QStringLiteral("P1"),
                               QString()});
        RegisterPayslipScreens();
    }
    void TearDown() override
    {
        // The screen goes first, while the login and the fixture's database are still there for
        // whatever it does on closing.
        form.reset();
        ClearCurrentUser();
        PayslipTest::TearDown();
    }

    // Adds the items to a structure that must already be stored, since its ID is looked up by
    // code. The order runs from 1 in the sequence given, and each code doubles as the name, which
    // is why cells read like "104 104".
    void structureLines(const char* code, std::initializer_list<const char*> items)
    {
        const qint64 id = IntegerOf(db().scalar("SELECT ID FROM 工资结构 WHERE 结构编号 = ?", {QString::fromUtf8(code)}));
        int order = 0;
        for (const char* item : items)
            db().exec("INSERT INTO 工资结构明细 (结构ID, 项目编号, 项目名称, 发放日期, 顺序) VALUES (?, ?, ?, 10, ?)",
                      {id, QString::fromUtf8(item), QString::fromUtf8(item), ++order});
    }

    // The screen opened as the menu opens it, type T1 chosen for May 2024, pay day 10.
    void open()
    {
        // Form_Activate is called by hand because the form is not shown here. It fills in the date
        // boxes; only month and day are then overwritten, so the year stays the 2024 of the
        // fixture's clock.
        form = std::make_unique<frm工资单>();
        form->Form_Activate();
        form->Text1_1->setText("05");
        form->Text1_2->setText("10");
        // The entries read "T1 T1工资", so the type is found by its leading code.
        form->Combo1->setCurrentIndex(form->Combo1->findText(QStringLiteral("T1"), Qt::MatchStartsWith));
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_GE(form->Combo1->currentIndex(), 0);
        // Takes the type and the period from the boxes, which therefore have to be filled before.
        // Tests call it again to reread the tree after changing the stored payslips.
        form->Combo1_Click();
    }
    // The click returns only when the build has ended or been cancelled. Anything that must happen
    // during the build has to be set on a timer beforehand.
    void build() { form->Command1->click(); }
    // The screen shown as the active window, for keys; false when it never became active.
    bool showActive()
    {
        form->resize(1000, 700);
        form->show();
        form->activateWindow();
        // A window becomes active some time after the request, so the events are run until it does
        // or the wait times out.
        return QTest::qWaitFor([&] { return QApplication::activeWindow() == form.get(); });
    }
    FlexGrid& grid() { return *form->MSFlexGrid1; }
    int cols() { return grid().Cols(); }
    QString cell(int r, int c) { return grid().TextMatrix(r, c); }
    // A trailing column's cell, found by its heading so a new column does not shift it.
    QString trail(int r, const QString& head)
    {
        // Searched from the right, so that a trailing column wins should an item column bear the
        // same heading.
        for (int c = grid().Cols() - 1; c >= 0; --c)
            if (grid().TextMatrix(0, c) == head)
                return grid().TextMatrix(r, c);
        // ASSERT macros cannot be used in a function that returns a value. The failure is recorded
        // instead, and the empty text goes back to the caller's comparison.
        ADD_FAILURE() << "no column " << head.toStdString();
        return {};
    }
    // Clicks a cell; whether the edit box opened.
    bool click(int r, int c)
    {
        // The click handler works from the grid's current row and column, so both are set before
        // the signal is emitted; no mouse event is involved.
        grid().setRow(r);
        grid().setCol(c);
        emit grid().Click();
        // isHidden tells whether the box itself was hidden. isVisible would be false for every
        // child of a form that was never shown.
        return !form->Picture8->isHidden();
    }
    void enter(const QString& text)
    {
        // setText replaces the whole content and passes by the filter on keys, so even letters
        // reach the check made on commit.
        form->Text4->setText(text);
        // The Return key is sent straight to the box, which needs neither focus nor an active
        // window.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(form->Text4, &key);
    }
    // Keys are "N" plus the month for a month's node and "G" plus the payslip number for a
    // payslip; null when the tree has no such node.
    QTreeWidgetItem* node(const QString& key) { return FindNodeByKey(form->TreeView1, key); }
    void clickNode(const QString& key)
    {
        QTreeWidgetItem* n = node(key);
        ASSERT_NE(n, nullptr) << key.toStdString();
        // Making an item current does not emit itemClicked, so the signal is emitted separately,
        // after the current item is in place.
        form->TreeView1->setCurrentItem(n);
        emit form->TreeView1->itemClicked(n, 0);
    }
    // A payslip of the period stored through the logic, unsubmitted.
    QString storedSlip()
    {
        // Uses a calculator of its own, so no screen knows of the payslip until it reads the tree:
        // call this before open(). The number is taken from the sheet after saving.
        PayslipCalculator calc(db());
        calc.Build(request(may()));
        EXPECT_TRUE(SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date()));
        return calc.sheet().slipNo;
    }
    int lineRows()
    {
        return int(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单明细")));
    }
};

TEST_F(PayslipScreenTest, OpensFromTheMenuWithTheClerksTypesAndTheYear)
{
    PayrollTest::type("T3", QDate(2024, 5, 31));  // ends in the shown month: not offered
    // T4 ends one day later than T3 and both have the same clerk, so the end date alone decides
    // that T4 is offered and T3 is not.
    PayrollTest::type("T4", QDate(2024, 6, 1));
    db().exec("INSERT INTO 工资事务处理人设置 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期) VALUES ('T3', 'D1', 'P1', 'E9', '2020-01-01')");
    db().exec("INSERT INTO 工资事务处理人设置 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期) VALUES ('T4', 'D1', 'P1', 'E9', '2020-01-01')");
    ASSERT_TRUE(RunMenuCommand(QStringLiteral("工资单")));
    // The menu command opens the default instance, so this fetches the screen just opened.
    frm工资单* shown = DefaultInstance<frm工资单>();
    shown->Form_Activate();
    EXPECT_EQ(shown->Text1_0->text(), "2024");
    EXPECT_EQ(shown->Text1_1->text(), "05");
    // The day comes from the fixture's clock, 15 May 2024.
    EXPECT_EQ(shown->Text1_2->text(), "15");
    QStringList offered;
    // Only the codes are compared, and sorted first, as the order of the list is not the point
    // here.
    for (int i = 0; i < shown->Combo1->count(); ++i)
        offered << shown->Combo1->itemText(i).section(u' ', 0, 0);
    offered.sort();
    EXPECT_EQ(offered, (QStringList{"T1", "T2", "T4"}));
    // Nothing is chosen at the start, and without a type there is nothing to build.
    EXPECT_EQ(shown->Combo1->currentIndex(), -1);
    EXPECT_FALSE(shown->Command1->isEnabled());
    CloseScreen(shown);
    // Lets the events left by closing run before a second screen is made.
    QApplication::processEvents();

    open();
    EXPECT_TRUE(form->Command1->isEnabled());
    // One node for each month of the year, so index 4 is May.
    ASSERT_EQ(form->TreeView1->topLevelItemCount(), 12);
    EXPECT_EQ(form->TreeView1->topLevelItem(4)->text(0), "202405");
    EXPECT_EQ(form->TreeView2->topLevelItemCount(), 2);
    EXPECT_EQ(form->TreeView2->topLevelItem(1)->text(0), QStringLiteral("D2 二部"));
    // A title row and one row for each of S1 and S2.
    ASSERT_EQ(form->MSFlexGrid3->Rows(), 3);
    EXPECT_EQ(form->MSFlexGrid3->Cols(), 6);
    EXPECT_EQ(form->MSFlexGrid3->TextMatrix(1, 0), QStringLiteral("S1 管理"));
    EXPECT_EQ(form->MSFlexGrid3->TextMatrix(1, 4), "");
    EXPECT_EQ(form->MSFlexGrid3->TextMatrix(2, 5), "104 104");
    // The lookup goes by the structure's name without its code: "S2 操作" is found by "操作".
    EXPECT_EQ(form->获取工资结构编号(QStringLiteral("操作")), "S2");
}

TEST_F(PayslipScreenTest, TheSuperUserSeesAndWorksWithEveryType)
{
    PayrollTest::type("T3");  // a type without any clerk
    // Replaces the clerk's login from SetUp. It has to come before open(), which fills the list of
    // types for the user logged in.
    UseSuperUserLogin();
    open();
    QStringList offered;
    for (int i = 0; i < form->Combo1->count(); ++i)
        offered << form->Combo1->itemText(i);
    // T3 has no clerk row and is offered all the same; here the order of the list counts too.
    EXPECT_EQ(offered, (QStringList{"T1 T1工资", "T2 T2工资", "T3 T3工资"}));
    build();
    ASSERT_EQ(grid().Rows(), 6);
    dialogs().clear();
    form->Command2->click();
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
    EXPECT_EQ(count("工资单明细"), 3);
    EXPECT_NE(node(QStringLiteral("G202405-00000001")), nullptr);
    // On the payroll side no clerk row is needed, nor taken from the user's empty department and post.
    EXPECT_TRUE(IsPayrollClerk(db(), "T3", ClerkMatch::PostAndStaff, CurrentClerkUser(), QDate(2024, 5, 15)));
    // The same question about the same type is answered no once nobody is logged in, so the right
    // above came from the login and not from T3's data.
    ClearCurrentUser();
    EXPECT_FALSE(IsPayrollClerk(db(), "T3", ClerkMatch::PostAndStaff, CurrentClerkUser(), QDate(2024, 5, 15)));
}

TEST_F(PayslipScreenTest, BoxesAndSpinnersTakeOnlyRealDates)
{
    open();
    struct Case {
        const char* year;
        const char* month;
        const char* day;
        // A pointer to member lets the table name a button without a form at hand; it is applied
        // to the current form in the loop.
        QPushButton* frm工资单::*button;
        const char* wantMonth;
        const char* wantDay;
        bool pressable;  // a spinner at its limit is greyed
    };
    const Case cases[] = {
        {"2024", "12", "05", &frm工资单::Command7_0, "12", "05", false},  // month stays at 12
        {"2024", "01", "05", &frm工资单::Command7_1, "01", "05", false},  // and at 01
        {"2024", "01", "31", &frm工资单::Command7_0, "02", "29", true},   // leap year
        {"2023", "01", "31", &frm工资单::Command7_0, "02", "28", true},
        {"2024", "04", "30", &frm工资单::Command8_0, "04", "30", false},  // no 31 April
        {"2024", "02", "29", &frm工资单::Command8_0, "02", "29", false},
        {"2024", "04", "01", &frm工资单::Command8_1, "04", "01", false},
        {"2024", "04", "09", &frm工资单::Command8_0, "04", "10", true},
        {"2024", "02", "28", &frm工资单::Command8_0, "02", "29", true},
    };
    // The boxes are set one at a time, and the buttons must already be enabled or greyed for the
    // full date before the click. A click on a disabled button does nothing, so for those cases
    // the wanted values equal the starting ones. 31 January 2024 moved one month on gives 29
    // February, in 2023 the 28th.
    for (const Case& c : cases) {
        form->Text1_0->setText(c.year);
        form->Text1_1->setText(c.month);
        form->Text1_2->setText(c.day);
        EXPECT_EQ((form.get()->*c.button)->isEnabled(), c.pressable) << c.year << c.month << c.day;
        (form.get()->*c.button)->click();
        EXPECT_EQ(form->Text1_1->text(), c.wantMonth) << c.year << c.month << c.day;
        EXPECT_EQ(form->Text1_2->text(), c.wantDay) << c.year << c.month << c.day;
    }
    // Every box holds a plausible number, but together they make 30 February, which is refused
    // with a message.
    form->Text1_0->setText("2024");
    form->Text1_1->setText("02");
    form->Text1_2->setText("30");
    dialogs().clear();
    form->Combo1_Click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请输入正确的年、月和发放日期"));
    form->Text1_2->clear();
    form->Combo1_Click();
    EXPECT_EQ(form->Text1_2->text(), "01") << "an empty pay day becomes the first";
}

TEST_F(PayslipScreenTest, BuildTaxEditSaveReopenAndSubmit)
{
    // The date puts the end of step 1 in January, before this payslip's month, so submitting in
    // May is expected to land on step 2.
    pathStep("T1", 1, "D1", "P1", QDate(2024, 1, 31));
    pathStep("T1", 2, "D1", "P1");
    pathStep("T1", 3, "D2", "P3");
    pathStep("T1", 5, "D2", "P3");
    open();
    form->Text1_2->setText("10");
    form->Combo1_Click();

    // Cancelled at once: no sheet, nothing stored.
    QTimer::singleShot(0, [] {
        // Runs as soon as the build lets events through, when the progress dialog is already among
        // the top-level widgets. The timer had to be set before build(), which does not return in
        // between.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w))
                p->cancel();
    });
    build();
    // Only the title row is left.
    EXPECT_EQ(grid().Rows(), 1);
    EXPECT_FALSE(form->Command2->isEnabled());

    build();
    ASSERT_EQ(grid().Rows(), 6);  // title, E1, E2, header S2, E3, totals
    EXPECT_EQ(cell(1, 3), "E1");
    // Lines are numbered without the header row between them: E3 stands on grid row 4 and is
    // number 3.
    EXPECT_EQ(cell(4, 0), "3");
    EXPECT_EQ(trail(1, QStringLiteral("应发")), "3650.00");
    EXPECT_EQ(trail(1, QStringLiteral("实发")), "3580.00");
    // E1 3650 + E2 3550 + E3 4000 = 11200; in net pay 3580 + 3480 + 4000 = 11060.
    EXPECT_EQ(trail(5, QStringLiteral("应发")), "11200.00");
    EXPECT_EQ(trail(5, QStringLiteral("实发")), "11060.00");
    // The button's tag holds how the sheet will be saved: a new build is added as a new payslip.
    // It can be saved but not yet submitted, and counts as unsaved until then.
    EXPECT_EQ(Tag(form->Command1), "AddNew");
    EXPECT_TRUE(form->Command2->isEnabled());
    EXPECT_FALSE(form->Command3->isEnabled());
    EXPECT_TRUE(form->hasUnsavedChanges());

    // Tax: E1's taxable 3600 is 100 above the threshold, 3 per cent. E3 is taxed nowhere this month.
    dialogs().clear();
    // E1 pays 3 per cent of 100, so 3 comes off his net, 3580 to 3577, and off the total, 11060 to
    // 11057. E2 stays as he was, and the message names only E3.
    form->Command9->click();
    EXPECT_EQ(dialogs().messages(), QStringList{"所得税已计算，请核对以下员工：\n员工 E3 丙：本月在任何工资单中都不计算个人所得税"});
    EXPECT_EQ(trail(1, QStringLiteral("实发")), "3577.00");
    EXPECT_EQ(trail(5, QStringLiteral("实发")), "11057.00");

    // 12.5 into E2's 基本工资: 003 = 1.3 (角), 005 = 0 (元); gross 163.8, net 93.8 and the card follows.
    ASSERT_TRUE(click(2, 5));
    EXPECT_EQ(form->Picture8->geometry(), shownCellIn(grid(), 2, 5, form->Picture8->parentWidget()))
        << "the edit box covers the cell clicked";
    // 003 is a tenth of 12.5, 1.25 rounded to 1.3, and the items that do not depend on 001 add
    // 150: 12.5 + 1.3 + 0 + 150 = 163.8. The 70 between gross and net stays, leaving 93.8.
    enter("12.5");
    EXPECT_EQ(cell(2, 5), "12.50") << "a corrected amount shows in its column's format";
    EXPECT_EQ(trail(2, QStringLiteral("应发")), "163.80");
    EXPECT_EQ(trail(2, QStringLiteral("实发")), "93.80");
    EXPECT_EQ(trail(2, QStringLiteral("入卡金额")), "93.80");
    // The totals follow the line: 11200 - 3550 + 163.80 = 7813.80 gross, and 11057 - 3480 + 93.80
    // = 7670.80 net.
    EXPECT_EQ(trail(5, QStringLiteral("应发")), "7813.80");
    EXPECT_EQ(trail(5, QStringLiteral("实发")), "7670.80");
    EXPECT_TRUE(form->Picture8->isHidden()) << "the cell below is a header row";
    // The correction is stored at the commit, before the payslip itself is saved.
    EXPECT_EQ(count("工资修改值"), 1);

    dialogs().clear();
    form->Command2->click();
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
    const QString slipNo = QStringLiteral("202405-00000001");
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单 WHERE 工资单编号 = ?", {slipNo})), 1);
    EXPECT_EQ(db().scalar("SELECT 实发金额 FROM 工资单明细 WHERE 员工编号 = 'E2'").toDouble(), 93.8);
    // Saving puts the payslip into the tree as unsubmitted, turns the build button into a rebuild
    // and makes submitting possible.
    ASSERT_NE(node(QStringLiteral("G") + slipNo), nullptr);
    EXPECT_EQ(node(QStringLiteral("G") + slipNo)->text(0), slipNo + QStringLiteral(" (未提交)"));
    EXPECT_EQ(form->Command1->text(), QStringLiteral("重新获取数据"));
    EXPECT_TRUE(form->Command3->isEnabled());
    EXPECT_FALSE(form->hasUnsavedChanges());

    // Reopened from the tree: the stored figures.
    clickNode(QStringLiteral("N202405"));
    EXPECT_EQ(grid().Rows(), 1);
    // The month's node emptied the sheet just before, so the figures checked now were read back
    // from the database, tax and correction included.
    clickNode(QStringLiteral("G") + slipNo);
    ASSERT_EQ(grid().Rows(), 6);
    EXPECT_EQ(trail(1, QStringLiteral("实发")), "3577.00");
    EXPECT_EQ(trail(2, QStringLiteral("实发")), "93.80");

    dialogs().clear();
    form->Command3->click();
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
    EXPECT_EQ(IntegerOf(db().scalar("SELECT 审批环节 FROM 工资单审批 WHERE 工资单编号 = ?", {slipNo})), 2);
    // The day of submitting is the clock's 15 May, not the pay day, the 10th.
    EXPECT_EQ(db().scalar("SELECT 提交审批日期 FROM 工资单 WHERE 工资单编号 = ?", {slipNo}).toDate(), QDate(2024, 5, 15));
    EXPECT_EQ(node(QStringLiteral("G") + slipNo)->text(0), slipNo + QStringLiteral(" (审批中)"));
    EXPECT_EQ(form->Command3->text(), QStringLiteral("审批情况"));
    EXPECT_FALSE(form->Command2->isEnabled());
    EXPECT_FALSE(form->Command4->isEnabled());
    // A title row and the single approval step written so far.
    EXPECT_EQ(form->MSFlexGrid2->Rows(), 2);
    // On a submitted payslip the same button opens the approval panel instead of submitting, and
    // Command11 closes it again.
    form->Command3->click();
    EXPECT_FALSE(form->Picture7->isHidden());
    form->Command11->click();
    EXPECT_TRUE(form->Picture7->isHidden());
}

TEST_F(PayslipScreenTest, TreeClicksSetButtonsByTheStoredState)
{
    const QString slipNo = storedSlip();
    struct Case {
        const char* state;
        const char* update;
        const char* command1;
        const char* command3;
        bool save, remove, edit;
    };
    // The order of the rows matters, since each update builds on the one before: "approved" keeps
    // the submission date set by the second row, and "refused" changes only the approval flag of
    // the third. Without a WHERE they reach the one payslip stored here.
    const Case cases[] = {
        {"未提交", "UPDATE 工资单 SET 提交审批日期 = NULL", "重新获取数据", "提交审批", true, true, true},
        {"审批中", "UPDATE 工资单 SET 提交审批日期 = '2024-05-10'", "新建工资单", "审批情况", false, false, false},
        {"审批通过", "UPDATE 工资单 SET 审批日期 = '2024-05-12', 审批通过 = 1", "新建工资单", "审批情况", false, false, false},
        {"审批未通过", "UPDATE 工资单 SET 审批通过 = 0", "新建工资单", "审批情况", false, false, false},
    };
    for (const Case& c : cases) {
        db().exec(QString::fromUtf8(c.update));
        // A fresh screen for each state, so the tree is read after the update and its text agrees
        // with what is stored.
        open();
        const QString key = QStringLiteral("G") + slipNo;
        ASSERT_NE(node(key), nullptr);
        EXPECT_EQ(node(key)->text(0), slipNo + QStringLiteral(" (") + QString::fromUtf8(c.state) + u')');
        clickNode(key);
        EXPECT_EQ(form->Command1->text(), QString::fromUtf8(c.command1)) << c.state;
        // The tag is "Update" in every state, as a stored payslip is shown; whether it may be
        // changed is told by the save and delete buttons.
        EXPECT_EQ(Tag(form->Command1), "Update") << c.state;
        EXPECT_EQ(form->Command3->text(), QString::fromUtf8(c.command3)) << c.state;
        EXPECT_TRUE(form->Command3->isEnabled()) << c.state;
        EXPECT_EQ(form->Command2->isEnabled(), c.save) << c.state;
        EXPECT_EQ(form->Command4->isEnabled(), c.remove) << c.state;
        // Tax, export and filter stay available even for a submitted payslip; the button back from
        // a filter does not, as nothing is filtered yet.
        EXPECT_TRUE(form->Command9->isEnabled()) << c.state;
        EXPECT_TRUE(form->Command10->isEnabled()) << c.state;
        EXPECT_TRUE(form->Command12->isEnabled()) << c.state;
        EXPECT_FALSE(form->Command13->isEnabled()) << c.state;
        // E1's 001 is a changeable item, so here the payslip's state alone decides whether the
        // editor opens.
        EXPECT_EQ(click(1, 5), c.edit) << c.state;

        // A month's node shows no payslip: the sheet is emptied, the tag cleared and the buttons
        // put back, so nothing of the last state carries into the next case.
        clickNode(QStringLiteral("N202405"));
        EXPECT_EQ(form->Command1->text(), QStringLiteral("新建工资单"));
        EXPECT_EQ(Tag(form->Command1), "");
        EXPECT_EQ(grid().Rows(), 1);
        EXPECT_FALSE(form->Command2->isEnabled());
        EXPECT_FALSE(form->Command3->isEnabled());
    }
}

TEST_F(PayslipScreenTest, APayslipChangedElsewhereIsReadAgain)
{
    const QString slipNo = storedSlip();
    const QString key = QStringLiteral("G") + slipNo;
    open();
    // Submitted from another workstation after the tree was read: opens read-only, the tree follows.
    db().exec("UPDATE 工资单 SET 提交审批日期 = '2024-05-10'");
    clickNode(key);
    // The click checks the stored state against the one the tree shows, tells the difference and
    // corrects the node's text.
    EXPECT_EQ(dialogs().lastMessage(), kSlipStateChangedMessage);
    EXPECT_EQ(node(key)->text(0), slipNo + QStringLiteral(" (审批中)"));
    EXPECT_FALSE(form->Command2->isEnabled());
    EXPECT_EQ(form->Command3->text(), QStringLiteral("审批情况"));

    // Deleted meanwhile: told, and the node is gone.
    db().exec("DELETE FROM 工资单");
    clickNode(QStringLiteral("N202405"));
    open();
    // A payslip without lines is enough, as it only has to appear in the tree. Combo1_Click reads
    // it in, and it is deleted before the node is clicked.
    db().exec("INSERT INTO 工资单 (工资单编号, 工资单类别编号, 年月, 发放日期, 流水号) VALUES ('202405-00000009', 'T1', '202405', 10, 9)");
    form->Combo1_Click();
    db().exec("DELETE FROM 工资单");
    clickNode(QStringLiteral("G202405-00000009"));
    EXPECT_EQ(dialogs().lastMessage(), kSlipGoneMessage);
    EXPECT_EQ(node(QStringLiteral("G202405-00000009")), nullptr);
    EXPECT_EQ(grid().Rows(), 1);
}

// "重新获取数据" on a payslip shown as stored lets its sheet go while it builds: cancelled at once, the screen
// shows the payslip as stored again, unchanged and still its own; run through, the lines rebuilt.
TEST_F(PayslipScreenTest, ACancelledRebuildShowsThePayslipAsStoredAgain)
{
    open();
    build();
    form->Command2->click();
    // Were the sheet still unsaved, the rebuild below would first ask whether to drop it.
    ASSERT_FALSE(form->hasUnsavedChanges());
    ASSERT_EQ(form->Command1->text(), QStringLiteral("重新获取数据"));
    // Takes every row of the grid, title, header and totals included, so that the comparison after
    // the cancel covers the whole sheet.
    const auto texts = [&] {
        QStringList out;
        for (int r = 0; r < grid().Rows(); ++r)
            out << grid().rowTexts(r).join(u'|');
        return out;
    };
    const QStringList stored = texts();
    const QString gross = trail(1, QStringLiteral("应发"));
    db().exec("UPDATE 工资福利待遇 SET 金额 = 金额 + 1");  // a rebuild now gives other amounts

    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w))
                p->cancel();
    });
    build();
    EXPECT_EQ(texts(), stored);
    EXPECT_FALSE(form->hasUnsavedChanges());
    // The mode must still be Update, so that a later save goes to this payslip and does not add
    // another.
    EXPECT_EQ(form->sheet().mode, PayslipSaveMode::Update);
    EXPECT_EQ(form->sheet().rows.size(), 3u);

    build();
    // The rebuild that runs through picks up the amounts raised above, and the sheet is unsaved
    // again.
    EXPECT_NE(trail(1, QStringLiteral("应发")), gross);
    EXPECT_TRUE(form->hasUnsavedChanges());
    form->Command2->click();
    // The shown text is turned back into a number, so the saved gross is compared with what the
    // clerk saw.
    EXPECT_EQ(NumberOf(db().scalar("SELECT 应发金额 FROM 工资单明细 WHERE 员工编号 = 'E1'")), CellNumber(trail(1, QStringLiteral("应发"))));
}

TEST_F(PayslipScreenTest, UnsavedChangesAskBeforeTheyAreDropped)
{
    open();
    build();
    ASSERT_TRUE(form->hasUnsavedChanges());
    dialogs().clear();
    // The answer is put in place first, because the click raises the question and waits for its
    // result.
    dialogs().answer(MsgResult::No);
    clickNode(QStringLiteral("N202404"));
    EXPECT_EQ(dialogs().lastMessage(), kDropChangesQuestion);
    EXPECT_EQ(grid().Rows(), 6) << "No keeps the sheet";
    // The build button asks the same question as the tree; No leaves the totals of the first build
    // standing.
    dialogs().answer(MsgResult::No);
    form->Command1->click();
    EXPECT_EQ(dialogs().lastMessage(), kDropChangesQuestion);
    EXPECT_EQ(trail(5, QStringLiteral("应发")), "11200.00");
    dialogs().answer(MsgResult::Yes);
    clickNode(QStringLiteral("N202404"));
    EXPECT_EQ(grid().Rows(), 1);
    // Choosing a month's node also moves the month box.
    EXPECT_EQ(form->Text1_1->text(), "04");
}

TEST_F(PayslipScreenTest, SubmittingAnUnsavedTaxRunSavesFirst)
{
    pathStep("T1", 1, "D1", "P1");
    const QString slipNo = storedSlip();
    open();
    clickNode(QStringLiteral("G") + slipNo);
    // Tax takes E1's net from 3580 to 3577 on the sheet only, which leaves the stored payslip
    // behind and the sheet unsaved.
    form->Command9->click();
    ASSERT_TRUE(form->hasUnsavedChanges());

    dialogs().clear();
    dialogs().answer(MsgResult::No);
    form->Command3->click();
    EXPECT_EQ(dialogs().lastMessage(), kSaveBeforeSubmitQuestion);
    EXPECT_EQ(count("工资单审批"), 0) << "No: neither saved nor submitted";
    EXPECT_TRUE(db().scalar("SELECT 提交审批日期 FROM 工资单").isNull());

    // Yes saves and submits in one go. The 3577 read back shows that the tax run was stored as
    // part of it.
    dialogs().answer(MsgResult::Yes);
    form->Command3->click();
    EXPECT_EQ(count("工资单审批"), 1);
    EXPECT_EQ(db().scalar("SELECT 实发金额 FROM 工资单明细 WHERE 员工编号 = 'E1'").toDouble(), 3577) << "saved before submitting";

    // A type whose path steps are all ended: the message, nothing written.
    db().exec("UPDATE 工资审批路径 SET 终止日期 = '2024-05-01'");
    // Takes the submission back by hand, so that the same payslip can be submitted again, now with
    // no path step open.
    db().exec("DELETE FROM 工资单审批");
    db().exec("UPDATE 工资单 SET 提交审批日期 = NULL");
    open();
    clickNode(QStringLiteral("G") + slipNo);
    dialogs().clear();
    // The payslip has just been opened and has no unsaved changes, so no question comes first and
    // the message is about the path.
    form->Command3->click();
    EXPECT_EQ(dialogs().lastMessage(), kNoPayrollPathMessage);
    EXPECT_EQ(count("工资单审批"), 0);
    EXPECT_TRUE(db().scalar("SELECT 提交审批日期 FROM 工资单").isNull());
}

TEST_F(PayslipScreenTest, DeleteAsksAndRemovesOnlyAnUnsubmittedPayslip)
{
    const QString slipNo = storedSlip();
    const QString key = QStringLiteral("G") + slipNo;
    open();
    clickNode(key);
    dialogs().clear();
    dialogs().answer(MsgResult::No);
    form->Command4->click();
    // The question quotes the node's text, state included, as the tree shows it.
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("确认要删除") + slipNo + QStringLiteral(" (未提交)工资单?"));
    EXPECT_EQ(count("工资单"), 1);

    // Submitted from another workstation meanwhile: nothing removed.
    {
        // Made through a connection of its own, which the block closes again before the screen
        // tries to delete.
        auto other = openSecondConnection();
        other->exec("UPDATE 工资单 SET 提交审批日期 = '2024-05-14'");
    }
    dialogs().answer(MsgResult::Yes);
    // The screen still takes the payslip for unsubmitted and asks as usual. The stored state is
    // what stops the deletion, and the lines stay as well.
    form->Command4->click();
    EXPECT_EQ(dialogs().lastMessage(), kSlipSubmittedElsewhereMessage);
    EXPECT_EQ(count("工资单"), 1);
    EXPECT_EQ(lineRows(), 3);

    db().exec("UPDATE 工资单 SET 提交审批日期 = NULL");
    // The tree is read again after the state was put back.
    open();
    clickNode(key);
    dialogs().answer(MsgResult::Yes);
    form->Command4->click();
    // The payslip goes together with its lines and their items.
    EXPECT_EQ(count("工资单"), 0);
    EXPECT_EQ(count("工资单明细"), 0);
    EXPECT_EQ(count("工资单项目明细"), 0);
    EXPECT_EQ(node(key), nullptr);
    EXPECT_EQ(grid().Rows(), 1);
    // With the payslip gone the next build must make a new one, so the tag is back to AddNew.
    EXPECT_EQ(Tag(form->Command1), "AddNew");
    EXPECT_FALSE(form->Command4->isEnabled());
}

TEST_F(PayslipScreenTest, OnlyChangeableCellsOfLinesOpenTheEditor)
{
    open();
    build();
    ASSERT_EQ(grid().Rows(), 6);
    // Trailing columns are counted from the right edge, as the number of item columns depends on
    // the structures. A column added among the last eight shifts these offsets.
    const int c = cols();
    struct Case {
        int row, col;
        bool opens;
        const char* what;
    };
    // Item columns begin at 5, so column 12 is the eighth item of S1. E3's three items end at
    // column 7, which makes column 8 on its row an empty slot.
    const Case cases[] = {
        {1, 5, true, "001 changeable"},
        {1, 6, false, "formula item"},
        {1, 12, false, "008 not changeable"},
        {1, 10, false, "006 not in the item list"},
        {4, 8, false, "an empty slot of the shorter structure"},
        {4, 5, true, "101 changeable"},
        {1, c - 8, false, "应发"},
        {1, c - 7, false, "实发"},
        {1, 3, false, "员工编号"},
        {1, c - 6, true, "入卡金额"},
        {1, c - 5, true, "卡号"},
        {1, c - 2, true, "划账金额"},
        {3, 5, false, "header row"},
        {5, 5, false, "totals row"},
    };
    // The cases share one screen, so a refused cell after an accepted one also shows that the
    // editor of the cell before was closed.
    for (const Case& k : cases)
        EXPECT_EQ(click(k.row, k.col), k.opens) << k.what;

    form->Check1->click();  // subtotal rows: title, E1, E2, 小计, header, E3, 小计, totals
    ASSERT_EQ(grid().Rows(), 8);
    EXPECT_FALSE(click(3, 5)) << "subtotal row";
    EXPECT_FALSE(click(3, c - 6)) << "subtotal row, card column";
}

// By keys alone: typing on an amount cell opens its edit box with the key typed, Enter commits it; Esc
// in the box gives the cell back its amount and keeps nothing.
TEST_F(PayslipScreenTest, AnAmountIsTypedIntoItsCellByKeys)
{
    open();
    build();
    // Real key events go by focus, which needs an active window.
    ASSERT_TRUE(showActive());
    // Row and column are set without the Click signal, so the editor is still closed when the
    // first key comes.
    grid().setRow(1);
    grid().setCol(5);
    grid().setFocus();
    const QString before = cell(1, 5);
    // The key goes to the grid, which opens the editor and hands over the focus; the next key is
    // sent to the box.
    QTest::keyClick(&grid(), Qt::Key_9);
    ASSERT_FALSE(form->Picture8->isHidden());
    ASSERT_EQ(QApplication::focusWidget(), form->Text4);
    QTest::keyClick(form->Text4, Qt::Key_9);
    EXPECT_EQ(form->Text4->text(), "99") << "the first key replaces what the cell held";
    QTest::keyClick(form->Text4, Qt::Key_Escape);
    EXPECT_TRUE(form->Picture8->isHidden());
    EXPECT_EQ(cell(1, 5), before);
    EXPECT_EQ(QApplication::focusWidget(), &grid());
    EXPECT_EQ(count("工资修改值"), 0);

    // F2 opens the editor without typing anything. All text is selected first, so that the new
    // amount replaces whatever stands there.
    QTest::keyClick(&grid(), Qt::Key_F2);
    ASSERT_EQ(QApplication::focusWidget(), form->Text4);
    form->Text4->selectAll();
    QTest::keyClicks(form->Text4, "3100");
    QTest::keyClick(form->Text4, Qt::Key_Return);
    // 3100 + 310 for 003 + 103 for 005 + 250 of items that do not depend on 001 = 3763.
    EXPECT_EQ(trail(1, QStringLiteral("应发")), "3763.00");
    EXPECT_EQ(count("工资修改值"), 1);
}

// However the editor was opened (a click, or moved on by a commit), Esc drops what is typed and Tab commits
// it; a refused text is dropped when Tab leaves it. The editor never stays open behind the keys, which come
// back to the grid, and a corrected amount shows in its column's format.
TEST_F(PayslipScreenTest, TheCellEditorIsLeftByEscOrTab)
{
    open();
    build();
    ASSERT_TRUE(showActive());
    // Kept to show later that Esc gave each cell back what it held.
    const QString e1 = cell(1, 5), e2 = cell(2, 5);

    ASSERT_TRUE(click(1, 5));
    ASSERT_EQ(QApplication::focusWidget(), form->Text4);
    form->Text4->selectAll();
    QTest::keyClicks(form->Text4, "9");
    QTest::keyClick(form->Text4, Qt::Key_Escape);
    EXPECT_TRUE(form->Picture8->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), &grid());
    EXPECT_EQ(cell(1, 5), e1);
    EXPECT_EQ(count("工资修改值"), 0);

    // Enter commits and opens the next line's cell; Esc there drops only what is typed there.
    ASSERT_TRUE(click(1, 5));
    form->Text4->selectAll();
    QTest::keyClicks(form->Text4, "3200");
    QTest::keyClick(form->Text4, Qt::Key_Return);
    // The commit on E1 moved the editor down to E2; the 7 typed there is what Esc must drop, while
    // E1 keeps its 3200.
    ASSERT_FALSE(form->Picture8->isHidden());
    ASSERT_EQ(grid().Row(), 2);
    form->Text4->selectAll();
    QTest::keyClicks(form->Text4, "7");
    QTest::keyClick(form->Text4, Qt::Key_Escape);
    EXPECT_TRUE(form->Picture8->isHidden());
    EXPECT_EQ(cell(1, 5), "3200.00");
    EXPECT_EQ(cell(2, 5), e2);
    EXPECT_EQ(count("工资修改值"), 1);

    struct Case {
        const char* typed;
        const char* shown;  // empty: the cell keeps what it held
        int kept;
        const char* what;
    };
    // The rows run in this order on the same cell. The first adds E2's correction to E1's, making
    // two; the second is refused and leaves both the count and the 9.00 as they are.
    const Case cases[] = {
        {"9", "9.00", 2, "Tab commits what is typed"},
        {"abc", "", 2, "a refused text is dropped"},
    };
    for (const Case& k : cases) {
        const QString before = cell(2, 5);
        ASSERT_TRUE(click(2, 5));
        form->Text4->setText(QString::fromUtf8(k.typed));  // as pasted: the keys' filter lets no letter in
        QTest::keyClick(form->Text4, Qt::Key_Tab);
        // Even a refused text must not hold the box open when Tab leaves it, unlike Enter, which
        // keeps the box for another try.
        EXPECT_TRUE(form->Picture8->isHidden()) << k.what;
        EXPECT_EQ(QApplication::focusWidget(), &grid()) << k.what;
        EXPECT_EQ(cell(2, 5), *k.shown ? QString::fromUtf8(k.shown) : before) << k.what;
        EXPECT_EQ(count("工资修改值"), k.kept) << k.what;
    }
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("非法数据"));
}

TEST_F(PayslipScreenTest, ItemCommitsAreKeptAndMoveOnByDirection)
{
    open();
    build();
    // Down: E1's 基本工资, then the same column on E2.
    ASSERT_TRUE(click(1, 5));
    enter("abc");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("非法数据"));
    EXPECT_FALSE(form->Picture8->isHidden()) << "the box stays open";
    EXPECT_EQ(count("工资修改值"), 0);
    // No new click is needed, as the refused text left the box open on the same cell.
    enter("3100");
    EXPECT_EQ(trail(1, QStringLiteral("应发")), "3763.00");  // 003 310, 005 103
    EXPECT_FALSE(form->Picture8->isHidden());
    // With the default direction a commit opens the same column one line down.
    EXPECT_EQ(grid().Row(), 2);
    EXPECT_EQ(grid().Col(), 5);
    EXPECT_EQ(count("工资修改值"), 1);
    ASSERT_TRUE(click(1, 5));
    enter("3200");
    EXPECT_EQ(count("工资修改值"), 1) << "the second commit updates the kept row";
    EXPECT_EQ(db().scalar("SELECT 值 FROM 工资修改值").toDouble(), 3200);

    // Across: E3's last item column is followed by the next row's first.
    form->Option1_1->click();
    ASSERT_TRUE(click(4, 5));
    enter("4100");
    EXPECT_EQ(grid().Row(), 4);
    EXPECT_EQ(grid().Col(), 6);
    EXPECT_EQ(trail(4, QStringLiteral("实发")), "4100.00");

    // A new build asks before dropping the sheet, then offers the kept amounts again.
    dialogs().clear();
    // Two answers for two questions, used in the order asked: drop the sheet, then take over the
    // kept amounts.
    dialogs().answer(MsgResult::Yes);
    dialogs().answer(MsgResult::Yes);
    form->Command1->click();
    EXPECT_EQ(dialogs().messages(), (QStringList{kDropChangesQuestion, kKeepCorrectionsQuestion}));
    // The newly built lines start from the kept corrections instead of the stored item amounts.
    EXPECT_EQ(cell(1, 5), "3200.00");
    EXPECT_EQ(cell(4, 5), "4100.00");
}

// With the real message boxes: the question about kept amounts, asked while the sheet is being built,
// is in front of the progress and answered by a click, and the build then goes on with the answer.
TEST_F(PayslipScreenTest, TheKeptAmountsQuestionIsInFrontOfTheProgressAndAnsweredByMouse)
{
    open();
    // The date is the period and pay day that open() sets, 10 May 2024, so this build finds the
    // correction as one of its own.
    db().exec("INSERT INTO 工资修改值 (工资单类别, 日期, 工号, 工资项目, 值, 对应ID) VALUES ('T1', '20240510', 'E1', '001', 3200, ?)",
              {m1});
    // Without a backend the real message boxes appear. The recorder comes back as the result and
    // is put in place again after the build.
    auto recorder = Dialogs::SetBackend(nullptr);
    form->resize(1000, 700);
    form->show();
    Dialogs::SetParentWidget(form.get());
    struct {
        // The starting values are those of a failure, so a question that never came cannot pass.
        bool asked = false, progressShown = true, questionInFront = false;
    } seen;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    // While the question is open, build() has not returned. Only a timer running in the box's own
    // event loop can look at the windows and press the button.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMessageBox* box = nullptr;
        bool progressShown = false;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                box = b;
            if (qobject_cast<QProgressDialog*>(w) && w->isVisible())
                progressShown = true;
        }
        // Looks again later until a box is there and 300 ms have passed, which leaves a progress
        // window that appears late the time to show itself.
        if (!box || clock.elapsed() < 300)
            return;
        // Stopped before the click, so that the windows are judged once only.
        poll.stop();
        seen = {true, progressShown, QApplication::activeModalWidget() == box};
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("是")) {
                QTest::mouseClick(b, Qt::LeftButton);
                // Should the mouse click not arrive, the box is closed all the same; otherwise
                // build() would never return and the test would hang.
                if (box->isVisible())
                    b->click();  // the click did not reach it
            }
    });
    poll.start(20);
    build();
    // Put back before the first ASSERT, which would otherwise leave the test with the real boxes
    // still in use.
    Dialogs::SetParentWidget(nullptr);
    Dialogs::SetBackend(std::move(recorder));
    ASSERT_TRUE(seen.asked);
    EXPECT_FALSE(seen.progressShown);
    EXPECT_TRUE(seen.questionInFront);
    EXPECT_EQ(cell(1, 5), "3200.00");
}

TEST_F(PayslipScreenTest, CardAndTransferCellsCheckAgainstNetPay)
{
    open();
    build();
    const int c = cols();
    // E3: net 4000.
    ASSERT_TRUE(click(4, c - 6));
    // One cent above the net pay is refused and the box stays open, so the next texts go in
    // without another click.
    enter("4000.01");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("入卡金额不能大于实发金额"));
    EXPECT_FALSE(form->Picture8->isHidden());
    enter("x");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("非法数据"));
    // Exactly the net pay is allowed. The box then closes, as the row below is the totals row and
    // cannot be edited.
    enter("4000.00");
    EXPECT_TRUE(form->Picture8->isHidden());
    EXPECT_EQ(trail(4, QStringLiteral("入卡金额")), "4000.00");
    ASSERT_TRUE(click(4, c - 2));
    // With the whole 4000 on the card nothing is left to transfer, so even one cent is too much,
    // while 0 fits.
    enter("0.01");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("入卡金额 + 划账金额不能大于实发金额"));
    enter("0");
    EXPECT_TRUE(form->Picture8->isHidden());

    ASSERT_TRUE(click(4, c - 4));
    // Both kinds of quotes must come through the cell, the kept changes and the saved line as
    // typed.
    enter(QStringLiteral("O'Brien \"代理\""));
    EXPECT_EQ(trail(4, QStringLiteral("劳务代理公司")), QStringLiteral("O'Brien \"代理\""));
    EXPECT_EQ(db().scalar("SELECT 单位名称 FROM 工资入卡划账信息修改 WHERE 工号 = 'E3'").toString(), QStringLiteral("O'Brien \"代理\""));
    // The earlier card amount and the company are kept together in the record for E3.
    EXPECT_EQ(db().scalar("SELECT 入卡金额 FROM 工资入卡划账信息修改 WHERE 工号 = 'E3'").toDouble(), 4000);

    // The typed card amount survives a later item commit on the line, capped at the new net pay.
    ASSERT_TRUE(click(4, 5));
    // The typed 4000 is brought down to the new net pay of 3000.
    enter("3000");
    EXPECT_EQ(trail(4, QStringLiteral("入卡金额")), "3000.00");
    form->Command2->click();
    EXPECT_EQ(db().scalar("SELECT 单位名称 FROM 工资单明细 WHERE 员工编号 = 'E3'").toString(), QStringLiteral("O'Brien \"代理\""));
}

// Whatever the clerk types into an editable trailing cell is committed, shown and saved: none is dropped.
TEST_F(PayslipScreenTest, EveryEditableCellCommitsWhatIsTyped)
{
    open();
    build();
    // What each column takes: a small amount within net pay, digits for a code.
    std::vector<QString> typed;
    for (const PayslipLineField* f : PayslipEditableFields()) {
        const QString n = QString::number(typed.size() + 1);
        // Each column gets a text with its own number, so a value stored in the wrong column would
        // show. Amounts are 1, 2 and so on, far below E3's net of 4000, so no limit refuses them.
        typed.push_back(f->format == PayslipCellFormat::Amount ? n : f->format == PayslipCellFormat::Code ? u'7' + n : u'改' + n);
        int c = cols() - 1;
        // Stops at column 0 when no heading matches; that column is not editable, so the click
        // below fails and names the field.
        while (c > 0 && grid().TextMatrix(0, c) != f->Head())
            --c;
        ASSERT_TRUE(click(4, c)) << f->Column().toStdString();
        enter(typed.back());
        EXPECT_TRUE(form->Picture8->isHidden()) << f->Column().toStdString() << ": " << dialogs().lastMessage().toStdString();
        // Amounts are shown in the amount format, codes and texts exactly as typed.
        EXPECT_EQ(grid().TextMatrix(4, c), f->format == PayslipCellFormat::Amount ? PayAmountText(n.toDouble()) : typed.back())
            << f->Column().toStdString();
    }
    form->Command2->click();
    // The typed texts were collected in the order of the editable fields, so the same index finds
    // the column.
    for (size_t k = 0; k < typed.size(); ++k) {
        const PayslipLineField& f = *PayslipEditableFields()[k];
        // The column name comes from the field table; only the staff number is passed as a value.
        const QVariant stored = db().scalar(QStringLiteral("SELECT %1 FROM 工资单明细 WHERE 员工编号 = ?").arg(f.Column()), {"E3"});
        if (f.format == PayslipCellFormat::Amount)
            EXPECT_EQ(stored.toDouble(), typed[k].toDouble()) << f.Column().toStdString();
        else
            EXPECT_EQ(stored.toString(), typed[k]) << f.Column().toStdString();
    }
}

TEST_F(PayslipScreenTest, FilterReturnExportAndSearch)
{
    open();
    build();
    form->TreeView2->topLevelItem(1)->setCheckState(0, Qt::Checked);  // D2: E2 only
    form->Command12->click();
    // Title, E2 and totals.
    EXPECT_EQ(grid().Rows(), 3);
    EXPECT_EQ(cell(1, 3), "E2");
    EXPECT_EQ(cell(1, 0), "1") << "numbered over the rows shown";
    EXPECT_TRUE(form->Command13->isEnabled());
    // An edit on the filtered sheet reaches the whole sheet.
    ASSERT_TRUE(click(1, 5));
    enter("3100");
    form->Check3->click();  // every department, grouped by the department list
    form->Command12->click();
    // Grouping by department puts E3 of D1 before E2 of D2. The structure thus changes twice, S1
    // to S2 and back, and each change takes a header row.
    ASSERT_EQ(grid().Rows(), 7);  // title, E1, header S2, E3, header S1, E2, totals
    EXPECT_EQ(cell(5, 3), "E2");
    // The whole sheet was laid out again here, so the correction made on the filtered view did
    // reach it.
    EXPECT_EQ(cell(5, 5), "3100.00");
    form->Command13->click();
    EXPECT_FALSE(form->Command13->isEnabled());
    ASSERT_EQ(grid().Rows(), 6);
    EXPECT_EQ(cell(2, 0), "2");
    EXPECT_EQ(cell(2, 5), "3100.00");

    // Export of either grid, titled with the sheet's month while no payslip is chosen.
    form->Command10->click();
    // The export window is a child of the form. It is deleted after each check, so that the next
    // search finds the new one.
    auto* excel = form->findChild<frmToExcel*>();
    ASSERT_NE(excel, nullptr);
    EXPECT_EQ(excel->Grid1()->Cols(), form->MSFlexGrid1->Cols());
    EXPECT_EQ(excel->Text1(1)->text(), "202405");
    EXPECT_EQ(excel->Text1(2)->text(), QStringLiteral("编辑工资单"));
    delete excel;
    // Swaps in the compact grid, where the choice of direction for the editor is greyed; the
    // export then takes that grid.
    form->Check2->click();
    EXPECT_EQ(form->sheetStack->currentWidget(), form->MSFlexGrid4);
    EXPECT_FALSE(form->Option1_0->isEnabled());
    form->Command10->click();
    excel = form->findChild<frmToExcel*>();
    ASSERT_NE(excel, nullptr);
    EXPECT_EQ(excel->Grid1()->Cols(), form->MSFlexGrid4->Cols());
    EXPECT_LT(form->MSFlexGrid4->Cols(), form->MSFlexGrid1->Cols()) << "no hidden key column";
    EXPECT_EQ(excel->Text1(2)->text(), QStringLiteral("工资单"));
    delete excel;
    // Back to the full grid, on which the name search below is checked.
    form->Check2->click();

    // The name search marks by colour and leaves the texts; a second search moves the mark.
    form->Text22->setText(QStringLiteral("乙"));
    form->Label5->click();
    EXPECT_EQ(grid().Row(), 2);
    EXPECT_EQ(cell(2, 0), "2");
    EXPECT_EQ(grid().cellBackColorAt(2, 5), 0x82C8FFu);
    form->Text22->setText(QStringLiteral("丙"));
    form->Label5->click();
    EXPECT_EQ(grid().Row(), 4);
    // The mark has left row 2, not only appeared on row 4.
    EXPECT_NE(grid().cellBackColorAt(2, 5), 0x82C8FFu);
    form->Text22->setText(QStringLiteral("无此人"));
    form->Label5->click();
    // A name that is not found leaves the current row where it was.
    EXPECT_EQ(grid().Row(), 4);

    form->Label6->click();
    EXPECT_TRUE(form->Frame3->isHidden());
    EXPECT_EQ(form->Label6->text(), QStringLiteral("显示"));
    form->Label6->click();
    EXPECT_FALSE(form->Frame3->isHidden());
}

} // namespace

namespace {

TEST_F(PayslipScreenTest, FormulaFailuresAreListedBeforeTheSheetIsUsed)
{
    // The division lacks its right side, so the formula cannot be worked out. Only E2's copy of
    // 005 is changed; E1 keeps a working one.
    db().exec("UPDATE 工资福利待遇 SET 公式 = '[001] / ' WHERE 对应ID = ? AND 项目编号 = '005'", {m2});
    open();
    dialogs().clear();
    build();
    const QStringList shown = dialogs().messages();
    // One message lists the failure by person and item.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("以下工资项目不能计算："))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("E2"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("005"))) << shown[0].toStdString();
    EXPECT_EQ(grid().Rows(), 6) << "the sheet is shown with the failures listed";
}

} // namespace

// Tab leaves 相关说明 for the next control; the stored text gets no tab character.
TEST_F(PayslipScreenTest, TabLeavesTheNotesBox)
{
    open();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->Text2->setPlainText(QStringLiteral("五月工资"));
    form->Text2->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form->Text2);
    QTest::keyClick(form->Text2, Qt::Key_Tab);
    // A plain text box takes Tab as a character unless told otherwise, so both the text and the
    // focus are checked.
    EXPECT_EQ(form->Text2->toPlainText(), QStringLiteral("五月工资"));
    EXPECT_NE(QApplication::focusWidget(), form->Text2);
}

// Building and saving by keys: once the progress dialog is gone the keys are back on the button pressed,
// not on no window at all.
TEST_F(PayslipScreenTest, TheKeysComeBackToTheButtonAfterTheProgress)
{
    open();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The order matters: saving is possible only once the first button has built a sheet.
    for (QPushButton* button : {form->Command1, form->Command2}) {
        button->setFocus(Qt::TabFocusReason);
        // Space presses the focused button, as a clerk working without the mouse would.
        QTest::keyClick(button, Qt::Key_Space);
        // The focus returns only as events are handled after the progress closes, so it is waited
        // for, up to two seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == button; }, 2000))
            << button->text().toStdString();
        EXPECT_EQ(QApplication::activeWindow(), form.get());
    }
    // Both presses took effect: the three lines were built and saved.
    EXPECT_EQ(lineRows(), 3);
}
