// A list or picker tree dropped down by its button, driven by keys alone as a keyboard user does.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

// Enter on `opener` shows `view` with the focus in it; an arrow only moves; Esc closes it, keeps `unchanged`
// true and gives the focus back to `opener`. Enter on `opener` again shows it, `reach` makes an item current
// (by arrows or by hand), and Enter takes it as a click does: the caller then checks the outcome. The
// opener's window must be the active one.
inline void DropDownByKeys(QWidget* opener, QAbstractItemView* view, const std::function<bool()>& unchanged,
                           const std::function<void()>& reach)
{
    opener->setFocus(Qt::TabFocusReason);
    QTest::keyClick(opener, Qt::Key_Return);
    ASSERT_TRUE(view->isVisible()) << "Enter did not open it";
    EXPECT_EQ(QApplication::focusWidget(), view) << "opened without the focus";
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_TRUE(view->isVisible()) << "an arrow chose";
    EXPECT_TRUE(unchanged()) << "an arrow chose";
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible()) << "Esc left it open";
    EXPECT_TRUE(unchanged()) << "Esc chose";
    EXPECT_EQ(QApplication::focusWidget(), opener) << "Esc did not give the focus back";

    QTest::keyClick(opener, Qt::Key_Return);
    ASSERT_TRUE(view->isVisible());
    ASSERT_EQ(QApplication::focusWidget(), view);
    reach();
    QTest::keyClick(view, Qt::Key_Return);
}
