// The three category screens, driven through their controls.
#include "OrgScreenFixture.h"

#include "organisation/screens/CategoryScreens.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Works the category forms for departments, posts and employees through their controls: an entry
// is picked or cmdAdd pressed, the boxes are filled, cmdOk or cmdDel is clicked, and then the
// dialogs and tables are read. The caption of cmdAdd tells the mode, 新增 at rest and 取消 while
// adding. Answers to questions are queued on dialogs() before the click that raises them, because
// the question is asked during that click.
class CategoryScreensTest : public OrgScreenTest {
protected:
    static void pick(QWidget* form, const QString& code)
    {
        auto* list = control<QListWidget>(form, "List1");
        // Entries are matched by the code kept in UserRole, since the shown text holds code and
        // name together, as in "10 管理类".
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == code) {
                list->setCurrentRow(i);
                // Setting the current row does not emit itemClicked, so the signal is sent by hand
                // for what the form does on a click.
                emit list->itemClicked(list->item(i));
                return;
            }
        // ADD_FAILURE marks the test as failed but does not stop it, so later checks may fail as a
        // consequence.
        ADD_FAILURE() << "no entry " << code.toStdString();
    }
    static void type(QWidget* form, const char* box, const QString& text)
    {
        control<QLineEdit>(form, box)->setText(text);
    }
};

TEST_F(CategoryScreensTest, DepartmentCategories)
{
    frm部门类别 form;
    auto* add = control<QPushButton>(&form, "cmdAdd");
    // The number can be entered once cmdAdd is pressed; the employee category form below differs
    // and has the box enabled from the start.
    EXPECT_FALSE(control<QLineEdit>(&form, "txtNumber")->isEnabled());
    click(&form, "cmdAdd");
    EXPECT_EQ(add->text(), QStringLiteral("取消"));
    // Pressing cmdOk with empty boxes must leave the form in adding mode, because the next lines
    // fill the boxes and save without pressing cmdAdd again.
    click(&form, "cmdOk");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("部门类别编号不能为空!"));
    EXPECT_EQ(dialogs().lastTitle(), QStringLiteral("禾舟2008版"));
    type(&form, "txtNumber", QStringLiteral("01"));
    type(&form, "txtName", QStringLiteral("职能部门"));
    click(&form, "cmdOk");
    EXPECT_EQ(add->text(), QStringLiteral("新增"));
    EXPECT_EQ(control<QListWidget>(&form, "List1")->count(), 1);

    // Changing: the row changed is the one picked in the list.
    pick(&form, QStringLiteral("01"));
    EXPECT_EQ(control<QLineEdit>(&form, "txtName")->text(), QStringLiteral("职能部门"));
    type(&form, "txtName", QStringLiteral("管理部门"));
    click(&form, "cmdOk");
    EXPECT_EQ(text(QStringLiteral("SELECT 部门类别名称 FROM 职能部门类别 WHERE 部门类别代号 = '01'")), QStringLiteral("管理部门"));

    // A category a department uses stays; the refusal says why.
    dept(QStringLiteral("D9"), {}, 0, -1, QStringLiteral("01"));
    pick(&form, QStringLiteral("01"));
    click(&form, "cmdDel");
    EXPECT_TRUE(dialogs().lastMessage().contains(QStringLiteral("部门 1 条")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 职能部门类别")), 1);
    // With the department gone nothing uses the category any more, and the deletion refused above
    // can go through.
    db().exec(QStringLiteral("DELETE FROM 职能部门new"));
    pick(&form, QStringLiteral("01"));
    // Clearing the earlier messages lets the check compare the full list: first the question, then
    // the success.
    dialogs().clear();
    click(&form, "cmdDel");
    EXPECT_EQ(dialogs().messages(),
              (QStringList{QStringLiteral("是否要删除  部门类别编号为01的信息?"), QStringLiteral("删除成功!")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 职能部门类别")), 0);
}

TEST_F(CategoryScreensTest, NoEntryIsFramedBeforeOneIsPicked)
{
    // A frame on the first entry would say it is shown while its boxes are empty.
    deptCategory(QStringLiteral("01"), QStringLiteral("管理部门"));
    deptCategory(QStringLiteral("02"), QStringLiteral("生产部门"));
    frm部门类别 form;
    form.show();
    form.activateWindow();
    // Qt gives keyboard focus to a widget in the active window, so the test waits for activation
    // before setting it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* list = control<QListWidget>(&form, "List1");
    // A Qt item view without a current entry makes its first one current when it gains focus; this
    // is the moment the form has to prevent that.
    list->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(list->currentItem(), nullptr);
    EXPECT_EQ(control<QLineEdit>(&form, "txtName")->text(), QString());
    pick(&form, QStringLiteral("02"));
    EXPECT_EQ(control<QLineEdit>(&form, "txtName")->text(), QStringLiteral("生产部门"));
}

TEST_F(CategoryScreensTest, PositionCategories)
{
    frm岗位设置 form;
    click(&form, "cmdAdd");
    type(&form, "txtNumber", QStringLiteral("10"));
    type(&form, "txtName", QStringLiteral("管理类"));
    control<QCheckBox>(&form, "Check2")->setChecked(true);
    dialogs().answer(MsgResult::Yes);  // go on adding
    click(&form, "cmdOk");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("岗位类别信息已经保存完毕,是否继续新增!"));
    EXPECT_TRUE(control<QLineEdit>(&form, "txtNumber")->isEnabled());
    type(&form, "txtNumber", QStringLiteral("2"));
    type(&form, "txtName", QStringLiteral("管理类"));
    // The name 管理类 belongs to code 10 already. The refusal keeps the form in adding mode with
    // number 2 in its box, so just the name is retyped.
    click(&form, "cmdOk");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("岗位类别名称已经存在,请重新输入!"));
    type(&form, "txtName", QStringLiteral("技术类"));
    dialogs().answer(MsgResult::No);
    click(&form, "cmdOk");
    EXPECT_EQ(control<QPushButton>(&form, "cmdAdd")->text(), QStringLiteral("新增"));
    // Listed by code as text: "10" before "2".
    EXPECT_EQ(control<QListWidget>(&form, "List1")->item(0)->text(), QStringLiteral("10 管理类"));
    // count() returns the number the query selects, here the flag set through Check2, not a number
    // of rows.
    EXPECT_EQ(count(QStringLiteral("SELECT 部门主管审批L FROM 岗位类别 WHERE 岗位类别编号 = '10'")), 1);
    // The remark was not filled in for either category, and both rows hold NULL.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位类别 WHERE 备注 IS NULL")), 2);

    // After the answer No the form is at rest with its boxes empty, so saving now is refused for
    // the missing name.
    click(&form, "cmdOk");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("岗位类别名称不能为空!"));
    // Another workstation deleted the category meanwhile: saving says so.
    pick(&form, QStringLiteral("2"));
    db().exec(QStringLiteral("DELETE FROM 岗位类别 WHERE 岗位类别编号 = '2'"));
    click(&form, "cmdOk");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("岗位类别编号为2的信息已不存在，不能修改!"));
}

TEST_F(CategoryScreensTest, EmployeeCategories)
{
    employeeCategory(QStringLiteral("Y1"), QStringLiteral("正式工"));
    // The employee refers to the category by its name, 正式工, so a rename would cut that link; hence
    // the refusal below.
    employee(QStringLiteral("E1"), QStringLiteral("正式工"));
    frm员工类别 form;
    EXPECT_TRUE(control<QLineEdit>(&form, "txtNumber")->isEnabled());
    pick(&form, QStringLiteral("Y1"));
    type(&form, "txtName", QStringLiteral("正式员工"));
    click(&form, "cmdOk");
    EXPECT_TRUE(dialogs().lastMessage().contains(QStringLiteral("不能修改名称")));
    EXPECT_EQ(text(QStringLiteral("SELECT 类别名称 FROM 员工类别")), QStringLiteral("正式工"));

    click(&form, "cmdAdd");
    type(&form, "txtNumber", QStringLiteral("Y2"));
    type(&form, "txtName", QStringLiteral("合同工"));
    // Check1 is stored as 人事部门修改, which is read back as 1 after saving.
    control<QCheckBox>(&form, "Check1")->setChecked(true);
    dialogs().answer(MsgResult::No);
    click(&form, "cmdOk");
    EXPECT_EQ(count(QStringLiteral("SELECT 人事部门修改 FROM 员工类别 WHERE 类别编号 = 'Y2'")), 1);
    EXPECT_TRUE(text(QStringLiteral("SELECT 类别码 FROM 员工类别 WHERE 类别编号 = 'Y2'")).isEmpty());
    pick(&form, QStringLiteral("Y2"));
    click(&form, "cmdDel");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("删除成功!"));
    // Y1 is still used by E1, so its deletion is refused with the number of employee records,
    // while the unused Y2 went at once.
    pick(&form, QStringLiteral("Y1"));
    click(&form, "cmdDel");
    EXPECT_TRUE(dialogs().lastMessage().contains(QStringLiteral("员工档案 1 条")));
}

} // namespace
