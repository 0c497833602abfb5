/*
 * Sets up and clears the state the screen tests share, seeds staff into the test database, and
 * drives the login screen through its own widgets. SetUp and TearDown reset the same program-wide
 * values, so no test inherits a user, an audit right or a throttle state from the one before.
 * submit works on a login already at hand. answerNextLogin queues the same work for a login that
 * will open modally, so it has to be called before the code that opens it.
 */
#include "ShellScreenTest.h"

#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/LoginThrottle.h"
#include "shell/screens/Screens.h"
#include "shell/screens/login_form.h"
#include "shell/screens/main_window.h"

#include "platform/Connections.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

void ShellScreenTest::SetUp()
{
    DbTest::SetUp();
    SeedOrganisation(db());
    settings_ = std::make_unique<SettingsPointingAt>(settings());
    // The handler captures this fixture, so TearDown must remove it before the fixture is
    // destroyed.
    SetEndProgramHandlerForTests([this] { ++ends_; });
    ClearCurrentUser();
    SetHrAuditRight(false);
    WorkstationLoginThrottle() = LoginThrottle();
}

void ShellScreenTest::TearDown()
{
    // Windows go first, while the settings store and the database still exist.
    if (IsLoaded<MDIForm1>())
        delete DefaultInstance<MDIForm1>();
    if (IsLoaded<frmLogin>())
        delete DefaultInstance<frmLogin>();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetMainWindowArea(nullptr);
    SetEndProgramHandlerForTests(nullptr);
    ClearCurrentUser();
    SetHrAuditRight(false);
    WorkstationLoginThrottle() = LoginThrottle();
    settings_.reset();
    DbTest::TearDown();
}

void ShellScreenTest::seedStaff()
{
    AddEmployee(db(), QStringLiteral("1001"), QStringLiteral("张三"), QStringLiteral("pw1001"));
    AddEmployee(db(), QStringLiteral("1002"), QStringLiteral("李四"), QStringLiteral("pw1002"));
    AddEmployee(db(), QStringLiteral("1003"), QStringLiteral("王五"), QStringLiteral("pw1003"), QDate(2023, 6, 30));
    AddEmployee(db(), QStringLiteral("1004"), QStringLiteral("赵六"), QStringLiteral("pw1004"));
    AddHolding(db(), QStringLiteral("1001"), QStringLiteral("P1"), true);
    AddHolding(db(), QStringLiteral("1001"), QStringLiteral("P2"), false);
    AddHolding(db(), QStringLiteral("1002"), QStringLiteral("P3"), true);
    AddHolding(db(), QStringLiteral("1003"), QStringLiteral("P2"), true, QDate(2023, 6, 30));
    AddHolding(db(), QStringLiteral("1004"), QStringLiteral("P2"), true, QDate(2022, 1, 31));
}

void ShellScreenTest::submit(frmLogin& login, const QString& user, const QString& password, int postRow)
{
    login.findChild<QLineEdit*>(QStringLiteral("TxtUser"))->setText(user);
    login.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(password);
    login.findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
    auto* list = login.findChild<QListWidget*>(QStringLiteral("List1"));
    // isHidden is false for a child that was not hidden itself, even when the login has not been
    // shown yet; isVisible would be false there and skip the post step.
    if (postRow < 0 || list->isHidden())
        return;
    if (!login.isVisible())
        login.show();
    // Item rectangles and click positions are only dependable once the window is laid out and on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    list->scrollToItem(list->item(postRow));
    const QPoint at = list->visualItemRect(list->item(postRow)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

void ShellScreenTest::answerNextLogin(const QString& user, const QString& password, int postRow)
{
    // The zero timer fires in the next event loop, after this call has returned, so the strings
    // are captured by copy.
    QTimer::singleShot(0, [user, password, postRow] {
        auto* login = dynamic_cast<frmLogin*>(QApplication::activeModalWidget());
        if (!login) {
            ADD_FAILURE() << "no modal login";
            return;
        }
        submit(*login, user, password, postRow);
        // A login left open, say after a refused password, would keep its modal loop running and
        // the test would never go on.
        if (login->isVisible())
            login->reject();
    });
}
