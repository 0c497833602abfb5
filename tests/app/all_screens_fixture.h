// Every screen of the program registered and the super user logged in; the main window and what it left
// behind are gone after each test.
#pragma once

#include "support/DbFixture.h"

#include "Screens.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Screens.h"
#include "shell/screens/main_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

class AllScreensTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        RegisterShellScreens();
        RegisterAllScreens();
        UseSuperUserLogin();
    }
    void TearDown() override
    {
        delete DefaultInstance<MDIForm1>();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
        DbTest::TearDown();
    }

    // The main window shown at the size given; a dialog a screen opens on its own is closed.
    MDIForm1* showMainWindow(QSize size)
    {
        MDIForm1* main = DefaultInstance<MDIForm1>();
        main->resize(size);
        main->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main));
        closer_.setInterval(50);
        QObject::connect(&closer_, &QTimer::timeout, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                d->reject();
        });
        closer_.start();
        return main;
    }
    // The windows a screen opened: its child window and any window of its own.
    static QList<QWidget*> openWindows(MDIForm1* main)
    {
        QList<QWidget*> out;
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
            out << sub;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != main && w->isVisible())
                out << w;
        return out;
    }
    // Closes what a screen opened, before the next one opens.
    static void closeOpened(MDIForm1* main)
    {
        main->mdiArea()->closeAllSubWindows();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != main && w->isVisible())
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

private:
    QTimer closer_;
};
