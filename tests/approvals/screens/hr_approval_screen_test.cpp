// The in-box screen and the staff-number dialog, driven by their controls.
#include "hr_approval_screen_fixture.h"

#include "approvals/screens/hr_approval_number_dialog.h"
#include "approvals/screens/hr_approval_screen.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

using namespace HrApproval;

namespace {

// Logs in one approver, opens the in-box as that user and drives it by control names. Rows are
// staged and submitted, and the login is settled, before open(), which fills the tree. Results are
// checked twice: in the controls and in the database.
class InboxScreen : public HrApprovalTest {
protected:
    void SetUp() override
    {
        HrApprovalTest::SetUp();
        // This user's in-box receives a newly submitted item: the first test counts its hire and
        // its change straight after submit().
        loginAs(QStringLiteral("A001"), QStringLiteral("甲"), QStringLiteral("P11"), QStringLiteral("人事专员"));
    }
    static void loginAs(const QString& no, const QString& name, const QString& post, const QString& postName)
    {
        SetCurrentUserStrings({no, name, QStringLiteral("D1"), QStringLiteral("人事部"), post, postName});
    }
    std::unique_ptr<frm人事审核> open()
    {
        auto form = std::make_unique<frm人事审核>();
        form->LoadInboxTree();
        return form;
    }
    static QTreeWidget* tree(QWidget* form) { return control<QTreeWidget>(form, "TreeView1"); }
    // Selects and clicks the flow's n-th item, or the flow node itself for -1.
    static void clickNode(frm人事审核* form, int flow, int n)
    {
        // The flow is the position of a top-level node: 0 for record changes, 1 for hires, 2 for
        // regularisations.
        QTreeWidgetItem* node = tree(form)->topLevelItem(flow);
        if (n >= 0)
            node = node->child(n);
        tree(form)->setCurrentItem(node);
        // setCurrentItem() does not emit itemClicked, so the click is raised by hand.
        emit tree(form)->itemClicked(node, 0);
    }
    static bool enabled(QWidget* form, const char* name) { return control<QPushButton>(form, name)->isEnabled(); }
    static QString text(QWidget* form, const char* name) { return control<QLineEdit>(form, name)->text(); }
    // A hire into P22 agreed at its first step, waiting for B001.
    qint64 hireWaitingForB()
    {
        // The hire's id keys everything that follows: the relation row, the submission and the
        // step to agree.
        const qint64 id = stageHire(QStringLiteral("王五"), QStringLiteral("P22"));
        db().exec(QStringLiteral("INSERT INTO 社会关系new_temp (TempID, 姓名, 关系) VALUES (?, '王父', '父亲')"), {id});
        submit(id);
        // The first step is agreed directly on the database, so that a test's only decision
        // through the screen is the one that completes the hire.
        AgreeStep(db(), openStep(ApprovalFlow::Hire, id), approverA(), QString(), std::nullopt, {});
        // The login changes here, so a form opened after this call shows the in-box of B001.
        loginAs(QStringLiteral("B001"), QStringLiteral("乙"), QStringLiteral("P12"), QStringLiteral("人事经理"));
        return id;
    }
};

}  // namespace

TEST_F(InboxScreen, TreeCountsAndTheReviewOfEachKind)
{
    const qint64 hire = stageHire(QStringLiteral("王五"), QStringLiteral("P22"));
    db().exec(QStringLiteral("INSERT INTO 社会关系new_temp (TempID, 姓名, 关系) VALUES (?, '王父', '父亲')"), {hire});
    submit(hire);
    submit(stageChange(QStringLiteral("E100"), {{QStringLiteral("银行帐号"), QStringLiteral("6222-new")}}));
    auto form = open();
    QTreeWidget* t = tree(form.get());
    // Fatal, because the lines below use the three nodes without checking them for null.
    ASSERT_EQ(t->topLevelItemCount(), 3);
    EXPECT_EQ(t->topLevelItem(0)->text(0), QStringLiteral("员工档案信息修改审批 （1件）"));
    EXPECT_EQ(t->topLevelItem(1)->text(0), QStringLiteral("员工信息录用审批 （1件）"));
    EXPECT_EQ(t->topLevelItem(2)->text(0), QStringLiteral("员工转正审批 （0件）"));

    clickNode(form.get(), 1, 0);
    EXPECT_EQ(text(form.get(), "Text2"), QStringLiteral("王五"));
    EXPECT_EQ(text(form.get(), "Text1"), QStringLiteral("业务部"));
    auto* fields = control<FlexGrid>(form.get(), "MSFlexGrid1");
    EXPECT_EQ(fields->Rows(), 87);
    EXPECT_EQ(fields->TextMatrix(1, 2), value(QStringLiteral("SELECT 工号 FROM 员工档案Temp WHERE ID = ?"), {hire}).toString());
    // Rows() counts the heading row: 1 is an empty list, and 2 is the heading with the single
    // relation staged above.
    EXPECT_EQ(control<FlexGrid>(form.get(), "MSFlexGrid2")->Rows(), 1);
    EXPECT_EQ(control<FlexGrid>(form.get(), "MSFlexGrid3")->Rows(), 2);
    for (const char* b : {"Command1", "Command2", "Command5", "Command4(0)", "Command4(3)"})
        EXPECT_TRUE(enabled(form.get(), b)) << b;

    // A flow node blanks the heading and disables the decisions.
    clickNode(form.get(), 1, -1);
    EXPECT_TRUE(text(form.get(), "Text2").isEmpty());
    for (const char* b : {"Command1", "Command2", "Command5", "Command4(0)"})
        EXPECT_FALSE(enabled(form.get(), b)) << b;

    // The same grid is laid out anew for a record change: four columns, and two rows for the
    // heading and the one changed field. The Command4 button stays disabled for this kind.
    clickNode(form.get(), 0, 0);
    EXPECT_EQ(text(form.get(), "Text5"), QStringLiteral("E100"));
    EXPECT_EQ(fields->Cols(), 4);
    EXPECT_EQ(fields->Rows(), 2);
    EXPECT_EQ(fields->TextMatrix(1, 2), QStringLiteral("6222-new"));
    EXPECT_TRUE(enabled(form.get(), "Command1"));
    EXPECT_FALSE(enabled(form.get(), "Command4(0)"));
}

// The second approver's agreement completes the hire, so the typed number becomes the key of the
// new staff record and of the relation copied with it.
TEST_F(InboxScreen, AgreeingAHireAsksTheNumberAndCreatesTheRecord)
{
    hireWaitingForB();
    auto form = open();
    clickNode(form.get(), 1, 0);
    // The answer is set before the click, because the question is asked while click() is still
    // running. It goes through dialogs(), whereas the number dialog is a real modal window that
    // WithModal() has to find.
    dialogs().answer(MsgResult::Yes);
    WithModal([&] { control<QPushButton>(form.get(), "Command1")->click(); },
              [](QWidget* dialog) {
                  control<QLineEdit>(dialog, "Text1")->setText(QStringLiteral("N9"));
                  control<QPushButton>(dialog, "Command1")->click();
              });
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("确认同意录用？")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = 'N9' AND 岗位编号 = 'P22'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 社会关系new WHERE 工号 = 'N9'")), 1);
    // After the decision the review is blanked and the node's count drops from 1 to 0, without the
    // test reloading the tree.
    EXPECT_TRUE(text(form.get(), "Text2").isEmpty());
    EXPECT_FALSE(enabled(form.get(), "Command1"));
    EXPECT_EQ(tree(form.get())->topLevelItem(1)->text(0), QStringLiteral("员工信息录用审批 （0件）"));
}

TEST_F(InboxScreen, ClosingTheNumberDialogCancelsTheDecision)
{
    const qint64 id = hireWaitingForB();
    // Kept from before the click: the same open step afterwards proves that no decision was
    // written.
    const qint64 step = openStep(ApprovalFlow::Hire, id).stepId;
    auto form = open();
    clickNode(form.get(), 1, 0);
    WithModal([&] { control<QPushButton>(form.get(), "Command1")->click(); }, [](QWidget* dialog) { dialog->close(); });
    EXPECT_EQ(openStep(ApprovalFlow::Hire, id).stepId, step);
    // Four records is the count without the hire; a completed one would make it five.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案")), 4);
    // The item stays on show and can be decided again.
    EXPECT_EQ(text(form.get(), "Text2"), QStringLiteral("王五"));
    EXPECT_TRUE(enabled(form.get(), "Command1"));
}

TEST_F(InboxScreen, RefusalAndReturnNeedTheirTextAndAnotherWorkstationsDecisionIsReported)
{
    const qint64 hire = stageHire(QStringLiteral("王五"), QStringLiteral("P22"));
    submit(hire);
    auto form = open();
    clickNode(form.get(), 1, 0);
    auto* opinion = control<QPlainTextEdit>(form.get(), "Text4");
    // Both buttons must meet an empty text: the refusal then asks for an opinion and the return
    // for a reason, in the order of the clicks.
    opinion->clear();
    control<QPushButton>(form.get(), "Command2")->click();
    control<QPushButton>(form.get(), "Command5")->click();
    EXPECT_EQ(dialogs().messages(), (QStringList{kOpinionRequired, kReasonRequired}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工录用审批 WHERE 审批日期 IS NULL AND 退回 = 0")), 1);

    // Another workstation returns the item first: this one is told and writes nothing.
    ReturnStep(*openSecondConnection(), openStep(ApprovalFlow::Hire, hire), approverA(), QStringLiteral("先退回"));
    dialogs().clear();
    // With a text given, the refusal gets past the check for an opinion and reaches the check that
    // the step is still open.
    opinion->setPlainText(QStringLiteral("不同意"));
    control<QPushButton>(form.get(), "Command2")->click();
    EXPECT_EQ(dialogs().lastMessage(), kStateChangedMessage);
    // A null result shows that the late refusal left the staged record alone; the stale item has
    // also gone from the tree.
    EXPECT_TRUE(value(QStringLiteral("SELECT 审批结果 FROM 员工档案Temp WHERE ID = ?"), {hire}).isNull());
    EXPECT_EQ(tree(form.get())->topLevelItem(1)->childCount(), 0);

    // The submitter sends it again; the return through the screen flags it.
    submit(hire);
    // The form was open during the new submission, so its tree is loaded again before the item is
    // clicked.
    form->LoadInboxTree();
    clickNode(form.get(), 1, 0);
    // The box comes filled with the reason of the earlier return, so the next return needs no
    // typing.
    EXPECT_EQ(opinion->toPlainText(), QStringLiteral("先退回"));
    control<QPushButton>(form.get(), "Command5")->click();
    EXPECT_EQ(value(QStringLiteral("SELECT 退回管理处 FROM 员工档案Temp WHERE ID = ?"), {hire}).toInt(), 1);
    EXPECT_EQ(tree(form.get())->topLevelItem(1)->childCount(), 0);
}

// The dialog is shown without being run modally, so the test can press its button repeatedly and
// read Choice() between the presses.
TEST_F(InboxScreen, NumberDialogProposesChecksAndHandsBackAChoice)
{
    NumberSubject subject{QStringLiteral("正式工"), QStringLiteral("P22"), QStringLiteral("王五"), QStringLiteral("LS-000001"), {}};
    frm请确定新录用员工工号 dialog(subject, StaffNumberKind::Ordinary);
    dialog.show();
    auto* number = control<QLineEdit>(&dialog, "Text1");
    auto* automatic = control<QCheckBox>(&dialog, "Check1");
    auto* ok = control<QPushButton>(&dialog, "Command1");
    EXPECT_EQ(control<QLabel>(&dialog, "Label2")->text(), QStringLiteral("新员工姓名：王五"));

    // The first press meets an empty number and the second one that is already in use. Each is
    // refused with its own message, and Choice() stays empty.
    ok->click();
    number->setText(QStringLiteral("A001"));
    ok->click();
    EXPECT_EQ(dialogs().messages(), (QStringList{kNumberRequired, kNumberInUse}));
    EXPECT_FALSE(dialog.Choice());

    // click() is used because setChecked() would not emit the clicked signal.
    automatic->click();
    EXPECT_EQ(number->text(), QStringLiteral("A0042"));
    EXPECT_TRUE(number->isReadOnly());
    ok->click();
    ASSERT_TRUE(dialog.Choice());
    EXPECT_EQ(dialog.Choice()->number, QStringLiteral("A0042"));
    ASSERT_TRUE(dialog.Choice()->proposal);
    // The rule's stored serial is 41, so the proposal takes 41 + 1 = 42 and shows it as A0042.
    // Proposing leaves the stored serial as it was.
    EXPECT_EQ(dialog.Choice()->proposal->serial, 42);
    EXPECT_EQ(value(QStringLiteral("SELECT 流水号 FROM 员工工号编码规则")).toInt(), 41);  // taken only by the approval

    // A category without a rule leaves the number to be typed.
    dialogs().clear();
    subject.category = QStringLiteral("临时工");
    frm请确定新录用员工工号 other(subject, StaffNumberKind::Formal);
    other.show();
    EXPECT_EQ(control<QLabel>(&other, "Label1")->text(), QStringLiteral("正式工号"));
    // Without a rule the box unticks itself and the number stays editable, so the user is not left
    // with an empty read-only field.
    control<QCheckBox>(&other, "Check1")->click();
    EXPECT_EQ(dialogs().lastMessage(), kNoNumberRule);
    EXPECT_FALSE(control<QCheckBox>(&other, "Check1")->isChecked());
    EXPECT_FALSE(control<QLineEdit>(&other, "Text1")->isReadOnly());
}

TEST_F(InboxScreen, RegularisationAsksTheRegularNumberWhenTheSettingIsOn)
{
    // The setting is switched on before the form is created, and AskRegularNumber() is checked on
    // that form.
    db().exec(QStringLiteral("UPDATE 系统设置表 SET 值 = '1' WHERE 名称 = '转正工号处理'"));
    submitRegularisation(QDate(2024, 7, 1));
    // As with a hire, the first step is agreed on the database and the second approver decides
    // through the screen.
    AgreeStep(db(), openStep(ApprovalFlow::Regularisation, probationerId()), approverA(), QString(), std::nullopt, {});
    loginAs(QStringLiteral("B001"), QStringLiteral("乙"), QStringLiteral("P12"), QStringLiteral("人事经理"));
    auto form = open();
    EXPECT_TRUE(form->AskRegularNumber());
    clickNode(form.get(), 2, 0);
    EXPECT_EQ(text(form.get(), "Text1"), QStringLiteral("业务部"));
    EXPECT_EQ(control<FlexGrid>(form.get(), "MSFlexGrid1")->TextMatrix(6, 2), QStringLiteral("2024-07-01"));
    // The caption is copied out inside the callback, since the dialog pointer is not to be used
    // once WithModal() has returned.
    QString caption;
    WithModal([&] { control<QPushButton>(form.get(), "Command1")->click(); },
              [&](QWidget* dialog) {
                  caption = control<QLabel>(dialog, "Label2")->text();
                  control<QLineEdit>(dialog, "Text1")->setText(QStringLiteral("Z100"));
                  control<QPushButton>(dialog, "Command1")->click();
              });
    EXPECT_EQ(caption, QStringLiteral("转正员工：试用员  系统编号【E100】"));
    const SqlRow e = *db().row(QStringLiteral("SELECT * FROM 员工档案 WHERE ID = ?"), {probationerId()});
    // The typed number goes into 正式工号 only; 工号 keeps E100, and the regularisation date is the one
    // submitted.
    EXPECT_EQ(e.text(u"正式工号"), QStringLiteral("Z100"));
    EXPECT_EQ(e.date(u"转正日期"), QDate(2024, 7, 1));
    EXPECT_EQ(e.text(u"工号"), QStringLiteral("E100"));
}

TEST_F(InboxScreen, AFailedReviewLeavesNothingToDecide)
{
    const qint64 change = stageChange(QStringLiteral("E100"), {{QStringLiteral("手机号码"), QStringLiteral("1")}});
    submit(change);
    auto form = open();
    // The staged number is changed after the tree was loaded, so the node is still there to click
    // but its staff record can no longer be found.
    db().exec(QStringLiteral("UPDATE 员工档案Temp SET 工号 = 'GONE' WHERE ID = ?"), {change});
    clickNode(form.get(), 0, 0);
    EXPECT_EQ(dialogs().lastMessage(), kStaffRecordLost);
    for (const char* b : {"Command1", "Command2", "Command5"})
        EXPECT_FALSE(enabled(form.get(), b)) << b;
    // click() on a disabled button does nothing, so the step that submit() created must still be
    // the open one.
    control<QPushButton>(form.get(), "Command1")->click();
    EXPECT_EQ(openStep(ApprovalFlow::RecordChange, change).stepId,
              value(QStringLiteral("SELECT ID FROM 员工档案信息修改审批 WHERE TempID = ?"), {change}).toLongLong());
}
