// The departments screen from an empty database: adding, saving, moving, ordering, cancelling, sites.
#include "OrgScreenFixture.h"

#include "organisation/screens/DepartmentScreen.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>

namespace {

// Opens the departments form on a seeded or nearly empty database, works its buttons, combos and
// trees, and compares the tree, the dialogs and the tables. The form has several modes: cmdAdd
// toggles between 新增 and 取消, cmdBM_Change opens the panel for moving, and cmdCancel starts a
// cancellation. cmdOk saves a new department while adding and otherwise the one on show, so each
// step depends on the mode the step before it left. Rows a form should list are inserted before it
// is constructed, and answers are queued before the click that asks.
class DepartmentScreenTest : public OrgScreenTest {
protected:
    void SetUp() override
    {
        OrgScreenTest::SetUp();
        deptCategory(QStringLiteral("01"), QStringLiteral("职能部门"));
    }

    static void addDepartment(QWidget* form, const QString& code, const QString& name, const QString& superior)
    {
        // While adding, the same button reads 取消 and a click would drop the entry, so it is
        // pressed just when it reads 新增.
        if (control<QPushButton>(form, "cmdAdd")->text() == QStringLiteral("新增"))
            click(form, "cmdAdd");
        control<QLineEdit>(form, "txtBM_Number")->setText(code);
        control<QLineEdit>(form, "txtBM_Name")->setText(name);
        control<QLineEdit>(form, "txtBM_Count")->setText(QStringLiteral("5"));
        auto* type = control<QComboBox>(form, "cobBM_Type");
        // findData looks for the code behind an entry, not its shown text; an unknown code gives
        // -1, which clears the choice.
        type->setCurrentIndex(type->findData(QStringLiteral("01")));
        auto* header = control<QComboBox>(form, "cobBM_Header");
        header->setCurrentIndex(header->findData(superior));
        click(form, "cmdOk");
    }

    static QStringList treeTexts(QWidget* form)
    {
        QStringList out;
        auto* tree = control<QTreeWidget>(form, "TreeView1");
        // The lambda calls itself, which needs a named std::function captured by reference. Each
        // level adds one dash, so a department directly below a top one reads "-0101 财务部".
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* node, int depth) {
            out << QString(depth, u'-') + node->text(0);
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i), depth + 1);
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            walk(tree->topLevelItem(i), 0);
        return out;
    }
};

TEST_F(DepartmentScreenTest, ActivationTakesInCategoriesAddedMeanwhile)
{
    frm部门设置 form;
    auto* type = control<QComboBox>(&form, "cobBM_Type");
    type->setCurrentIndex(type->findData(QStringLiteral("01")));
    deptCategory(QStringLiteral("02"), QStringLiteral("生产部门"));
    // The form filled its list before category 02 was inserted, so the new code cannot be found
    // until the form is activated.
    EXPECT_LT(type->findData(QStringLiteral("02")), 0);
    form.Form_Activate();
    EXPECT_GE(type->findData(QStringLiteral("02")), 0);
    EXPECT_EQ(type->currentData().toString(), QStringLiteral("01")) << "the chosen category stays chosen";
}

TEST_F(DepartmentScreenTest, AddingFromAnEmptyDatabaseAndSaving)
{
    frm部门设置 form;
    EXPECT_FALSE(control<QPushButton>(&form, "cmdCancel")->isEnabled());
    dialogs().answer(MsgResult::Yes);  // go on adding
    addDepartment(&form, QStringLiteral("01"), QStringLiteral("总部"), QStringLiteral(""));
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("部门信息已经保存完毕,是否继续新增!"));
    // The superior list was reloaded with the new department.
    dialogs().answer(MsgResult::No);
    // The Yes before left the form in adding mode, so the helper enters this department without
    // pressing cmdAdd; the No queued above ends that mode.
    addDepartment(&form, QStringLiteral("0101"), QStringLiteral("财务部"), QStringLiteral("01"));
    EXPECT_EQ(treeTexts(&form), (QStringList{"01 总部", "-0101 财务部"}));
    EXPECT_EQ(control<QPushButton>(&form, "cmdAdd")->text(), QStringLiteral("新增"));
    // One superior stands above 0101, which gives it level 1.
    EXPECT_EQ(count(QStringLiteral("SELECT 级别 FROM 职能部门new WHERE 职能部门编号 = '0101'")), 1);
    // The first department is on show.
    EXPECT_EQ(control<QLineEdit>(&form, "txtBM_Number")->text(), QStringLiteral("01"));

    // Refusals in the order of the checks.
    click(&form, "cmdAdd");
    click(&form, "cmdOk");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("部门名称不能为空!"));
    // The code is taken but the name is new; the next call has it the other way round, so each
    // meets its own message.
    addDepartment(&form, QStringLiteral("0101"), QStringLiteral("重复"), QStringLiteral(""));
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("部门代号重复,请重新选择!"));
    addDepartment(&form, QStringLiteral("02"), QStringLiteral("总部"), QStringLiteral(""));
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("部门名称已存在,请重新输入!"));
    // Code 01 is taken as well, so this message shows that the check for the own superior comes
    // before the one for a repeated code.
    addDepartment(&form, QStringLiteral("01"), QStringLiteral("自己"), QStringLiteral("01"));
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("不能选择自身上级部门!"));
    click(&form, "cmdAdd");  // 取消

    // Saving the department on show.
    ClickDepartment(&form, QStringLiteral("0101"));
    EXPECT_EQ(control<QComboBox>(&form, "cobBM_Header")->currentData().toString(), QStringLiteral("01"));
    control<QLineEdit>(&form, "txtBM_Name")->setText(QStringLiteral("财务中心"));
    // Adding was cancelled above, so cmdOk now updates the department chosen in the tree instead
    // of inserting one.
    click(&form, "cmdOk");
    EXPECT_EQ(text(QStringLiteral("SELECT 职能部门名称 FROM 职能部门new WHERE 职能部门编号 = '0101'")), QStringLiteral("财务中心"));
    EXPECT_EQ(treeTexts(&form), (QStringList{"01 总部", "-0101 财务中心"}));
    // Deleted by another workstation meanwhile: the save says so.
    db().exec(QStringLiteral("DELETE FROM 职能部门new WHERE 职能部门编号 = '0101'"));
    // The form still shows 0101 although its row is gone; the update finds nothing to change and
    // has to report it.
    click(&form, "cmdOk");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("该部门已不存在或已撤消，请刷新后重试!"));
}

TEST_F(DepartmentScreenTest, MovingOrderingAndDeleting)
{
    // A and B stand at the top in this order and C goes under A, the starting point for the move
    // and the reordering.
    dept(QStringLiteral("A"), {}, 1);
    dept(QStringLiteral("B"), {}, 2);
    dept(QStringLiteral("C"), QStringLiteral("A"), 3);
    frm部门设置 form;
    EXPECT_EQ(treeTexts(&form), (QStringList{"A 部门A", "-C 部门C", "B 部门B"}));

    // C moves under B through the panel.
    ClickDepartment(&form, QStringLiteral("C"));
    click(&form, "cmdBM_Change");
    // The form itself is not shown in this test, so isVisible() would be false for any child;
    // isHidden() tells whether the panel alone was hidden.
    EXPECT_FALSE(control<QFrame>(&form, "Picture3")->isHidden());
    EXPECT_EQ(control<QLineEdit>(&form, "Text3")->text(), QStringLiteral("A 部门A"));
    auto* combo1 = control<QComboBox>(&form, "Combo1");
    EXPECT_EQ(combo1->findData(QStringLiteral("C")), -1);  // not offered under itself
    // No new superior is chosen yet, so the move is refused and the panel stays open for the next
    // lines.
    click(&form, "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择上级部门编号!"));
    combo1->setCurrentIndex(combo1->findData(QStringLiteral("B")));
    control<QPlainTextEdit>(&form, "Text2")->setPlainText(QStringLiteral("重组"));
    click(&form, "Command1");
    EXPECT_EQ(treeTexts(&form), (QStringList{"A 部门A", "B 部门B", "-C 部门C"}));

    // A cannot go under its own sub-department.
    ClickDepartment(&form, QStringLiteral("B"));
    click(&form, "cmdBM_Change");
    // C has become a child of B, so putting B under C would close a loop; the combo offers C all
    // the same, and the refusal comes on confirming.
    combo1->setCurrentIndex(combo1->findData(QStringLiteral("C")));
    control<QPlainTextEdit>(&form, "Text2")->setPlainText(QStringLiteral("循环"));
    click(&form, "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("不能把部门调整到它自己的下级部门之下!"));
    // The refused move leaves the panel in use, so it is left through Command2 before the ordering
    // starts.
    click(&form, "Command2");

    // B before A.
    ClickDepartment(&form, QStringLiteral("B"));
    auto* siblings = control<QComboBox>(&form, "Combo2");
    // Combo2 names the sibling to be placed against and the first entry of Combo3 means before it,
    // so A, B becomes B, A with C still under B.
    siblings->setCurrentIndex(siblings->findData(QStringLiteral("A")));
    control<QComboBox>(&form, "Combo3")->setCurrentIndex(0);
    click(&form, "Command4");
    EXPECT_EQ(treeTexts(&form), (QStringList{"B 部门B", "-C 部门C", "A 部门A"}));
    // The tree shows the new order and must still have the moved department selected, as cmdDel
    // next acts on B.
    EXPECT_EQ(control<QTreeWidget>(&form, "TreeView1")->currentItem()->text(0), QStringLiteral("B 部门B"));

    // Deleting: refused with a sub-department, asked and done without.
    click(&form, "cmdDel");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("B 部门B已经设置下级部门,不能删除该部门!"));
    ClickDepartment(&form, QStringLiteral("A"));
    dialogs().clear();
    click(&form, "cmdDel");
    // The question is the sole message here; unlike the category forms, this one reports no
    // success after deleting.
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("确信要删除A 部门A")});
    EXPECT_EQ(treeTexts(&form), (QStringList{"B 部门B", "-C 部门C"}));
    // The link to the superior lies in a table of its own and must go together with the
    // department.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 上级部门new WHERE 职能部门编号 = 'A'")), 0);
}

TEST_F(DepartmentScreenTest, CancellingAsksAboutTheStaffFirst)
{
    dept(QStringLiteral("A"));
    dept(QStringLiteral("B"));
    post(QStringLiteral("0001"), QStringLiteral("B"));
    employee(QStringLiteral("E1"));
    hold(QStringLiteral("E1"), QStringLiteral("0001"), true);
    frm部门设置 form;
    ClickDepartment(&form, QStringLiteral("B"));
    click(&form, "cmdCancel");
    // Saving is blocked while a cancellation is being entered, and is free again once it is done.
    EXPECT_FALSE(control<QPushButton>(&form, "cmdOk")->isEnabled());
    // The missing reason is reported before either question is asked, so no answer needs to be
    // queued yet.
    click(&form, "comCancel_Save");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("撤消原因必须填写!"));
    control<QPlainTextEdit>(&form, "txtCancel_Meno")->setPlainText(QStringLiteral("合并"));
    control<QDateTimeEdit>(&form, "DTPicker2")->setDateTime(at(2024, 6, 30, 10));
    dialogs().clear();
    // The two questions use up the answers in the order they were queued, so swapping these lines
    // would stop the cancellation at its first question.
    dialogs().answer(MsgResult::Yes);  // 确信要撤消
    dialogs().answer(MsgResult::No);   // 员工是否做离职处理？
    click(&form, "comCancel_Save");
    EXPECT_EQ(dialogs().messages(), (QStringList{QStringLiteral("确信要撤消B 部门B"), QStringLiteral("员工是否做离职处理？"),
                                                 QStringLiteral("部门撤销成功!")}));
    EXPECT_EQ(treeTexts(&form), QStringList{QStringLiteral("A 部门A")});
    EXPECT_TRUE(control<QPushButton>(&form, "cmdOk")->isEnabled());
    // Answering No to leaving the firm still takes E1 off the post: the main post is empty and the
    // holding is ended, but no 离职原因 is recorded.
    EXPECT_EQ(text(QStringLiteral("SELECT 岗位编号 FROM 员工档案")), QString());
    EXPECT_TRUE(text(QStringLiteral("SELECT 离职原因 FROM 员工档案")).isEmpty());
    EXPECT_EQ(text(QStringLiteral("SELECT 离岗说明 FROM 岗位员工new")), QStringLiteral("因部门岗位被撤销"));
    // A code once used cannot come back.
    addDepartment(&form, QStringLiteral("B"), QStringLiteral("新B"), QStringLiteral(""));
    // The cancelled department has left the tree, but its code still counts as used.
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("部门代号重复,请重新选择!"));
}

TEST_F(DepartmentScreenTest, TickingASiteRecordsItAndClearingEndsIt)
{
    dept(QStringLiteral("A"));
    frm部门设置 form;
    auto* sites = control<QTreeWidget>(&form, "TreeView2");
    ASSERT_EQ(sites->topLevelItemCount(), 3);
    // No department was clicked before; the form opens with the first one, A, on show, and the
    // tick is stored for it at once, without cmdOk.
    sites->topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 职能部门对应管理项目设置 WHERE 管理处代号 = 'GY02' AND 终止日期 IS NULL")), 1);
    // Shown again, the department's site is ticked.
    ClickDepartment(&form, QStringLiteral("A"));
    EXPECT_EQ(sites->topLevelItem(1)->checkState(0), Qt::Checked);
    sites->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    // Clearing the tick keeps the row and fills in its end date, so the period in which the site
    // belonged to the department stays on record.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 职能部门对应管理项目设置 WHERE 终止日期 = ?"), {QDate(2024, 5, 1)}), 1);
}

// With no department chosen (a new one being entered) a tick is told and taken back, and nothing is stored.
TEST_F(DepartmentScreenTest, ASiteTickedWithoutADepartmentIsTakenBack)
{
    frm部门设置 form;
    click(&form, "cmdAdd");
    auto* sites = control<QTreeWidget>(&form, "TreeView2");
    ASSERT_GT(sites->topLevelItemCount(), 0);
    sites->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("尚未选择部门，请选择部门信息！"));
    // Taking the tick back changes the same item a second time, and the count of 0 below shows
    // that neither change was stored.
    EXPECT_EQ(sites->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 职能部门对应管理项目设置")), 0);
}

TEST_F(DepartmentScreenTest, HeadCountIsAWholeNumberTheColumnHolds)
{
    frm部门设置 form;
    // "1e3" is refused even though it equals 1000, as the text must be written as a whole number.
    // -1 and 40000 pass that check and fail the range, whose upper end, 32767, is the largest
    // signed 16-bit value.
    const struct {
        const char* typed;
        const char* message;  // empty: saved
    } cases[] = {
        {"2.7", "编制人数必须是整数!"},
        {"abc", "编制人数必须是整数!"},
        {"1e3", "编制人数必须是整数!"},
        {"-1", "编制人数必须在0到32767之间!"},
        {"40000", "编制人数必须在0到32767之间!"},
        {"12", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs().clear();
        dialogs().answer(MsgResult::Yes);  // go on adding
        // A refused entry leaves the form in adding mode, where pressing the button again would
        // cancel it.
        if (control<QPushButton>(&form, "cmdAdd")->text() == QStringLiteral("新增"))
            click(&form, "cmdAdd");
        // Each case has a code and a name of its own, D1 to D6, so no duplicate check gets in the
        // way and the count below concerns this case alone.
        const QString code = QStringLiteral("D%1").arg(++n);
        control<QLineEdit>(&form, "txtBM_Number")->setText(code);
        control<QLineEdit>(&form, "txtBM_Name")->setText(QStringLiteral("部门") + code);
        control<QLineEdit>(&form, "txtBM_Count")->setText(QString::fromUtf8(c.typed));
        auto* type = control<QComboBox>(&form, "cobBM_Type");
        type->setCurrentIndex(type->findData(QStringLiteral("01")));
        auto* header = control<QComboBox>(&form, "cobBM_Header");
        header->setCurrentIndex(header->findData(QString()));
        click(&form, "cmdOk");
        // An empty message marks the case that must be saved; its query then reads the stored head
        // count, 12, not a number of rows.
        if (*c.message) {
            EXPECT_EQ(dialogs().lastMessage(), QString::fromUtf8(c.message));
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 职能部门new WHERE 职能部门编号 = ?"), {code}), 0);
        } else {
            EXPECT_EQ(count(QStringLiteral("SELECT 编制人数 FROM 职能部门new WHERE 职能部门编号 = ?"), {code}), 12);
        }
    }
    // 继续新增 starts the next department from empty boxes, its category included.
    EXPECT_EQ(control<QComboBox>(&form, "cobBM_Type")->currentIndex(), -1);
    EXPECT_TRUE(control<QLineEdit>(&form, "txtBM_Count")->text().isEmpty());
}

TEST_F(DepartmentScreenTest, FitsTheMainWindowWithItsCommandsInReach)
{
    frm部门设置 form;
    // The main window's area at 1024 x 768, less the menu bar, the banner and the frame.
    const QSize least = form.minimumSizeHint();
    EXPECT_LE(least.width(), 1000);
    EXPECT_LE(least.height(), 640);
    // 560 is lower than the 640 allowed for the minimum height, so the buttons are tested in a
    // tighter window than that limit.
    form.resize(1000, 560);
    form.show();
    for (const char* name : {"cmdAdd", "cmdOk", "cmdDel", "cmdExit"}) {
        auto* b = control<QPushButton>(&form, name);
        // The buttons may sit inside nested panels, so their position is mapped to the form's
        // coordinates before it is compared; contains() then wants the whole button inside.
        const QRect at(b->mapTo(&form, QPoint(0, 0)), b->size());
        EXPECT_TRUE(form.rect().contains(at)) << name;
    }
}

TEST_F(DepartmentScreenTest, OpensAtASizeThatShowsEveryFieldWithoutScrolling)
{
    frm部门设置 form;
    form.show();
    // Layout and scroll bars settle when pending events are handled; reading them earlier could
    // show a state from before the first layout.
    QApplication::processEvents();
    auto* scroll = control<QScrollArea>(&form, "editScroll");
    // The form is shown here, so a scroll bar that is not visible is one the area does not need at
    // its opening size.
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    // Still within the main window's area at 1024 x 768, less a child window's title bar.
    EXPECT_LE(form.height(), 680);
    EXPECT_LE(form.width(), 1000);
}

} // namespace
