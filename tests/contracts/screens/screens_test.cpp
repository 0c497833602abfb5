// The contract screen and the approver's in-box, driven through their controls offscreen.
#include "ContractsScreenFixture.h"

#include "contracts/screens/ContractScreens.h"
#include "contracts/screens/Screens.h"
#include "platform/AppPaths.h"
#include "platform/DesktopServices.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"
#include "shell/MenuCommands.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// Drives the contract screen and the approver's in-box by setting boxes, pressing buttons and
// sending clicks, then checks messages, controls and stored rows. Tests put contracts and paths
// into the database, choose a user, and open a screen; dialog answers are queued before the press
// that needs them. Both screens work on the same database, so a contract submitted in one can be
// decided in the other and looked at again in the first. A recording opener stands in for the
// desktop, which lets the attachment test see which files would have been opened.
class ContractScreenTest : public ContractsTest {
protected:
    void SetUp() override
    {
        ContractsTest::SetUp();
        auto rec = std::make_unique<RecordingOpener>();
        // The plain pointer is taken before the move, since rec is empty afterwards.
        // DesktopServices then holds the object and the tests just read from it.
        opener = rec.get();
        DesktopServices::SetOpener(std::move(rec));
    }
    void TearDown() override
    {
        // Screens are destroyed before the opener is taken away and the base fixture is torn down.
        form.reset();
        inbox.reset();
        DesktopServices::SetOpener(nullptr);
        ContractsTest::TearDown();
    }

    void open(const QString& staffNo, const QString& category = QStringLiteral("类别1"), const QString& no = {})
    {
        // The new form is built before the previous one is destroyed, and Open runs after both.
        // The name passed is 员工 plus the number, so E2 becomes 员工E2, as the renewal question
        // shows.
        form = std::make_unique<frm员工合同信息>();
        form->Open(ContractRequest{0, no, {}, staffNo, QStringLiteral("员工") + staffNo, category});
    }
    // The temporary byte array lives until the end of the whole expression, so the name pointer
    // stays valid during the lookup. An index of 12 looks for Text1_12.
    QLineEdit* box(int i) { return control<QLineEdit>(form.get(), QStringLiteral("Text1_%1").arg(i).toUtf8().constData()); }
    QPushButton* button(const char* name) { return control<QPushButton>(form.get(), name); }
    FlexGrid* grid(const char* name) { return control<FlexGrid>(form.get(), name); }
    QString label() { return control<QLabel>(form.get(), "Label1_11")->text(); }

    // Fills what a new contract needs and leaves the trial end date (box 4) as it is, so a test
    // that spoils that box has to clear it itself.
    void fillNew(const QString& no)
    {
        box(0)->setText(no);
        box(1)->setText(QStringLiteral("2024-06-01"));
        box(2)->setText(QStringLiteral("2025-05-31"));
        box(5)->setText(QStringLiteral("2024-05-20"));
        auto* list = control<QListWidget>(form.get(), "List1");
        list->setCurrentRow(1);
        // Changing the current row does not emit itemClicked, so it is emitted here. Row 1 is the
        // second type, which reads 无固定期限 after saving.
        emit list->itemClicked(list->currentItem());
    }

    // Click() carries no cell, so row and column must be set before it is emitted. Contracts in
    // MSFlexGrid1 start at row 1 below a heading, while attachments in MSFlexGrid3 start at row 0.
    void clickCell(FlexGrid* g, int row, int col)
    {
        g->setRow(row);
        g->setCol(col);
        emit g->Click();
    }

    // WriteOnly empties an existing file of the same name. The QFile closes when the function
    // returns, so the bytes are on disk before the screen reads the path.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.path() + u'/' + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    void openInbox()
    {
        // The constructor alone fills the tree for the current user, so loginAs must come before
        // this call.
        inbox = std::make_unique<frm员工合同信息审批>();
    }
    QTreeWidget* tree() { return control<QTreeWidget>(inbox.get(), "TreeView2"); }
    // A negative index clicks the first top item, otherwise that item's child is clicked. The tree
    // must have a top item, as nothing here checks for null.
    void clickNode(int child)
    {
        QTreeWidgetItem* n = child < 0 ? tree()->topLevelItem(0) : tree()->topLevelItem(0)->child(child);
        tree()->setCurrentItem(n);
        emit tree()->itemClicked(n, 0);
    }

    QTemporaryDir dir;
    // Not owned; not to be used once TearDown has replaced the opener.
    RecordingOpener* opener = nullptr;
    std::unique_ptr<frm员工合同信息> form;
    std::unique_ptr<frm员工合同信息审批> inbox;
};

} // namespace

TEST_F(ContractScreenTest, NewContractIsSavedCheckedAndLoadedByItsKey)
{
    open(QStringLiteral("E2"));
    // E2 has no contract, so the screen starts on a new one: the add button reads 取消 and the list
    // has its heading alone.
    EXPECT_EQ(button("comAdd")->text(), QStringLiteral("取消"));
    EXPECT_EQ(grid("MSFlexGrid1")->Rows(), 1);
    for (const char* b : {"Command2", "Command6", "Command19"})
        EXPECT_FALSE(button(b)->isEnabled()) << b;

    // The refusals come one at a time, in the order number, missing dates, date format, trial end
    // date, duplicate number. Each step mends one fault to reach the next check.
    button("Command1")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("劳动合同编号不能为空！"));
    box(0)->setText(QStringLiteral("C1"));
    button("Command1")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("合同起始日期、合同终止日期、合同签订日期不能为空，请核对！"));
    fillNew(QStringLiteral("C1"));
    // Well formed but no real day, so a check of the pattern alone would let it through.
    box(2)->setText(QStringLiteral("2025-02-30"));
    button("Command1")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("合同起始日期、合同终止日期、合同签订日期格式不正确，请核对！"));
    box(2)->setText(QStringLiteral("2025-05-31"));
    box(4)->setText(QStringLiteral("x"));
    button("Command1")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("试用期结束日期格式不正确，请核对！"));
    box(4)->clear();
    // The same number under another employee, E3, is enough for a refusal: numbers are unique
    // across staff.
    contract(QStringLiteral("C1"), QStringLiteral("E3"));
    button("Command1")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("已存在相同编号的劳动合同，请重新输入合同编号！"));

    fillNew(QStringLiteral("C2"));
    button("Command1")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("新增成功！"));
    const qint64 id = db().scalar(QStringLiteral("SELECT ID FROM 员工合同信息 WHERE 合同编号 = 'C2'")).toLongLong();
    EXPECT_EQ(form->loadedContractId(), id);
    EXPECT_EQ(box(10)->text(), QStringLiteral("无固定期限"));
    EXPECT_TRUE(box(0)->isReadOnly());
    EXPECT_TRUE(button("Command2")->isEnabled());
    EXPECT_EQ(button("comAdd")->text(), QStringLiteral("新增"));
    EXPECT_EQ(grid("MSFlexGrid1")->TextMatrix(1, 9), QStringLiteral("未提交"));

    // An edit stores onto the loaded contract; a stored type missing from the list is kept.
    db().exec(QStringLiteral("UPDATE 员工合同信息 SET 劳动合同类型 = '停用类型' WHERE ID = ?"), {id});
    // Clicking the row loads the contract again, which brings the type changed in the database
    // into the box.
    clickCell(grid("MSFlexGrid1"), 1, 1);
    EXPECT_EQ(box(10)->text(), QStringLiteral("停用类型"));
    box(2)->setText(QStringLiteral("2025-06-30"));
    button("Command1")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("修改成功！"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 劳动合同类型 FROM 员工合同信息 WHERE ID = ?"), {id}).toString(), QStringLiteral("停用类型"));
    EXPECT_EQ(LoadContract(db(), id)->fields.end, QDate(2025, 6, 30));
}

// A click on a contract of the list over typed fields asks first: 否 keeps the typing and the line of the
// contract it belongs to, 是 shows the clicked contract as stored. Nothing typed, nothing asked.
TEST_F(ContractScreenTest, OpeningAContractOverTypedFieldsAsksFirst)
{
    contract(QStringLiteral("C1"), QStringLiteral("E2"));
    contract(QStringLiteral("C2"), QStringLiteral("E2"), QDate(2025, 1, 1), QDate(2025, 12, 31));
    open(QStringLiteral("E2"));
    FlexGrid* list = grid("MSFlexGrid1");
    ASSERT_EQ(list->Rows(), 3);
    clickCell(list, 1, 1);
    // The loaded id and the stored end date are kept to tell a refused switch from a completed
    // one.
    const qint64 first = form->loadedContractId();
    const QString stored = box(2)->text();
    // Key events count as the user's typing, whereas setText does not emit textEdited and clears
    // the box's modified mark. The assertion below makes sure that the key really changed the
    // text.
    QTest::keyClicks(box(2), QStringLiteral("9"));
    const QString typed = box(2)->text();
    ASSERT_NE(typed, stored);
    dialogs().clear();
    dialogs().answer(MsgResult::No);
    clickCell(list, 2, 1);
    EXPECT_EQ(dialogs().messages(), QStringList{kReopenContractQuestion});
    EXPECT_EQ(box(2)->text(), typed);
    EXPECT_EQ(form->loadedContractId(), first);
    // clickCell had moved the grid to row 2, so the screen must put it back to the line of the
    // contract still shown.
    EXPECT_EQ(list->Row(), 1);

    // The contract already loaded is clicked here, and 是 still reads it again and drops the typed
    // 9.
    dialogs().answer(MsgResult::Yes);
    clickCell(list, 1, 1);
    EXPECT_EQ(box(2)->text(), stored);
    // No answer is queued for the next click: after the reload the fields count as untouched.
    dialogs().clear();
    clickCell(list, 2, 1);
    EXPECT_TRUE(dialogs().messages().isEmpty());
    EXPECT_NE(form->loadedContractId(), first);
}

TEST_F(ContractScreenTest, SubmissionPathsAndAutoApprovalRight)
{
    setPath(false, {{1, QStringLiteral("P1")}, {2, QStringLiteral("P3")}});
    const qint64 id = contract(QStringLiteral("C1"), QStringLiteral("E2"));
    // An empty category is refused before a path is looked for, although 类别1 has one.
    open(QStringLiteral("E2"), QString());
    clickCell(grid("MSFlexGrid1"), 1, 1);
    button("Command2")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("员工类别不明确，请称设置员工类别！"));
    open(QStringLiteral("E2"));
    clickCell(grid("MSFlexGrid1"), 1, 1);
    button("Command2")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("提交完成"));
    EXPECT_EQ(label(), QStringLiteral("审批中"));
    EXPECT_FALSE(button("Command2")->isEnabled());
    // Submission has written exactly one record for step 1 of the path.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工合同审批情况 WHERE 合同ID = ? AND 环节序号 = 1"), {id}), 1);

    // No path: only a user with the '人事' right may approve at once, after the question.
    const qint64 other = contract(QStringLiteral("C8"), QStringLiteral("E8"));
    loginAs(QStringLiteral("P2"));
    open(QStringLiteral("E8"), QStringLiteral("类别2"));
    clickCell(grid("MSFlexGrid1"), 1, 1);
    button("Command2")->click();
    EXPECT_EQ(status(other), kStatusNotSubmitted);
    EXPECT_NE(dialogs().lastMessage(), QStringLiteral("该员工类别对应的员工合同流转路径未设置，是否默认为审批通过？"));
    // The form stays open while the user changes, so the right has to be read at the press and not
    // when the screen opens.
    loginAs(QStringLiteral("P1"));
    dialogs().answer(MsgResult::No);
    button("Command2")->click();
    EXPECT_EQ(status(other), kStatusNotSubmitted);
    dialogs().answer(MsgResult::Yes);
    button("Command2")->click();
    EXPECT_EQ(status(other), kStatusInForce);
    EXPECT_EQ(label(), QStringLiteral("审批通过"));

    // A path without steps asks twice.
    const qint64 third = contract(QStringLiteral("C9"), QStringLiteral("E9"));
    open(QStringLiteral("E9"), QStringLiteral("类别3"));
    clickCell(grid("MSFlexGrid1"), 1, 1);
    // Cleared so that the list compared below holds just these two questions, in this order. Each
    // needs its own 是.
    dialogs().clear();
    dialogs().answer(MsgResult::Yes);
    dialogs().answer(MsgResult::Yes);
    button("Command2")->click();
    EXPECT_EQ(dialogs().messages(), QStringList({QStringLiteral("还未设置审批环节，是否自动处理为审批通过？"),
                                                 QStringLiteral("该员工类别对应的员工合同流转路径未设置，是否默认为审批通过？")}));
    EXPECT_EQ(status(third), kStatusInForce);
    // With a contract in force a new one is not submitted.
    contract(QStringLiteral("C10"), QStringLiteral("E9"), QDate(2025, 1, 1));
    open(QStringLiteral("E9"), QStringLiteral("类别3"));
    // E9 now has C9 in force, so C10 in row 2 is refused before the path questions come up again.
    clickCell(grid("MSFlexGrid1"), 2, 1);
    button("Command2")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("该员工存在正在履行的合同，不能提交审核！"));
}

TEST_F(ContractScreenTest, AttachmentsOpenTheirOwnBytes)
{
    contract(QStringLiteral("C1"), QStringLiteral("E2"));
    open(QStringLiteral("E2"));
    // Nothing loaded yet: the add buttons do nothing.
    button("Command11")->click();
    EXPECT_TRUE(dialogs().shown().empty());
    // Attachments belong to a loaded contract, so a row is clicked before the add buttons can
    // work.
    clickCell(grid("MSFlexGrid1"), 1, 1);
    const QByteArray first("第一份合同扫描件");
    const QByteArray second("another scan, same name");
    QTemporaryDir other;
    dialogs().answerFile(file(QStringLiteral("合同.pdf"), first));
    button("Command11")->click();
    // The source is removed after it was attached, so its bytes can come back only from the stored
    // copy. The second file then takes the same name with other content.
    QFile::remove(dir.path() + QStringLiteral("/合同.pdf"));
    dialogs().answerFile(file(QStringLiteral("合同.pdf"), second));
    // This button files the attachment as 图片, which column 4 of its row shows below.
    button("Command5")->click();
    dialogs().answerFile(file(QStringLiteral("小.txt"), "1234567"));
    button("Command11")->click();
    dialogs().answerFile(file(QStringLiteral("setup.exe"), "MZ-program-bytes"));
    button("Command11")->click();
    FlexGrid* g = grid("MSFlexGrid3");
    // Four attachments make four rows, as this grid has no heading. Column 0 counts from 1, so row
    // 1 reads 2.
    ASSERT_EQ(g->Rows(), 4);
    EXPECT_EQ(g->TextMatrix(1, 0), QStringLiteral("2"));
    EXPECT_EQ(g->TextMatrix(1, 4), QStringLiteral("图片"));

    // The later file is opened first. If the shared name decided which bytes are opened, one of
    // the two comparisons would fail.
    for (int r : {1, 0}) {
        clickCell(g, r, 2);
        ASSERT_FALSE(opener->files.isEmpty());
        QFile f(opener->files.last());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), r == 0 ? first : second);
        EXPECT_TRUE(opener->files.last().startsWith(AppPaths::PrivateTempFolder()));
    }
    const qsizetype opened = opener->files.size();
    clickCell(g, 2, 2);  // 7 bytes: nothing written, nothing opened
    EXPECT_EQ(opener->files.size(), opened);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("该附件没有可以打开的内容！"));
    const QString saveTo = other.path() + QStringLiteral("/saved.exe");
    dialogs().answerFile(saveTo);
    clickCell(g, 3, 2);  // a program is only saved where the user chooses
    // The count has not moved, so saving the program did not also open it.
    EXPECT_EQ(opener->files.size(), opened);
    QFile saved(saveTo);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("MZ-program-bytes"));

    // The name column selects and enables 删除; deleting renumbers.
    clickCell(g, 0, 1);
    EXPECT_TRUE(button("Command8")->isEnabled());
    dialogs().answer(MsgResult::Yes);
    button("Command8")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("确定要删除 合同.pdf 这个附件?"));
    ASSERT_EQ(g->Rows(), 3);
    // The former second attachment has moved up to row 0 and is numbered 1. With the selected row
    // gone, 删除 is disabled again.
    EXPECT_EQ(g->TextMatrix(0, 0), QStringLiteral("1"));
    EXPECT_FALSE(button("Command8")->isEnabled());
}

TEST_F(ContractScreenTest, RenewalAndTermination)
{
    const qint64 old = contract(QStringLiteral("C1"), QStringLiteral("E2"), QDate(2021, 1, 1), QDate(2021, 12, 31));
    approve(old);
    open(QStringLiteral("E2"));
    // An approved contract is loaded by Open itself, whereas the unsubmitted ones in the other
    // tests need a click on their row.
    EXPECT_EQ(form->loadedContractId(), old);
    EXPECT_TRUE(button("Command19")->isEnabled());
    // Month 13 does not exist. The reason is empty too, so the message shows that the date is
    // checked first.
    box(12)->setText(QStringLiteral("2024-13-01"));
    box(15)->clear();
    button("Command19")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("中止日期格式不正确或不能为空，请核对！"));
    box(12)->setText(QStringLiteral("2024-06-30"));
    button("Command19")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请输入中止原因！"));

    dialogs().answer(MsgResult::Yes);
    button("Command7")->click();
    // The press leaves two messages: the question is the last but one and the success message the
    // last.
    EXPECT_EQ(dialogs().messages().at(dialogs().messages().size() - 2), QStringLiteral("您确定要续签 【E2 员工E2】的合同吗？"));
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("续签成功！"));
    // The number was not typed by anyone, as renewal makes it. The old contract ends at once and
    // the new one still has to be submitted.
    const qint64 renewed = db().scalar(QStringLiteral("SELECT ID FROM 员工合同信息 WHERE 合同编号 = '20240501093015'")).toLongLong();
    EXPECT_EQ(status(old), kStatusEnded);
    EXPECT_EQ(status(renewed), kStatusNotSubmitted);
    EXPECT_EQ(button("comAdd")->text(), QStringLiteral("取消"));
    // Renewal left the screen in its new-contract state, which refuses a second renewal.
    button("Command7")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("合同新增状态不允许续签合同！"));

    // Terminating the renewed contract once it is in force.
    approve(renewed);
    // Opened afresh after the approval, so that the screen loads the contract now in force.
    open(QStringLiteral("E2"));
    EXPECT_EQ(form->loadedContractId(), renewed);
    box(12)->setText(QStringLiteral("2024-06-30"));
    box(15)->setText(QStringLiteral("协商解除"));
    button("Command19")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("员工合同中止成功！"));
    EXPECT_EQ(label(), QStringLiteral("履行中 合同已中止"));
    // The label still says 履行中 beside the termination, while the computed status is already ended.
    EXPECT_EQ(status(renewed), kStatusEnded);
}

TEST_F(ContractScreenTest, InboxDecidesAndReturns)
{
    setPath(false, {{1, QStringLiteral("P1")}, {2, QStringLiteral("P2")}});
    const qint64 id = contract(QStringLiteral("C1"), QStringLiteral("E3"));
    // The path is dereferenced unchecked, so setPath has to come first. Submitting here directly
    // leaves the in-box as the one screen under test.
    SubmitContract(db(), id, *ContractPathOfCategory(db(), QStringLiteral("类别1")), today());
    openInbox();
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    ASSERT_EQ(tree()->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree()->topLevelItem(0)->child(0)->text(0), QStringLiteral("C1 员工E3"));
    clickNode(0);
    EXPECT_TRUE(control<QPushButton>(inbox.get(), "Command5")->isEnabled());
    EXPECT_EQ(control<QLineEdit>(inbox.get(), "Text22")->text(), QStringLiteral("部门D2"));
    // With the opinion box empty, Command1 and Command6 are both refused and the contract stays at
    // step 1, where Command5 can still approve it.
    click(inbox.get(), "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请输入退回的原因"));
    click(inbox.get(), "Command6");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("审批意见不能不空，请填写审批意见！"));
    click(inbox.get(), "Command5");  // an empty box agrees with "同意"
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 审批内容 FROM 员工合同审批情况 WHERE 合同ID = ? AND 环节序号 = 1"), {id}).toString(),
              QStringLiteral("同意"));

    // The user is changed before the in-box is built again, since step 2 belongs to P2.
    loginAs(QStringLiteral("P2"));
    openInbox();
    clickNode(0);
    control<QPlainTextEdit>(inbox.get(), "Text23")->setPlainText(QStringLiteral("请补充条款"));
    click(inbox.get(), "Command1");
    EXPECT_EQ(status(id), kStatusReturned);
    // The returned contract has left P2's list. The top item itself must still exist, or this line
    // would use a null pointer.
    EXPECT_EQ(tree()->topLevelItem(0)->childCount(), 0);

    // Resubmitted from the contract screen: step 2 waits until step 1 is decided again.
    open(QStringLiteral("E3"));
    clickCell(grid("MSFlexGrid1"), 1, 1);
    EXPECT_EQ(label(), QStringLiteral("审批退回  原因：请补充条款"));
    EXPECT_EQ(button("Command2")->text(), QStringLiteral("重新提交"));
    button("Command2")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("重新提交完成"));
    openInbox();
    // P2 sees the contract although step 1 is open again; the click explains the wait and leaves
    // the approve button disabled. The three grid rows are a heading and the two steps.
    clickNode(0);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("在您前面审批人还没有完成审批，您暂时还不能审批"));
    EXPECT_FALSE(control<QPushButton>(inbox.get(), "Command5")->isEnabled());
    EXPECT_EQ(control<FlexGrid>(inbox.get(), "MSFlexGrid1")->Rows(), 3);
    // The top item stands for no contract, so clicking it empties the fields.
    clickNode(-1);
    EXPECT_TRUE(control<QLineEdit>(inbox.get(), "Text1_0")->text().isEmpty());
}

TEST_F(ContractScreenTest, MenuItemOpensTheInbox)
{
    RegisterContractScreens();
    EXPECT_TRUE(HasMenuCommand(QStringLiteral("员工合同审批")));
    // The cast asks only whether an opener is set; it does not call it.
    EXPECT_TRUE(static_cast<bool>(BrowserOpeners().contract));
}

// The date button opens inside the focused date box and its calendar under it; neither pushes the
// form's other controls about.
TEST_F(ContractScreenTest, DateButtonAndCalendarFloatOverTheFields)
{
    open(QStringLiteral("E2"));
    form->resize(1000, 700);
    form->show();
    // Focus moves only in an active window, and the events must be processed before the button's
    // place can be read.
    QApplication::setActiveWindow(form.get());
    QCoreApplication::processEvents();
    const char* others[] = {"comAdd", "Command1", "Command2", "Command3", "Command7", "Command11"};
    std::vector<QRect> before;
    // Places are taken before a date box has the focus, as the base for the comparison after the
    // calendar opens.
    for (const char* name : others)
        before.push_back(button(name)->geometry());

    QPushButton* dateButton = button("Command13");
    for (int i : {1, 2, 5}) {
        box(i)->setFocus();
        QCoreApplication::processEvents();
        ASSERT_FALSE(dateButton->isHidden()) << i;
        // geometry() is relative to the parent, so the box is mapped into the button's parent
        // before the two are compared.
        const QRect field(box(i)->mapTo(dateButton->parentWidget(), QPoint()), box(i)->size());
        const QRect placed = dateButton->geometry();
        EXPECT_EQ(placed.right(), field.right()) << i;
        EXPECT_GE(placed.top(), field.top()) << i;
        EXPECT_LE(placed.bottom(), field.bottom()) << i;
        EXPECT_LT(placed.width(), field.width()) << i;
    }
    dateButton->click();
    auto* calendar = control<QCalendarWidget>(form.get(), "MonthView1");
    QCoreApplication::processEvents();
    ASSERT_FALSE(calendar->isHidden());
    // QRect::bottom() is top + height - 1, so adding 1 means directly below with no gap: a button
    // at top 100 with height 20 has bottom 119, and the calendar starts at 120.
    EXPECT_EQ(calendar->geometry().top(), dateButton->geometry().bottom() + 1);
    EXPECT_EQ(calendar->geometry().right(), dateButton->geometry().right());
    for (size_t k = 0; k < std::size(others); ++k)
        EXPECT_EQ(button(others[k])->geometry(), before[k]) << others[k];
    // The type box's arrow sits at its right end and leaves the box readable.
    const QRect typeBox(box(10)->mapTo(form.get(), QPoint()), box(10)->size());
    const QRect arrow(button("Command4")->mapTo(form.get(), QPoint()), button("Command4")->size());
    EXPECT_EQ(arrow.right(), typeBox.right());
    // The arrow takes less than a quarter of the box: one of 20 pixels needs a box wider than 80.
    EXPECT_LT(arrow.width() * 4, typeBox.width());
    // Box 0 holds the contract number, not a date, so moving the focus there must hide the button
    // and the open calendar.
    box(0)->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dateButton->isHidden());
    EXPECT_TRUE(calendar->isHidden());
}
