// The payout, finance, layout and rule screens driven through their controls offscreen.
#include "payout_fixture.h"

#include "output/screens/PaperOrientation.h"
#include "payout/screens/PaymentScreens.h"
#include "payroll/PayslipLineColumns.h"
#include "support/PayslipTrailChecks.h"
#include "platform/screens/DialogBoxes.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"
#include "shell/screens/TreeHelpers.h"
#include "support/DialogKeys.h"
#include "support/DropDownKeys.h"
#include "support/StandInMainWindow.h"
#include "support/UserSwitch.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QTest>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

namespace {

// Runs the payout, finance, bank layout and account rule screens in the test process: a test
// prepares rows in the database, creates a form, activates it and works its controls, then checks
// the widgets, the tables and the recorded dialogs. The fixture logs in a user who may do all of
// this, and tests about refusal swap that user for another. Answers to dialogs are queued before
// the click that raises the question, because the click runs its handler to the end. The tests
// driven by keys go through FinanceInTheMainWindow, which sets the recorder aside for the real
// dialog boxes and puts it back afterwards.
class PaymentScreens : public PayoutTest {
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, since the statements below already use its
        // database.
        PayoutTest::SetUp();
        ChangeCurrentUser({.staffNo = "K001", .staffName = "出纳", .deptCode = "D1", .postCode = "P1"});
        // The right is stored by type, department and post, so this row has to agree with the D1
        // and P1 of the user above. With another post the finance screen refuses its user, as
        // FinanceWithoutTheRightShowsNothing shows.
        db().exec("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('工资支付', 'D1', 'P1')");
    }
    // Opens the screen on its only payslip type and that type's only payslip.
    static void openTheOnlySlip(frm工资发放& form)
    {
        form.Form_Activate();
        // A failing ASSERT leaves only this helper, not the test that called it. Callers therefore
        // check HasFatalFailure() before they touch the grid.
        ASSERT_EQ(form.Combo1->count(), 1);
        form.Combo1->setCurrentIndex(0);
        // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the signal
        // is sent by hand to run the screen's handler.
        emit form.Combo1->activated(0);
        ASSERT_EQ(form.TreeView1->topLevelItemCount(), 1);
        form.TreeView1->setCurrentItem(form.TreeView1->topLevelItem(0));
        // Making an item current from code does not count as a click either, and the payslip is
        // loaded by the click.
        emit form.TreeView1->itemClicked(form.TreeView1->topLevelItem(0), 0);
    }
    void TearDown() override
    {
        // The current user is set through free functions and not held by the fixture object, so it
        // is cleared here lest it reach the next test.
        ClearCurrentUser();
        PayoutTest::TearDown();
    }
};

// In a large window the layout editor's boxes keep their own heights; the room is left below them.
TEST_F(PaymentScreens, LayoutEditorBoxesKeepTheirHeightsInALargeWindow)
{
    auto form = std::make_unique<frm银行入卡文件格式设置>();
    form->resize(1200, 950);
    form->show();
    form->Form_Activate();
    const auto boxes = form->findChildren<QGroupBox*>();
    // Without this lower bound the loop would pass just as well on a form where no boxes were
    // found.
    ASSERT_GE(boxes.size(), 3);
    for (const QGroupBox* box : boxes) {
        // A layout gives hidden boxes no room, so their heights say nothing.
        if (!box->isVisible())
            continue;
        // The upper bound catches a box stretched by the spare height of the 950 pixel window, and
        // the next one a box squeezed below what its contents need.
        EXPECT_LE(box->height(), box->sizeHint().height()) << box->title().toStdString();
        EXPECT_GE(box->height(), box->minimumSizeHint().height()) << box->title().toStdString();
    }
}

// Opened on an empty table, the new-bank panel lies over the rows under the bank list, in front of them,
// and the rows stay where they were.
TEST_F(PaymentScreens, LayoutEditorDrawsTheNewBankPanelOverTheRows)
{
    QWidget frame;
    // The form belongs to the frame, which deletes it. As a plain child without a layout around
    // it, it keeps its own size hint inside the larger frame, so a panel that made it grow would
    // show up as a changed size.
    auto* form = new frm银行入卡文件格式设置(&frame);
    form->resize(form->sizeHint());
    frame.resize(1200, 950);
    frame.show();
    // Size and positions are taken before activation, because activation on the empty table is
    // what opens the panel.
    const QSize before = form->size();
    const QPoint headerAt = form->Text1->pos();
    // The position is translated into the form's coordinates, which holds whatever widget Text3
    // sits in directly.
    const QPoint dataAt = form->Text3->mapTo(form, QPoint());
    form->Form_Activate();
    ASSERT_FALSE(form->Picture1->isHidden());
    EXPECT_EQ(form->size(), before);
    EXPECT_EQ(form->Text1->pos(), headerAt);
    EXPECT_EQ(form->Text3->mapTo(form, QPoint()), dataAt);
    const QRect panel = form->Picture1->geometry();
    EXPECT_TRUE(form->rect().contains(panel));
    EXPECT_GT(panel.top(), form->Combo1->geometry().bottom());
    EXPECT_TRUE(panel.intersects(form->Text1->geometry()));
    // Qt paints siblings in the order of the child list, so the last child lies in front of the
    // others.
    EXPECT_EQ(form->children().last(), form->Picture1) << "in front of the rows";
    form->Command5->click();
    EXPECT_TRUE(form->Picture1->isHidden());
    EXPECT_EQ(form->Text1->pos(), headerAt);
}

// A new bank gets its row as soon as it is added, but its layout counts as saved only after
// Command2 has gone through. The first save lacks a suffix and is declined at the question; the
// second has one and is stored.
TEST_F(PaymentScreens, LayoutEditorAddsAndSavesABank)
{
    auto form = std::make_unique<frm银行入卡文件格式设置>();
    form->Form_Activate();
    EXPECT_FALSE(form->Picture1->isHidden()) << "an empty table opens the new-bank panel";
    form->Text5->setText("工行");
    form->Command4->click();
    ASSERT_EQ(form->Combo1->count(), 1);
    // A new bank starts with the second option chosen. Choosing the first one further down is what
    // makes headerFirst come back true, so that check cannot pass on the default.
    EXPECT_TRUE(form->Option1[1]->isChecked());
    EXPECT_TRUE(form->Picture1->isHidden());
    form->Text3->setText("卡号,姓名,金额");
    form->Text4->setText(",");
    form->Text9->setText("0.00");
    dialogs().answer(MsgResult::No);
    form->Command2->click();
    EXPECT_EQ(dialogs().lastMessage(), "确定数据文件无后缀名");
    // The combo box entry carries the bank's id as its data. The row can be read already, and the
    // No has left its saved flag unset.
    EXPECT_FALSE(ReadBankLayout(db(), form->Combo1->currentData().toLongLong())->saved);
    form->Text7->setText(".txt");
    form->Option1[0]->setChecked(true);
    form->Command2->click();
    const auto saved = ReadBankLayout(db(), form->Combo1->currentData().toLongLong());
    EXPECT_TRUE(saved->saved);
    EXPECT_TRUE(saved->headerFirst);
    EXPECT_EQ(saved->dataSuffix, ".txt");
}

// A bank in the table keeps the screen from starting with a new one, and none is chosen on
// opening. The whole message list is compared, so a second message would fail the test too.
TEST_F(PaymentScreens, LayoutEditorSaveWithoutABankSaysSo)
{
    AddBank(db(), QStringLiteral("工行"));
    auto form = std::make_unique<frm银行入卡文件格式设置>();
    form->Form_Activate();
    ASSERT_EQ(form->Combo1->currentIndex(), -1);
    form->Command2->click();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("请选择银行")});
}

// Follows one payment through the screen. Command1 builds the lists for the ticked payslips,
// Command6 pays them, Command9 opens the file panel, Command12 asks for the path and Command10
// writes the file.
TEST_F(PaymentScreens, FinancePaysTheTickedPayslipsAndWritesTheBankFile)
{
    for (const char* no : {"S1", "S2"}) {
        approvedSlip(no);
        // The payout screen stamps this date when a payslip is confirmed. Setting it directly
        // hands both payslips to finance without going through that screen.
        db().exec("UPDATE 工资单 SET 提交财务日期 = '2024-05-12' WHERE 工资单编号 = ?", {no});
    }
    db().exec("INSERT INTO 工资单明细 (工资单编号, 员工编号, 实发金额, 入卡金额, 卡号) VALUES ('S1', 'E1', 1000, 1000, 'K1')");
    db().exec("INSERT INTO 工资单明细 (工资单编号, 员工编号, 实发金额, 入卡金额, 卡号) VALUES ('S2', 'E2', 234.5, 234.5, 'K2')");
    BankLayout l;
    l.id = AddBank(db(), "工行");
    l.headerTemplate = "总数,金额";
    l.headerSeparator = ",";
    // Header and rows go into one file, with the header ahead of the rows, so the single pay.txt
    // read below holds both.
    l.oneFile = true;
    l.headerFirst = true;
    l.headerAmountPicture = "0";
    l.dataTemplate = "卡号,姓名,金额";
    l.dataSeparator = ",";
    l.dataAmountPicture = "0.00";
    l.dataKeepsDecimals = true;
    l.dataSuffix = ".txt";
    SaveBankLayout(db(), l);

    auto form = std::make_unique<frm工资财务处理>();
    form->Form_Activate();
    ASSERT_EQ(form->TreeView1->topLevelItemCount(), 2);
    EXPECT_TRUE(form->Command1->isEnabled());
    form->Command1->click();
    // The button is enabled before anything is ticked, and the missing choice is reported on the
    // click.
    EXPECT_EQ(dialogs().lastMessage(), "请选择工资单");
    form->TreeView1->topLevelItem(0)->setCheckState(0, Qt::Checked);
    form->Command1->click();
    // Three rows are the titles, the one line of the ticked payslip and the total.
    ASSERT_EQ(form->MSFlexGrid1->Rows(), 3);
    EXPECT_EQ(form->MSFlexGrid1->TextMatrix(1, 3), "K1");
    // Row 2 is the total row. It equals the single line's 1000 here, because S2 is not ticked yet.
    EXPECT_EQ(form->MSFlexGrid1->TextMatrix(2, 4), "1000.00");
    EXPECT_TRUE(form->Command6->isEnabled());
    // Ticking all empties the lists: a payment is only made from lists built for the ticks shown.
    form->Check1->click();
    // Only the title row is left. Had the old lists stayed, Command6 could have paid S1 alone
    // while both payslips were shown as ticked.
    EXPECT_EQ(form->MSFlexGrid1->Rows(), 1);
    EXPECT_FALSE(form->Command6->isEnabled());
    form->Command1->click();
    // Both payslips are in now: the titles, K1, K2 and the total.
    ASSERT_EQ(form->MSFlexGrid1->Rows(), 4);
    form->Command6->click();
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 工资单 WHERE 财务处理 = 1")), 2);
    EXPECT_EQ(form->StatusBar1->currentMessage(), "已支付确定，支付编号：" + TextOf(value("SELECT 编号 FROM 工资支付表")));
    EXPECT_EQ(form->TreeView1->topLevelItemCount(), 0);
    // The two payslips were paid together, so they make one payment in the lower tree and leave
    // the pending one empty.
    EXPECT_EQ(form->TreeView2->topLevelItemCount(), 1);
    EXPECT_FALSE(form->MSFlexGrid1->TextMatrix(1, 6).isEmpty());
    // A second press on the same lists must not pay again; the count of payments stays at 1.
    form->Command6->click();
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 工资支付表")), 1);

    form->Command9->click();
    EXPECT_FALSE(form->Frame2->isHidden());
    EXPECT_TRUE(form->Frame1->isHidden()) << "the file panel takes the button bar's place";
    form->Command10->click();
    // The bank is asked for before the path. With both missing, the clerk hears about the bank
    // first.
    EXPECT_EQ(dialogs().lastMessage(), "请选择银行");
    form->Combo1->setCurrentIndex(0);
    form->Command10->click();
    EXPECT_EQ(dialogs().lastMessage(), "请设置生成的文件存放路径。");
    QTemporaryDir dir;
    // A path already in the box should be where the dialog starts, which the recorded initialPath
    // confirms.
    form->Text1->setText(dir.filePath("old"));
    dialogs().answerFile(dir.filePath("pay"));
    form->Command12->click();
    ASSERT_EQ(dialogs().fileRequests().size(), 1);
    EXPECT_EQ(dialogs().fileRequests()[0].kind, FileChoice::Save) << "the file is yet to be written";
    EXPECT_EQ(dialogs().fileRequests()[0].initialPath, dir.filePath("old"));
    EXPECT_EQ(form->Text1->text(), dir.filePath("pay"));
    form->Command10->click();
    EXPECT_EQ(dialogs().lastMessage(), "生成文件成功！");
    // The path was given as pay, and the layout's dataSuffix .txt is appended when the file is
    // written.
    QFile f(dir.filePath("pay.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringDecoder gbk("GBK");
    const QByteArray written = f.readAll();
    f.close();
    // The header counts 2 rows and gives the total 1000 + 234.5 = 1234.50 as 123450, in hundredths
    // without a point, whereas dataKeepsDecimals leaves the point in the rows. The names are not
    // in the inserted lines; they are found through the employee numbers. Lines end in CR LF and
    // the text is GBK.
    EXPECT_EQ(QString(gbk.decode(written)), "2,123450\r\nK1,甲,1000.00\r\nK2,乙,234.50\r\n");

    // The file is there now: replaced only after the clerk's 是, a No leaving it as it was.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("earlier");
    f.close();
    const QString replace = QStringLiteral("将要输出的文件夹中包含一个相同的文件名称，是否删除？");
    // No has to come first: it must find the text "earlier" untouched, and the Yes after it
    // overwrites that text.
    for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        // Forgetting the earlier messages lets the exact list be compared for this answer alone:
        // the question by itself after No, the question and the success message after Yes.
        dialogs().clear();
        dialogs().answer(answer);
        form->Command10->click();
        const bool yes = answer == MsgResult::Yes;
        QStringList said(replace);
        if (yes)
            said << QStringLiteral("生成文件成功！");
        EXPECT_EQ(dialogs().messages(), said);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), yes ? written : QByteArray("earlier"));
        f.close();
    }
}

// Pays with one form and reads the payment back with another. The three lists split a line's net
// pay into card, transfer and the remaining cash, and a person appears only in the lists where an
// amount is due.
TEST_F(PaymentScreens, AStoredPaymentIsShownWholeAndTheSuperUserIsItsPayer)
{
    approvedSlip("S1");
    db().exec("UPDATE 工资单 SET 提交财务日期 = '2024-05-12' WHERE 工资单编号 = 'S1'");
    // E1 has 1000 net and 800 on the card, which leaves 200 in cash.
    db().exec("INSERT INTO 工资单明细 (工资单编号, 员工编号, 实发金额, 入卡金额, 卡号) VALUES ('S1', 'E1', 1000, 800, 'K1')");
    // E2 has 500 net, nothing on the card and 100 by transfer, which leaves 400 in cash.
    db().exec("INSERT INTO 工资单明细 (工资单编号, 员工编号, 实发金额, 入卡金额, 划账金额, 单位名称, 对方账号) "
              "VALUES ('S1', 'E2', 500, 0, 100, '劳务A', '001')");
    ClearCurrentUser();
    UseSuperUserLogin();
    {
        // This form lives in a block of its own, so the second form below can show only what the
        // payment stored.
        auto form = std::make_unique<frm工资财务处理>();
        form->Form_Activate();
        ASSERT_EQ(form->TreeView1->topLevelItemCount(), 1);
        form->TreeView1->topLevelItem(0)->setCheckState(0, Qt::Checked);
        form->Command1->click();
        form->Command6->click();
    }
    EXPECT_EQ(TextOf(value("SELECT 支付人 FROM 工资支付表")), "超级用户");

    auto form = std::make_unique<frm工资财务处理>();
    form->Form_Activate();
    ASSERT_EQ(form->TreeView2->topLevelItemCount(), 1);
    QTreeWidgetItem* paid = form->TreeView2->topLevelItem(0);
    // Chosen by a key, as a click chooses it.
    form->TreeView2->setCurrentItem(paid);
    QTest::keyClick(form->TreeView2, Qt::Key_Return);
    auto rows = [](const FlexGrid& g) {
        QStringList out;
        // Row 0 holds the titles and is skipped, as is column 0.
        for (int r = 1; r < g.Rows(); ++r) {
            QStringList cells;
            // The last column is left out of the comparison. On the card list that is column 6,
            // which the test before this one merely expects to be filled after payment.
            for (int c = 1; c < g.Cols() - 1; ++c)
                cells << g.TextMatrix(r, c);
            out << cells.join(u'|');
        }
        return out;
    };
    // E2 has a card amount of 0 and is missing here, so the total is E1's 800 alone.
    EXPECT_EQ(rows(*form->MSFlexGrid1), (QStringList{"E1|甲|K1|800.00|", "||合计|800.00|"}));
    // Cash is what card and transfer leave over: 1000 - 800 = 200 and 500 - 0 - 100 = 400,
    // together 600.
    EXPECT_EQ(rows(*form->MSFlexGrid2), (QStringList{"E1|甲|200.00", "E2|乙|400.00", "|合计|600.00"}));
    EXPECT_EQ(rows(*form->MSFlexGrid3), (QStringList{"E2|乙|劳务A|001|100.00", "|||合计|100.00"}));
    for (QPushButton* b : {form->Command2, form->Command3, form->Command8, form->Command4, form->Command5})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    // A stored payment can be printed and exported again, but paying stays closed on it.
    EXPECT_FALSE(form->Command6->isEnabled()) << "paid already";
    // Command3 brings the cash list to the front, and the heading changes with it.
    form->Command3->click();
    EXPECT_FALSE(form->MSFlexGrid2->isHidden());
    EXPECT_EQ(form->Label1_1->text(), "现金清单");
    ClearCurrentUser();
}

// The payslip is pending just as in the tests above, so the empty tree comes from the refusal and
// not from a lack of work.
TEST_F(PaymentScreens, FinanceWithoutTheRightShowsNothing)
{
    approvedSlip("S1");
    db().exec("UPDATE 工资单 SET 提交财务日期 = '2024-05-12'");
    // P2 has no row for 工资支付 in the rights table, unlike the P1 of the fixture's user.
    ChangeCurrentUser({.postCode = "P2"});
    auto form = std::make_unique<frm工资财务处理>();
    form->Form_Activate();
    EXPECT_EQ(dialogs().lastMessage(), "你没有处理工资支付的权限");
    EXPECT_EQ(form->TreeView1->topLevelItemCount(), 0);
    EXPECT_FALSE(form->Command1->isEnabled());
    EXPECT_FALSE(form->Command9->isEnabled());
}

// A rule ties pay items, post categories and staff categories to one account. The test builds one
// through the three lists, looks it up through SubjectRuleBook, and then takes it apart again,
// since a rule that still has lines cannot be deleted.
TEST_F(PaymentScreens, RuleEditorCreatesFillsAndDeletesARule)
{
    db().exec("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES ('55', '管理费用')");
    db().exec("INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号) VALUES ('5501', '工资', '55')");
    db().exec("INSERT INTO 工资分类 (分类编号, 分类名称) VALUES ('01', '基本')");
    // With all pay items in category 01, A01 hangs below a category node in the item tree.
    db().exec("UPDATE 工资项目 SET 分类编号 = '01'");
    auto form = std::make_unique<frm工资项目对应财务科目设置>();
    form->Form_Activate();
    // With no rules stored the screen starts in the middle of adding one, which is why the button
    // already offers to cancel.
    EXPECT_EQ(form->Command1->text(), "取消新增");
    EXPECT_TRUE(form->Command2->isEnabled());
    form->Command2->click();
    EXPECT_EQ(dialogs().lastMessage(), "请选择财务科目");
    form->Command6->click();
    ASSERT_FALSE(form->TreeView2->isHidden());
    // Account nodes are keyed by K and the account code, pay item nodes by X and the item code, as
    // in XA01 below.
    QTreeWidgetItem* wages = FindNodeByKey(form->TreeView2, "K5501");
    ASSERT_NE(wages, nullptr);
    EXPECT_EQ(wages->parent()->text(0), "55 管理费用");
    // The signal is sent directly, since no real double click takes place in the tree.
    emit form->TreeView2->itemDoubleClicked(wages, 0);
    EXPECT_EQ(form->Text2->text(), "5501 工资");
    QTreeWidgetItem* item = FindNodeByKey(form->TreeView1, "XA01");
    ASSERT_NE(item, nullptr);
    emit form->TreeView1->itemClicked(item, 0);
    form->Command7->click();
    form->Command7->click();  // already listed: nothing more
    EXPECT_EQ(form->List1->count(), 1);
    form->Combo2->setCurrentIndex(0);  // 全部: every current category, not the wildcard
    form->Command10->click();
    EXPECT_EQ(form->List2->count(), 2);
    form->Combo1->setCurrentIndex(1);  // the wildcard
    form->Command13->click();
    EXPECT_EQ(form->List3->item(0)->text(), kAnyCategory);
    form->Command2->click();
    // The title row and the one rule just saved.
    ASSERT_EQ(form->MSFlexGrid1->Rows(), 2);
    EXPECT_EQ(form->MSFlexGrid1->TextMatrix(1, 2), "工资");
    const SubjectRuleBook book = SubjectRuleBook::Load(db());
    // The lookup is answered in two ways at once: C2 is among the post categories listed one by
    // one, while 临时工 was not listed and matches through the wildcard.
    EXPECT_EQ(book.subjectFor("A01", "临时工", "C2"), "5501");

    // Deleting asks first, then refuses while lines are listed.
    emit form->MSFlexGrid1->Click();
    dialogs().answer(MsgResult::Yes);
    form->Command3->click();
    // The Yes was given and the deletion is still refused, because all three lists have entries.
    EXPECT_EQ(dialogs().lastMessage(), "请删除了所设置的对应关系后再删除");
    for (QListWidget* list : {form->List1, form->List2, form->List3}) {
        QPushButton* del = list == form->List1 ? form->Command8 : list == form->List2 ? form->Command11 : form->Command14;
        // The count of 10 ends the loop if a deletion leaves its entry in place; the empty-list
        // check after it then reports the failure instead of the test hanging.
        for (int guard = 0; list->count() > 0 && guard < 10; ++guard) {
            list->setCurrentRow(0);
            emit list->itemClicked(list->item(0));
            // Each deletion asks for itself, so an answer is queued on every pass.
            dialogs().answer(MsgResult::Yes);
            del->click();
        }
        EXPECT_EQ(list->count(), 0);
        // The last entry is gone and no row is chosen, so there is nothing the button could
        // delete.
        EXPECT_FALSE(del->isEnabled());
    }
    dialogs().answer(MsgResult::Yes);
    form->Command3->click();
    EXPECT_EQ(form->MSFlexGrid1->Rows(), 1);
    // Deleting the last rule brings the screen back to where it started, adding a new one.
    EXPECT_EQ(form->Command1->text(), "取消新增");
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 工资项目对应财务科目索引")), 0);
}

// Both trees by keys: Enter takes a node as its double-click does (the box filled, the tree closed, the
// focus back on its "…"); a pay-item category node is no item, so the tree stays open on it.
TEST_F(PaymentScreens, RuleEditorTreesByKeys)
{
    db().exec("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES ('55', '管理费用')");
    db().exec("INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号) VALUES ('5501', '工资', '55')");
    db().exec("INSERT INTO 工资分类 (分类编号, 分类名称) VALUES ('01', '基本')");
    db().exec("UPDATE 工资项目 SET 分类编号 = '01'");
    auto form = std::make_unique<frm工资项目对应财务科目设置>();
    form->resize(900, 700);
    form->show();
    form->Form_Activate();
    form->activateWindow();
    // Key presses and the focus checks below depend on an active window, so the test does not go
    // on without one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const auto current = [](QTreeWidget* tree, const char* key) {
        QTreeWidgetItem* node = FindNodeByKey(tree, key);
        ASSERT_NE(node, nullptr) << key;
        // The parent is opened first, so the node is in view when it becomes current.
        if (node->parent())
            node->parent()->setExpanded(true);
        tree->setCurrentItem(node);
    };

    // The old text is kept to tell whether Enter has taken a node: as long as the box still shows
    // it, nothing has been chosen.
    const QString account = form->Text2->text();
    DropDownByKeys(form->Command6, form->TreeView2, [&] { return form->Text2->text() == account; },
                   [&] { current(form->TreeView2, "K5501"); });
    EXPECT_EQ(form->Text2->text(), "5501 工资");
    EXPECT_FALSE(form->TreeView2->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form->Command6);

    const QString item = form->Text1->text();
    QTreeWidgetItem* pay = FindNodeByKey(form->TreeView1, "XA01");
    ASSERT_NE(pay, nullptr);
    ASSERT_NE(pay->parent(), nullptr);
    // Here the unchanged text is the result wanted. The category node is made current, and Enter
    // on it must leave the box alone.
    DropDownByKeys(form->Command5, form->TreeView1, [&] { return form->Text1->text() == item; },
                   [&] { form->TreeView1->setCurrentItem(pay->parent()); });
    EXPECT_TRUE(form->TreeView1->isVisible()) << "a category was taken";
    EXPECT_EQ(form->Text1->text(), item);
    // The focus stays in the open tree, so the clerk can move on to an item and press Enter again,
    // as the next lines do.
    EXPECT_EQ(QApplication::focusWidget(), form->TreeView1);
    current(form->TreeView1, "XA01");
    QTest::keyClick(form->TreeView1, Qt::Key_Return);
    EXPECT_EQ(form->Text1->text(), pay->text(0));
    EXPECT_FALSE(form->TreeView1->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form->Command5);
}

// The preview panel hides the screen under it, and its page label does not push 打印 and 关闭 about.
// Each 添加 says what it needs when nothing is chosen.
TEST_F(PaymentScreens, RuleEditorAddsNothingUnchosenAndSaysSo)
{
    auto form = std::make_unique<frm工资项目对应财务科目设置>();
    form->Form_Activate();
    struct Case {
        QPushButton* button;
        QListWidget* list;
        const char* message;
    };
    // Both combo boxes are emptied by hand. The pay item needs no such step, since no node of its
    // tree has been clicked.
    form->Combo2->setCurrentIndex(-1);
    form->Combo1->setCurrentIndex(-1);
    for (const Case& c : {Case{form->Command7, form->List1, "请先选择工资项目"}, Case{form->Command10, form->List2, "请先选择岗位类别"},
                          Case{form->Command13, form->List3, "请先选择员工类别"}}) {
        dialogs().clear();
        // The buttons stay enabled with nothing chosen; a disabled one would ignore the click and
        // the clerk would not learn what is missing.
        ASSERT_TRUE(c.button->isEnabled()) << c.message;
        c.button->click();
        EXPECT_EQ(dialogs().messages(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(c.list->count(), 0);
    }
}

// The panel is shown directly, without going through printing, because only its painting and its
// layout matter here.
TEST_F(PaymentScreens, PayoutPreviewStripIsOpaqueAndKeepsItsButtonsInPlace)
{
    auto form = std::make_unique<frm工资发放>();
    form->resize(1000, 700);
    form->show();
    // A red patch on the screen under the panel's strip must not show through it.
    auto* under = new QWidget(form.get());
    QPalette red = under->palette();
    red.setColor(QPalette::Window, Qt::red);
    under->setPalette(red);
    under->setAutoFillBackground(true);
    form->Picture1->setGeometry(form->rect());
    form->Picture1->show();
    form->Picture1->raise();
    QApplication::processEvents();
    // The point lies 20 pixels from the right edge, at the height of the button strip. It is
    // mapped into the form's coordinates because the button's own geometry is relative to its
    // parent.
    const QPoint probe(form->width() - 20, form->Picture1->mapTo(form.get(), form->Command8->geometry().center()).y());
    // A patch of 10 by 10 with the probed point in its middle, so a rounding error of a pixel
    // would still hit it.
    under->setGeometry(probe.x() - 5, probe.y() - 5, 10, 10);
    under->show();
    // Placed directly beneath the panel, the patch is above the other siblings, and nothing but
    // the panel can cover it.
    under->stackUnder(form->Picture1);
    EXPECT_NE(form->grab().toImage().pixelColor(probe), QColor(Qt::red));

    const QString labels[] = {QString(), QStringLiteral("第1页共2页"), QStringLiteral("第120页共120页")};
    std::vector<std::pair<int, int>> places;
    for (const QString& text : labels) {
        form->Label2->setText(text);
        // A changed text only schedules a new layout. Activating it at once makes sure the
        // positions read next belong to this label.
        form->Picture1->layout()->activate();
        places.emplace_back(form->Command7->x(), form->Command8->x());
    }
    // An empty, a short and a long label must give the same button positions, which means the
    // label's room is reserved beforehand.
    EXPECT_EQ(places[1], places[0]);
    EXPECT_EQ(places[2], places[0]);
    EXPECT_GE(form->Label2->width(), form->Label2->fontMetrics().horizontalAdvance(labels[2])) << "the longest label fits";
}

// The payout's grid takes its trailing columns from the line's column table: headings, widths, code
// columns, the stored card data (a Null blank), the cells the clerk may correct and the strip's amounts.
TEST_F(PaymentScreens, PayoutGridFollowsTheLineTable)
{
    const qint64 r1 = roster("E1", "P1", true), r2 = roster("E2", "P1", false);
    approvedSlip("S1");
    line("S1", "E1", r1, "P1", {{"A01", 9000, 1}}, 9000, {false, 3000, "6222000011112222", 100, "代理", "0123"});
    line("S1", "E2", r2, "P1", {{"A01", 1000, 1}}, 1000);
    // Nulls are set for E2 alone, so the loop below compares a line with stored amounts and one
    // without.
    db().exec("UPDATE 工资单明细 SET 入卡金额 = NULL, 划账金额 = NULL WHERE 对应ID = ?", {r2});
    auto form = std::make_unique<frm工资发放>();
    form->resize(1000, 700);
    openTheOnlySlip(*form);
    if (HasFatalFailure())
        return;
    FlexGrid& g = *form->MSFlexGrid1;
    // The titles, E1, E2 and the totals.
    ASSERT_EQ(g.Rows(), 4);
    const auto trail = PayslipTrailFields();
    // The payslip has one pay item, A01, so the trailing columns start one past the leading ones.
    const int first = kPayslipLeadColumns + 1;
    ExpectTrailColumnsOfTheTable(g, first);
    for (size_t k = 0; k < trail.size(); ++k) {
        const PayslipLineField& f = *trail[k];
        const int c = first + static_cast<int>(k);
        for (int r = 1; r <= 2; ++r) {
            // The grid row does not have to equal the position in IssueRows; the row's data holds
            // the index of the line it shows.
            const PayslipRow& l = form->IssueRows[static_cast<size_t>(g.RowData(r))];
            EXPECT_EQ(g.TextMatrix(r, c), f.StoredText(l)) << f.Column().toStdString();
            g.setRow(r);
            g.setCol(c);
            emit g.Click();
            // The click handler works on the grid's current cell, set just before. The editor must
            // open for editable columns and stay closed for the others.
            EXPECT_EQ(!form->Text2->isHidden(), f.editable) << f.Column().toStdString();
            // Left open, the editor would make the next cell look editable whatever its column
            // says.
            form->Text2->hide();
        }
    }
    EXPECT_EQ(g.TextMatrix(2, PayslipLineCol(1, PayslipLineColumn::Card)), QString()) << "a Null card amount stays blank";

    const std::vector<StripCell> cells = StripCellsOf(form->IssueRows[0]);
    QStringList tail;
    for (const PayslipLineField* f : trail)
        if (f->onStrip)
            tail << f->Head();
    // The sizes are unsigned, so the subtraction below would wrap around if the strip had fewer
    // cells than the tail.
    ASSERT_GE(cells.size(), static_cast<size_t>(tail.size()));
    // The tail is compared from the end of the strip. With 10 cells and a tail of 4, for instance,
    // k = 0 looks at cell 6 and k = 3 at cell 9.
    for (qsizetype k = 0; k < tail.size(); ++k)
        EXPECT_EQ(cells[cells.size() - static_cast<size_t>(tail.size()) + static_cast<size_t>(k)].caption, tail[k]);
}

// Whatever the clerk types into an editable cell of the payout is committed, shown and saved to the line
// and the roster: none is dropped.
TEST_F(PaymentScreens, EveryEditableCellOfThePayoutCommitsAndSaves)
{
    const qint64 r1 = roster("E1", "P1", false);
    approvedSlip("S1");
    const qint64 d1 = line("S1", "E1", r1, "P1", {{"A01", 5000, 1}}, 5000);
    auto form = std::make_unique<frm工资发放>();
    form->resize(1000, 700);
    openTheOnlySlip(*form);
    if (HasFatalFailure())
        return;
    FlexGrid& g = *form->MSFlexGrid1;
    // What is left after the leading and trailing columns are the pay item columns, here the
    // single A01. PayslipLineCol needs their number to find a trailing column.
    const int items = g.Cols() - kPayslipLeadColumns - kPayslipTrailColumns;
    // What each column takes: a small amount within net pay, digits for a code.
    std::vector<QString> typed;
    for (const PayslipLineField* f : PayslipEditableFields()) {
        const QString n = QString::number(typed.size() + 1);
        // The running number makes each value different, so one saved into the wrong column is
        // noticed. The third column, for example, gets 3 as an amount, 73 as a code or 改3 as text.
        typed.push_back(f->format == PayslipCellFormat::Amount ? n : f->format == PayslipCellFormat::Code ? u'7' + n : u'改' + n);
        g.setRow(1);
        g.setCol(PayslipLineCol(items, *f));
        emit g.Click();
        ASSERT_FALSE(form->Text2->isHidden()) << f->Column().toStdString();
        form->Text2->setText(typed.back());
        emit form->Text2->returnPressed();
        // Amounts are shown with two decimals whatever was typed, so 3 reads 3.00; codes and text
        // come back as they were entered.
        EXPECT_EQ(g.TextMatrix(1, PayslipLineCol(items, *f)), f->format == PayslipCellFormat::Amount ? n + QStringLiteral(".00") : typed.back())
            << f->Column().toStdString();
    }
    // The save asks a question, and with Yes the values are expected in the roster as well. The
    // next test answers No and still finds its payslip line saved.
    dialogs().answer(MsgResult::Yes);
    form->Command3->click();
    for (size_t k = 0; k < typed.size(); ++k) {
        const PayslipLineField& f = *PayslipEditableFields()[k];
        // The same column names exist in both tables, but the rows are found by different keys:
        // the payslip line by its 明细ID, the roster entry by its 对应ID.
        for (const auto& [table, key, id] : {std::tuple{"工资单明细", "明细ID", d1}, std::tuple{"工资单类型对应员工", "对应ID", r1}}) {
            // Table and column names cannot be bound as parameters, so they are put into the text
            // from the constants here; the id is bound.
            const QVariant stored = value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(f.Column(), table, key), {id});
            if (f.format == PayslipCellFormat::Amount)
                EXPECT_EQ(NumberOf(stored), typed[k].toDouble()) << f.Column().toStdString() << " in " << table;
            else
                EXPECT_EQ(TextOf(stored), typed[k]) << f.Column().toStdString() << " in " << table;
        }
    }
}

// Takes one payslip through the whole screen in the clerk's order: correct the card data, save it,
// settle the tax, confirm. The steps build on one another, as the card amount saved first must
// survive the settlement.
TEST_F(PaymentScreens, PayoutScreenSettlesCorrectsPrintsAndConfirms)
{
    const qint64 r1 = roster("E1", "P1", true), r2 = roster("E2", "P2", false);
    approvedSlip("S1");
    line("S1", "E1", r1, "P1", {{"A01", 9000, 1}, {"TAX", 0, 0, 1}}, 9000);
    line("S1", "E2", r2, "P2", {{"A01", 1000, 1}, {"TAX", 0, 0, 1}}, 1000);
    const qint64 d1 = detailOf("S1", r1);
    db().exec("UPDATE 工资单明细 SET 工资结构 = 'JG1' WHERE 明细ID = ?", {d1});
    // Two different structures on one payslip are what makes the grid repeat its header between E1
    // and E2.
    db().exec("UPDATE 工资单明细 SET 工资结构 = 'JG2' WHERE 明细ID <> ?", {d1});
    auto form = std::make_unique<frm工资发放>();
    form->resize(1000, 700);
    openTheOnlySlip(*form);
    if (HasFatalFailure())
        return;
    FlexGrid& g = *form->MSFlexGrid1;
    // Header, E1, a second structure's header repeating 部门..姓名, E2, totals.
    ASSERT_EQ(g.Rows(), 5);
    // The 2 stands for the pay items A01 and TAX.
    EXPECT_EQ(g.Cols(), kPayslipLeadColumns + 2 + kPayslipTrailColumns);
    // The trailing columns by their headings.
    auto col = [&](const char* head) {
        for (int c = 0; c < g.Cols(); ++c)
            if (g.TextMatrix(0, c) == QString::fromUtf8(head))
                return c;
        // A missing heading is recorded as a failure and column 0 returned, so the test runs on
        // and reports the rest too.
        ADD_FAILURE() << "no column " << head;
        return 0;
    };
    EXPECT_EQ(g.TextMatrix(0, 0), "序");
    // The repeated header has no serial number, which tells it apart from a line.
    EXPECT_EQ(g.TextMatrix(2, 0), "");
    EXPECT_EQ(g.TextMatrix(2, 1), "部门");
    EXPECT_EQ(g.TextMatrix(2, 4), "姓名");
    // The label of the totals row stands in the column just left of 应发.
    EXPECT_EQ(g.TextMatrix(4, col("应发") - 1), "合计：");
    EXPECT_TRUE(form->Command1->isEnabled());

    // Card data through the editor: a transfer lowers the card amount, the save writes it.
    g.setRow(1);
    g.setCol(col("入卡金额"));
    emit g.Click();
    ASSERT_FALSE(form->Text2->isHidden());
    form->Text2->setText("8000");
    emit form->Text2->returnPressed();
    EXPECT_EQ(g.TextMatrix(1, col("入卡金额")), "8000.00");
    g.setRow(1);
    g.setCol(col("卡号"));
    emit g.Click();
    // The letter makes the number invalid. The refused text must not reach the grid, which is
    // checked after the message.
    form->Text2->setText("K1\r\n");
    emit form->Text2->returnPressed();
    EXPECT_EQ(dialogs().lastMessage(), "卡号中只能输入数字！");
    EXPECT_EQ(g.TextMatrix(1, col("卡号")), "");
    // The editor is still open after the refusal, so the number can be typed again without another
    // click on the cell.
    form->Text2->setText("6201");
    emit form->Text2->returnPressed();
    EXPECT_EQ(g.TextMatrix(1, col("卡号")), "6201");
    // Even with No at the question, the payslip line itself is expected to hold the 8000.
    dialogs().answer(MsgResult::No);
    form->Command3->click();
    EXPECT_EQ(NumberOf(value("SELECT 入卡金额 FROM 工资单明细 WHERE 明细ID = ?", {d1})), 8000);
    EXPECT_EQ(form->StatusBar1->currentMessage(), "入卡信息及划账信息已保存");

    // The tax: 4000 above the threshold, 190; the card amount saved before stays.
    dialogs().answer(MsgResult::Yes);
    form->Command1->click();
    // 9000 is 4000 above the threshold, and 4000 at 10 % less 210 gives 190.
    EXPECT_EQ(NumberOf(value("SELECT 所得税 FROM 工资单明细 WHERE 明细ID = ?", {d1})), 190);
    EXPECT_EQ(NumberOf(value("SELECT 入卡金额 FROM 工资单明细 WHERE 明细ID = ?", {d1})), 8000);
    EXPECT_FALSE(form->Command1->isEnabled());
    // Net pay follows the tax at once: 9000 - 190 = 8810.
    EXPECT_EQ(g.TextMatrix(1, col("实发")), "8810.00");
    EXPECT_EQ(form->ProgressBar1->value(), form->ProgressBar1->maximum());
    // A bar that was never used could have 0 for both value and maximum, and the comparison before
    // this one would then prove nothing.
    EXPECT_GT(form->ProgressBar1->maximum(), 0);
    EXPECT_EQ(form->StatusBar1->currentMessage(), "个人所得税已保存");

    dialogs().answer(MsgResult::Yes);
    form->Command4->click();
    EXPECT_FALSE(value("SELECT 提交财务日期 FROM 工资单 WHERE 工资单编号 = 'S1'").isNull());
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 人事费用")), 2);
    // A confirmed payslip is finance's business from here on and leaves this tree.
    EXPECT_EQ(form->TreeView1->topLevelItemCount(), 0);
    EXPECT_EQ(form->StatusBar1->currentMessage(), "工资单S1已发放确认，已提交财务");
}

// Confirming a payslip whose tax was never settled asks first; the next settlement asks before it gathers
// that month's pay into its own, and No saves nothing.
TEST_F(PaymentScreens, PayoutScreenAsksBeforeConfirmingWithoutTaxAndBeforeGatheringEarlierMonths)
{
    const qint64 r1 = roster("E1", "P1", true);
    approvedSlip("S3", "202403");
    line("S3", "E1", r1, "P1", {{"A01", 9000, 1}, {"TAX", 0, 0, 1}}, 9000);
    approvedSlip("S4", "202404");
    line("S4", "E1", r1, "P1", {{"A01", 9000, 1}, {"TAX", 0, 0, 1}}, 9000);
    auto form = std::make_unique<frm工资发放>();
    form->Form_Activate();
    form->Combo1->setCurrentIndex(0);
    emit form->Combo1->activated(0);
    auto pick = [&] {
        // The ASSERT leaves only this lambda. The first payslip is taken each time, which is S3
        // until its confirmation removes it and S4 afterwards.
        ASSERT_GT(form->TreeView1->topLevelItemCount(), 0);
        form->TreeView1->setCurrentItem(form->TreeView1->topLevelItem(0));
        emit form->TreeView1->itemClicked(form->TreeView1->topLevelItem(0), 0);
    };
    pick();
    dialogs().answer(MsgResult::No);
    form->Command4->click();
    // No at this first question ends the confirmation, so neither the finance date nor the cost
    // rows may be written.
    EXPECT_EQ(dialogs().lastMessage(), "工资单S3的个人所得税尚未计算，是否继续发放确认？");
    EXPECT_TRUE(value("SELECT 提交财务日期 FROM 工资单 WHERE 工资单编号 = 'S3'").isNull());
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 人事费用")), 0);
    dialogs().answer(MsgResult::Yes);
    // Two answers are needed for an unsettled payslip: one for the missing tax, one for the usual
    // confirmation.
    dialogs().answer(MsgResult::Yes);
    form->Command4->click();
    EXPECT_FALSE(value("SELECT 提交财务日期 FROM 工资单 WHERE 工资单编号 = 'S3'").isNull());

    // April: March's 9000 comes with it.
    pick();
    dialogs().clear();
    dialogs().answer(MsgResult::Yes);  // save the computed tax
    dialogs().answer(MsgResult::No);   // but not with March's pay in it
    form->Command1->click();
    const QString question = QStringLiteral("本次计算包含以前月份尚未计算个人所得税的工资：2024年03月（1人），共1名员工。"
                                            "这些收入将全部计入2024年04月的个人所得税，是否保存？");
    EXPECT_EQ(dialogs().lastMessage(), question);
    // Nothing of the settlement may remain after the No, which is checked in three places: the
    // payslip's tax date, the tax rows and the tax dates of the pay items.
    EXPECT_TRUE(value("SELECT 所得税计算日期 FROM 工资单 WHERE 工资单编号 = 'S4'").isNull());
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 员工个人所得税")), 0);
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 工资单项目明细 WHERE 计税日期 IS NOT NULL")), 0);
    // The computed tax stays on the screen unsaved, so the clerk can still save it with Command10.
    EXPECT_TRUE(form->Command10->isEnabled());
    dialogs().answer(MsgResult::Yes);
    form->Command10->click();
    // Saving later does not get round the question; March's pay is still in the figures, so it is
    // asked again.
    EXPECT_EQ(dialogs().lastMessage(), question);
    // 18000: 13000 above the threshold at 20 % less 1410.
    EXPECT_EQ(NumberOf(value("SELECT 金额 FROM 员工个人所得税 WHERE 工资单编号 = 'S4'")), 1190);
    EXPECT_FALSE(form->Command10->isEnabled());
    // Settled: its confirmation asks only the usual question.
    dialogs().clear();
    // With the tax settled, the question about missing tax has to be absent, hence the single
    // message.
    form->Command4->click();
    EXPECT_EQ(dialogs().messages().size(), 1);
    EXPECT_FALSE(value("SELECT 提交财务日期 FROM 工资单 WHERE 工资单编号 = 'S4'").isNull());
}

// The preview shows the page whole in the window; at its printed size it is scrolled.
TEST_F(PaymentScreens, PayoutPreviewFitsThePageAndScrollsItAtItsSize)
{
    const qint64 r1 = roster("E1", "P1", true);
    approvedSlip("S1");
    line("S1", "E1", r1, "P1", {{"A01", 9000, 1}, {"TAX", 0, 0, 1}}, 9000);
    db().exec("UPDATE 工资单明细 SET 工资结构 = 'JG1' WHERE 明细ID = ?", {detailOf("S1", r1)});
    auto form = std::make_unique<frm工资发放>();
    form->resize(900, 600);
    form->show();
    openTheOnlySlip(*form);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(form->Command2->isEnabled());
    // The paper dialog is answered 确定 once it is up.
    QTimer::singleShot(0, [] {
        // The dialog's address is not known to the test, so it is looked for by type among the
        // top-level windows. The timer runs inside the dialog's own event loop, while the click
        // below is still waiting for it to close.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<frm纸张方向设置*>(w); d && d->isVisible())
                d->OKButton()->click();
    });
    form->Command2->click();
    ASSERT_FALSE(form->Picture1->isHidden());
    QApplication::processEvents();
    // The viewport is the area without frame and scroll bars, so a page no larger than this is
    // visible whole.
    const QSize room = form->Picture2Area->viewport()->size();
    EXPECT_LE(form->Picture2->width(), room.width());
    EXPECT_LE(form->Picture2->height(), room.height());
    // The button names what the next click will do: fitted to the window it offers the actual
    // size, and the other way round.
    EXPECT_EQ(form->Command11->text(), "实际大小");

    form->Command11->click();
    QApplication::processEvents();
    EXPECT_EQ(form->Command11->text(), "适合窗口");
    EXPECT_GT(form->Picture2->height(), form->Picture2Area->viewport()->height());
    EXPECT_GT(form->Picture2Area->verticalScrollBar()->maximum(), 0) << "a page taller than the window scrolls";
    form->Command11->click();
    EXPECT_LE(form->Picture2->height(), form->Picture2Area->viewport()->height());
}

// K999 is not accepted as a payout clerk, so no payslip types are offered. The titles are still
// expected, which shows that they do not depend on the right.
TEST_F(PaymentScreens, PayoutScreenRefusesAUserWhoIsNoClerk)
{
    ChangeCurrentUser({.staffNo = "K999"});
    auto form = std::make_unique<frm工资发放>();
    form->Form_Activate();
    EXPECT_EQ(dialogs().lastMessage(), "你无权处理工资发放");
    EXPECT_EQ(form->Combo1->count(), 0);
    EXPECT_EQ(form->MSFlexGrid1->TextMatrix(0, 4), "姓名") << "the grid shows its titles all the same";
}

TEST_F(PaymentScreens, PayoutScreenHidesAndShowsItsTree)
{
    auto form = std::make_unique<frm工资发放>();
    form->resize(1000, 700);
    form->show();
    form->Form_Activate();
    // Before a type is chosen the grid already shows its titles.
    QStringList heads;
    for (int c = 0; c < form->MSFlexGrid1->Cols(); ++c)
        heads << form->MSFlexGrid1->TextMatrix(0, c);
    // Just the leading columns: the pay items and the columns after them are added with a payslip.
    EXPECT_EQ(heads, (QStringList{"序", "部门", "岗位", "员工编号", "姓名"}));

    auto offered = [&] {
        // Pending layout events are handled first, so a grid width read after this call is the
        // final one.
        QApplication::processEvents();
        // The three flags are the tree, the button that hides it and the button that brings it
        // back. One of the two buttons is offered at a time.
        return std::tuple{!form->TreeView1->isHidden(), !form->Command29->isHidden(), !form->Command28->isHidden()};
    };
    EXPECT_EQ(offered(), std::tuple(true, true, false));
    const int narrow = form->MSFlexGrid1->width();
    form->Command29->click();
    EXPECT_EQ(offered(), std::tuple(false, false, true));
    EXPECT_GT(form->MSFlexGrid1->width(), narrow) << "the grid takes the tree's room";
    form->Form_Activate();  // back from another window: the tree stays hidden
    EXPECT_EQ(offered(), std::tuple(false, false, true));
    form->Command28->click();
    EXPECT_EQ(offered(), std::tuple(true, true, false));
    // The grid must give back exactly the room it took, so hiding and showing leaves no drift in
    // the layout.
    EXPECT_EQ(form->MSFlexGrid1->width(), narrow);
}

// Maximised in the main window, the finance screen shows each pending payslip's whole text, 全部 beside
// its label, 工资支付清单 over the payments, the buttons in their order and the status bar at the bottom.
TEST_F(PaymentScreens, FinanceScreenIsLaidOutAsItsUsersReadIt)
{
    approvedSlip("GZ20261101", "202611");
    db().exec("UPDATE 工资单 SET 提交财务日期 = '2026-11-20'");
    StandInMainWindow main;
    main.window().resize(1024, 768);
    main.window().show();
    // The form is created without a parent and passes to its subwindow when shown, so the test
    // does not delete it.
    auto* form = new frm工资财务处理;
    QMdiSubWindow* sub = ShowAsChildWindow(form);
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->isMaximized());
    QApplication::processEvents();

    ASSERT_EQ(form->TreeView1->topLevelItemCount(), 1);
    const QString entry = form->TreeView1->topLevelItem(0)->text(0);
    EXPECT_TRUE(entry.contains("GZ20261101(年月：202611")) << entry.toStdString();
    // The column has to be at least as wide as the text, or it is cut, and no wider than the
    // viewport, or it has to be scrolled.
    EXPECT_GE(form->TreeView1->columnWidth(0), form->TreeView1->fontMetrics().horizontalAdvance(entry)) << "not cut";
    EXPECT_LE(form->TreeView1->columnWidth(0), form->TreeView1->viewport()->width()) << "read without scrolling";

    const QRect label = form->Label1_0->geometry(), all = form->Check1->geometry();
    EXPECT_GT(all.left(), label.right());
    // The label and the tick box differ in height, so their centres may be up to 4 pixels apart
    // and still count as one line.
    EXPECT_LE(std::abs(all.center().y() - label.center().y()), 4);
    EXPECT_LE(all.bottom(), form->TreeView1->geometry().top());
    EXPECT_EQ(form->Label1_2->text(), "工资支付清单");
    EXPECT_GE(form->Label1_2->geometry().top(), form->TreeView1->geometry().bottom());
    EXPECT_LE(form->Label1_2->geometry().bottom(), form->TreeView2->geometry().top());

    // Starting at -1 lets the first button stand at 0. From then on each button has to begin to
    // the right of the one before it.
    int left = -1;
    for (QPushButton* b : {form->Command1, form->Command2, form->Command3, form->Command8, form->Command9, form->Command4,
                           form->Command5, form->Command6, form->Command7}) {
        EXPECT_GT(b->x(), left) << b->text().toStdString();
        left = b->x();
    }
    const QRect bar = form->StatusBar1->geometry();
    // The lower edge of the button bar is translated into the form's coordinates before the two
    // are compared.
    EXPECT_GE(bar.top(), form->Frame1->mapTo(form, QPoint(0, form->Frame1->height())).y());
    // Up to 12 pixels are allowed for the margin below the status bar.
    EXPECT_GE(bar.bottom(), form->height() - 12);
}

// The finance screen in the main window on the real dialog boxes, as the clerk has it; `shown` once it is
// up and a window is active.
struct FinanceInTheMainWindow {
    // SetBackend hands back the backend it replaces. The recorder is kept here for the destructor,
    // and with none set the real dialog boxes are used.
    FinanceInTheMainWindow() : recorder(Dialogs::SetBackend(nullptr))
    {
        main.window().resize(1024, 768);
        main.window().show();
        Dialogs::SetParentWidget(&main.window());
        form = new frm工资财务处理;
        // Keys go to the active window, so the tests may start only once there is one; they check
        // `shown` before pressing anything.
        shown = ShowAsChildWindow(form) && QTest::qWaitFor([] { return QApplication::activeWindow() != nullptr; });
    }
    ~FinanceInTheMainWindow()
    {
        // The members are destroyed after this body, so the parent is withdrawn while the main
        // window still exists and Dialogs is not left with a dangling pointer.
        Dialogs::SetParentWidget(nullptr);
        // Later tests read their messages from the recorder, so it has to go back even when a test
        // ends early on an ASSERT.
        Dialogs::SetBackend(std::move(recorder));
    }
    FinanceInTheMainWindow(const FinanceInTheMainWindow&) = delete;
    FinanceInTheMainWindow& operator=(const FinanceInTheMainWindow&) = delete;
    // Declared ahead of the main window and so initialised first: the real dialogs are in place
    // before any window is built.
    std::unique_ptr<DialogBackend> recorder;
    StandInMainWindow main;
    // Not owned here: once shown, the form belongs to its subwindow and goes with the main window.
    frm工资财务处理* form = nullptr;
    bool shown = false;
};

// Presses Tab on whatever has the focus until `target` has it; false when 60 presses do not reach it.
bool TabTo(QWidget* target)
{
    // The limit ends the search when the tab chain does not pass the target, as with a disabled
    // button. The loop can also stop on the count, hence the comparison repeated below.
    for (int i = 0; i < 60 && QApplication::focusWidget() != target; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}

// The clerk's keys only, as on the real screen: tick the payslip, build the lists, open the export, choose
// the workbook in the save dialog and type its name; the focus is then back on "..." of the export
// dialog, so the next Tab and Space stay there and never reach 支付确定 of the screen beneath; Esc closes
// the dialog and hands the keys back to 导出.
TEST_F(PaymentScreens, KeysInTheExportDialogNeverConfirmAPaymentBeneathIt)
{
    approvedSlip("S1");
    db().exec("UPDATE 工资单 SET 提交财务日期 = '2024-05-12' WHERE 工资单编号 = 'S1'");
    db().exec("INSERT INTO 工资单明细 (工资单编号, 员工编号, 实发金额, 入卡金额, 卡号) VALUES ('S1', 'E1', 1000, 1000, 'K1')");
    QTemporaryDir dir;
    FinanceInTheMainWindow screen;
    ASSERT_TRUE(screen.shown);
    frm工资财务处理* form = screen.form;
    form->TreeView1->setFocus(Qt::TabFocusReason);

    // A tree taking the focus keeps no item current until an arrow takes the first.
    QTest::keyClick(form->TreeView1, Qt::Key_Down);
    QTest::keyClick(form->TreeView1, Qt::Key_Space);
    ASSERT_EQ(form->TreeView1->topLevelItem(0)->checkState(0), Qt::Checked);
    ASSERT_TRUE(TabTo(form->Command1));
    QTest::keyClick(form->Command1, Qt::Key_Return);
    // Export opens up once the lists are built. Checked first, because a disabled button cannot be
    // reached by Tab.
    ASSERT_TRUE(form->Command5->isEnabled());
    ASSERT_TRUE(TabTo(form->Command5));
    QTest::keyClick(form->Command5, Qt::Key_Return);
    QDialog* exportDialog = nullptr;
    // The key press returns while the export dialog is open, so the test waits until that dialog,
    // known by its object name, is the active window.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        exportDialog = qobject_cast<QDialog*>(QApplication::activeWindow());
        return exportDialog && exportDialog->objectName() == "frmToExcel";
    }));
    // The screen beneath has a Command1 as well; searching from the dialog finds the right one.
    auto* browse = exportDialog->findChild<QPushButton*>("Command1");
    ASSERT_TRUE(TabTo(browse));

    // The save dialog, once up, gets a name typed and Enter (again while it stays up: a completer list
    // shown under load takes the first).
    const QString typed = dir.filePath("pay");
    {
        // The helper has to exist before the key press that opens the save dialog, and the block
        // ends it once the dialog is done.
        DialogKeys answer("the export's save dialog given a name", [typed](QWidget* dialog, int given) {
            // The step may run again while the dialog stays up. Connecting on the first run alone
            // keeps the activation from being done several times.
            if (given == 0) {
                // As a window manager does, the window the dialog belongs to is activated once it closes,
                // unless the program activates one itself.
                QObject::connect(qobject_cast<QDialog*>(dialog), &QDialog::finished,
                                 [owner = QPointer<QWidget>(dialog->parentWidget())] {
                                     // Put off to the next turn of the event loop, so the closing
                                     // dialog has finished and the program has had its chance to
                                     // activate a window itself. The owner may be gone by then,
                                     // which the guarded pointer shows.
                                     QTimer::singleShot(0, [owner] {
                                         if (owner && !QApplication::activeWindow())
                                             owner->window()->activateWindow();
                                     });
                                 });
            }
            DialogKeys::FileName(typed)(dialog, given);
        });
        QTest::keyClick(browse, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.over(); }, 5000));
    }
    // The keys come back to 浏览 in the export dialog once the save dialog is gone (the activation is posted).
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == exportDialog && QApplication::focusWidget() == browse; },
                                5000));
    // The name was typed as pay, and the box shows it with .xlsx added and in the platform's
    // separators.
    EXPECT_EQ(exportDialog->findChild<QLineEdit*>("Text1(0)")->text(), QDir::toNativeSeparators(typed + ".xlsx"));
    EXPECT_EQ(QApplication::activeWindow(), exportDialog);
    EXPECT_EQ(QApplication::focusWidget(), browse);

    // The keys go to whatever holds the focus, not to a chosen widget. Had the focus slipped to
    // the screen beneath, these two could press its payment button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // No payment row and no payslip marked as paid: together they show that the keys did not reach
    // the screen beneath.
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 工资支付表")), 0);
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 工资单 WHERE 财务处理 = 1")), 0);

    // Esc closes the export dialog and the keys are back on 导出, where they were when it opened.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == form->Command5; }, 2000));
    EXPECT_EQ(QApplication::activeWindow(), &screen.main.window());
}

// By keys on the real dialog: "…" of 生成文件 takes the name of a file that does not exist yet, and the keys
// come back to it.
TEST_F(PaymentScreens, TheBankFileIsNamedInTheDialogByANewName)
{
    QTemporaryDir dir;
    FinanceInTheMainWindow screen;
    ASSERT_TRUE(screen.shown);
    frm工资财务处理* form = screen.form;
    form->Command9->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->Command9, Qt::Key_Return);
    ASSERT_TRUE(form->Frame2->isVisible());
    ASSERT_TRUE(TabTo(form->Command12));
    const QString typed = dir.filePath("card");
    {
        // The name is typed without a suffix and stays that way in the box; the layout's suffix is
        // added when the file is written.
        DialogKeys answer("the bank file's dialog given a new name", DialogKeys::FileName(typed));
        QTest::keyClick(form->Command12, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.over(); }, 5000));
    }
    // The box may show the platform's separators, so they are turned back before the comparison.
    EXPECT_EQ(QDir::fromNativeSeparators(form->Text1->text()), typed);
    EXPECT_FALSE(QFile::exists(typed)) << "naming the file writes nothing";
    // The focus may return a little after the dialog has closed, so it is waited for instead of
    // being read once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == form->Command12; }, 2000));
}

} // namespace
