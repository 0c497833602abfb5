// The pay panel and the history panel driven offscreen through their host interface.
#include "pay_items_fixture.h"

#include "payroll/CardSettings.h"
#include "payroll/screens/PayPanels.h"
#include "payroll/screens/PayslipApprovalScreens.h"
#include "payroll/screens/RosterSettingBoxes.h"
#include "platform/screens/Colors.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"
#include "support/UserSwitch.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

// Drives the payroll panels as a user would: tests type into widgets, fire clicks, then compare
// grid cells, recorded dialogs and database rows. The fixture builds a pay panel on a roster
// double holding two employees, and Command5_Click loads the current membership into the grid
// before a row can be chosen. Choosing a row fills the editors; a successful save writes to the
// tables, renews the grid and reports the membership id to the roster. A question with no queued
// answer is taken as yes. The history test reaches its panel from the pay panel, while the key
// filter and card checks run without a fixture.
class FakeRoster : public RosterMembershipHost {
public:
    // An empty roster yields a default membership instead of indexing into nothing; otherwise
    // current must be a valid index into rows.
    RosterMembership CurrentMembership() override { return rows.empty() ? RosterMembership{} : rows[size_t(current)]; }
    bool MovePrevious() override
    {
        if (current < 1)
            return false;
        --current;
        return true;
    }
    bool MoveNext() override
    {
        // The cast to int keeps the comparison signed. With two rows, current 0 moves on to 1, and
        // current 1 gives 2 >= 2 and stays put.
        if (current + 1 >= int(rows.size()))
            return false;
        ++current;
        return true;
    }
    // Records the ids in call order, so a test can check both which membership was reported and
    // how often.
    void MembershipSaved(qint64 id) override { saved.push_back(id); }

    std::vector<RosterMembership> rows;
    int current = 0;
    std::vector<qint64> saved;
};

// Adds the signed-in user, two memberships and an open panel to the pay item fixture. The panel
// keeps working with this roster, so tests can change roster.current between loads.
class PayPanelTest : public PayItemsTest {
protected:
    void SetUp() override
    {
        PayItemsTest::SetUp();
        ChangeCurrentUser({.staffNo = "C01", .deptCode = "D09", .postCode = "P09"});
        // Gives the department and post of the user signed in above the right for 工资管理. Without
        // this row a save is refused unless a clerk setting covers the user.
        db().exec("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('工资管理', 'D09', 'P09')");
        m1 = addMembership("E01");
        m2 = addMembership("E02");
        // The total is listed first and equals the other three: 3000 + 500 + 200 = 3700. Tests of
        // linked changes count on that sum.
        const std::pair<const char*, double> rows[] = {
            {"合计工资", 3700}, {"工龄工资", 200}, {"附加工资", 500}, {"小计工资", 3000}};
        int order = 4;
        for (const auto& [name, amount] : rows) {
            // Stored in reverse 顺序, so the grid order comes from 顺序.
            const QString code = QStringLiteral("000%1").arg(order);
            // Inserting at the front turns the reverse creation order round: ids[0] is item 0001
            // and ids[3] is the total 0004. The code is built before order-- runs, so code and 顺序
            // carry the same number.
            ids.insert(ids.begin(), addItem(m1, code, QString::fromUtf8(name), amount, order--));
        }
        // The fifth item sorts last with 顺序 9 and carries a formula, so it lands in grid row 5. It
        // is kept out of ids.
        formulaItem = addItem(m1, "0009", "加班费", 0, 9, "200801", "[0001]*0.1");
        addItem(m2, "0001", "小计工资", 100, 1);
        roster.rows = {{m1, "E01", QStringLiteral("张三")}, {m2, "E02", QStringLiteral("李四")}};
        panel = std::make_unique<EmployeePayPanel>(roster);
        panel->resize(1000, 700);
    }
    void TearDown() override
    {
        // The panel goes first, while the roster, the user and the database it was working with
        // are still there.
        panel.reset();
        ClearCurrentUser();
        PayItemsTest::TearDown();
    }
    void choose(int row)
    {
        // Click carries no argument, so the row has to be set before the signal is emitted for the
        // panel to act on the intended one.
        panel->MSFlexGrid2->setRow(row);
        emit panel->MSFlexGrid2->Click();
    }
    // Row 0 is the heading, so items start at row 1.
    QString cell(int row, int col) const { return panel->MSFlexGrid2->TextMatrix(row, col); }

    FakeRoster roster;
    std::unique_ptr<EmployeePayPanel> panel;
    qint64 m1 = 0, m2 = 0, formulaItem = 0;
    std::vector<qint64> ids;
};

TEST_F(PayPanelTest, OpensWithItemsInOrderAndEmptyCardFields)
{
    panel->Command5_Click();
    EXPECT_EQ(panel->Label2->text(), QStringLiteral("工号：E01 姓名：张三 的工资福利待遇"));
    // One heading row plus five items of m1: the four from the loop and the one with a formula.
    ASSERT_EQ(panel->MSFlexGrid2->Rows(), 6);
    EXPECT_EQ(cell(1, 1), QStringLiteral("0001 小计工资"));
    EXPECT_EQ(cell(4, 1), QStringLiteral("0004 合计工资"));
    EXPECT_EQ(cell(1, 2), "3000");
    EXPECT_EQ(cell(1, 4), "200801");
    EXPECT_EQ(cell(1, 6), QStringLiteral("☑"));
    EXPECT_EQ(cell(1, 10), QStringLiteral("☐"));
    // Column 14 carries the database id of the item, which ties a grid row to its stored row.
    EXPECT_EQ(cell(1, 14).toLongLong(), ids[0]);
    // A card number that was never stored shows as an empty box, while missing amounts show as
    // 0.00.
    EXPECT_EQ(panel->findChild<QLineEdit*>(QStringLiteral("Text13"))->text(), "");
    EXPECT_EQ(panel->findChild<QLineEdit*>(QStringLiteral("Text14"))->text(), "0.00");
    EXPECT_EQ(panel->findChild<QLineEdit*>(QStringLiteral("Text15"))->text(), "0.00");
    EXPECT_EQ(panel->findChild<QLineEdit*>(QStringLiteral("Text19"))->text(), "0.00");
    EXPECT_FALSE(panel->findChild<QCheckBox*>(QStringLiteral("Check4"))->isChecked() || panel->findChild<QCheckBox*>(QStringLiteral("Check12"))->isChecked());
    EXPECT_FALSE(panel->Check2->isChecked());
    EXPECT_TRUE(panel->Check18->isChecked());
}

TEST_F(PayPanelTest, ChoosingMarksTheRowAndLocksByFormulaAndCorrectionMode)
{
    panel->Command5_Click();
    choose(3);
    // Nothing was typed after the first choice, so the second goes through without a question. Row
    // 3 must then get its number and background back.
    choose(5);
    EXPECT_EQ(cell(3, 0), "3");
    EXPECT_EQ(cell(5, 0), ">");
    EXPECT_EQ(panel->MSFlexGrid2->cellBackColorAt(3, 1), kVbWindowBackground);
    EXPECT_EQ(panel->MSFlexGrid2->cellBackColorAt(5, 1), kVbHighlight);
    EXPECT_TRUE(panel->Text2[1]->isReadOnly()) << "an item with a formula";
    EXPECT_EQ(panel->formulaBox->toPlainText(), "[0001]*0.1");
    choose(2);
    EXPECT_FALSE(panel->Text2[1]->isReadOnly());
    EXPECT_EQ(panel->Text2[0]->text(), QStringLiteral("0002 附加工资"));
    EXPECT_EQ(panel->Text2[3]->text(), "10");
    panel->Text2[2]->setText("200907");
    // Turning correction mode on throws away the typed month 200907, restores the stored 200801
    // and locks the box.
    panel->Check2->setChecked(true);
    EXPECT_EQ(panel->Text2[2]->text(), "200801");
    EXPECT_TRUE(panel->Text2[2]->isReadOnly());
    // A read-only QLineEdit still accepts setText from code. That lets the test show that leaving
    // correction mode unlocks the box but does not reset its text.
    panel->Text2[2]->setText("200902");
    panel->Check2->setChecked(false);
    EXPECT_FALSE(panel->Text2[2]->isReadOnly());
    EXPECT_EQ(panel->Text2[2]->text(), "200902");
}

TEST_F(PayPanelTest, LinkedChangeRenewsTheTotalInTheGrid)
{
    panel->Command5_Click();
    // Row 3 is 工龄工资 at 200, one of the parts of the total in row 4.
    choose(3);
    panel->Text2[1]->setText("300");
    panel->Text2[2]->setText("200806");
    panel->Command4[0]->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("处理成功！"));
    EXPECT_EQ(cell(3, 2), "300");
    // The total moves by the difference, 3700 + (300 - 200) = 3800, although only the part was
    // edited.
    EXPECT_EQ(cell(4, 2), "3800.00");
    EXPECT_EQ(cell(4, 3), "2008-06-15");
    EXPECT_EQ(cell(4, 4), "200806");
    EXPECT_EQ(cell(4, 13), QStringLiteral("工龄工资变动自动修改合计工资"));
    // The id is read from the grid again because the save put a new row in place of the old total.
    // ids[3] still names the old one.
    const PayItemRow total = *PayItemById(db(), cell(4, 14).toLongLong());
    EXPECT_EQ(total.amount, 3800);
    // An invalid end date marks the row as the one in force, while its predecessor ends on the
    // first day of the month entered, 200806.
    EXPECT_FALSE(total.endDate.isValid());
    EXPECT_EQ(PayItemById(db(), ids[3])->endDate, QDate(2008, 6, 1));
    EXPECT_EQ(roster.saved, std::vector<qint64>{m1});

    // A second save works on the successor rows the grid now carries.
    panel->Text2[1]->setText("400");
    panel->Command4[0]->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("处理成功！"));
    // 3800 + (400 - 300) = 3900. If the grid still held the ids from before the first save, this
    // one would hit rows that are already closed.
    EXPECT_EQ(cell(4, 2), "3900.00");
    // Five items of m1 and one of m2 remain open. Two saves added rows, but each closed the row it
    // replaced.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇 WHERE 终止日期 IS NULL"), 6);
}

TEST_F(PayPanelTest, PlainCorrectionEndsWithSuccessAndTheStoredRemark)
{
    panel->Command5_Click();
    choose(1);
    // Correction mode overwrites the chosen row instead of adding a successor, so ids[0] stays
    // valid and the row count stays at 6.
    panel->Check2->setChecked(true);
    // With the linked handling unticked, the total keeps 3700 although one of its parts changes.
    panel->Check18->setChecked(false);
    panel->Text2[1]->setText("3100.456");
    panel->remarkBox->setPlainText("  更正 ");
    panel->Command4[0]->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("处理成功！"));
    // The grid rounds to two decimals, but the database keeps the full 3100.456 as checked below.
    EXPECT_EQ(cell(1, 2), "3100.46");
    // The remark is trimmed before it is stored, and the editor shows the stored form rather than
    // the typed one.
    EXPECT_EQ(panel->remarkBox->toPlainText(), QStringLiteral("更正"));
    EXPECT_EQ(cell(1, 13), QStringLiteral("更正"));
    EXPECT_EQ(PayItemById(db(), ids[0])->amount, 3100.456);
    EXPECT_EQ(PayItemById(db(), ids[3])->amount, 3700) << "no cascade without 关联项目同时处理";
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇"), 6);
}

TEST_F(PayPanelTest, EditorsClearedAndSaveRefusedAfterNext)
{
    panel->Command5_Click();
    choose(1);
    panel->Text2[1]->setText("9999");
    panel->Command28[1]->click();  // asked first, 是
    EXPECT_EQ(dialogs().lastMessage(), kReopenPayQuestion);
    EXPECT_EQ(panel->Label2->text(), QStringLiteral("工号：E02 姓名：李四 的工资福利待遇"));
    EXPECT_EQ(panel->MSFlexGrid2->Rows(), 2);
    // The typed 9999 must not survive the move, or a save could apply it to an item of the second
    // employee.
    EXPECT_TRUE(panel->Text2[1]->text().isEmpty());
    dialogs().clear();
    // Moving on also drops the chosen item, so the save stops at a message and writes nothing.
    panel->Command4[0]->click();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("请先在列表中选择要修改的工资项目！")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇"), 6);
    // The second employee is the last row of the roster, so MoveNext returns false and the panel
    // keeps its membership.
    panel->Command28[1]->click();  // no next: stays
    EXPECT_EQ(panel->membership().id, m2);
    panel->Command28[0]->click();
    EXPECT_EQ(panel->membership().id, m1);
}

// Choosing another item over a typed one, or moving to another employee over typed item or card
// fields, asks first: 否 keeps the typing and the employee, 是 goes on. Nothing typed, nothing asked.
TEST_F(PayPanelTest, LeavingTypedInputAsksFirst)
{
    // Box, leave and left are functions because the loop builds a new panel for each case; a
    // widget pointer taken beforehand would dangle.
    struct Case {
        const char* what;
        std::function<QLineEdit*()> box;
        std::function<void()> leave;
        std::function<bool()> left;
    };
    const auto amount = [this] { return panel->Text2[1]; };
    const auto next = [this] { panel->Command28[1]->click(); };
    const auto onNext = [this] { return panel->membership().id == m2; };
    const Case cases[] = {
        {"another item", amount, [this] { choose(2); }, [this] { return cell(2, 0) == u">"; }},
        {"next, item typed", amount, next, onNext},
        {"next, card typed", [this] { return panel->findChild<QLineEdit*>(QStringLiteral("Text13")); }, next, onNext},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel = std::make_unique<EmployeePayPanel>(roster);
        // An earlier case may have moved the roster to the second employee. Without the reset, its
        // next button would have nowhere to go.
        roster.current = 0;
        panel->Command5_Click();
        choose(1);
        c.box()->setText(QStringLiteral("1234"));
        dialogs().clear();
        // The answer is queued before leaving, since the question is asked and answered inside the
        // call to leave.
        dialogs().answer(MsgResult::No);
        c.leave();
        EXPECT_EQ(dialogs().messages(), QStringList{kReopenPayQuestion});
        EXPECT_FALSE(c.left());
        EXPECT_EQ(c.box()->text(), QStringLiteral("1234"));
        EXPECT_EQ(panel->membership().id, m1);
        // The mark stays on row 1 too, so after a no the typed text still belongs to the item
        // shown as chosen.
        EXPECT_EQ(cell(1, 0), u">");

        dialogs().answer(MsgResult::Yes);
        c.leave();
        EXPECT_TRUE(c.left());
        // The box is refilled from what was moved to. For the first case that is the 500 of row 2;
        // moving to the next employee clears it.
        EXPECT_NE(c.box()->text(), QStringLiteral("1234"));
    }
    // The counterpart with nothing typed: choosing twice and moving on must leave the recorder
    // empty.
    roster.current = 0;
    panel->Command5_Click();
    dialogs().clear();
    choose(1);
    choose(2);
    panel->Command28[1]->click();
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

TEST_F(PayPanelTest, ValidationAndStaleRowsWriteNothing)
{
    panel->Command5_Click();
    choose(1);
    // 200712 lies before the item's own month 200801, so the check stops the save ahead of the
    // database.
    panel->Text2[2]->setText("200712");
    dialogs().clear();
    panel->Command4[0]->click();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("执行年月应该大于200801")});

    // Another workstation changed the row meanwhile: no success message.
    ChangePayItem(db(), ids[0], {1, "200803", 10, std::nullopt}, today);
    panel->Text2[2]->setText("200806");
    dialogs().clear();
    panel->Command4[0]->click();
    EXPECT_EQ(dialogs().messages(), QStringList{kPayItemChangedMessage});
    // The seventh row comes from the direct ChangePayItem call. The refused save on the outdated
    // id adds none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇"), 7);
}

TEST_F(PayPanelTest, WritesNeedAClerkOfTheTypeOrThePayrollRight)
{
    // Takes away the right granted in SetUp, leaving the user with neither that right nor a clerk
    // setting.
    db().exec("DELETE FROM 专项审核权限表");
    panel->Command5_Click();
    choose(1);
    panel->Text2[2]->setText("200806");
    dialogs().clear();
    panel->Command4[0]->click();
    EXPECT_NE(dialogs().lastMessage(), QStringLiteral("处理成功！"));
    // The message check only rules out success; the unchanged count proves that nothing was
    // written.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇"), 6);

    db().exec("INSERT INTO 工资事务处理人设置 (工资单类型编号, 部门编号, 岗位编号, 开始日期) VALUES ('01', 'D09', 'P09', ?)",
              {QDate(2008, 1, 1)});
    // The same panel saves without being reloaded, so the permission has to be looked up at the
    // time of the save.
    panel->Command4[0]->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("处理成功！"));
}

TEST_F(PayPanelTest, ItemHistoryListOpensAndCloses)
{
    // Made before the panel loads, so row 1 shows the successor, and the history has to find the
    // earlier row from there.
    ChangePayItem(db(), ids[0], {3200, "200803", 10, QStringLiteral("涨")}, QDate(2008, 3, 2));
    panel->Command5_Click();
    choose(1);
    panel->Command23->click();
    // isVisible is true only if the parents are shown as well, so this also relies on
    // Command5_Click having shown the panel.
    ASSERT_TRUE(panel->List7->isVisible());
    ASSERT_EQ(panel->List7->count(), 2);
    EXPECT_EQ(panel->List7->item(0)->text(), "2008-01-01   3000.00");
    // The list gives the date of the change, 2008-03-02, not the month 200803, and adds the remark
    // part when there is one.
    EXPECT_EQ(panel->List7->item(1)->text(), QStringLiteral("2008-03-02   3200.00 备注:涨"));
    EXPECT_EQ(panel->Command23->text(), QStringLiteral("关闭查询"));
    panel->Command23->click();
    EXPECT_FALSE(panel->List7->isVisible());
    EXPECT_EQ(panel->Command23->text(), QStringLiteral("查询历史记录"));
}

// GetKeyascii returns the key to let it through or 0 to swallow it, judging by the text already in
// the box.
TEST(PayKeyFilter, RefusedKeysAndTheirMessages)
{
    // SetBackend takes ownership. The raw pointer is kept to read the messages and is not used
    // after the backend is replaced at the end.
    DialogRecorder* recorder = new DialogRecorder;
    Dialogs::SetBackend(std::unique_ptr<DialogBackend>(recorder));
    struct Case {
        int key;
        const char* text;
        int result;
        QString message;
    };
    // A second point or minus is refused, judged by whether the text already holds one. A minus
    // after "1" passes because the cursor position is not an input. Codes 8 and 13, backspace and
    // Enter in ASCII, pass whatever the text.
    const Case cases[] = {
        {'a', "", 0, QStringLiteral("只能输入正负数字、小数点")},
        {'7', "12", '7', {}},
        {'.', "1.5", 0, QStringLiteral("小数点已经存在")},
        {'.', "15", '.', {}},
        {'-', "-1", 0, QStringLiteral("请输入正确的负数")},
        {'-', "1", '-', {}},
        {8, "1.5", 8, {}},
        {13, "-1.5", 13, {}},
    };
    for (const Case& c : cases) {
        // lastMessage would otherwise still show the refusal of an earlier case when a key is
        // accepted.
        recorder->clear();
        EXPECT_EQ(GetKeyascii(c.key, c.text), c.result) << c.key;
        EXPECT_EQ(recorder->lastMessage(), c.message) << c.key;
    }
    Dialogs::SetBackend(nullptr);
}

// Card, transfer and tax settings ---------------------------------------------------------------------

TEST(CardSettingChecks, InTheFramesOrder)
{
    struct Case {
        const char* card;
        const char* cardAmount;
        bool all;
        const char* transfer;
        const char* account;
        const char* unit;
        QString message;
    };
    const QString card = QStringLiteral("请输入银行卡号");
    // Where several things are missing, the card number is reported before the transfer account,
    // and the account before the unit name. A positive amount or the all-to-card flag calls for a
    // card number, and a transfer of 100 calls for an account, but -5 does not. A card of blanks
    // fails as not being digits rather than as missing, and a bad card is refused even with no
    // amounts entered.
    const Case cases[] = {
        {"", "0", true, "100", "", "", card},
        {"", "50", false, "100", "", "", card},
        {"", "0", false, "100", " ", "", QStringLiteral("请输入对方单位银行账号")},
        {"", "", false, "100", "123", " ", QStringLiteral("请输入对方单位名称")},
        {"", "", false, "-5", "", "", {}},
        {"   ", "50", true, "0", "", "", kCardNumberDigitsMessage},
        {"62'22", "50", false, "0", "", "", kCardNumberDigitsMessage},
        {"6222\r\n", "50", false, "0", "", "", kCardNumberDigitsMessage},
        {"6222 0000", "", false, "", "", "", kCardNumberDigitsMessage},
        {"6222", "50", true, "0", "", "", {}},
        {"6222", "5O", false, "0", "", "", QStringLiteral("金额输入格式不正确，请输入正确的金额！")},
        {"6222", "50", false, "1e3", "a", "b", QStringLiteral("金额输入格式不正确，请输入正确的金额！")},
    };
    for (const Case& c : cases) {
        CardSettings s;
        s.cardNo = c.card;
        s.cardAmount = c.cardAmount;
        s.allToCard = c.all;
        s.transferAmount = c.transfer;
        s.account = c.account;
        s.agency = c.unit;
        // No objection comes back as an empty optional, which value_or turns into the empty string
        // the table uses for accepted input.
        EXPECT_EQ(CheckCardSettings(s).value_or(QString()), c.message) << c.card << "/" << c.cardAmount;
    }
}

TEST_F(PayPanelTest, CardSaveMovesTheTaxFlagOnlyAfterYes)
{
    const qint64 other = addMembership("E01", "02");
    // The other membership holds the tax flag and has an end date; the end date does not keep the
    // question from being asked.
    db().exec("UPDATE 工资单类型对应员工 SET 计税 = 1, 终止日期 = ? WHERE 对应ID = ?", {QDate(2008, 3, 31), other});
    panel->Command5_Click();
    panel->findChild<QLineEdit*>(QStringLiteral("Text13"))->setText("6222");
    panel->findChild<QLineEdit*>(QStringLiteral("Text14"))->setText("1500.5");
    panel->findChild<QCheckBox*>(QStringLiteral("Check4"))->setChecked(true);
    dialogs().answer(MsgResult::No);
    panel->Command22->click();
    EXPECT_EQ(dialogs().messages(),
              (QStringList{QStringLiteral("张三已经在别的工资中计算所得税了，是否改成在本工资内计算所得税？"),
                           QStringLiteral("信息未保存，修改后再保存")}));
    EXPECT_EQ(count("SELECT 计税 FROM 工资单类型对应员工 WHERE 对应ID = ?", {other}), 1);
    // A no drops the whole save, card number included, not just the move of the flag.
    EXPECT_TRUE(db().scalar("SELECT 卡号 FROM 工资单类型对应员工 WHERE 对应ID = ?", {m1}).isNull());

    dialogs().clear();
    dialogs().answer(MsgResult::Yes);
    // The boxes still hold the typed values after the no, so the second click saves them without
    // retyping.
    panel->Command22->click();
    EXPECT_EQ(dialogs().messages().size(), 1);
    EXPECT_EQ(count("SELECT 计税 FROM 工资单类型对应员工 WHERE 对应ID = ?", {other}), 0);
    const CardSettings stored = LoadCardSettings(db(), m1);
    EXPECT_EQ(stored.cardNo, "6222");
    // The typed 1500.5 comes back with two decimals.
    EXPECT_EQ(stored.cardAmount, "1500.50");
    EXPECT_TRUE(stored.taxed);

    // Unticked: no question, the flag is cleared.
    dialogs().clear();
    panel->findChild<QCheckBox*>(QStringLiteral("Check4"))->setChecked(false);
    panel->Command22->click();
    EXPECT_TRUE(dialogs().messages().isEmpty());
    EXPECT_FALSE(LoadCardSettings(db(), m1).taxed);
}

// The roster row's settings on screen ---------------------------------------------------------------------

// The boxes and ticks of a screen's settings group, by the column each edits: every one edits a column, each
// setting of the row has exactly one, a box for a text or an amount and a tick for a flag.
std::map<QString, QWidget*> SettingBoxes(const QWidget* group)
{
    std::map<QString, QWidget*> out;
    for (QWidget* w : group->findChildren<QWidget*>()) {
        // findChildren also returns labels and other helpers; only line edits and check boxes
        // count as setting boxes.
        if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QCheckBox*>(w))
            continue;
        // A widget without the property yields an invalid QVariant and so an empty string, which
        // the next check reports.
        const QString column = w->property(RosterSettingBoxes::kColumnProperty).toString();
        EXPECT_FALSE(column.isEmpty()) << "a box that edits no column: " << w->objectName().toStdString();
        // emplace leaves an existing entry alone, so a duplicate fails here and the first box
        // stays in the map.
        EXPECT_TRUE(out.emplace(column, w).second) << "two boxes edit " << column.toStdString();
    }
    for (const RosterRowColumn* c : RosterPaySettings()) {
        const auto it = out.find(c->Column());
        EXPECT_TRUE(it != out.end()) << "no box edits " << c->Column().toStdString();
        if (it != out.end()) {
            // box is a pointer to a text member and is null for a flag, so the kind of widget must
            // agree with it.
            EXPECT_EQ(qobject_cast<QLineEdit*>(it->second) != nullptr, c->box != nullptr) << c->Column().toStdString();
        }
    }
    // Catches boxes whose column is not among the settings, which the loop over the settings would
    // not notice.
    EXPECT_EQ(out.size(), RosterPaySettings().size());
    return out;
}

TEST(RosterSettingBoxesTest, ShowAndReadEachSettingThroughItsOwnBox)
{
    QWidget group;
    auto* grid = new QGridLayout(&group);
    // Gives a name and caption for one column and just a name for another; the rest fall back to
    // defaults.
    const RosterSettingBoxes boxes(&group, grid, {{u"卡号", "Text13", u"卡    号"}, {u"计税", "Check4"}});
    const auto byColumn = SettingBoxes(&group);
    // The screen's names where it gives them, the column's name and caption for the others.
    EXPECT_EQ(boxes.Edit(u"卡号")->objectName(), "Text13");
    EXPECT_EQ(boxes.Tick(u"计税")->objectName(), "Check4");
    EXPECT_EQ(boxes.Tick(u"计税")->text(), QStringLiteral("在本工资中计税"));
    EXPECT_EQ(boxes.Edit(u"单位名称")->objectName(), QStringLiteral("单位名称"));
    QStringList captions;
    for (const QLabel* l : group.findChildren<QLabel*>())
        captions << l->text();
    EXPECT_TRUE(captions.contains(QStringLiteral("卡    号")) && captions.contains(QStringLiteral("上年度月平均工资"))) << captions.join(u',').toStdString();
    EXPECT_FALSE(captions.contains(QStringLiteral("卡号")));

    // Each field a value of its own: shown in its column's box, read back from it.
    MembershipPayFields fields;
    int n = 0;
    for (const RosterRowColumn* c : RosterPaySettings()) {
        // -> binds tighter than .*, so this picks the member of fields that the setting points to.
        if (c->box)
            fields.*c->box = QStringLiteral("%1").arg(++n);
        else
            fields.*c->tick = (++n) % 2 == 1;
    }
    boxes.Show(fields);
    for (const RosterRowColumn* c : RosterPaySettings()) {
        QWidget* w = byColumn.at(c->Column());
        if (c->box)
            EXPECT_EQ(static_cast<QLineEdit*>(w)->text(), fields.*c->box) << c->Column().toStdString();
        else
            EXPECT_EQ(static_cast<QCheckBox*>(w)->isChecked(), fields.*c->tick) << c->Column().toStdString();
    }
    EXPECT_EQ(boxes.Read(), fields);
    // One setting is changed at a time and the whole struct compared, so a box wired to two
    // columns, or to the wrong one, shows up. Show puts the starting values back before the next
    // round.
    for (const RosterRowColumn* c : RosterPaySettings()) {
        MembershipPayFields typed = fields;
        if (c->box) {
            typed.*c->box = QStringLiteral("typed");
            static_cast<QLineEdit*>(byColumn.at(c->Column()))->setText(typed.*c->box);
        } else {
            typed.*c->tick = !(fields.*c->tick);
            static_cast<QCheckBox*>(byColumn.at(c->Column()))->setChecked(typed.*c->tick);
        }
        EXPECT_EQ(boxes.Read(), typed) << "only " << c->Column().toStdString() << " changes";
        boxes.Show(fields);
    }

    // A screen's name for a column the row has no setting for is refused.
    QWidget other;
    auto* otherGrid = new QGridLayout(&other);
    EXPECT_THROW(RosterSettingBoxes(&other, otherGrid, {{u"日工资", "Text99"}}), std::logic_error);
}

// Both screens that show the settings have one box per setting, and nothing else in their groups.
TEST_F(PayPanelTest, EverySettingOfTheRowHasOneBoxOnEachScreen)
{
    // The result is not needed: the checks run inside SettingBoxes.
    SettingBoxes(panel->Frame6);
    frm员工对应工资项目设置 setup;
    const QLineEdit* card = setup.findChild<QLineEdit*>(QStringLiteral("txtKH"));
    ASSERT_TRUE(card);
    // The setup screen's group is reached through the card number box, as its direct parent.
    SettingBoxes(card->parentWidget());
}

// The card panel shows each setting's stored column in its box and saves what is typed there into it:
// values that differ from column to column, stored, shown, then typed anew and saved.
TEST_F(PayPanelTest, TheCardPanelShowsAndSavesEachSettingInItsColumn)
{
    // Texts are digits, such as 621 for n = 1, because the card number check refuses anything
    // else. Amounts become 101, 102 and so on.
    const auto stored = [](const RosterRowColumn& c, int n) -> QVariant {
        if (c.tick)
            return 1;
        return c.kind == RosterValue::Amount ? QVariant(100.0 + n) : QVariant(QStringLiteral("62%1").arg(n));
    };
    const auto shown = [](const RosterRowColumn& c, int n) {
        return c.kind == RosterValue::Amount ? QStringLiteral("%1.00").arg(100 + n) : QStringLiteral("62%1").arg(n);
    };
    int n = 0;
    // A column name cannot be a bound parameter, so it is joined into the statement while the
    // values are bound. Numbering restarts at 1 in each pass, which relies on RosterPaySettings
    // keeping its order.
    for (const RosterRowColumn* c : RosterPaySettings())
        db().exec(QStringLiteral("UPDATE 工资单类型对应员工 SET ") + c->Column() + QStringLiteral(" = ? WHERE 对应ID = ?"),
                  {stored(*c, ++n), m1});
    panel->Command5_Click();
    const auto boxes = SettingBoxes(panel->Frame6);
    n = 0;
    for (const RosterRowColumn* c : RosterPaySettings()) {
        QWidget* w = boxes.at(c->Column());
        ++n;
        if (c->box) {
            EXPECT_EQ(static_cast<QLineEdit*>(w)->text(), shown(*c, n)) << c->Column().toStdString();
            // Shifting by 50 makes the typed value differ from the stored one: an amount at n = 1
            // goes from 101.00 to 151.00, matched below as 150.0 + n.
            static_cast<QLineEdit*>(w)->setText(shown(*c, n + 50));
        } else {
            EXPECT_TRUE(static_cast<QCheckBox*>(w)->isChecked()) << c->Column().toStdString();
            // Flags were stored as 1, so a 0 afterwards proves the tick was saved. With the tax
            // flag off, no question is asked either.
            static_cast<QCheckBox*>(w)->setChecked(false);
        }
    }
    panel->Command22->click();
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().messages().join(u'\n').toStdString();
    n = 0;
    for (const RosterRowColumn* c : RosterPaySettings()) {
        const QVariant v = db().scalar(QStringLiteral("SELECT ") + c->Column() + QStringLiteral(" FROM 工资单类型对应员工 WHERE 对应ID = ?"), {m1});
        ++n;
        if (c->tick)
            EXPECT_EQ(v.toInt(), 0) << c->Column().toStdString();
        else if (c->kind == RosterValue::Amount)
            EXPECT_DOUBLE_EQ(v.toDouble(), 150.0 + n) << c->Column().toStdString();
        else
            EXPECT_EQ(v.toString(), shown(*c, n + 50)) << c->Column().toStdString();
    }
}

// History panel -------------------------------------------------------------------------------------------

class HistoryPanelTest : public PayPanelTest {
protected:
    int serial = 0;
    // An invalid end date is stored as NULL, meaning the post is still held. Without a name, no
    // row goes into 岗位信息new, which leaves a post known by its code alone.
    void addPost(const char* code, const char* name, const char* dept, QDate start, QDate end, bool main)
    {
        db().exec("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期, 离岗日期, 入岗说明) VALUES (?, 'E01', ?, ?, ?, '说明')",
                  {code, main ? 1 : 0, start, end.isValid() ? QVariant(end) : QVariant()});
        if (name)
            db().exec("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, 层次) "
                      "VALUES (?, ?, ?, ?, 'CH1', '3')",
                      {code, ++serial, name, dept});
    }
};

TEST_F(HistoryPanelTest, PostsMembershipsAndTheAdjustmentRecord)
{
    db().exec("INSERT INTO 职能部门new (职能部门编号, 职能部门名称) VALUES ('DH1', '财务部')");
    db().exec("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES ('CH1', '管理')");
    addPost("P01", "会计", "DH1", QDate(2008, 1, 1), {}, true);
    // This post ended in 2007 and its department D77 has no row in 职能部门new, so it tests both the
    // hiding of posts left and the fallback to the department code.
    addPost("P02", "出纳", "D77", QDate(2007, 1, 1), QDate(2007, 12, 31), false);
    addPost("P03", nullptr, nullptr, QDate(2008, 2, 1), {}, false);
    const qint64 m3 = addMembership("E01", "03", "P02");
    for (const char* code : {"0001", "0002", "0007"})
        db().exec("INSERT INTO 工资项目 (项目编号, 项目名称, 合同约定项) VALUES (?, ?, ?)",
                  {code, QStringLiteral("项") + code, QString(code) == "0007" ? 0 : 1});
    // One day, two months; then a change of an item without the agreed flag only.
    ChangePayItem(db(), ids[0], {3100, "200803", 10, std::nullopt}, QDate(2008, 3, 5));
    ChangePayItem(db(), ids[1], {600, "200804", 10, std::nullopt}, QDate(2008, 3, 5));
    const qint64 third = addItem(m1, "0007", QStringLiteral("项0007"), 1, 7, "200801");
    ChangePayItem(db(), third, {2, "200805", 10, std::nullopt}, QDate(2008, 4, 1));
    // The first change closed ids[0], so the next change of 0001 needs the id of its successor,
    // which comes first in the current items.
    const qint64 current0001 = CurrentPayItems(db(), m1).front().id;
    ChangePayItem(db(), current0001, {3200, "200806", 10, std::nullopt}, QDate(2008, 3, 5));

    panel->Command5_Click();
    panel->Command36->click();
    PayHistoryPanel* h = panel->historyPanel;
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->isVisible());
    EXPECT_EQ(h->Label3->text(), QStringLiteral("工号：E01 姓名：张三 的工资福利待遇"));
    ASSERT_EQ(h->MSFlexGrid8->Rows(), 3) << "posts left are hidden";
    EXPECT_EQ(h->MSFlexGrid8->TextMatrix(1, 5), "P03") << "a post whose row is gone is listed by its code";
    EXPECT_EQ(h->MSFlexGrid8->TextMatrix(2, 3), QStringLiteral("财务部"));
    EXPECT_EQ(h->MSFlexGrid8->TextMatrix(2, 7), QStringLiteral("主"));
    h->Check19->setChecked(true);
    ASSERT_EQ(h->MSFlexGrid8->Rows(), 4);
    // With no department row to join, the code stands in for the name.
    EXPECT_EQ(h->MSFlexGrid8->TextMatrix(3, 3), "D77");
    EXPECT_EQ(h->MSFlexGrid8->TextMatrix(3, 7), QStringLiteral("兼"));

    EXPECT_EQ(h->MSFlexGrid9->Rows(), 3);
    EXPECT_EQ(h->HistoryAssignmentIds.size(), 2u);
    const FlexGrid* r = h->MSFlexGrid10;
    // Date, month and the two agreed items 0001 and 0002. Item 0007 lacks the flag, so its change
    // on 2008-04-01 brings neither a column nor a row.
    ASSERT_EQ(r->Cols(), 4) << "agreed items only";
    EXPECT_EQ(r->TextMatrix(0, 2), "0001");
    // Two heading rows, then the opening state and the months 200803, 200804 and 200806. Three
    // changes made on one day stay separate rows because their months differ.
    ASSERT_EQ(r->Rows(), 2 + 4);
    const QStringList dates{r->TextMatrix(2, 0), r->TextMatrix(3, 0), r->TextMatrix(4, 0), r->TextMatrix(5, 0)};
    // The middle of the three equal dates ends in a space, so neighbouring date cells differ as
    // text.
    EXPECT_EQ(dates, (QStringList{"2008-01-01", "2008-03-05", "2008-03-05 ", "2008-03-05"}));
    EXPECT_EQ(r->TextMatrix(3, 1), "200803");
    EXPECT_EQ(r->TextMatrix(3, 2), "3100.00");
    EXPECT_EQ(r->TextMatrix(4, 3), "600.00");
    EXPECT_EQ(r->TextMatrix(5, 2), "3200.00");

    // Narrowed to the post P02: only its membership, whose record has no rows.
    h->MSFlexGrid8->setRow(3);
    emit h->MSFlexGrid8->Click();
    ASSERT_EQ(h->MSFlexGrid9->Rows(), 2);
    EXPECT_EQ(h->MSFlexGrid9->TextMatrix(1, 8).toLongLong(), m3);
    EXPECT_EQ(h->HistoryAssignmentIds, std::vector<qint64>{m3});
    // Choosing the one membership left must keep the same id rather than widen the selection
    // again.
    h->MSFlexGrid9->setRow(1);
    emit h->MSFlexGrid9->Click();
    EXPECT_EQ(h->HistoryAssignmentIds, std::vector<qint64>{m3});
}

} // namespace
