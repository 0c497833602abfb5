// Every screen of the program registered and the super user logged in; the main window and what it left
// behind are gone after each test.
#pragma once

#include "support/DbFixture.h"

#include "Screens.h"
#include "shell/CurrentUser.h"
#include "shell/DefaultInstance.h"
#include "shell/screens/Screens.h"
#include "shell/screens/main_window.h"

#include <QApplication>
#include <QCoreApplication>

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
};
