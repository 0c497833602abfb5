// What the keyboard does on every window, made through the application object as the program runs it.
#include "platform/screens/FlexGrid.h"
#include "platform/screens/KeyboardDefaults.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

struct Window {
    QWidget form;
    QLineEdit* edit = new QLineEdit(&form);
    QPushButton* button = new QPushButton(QStringLiteral("确定"), &form);
    QTreeWidget* tree = new QTreeWidget(&form);
    int presses = 0;

    Window()
    {
        auto* layout = new QVBoxLayout(&form);
        for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(button), static_cast<QWidget*>(tree)})
            layout->addWidget(w);
        for (const char* text : {"一", "二"})
            tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromUtf8(text)}));
        QObject::connect(button, &QPushButton::clicked, [this] { ++presses; });
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
};

TEST(KeyboardDefaults, EnterPressesTheFocusedButtonOnAScreen)
{
    Window w;
    w.button->setFocus();
    QTest::keyClick(w.button, Qt::Key_Return);
    QTest::keyClick(w.button, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(w.presses, 2);
    // Not with a modifier, not when disabled, and not from a box beside it.
    QTest::keyClick(w.button, Qt::Key_Return, Qt::ControlModifier);
    w.edit->setFocus();
    QTest::keyClick(w.edit, Qt::Key_Return);
    w.button->setEnabled(false);
    QTest::keyClick(w.button, Qt::Key_Return);
    EXPECT_EQ(w.presses, 2);
}

TEST(KeyboardDefaults, ADialogsButtonIsPressedOnceByEnter)
{
    QDialog dialog;
    auto* button = new QPushButton(QStringLiteral("确定"), &dialog);
    int presses = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++presses; });
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(presses, 1);
}

// A tree reached by the keys with no item current takes its first where a click on an item acts (a picker,
// ticks), so the focus is seen, without raising the click; one whose click only chooses keeps none, as the
// screen shows no record yet (the first Down takes the first item), and so does any tree the screen or the
// mouse gives the focus. The item the screen made current stays so.
TEST(KeyboardDefaults, ATreeReachedByKeysShowsWhichItemIsCurrent)
{
    Window w;
    int clicks = 0;
    QObject::connect(w.tree, &QTreeWidget::itemClicked, [&] { ++clicks; });
    w.button->setFocus();
    QTest::keyClick(w.button, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.tree);
    EXPECT_EQ(w.tree->currentItem(), nullptr);
    QTest::keyClick(w.tree, Qt::Key_Down);
    EXPECT_EQ(w.tree->currentItem(), w.tree->topLevelItem(0));
    // The item the screen made current stays so when the focus comes back.
    w.tree->setCurrentItem(w.tree->topLevelItem(1));
    w.edit->setFocus(Qt::TabFocusReason);
    w.tree->setFocus(Qt::BacktabFocusReason);
    EXPECT_EQ(w.tree->currentItem(), w.tree->topLevelItem(1));

    struct Case {
        ClickKind kind;
        Qt::FocusReason reason;
        bool current;
        const char* what;
    };
    const Case cases[] = {
        {ClickKind::Acts, Qt::TabFocusReason, true, "Tab into a picker"},
        {ClickKind::Edits, Qt::BacktabFocusReason, true, "Shift+Tab into a tree of editable items"},
        {ClickKind::Chooses, Qt::TabFocusReason, false, "Tab into a tree whose click shows a record"},
        {ClickKind::Acts, Qt::MouseFocusReason, false, "the mouse"},
        {ClickKind::Acts, Qt::OtherFocusReason, false, "the screen's own setFocus"},
    };
    for (const Case& c : cases) {
        w.edit->setFocus(Qt::TabFocusReason);
        w.tree->clear();
        for (const char* text : {"三", "四"})
            w.tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromUtf8(text)}));
        SetClickKind(w.tree, c.kind);
        clicks = 0;
        w.tree->setFocus(c.reason);
        EXPECT_EQ(w.tree->currentItem(), c.current ? w.tree->topLevelItem(0) : nullptr) << c.what;
        EXPECT_EQ(clicks, 0) << c.what;
    }
}

// A focused button that disables itself as it acts leaves the focus on the control the clerk worked in,
// never on the next button (that would close the screen or start another action on one more Enter); with no
// such control the focus goes on to the next that is not a button. A handler that puts the focus somewhere
// itself keeps it there.
TEST(KeyboardDefaults, AButtonThatDisablesItselfLeavesTheFocusWhereTheClerkWorks)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* box = new QLineEdit(&form);
    auto* save = new QPushButton(QStringLiteral("保存"), &form);
    auto* close = new QPushButton(QStringLiteral("退出"), &form);
    auto* next = new QLineEdit(&form);
    for (QWidget* c : std::initializer_list<QWidget*>{box, save, close, next})
        layout->addWidget(c);
    QWidget* focusBy = nullptr;
    QObject::connect(save, &QPushButton::clicked, [&] {
        save->setEnabled(false);
        if (focusBy)
            focusBy->setFocus();
    });
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), save);
    QTest::keyClick(save, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), box) << "back in the box worked in";

    // A screen the clerk reached only by its buttons: the next control that is not a button.
    QWidget other;
    auto* otherLayout = new QVBoxLayout(&other);
    auto* act = new QPushButton(QStringLiteral("提交"), &other);
    auto* renew = new QPushButton(QStringLiteral("续签"), &other);
    auto* grid = new QTreeWidget(&other);
    for (QWidget* c : std::initializer_list<QWidget*>{act, renew, grid})
        otherLayout->addWidget(c);
    QObject::connect(act, &QPushButton::clicked, [act] { act->setEnabled(false); });
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    act->setFocus(Qt::TabFocusReason);
    QTest::keyClick(act, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), grid);

    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    save->setEnabled(true);
    focusBy = next;
    save->setFocus(Qt::TabFocusReason);
    QTest::keyClick(save, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), next) << "the handler's own choice";
}

// A dialog's default button is the one it names, or none: Qt would make the first button after the focus
// the default, here one of a panel not yet shown, then any button once focused, and Enter in a box would
// press it unseen. Enter on a focused button presses that button.
TEST(KeyboardDefaults, ADialogHasOnlyTheDefaultItNames)
{
    for (const bool named : {false, true}) {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* box = new QLineEdit(&dialog);
        auto* panel = new QFrame(&dialog);
        auto* choose = new QPushButton(QStringLiteral("选择"), panel);
        (new QVBoxLayout(panel))->addWidget(choose);
        auto* ok = new QPushButton(QStringLiteral("确定"), &dialog);
        for (QWidget* c : std::initializer_list<QWidget*>{box, panel, ok})
            layout->addWidget(c);
        panel->hide();
        if (named)
            ok->setDefault(true);
        QStringList pressed;
        for (QPushButton* b : {choose, ok})
            QObject::connect(b, &QPushButton::clicked, [&pressed, b] { pressed << b->text(); });
        box->setFocus();
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        panel->show();
        EXPECT_FALSE(choose->isDefault());
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(pressed, named ? QStringList{QStringLiteral("确定")} : QStringList{}) << named;
        pressed.clear();
        choose->setFocus(Qt::TabFocusReason);
        QTest::keyClick(choose, Qt::Key_Return);
        EXPECT_EQ(pressed, QStringList{QStringLiteral("选择")}) << named;
        EXPECT_EQ(choose->isDefault(), named) << "a default only where the dialog names one, the focused button then";
        pressed.clear();
        box->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(ok->isDefault(), named);
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(pressed, named ? QStringList{QStringLiteral("确定")} : QStringList{}) << named;
    }
}

// Enter and Space on a tool button press it, never a dialog's default button; Enter on a check box is
// left to the default button as Qt does.
TEST(KeyboardDefaults, KeysOnAToolButtonPressItAndNotTheDefault)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* tool = new QToolButton(&dialog);
    tool->setText(QStringLiteral("..."));
    auto* ok = new QPushButton(QStringLiteral("确定"), &dialog);
    layout->addWidget(tool);
    layout->addWidget(ok);
    ok->setDefault(true);
    int tools = 0;
    int oks = 0;
    QObject::connect(tool, &QToolButton::clicked, [&] { ++tools; });
    QObject::connect(ok, &QPushButton::clicked, [&] { ++oks; });
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    tool->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tool, Qt::Key_Return);
    QTest::keyClick(tool, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(tool, Qt::Key_Space);
    EXPECT_EQ(tools, 3);
    EXPECT_EQ(oks, 0);
    tool->setEnabled(false);
    ok->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_EQ(tools, 3);
    EXPECT_EQ(oks, 1);
}

// A dialog that a message re-activated just before it closes (a save's "成功" then accept) hands the
// activation and the focus back to the control that opened it, also where the window system would
// activate none (a dialog without a parent window here).
TEST(KeyboardDefaults, ADialogClosingRightAfterAMessageGivesTheFocusToItsOpener)
{
    Window w;
    w.button->setFocus(Qt::TabFocusReason);
    QDialog dialog;
    auto* field = new QLineEdit(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(field);
    QTimer::singleShot(0, &dialog, [&] {
        QMessageBox message(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("岗位新增成功!"),
                            QMessageBox::Ok, &dialog);
        message.setWindowModality(Qt::ApplicationModal);
        QTimer::singleShot(0, &message, [&] { message.accept(); });
        message.exec();
        dialog.activateWindow();
        dialog.accept();
    });
    dialog.exec();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &w.form);
    EXPECT_EQ(QApplication::focusWidget(), w.button);
}

TEST(KeyboardDefaults, AClickIntoATreeChoosesOnlyTheItemClicked)
{
    Window w;
    int changes = 0;
    QObject::connect(w.tree, &QTreeWidget::currentItemChanged, [&] { ++changes; });
    const QRect second = w.tree->visualItemRect(w.tree->topLevelItem(1));
    QTest::mouseClick(w.tree->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(w.tree->currentItem(), w.tree->topLevelItem(1));
    EXPECT_EQ(changes, 1);
}

// What a grid's handlers saw: each click and double-click with the cell it was on.
struct GridClicks {
    QStringList seen;
    explicit GridClicks(FlexGrid& grid)
    {
        QObject::connect(&grid, &FlexGrid::Click, [this, &grid] { seen << QStringLiteral("c%1,%2").arg(grid.MouseRow()).arg(grid.MouseCol()); });
        QObject::connect(&grid, &FlexGrid::DblClick, [this, &grid] { seen << QStringLiteral("d%1,%2").arg(grid.MouseRow()).arg(grid.MouseCol()); });
    }
};

// A grid in a dialog with a default button, three rows under its header, its current cell at (1, 1).
struct GridInDialog {
    QDialog dialog;
    FlexGrid* grid = new FlexGrid(&dialog);
    QPushButton* ok = new QPushButton(QStringLiteral("确定"), &dialog);
    int okPresses = 0;
    GridInDialog()
    {
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(grid);
        layout->addWidget(ok);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, [this] { ++okPresses; });
        grid->setCols(3);
        grid->setRows(4);
        for (int r = 1; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                grid->setTextMatrix(r, c, QStringLiteral("%1%2").arg(r).arg(c));
        grid->setRow(1);
        grid->setCol(1);
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        grid->setFocus();
    }
};

// Keys on a grid raise the handlers a mouse would, on the current cell, as the grid's click kind says:
// moving chooses only where a click only chooses; Space clicks, Enter double-clicks (click first); F2 and
// typing reach an editing grid only; Enter never falls through to the dialog's default button.
TEST(KeyRoute, GridKeysRaiseTheClicksOfTheirKind)
{
    struct Case {
        const char* what;
        ClickKind kind;
        std::vector<Qt::Key> keys;
        QStringList seen;
    };
    const std::vector<Case> cases = {
        {"a chooser follows the arrows", ClickKind::Chooses, {Qt::Key_Down, Qt::Key_Right, Qt::Key_Up}, {"c2,1", "c2,2", "c1,2"}},
        {"a chooser acts on Space and Enter", ClickKind::Chooses, {Qt::Key_Space, Qt::Key_Return}, {"c1,1", "d1,1", "c1,1", "d1,1"}},
        {"an acting grid does nothing by moving", ClickKind::Acts, {Qt::Key_Down, Qt::Key_End, Qt::Key_PageDown}, {}},
        {"an acting grid clicks on Space", ClickKind::Acts, {Qt::Key_Down, Qt::Key_Space}, {"c2,1"}},
        {"an acting grid double-clicks on Enter", ClickKind::Acts, {Qt::Key_Right, Qt::Key_Enter}, {"c1,2", "d1,2"}},
        {"F2 is no click on an acting grid", ClickKind::Acts, {Qt::Key_F2, Qt::Key_A}, {}},
        {"an editing grid opens on F2 and typing", ClickKind::Edits, {Qt::Key_Down, Qt::Key_F2, Qt::Key_A}, {"c2,1", "c2,1"}},
    };
    for (const Case& c : cases) {
        GridInDialog d;
        SetClickKind(d.grid, c.kind);
        GridClicks clicks(*d.grid);
        for (Qt::Key key : c.keys)
            QTest::keyClick(d.grid, key);
        EXPECT_EQ(clicks.seen, c.seen) << c.what;
        EXPECT_EQ(d.okPresses, 0) << c.what;
        EXPECT_TRUE(d.grid->hasClickHandler());
    }
    GridInDialog d;
    EXPECT_FALSE(d.grid->hasClickHandler());
    // Without a handler Enter is the dialog's again.
    QTest::keyClick(d.grid, Qt::Key_Return);
    EXPECT_EQ(d.okPresses, 1);
}

// On an editing grid a typed key opens the editor its click lays over the cell and lands in it, replacing
// what the cell held; Esc there gives the editor and the cell back what they held, and the grid the focus.
TEST(KeyRoute, TypingOpensACellsEditorAndEscCancelsIt)
{
    GridInDialog d;
    SetClickKind(d.grid, ClickKind::Edits);
    auto* editor = new QLineEdit(&d.dialog);
    editor->hide();
    QObject::connect(d.grid, &FlexGrid::Click, [&] {
        editor->setText(d.grid->Text());
        editor->show();
        editor->setFocus();
    });
    QObject::connect(editor, &QLineEdit::textEdited, [&](const QString& t) { d.grid->setText(t); });
    QObject::connect(editor, &QLineEdit::returnPressed, [&] {
        d.grid->setFocus();
        editor->hide();
    });
    QTest::keyClick(d.grid, Qt::Key_Down);
    QTest::keyClick(d.grid, Qt::Key_7);
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), "7");
    QTest::keyClick(editor, Qt::Key_5);
    EXPECT_EQ(d.grid->TextMatrix(2, 1), "75");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(d.grid->TextMatrix(2, 1), "21");
    EXPECT_EQ(editor->text(), "21");
    EXPECT_EQ(QApplication::focusWidget(), d.grid);
    EXPECT_TRUE(d.dialog.isVisible()) << "Esc in the editor is not the dialog's";
    // Enter commits as the screen does it.
    QTest::keyClick(d.grid, Qt::Key_F2);
    ASSERT_TRUE(editor->isVisible());
    editor->selectAll();
    QTest::keyClicks(editor, "88");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(d.grid->TextMatrix(2, 1), "88");
}

// Trees and lists: the arrows choose where a click only chooses, Space clicks (a tick box keeps it for its
// box), Enter double-clicks; an acting list waits for Space or Enter.
TEST(KeyRoute, TreeAndListKeysRaiseTheirClicks)
{
    Window w;
    QStringList seen;
    QObject::connect(w.tree, &QTreeWidget::itemClicked, [&](QTreeWidgetItem* i) { seen << "c" + i->text(0); });
    QObject::connect(w.tree, &QTreeWidget::itemDoubleClicked, [&](QTreeWidgetItem* i) { seen << "d" + i->text(0); });
    w.tree->setFocus();
    w.tree->setCurrentItem(w.tree->topLevelItem(0));
    QTest::keyClick(w.tree, Qt::Key_Down);
    QTest::keyClick(w.tree, Qt::Key_Return);
    QTest::keyClick(w.tree, Qt::Key_Up);
    EXPECT_EQ(seen, (QStringList{"c二", "c二", "d二", "c一"}));
    EXPECT_EQ(w.presses, 0);
    seen.clear();
    w.tree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    QTest::keyClick(w.tree, Qt::Key_Space);
    EXPECT_EQ(w.tree->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(seen, QStringList()) << "Space only ticks a tick box";

    auto* list = new QListWidget(&w.form);
    list->addItems({QStringLiteral("甲"), QStringLiteral("乙")});
    list->show();
    SetClickKind(list, ClickKind::Acts);
    QObject::connect(list, &QListWidget::itemClicked, [&](QListWidgetItem* i) { seen << "c" + i->text(); });
    int activated = 0;
    QObject::connect(list, &QListWidget::itemActivated, [&] { ++activated; });
    list->setFocus();
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(seen, QStringList()) << "an acting list does not act by moving";
    QTest::keyClick(list, Qt::Key_Space);
    QTest::keyClick(list, Qt::Key_Enter);
    EXPECT_EQ(seen, (QStringList{"c乙", "c乙"}));
    EXPECT_EQ(activated, 1) << "Enter still activates the item";
}

} // namespace

// A panel laid over a form: shown, it takes the focus and Tab goes round its own controls first, then on
// to the form's; Esc closes it as its close button does and the focus goes back to the button that opened it.
TEST(KeyboardDefaults, AFloatingPanelTakesTheKeysWhileShown)
{
    Window w;
    auto* panel = new QFrame(&w.form);
    auto* first = new QLineEdit(panel);
    auto* second = new QLineEdit(panel);
    auto* close = new QPushButton(QStringLiteral("取消"), panel);
    auto* layout = new QVBoxLayout(panel);
    for (QWidget* c : {static_cast<QWidget*>(first), static_cast<QWidget*>(second), static_cast<QWidget*>(close)})
        layout->addWidget(c);
    panel->hide();
    int closes = 0;
    const auto closePanel = [&] {
        ++closes;
        panel->hide();
    };
    QObject::connect(close, &QPushButton::clicked, closePanel);
    EXPECT_FALSE(TakesKeysWhileShown(panel));
    TakeKeysWhileShown(panel, closePanel);
    EXPECT_TRUE(TakesKeysWhileShown(panel));
    EXPECT_FALSE(TakesKeysWhileShown(first)) << "only the panel itself";
    QObject::connect(w.button, &QPushButton::clicked, panel, &QWidget::show);

    w.button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.button, Qt::Key_Return);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), second);
    QTest::keyClick(second, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), close);
    QTest::keyClick(close, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.tree);  // what followed the opener
    QTest::keyClick(w.tree, Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), w.button);
    // Esc from inside: the same.
    QTest::keyClick(w.button, Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(QApplication::focusWidget(), w.button);
}
