// The bonus screens driven through their controls offscreen: draw up a form, list its holders, route it,
// decide it on the desk and pay it out.
#include "BonusFixture.h"

#include "bonus/screens/BonusScreens.h"
#include "bonus/screens/screen_parts.h"
#include "platform/DesktopServices.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/StatusBars.h"
#include "support/ControlLookup.h"
#include "support/DropDownKeys.h"
#include "support/TabWalk.h"
#include "support/ReopenQuestions.h"
#include "support/StandInMainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace Bonus;

namespace {

void ClickNode(QTreeWidget* tree, const QString& startsWith)
{
    const auto found = tree->findItems(startsWith, Qt::MatchStartsWith | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty()) << startsWith.toStdString();
    tree->setCurrentItem(found.first());
    emit tree->itemClicked(found.first(), 0);
}

class BonusScreensTest : public BonusTest {
protected:
    void SetUp() override
    {
        BonusTest::SetUp();
        LogIn("D1", "P1", "制单员");
    }
    static void LogIn(const QString& dept, const QString& post, const QString& name)
    {
        SetCurrentUserStrings({QStringLiteral("E1"), name, dept, QString(), post, QString()});
    }
    static QString Cell(FlexGrid* g, int row, int col) { return g->TextMatrix(row, col); }
    static void ChooseRow(FlexGrid* g, int row)
    {
        g->setRow(row);
        g->Click();
    }
};

TEST_F(BonusScreensTest, NewFormSavedOnceListedAndBudgetOptions)
{
    auto form = std::make_unique<frm奖金补贴处理>();
    form->Text11[0]->setText("2026-01-01");
    form->Text11[1]->setText("2026-12-31");
    form->Form_Activate();
    EXPECT_EQ(form->Command3->text(), "取消") << "a department without forms stands ready for a new one";
    EXPECT_EQ(form->Text1->text(), kNumberPlaceholder);
    EXPECT_EQ(form->Text10->text(), "制单员");

    form->Command4->click();
    EXPECT_EQ(dialogs().lastMessage(), kNoTitleMessage);
    form->Text2->setText("三月奖金");
    form->Command1->click();
    ChooseRow(form->MSFlexGrid3, 0);
    EXPECT_EQ(form->Text3->text(), "季度奖");
    EXPECT_TRUE(form->MSFlexGrid3->isHidden());
    form->Combo1->setCurrentIndex(0);
    // A grey (non-budget) account cannot be chosen; a budget one can.
    form->Command9->click();
    ClickNode(form->TreeView2, "66 ");
    EXPECT_EQ(form->Text5->text(), "");
    EXPECT_FALSE(form->TreeView2->isHidden());
    ClickNode(form->TreeView2, "5501 ");
    EXPECT_EQ(form->Text5->text(), "5501 奖金");
    form->Command4->click();
    form->Command4->click();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM 奖金单").toInt(), 1) << "the second save updates the same row";
    EXPECT_EQ(form->MSFlexGrid1->Rows(), 2);
    EXPECT_EQ(Cell(form->MSFlexGrid1, 1, 7), "未提交");
    EXPECT_EQ(Cell(form->MSFlexGrid1, 1, 6), "本部门预算");
    EXPECT_EQ(form->Text1->text(), "J2026-00000001");
    EXPECT_EQ(Value("SELECT 预算科目 FROM 奖金单").toString(), "5501");

    // 非预算 empties the boxes but keeps the codes.
    form->Option1[3]->click();
    EXPECT_EQ(form->Text5->text(), "");
    EXPECT_EQ(Tag(form->Text5), "5501");
    EXPECT_FALSE(form->Command9->isEnabled());
}

// The choosers by keys: Enter on a grey account keeps the tree open on it; on a budget account it fills the
// box as the click does, closes the tree and gives the focus back to its button; a pay item the same.
TEST_F(BonusScreensTest, ChoosersByKeys)
{
    auto form = std::make_unique<frm奖金补贴处理>();
    form->resize(1280, 960);
    form->show();
    form->Form_Activate();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_TRUE(form->Command9->isEnabled());
    const auto current = [&form](const QString& startsWith) {
        const auto found = form->TreeView2->findItems(startsWith, Qt::MatchStartsWith | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty()) << startsWith.toStdString();
        form->TreeView2->setCurrentItem(found.first());
    };
    DropDownByKeys(form->Command9, form->TreeView2, [&form] { return form->Text5->text().isEmpty(); },
                   [&] { current("66 "); });
    EXPECT_TRUE(form->TreeView2->isVisible()) << "a grey account was taken";
    EXPECT_EQ(form->Text5->text(), "");
    current("5501 ");
    QTest::keyClick(form->TreeView2, Qt::Key_Return);
    EXPECT_EQ(form->Text5->text(), "5501 奖金");
    EXPECT_FALSE(form->TreeView2->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form->Command9);

    // The pay-item list likewise.
    DropDownByKeys(form->Command1, form->MSFlexGrid3, [&form] { return form->Text3->text().isEmpty(); },
                   [&form] { form->MSFlexGrid3->setRow(0); });
    EXPECT_EQ(form->Text3->text(), "季度奖");
    EXPECT_FALSE(form->MSFlexGrid3->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form->Command1);
}

TEST_F(BonusScreensTest, DefaultFilterListsUnpaidFormsWhateverTheirDate)
{
    const SavedForm old = NewForm("去年");
    db().exec("UPDATE 奖金单 SET 日期 = ? WHERE ID = ?", {QDate(2020, 1, 1), old.id});
    const SavedForm paid = NewForm("已发");
    db().exec("UPDATE 奖金单 SET 日期 = ?, 提交日期 = ?, 审批日期 = ?, 同意 = 1, 发放日期 = ? WHERE ID = ?",
              {QDate(2020, 1, 1), QDate(2020, 1, 1), QDate(2020, 1, 1), QDate(2020, 1, 2), paid.id});
    const SavedForm edge = NewForm("月末");
    db().exec("UPDATE 奖金单 SET 日期 = ?, 提交日期 = ?, 审批日期 = ?, 同意 = 1, 发放日期 = ? WHERE ID = ?",
              {QDate(2026, 3, 31), QDate(2026, 3, 31), QDate(2026, 3, 31), QDate(2026, 3, 31), edge.id});
    auto titles = [&](FormFilter filter) {
        QStringList out;
        for (const FormRow& f : FormsOfDepartment(db(), "D1", filter, {2026, 3, 1}, {2026, 3, 31}))
            out << f.title;
        return out;
    };
    EXPECT_EQ(titles(FormFilter::Default), QStringList({"去年", "月末"}));
    EXPECT_EQ(titles(FormFilter::Paid), QStringList({"月末"}));
    EXPECT_EQ(titles(FormFilter::NotSubmitted), QStringList());
    EXPECT_TRUE(FormsOfDepartment(db(), "D2", FormFilter::Default, {2000, 1, 1}, {2030, 1, 1}).empty());

    auto form = std::make_unique<frm奖金补贴处理>();
    form->Text11[0]->setText("2026-13-01");
    form->Form_Activate();
    EXPECT_EQ(dialogs().lastMessage(), "请输入正确的日期") << "a bad typed date is refused, never put into the query";
}

TEST_F(BonusScreensTest, FromDraftToPayoutThroughTheScreens)
{
    auto form = std::make_unique<frm奖金补贴处理>();
    form->Text11[0]->setText("2026-01-01");
    form->Text11[1]->setText("2026-12-31");
    form->Form_Activate();
    form->Text2->setText("季度奖");
    form->Command1->click();
    ChooseRow(form->MSFlexGrid3, 0);
    form->Combo1->setCurrentIndex(0);
    form->Option1[3]->click();
    form->Command4->click();
    const QString number = form->Text1->text();

    // Lines: one holder chosen alone, then every holder of the department at once.
    WithModal([&] { form->Command7->click(); }, [&](QWidget* w) {
        auto* lines = static_cast<frm奖金清单*>(w);
        EXPECT_TRUE(lines->Picture1->isVisible()) << "a form without lines opens with the add panel";
        ClickNode(lines->TreeView1, "D1 ");
        lines->Check3->setChecked(false);
        ChooseRow(lines->MSFlexGrid2, 2);  // P4 兼职 E1
        EXPECT_EQ(lines->Text1[1]->text(), "E1 张三");
        lines->Text1[0]->setText("30");
        lines->Command6->click();
        EXPECT_EQ(lines->MSFlexGrid1->Rows(), 2);
        EXPECT_EQ(lines->MSFlexGrid1->TextMatrix(1, 2), "P4 助理");
        EXPECT_EQ(lines->MSFlexGrid1->TextMatrix(1, 3), "兼职");
        // Reloading the holder list clears the chosen employee: no post of one holder with another employee.
        lines->Check2->click();
        EXPECT_EQ(lines->Text1[1]->text(), "");
        lines->Check2->click();
        lines->Command6->click();
        EXPECT_EQ(dialogs().lastMessage(), "请选择员工");
        lines->Check3->setChecked(true);
        lines->Text1[0]->setText("100");
        lines->Command6->click();
        EXPECT_EQ(lines->MSFlexGrid1->Rows(), 5);
        lines->Command7->click();
        EXPECT_EQ(lines->Text1[2]->text(), "330.00");
        lines->Command1->click();
        EXPECT_EQ(lines->MSFlexGrid1->TextMatrix(1, 6).isEmpty(), false) << "saved lines carry their ID";
        // A change marks the line once; saving clears the mark.
        ChooseRow(lines->MSFlexGrid1, 1);
        lines->Command5->click();
        lines->Text1[0]->setText("40");
        lines->Command6->click();
        lines->Command6->click();
        EXPECT_EQ(lines->MSFlexGrid1->TextMatrix(1, 0), "*1");
        lines->Command1->click();
        EXPECT_FALSE(lines->MSFlexGrid1->TextMatrix(1, 0).startsWith('*'));
        // Deleting the last line follows with the stored totals at once.
        ChooseRow(lines->MSFlexGrid1, 4);
        lines->Command2->click();
        EXPECT_EQ(lines->MSFlexGrid1->Rows(), 4);
    });
    const auto totals = db().row("SELECT 总金额, 总人数 FROM 奖金单 WHERE 编号 = ?", {number});
    EXPECT_EQ(totals->integer(u"总人数"), 3);
    EXPECT_EQ(form->Text7->text(), "3");
    EXPECT_DOUBLE_EQ(totals->number(u"总金额"), Value("SELECT SUM(金额) FROM 奖金单详细").toDouble());
    EXPECT_EQ(Cell(form->MSFlexGrid1, 1, 4), "3") << "the list row follows the saved lines without 刷新";
    EXPECT_EQ(Cell(form->MSFlexGrid1, 1, 3), PlainNumberText(totals->number(u"总金额")));

    // Submission along two approver posts.
    WithModal([&] { form->Command5->click(); }, [&](QWidget* w) {
        auto* route = static_cast<frm奖金及补贴单提交处理*>(w);
        EXPECT_FALSE(route->Command3->isEnabled());
        ClickNode(route->TreeView1, "D2 ");
        ChooseRow(route->MSFlexGrid2, 0);  // P3 王五? rows: P3 then A1 by length and code
        route->MSFlexGrid2->setRow(0);
        route->Command6->click();
        ClickNode(route->TreeView1, "D1 ");
        route->MSFlexGrid2->setRow(0);
        route->Command6->click();
        EXPECT_EQ(route->MSFlexGrid1->Rows(), 3);
        route->Command3->click();
    });
    EXPECT_EQ(State(number), "审批中");
    EXPECT_EQ(Cell(form->MSFlexGrid1, 1, 7), "审批中");
    EXPECT_FALSE(form->Command4->isEnabled());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM 奖金单审批流程").toInt(), 2);
    const QString firstPost = Value("SELECT 岗位 FROM 奖金单审批流程 WHERE 序 = 1").toString();
    const QString secondPost = Value("SELECT 岗位 FROM 奖金单审批流程 WHERE 序 = 2").toString();

    // The desks of both posts agree.
    for (const QString& post : {firstPost, secondPost}) {
        LogIn(ApproverOf(post).dept, post, "审批人" + post);
        auto desk = std::make_unique<frm奖金及补贴单审批>();
        ASSERT_EQ(desk->TreeView1->topLevelItemCount(), 1) << post.toStdString();
        EXPECT_FALSE(desk->Command1->isEnabled());
        ClickNode(desk->TreeView1, number);
        EXPECT_EQ(desk->Text1->text(), number);
        EXPECT_EQ(desk->Label1->text(), "非预算");
        desk->Command1->click();
        EXPECT_EQ(desk->TreeView1->topLevelItemCount(), 0) << "the decided form and its department leave the in-box";
    }
    EXPECT_EQ(State(number), "未发放");

    // Payout from the forms screen.
    LogIn("D1", "P1", "制单员");
    form->Command10->click();
    ChooseRow(form->MSFlexGrid1, 1);
    EXPECT_TRUE(form->Command8->isEnabled());
    EXPECT_FALSE(form->Command4->isEnabled());
    form->Command8->click();
    EXPECT_EQ(State(number), "已发放");
    EXPECT_EQ(Cell(form->MSFlexGrid1, 1, 7), "已发放");
    EXPECT_EQ(Cell(form->MSFlexGrid1, 1, 8), BonusUi::DateText(Today())) << "the payout date shows without 刷新";
    EXPECT_EQ(Value("SELECT COUNT(*) FROM 人事费用").toInt(), 3);
}

TEST_F(BonusScreensTest, SuperUsersFormTakesTheDepartmentOfItsLines)
{
    NewForm("财务部的");
    UseSuperUserLogin();
    auto form = std::make_unique<frm奖金补贴处理>();
    form->Text11[0]->setText("2026-01-01");
    form->Text11[1]->setText("2026-12-31");
    form->Form_Activate();
    EXPECT_EQ(form->MSFlexGrid1->Rows(), 2) << "the super user sees every department's forms";
    form->Command3->click();
    form->Text2->setText("超级用户的");
    form->Command1->click();
    ChooseRow(form->MSFlexGrid3, 0);
    form->Option1[3]->click();
    form->Command4->click();
    const QString number = form->Text1->text();
    EXPECT_EQ(Cell(form->MSFlexGrid1, 2, 1), "超级用户的");
    EXPECT_TRUE(Value("SELECT 制单部门 FROM 奖金单 WHERE 编号 = ?", {number}).isNull());

    // Two lines of 销售部 and one of 财务部: the form goes to the approvers as 销售部's.
    const QString method = Value("SELECT 计税方式 FROM 奖金单 WHERE 编号 = ?", {number}).toString();
    SaveLines(db(), number, LinesOf(db(), number), "B01", method,
              {{0, "D1", "P1", "E1", true, 100}, {0, "D2", "P3", "E3", true, 50}, {0, "D2", "A1", "E3", false, 20}}, {});
    Submit(number, {"A1"});
    EXPECT_EQ(Value("SELECT 制单部门 FROM 奖金单 WHERE 编号 = ?", {number}).toString(), "D2");
    form->Command10->click();
    EXPECT_EQ(Cell(form->MSFlexGrid1, 2, 7), "审批中") << "his submitted form stays in his list";

    LogIn("D2", "A1", "审批人");
    auto desk = std::make_unique<frm奖金及补贴单审批>();
    ASSERT_EQ(desk->TreeView1->topLevelItemCount(), 1);
    EXPECT_EQ(desk->TreeView1->topLevelItem(0)->text(0), "D2 销售部");
}

// The desk's status bar: the captions 部门 and 岗位, the message panel, the date and the time.
TEST_F(BonusScreensTest, DeskHasTheStatusBarOfItsDesign)
{
    auto desk = std::make_unique<frm奖金及补贴单审批>();
    auto* bar = desk->findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(StatusPanelText(bar, 1), QStringLiteral("部门"));
    EXPECT_EQ(StatusPanelText(bar, 3), QStringLiteral("岗位"));
    EXPECT_TRUE(QDate::fromString(StatusPanelText(bar, 6), QStringLiteral("yyyy-MM-dd")).isValid());
    EXPECT_TRUE(QTime::fromString(StatusPanelText(bar, 7), QStringLiteral("HH:mm")).isValid());
    // Along the bottom edge, under the forms and the decision panel.
    desk->resize(1000, 700);
    desk->show();
    QApplication::processEvents();
    EXPECT_GE(bar->geometry().top(), desk->Command5->mapTo(desk.get(), QPoint(0, desk->Command5->height())).y());
    EXPECT_GE(bar->geometry().top(), desk->TreeView1->geometry().bottom());
}

TEST_F(BonusScreensTest, DeskRefusalAndReturnAskTheirQuestionsInOrder)
{
    const SavedForm s = NewForm();
    AddStandardLines(s.number);
    Submit(s.number, {"A1"});
    LogIn("D2", "A1", "审批人");
    auto desk = std::make_unique<frm奖金及补贴单审批>();
    ClickNode(desk->TreeView1, s.number);
    desk->Command3->click();
    EXPECT_EQ(dialogs().messages(), QStringList{kNoReasonMessage}) << "the reason is asked before the question";
    dialogs().clear();
    desk->Command2->click();
    EXPECT_EQ(dialogs().messages(), QStringList({"确认不同意这个单子？", kNoOpinionMessage}));
    EXPECT_EQ(State(s.number), "审批中");
    desk->Text11->setPlainText("数额 'too' 大");
    dialogs().answer(MsgResult::No);
    desk->Command3->click();
    EXPECT_EQ(State(s.number), "审批中");
    desk->Command3->click();
    EXPECT_EQ(State(s.number), "退回");

    // The author resubmits from the forms screen without a dialog; the same step is open again.
    LogIn("D1", "P1", "制单员");
    auto form = std::make_unique<frm奖金补贴处理>();
    form->Text11[0]->setText("2026-01-01");
    form->Text11[1]->setText("2026-12-31");
    form->Form_Activate();
    ChooseRow(form->MSFlexGrid1, 1);
    EXPECT_EQ(Cell(form->MSFlexGrid1, 1, 7), "退回");
    EXPECT_TRUE(form->Command5->isEnabled());
    EXPECT_EQ(Cell(form->MSFlexGrid2, 1, 3), "退回");
    form->Command5->click();
    EXPECT_EQ(State(s.number), "审批中");
    EXPECT_EQ(InboxOf(db(), "D2", "A1").size(), 1u);
}

// Typing not yet saved, then a click that shows a form again, another one or a new one: the question
// first; 否 keeps the typing and the form it belongs to, 是 shows the stored form. Nothing typed, nothing
// asked. On the desk the same for an opinion typed and not yet given.
TEST_F(BonusScreensTest, ShowingAFormOverTypedInputAsksFirst)
{
    // Two forms in the approver's in-box, two the author may still change.
    const SavedForm first = NewForm(QStringLiteral("三月奖金"));
    const SavedForm second = NewForm(QStringLiteral("四月奖金"));
    for (const SavedForm& f : {first, second}) {
        AddStandardLines(f.number);
        Submit(f.number, {"A1"});
    }
    const SavedForm draft = NewForm(QStringLiteral("五月奖金"));
    NewForm(QStringLiteral("六月奖金"));
    auto form = std::make_unique<frm奖金补贴处理>();
    form->Text11[0]->setText("2026-01-01");
    form->Text11[1]->setText("2026-12-31");
    form->Form_Activate();
    ASSERT_EQ(form->MSFlexGrid1->Rows(), 5);
    const auto rowOf = [&](const QString& title) {
        for (int r = 1; r < form->MSFlexGrid1->Rows(); ++r)
            if (Cell(form->MSFlexGrid1, r, 1) == title)
                return r;
        return -1;
    };
    const int firstRow = rowOf(QStringLiteral("五月奖金")), otherRow = rowOf(QStringLiteral("六月奖金"));
    ASSERT_GT(firstRow, 0);
    ASSERT_GT(otherRow, 0);
    LogIn("D2", "A1", "审批人");
    auto desk = std::make_unique<frm奖金及补贴单审批>();  // the approver's in-box, read once
    LogIn("D1", "P1", "制单员");
    const auto formTitle = [&] { return form->Text2->text(); };
    const std::vector<ReopenCase> cases = {
        {"another form", [&] { ChooseRow(form->MSFlexGrid1, firstRow); }, [&] { form->Text2->setText(QStringLiteral("改过的标题")); },
         [&] { ChooseRow(form->MSFlexGrid1, otherRow); }, formTitle, kReopenFormQuestion},
        {"the same form", [&] { ChooseRow(form->MSFlexGrid1, firstRow); }, [&] { form->Text2->setText(QStringLiteral("改过的标题")); },
         [&] { ChooseRow(form->MSFlexGrid1, firstRow); }, formTitle, kReopenFormQuestion},
        {"a new form", [&] { ChooseRow(form->MSFlexGrid1, firstRow); }, [&] { form->Text8->setPlainText(QStringLiteral("备注")); },
         [&] {
             form->Command3->click();
             if (form->Command3->text() == QStringLiteral("取消"))
                 form->Command3->click();  // back to the list's form, as the clerk would
         },
         [&] { return form->Text8->toPlainText(); }, kReopenFormQuestion},
        {"the list read again", [&] { ChooseRow(form->MSFlexGrid1, firstRow); }, [&] { form->Text2->setText(QStringLiteral("改过的标题")); },
         [&] { form->Command10->click(); },
         [&] { return form->Command4->isEnabled() ? form->Text2->text() : QString(); }, kReopenFormQuestion},
        {"desk, another form", [&] { ClickNode(desk->TreeView1, first.number); },
         [&] { desk->Text11->setPlainText(QStringLiteral("同意发放")); }, [&] { ClickNode(desk->TreeView1, second.number); },
         [&] { return desk->Text1->text() == first.number ? desk->Text11->toPlainText() : QString(); }, kReopenOpinionQuestion},
    };
    CheckReopenQuestions(dialogs(), cases);
    EXPECT_EQ(FormByNumber(db(), draft.number)->title, QStringLiteral("五月奖金"));
    EXPECT_TRUE(FormByNumber(db(), draft.number)->remarks.isEmpty());
    // A submitted form cannot be saved here: nothing to keep, nothing asked.
    ChooseRow(form->MSFlexGrid1, rowOf(QStringLiteral("三月奖金")));
    form->Text2->setText(QStringLiteral("改过的标题"));
    dialogs().clear();
    ChooseRow(form->MSFlexGrid1, rowOf(QStringLiteral("四月奖金")));
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
    EXPECT_EQ(form->Text2->text(), QStringLiteral("四月奖金"));
}

// Lines another workstation saved after the editor showed them: the save and the delete are refused and
// the editor keeps what was typed.
TEST_F(BonusScreensTest, LinesSavedOverAnotherWorkstationsSaveKeepWhatWasTyped)
{
    const SavedForm s = NewForm();
    AddStandardLines(s.number);
    frm奖金清单 lines(nullptr, s.number, s.number, false);
    ChooseRow(lines.MSFlexGrid1, 1);
    lines.Command5->click();
    lines.Text1[0]->setText("77");
    lines.Command6->click();
    ASSERT_EQ(Cell(lines.MSFlexGrid1, 1, 0), "*1");
    const StoredLine first = LinesOf(db(), s.number).at(0);
    SaveLines(db(), s.number, LinesOf(db(), s.number), "B01", "一般计税", {},
              {{first.id, first.dept, first.post, first.staffNo, first.main, 55}});
    lines.Command1->click();
    EXPECT_EQ(dialogs().lastMessage(), kLinesEditedElsewhereMessage);
    EXPECT_EQ(Cell(lines.MSFlexGrid1, 1, 0), "*1");
    EXPECT_EQ(ParseTypedNumber(Cell(lines.MSFlexGrid1, 1, 5)), 77.0);
    EXPECT_DOUBLE_EQ(LinesOf(db(), s.number).at(0).amount, 55);
    ChooseRow(lines.MSFlexGrid1, 2);
    dialogs().answer(MsgResult::Yes);
    lines.Command2->click();
    EXPECT_EQ(dialogs().lastMessage(), kLinesEditedElsewhereMessage);
    EXPECT_EQ(lines.MSFlexGrid1->Rows(), 4);
    EXPECT_EQ(LinesOf(db(), s.number).size(), 3u);
}

// Closing the lines editor over lines added or changed and not saved asks, by 关闭, Esc and the window's
// own close; 否 keeps the editor with its lines. Nothing typed, or read-only, nothing is asked.
TEST_F(BonusScreensTest, ClosingTheLinesOverUnsavedLinesAsksFirst)
{
    const SavedForm s = NewForm();
    AddStandardLines(s.number);
    std::unique_ptr<frm奖金清单> lines;
    const auto open = [&] {
        lines = std::make_unique<frm奖金清单>(nullptr, s.number, s.number, false);
        lines->show();
    };
    const auto changeFirst = [&] {
        ChooseRow(lines->MSFlexGrid1, 1);
        lines->Command5->click();
        lines->Text1[0]->setText("77");
        lines->Command6->click();
        ASSERT_EQ(Cell(lines->MSFlexGrid1, 1, 0), "*1");
    };
    const auto addOne = [&] {
        lines->Command4->click();
        ClickNode(lines->TreeView1, "D1 ");
        lines->Check3->setChecked(false);
        ChooseRow(lines->MSFlexGrid2, 0);
        lines->Text1[0]->setText("30");
        lines->Command6->click();
        ASSERT_EQ(lines->MSFlexGrid1->Rows(), 5);
    };
    // The lines as shown while the editor is open.
    const auto shown = [&] {
        QStringList rows;
        for (int r = 1; lines->isVisible() && r < lines->MSFlexGrid1->Rows(); ++r)
            rows << lines->MSFlexGrid1->rowTexts(r).join(u'|');
        return rows.join(u'\n');
    };
    CheckReopenQuestions(dialogs(), {
        {"a changed line, 关闭", open, changeFirst, [&] { lines->Command3->click(); }, shown, kCloseLinesQuestion},
        {"an added line, Esc", open, addOne, [&] { QTest::keyClick(lines.get(), Qt::Key_Escape); }, shown, kCloseLinesQuestion},
        {"an added line, the window closed", open, addOne, [&] { lines->close(); }, shown, kCloseLinesQuestion},
    });
    EXPECT_EQ(LinesOf(db(), s.number).size(), 3u) << "nothing was saved";

    // Saved, nothing is left to lose.
    open();
    changeFirst();
    lines->Command1->click();
    dialogs().clear();
    lines->Command3->click();
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
    EXPECT_FALSE(lines->isVisible());

    // Read-only, a line chosen on the panel of an empty form cannot be saved: nothing to ask.
    const SavedForm empty = NewForm("空表");
    frm奖金清单 viewed(nullptr, empty.number, empty.number, true);
    viewed.show();
    ClickNode(viewed.TreeView1, "D1 ");
    viewed.Text1[0]->setText("30");
    viewed.Command6->click();
    ASSERT_GT(viewed.MSFlexGrid1->Rows(), 1);
    dialogs().clear();
    viewed.Command3->click();
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
    EXPECT_FALSE(viewed.isVisible());
}

TEST_F(BonusScreensTest, WorkbookGoesToTheDocumentsFolderAndOpens)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    auto* opener = new RecordingOpener;
    auto previous = DesktopServices::SetOpener(std::unique_ptr<DesktopOpener>(opener));
    const SavedForm s = NewForm("a/b");
    AddStandardLines(s.number);
    frm奖金清单 lines(nullptr, s.number, "a/b", true);
    EXPECT_FALSE(lines.Command1->isVisibleTo(&lines)) << "read-only hides the writing buttons";
    lines.Command9->click();
    ASSERT_EQ(opener->files.size(), 1);
    EXPECT_TRUE(opener->files[0].endsWith("奖金补贴单/a_b_" + s.number + ".xlsx")) << opener->files[0].toStdString();
    EXPECT_TRUE(QFile::exists(opener->files[0]));
    DesktopServices::SetOpener(std::move(previous));
}

// Tab goes through the form's fields as they are seen, left to right and down: a field's "…" button right
// after it, the note before the tax method, the buttons, the approval trail beside them, then back to the top.
TEST_F(BonusScreensTest, FormFieldsAreTabbedInTheOrderSeen)
{
    auto form = std::make_unique<frm奖金补贴处理>();
    form->resize(1280, 960);
    form->show();
    EXPECT_EQ(TabWalk(form->Text1, 17),
              (QStringList{"Text1", "Option1(0)", "Text2", "Text3", "Command1", "Text4", "Text5", "Command9", "Text6",
                           "Text7", "Text8", "Combo1", "Text9", "Text10", "Command3", "Command4", "MSFlexGrid2", "Option2(0)"}));
}

// The budget's four option buttons are one Tab stop, the chosen one, inside the main window as on its own;
// the arrows choose among them as a click does.
TEST_F(BonusScreensTest, TheBudgetIsChosenByKeys)
{
    StandInMainWindow main;
    main.window().resize(1024, 768);
    main.window().show();
    auto* form = new frm奖金补贴处理;
    ASSERT_TRUE(ShowAsChildWindow(form));
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() != nullptr; }));
    // The list's filter first, an option button the screen holds directly: it takes no Tab stop from the
    // budget's, in a box of the screen.
    form->Option2[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->Option2[0], Qt::Key_Right);
    EXPECT_TRUE(form->Option2[1]->isChecked());
    form->Text1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->Text1, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->Option1[0]) << FocusName(QApplication::focusWidget()).toStdString();
    QTest::keyClick(form->Option1[0], Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), form->Option1[1]);
    EXPECT_TRUE(form->Option1[1]->isChecked());
    EXPECT_TRUE(form->Command2->isEnabled()) << "the arrow did what a click does";
    QTest::keyClick(form->Option1[1], Qt::Key_Right);
    QTest::keyClick(form->Option1[2], Qt::Key_Right);
    EXPECT_TRUE(form->Option1[3]->isChecked());
    EXPECT_FALSE(form->Command9->isEnabled());
    QTest::keyClick(form->Option1[3], Qt::Key_Left);
    EXPECT_TRUE(form->Option1[2]->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->Text2) << "one Tab stop for the four";
    QTest::keyClick(form->Text2, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), form->Option1[2]) << "back on the chosen one";
}

// The lines by keys: 添加's panel takes the focus, Esc closes it back onto 添加, Enter in its amount acts as
// 选择; Enter elsewhere presses only the focused button, never 选择 unseen (the dialog names no default).
TEST_F(BonusScreensTest, TheLinesPanelAndItsButtonsByKeys)
{
    const SavedForm s = NewForm();
    AddStandardLines(s.number);
    frm奖金清单 lines(nullptr, s.number, s.number, false);
    lines.show();
    lines.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&lines));
    QStringList pressed;
    for (QPushButton* b : lines.findChildren<QPushButton*>())
        QObject::connect(b, &QPushButton::clicked, [&pressed, b] { pressed << b->objectName(); });
    lines.Command4->setFocus(Qt::TabFocusReason);
    QTest::keyClick(lines.Command4, Qt::Key_Return);
    ASSERT_TRUE(lines.Picture1->isVisible());
    EXPECT_TRUE(lines.Picture1->isAncestorOf(QApplication::focusWidget())) << FocusName(QApplication::focusWidget()).toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(lines.Picture1->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), lines.Command4);
    QTest::keyClick(lines.Command4, Qt::Key_Return);
    ASSERT_TRUE(lines.Picture1->isVisible());

    pressed.clear();
    for (QWidget* box : std::initializer_list<QWidget*>{lines.Text1[2], lines.Check2}) {
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_Return);
    }
    EXPECT_EQ(pressed, QStringList{}) << "Enter outside a button pressed one";
    lines.Text1[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(lines.Text1[0], Qt::Key_Return);
    EXPECT_EQ(pressed, QStringList{QStringLiteral("Command6")});
    pressed.clear();
    lines.Command7->setFocus(Qt::TabFocusReason);
    QTest::keyClick(lines.Command7, Qt::Key_Return);
    EXPECT_EQ(pressed, QStringList{QStringLiteral("Command7")});
    EXPECT_FALSE(lines.Picture1->isVisible());
}

} // namespace
