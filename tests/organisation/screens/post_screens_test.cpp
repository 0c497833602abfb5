// The posts screen and its dialog: adding (single and batch), changing, deleting and closing posts.
#include "OrgScreenFixture.h"

#include "organisation/Posts.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "organisation/screens/PostScreens.h"
#include "platform/Revision.h"
#include "platform/screens/FlexGrid.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Drives the posts form and its add/edit dialog through their named controls and checks the grids,
// the messages shown and the stored rows. A test writes the posts and holdings it needs before it
// builds the form, because the form already shows the department's posts once constructed. Work
// inside the dialog goes into WithModal's second function, which ends with the click that closes
// the dialog; the checks after it look at the form again. Messages pile up in dialogs() from click
// to click, so a test clears them before it compares a complete list.
class PostScreensTest : public OrgScreenTest {
protected:
    // The base set-up comes first because the rows below need its database. D1 gets a quota of 3,
    // on which the batch and count tests build their numbers, and category 01 gets a remark, which
    // the adding test expects to find in the duties field.
    void SetUp() override
    {
        OrgScreenTest::SetUp();
        deptCategory(QStringLiteral("01"), QStringLiteral("职能部门"));
        postCategory(QStringLiteral("01"), QStringLiteral("管理类"), QStringLiteral("负责管理"));
        dept(QStringLiteral("D1"), {}, 0, 3);
    }

    // Row 0 is the heading, so an empty department has Rows() == 1 and the first post sits in row
    // 1. Column 4 holds code and name together, such as "0001 管理类", and column 6 the set-up date.
    static FlexGrid* grid(QWidget* form) { return control<FlexGrid>(form, "MSFlexGrid1"); }

    // Setting the row from code is not a click, so the signal is emitted by hand afterwards. The
    // row has to be set first, so that whatever handles Click finds it current.
    static void clickRow(QWidget* form, int row)
    {
        FlexGrid* g = grid(form);
        g->setRow(row);
        emit g->Click();
    }

    // In the dialog: choose the category by its list, as the user does.
    static void chooseCategory(QWidget* dialog, const QString& code)
    {
        click(dialog, "Command2");
        auto* list = control<QListWidget>(dialog, "List1");
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == code) {
                // setCurrentRow alone does not emit itemClicked, so the signal is sent explicitly.
                // A code that is not in the list chooses nothing and raises no failure here; the
                // test then fails later, at the save.
                list->setCurrentRow(i);
                emit list->itemClicked(list->item(i));
            }
    }
};

TEST_F(PostScreensTest, AddingOnePostThroughTheDialog)
{
    frm部门岗位设置 form;
    EXPECT_EQ(form.DeptCode, QStringLiteral("D1"));
    EXPECT_EQ(grid(&form)->Rows(), 1);
    WithModal([&] { click(&form, "cmdAdd"); },
              [&](QWidget* dialog) {
                  EXPECT_EQ(control<QLineEdit>(dialog, "Text0")->text(), QStringLiteral("<自动生成>"));
                  EXPECT_EQ(control<QLabel>(dialog, "Label2")->text(), QStringLiteral("部门：部门D1"));
                  // Saving without a category is refused and the dialog stays open, so the same
                  // dialog can be filled in below.
                  click(dialog, "cmdOk");
                  EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("岗位类别不能为空！"));
                  // Typed beforehand to show that choosing a category overwrites duties already
                  // entered. The post name in Text4 is left empty on purpose, since the category's
                  // name is expected to fill it.
                  control<QLineEdit>(dialog, "Text2")->setText(QStringLiteral("打字"));
                  chooseCategory(dialog, QStringLiteral("01"));
                  // The category's remark replaces the duties; its name fills an empty post name.
                  EXPECT_EQ(control<QLineEdit>(dialog, "Text2")->text(), QStringLiteral("负责管理"));
                  EXPECT_EQ(control<QLineEdit>(dialog, "Text4")->text(), QStringLiteral("管理类"));
                  click(dialog, "cmdOk");
              });
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("岗位新增成功!"));
    ASSERT_EQ(grid(&form)->Rows(), 2);
    EXPECT_EQ(grid(&form)->TextMatrix(1, 4), QStringLiteral("0001 管理类"));
    EXPECT_EQ(grid(&form)->TextMatrix(1, 9), QStringLiteral("操作层"));
    EXPECT_EQ(grid(&form)->TextMatrix(1, 6), QStringLiteral("2024年05月01日"));
    EXPECT_EQ(text(QStringLiteral("SELECT CzyDH FROM 岗位信息new")), QStringLiteral("T001"));
}

// The quota is 3 and one post exists, so there is room for 2. Asking for 5 brings up a question
// naming that 2, and after Yes the table holds 1 + 2 = 3 posts.
TEST_F(PostScreensTest, ABatchLargerThanTheRoomLeftAsksFirst)
{
    post(QStringLiteral("0001"), QStringLiteral("D1"));
    frm部门岗位设置 form;
    WithModal([&] { click(&form, "cmdAdd"); },
              [&](QWidget* dialog) {
                  chooseCategory(dialog, QStringLiteral("01"));
                  control<QCheckBox>(dialog, "Check1")->click();
                  control<QLineEdit>(dialog, "Text5")->setText(QStringLiteral("abc"));
                  click(dialog, "cmdOk");
                  EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请输入数量！"));
                  control<QLineEdit>(dialog, "Text5")->setText(QStringLiteral("5"));
                  // The reply must be queued before the click, because the question comes up while
                  // the click is still being handled.
                  dialogs().answer(MsgResult::Yes);
                  click(dialog, "cmdOk");
              });
    const QStringList shown = dialogs().messages();
    ASSERT_GE(shown.size(), 2);
    // The question is the last message but one; the success report follows it.
    EXPECT_TRUE(shown[shown.size() - 2].contains(QStringLiteral("只能添加2个岗位")));
    EXPECT_EQ(shown.back(), QStringLiteral("岗位新增成功!"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new")), 3);

    // Full now: nothing is asked, nothing is added, nothing reports success.
    dialogs().clear();
    WithModal([&] { click(&form, "cmdAdd"); },
              [&](QWidget* dialog) {
                  chooseCategory(dialog, QStringLiteral("01"));
                  click(dialog, "cmdOk");
                  // The refused save leaves the dialog open, so it has to be closed by its exit
                  // button.
                  click(dialog, "cmdExit");
              });
    EXPECT_TRUE(dialogs().lastMessage().contains(QStringLiteral("不能再添加岗位")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new")), 3);
}

TEST_F(PostScreensTest, ChangingAPostKeepsOneHeadPost)
{
    post(QStringLiteral("0001"), QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("经理"), true);
    post(QStringLiteral("0002"), QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("文员"));
    db().exec(QStringLiteral("UPDATE 岗位信息new SET 主要职责 = '事务'"));
    frm部门岗位设置 form;
    // No row has been clicked yet, so there is nothing to edit and no dialog opens.
    click(&form, "cmdEdit");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("没有可以编辑的信息,请重新选择或新增项目!"));
    clickRow(&form, 2);
    WithModal([&] { click(&form, "cmdEdit"); },
              [&](QWidget* dialog) {
                  EXPECT_EQ(control<QLineEdit>(dialog, "Text0")->text(), QStringLiteral("0002"));
                  EXPECT_FALSE(control<QLineEdit>(dialog, "Text0")->isEnabled());
                  EXPECT_EQ(control<QLineEdit>(dialog, "Text1")->text(), QStringLiteral("管理类"));
                  // 0001 is already the head post of D1, so making 0002 a second one must be
                  // refused. Unticking the box lets the rename go through in the same dialog.
                  control<QCheckBox>(dialog, "Check2")->setChecked(true);
                  click(dialog, "cmdOk");
                  EXPECT_TRUE(dialog->isVisible());  // refused, still open
                  control<QCheckBox>(dialog, "Check2")->setChecked(false);
                  control<QLineEdit>(dialog, "Text4")->setText(QStringLiteral("出纳"));
                  click(dialog, "cmdOk");
              });
    // Searched for in the whole list, because the later successful save has added its own message
    // after the refusal.
    EXPECT_TRUE(dialogs().messages().contains(
        QStringLiteral("一个部门只能设置一个主管岗位，如果确定要修改成部门主管，\n请先取消原主管岗位的部门主管设置")));
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("岗位更新成功"));
    EXPECT_EQ(grid(&form)->TextMatrix(2, 4), QStringLiteral("0002 出纳"));
}

// Workstation B edits the post while A moves an employee into it: B's save goes through and the holder
// stays. While B edits again, A renames the post: B's save is refused and what B typed stays on screen.
TEST_F(PostScreensTest, AHolderTakenWhileThePostIsEditedIsKeptAndAnEditRefused)
{
    post(QStringLiteral("0001"), QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("文员"));
    post(QStringLiteral("0003"), QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("空岗3"));
    employee(QStringLiteral("000009"));
    hold(QStringLiteral("000009"), QStringLiteral("0001"), true);
    auto a = openSecondConnection();
    frm部门岗位设置 form;
    clickRow(&form, 2);
    ASSERT_EQ(grid(&form)->TextMatrix(2, 4), QStringLiteral("0003 空岗3"));
    WithModal([&] { click(&form, "cmdEdit"); },
              [&](QWidget* dialog) {
                  // The move has to happen while the dialog is open, after it has loaded the post
                  // as vacant. Saving must then write the edited fields without putting the old
                  // empty holder back.
                  moveInto(*a, QStringLiteral("000009"), QStringLiteral("0003"));
                  control<QLineEdit>(dialog, "Text4")->setText(QStringLiteral("出纳"));
                  control<QLineEdit>(dialog, "Text2")->setText(QStringLiteral("收付"));
                  click(dialog, "cmdOk");
              });
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("岗位更新成功"));
    EXPECT_EQ(LoadPost(db(), QStringLiteral("0003"))->name, QStringLiteral("出纳"));
    EXPECT_EQ(LoadPost(db(), QStringLiteral("0003"))->holder, QStringLiteral("000009"));

    clickRow(&form, 2);
    WithModal([&] { click(&form, "cmdEdit"); },
              [&](QWidget* dialog) {
                  // A reads the record afresh, so its own update starts from the current state and
                  // changes the name only. The dialog still holds the state from before this
                  // rename, which is why B's save is the one refused.
                  const PostRecord opened = *LoadPost(*a, QStringLiteral("0003"));
                  PostInput renamed = opened;
                  renamed.name = QStringLiteral("会计");
                  UpdatePost(*a, opened, renamed, stamp());
                  control<QLineEdit>(dialog, "Text4")->setText(QStringLiteral("出纳员"));
                  control<QLineEdit>(dialog, "Text2")->setText(QStringLiteral("收付款"));
                  control<QPlainTextEdit>(dialog, "Text3")->setPlainText(QStringLiteral("B的备注"));
                  click(dialog, "cmdOk");
                  EXPECT_EQ(dialogs().lastMessage(), ChangedByOtherMessage(QStringLiteral("岗位")));
                  EXPECT_TRUE(dialog->isVisible());
                  EXPECT_EQ(control<QLineEdit>(dialog, "Text4")->text(), QStringLiteral("出纳员"));
                  EXPECT_EQ(control<QLineEdit>(dialog, "Text2")->text(), QStringLiteral("收付款"));
                  EXPECT_EQ(control<QPlainTextEdit>(dialog, "Text3")->toPlainText(), QStringLiteral("B的备注"));
                  click(dialog, "cmdExit");
              });
    // A's name stands; nothing of B's refused edit reached the table.
    EXPECT_EQ(LoadPost(db(), QStringLiteral("0003"))->name, QStringLiteral("会计"));
}

TEST_F(PostScreensTest, DeletingAndClosingPosts)
{
    post(QStringLiteral("0001"), QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("经理"));
    post(QStringLiteral("0002"), QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("文员"));
    employee(QStringLiteral("E1"));
    hold(QStringLiteral("E1"), QStringLiteral("0001"), true);
    frm部门岗位设置 form;
    click(&form, "cmdDel");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请先点击选择一个岗位设置!"));
    clickRow(&form, 1);
    click(&form, "cmdDel");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("0001 经理岗位已经有入岗员工,不能删除该岗位!"));

    // Closing the held post ends the holding too.
    click(&form, "cmdCancel");
    // Adding is blocked while the closing details are being entered, and is possible again once
    // the closing is saved.
    EXPECT_FALSE(control<QPushButton>(&form, "cmdAdd")->isEnabled());
    control<QPlainTextEdit>(&form, "txtCancel_Meno")->setPlainText(QStringLiteral("精简"));
    // A closing date before the post's set-up date is refused, and the entry stays open for a
    // corrected date.
    control<QDateEdit>(&form, "DTPicker2")->setDate(QDate(2019, 12, 31));
    click(&form, "comCancel_Save");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("撤消日期必须大于设置日期!"));
    control<QDateEdit>(&form, "DTPicker2")->setDate(QDate(2024, 6, 1));
    dialogs().clear();
    click(&form, "comCancel_Save");
    EXPECT_EQ(dialogs().messages(), (QStringList{QStringLiteral("确信要撤消职能部门部门D1“0001 经理”岗位吗?"),
                                                 QStringLiteral("部门岗位撤销成功!")}));
    EXPECT_TRUE(control<QPushButton>(&form, "cmdAdd")->isEnabled());
    // The heading and 0002 remain: a closed post leaves the grid although its row stays in the
    // table, as the next query shows. Its holder is cleared and the end of the holding is logged
    // once.
    EXPECT_EQ(grid(&form)->Rows(), 2);
    EXPECT_EQ(text(QStringLiteral("SELECT 工号 FROM 岗位信息new WHERE 岗位代号 = '0001'")), QString());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工岗位调动信息 WHERE 类别 = '离岗'")), 1);

    // The post nobody held goes after the question.
    clickRow(&form, 1);
    dialogs().clear();
    click(&form, "cmdDel");
    EXPECT_EQ(dialogs().messages(), (QStringList{QStringLiteral("是否删除部门D1的0002 文员  岗位？"),
                                                 QStringLiteral("部门  部门D1  的  0002 文员  岗位已成功删除！")}));
    EXPECT_EQ(grid(&form)->Rows(), 1);
}

// One post of category 01 and two of 02 fill the quota of 3. In the counts grid rows 1 and 2 are
// the categories, row 3 the total and row 4 the quota.
TEST_F(PostScreensTest, CountsAndQuota)
{
    postCategory(QStringLiteral("02"), QStringLiteral("技术类"));
    post(QStringLiteral("0001"), QStringLiteral("D1"), QStringLiteral("01"));
    post(QStringLiteral("0002"), QStringLiteral("D1"), QStringLiteral("02"));
    post(QStringLiteral("0003"), QStringLiteral("D1"), QStringLiteral("02"));
    frm部门岗位设置 form;
    // The department highlighted at opening shows its posts and its quota without a click.
    EXPECT_EQ(grid(&form)->Rows(), 4);
    EXPECT_EQ(control<QLabel>(&form, "Label3")->text(), QStringLiteral("部门D1编制人数为：3"));
    auto* tree = control<QTreeWidget>(&form, "TreeView1");
    form.NodeClick(FindDepartmentNode(tree, QStringLiteral("D1")));
    EXPECT_EQ(control<QLabel>(&form, "Label3")->text(), QStringLiteral("部门D1编制人数为：3"));
    auto* counts = control<FlexGrid>(&form, "MSFlexGrid2");
    ASSERT_EQ(counts->Rows(), 5);  // two categories, the total and the quota
    EXPECT_EQ(counts->TextMatrix(3, 3), QStringLiteral("3"));
    EXPECT_EQ(counts->TextMatrix(4, 2), QStringLiteral("   编制人数："));
    // Clicking a category row takes its posts out of the total, 3 - 2 = 1, and clicking it again
    // puts them back.
    counts->setRow(2);
    counts->setCol(1);
    emit counts->Click();
    EXPECT_EQ(counts->TextMatrix(3, 3), QStringLiteral("1"));
    emit counts->Click();
    EXPECT_EQ(counts->TextMatrix(3, 3), QStringLiteral("3"));
    counts->setRow(4);  // the quota row does not react
    emit counts->Click();
    EXPECT_EQ(counts->TextMatrix(4, 3), QStringLiteral("3"));
    click(&form, "Command2");
    auto* names = control<FlexGrid>(&form, "MSFlexGrid3");
    // The last row of the count by name is again the total, 3; the three posts all carry the
    // fixture's default name.
    EXPECT_EQ(names->TextMatrix(names->Rows() - 1, 2), QStringLiteral("3"));
}

} // namespace
