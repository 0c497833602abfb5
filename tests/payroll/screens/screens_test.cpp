// The pay set-up screens driven through their controls offscreen.
#include "support/DbFixture.h"
#include "support/DropDownKeys.h"
#include "support/StandInMainWindow.h"
#include "support/ReopenQuestions.h"

#include "payroll/PayCatalogue.h"
#include "payroll/PayStructures.h"
#include "payroll/screens/PayrollScreens.h"
#include "payroll/TaxSettings.h"
#include "platform/screens/FlexGrid.h"
#include "shell/screens/StatusBars.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTextCursor>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <tuple>
#include <utility>

namespace {

// Searches all descendants of the form for a widget of type T with this object name. A miss is
// recorded with a non-fatal EXPECT, since a gtest ASSERT cannot be used in a function that returns
// a value. The test therefore runs on and the caller receives null, which it must check before
// dereferencing.
template <class T>
T* Find(QWidget* form, const QString& name)
{
    T* w = form->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

// Gives the tests one ordinary category, 01, holding items 0001 and 0002. Expected counts such as
// two entries in a pick list or three children after one more item rest on exactly these rows, so
// another seeded item would shift them. Structures and tax brackets are added by the tests that
// need them.
class PayScreensTest : public DbTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the inserts below already go through db().
        DbTest::SetUp();
        AddPayCategory(db(), {"01", "基本", "", false});
        for (const char* code : {"0001", "0002"}) {
            PayItem i;
            i.code = code;
            // Gives 项目0001 and 项目0002, the names that the formula tests write between 【 and 】.
            i.name = QStringLiteral("项目") + code;
            i.category = "01";
            AddPayItem(db(), i);
        }
    }
};

// Takes one form through the life of the bracket table: empty, two brackets, one deleted, then the
// threshold and the tax item. Each step starts from the state the step before left, so the steps
// cannot be reordered. Results are mostly read back from the database rather than from the boxes.
TEST_F(PayScreensTest, TaxSettingsBracketsAndThreshold)
{
    StandInMainWindow main;  // the screen has no status bar: its notes go to the main window's
    auto form = std::make_unique<frm个人所得税设置>();
    form->Form_Activate();
    EXPECT_EQ(form->Command1[0]->text(), QStringLiteral("取消(&C)")) << "an empty table opens in add mode";
    EXPECT_EQ(form->MSFlexGrid1->Rows(), 1) << "no bracket: the header only, no empty row that reads as one";
    EXPECT_FALSE(form->Command1[3]->isEnabled());
    form->Command1[1]->click();  // empty boxes: 0 to 0 is refused, not stored
    EXPECT_TRUE(ReadTaxBrackets(db()).empty());
    form->Text1[0]->setText("0");
    form->Text1[1]->setText("1500");
    form->Text1[2]->setText("3");
    form->Command1[1]->click();
    ASSERT_EQ(ReadTaxBrackets(db()).size(), 1u);
    // Saving switches the save button off, and click() does nothing on a disabled button.
    // Command1[0] therefore has to be pressed before the second bracket can be entered.
    EXPECT_FALSE(form->Command1[1]->isEnabled());
    form->Command1[0]->click();
    form->Text1[0]->setText("1500");
    form->Text1[1]->setText("4500");
    form->Text1[2]->setText("10");
    form->Text1[3]->setText("105");
    form->Command1[1]->click();
    ASSERT_EQ(ReadTaxBrackets(db()).size(), 2u);

    // Row 0 is the header, so row 2 is the second bracket, 1500 to 4500. The row is set before the
    // signal is emitted so that the click handler finds it as the current one.
    form->MSFlexGrid1->setRow(2);
    emit form->MSFlexGrid1->Click();
    EXPECT_TRUE(form->Command1[3]->isEnabled());
    dialogs().clear();
    form->Command1[3]->click();  // the recorder answers Yes
    // value(0) reads the question itself even if another message follows it. On an empty list it
    // yields an empty string, so a missing question is a plain test failure and not an
    // out-of-range read.
    EXPECT_EQ(dialogs().messages().value(0), QStringLiteral("您真的要删除吗？"));
    ASSERT_EQ(ReadTaxBrackets(db()).size(), 1u);
    // Only the end box is changed before saving again. The count of 1 shows that no bracket ending
    // at 9999 was added, and the end of 1500 shows that the remaining bracket was not updated
    // instead.
    form->Text1[1]->setText("9999");
    form->Command1[1]->click();
    ASSERT_EQ(ReadTaxBrackets(db()).size(), 1u);
    EXPECT_EQ(ReadTaxBrackets(db())[0].end, 1500) << "a save after a delete overwrites no other bracket";
    EXPECT_EQ(form->MSFlexGrid1->Rows(), 2);

    // The blanks around the number are dropped before storing, so both the setting and the note
    // read 5000.
    form->Text1[4]->setText(" 5000 ");
    form->Command1[5]->click();
    EXPECT_EQ(ReadSystemSetting(db(), kTaxThresholdSetting), QStringLiteral("5000"));
    EXPECT_EQ(main.note(), QStringLiteral("起征基数已设置为5000"));
    dialogs().clear();
    // The text begins with a digit, so a conversion that stops at the first bad character would
    // accept it as 5. The whole text has to be a number.
    form->Text1[4]->setText("5千");
    form->Command1[5]->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请输入数字"));
    EXPECT_EQ(main.note(), QStringLiteral("起征基数已设置为5000")) << "a refused value is not noted as set";
    // findData matches the item code kept as the entry's data, not the text shown. A code that is
    // not in the list gives -1, which would leave the box with no selection.
    form->Combo1->setCurrentIndex(form->Combo1->findData("0002"));
    form->Command1[6]->click();
    EXPECT_EQ(ReadSystemSetting(db(), kTaxItemSetting), QStringLiteral("0002"));
    EXPECT_TRUE(main.note().startsWith(QStringLiteral("个调税对应工资项目已设置为0002"))) << main.note().toStdString();
}

// By keys alone: the arrows choose a bracket as a click on it does, and the chosen one is deleted.
TEST_F(PayScreensTest, TaxSettingsChoosesABracketByTheArrowKeys)
{
    StandInMainWindow main;
    // The two brackets meet at 1500, which is the end of the first and the start of the second.
    // The checks below therefore look at both boxes, or at the end box, to tell which bracket is
    // shown.
    for (const auto& [from, to, rate] : {std::tuple{0, 1500, 3}, std::tuple{1500, 4500, 10}})
        AddTaxBracket(db(), TaxBracket{0, double(from), double(to), double(rate), rate == 3 ? 0.0 : 105.0});
    auto form = std::make_unique<frm个人所得税设置>();
    form->show();
    form->Form_Activate();
    ASSERT_EQ(form->MSFlexGrid1->Rows(), 3);
    form->MSFlexGrid1->setFocus();
    // A single Down must reach the second bracket, so this also relies on the grid starting on row
    // 1 and not on the header.
    QTest::keyClick(form->MSFlexGrid1, Qt::Key_Down);
    EXPECT_EQ(form->Text1[0]->text(), "1500");
    EXPECT_EQ(form->Text1[1]->text(), "4500");
    EXPECT_TRUE(form->Command1[3]->isEnabled());
    QTest::keyClick(form->MSFlexGrid1, Qt::Key_Up);
    EXPECT_EQ(form->Text1[1]->text(), "1500");
    form->Command1[3]->click();  // the recorder answers Yes
    ASSERT_EQ(ReadTaxBrackets(db()).size(), 1u);
    // The Up key went back to 0 to 1500, so that bracket is the one deleted and the one left
    // starts at 1500.
    EXPECT_EQ(ReadTaxBrackets(db())[0].start, 1500);
}

// Covers three things in one form: adding an item under the tax category, building the display
// order, and refusing to delete an item that is in use. The tree has two top nodes, category 01
// from the fixture and the tax category.
TEST_F(PayScreensTest, CatalogueTaxItemAndOrder)
{
    auto form = std::make_unique<frm工资项目>();
    form->Form_Activate();
    QTreeWidget* tree = form->TreeView1;
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* tax = tree->topLevelItem(1);
    EXPECT_EQ(tax->text(0), QStringLiteral("GDS 个人调节税"));
    // Emitting itemClicked runs the screen's handler but does not move the tree's current item,
    // and setCurrentItem does not emit itemClicked. The tests drive the two separately, according
    // to what the button under test depends on.
    emit tree->itemClicked(tax, 0);
    EXPECT_EQ(form->Command1[6]->text(), QStringLiteral("取消")) << "an empty tax category enters item add mode";
    form->Text1[3]->setText("T1");
    form->Text1[4]->setText("个人所得税");
    form->Command1[4]->click();
    ASSERT_TRUE(ReadPayItem(db(), "T1").has_value());
    EXPECT_EQ(ReadPayItem(db(), "T1")->category, kTaxCategoryCode);
    // Uses the node pointer taken before the save. The save must add the child to the existing
    // node; if it rebuilt the tree, this pointer would dangle.
    EXPECT_EQ(tax->childCount(), 1);

    QTreeWidgetItem* item = tree->topLevelItem(0)->child(0);
    tree->setCurrentItem(item);
    form->Command4->click();
    form->Command4->click();
    EXPECT_EQ(form->List1->count(), 1) << "an item listed once";
    // Stores the list as the display order, which is then read back from the database.
    form->Command2->click();
    ASSERT_EQ(ReadDisplayOrder(db()).size(), 1u);

    emit tree->itemClicked(item, 0);
    // This row makes item 0001 count as used. It is inserted after the item is already shown, so
    // the screen has to look for uses when the delete is pressed, not when the item is opened.
    db().exec("INSERT INTO 工资福利待遇 (对应ID, 员工编号, 项目编号, 执行年月) VALUES (1, 'E1', '0001', '202401')");
    dialogs().clear();
    // The Yes gets past the confirmation, so the refusal comes from the check for uses. That is
    // why the last message is compared and not the first.
    dialogs().answer(MsgResult::Yes);
    form->Command1[7]->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("该项目被使用不能被删除！"));
    EXPECT_TRUE(ReadPayItem(db(), "0001").has_value());
}

// Without a display order the strip shows its two captions only: no empty header, no cell to pick. With
// one it lists the items; the status bar carries the captions 部门 and 岗位, the date and the time.
TEST_F(PayScreensTest, CatalogueOrderStripEmptyAndFilled)
{
    auto form = std::make_unique<frm工资项目>();
    form->Form_Activate();
    FlexGrid* strip = form->MSFlexGrid1;
    EXPECT_EQ(strip->Cols(), 1);
    EXPECT_EQ(strip->Rows(), 3);
    EXPECT_EQ(strip->FixedCols(), 1) << "every cell lies in the caption column";
    EXPECT_EQ(strip->TextMatrix(0, 0), QStringLiteral("项目编号"));
    EXPECT_EQ(strip->TextMatrix(1, 0), QStringLiteral("项目名称"));
    auto* bar = form->findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(StatusPanelText(bar, 1), QStringLiteral("部门"));
    EXPECT_EQ(StatusPanelText(bar, 3), QStringLiteral("岗位"));
    // Checks only that the panel holds a date in this form. Comparing it with today's date could
    // fail when the test runs across midnight.
    EXPECT_TRUE(QDate::fromString(StatusPanelText(bar, 6), QStringLiteral("yyyy-MM-dd")).isValid());

    SaveDisplayOrder(db(), {}, {QStringLiteral("0001")});
    // The new form is built before the assignment destroys the old one. strip and bar point into
    // the old form, so strip is fetched again before it is used.
    form = std::make_unique<frm工资项目>();
    form->Form_Activate();
    strip = form->MSFlexGrid1;
    ASSERT_EQ(strip->Cols(), 2);
    EXPECT_EQ(strip->TextMatrix(0, 0), QStringLiteral("项目编号"));
    EXPECT_EQ(strip->TextMatrix(0, 1), QStringLiteral("0001"));
}

// 添加 starts a new item from the defaults, whatever item was shown before; 删除 asks first.
TEST_F(PayScreensTest, CatalogueAddStartsFromDefaultsAndDeleteAsks)
{
    PayItem cost;
    cost.code = "0003";
    cost.name = QStringLiteral("岗位津贴");
    cost.category = "01";
    // Every flag is turned on, and an attribute set, so that any value carried over into the new
    // item would show.
    cost.companyPaid = cost.editable = cost.personnelCost = cost.contractual = true;
    cost.attribute = 1;
    AddPayItem(db(), cost);
    auto form = std::make_unique<frm工资项目>();
    form->Form_Activate();
    QTreeWidget* tree = form->TreeView1;
    QTreeWidgetItem* category = tree->topLevelItem(0);
    ASSERT_EQ(category->childCount(), 3);
    // Child 2 is item 0003, after the two from the fixture. Showing it fills the boxes with the
    // values that the add must clear.
    emit tree->itemClicked(category->child(2), 0);
    ASSERT_TRUE(form->Check4->isChecked()) << "the item shown is a personnel cost";
    emit tree->itemClicked(category, 0);
    form->Command1[6]->click();
    ASSERT_EQ(form->Command1[6]->text(), QStringLiteral("取消"));
    for (QCheckBox* c : {form->Check1, form->Check2, form->Check4, form->Check5})
        EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
    for (QRadioButton* o : form->Option1)
        EXPECT_FALSE(o->isChecked()) << o->objectName().toStdString();
    form->Text1[3]->setText("0004");
    form->Text1[4]->setText(QStringLiteral("餐补"));
    form->Command1[4]->click();
    const auto added = ReadPayItem(db(), "0004");
    ASSERT_TRUE(added.has_value());
    EXPECT_FALSE(added->personnelCost) << "not inherited from the item shown before";
    // With no option button chosen the attribute is stored as having no value, which is different
    // from storing 0.
    EXPECT_FALSE(added->attribute.has_value());

    // 删除: No keeps the item, Yes deletes it.
    ASSERT_EQ(category->childCount(), 4);
    emit tree->itemClicked(category->child(3), 0);
    // No has to come before Yes, because Yes removes the item. The item is not clicked again
    // between the two rounds, so after No it must still be the one shown.
    for (const auto& [answer, kept] : {std::pair{MsgResult::No, true}, std::pair{MsgResult::Yes, false}}) {
        dialogs().clear();
        dialogs().answer(answer);
        form->Command1[7]->click();
        // Comparing the whole list also proves that the question is asked once and that no further
        // message follows it.
        EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("确认要删除0004 餐补这个工资项目吗？")});
        EXPECT_EQ(ReadPayItem(db(), "0004").has_value(), kept);
    }
    EXPECT_EQ(category->childCount(), 3);
}

// By keys: 保存 disables itself as it saves, and the focus stays with the item's boxes, never on 退出(E)
// where one more Enter would close the screen.
TEST_F(PayScreensTest, CatalogueSaveByKeysKeepsTheFocusOffTheClose)
{
    auto form = std::make_unique<frm工资项目>();
    form->resize(1280, 1024);
    form->show();
    form->activateWindow();
    // Keyboard focus belongs to the active window, and a window system activates windows
    // asynchronously, hence the wait. Without it the focus checks at the end could look at no
    // widget at all.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form.get(); }));
    form->Form_Activate();
    QTreeWidget* tree = form->TreeView1;
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    form->Command1[6]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->Command1[6], Qt::Key_Return);
    ASSERT_EQ(form->Command1[6]->text(), QStringLiteral("取消"));
    form->Text1[3]->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(form->Text1[3], "0004");
    form->Text1[4]->setFocus(Qt::TabFocusReason);
    // The name is set directly because keyClicks sends presses of Latin keys and cannot type these
    // characters.
    form->Text1[4]->setText(QStringLiteral("餐补"));
    form->Command1[4]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->Command1[4], Qt::Key_Return);
    ASSERT_TRUE(ReadPayItem(db(), "0004").has_value()) << dialogs().lastMessage().toStdString();
    ASSERT_FALSE(form->Command1[4]->isEnabled()) << "保存 disables itself";
    // When a focused widget is disabled, Qt moves the focus on to the next widget in the tab
    // order. The screen therefore has to place the focus itself, or it goes wherever that order
    // leads.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // The cast gives null for anything that is not a push button, so this rules out every push
    // button and not just 退出(E).
    EXPECT_EQ(qobject_cast<QPushButton*>(focus), nullptr) << focus->objectName().toStdString();
    EXPECT_TRUE(form->isAncestorOf(focus));
}

// Saving an item or listing it for display needs an item picked in the tree, not a category.
TEST_F(PayScreensTest, CatalogueButtonsOnACategorySaySo)
{
    // The tax category needs an item here, because clicking it while empty enters add mode, and
    // the save would then be an add instead of a change.
    PayItem tax;
    tax.code = "T1";
    tax.name = QStringLiteral("个人所得税");
    tax.category = kTaxCategoryCode;
    AddPayItem(db(), tax);
    auto form = std::make_unique<frm工资项目>();
    form->Form_Activate();
    QTreeWidgetItem* taxNode = form->TreeView1->topLevelItem(1);
    ASSERT_EQ(taxNode->childCount(), 1);
    // Both the current item and the click are set to the category, so neither way of finding the
    // chosen item can lead to a real item.
    form->TreeView1->setCurrentItem(taxNode);
    emit form->TreeView1->itemClicked(taxNode, 0);
    // A disabled button ignores click(), so without this check a missing message could be mistaken
    // for a missing warning.
    ASSERT_TRUE(form->Command1[4]->isEnabled());
    form->Command1[4]->click();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("请先选择要修改的工资项目！")});
    dialogs().clear();
    form->Command4->click();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("请先选择工资项目")});
    EXPECT_EQ(form->List1->count(), 0);
}

// The close box asks what 退出(E) asks while no tax item is set; Yes keeps the window open and brings
// the income-tax settings forward on their tax item box.
TEST_F(PayScreensTest, CatalogueCloseBoxAsksLikeTheExitButton)
{
    auto form = std::make_unique<frm工资项目>();
    form->Form_Activate();
    form->show();
    const QString question = QStringLiteral("个人收入调节税项目未设置，是否设置？");
    dialogs().clear();
    dialogs().answer(MsgResult::Yes);
    // close() returns false when the form rejects the close event, which is how Yes keeps the
    // window open.
    EXPECT_FALSE(form->close());
    EXPECT_EQ(dialogs().messages(), QStringList{question});
    EXPECT_TRUE(form->isVisible());
    ASSERT_TRUE(IsLoaded<frm个人所得税设置>()) << "Yes opens the tax settings";
    frm个人所得税设置* tax = DefaultInstance<frm个人所得税设置>();
    EXPECT_TRUE(tax->isVisible());
    // focusWidget() on the window names the child that has, or would get, the focus, so this holds
    // even if the settings window is not the active one.
    EXPECT_EQ(tax->focusWidget(), tax->Combo1);
    // The two items are 0001 and 0002 from the fixture.
    EXPECT_EQ(tax->Combo1->count(), 2) << "the items as they are now";
    // Removes the settings window so that the second round, through the exit button, starts
    // without one.
    delete tax;

    dialogs().clear();
    dialogs().answer(MsgResult::Yes);
    form->Command1[5]->click();
    // The button and the close event ask the same question. If the button asked and then closed
    // the form, the close event could ask again, and the list would hold two entries.
    EXPECT_EQ(dialogs().messages(), QStringList{question}) << "asked once";
    EXPECT_TRUE(form->isVisible());
    delete DefaultInstanceSlot<frm个人所得税设置>().data();

    dialogs().clear();
    dialogs().answer(MsgResult::No);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(dialogs().messages(), QStringList{question});
}

// The tax item is the one the income-tax settings name, of whatever category: with it set, leaving the
// catalogue asks nothing; a setting naming no item counts as none.
TEST_F(PayScreensTest, CatalogueLeavesWithoutAQuestionOnceTheTaxItemIsSet)
{
    auto form = std::make_unique<frm工资项目>();
    form->Form_Activate();
    form->show();
    // 0002 exists but belongs to category 01, not to the tax category, so only its presence counts
    // and nothing is asked. 0009 names no item, so the question comes up.
    const struct {
        const char* setting;
        bool asked;
    } cases[] = {{"0002", false}, {"0009", true}};
    for (const auto& c : cases) {
        // The setting changes while the form is already open, so the form must read it at the
        // moment of closing.
        WriteSystemSetting(db(), kTaxItemSetting, QString::fromLatin1(c.setting));
        dialogs().clear();
        // No is queued for both cases, so the form closes even when the question appears and only
        // the number of messages differs.
        dialogs().answer(MsgResult::No);
        EXPECT_TRUE(form->close()) << c.setting;
        EXPECT_EQ(dialogs().messages().size(), c.asked ? 1 : 0) << c.setting;
        // Closing hid the form but did not destroy it, so it is shown again for the next case.
        form->show();
    }
}

// if, elseif, else and end go on a line of their own: after a statement the editor breaks the line first.
TEST_F(PayScreensTest, FormulaKeywordsStartTheirOwnLine)
{
    frm设置工资公式 editor({}, {{"0001", "项目0001"}, {"0002", "项目0002"}}, "0001", "0001 项目0001", "");
    struct Case {
        const char* before;  // the text, caret at its end
        int key;             // keypad index
        const char* after;
    };
    // Keys 17, 18, 20 and 21 insert if, elseif, else and end; 22 inserts and, and 2 inserts +.
    // After 200, key 20 adds a break, else and another break. Where the text already ends in a
    // break, key 21 adds no second one. A line holding only blanks counts as a fresh line, so its
    // blanks stay. Operators never break the line.
    const Case cases[] = {
        {"if 【项目0002】>1 then\n200", 20, "if 【项目0002】>1 then\n200\nelse\n"},
        {"if 【项目0002】>1 then\n200", 18, "if 【项目0002】>1 then\n200\nelseif "},
        {"if 【项目0002】>1 then\n200\nelse\n100", 21, "if 【项目0002】>1 then\n200\nelse\n100\nend\n"},
        {"if 【项目0002】>1 then\n200\nelse\n", 21, "if 【项目0002】>1 then\n200\nelse\nend\n"},
        {"100", 17, "100\nif "},
        {"  ", 17, "  if "},
        {"", 17, "if "},
        {"200", 22, "200and "},
        {"200", 2, "200+"},
    };
    for (const Case& c : cases) {
        editor.Text2->setPlainText(QString::fromUtf8(c.before));
        // setPlainText leaves the caret at the start of the text, so it has to be moved before the
        // key inserts there.
        editor.Text2->moveCursor(QTextCursor::End);
        editor.CmdFormula[c.key]->click();
        EXPECT_EQ(editor.Text2->toPlainText(), QString::fromUtf8(c.after)) << c.before << " + " << c.key;
    }
    // A keyword typed in the middle of a line breaks it before and after.
    editor.Text2->setPlainText(QStringLiteral("200100"));
    QTextCursor at = editor.Text2->textCursor();
    // Position 3 lies between 200 and 100.
    at.setPosition(3);
    editor.Text2->setTextCursor(at);
    editor.CmdFormula[20]->click();
    EXPECT_EQ(editor.Text2->toPlainText(), QStringLiteral("200\nelse\n100"));
    // Text1 holds the same formula with item codes in place of names. This one names no item, so
    // both boxes show the same text.
    EXPECT_EQ(editor.Text1->toPlainText(), QStringLiteral("200\nelse\n100"));
}

// Builds a structure from nothing through the screen: header, two lines, pay days and a formula.
// It then opens the formula editor over that grid, whose cells are what the check for circular
// formulas works on.
TEST_F(PayScreensTest, StructureHeaderLinesAndFormulaEditor)
{
    auto form = std::make_unique<frm工资结构设置>();
    form->Form_Activate();
    EXPECT_TRUE(dialogs().messages().isEmpty());
    EXPECT_FALSE(form->Picture1->isHidden()) << "no structure: the header panel is ready for one";
    form->Text1->setText("S1");
    form->Text2->setText("管理");
    form->Command9->click();
    ASSERT_EQ(form->Combo2->count(), 1);
    form->Combo2->setCurrentIndex(0);
    // Qt emits activated only when the user chooses an entry, not on setCurrentIndex, so the tests
    // send it themselves.
    emit form->Combo2->activated(0);
    ASSERT_EQ(form->List1->count(), 2);
    form->List1->setCurrentRow(0);
    form->Command1->click();
    // Row 0 is taken twice because a chosen item leaves List1. After 0001 has moved across, 0002
    // is the first row.
    form->List1->setCurrentRow(0);
    form->Command1->click();
    ASSERT_EQ(form->List2->count(), 2);
    // One caption column and one column for each line: 0001 in column 1, 0002 in column 2.
    EXPECT_EQ(form->MSFlexGrid1->Cols(), 3);

    dialogs().clear();
    form->Command5->click();
    EXPECT_TRUE(dialogs().lastMessage().contains("0001")) << "a line without a pay day is refused by name";
    // Row 8 holds the pay day, which every line needs before the structure can be saved. Row 7
    // holds the amount and row 9 the formula.
    for (int c = 1; c <= 2; ++c)
        form->MSFlexGrid1->setTextMatrix(8, c, "25");
    form->MSFlexGrid1->setTextMatrix(9, 2, "[0001]*0.1");
    form->Command5->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("操作成功"));
    const qint64 id = form->Combo2->itemData(0).toLongLong();
    // Index 1 is the line from column 2, item 0002, whose formula is stored with item codes.
    EXPECT_EQ(ReadStructureLines(db(), id)[1].formula, "[0001]*0.1");
    EXPECT_EQ(form->公式转换("[0001]*0.1"), QStringLiteral("【项目0001】*0.1"));

    // The editor on line 0001: the display form, the other line offered, its checks.
    frm设置工资公式 editor(form->gridLines(), {{"0001", "项目0001"}, {"0002", "项目0002"}}, "0001", "0001 项目0001",
                     "", form.get());
    EXPECT_EQ(editor.List1->count(), 1) << "the edited line is not offered";
    editor.Text2->setPlainText(QStringLiteral("【项目0002】*2"));
    // The user edits names in Text2, and Text1 follows with the codes that are stored: 【项目0002】
    // becomes [0002].
    EXPECT_EQ(editor.Text1->toPlainText(), "[0002]*2");
    dialogs().clear();
    editor.cmdSave[0]->click();
    // The grid has 0002 = [0001]*0.1, so saving 0001 = [0002]*2 would make each depend on the
    // other. The first message gives the cause and the last one is the general refusal.
    EXPECT_TRUE(dialogs().messages().value(0).contains("循环")) << "0002 already uses 0001";
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("公式有错误"));
    editor.Text2->setPlainText(QStringLiteral("【奖金】+1"));
    dialogs().clear();
    editor.cmdSave[0]->click();
    EXPECT_TRUE(dialogs().messages().value(0).contains("奖金")) << "an unknown name is refused by name";
    editor.cmdSave[2]->click();
    editor.cmdSave[0]->click();
    // QString compares a null and an empty string as equal, so this accepts either.
    EXPECT_EQ(editor.result(), QString()) << "an empty formula clears the line's";
}

// A cell editor appearing under the grid leaves the grid where it was, so the next click lands on the
// line the pointer is on.
TEST_F(PayScreensTest, StructureGridStaysPutWhenACellEditorAppears)
{
    auto form = std::make_unique<frm工资结构设置>();
    form->resize(1280, 1024);
    form->show();
    form->Form_Activate();
    form->Text1->setText("S1");
    form->Text2->setText("管理");
    form->Command9->click();
    form->Combo2->setCurrentIndex(0);
    emit form->Combo2->activated(0);
    form->List1->setCurrentRow(0);
    form->Command1->click();
    ASSERT_EQ(form->MSFlexGrid1->Cols(), 2);
    // Lets the pending layout work finish, so that the position measured next is the settled one.
    QApplication::processEvents();
    // The position is taken relative to the form together with the size, so a grid that shifts and
    // one that shrinks both fail the comparison.
    const QRect before(form->MSFlexGrid1->mapTo(form.get(), QPoint(0, 0)), form->MSFlexGrid1->size());
    // Clicks the rows from the amount downwards one after another, so that an editor can appear
    // while the one before it is going away, and ends back on row 1 near the top.
    for (int row : {7, 8, 9, 10, 1}) {
        form->MSFlexGrid1->setCol(1);
        form->MSFlexGrid1->setRow(row);
        emit form->MSFlexGrid1->Click();
        QApplication::processEvents();
        EXPECT_EQ(QRect(form->MSFlexGrid1->mapTo(form.get(), QPoint(0, 0)), form->MSFlexGrid1->size()), before) << row;
    }
}

// By keys: Esc in the 标准 editor gives the cell back what it held, Tab keeps what is typed in the cell's
// format; after either, and after a 发放日期 chosen, the keys are on the grid, never on the 工资结构 box
// where an arrow would show another structure.
TEST_F(PayScreensTest, StructureCellEditorsGiveTheKeysBackToTheGrid)
{
    const qint64 id = AddPayStructure(db(), "S1", "管理", "", "0");
    AddStructureLine(db(), id, "0001");
    auto form = std::make_unique<frm工资结构设置>();
    form->resize(1280, 1024);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form.get(); }));
    form->Form_Activate();
    form->Combo2->setCurrentIndex(0);
    emit form->Combo2->activated(0);
    FlexGrid* grid = form->MSFlexGrid1;
    ASSERT_EQ(grid->Cols(), 2);
    const QString before = grid->TextMatrix(7, 1);
    // Opens the amount cell the way a keyboard user would: focus on the grid, the cell of row 7
    // chosen, then Space.
    const auto openAmount = [&] {
        grid->setFocus(Qt::TabFocusReason);
        grid->setCol(1);
        grid->setRow(7);
        QTest::keyClick(grid, Qt::Key_Space);
    };

    openAmount();
    ASSERT_EQ(QApplication::focusWidget(), form->Text4);
    // Selects the old amount so that typing replaces it and is not added to it.
    form->Text4->selectAll();
    QTest::keyClicks(form->Text4, "3200");
    QTest::keyClick(form->Text4, Qt::Key_Escape);
    EXPECT_TRUE(form->Text4->isHidden());
    EXPECT_EQ(grid->TextMatrix(7, 1), before);
    EXPECT_EQ(QApplication::focusWidget(), grid);

    openAmount();
    ASSERT_EQ(QApplication::focusWidget(), form->Text4);
    form->Text4->selectAll();
    QTest::keyClicks(form->Text4, "3200");
    QTest::keyClick(form->Text4, Qt::Key_Tab);
    EXPECT_TRUE(form->Text4->isHidden());
    // Leaving with Tab formats the amount to two decimals, so 3200 becomes 3200.00.
    EXPECT_EQ(grid->TextMatrix(7, 1), "3200.00");
    EXPECT_EQ(QApplication::focusWidget(), grid);

    grid->setRow(8);
    QTest::keyClick(grid, Qt::Key_Space);
    ASSERT_TRUE(form->List3->isVisible());
    // Space opens the list but leaves the focus on the grid. Tab then has to lead into the list.
    QTest::keyClick(grid, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->List3);
    // From index 0, one Down chooses index 1. The cell then shows 2, since the days count from 1,
    // and that choice alone closes the list.
    form->List3->setCurrentIndex(0);
    QTest::keyClick(form->List3, Qt::Key_Down);
    EXPECT_TRUE(form->List3->isHidden());
    EXPECT_EQ(grid->TextMatrix(8, 1), "2");
    EXPECT_EQ(QApplication::focusWidget(), grid);
    // Shows that the arrow key did not pass on to the structure box.
    EXPECT_EQ(form->Combo2->currentIndex(), 0);
}

// A structure's header or lines saved after another workstation saved them since the screen read them:
// refused with the change named, the typed boxes and cells kept, nothing of the other's lost.
TEST_F(PayScreensTest, StructureSavesOverAnotherWorkstationsKeepWhatWasTyped)
{
    const qint64 id = AddPayStructure(db(), "S1", "管理", "", "0");
    AddStructureLine(db(), id, "0001");
    auto form = std::make_unique<frm工资结构设置>();
    form->Form_Activate();
    form->Combo2->setCurrentIndex(0);
    emit form->Combo2->activated(0);
    // Showing the header through Combo3 makes the screen read it before the other workstation
    // writes. The save below is judged against that reading.
    form->Combo3->setCurrentIndex(0);
    emit form->Combo3->activated(0);
    ASSERT_EQ(form->Text2->text(), QStringLiteral("管理"));

    // Another workstation renames the structure and sets the line's pay day.
    const auto other = openSecondConnection();
    UpdatePayStructure(*other, *ReadPayStructure(*other, id), "别处", "", "0");
    const StructureLine line = ReadStructureLines(*other, id).at(0);
    // The first list holds the lines as they were read and the second the lines to store. Here the
    // amount becomes 9 and the pay day 5, the values expected to survive below.
    SaveStructureLines(*other, id, {line}, {{line.id, line.code, true, false, false, false, false, "9", "5", "", "元"}});

    dialogs().clear();
    form->Text2->setText(QStringLiteral("我的名称"));
    form->Command9->click();
    EXPECT_EQ(dialogs().lastMessage(), kPayStructureChangedMessage);
    EXPECT_EQ(form->Text2->text(), QStringLiteral("我的名称"));
    // Read from the database, so it proves that the refused save left the other workstation's name
    // in place.
    EXPECT_EQ(ReadPayStructure(db(), id)->name, QStringLiteral("别处"));

    form->MSFlexGrid1->setTextMatrix(7, 1, "1234");
    form->MSFlexGrid1->setTextMatrix(8, 1, "25");
    form->Command5->click();
    EXPECT_EQ(dialogs().lastMessage(), kStructureLinesChangedMessage);
    EXPECT_EQ(form->MSFlexGrid1->TextMatrix(7, 1), "1234");
    EXPECT_EQ(form->MSFlexGrid1->TextMatrix(8, 1), "25");
    EXPECT_EQ(ReadStructureLines(db(), id).at(0).amount, 9);
    EXPECT_EQ(*ReadStructureLines(db(), id).at(0).payDay, 5);

    // Chosen again, the screen reads the other's values, and its own save goes through.
    emit form->Combo2->activated(0);
    // The pay day is not typed this time. A line without one is refused, so a successful save
    // shows that the other workstation's 5 was read into the grid.
    form->MSFlexGrid1->setTextMatrix(7, 1, "1234");
    form->Command5->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("操作成功"));
    EXPECT_EQ(ReadStructureLines(db(), id).at(0).amount, 1234);
}

// Typing not yet saved, then a click that shows a record again or another one: the question first; 否
// keeps the typing and the record it belongs to, 是 shows the stored values. Nothing typed, nothing asked.
TEST_F(PayScreensTest, ShowingARecordOverTypedInputAsksFirst)
{
    const qint64 id = AddPayStructure(db(), "S1", "管理", "", "0");
    AddStructureLine(db(), id, "0001");
    auto catalogue = std::make_unique<frm工资项目>();
    catalogue->Form_Activate();
    QTreeWidget* tree = catalogue->TreeView1;
    const auto clickItem = [&](int k) { emit tree->itemClicked(tree->topLevelItem(0)->child(k), 0); };
    auto structures = std::make_unique<frm工资结构设置>();
    structures->Form_Activate();
    const auto chooseStructure = [&] {
        structures->Combo2->setCurrentIndex(0);
        emit structures->Combo2->activated(0);
    };
    // Each case gives a label, how to open the record, how to type into it, how to show a record
    // over it, how to read the typing back, and the question expected. The first case reads the
    // text back only while the tree is not on the second item, so a refusal that still moved the
    // selection would fail. The lambdas hold references, so the forms must outlive the list.
    const std::vector<ReopenCase> cases = {
        {"pay item, another item", [&] { clickItem(0); }, [&] { catalogue->Text1[4]->setText(QStringLiteral("改名")); },
         [&] { clickItem(1); },
         [&] { return tree->currentItem() != tree->topLevelItem(0)->child(1) ? catalogue->Text1[4]->text() : QString(); },
         kReopenPayItemQuestion},
        {"structure lines, the structure again", chooseStructure,
         [&] { structures->MSFlexGrid1->setTextMatrix(7, 1, "1234"); }, chooseStructure,
         [&] { return structures->MSFlexGrid1->TextMatrix(7, 1); }, kReopenStructureQuestion},
        {"structure header, the header again",
         [&] {
             // The structure is chosen first, then Command7 opens its header, so the typing
             // belongs to a stored record and not to a new one.
             chooseStructure();
             structures->Command7->click();
         },
         [&] { structures->Text2->setText(QStringLiteral("新名")); },
         [&] {
             structures->Combo3->setCurrentIndex(0);
             emit structures->Combo3->activated(0);
         },
         [&] { return structures->Text2->text(); }, kReopenStructureQuestion},
    };
    CheckReopenQuestions(dialogs(), cases);
    // These three reads show that none of the typing reached the database, whichever way the
    // questions were answered.
    EXPECT_EQ(ReadPayItem(db(), "0001")->name, QStringLiteral("项目0001"));
    EXPECT_EQ(ReadPayStructure(db(), id)->name, QStringLiteral("管理"));
    EXPECT_EQ(ReadStructureLines(db(), id).at(0).amount, 0);
}

// The structure list by keys: Enter takes the structure as its click does (the box filled, the pay items
// open to choose) and the focus goes back to its ▼.
TEST_F(PayScreensTest, AttendanceFormulaStructureByKeys)
{
    AddPayStructure(db(), "S1", "管理", "", "0");
    AddPayStructure(db(), "S2", "生产", "", "0");
    auto form = std::make_unique<frm工资项目对应考勤项目设置>();
    form->show();
    form->Form_Activate();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_EQ(form->TreeView1->topLevelItemCount(), 2);
    // The first function tells whether nothing has been taken yet: the box is empty and the pay
    // items are disabled. The second moves to the other structure, so the result cannot come from
    // the first entry being taken by default.
    DropDownByKeys(form->Command6, form->TreeView1, [&form] { return form->Text2->text().isEmpty() && !form->Combo1->isEnabled(); },
                   [&form] { form->TreeView1->setCurrentItem(form->TreeView1->topLevelItem(1)); });
    EXPECT_EQ(form->Text2->text(), form->TreeView1->topLevelItem(1)->text(0));
    EXPECT_TRUE(form->Combo1->isEnabled());
    EXPECT_FALSE(form->TreeView1->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form->Command6);
}

// Adds one row through the refusals that come before it: no attendance item chosen, then a formula
// using a name that is not allowed.
TEST_F(PayScreensTest, AttendanceFormulaRows)
{
    AddPayStructure(db(), "S1", "管理", "", "0");
    auto form = std::make_unique<frm工资项目对应考勤项目设置>();
    form->Form_Activate();
    ASSERT_EQ(form->TreeView1->topLevelItemCount(), 1);
    emit form->TreeView1->itemClicked(form->TreeView1->topLevelItem(0), 0);
    form->Combo1->setCurrentIndex(0);
    emit form->Combo1->activated(0);
    EXPECT_EQ(form->Command1->text(), QStringLiteral("取消添加")) << "no rows: add mode at once";
    dialogs().clear();
    form->Command2->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择对应考勤项目"));
    form->Combo2->setCurrentIndex(0);
    // The two formulas differ only in the name between the braces, so it is {工龄} that is refused
    // and not [0000] or the braces.
    form->Text6->setPlainText("[0000]*{工龄}");
    form->Command2->click();
    EXPECT_TRUE(dialogs().lastMessage().startsWith(QStringLiteral("计算公式中不能有")));
    form->Text6->setPlainText("[0000]*{日工资}");
    form->Command2->click();
    // The header and the one new row; the two refused attempts added nothing.
    ASSERT_EQ(form->MSFlexGrid1->Rows(), 2);
    EXPECT_EQ(db().scalar("SELECT 设定公式 FROM 工资项目对应考勤项目").toString(), "[0000]*{日工资}");
    // The test never sets 精度, so 元 is the value the screen supplies by itself.
    EXPECT_EQ(db().scalar("SELECT 精度 FROM 工资项目对应考勤项目").toString(), QStringLiteral("元"));
}

} // namespace
