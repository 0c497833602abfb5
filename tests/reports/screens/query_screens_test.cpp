// The staff query and the custom list report driven by their controls, offscreen.
#include "QueryFixture.h"
#include "ReportsScreenFixture.h"

#include "output/OutputReaders.h"
#include "output/screens/ExcelExport.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/Database.h"
#include "platform/DesktopServices.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "reports/ColumnSchemes.h"
#include "reports/screens/CustomReportScreen.h"
#include "reports/screens/QueryScreens.h"
#include "reports/screens/StaffQueryScreen.h"
#include "shell/MenuCommands.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// Opens the staff query form and works it through its named controls, as a user would. The static
// helpers take any form, so the custom report tests further down use them too.
class QueryScreens : public QueryTest {
protected:
    void SetUp() override
    {
        QueryTest::SetUp();
        // The opener is replaced before a form opens and removed in TearDown after the windows are
        // closed, so it does not carry over into the next test.
        DesktopServices::SetOpener(std::make_unique<RecordingOpener>());
    }
    void TearDown() override
    {
        // Closing comes before the base TearDown, so that close handlers and pending events still
        // run against a working database.
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        QApplication::processEvents();
        DesktopServices::SetOpener(nullptr);
        QueryTest::TearDown();
    }

    std::unique_ptr<frm人事信息查询> openQuery()
    {
        auto form = std::make_unique<frm人事信息查询>();
        form->resize(1000, 700);
        form->show();
        return form;
    }

    // Selects an entry by its text, as a user would. A missing text gives index -1 and fails the
    // assertion, but that returns from this helper only; the calling test runs on.
    static void choose(QWidget* form, const char* combo, const QString& text)
    {
        auto* c = control<QComboBox>(form, combo);
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        c->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so
        // handlers tied to it would not run without this line.
        emit c->activated(i);
    }

    static void setText(QWidget* form, const char* name, const QString& text)
    {
        control<QLineEdit>(form, name)->setText(text);
    }

    // Picks departments in the value picker and adds the department condition.
    static void departmentCondition(QWidget* form, const QStringList& codes)
    {
        choose(form, "Combo2", QStringLiteral("部门名称"));
        auto* tree = control<QTreeWidget>(form, "TreeView1");
        for (const QString& code : codes)
            FindDepartmentNode(tree, code)->setCheckState(0, Qt::Checked);
        // Label14 writes the ticked names into Text2, and Image3 then makes a condition of that
        // text. The other way round, the condition would miss the names.
        click(form, "Label14");
        click(form, "Image3");
    }

    // Reads a column from row 1 down, without the header; a grid with nothing but its header gives
    // an empty list.
    static QStringList column(FlexGrid* grid, int col)
    {
        QStringList out;
        for (int r = 1; r < grid->Rows(); ++r)
            out << grid->TextMatrix(r, col);
        return out;
    }

    static void clickCell(FlexGrid* grid, int row, int col)
    {
        grid->Refresh();
        // Grid rows count the fixed header rows and model rows do not: with one fixed row, grid
        // row 3 is model row 2.
        const QModelIndex index = grid->model()->index(row - grid->FixedRows(), col);
        // The click goes to a point in the viewport, so the cell must be scrolled into view before
        // its rectangle is taken.
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }

    // Returns the grid row with this text, or -1 if there is none. Column 2 is where the scheme
    // catalogues have their names; result grids need another column.
    static int rowNamed(FlexGrid* grid, const QString& name, int col = 2)
    {
        for (int r = 1; r < grid->Rows(); ++r)
            if (grid->TextMatrix(r, col) == name)
                return r;
        return -1;
    }

    static void headerDoubleClick(FlexGrid* grid, int col)
    {
        grid->Refresh();
        QHeaderView* header = grid->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(col) + 5, 5);
        // A real double-click starts with a single click on the section, so that is sent first.
        // The double-click signal itself is emitted by hand.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        emit header->sectionDoubleClicked(col);
    }

    QString panel5(QWidget* form) { return control<QStatusBar>(form, "StatusBar1")->findChild<QLabel*>(QStringLiteral("Panel5"))->text(); }

    // Needs the export dialog open already as a child of the form. It types a path in the
    // temporary folder, presses the export button and reads the written workbook back.
    XlsxWorkbook exportAndRead(QWidget* form, const QString& file)
    {
        frmToExcel* dialog = form->findChild<frmToExcel*>();
        EXPECT_TRUE(dialog);
        // ASSERT macros cannot be used in a function that returns a value, so a missing dialog is
        // reported by EXPECT and ends here with an empty workbook.
        if (!dialog)
            return {};
        dialog->Text1(0)->setText(dir_.filePath(file));
        dialog->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        return ReadXlsx(dir_.filePath(file));
    }

    // Holds the exported workbooks; QTemporaryDir deletes the folder together with the fixture.
    QTemporaryDir dir_;
};

// Follows one query from the department tree to the workbook: tick, take over the names, add the
// condition, sort, list and export.
TEST_F(QueryScreens, StaffQueryListsTheTickedSubtreeAndExports)
{
    auto form = openQuery();
    choose(form.get(), "Combo2", QStringLiteral("部门名称"));
    // For a department the operator and value boxes are locked, so the value has to come from the
    // tree.
    EXPECT_FALSE(control<QComboBox>(form.get(), "Combo3")->isEnabled());
    EXPECT_FALSE(control<QLineEdit>(form.get(), "Text2")->isEnabled());
    auto* tree = control<QTreeWidget>(form.get(), "TreeView1");
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("D2 生产部"));
    tree->topLevelItem(1)->setCheckState(0, Qt::Checked);
    // A tick on D2 passes down to its child, which is why 一车间 appears in the value below without
    // being ticked itself.
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->checkState(0), Qt::Checked);
    click(form.get(), "Label14");
    EXPECT_EQ(control<QLineEdit>(form.get(), "Text2")->text(), QStringLiteral("'生产部','一车间'"));
    click(form.get(), "Image3");
    EXPECT_EQ(control<QLabel>(form.get(), "Label5_1")->text(), QStringLiteral("部门名称(等于) '生产部','一车间'"));

    // Sorted by 工号 descending.
    control<QComboBox>(form.get(), "Combo12")->setEditText(QStringLiteral("工号"));
    click(form.get(), "Option3");
    // Image6 takes the column typed in Combo12 and the direction chosen by Option3 as a sort key,
    // so both must be set before it.
    click(form.get(), "Image6");
    click(form.get(), "Label1");
    FlexGrid* grid = control<FlexGrid>(form.get(), "MSFlexGrid1");
    EXPECT_EQ(grid->Cols(), 88);
    // E3 comes before E2 because 工号 is sorted descending, while column 0 still counts 1, 2 in the
    // order shown.
    EXPECT_EQ(column(grid, 4), (QStringList{QStringLiteral("E3"), QStringLiteral("E2")}));
    EXPECT_EQ(column(grid, 0), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(panel5(form.get()), QStringLiteral("筛选完成!"));

    // Label9 opens the export dialog that exportAndRead looks for.
    click(form.get(), "Label9");
    const XlsxWorkbook book = exportAndRead(form.get(), QStringLiteral("人事信息.xlsx"));
    EXPECT_EQ(book.sheetNames, QStringList{QStringLiteral("人事信息")});
    EXPECT_EQ(book.text(QStringLiteral("A1")), QStringLiteral("人事信息"));
    EXPECT_EQ(book.text(QStringLiteral("A2")), QStringLiteral("统计日期：2026-03-15"));
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
}

TEST_F(QueryScreens, StaffQueryRefusesAndKeepsItsChips)
{
    auto form = openQuery();
    // With no condition at all the query is refused, and the status panel stays empty.
    click(form.get(), "Label1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择筛选条件!"));
    EXPECT_EQ(panel5(form.get()), QString());

    choose(form.get(), "Combo2", QStringLiteral("性别"));
    choose(form.get(), "Combo3", QStringLiteral("等于"));
    // 部门名称 is only the value here, the column being 性别. The query still asks for a department, so
    // the word appearing in a condition's value does not count as a department condition.
    setText(form.get(), "Text2", QStringLiteral("部门名称"));
    click(form.get(), "Image3");
    click(form.get(), "Label1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择部门或管理项目!"));
    EXPECT_EQ(control<FlexGrid>(form.get(), "MSFlexGrid1")->Rows(), 1);

    // Ten conditions at most; removing the second keeps the others in order.
    for (int i = 2; i <= 10; ++i) {
        // Nine more values, 值2 to 值10, join the first condition and make ten.
        setText(form.get(), "Text2", QStringLiteral("值%1").arg(i));
        click(form.get(), "Image3");
    }
    ASSERT_EQ(form->conditions().size(), 10u);
    // Text2 still holds 值10, so this click would add an eleventh condition and is refused.
    click(form.get(), "Image3");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("最多选择十种条件！"));
    // Removes 值2 in second place. The later ones move up by one, so 值3 now stands in Label5_2 and
    // nine conditions are left.
    control<QToolButton>(form.get(), "Image7_2")->click();
    ASSERT_EQ(form->conditions().size(), 9u);
    EXPECT_EQ(control<QLabel>(form.get(), "Label5_2")->text(), QStringLiteral("性别(等于) 值3"));
    EXPECT_EQ(control<QLabel>(form.get(), "Label5_1")->text(), QStringLiteral("性别(等于) 部门名称"));

    // 技能等级 lists the lookup kind 技术能级.
    db().exec(QStringLiteral("INSERT INTO 编辑列表信息 (Index_Text, NewAdd_Text) VALUES ('技术能级', '高级工')"));
    // The lookup row is inserted before this choice, because choosing the column is what fills the
    // tree.
    choose(form.get(), "Combo2", QStringLiteral("技能等级"));
    auto* tree = control<QTreeWidget>(form.get(), "TreeView1");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    // Nothing is ticked yet, so taking over the value is refused with a message naming the lookup
    // kind.
    click(form.get(), "Label14");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择技术能级！"));
    tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
    click(form.get(), "Label14");
    EXPECT_EQ(control<QLineEdit>(form.get(), "Text2")->text(), QStringLiteral("'高级工'"));

    // 清除 empties the builder, not the chips; a repeated sort key is refused.
    click(form.get(), "Label6");
    EXPECT_EQ(control<QComboBox>(form.get(), "Combo2")->currentIndex(), -1);
    EXPECT_EQ(form->conditions().size(), 9u);
    control<QComboBox>(form.get(), "Combo12")->setEditText(QStringLiteral("姓名"));
    click(form.get(), "Image6");
    click(form.get(), "Image6");
    EXPECT_EQ(form->sortKeys().size(), 1u);
    // A sort column can be typed freely, but 帐号密码 is not accepted as one, so the single key 姓名
    // remains.
    control<QComboBox>(form.get(), "Combo12")->setEditText(QStringLiteral("帐号密码"));
    click(form.get(), "Image6");
    EXPECT_EQ(form->sortKeys().size(), 1u);
}

// Covers the date and yes/no builders, then runs their conditions together with a department.
TEST_F(QueryScreens, DatesComeFromTheCalendarOrAreTypedStrictly)
{
    auto form = openQuery();
    auto* calendar = control<QCalendarWidget>(form.get(), "MonthView1");
    // Command9 toggles the calendar: the first click shows it, the second hides it and the third
    // shows it again for the pick.
    click(form.get(), "Command9");
    EXPECT_TRUE(calendar->isVisible());
    click(form.get(), "Command9");
    EXPECT_FALSE(calendar->isVisible());
    click(form.get(), "Command9");
    // Picking a day hides the calendar and writes the date into Text1 as year-month-day, the form
    // the condition takes over below.
    emit calendar->clicked(QDate(2020, 2, 1));
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(control<QLineEdit>(form.get(), "Text1")->text(), QStringLiteral("2020-02-01"));

    choose(form.get(), "Combo9", QStringLiteral("出生日期"));
    choose(form.get(), "Combo4", QStringLiteral("小于"));
    click(form.get(), "Image4");
    // February 2020 has 29 days, so this text has the right shape but is no date. It is refused,
    // and the earlier condition stays as it was.
    setText(form.get(), "Text1", QStringLiteral("2020-02-30"));
    click(form.get(), "Image4");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请输入正确的日期格式！"));
    ASSERT_EQ(form->conditions().size(), 1u);
    EXPECT_EQ(control<QLabel>(form.get(), "Label5_1")->text(), QStringLiteral("出生日期(小于) 2020-02-01"));

    // A yes/no condition needs its operator first.
    choose(form.get(), "Combo10", QStringLiteral("政审"));
    // Combo5 has no operator yet, so the click adds nothing and the count stays at 1.
    click(form.get(), "Image5");
    EXPECT_EQ(form->conditions().size(), 1u);
    choose(form.get(), "Combo5", QStringLiteral("等于"));
    // Option2 is the 否 choice, as the text of the new condition shows.
    click(form.get(), "Option2");
    click(form.get(), "Image5");
    ASSERT_EQ(form->conditions().size(), 2u);
    EXPECT_EQ(control<QLabel>(form.get(), "Label5_2")->text(), QStringLiteral("政审(等于) 否"));

    // Born before 2020-02-01 and 政审 否 in D2 (and D3): E2 only.
    departmentCondition(form.get(), {QStringLiteral("D2")});
    click(form.get(), "Label1");
    EXPECT_EQ(column(control<FlexGrid>(form.get(), "MSFlexGrid1"), 4), QStringList{QStringLiteral("E2")});
}

// What the department tree offers depends on the login: one department for a post with a hiring
// type, none for N1.
TEST_F(QueryScreens, AHiringClerkPicksOnlyHisDepartments)
{
    hiringType(QStringLiteral("T1"), QStringLiteral("C1"), {QStringLiteral("D3")});
    // The login has to be in place before the form opens and fills its tree, so that the tree is
    // cut down to D3.
    loginAs(QStringLiteral("D2"), QStringLiteral("C1"));
    auto form = openQuery();
    choose(form.get(), "Combo2", QStringLiteral("部门名称"));
    auto* tree = control<QTreeWidget>(form.get(), "TreeView1");
    // D3 sits below D2 in the full tree. Here its parent is not offered, so it appears as a
    // top-level node.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("D3 一车间"));
    departmentCondition(form.get(), {QStringLiteral("D3")});
    click(form.get(), "Label1");
    EXPECT_EQ(column(control<FlexGrid>(form.get(), "MSFlexGrid1"), 4), QStringList{QStringLiteral("E3")});

    loginAs(QStringLiteral("D4"), QStringLiteral("N1"));
    auto none = openQuery();
    choose(none.get(), "Combo2", QStringLiteral("部门名称"));
    EXPECT_EQ(control<QTreeWidget>(none.get(), "TreeView1")->topLevelItemCount(), 0);
    // With an empty tree there is nothing to take over, so no condition comes about and the query
    // is refused as if none had been chosen.
    click(none.get(), "Label14");
    click(none.get(), "Label1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择筛选条件!"));
}

// 保存 of a listed scheme another workstation deleted meanwhile says so and adds nothing back.
TEST_F(QueryScreens, SavingASchemeDeletedSinceItWasListedIsRefused)
{
    // The scheme must exist before the form lists the schemes, so that the list shows it when it
    // is deleted.
    const qint64 id = AddScheme(db(), QStringLiteral("旧方案"), QStringLiteral("H1"), QDate(2025, 1, 1));
    auto form = openQuery();
    click(form.get(), "Label15");
    ASSERT_EQ(control<QListWidget>(form.get(), "List2")->count(), 1);
    // Deleting over a second connection leaves the form unaware: its list still shows the scheme
    // that the table no longer has.
    openSecondConnection()->exec(QStringLiteral("DELETE FROM 自定义报表信息 WHERE ID = ?"), {id});
    setText(form.get(), "Text3", QStringLiteral("旧方案"));
    click(form.get(), "Label19");
    EXPECT_EQ(dialogs().lastMessage(), kSchemeChangedMessage);
    // A count of 0 shows that the save did not fall back to inserting the scheme anew.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 自定义报表信息")).toInt(), 0);
}

// Takes a scheme through its life: add, fill, save, load, query with it, sort the result, reset
// the layout and delete.
TEST_F(QueryScreens, SchemesSetTheLayoutWithPayItemsAndSortNumbers)
{
    payItem(QStringLiteral("01"), QStringLiteral("基本工资"));
    const qint64 m = membership(QStringLiteral("E2"), QStringLiteral("K2"), QDate(2025, 1, 1));
    // This amount belongs to E2 and is expected again as 800 in the pay item column of the result.
    payRow(m, QStringLiteral("E2"), QStringLiteral("基本工资"), 800);
    auto form = openQuery();
    click(form.get(), "Label15");
    // Label18 switches the adding mode on and off. Its caption reads 取消 while a name is being
    // entered and returns to 增加 once the scheme is saved.
    click(form.get(), "Label18");
    EXPECT_EQ(control<QPushButton>(form.get(), "Label18")->text(), QStringLiteral("取消"));
    // The spaces around the name are dropped on saving, as the list entry below shows.
    setText(form.get(), "Text3", QStringLiteral(" 薪金方案 "));
    click(form.get(), "Label19");
    EXPECT_EQ(control<QPushButton>(form.get(), "Label18")->text(), QStringLiteral("增加"));
    auto* list = control<QListWidget>(form.get(), "List2");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("薪金方案"));
    // A second scheme of the same name is refused in adding mode.
    click(form.get(), "Label18");
    setText(form.get(), "Text3", QStringLiteral("薪金方案"));
    click(form.get(), "Label19");
    EXPECT_EQ(dialogs().lastMessage(), kSchemeNameTaken);

    list->setCurrentRow(0);
    // setCurrentRow does not emit itemClicked, so the signal is sent by hand to load the scheme.
    emit list->itemClicked(list->item(0));
    FlexGrid* columns = control<FlexGrid>(form.get(), "MSFlexGrid2");
    FlexGrid* items = control<FlexGrid>(form.get(), "MSFlexGrid3");
    // A click in column 1 ticks a row. 岗位薪金 is clicked before 工号 to show that the order of clicks
    // does not decide the stored order.
    clickCell(columns, rowNamed(columns, QStringLiteral("岗位薪金")), 1);
    clickCell(columns, rowNamed(columns, QStringLiteral("工号")), 1);
    clickCell(items, rowNamed(items, QStringLiteral("基本工资")), 1);
    click(form.get(), "Label24");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("保存设置成功！"));
    const auto stored = db().row(QStringLiteral("SELECT 内容, 薪资内容 FROM 自定义报表详细信息"));
    EXPECT_EQ(stored->text(u"内容"), QStringLiteral("工号,岗位薪金"));  // catalogue order
    EXPECT_EQ(stored->text(u"薪资内容"), QStringLiteral("基本工资"));

    // Choosing the scheme again reads it back from the database, so the layout checked next is the
    // stored one.
    emit list->itemClicked(list->item(0));
    EXPECT_EQ(form->layout().columns, (QStringList{QStringLiteral("工号"), QStringLiteral("岗位薪金")}));
    EXPECT_EQ(form->layout().payItems, QStringList{QStringLiteral("基本工资")});
    click(form.get(), "Label22");
    departmentCondition(form.get(), {QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("D4")});  // D3 with D2
    click(form.get(), "Label1");
    FlexGrid* grid = control<FlexGrid>(form.get(), "MSFlexGrid1");
    // One number column, two chosen columns and one pay item make 4.
    ASSERT_EQ(grid->Cols(), 4);
    EXPECT_EQ(grid->TextMatrix(0, 3).trimmed(), QStringLiteral("基本工资"));
    // In this layout 工号 is in column 1, not in the default column 2. The assertion catches the -1
    // of a missing row before it is used as an index.
    const int e2 = rowNamed(grid, QStringLiteral("E2"), 1);
    ASSERT_GT(e2, 0);
    EXPECT_EQ(grid->TextMatrix(e2, 3), QStringLiteral("800"));

    // 岗位薪金 9, 10, 100 and empty: by value, not as text (ascending, then descending).
    headerDoubleClick(grid, 2);
    headerDoubleClick(grid, 2);
    // Downwards by value the order is 100, 10, 9, with the empty one last; as text it would be 9,
    // 100, 10.
    EXPECT_EQ(column(grid, 1).mid(0, 3), (QStringList{QStringLiteral("E3"), QStringLiteral("E2"), QStringLiteral("E1")}));
    // The number column is counted anew after sorting and does not travel with the rows.
    EXPECT_EQ(column(grid, 0), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));

    // 清除 returns to the default layout; deleting asks first.
    click(form.get(), "Label6");
    // The department condition outlives 清除, so the query can run again at once, now with the 88
    // default columns.
    click(form.get(), "Label1");
    EXPECT_EQ(grid->Cols(), 88);
    list->setCurrentRow(0);
    // The question comes up inside the click, so its answer has to be set beforehand.
    dialogs().answer(MsgResult::Yes);
    click(form.get(), "Label20");
    EXPECT_EQ(list->count(), 0);
}

// Opens the custom list report the way the menu does and shares the helpers and clean-up of
// QueryScreens.
class CustomReportScreen : public QueryScreens {
protected:
    // Returns the open form, or nullptr if none is found, so callers assert it first. The caller
    // does not own the form and must not delete it.
    frm人事统计自定义报表* openByName()
    {
        // The screens must be registered before the menu command can find the form by its name.
        RegisterQueryScreens();
        EXPECT_TRUE(RunMenuCommand(QStringLiteral("frm人事统计自定义报表")));
        QApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = dynamic_cast<frm人事统计自定义报表*>(w))
                return f;
        // A form embedded in another window is not a top-level widget, so the search goes on
        // through all widgets.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* f = dynamic_cast<frm人事统计自定义报表*>(w))
                return f;
        return nullptr;
    }
};

// Goes from the listing shown on opening through schemes, conditions and header sorting to the
// record of a single row.
TEST_F(CustomReportScreen, OpensByItsNameWithTheDefaultSchemeAndNarrowsTheListing)
{
    loginAs(QStringLiteral("D1"), QStringLiteral("H1"));
    const qint64 id = AddScheme(db(), QStringLiteral("我的名单"), QStringLiteral("H1"), today(), kPersonalScheme, true);
    // The last argument is the content as it stands in the database; where nothing is stored yet,
    // an empty SchemeContent is passed.
    StoreSchemeContent(db(), id, {{QStringLiteral("姓名"), QStringLiteral("工号"), QStringLiteral("入职日期")}, {}, QStringLiteral(" 工号 >E0")},
                       QStringLiteral("H1"), today(), false, LoadSchemeContent(db(), id).value_or(SchemeContent{}));
    AddScheme(db(), QStringLiteral("别人的"), QStringLiteral("X1"), today(), kPersonalScheme, true);

    frm人事统计自定义报表* form = openByName();
    ASSERT_TRUE(form);
    FlexGrid* grid = control<FlexGrid>(form, "MSFlexGrid1");
    EXPECT_EQ(column(grid, 2), (QStringList{"E1", "E2", "L1", "E3", "E4", "L1"}));  // department, staff number
    // The last column has width 0 and is therefore not seen by the user.
    EXPECT_EQ(grid->ColWidth(grid->Cols() - 1), 0);

    click(form, "Command1");
    auto* list = control<QListWidget>(form, "List1");
    // Only the scheme of H1 is listed; the personal one of X1 is left out.
    ASSERT_EQ(list->count(), 1);
    list->setCurrentRow(0);
    emit list->itemClicked(list->item(0));
    FlexGrid* catalogue = control<FlexGrid>(form, "MSFlexGrid2");
    // The stored condition is split again: 工号 picks the row, and >E0 goes into its column 3.
    EXPECT_EQ(catalogue->TextMatrix(rowNamed(catalogue, QStringLiteral("工号")), 3), QStringLiteral(">E0"));
    EXPECT_EQ(control<QComboBox>(form, "Combo1")->currentText(), kPersonalScheme);
    click(form, "Check4");
    click(form, "Command10");
    // Four people and the header row make 5, where the first listing had six people.
    EXPECT_EQ(grid->Rows(), 5);
    EXPECT_EQ(control<QLabel>(form, "Label4")->text(), QStringLiteral("总人数： 4"));

    // 筛选 replaces, 再筛选 adds; a refused condition keeps the listing and the statement.
    choose(form, "Combo2", QStringLiteral("工号"));
    choose(form, "Combo3", QStringLiteral("不等于"));
    setText(form, "Text2", QStringLiteral("E1"));
    // Of the four people, this leaves three without E1; Command11 then also takes out E2 and
    // leaves two.
    click(form, "Command4");
    EXPECT_EQ(grid->Rows(), 4);
    setText(form, "Text2", QStringLiteral("E2"));
    click(form, "Command11");
    EXPECT_EQ(grid->Rows(), 3);
    choose(form, "Combo2", QStringLiteral("入职日期"));
    choose(form, "Combo3", QStringLiteral("大于"));
    setText(form, "Text2", QStringLiteral("明天"));
    // 明天 is not a date, so the condition is refused. The two earlier conditions and their two rows
    // stay.
    click(form, "Command11");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请输入正确的日期格式！"));
    EXPECT_EQ(grid->Rows(), 3);
    EXPECT_EQ(form->currentRequest()->conditions.size(), 2u);
    choose(form, "Combo2", QStringLiteral("工号"));
    choose(form, "Combo3", QStringLiteral("等于"));
    // The quotes are part of the value. No staff number equals the whole text, so just the header
    // row is left; read as SQL, the OR would have matched everyone.
    setText(form, "Text2", QStringLiteral("E4' OR '1'='1"));
    click(form, "Command4");
    EXPECT_EQ(grid->Rows(), 1);
    // Command4 drops the two earlier conditions, so the request holds one.
    EXPECT_EQ(form->currentRequest()->conditions.size(), 1u);

    // Header sorting ▼ then ▲; a double-click opens the record of the row.
    setText(form, "Text2", QStringLiteral("E4"));
    choose(form, "Combo3", QStringLiteral("小于等于"));
    click(form, "Command4");
    ASSERT_EQ(grid->Rows(), 5);
    // The first click sorts upwards and marks the header with ▼, the second sorts downwards with
    // ▲.
    emit grid->horizontalHeader()->sectionClicked(2);
    EXPECT_TRUE(grid->TextMatrix(0, 2).startsWith(u'▼'));
    EXPECT_EQ(column(grid, 2), (QStringList{"E1", "E2", "E3", "E4"}));
    emit grid->horizontalHeader()->sectionClicked(2);
    EXPECT_TRUE(grid->TextMatrix(0, 2).startsWith(u'▲'));
    EXPECT_EQ(column(grid, 2), (QStringList{"E4", "E3", "E2", "E1"}));
    EXPECT_EQ(column(grid, 0), (QStringList{"1", "2", "3", "4"}));
    grid->Refresh();
    // Model row 0 is the first row below the header. After the downward sort that is E4, so the
    // record opened must follow the sorted order, not the loaded one.
    const QModelIndex first = grid->model()->index(0, 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
    emit grid->doubleClicked(first);
    QWidget* view = nullptr;
    // The record opens as a window of its own, so it is looked up by object name among the
    // top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u"frm员工档案详细显示")
            view = w;
    ASSERT_TRUE(view);
    EXPECT_EQ(view->findChild<QLineEdit*>(QStringLiteral("txtNumber"))->text(), QStringLiteral("E4"));
}

// 筛选 and 再筛选 say what they lack instead of doing nothing.
TEST_F(CustomReportScreen, ConditionsWithoutAListingOrAConditionAreRefusedWithAMessage)
{
    loginAs(QStringLiteral("D1"), QStringLiteral("H1"));
    // Unlike in the test above, the scheme is added without the final true, and the form opens
    // with no listing that a condition could narrow.
    const qint64 id = AddScheme(db(), QStringLiteral("我的名单"), QStringLiteral("H1"), today(), kPersonalScheme);
    StoreSchemeContent(db(), id, {{QStringLiteral("姓名"), QStringLiteral("工号")}, {}, QString()}, QStringLiteral("H1"), today(),
                       false, LoadSchemeContent(db(), id).value_or(SchemeContent{}));
    frm人事统计自定义报表* form = openByName();
    ASSERT_TRUE(form);
    for (const char* button : {"Command4", "Command11"}) {
        // Clearing first ensures that the message checked comes from this button and not from the
        // one before.
        dialogs().clear();
        click(form, button);
        EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请先选择方案并按“确定”列出员工")) << button;
    }

    click(form, "Command1");
    auto* list = control<QListWidget>(form, "List1");
    ASSERT_EQ(list->count(), 1);
    list->setCurrentRow(0);
    emit list->itemClicked(list->item(0));
    click(form, "Command10");
    FlexGrid* grid = control<FlexGrid>(form, "MSFlexGrid1");
    const int rows = grid->Rows();
    ASSERT_GT(rows, 1);
    choose(form, "Combo2", QStringLiteral("工号"));
    choose(form, "Combo3", QStringLiteral("等于"));
    // Column and operator are chosen but Text2 is still empty, so both buttons ask for the value
    // and leave the listing as it is.
    for (const char* button : {"Command4", "Command11"}) {
        dialogs().clear();
        click(form, button);
        EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择筛选的列和条件，并输入筛选值")) << button;
        EXPECT_EQ(grid->Rows(), rows);
    }
}

// 统计条件 by keys: the scheme panel takes the focus, Esc closes it as 退出 does and the focus is back on 统计条件.
TEST_F(CustomReportScreen, TheSchemePanelTakesTheKeysAndEscGivesThemBack)
{
    loginAs(QStringLiteral("D1"), QStringLiteral("H1"));
    frm人事统计自定义报表* form = openByName();
    ASSERT_TRUE(form);
    QWidget* window = form->window();
    window->show();
    window->activateWindow();
    // The window system may activate a window with some delay, and keyboard focus depends on it,
    // so the test waits here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }));
    auto* panel = control<QWidget>(form, "Picture3");
    auto* conditions = control<QPushButton>(form, "Command1");
    // The button needs the focus before it opens the panel, since the focus is expected to come
    // back to it at the end.
    conditions->setFocus(Qt::TabFocusReason);
    QTest::keyClick(conditions, Qt::Key_Return);
    ASSERT_TRUE(panel->isVisible());
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_TRUE(panel->isAncestorOf(QApplication::focusWidget())) << QApplication::focusWidget()->objectName().toStdString();
    // Esc goes to whatever widget in the panel has the focus, so it must work from there and not
    // just on the panel itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(control<FlexGrid>(form, "MSFlexGrid1")->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), conditions);
}

// Checks who may use a scheme name, then how ticks and typed conditions are stored.
TEST_F(CustomReportScreen, SchemesAreSavedWithTheirConditionsByTheirOwnPost)
{
    loginAs(QStringLiteral("D1"), QStringLiteral("H1"));
    AddScheme(db(), QStringLiteral("别人的"), QStringLiteral("X1"), today(), kPersonalScheme);
    frm人事统计自定义报表* form = openByName();
    ASSERT_TRUE(form);
    click(form, "Command1");
    // Command5 switches to adding a scheme; pressed again further down, it returns to normal mode.
    click(form, "Command5");
    setText(form, "txtFA", QStringLiteral("别人的"));
    click(form, "Command7");
    // The missing scope is reported before the name is checked. Once a scope is chosen, the same
    // click reports the name as taken.
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择报表的使用范围！"));
    control<QComboBox>(form, "Combo1")->setCurrentIndex(1);
    click(form, "Command7");
    EXPECT_EQ(dialogs().lastMessage(), kSchemeNameTaken);
    click(form, "Command5");  // normal mode: still another post's personal scheme
    click(form, "Command7");
    EXPECT_EQ(dialogs().lastMessage(), kSchemeNameTaken);
    // The scheme of X1 keeps its type, so neither refused save has overwritten it.
    EXPECT_EQ(FindSchemeByName(db(), QStringLiteral("别人的"))->userType, kPersonalScheme);

    setText(form, "txtFA", QStringLiteral("公用名单"));
    // In normal mode a name that does not exist yet creates a scheme. It is the one entry in the
    // list, as that of X1 is not shown to H1.
    click(form, "Command7");
    auto* list = control<QListWidget>(form, "List1");
    ASSERT_EQ(list->count(), 1);
    list->setCurrentRow(0);
    emit list->itemClicked(list->item(0));
    FlexGrid* catalogue = control<FlexGrid>(form, "MSFlexGrid2");
    for (const char* name : {"工号", "年休假天数", "身高"})
        clickCell(catalogue, rowNamed(catalogue, QString::fromUtf8(name)), 1);
    clickCell(catalogue, rowNamed(catalogue, QStringLiteral("年休假天数")), 3);
    // Clicking column 3 starts editing, and Return writes the text into the cell. Text1 serves
    // both cells, so the first entry is finished before the next cell is clicked.
    auto* editor = control<QLineEdit>(form, "Text1");
    editor->setText(QStringLiteral(">10"));
    QTest::keyClick(editor, Qt::Key_Return);
    clickCell(catalogue, rowNamed(catalogue, QStringLiteral("身高")), 3);
    editor->setText(QStringLiteral(">=170"));
    QTest::keyClick(editor, Qt::Key_Return);
    click(form, "Command9");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("保存设置成功！"));
    const auto row = db().row(QStringLiteral("SELECT 内容, 条件, 薪资内容 FROM 自定义报表详细信息"));
    EXPECT_EQ(row->text(u"内容"), QStringLiteral("工号,身高,年休假天数"));
    // Conditions are joined with AND in catalogue order, as the columns are: 身高 comes first
    // although 年休假天数 was typed first.
    EXPECT_EQ(row->text(u"条件"), QStringLiteral(" 身高 >=170 AND 年休假天数 >10"));
    // Without pay items the field is stored as NULL, not as an empty text.
    EXPECT_TRUE(row->isNull(u"薪资内容"));
}

} // namespace
