// The record screens as HR reaches them: opened from the staff browser, they store a new employee,
// edit him in place and show him read-only, and the browser's list follows.
#include "record_fixture.h"

#include "staff/browser_layouts.h"
#include "staff/screens/browser_screen.h"
#include "staff/screens/record_editor.h"
#include "staff/screens/record_view.h"

#include "platform/screens/FlexGrid.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/TreeHelpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Works the staff browser and the record screens through their widgets, the way a click would, and
// then reads the results back from the grid, the boxes and the recorded dialogs. The fixture owns
// the browser, while the editor and the view are fetched through DefaultInstance after an IsLoaded
// assertion. The test is one chain: the row stored by the first save is the row edited next and
// the record viewed last, so its steps depend on their order.
class RecordFromBrowser : public RecordTest {
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        // The department rows go in before the browser is built and activated, so that its first
        // load can already find them; the test looks up D01 as the tree node $D01.
        for (const char* dept : {"D01", "D02"})
            db().exec(QStringLiteral("INSERT INTO 上级部门new (职能部门编号, 上级部门编号, 起始日期) VALUES (?, '', ?)"),
                      {QString::fromLatin1(dept), QDateTime(QDate(2020, 1, 1), QTime(0, 0))});
        RegisterRecordScreens();
        browser = std::make_unique<frm员工档案>();
        browser->Form_Activate();
    }
    void TearDown() override
    {
        // The browser goes first, while the openers and the base fixture are still in place.
        // BrowserOpeners is then put back to its default value, so that the screens registered
        // here do not carry over into another test.
        browser.reset();
        BrowserOpeners() = StaffBrowserOpeners{};
        RecordTest::TearDown();
    }

    template <class T>
    static T* in(QWidget* form, const char* name)
    {
        // A missing name records a failure but null is still returned, because gtest's fatal
        // assertions need a void function. The names must match the objectName exactly.
        T* x = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(x, nullptr) << name;
        return x;
    }

    std::unique_ptr<frm员工档案> browser;
};

TEST_F(RecordFromBrowser, HrCreatesEditsAndViewsAnEmployee)
{
    auto* tree = in<QTreeWidget>(browser.get(), "TreeView1");
    QTreeWidgetItem* node = FindNodeByKey(tree, QStringLiteral("$D01"));
    ASSERT_NE(node, nullptr);
    tree->setCurrentItem(node);
    // Selecting the item in code does not emit itemClicked, so the signal is sent by hand after
    // the selection.
    emit tree->itemClicked(node, 0);
    in<QPushButton>(browser.get(), "comAdd")->click();
    ASSERT_TRUE(IsLoaded<frm员工信息编辑>());
    frm员工信息编辑* editor = DefaultInstance<frm员工信息编辑>();
    EXPECT_EQ(editor->view(), frm员工信息编辑::View::NewRecord);

    in<QLineEdit>(editor, "txtNumber")->setText(QStringLiteral("N100"));
    in<QLineEdit>(editor, "txtName")->setText(QStringLiteral("张三"));
    in<QLineEdit>(editor, "txtID")->setText(QStringLiteral("110101199003074514"));
    in<QLineEdit>(editor, "txtRZDate")->setText(QStringLiteral("2024-06-01"));
    in<QLineEdit>(editor, "txtGWXZ")->setText(QStringLiteral("3500"));
    auto* category = in<QComboBox>(editor, "cobLB");
    category->setCurrentIndex(category->findText(QStringLiteral("正式工")));
    auto* post = in<QComboBox>(editor, "Combo1");
    post->setCurrentIndex(post->findData(QStringLiteral("P0002")));
    in<QPushButton>(editor, "Command1")->click();
    ASSERT_EQ(dialogs().lastMessage(), QStringLiteral("保存成功！"));

    auto* staff = in<FlexGrid>(browser.get(), "MSFlexGrid1");
    // The heading row counts in Rows(), and the new employee is expected in the last row. The
    // index is reused after the edit below, so the refresh must also keep him in that row.
    const int last = staff->Rows() - 1;
    EXPECT_EQ(staff->TextMatrix(last, StaffCol::StaffNo), QStringLiteral("N100"));
    EXPECT_EQ(staff->TextMatrix(last, StaffCol::Name), QStringLiteral("张三"));
    EXPECT_EQ(staff->Row(), last);

    // 修改 on that row opens the stored record in place.
    in<QPushButton>(browser.get(), "Command4")->click();
    EXPECT_EQ(editor->view(), frm员工信息编辑::View::EditInPlace);
    EXPECT_EQ(editor->staffNo(), QStringLiteral("N100"));
    in<QLineEdit>(editor, "txtTelPhone")->setText(QStringLiteral("13900000000"));
    in<QPushButton>(editor, "Command1")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("保存成功！"));
    EXPECT_EQ(staff->TextMatrix(last, StaffCol::Mobile), QStringLiteral("13900000000"));

    ShowStaffRecordView(QStringLiteral("N100"));
    ASSERT_TRUE(IsLoaded<frm员工档案详细显示>());
    auto* view = DefaultInstance<frm员工档案详细显示>();
    EXPECT_EQ(in<QLineEdit>(view, "txtName")->text(), QStringLiteral("张三"));
    // In the view Combo1 is a line edit that shows the post's name, here 文员 for P0002, whereas the
    // editor's Combo1 is a combo box holding the code as item data.
    EXPECT_EQ(in<QLineEdit>(view, "Combo1")->text(), QStringLiteral("文员"));
}

} // namespace
