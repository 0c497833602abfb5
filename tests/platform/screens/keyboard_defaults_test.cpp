// What the keyboard does on every window, made through the application object as the program runs it.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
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

TEST(KeyboardDefaults, ATreeReachedByTabShowsItsFirstItemCurrent)
{
    Window w;
    w.button->setFocus();
    QTest::keyClick(w.button, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.tree);
    EXPECT_EQ(w.tree->currentItem(), w.tree->topLevelItem(0));
    EXPECT_TRUE(w.tree->topLevelItem(0)->isSelected());
    // The first Down moves on from there.
    QTest::keyClick(w.tree, Qt::Key_Down);
    EXPECT_EQ(w.tree->currentItem(), w.tree->topLevelItem(1));
    // A current item stays as it is when the focus comes back.
    w.edit->setFocus(Qt::TabFocusReason);
    w.tree->setFocus(Qt::BacktabFocusReason);
    EXPECT_EQ(w.tree->currentItem(), w.tree->topLevelItem(1));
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

} // namespace
