// The staff browser's 合同信息 button opens the contract screen, whose changes rewrite the browser's row.
#include "staff/screens/browser_screen_fixture.h"

#include "contracts/screens/ContractScreens.h"
#include "contracts/screens/Screens.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/TreeHelpers.h"
#include "staff/StaffBrowserLink.h"
#include "staff/browser_layouts.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

// Keeps a browser row and the contract screen in step. SetUp must finish the organisation, the
// approval path and the login, then register the contract screens, before it opens the browser
// form. The test writes a contract straight into the database, has the browser read that row
// again, then opens the screen with the browser's button and ends the contract there. The last
// check makes no reread call, so the screen's change has to reach the row by itself.
class ContractBrowserTest : public BrowserScreenFixture {
protected:
    void SetUp() override
    {
        BrowserScreenFixture::SetUp();
        headOffice();
        post("P-HR", "0101", "人事专员");
        post("P-A", "0102", "操作工");
        person("9001", "人事甲");
        hold("P-HR", "9001");
        person("1001", "张三");
        hold("P-A", "1001");
        hrRight("0101", "P-HR");
        db().exec(QStringLiteral("INSERT INTO 员工合同信息审批路径设置 (审批路径代号, 审批路径名称, 单级流转) VALUES ('L1', '路径', 1)"));
        db().exec(QStringLiteral("INSERT INTO 员工合同信息审批路径对应员工类别 (审批路径代号, 员工类别代号) VALUES ('L1', '01')"));
        db().exec(QStringLiteral("INSERT INTO 员工合同信息审批路径 (审批路径代号, 审批环节序号, 部门代号, 岗位代号) VALUES ('L1', 1, '0101', 'P-HR')"));
        logIn("9001", "0101", "P-HR");
        // Openers left by an earlier test are dropped first, so the browser meets just what
        // RegisterContractScreens puts in.
        BrowserOpeners() = StaffBrowserOpeners{};
        RegisterContractScreens();
        openForm();
    }

    void TearDown() override
    {
        // Asked first because a test may end before the screen is opened. The screen goes while
        // the browser form still exists.
        if (IsLoaded<frm员工合同信息>())
            delete DefaultInstance<frm员工合同信息>();
        form.reset();
        BrowserOpeners() = StaffBrowserOpeners{};
        BrowserScreenFixture::TearDown();
    }

    // The row read again, as after a change made elsewhere.
    void staffRecordChangedRow()
    {
        form->staffRecordChanged(db().scalar(QStringLiteral("SELECT ID FROM 员工档案 WHERE 工号 = '1001'")).toLongLong());
    }

    QString contractCell()
    {
        FlexGrid* g = grid("MSFlexGrid1");
        // The row is looked up by staff number at each call, so the cell is found wherever the row
        // stands.
        return g->TextMatrix(rowOf("MSFlexGrid1", StaffCol::StaffNo, "1001"), StaffCol::Contract);
    }
};

} // namespace

TEST_F(ContractBrowserTest, ButtonOpensTheScreenAndChangesRewriteTheRow)
{
    auto* tree = w<QTreeWidget>("TreeView1");
    QTreeWidgetItem* node = FindNodeByKey(tree, QStringLiteral("$0102"));
    ASSERT_TRUE(node);
    tree->setCurrentItem(node);
    // setCurrentItem does not emit itemClicked, so the click is sent by hand.
    emit tree->itemClicked(node, 0);
    clickRow("MSFlexGrid1", rowOf("MSFlexGrid1", StaffCol::StaffNo, "1001"));
    EXPECT_TRUE(contractCell().isEmpty());

    // Stored as already approved (通过 is 1 and 流转结束日期 is set), so the cell reads 履行中 with the end
    // date 2026-12-31.
    const qint64 id = db().insert(QStringLiteral("INSERT INTO 员工合同信息 (合同编号, 员工编号, 合同起始日期, 合同终止日期, 合同签订日期, "
                                                 "劳动合同类型, 提交日期, 流转结束日期, 通过) VALUES ('HT-1', '1001', ?, ?, ?, '固定期限', ?, ?, 1)"),
                                  {QDate(2024, 1, 1), QDate(2026, 12, 31), QDate(2024, 1, 1), QDate(2024, 1, 1),
                                   QDateTime(QDate(2024, 1, 1), QTime(9, 0))});
    staffRecordChangedRow();
    EXPECT_EQ(contractCell(), QStringLiteral("HT-1 履行中[2026-12-31]"));
    button("Command20")->click();
    ASSERT_TRUE(IsLoaded<frm员工合同信息>());
    frm员工合同信息* screen = DefaultInstance<frm员工合同信息>();
    EXPECT_EQ(screen->findChild<QLineEdit*>(QStringLiteral("Text1_6"))->text(), QStringLiteral("1001"));
    EXPECT_EQ(screen->findChild<QLineEdit*>(QStringLiteral("Text1_9"))->text(), QStringLiteral("正式工"));
    EXPECT_EQ(screen->loadedContractId(), id);

    screen->findChild<QLineEdit*>(QStringLiteral("Text1_12"))->setText(QStringLiteral("2024-03-31"));
    screen->findChild<QLineEdit*>(QStringLiteral("Text1_15"))->setText(QStringLiteral("协商解除"));
    screen->findChild<QPushButton*>(QStringLiteral("Command19"))->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("员工合同中止成功！"));
    // The ended contract leaves the cell empty, with no staffRecordChangedRow() before this check.
    EXPECT_TRUE(contractCell().isEmpty());
}
