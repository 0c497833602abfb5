// frmLogin: the login, the choice of a post, the super user and the launcher's hand-over.
#include "ShellScreenTest.h"

#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/Login.h"
#include "shell/LoginThrottle.h"
#include "shell/Passwords.h"
#include "shell/screens/Screens.h"
#include "shell/screens/login_form.h"
#include "shell/MovementLog.h"
#include "shell/screens/main_window.h"

#include "platform/ConnectionString.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/SchemaLoader.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives the login form, the password and super-user checks behind it and the program start with a
// hand-over string, using a database seeded before each test. A typical test submits a name and
// password, then reads the recorded dialogs, the current-user strings, whether the main window is
// loaded and how often the program was asked to end. The current user, the default form instances,
// the settings file and the environment variables are shared by the whole process, so tests that
// loop over cases clear or restore what they changed. The constant holds the ten strings of one
// staff member in his main post, in the order the hand-over joins them.
const QStringList kZhangP1 = {QStringLiteral("1001"), QStringLiteral("张三"), QStringLiteral("D1"),
                              QStringLiteral("人事部"), QStringLiteral("P1"), QStringLiteral("人事经理"),
                              QStringLiteral("01"), QStringLiteral("职能类"), QStringLiteral("C1"),
                              QStringLiteral("管理岗")};

class LoginTest : public ShellScreenTest {
protected:
    void SetUp() override
    {
        ShellScreenTest::SetUp();
        seedStaff();
    }
    QListWidget* postList(frmLogin& login) { return login.findChild<QListWidget*>(QStringLiteral("List1")); }
    // Reads the column directly, past the password functions, so that a test can tell a plain
    // value from a hash and see whether a refused change wrote anything.
    QString storedPassword(const QString& staffNo)
    {
        return db().scalar(QStringLiteral("SELECT 帐号密码 FROM 员工档案 WHERE 工号 = ?"), {staffNo}).toString();
    }
    // Gives the connection string for the engine this run uses: SQLite needs just the file, a
    // server needs host and port joined by a colon, the user, the password and the database name.
    QString connectionOfTheTestDatabase() const
    {
        const ConnectionSettings& s = settings();
        if (s.engine == SqlEngine::SQLite)
            return BuildSqliteConnectionString(s.file);
        return BuildServerConnectionString(QStringLiteral("%1:%2").arg(s.host).arg(s.port), s.user, s.password, s.database);
    }
};

TEST_F(LoginTest, OnePostLogsInAtOnce)
{
    // With this post ended, 1002 has P3 as the one current post, so the form logs in without
    // showing a list.
    AddHolding(db(), QStringLiteral("1002"), QStringLiteral("P1"), false, QDate(2022, 5, 1));  // ended: not offered
    frmLogin login;
    submit(login, QStringLiteral("1002"), QStringLiteral("pw1002"));
    // isHidden reports the widget's own flag. isVisible would also be false for a list inside a
    // form that is not shown, and would prove nothing here.
    EXPECT_TRUE(postList(login)->isHidden());
    EXPECT_EQ(CurrentUserStrings(),
              (QStringList{QStringLiteral("1002"), QStringLiteral("李四"), QStringLiteral("D1"), QStringLiteral("人事部"),
                           QStringLiteral("P3"), QStringLiteral("文员"), QStringLiteral("01"), QStringLiteral("职能类"),
                           QStringLiteral("C1"), QStringLiteral("管理岗")}));
    EXPECT_TRUE(IsLoaded<MDIForm1>());
    EXPECT_TRUE(dialogs().messages().isEmpty());
    EXPECT_EQ(programEnds(), 0);
}

TEST_F(LoginTest, SeveralPostsAreListedAndOneIsChosen)
{
    frmLogin login;
    submit(login, QStringLiteral("1001"), QStringLiteral("pw1001"));
    QListWidget* list = postList(login);
    ASSERT_FALSE(list->isHidden());
    EXPECT_FALSE(login.findChild<QLabel*>(QStringLiteral("Label2"))->isHidden());
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("人事部 人事经理(主要)"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("财务部 会计(兼职)"));
    // The first press just offers the posts. Until one is chosen, neither the main window nor the
    // current user may exist, or the program would run without a post.
    EXPECT_FALSE(IsLoaded<MDIForm1>());
    EXPECT_TRUE(CurrentStaffNo().isEmpty());

    // The last argument is the zero-based row to choose: row 1 is the second line, 财务部 会计, which
    // is post P2.
    submit(login, QStringLiteral("1001"), QStringLiteral("pw1001"), 1);
    EXPECT_EQ(CurrentPostCode(), QStringLiteral("P2"));
    EXPECT_EQ(CurrentDeptName(), QStringLiteral("财务部"));
    EXPECT_EQ(CurrentStaffName(), QStringLiteral("张三"));
    EXPECT_TRUE(IsLoaded<MDIForm1>());
    EXPECT_FALSE(login.isVisible());
}

TEST_F(LoginTest, RefusedLoginsSayWhy)
{
    const QString wrong = QStringLiteral("用户名或密码不正确,请重新输入!");
    const QString noPost = QStringLiteral("对不起，您没有岗位，请选择系统管理员");
    // Every row expects exactly one message. A wrong name and a wrong password share the same
    // text, while the text about the missing post appears after a correct password.
    const struct {
        const char* user;
        const char* password;
        QString message;
    } cases[] = {
        {"", "pw1001", QStringLiteral("用户名不能为空!")},
        {"1001", "", QStringLiteral("密码不能为空!")},
        {"1001", "pw1002", wrong},
        {"1001", "   ", wrong},                // blanks pass the emptiness check, then match nothing
        {"1001 ", "pw1001", wrong},            // the user name goes in as typed
        {"1001' OR '1'='1", "x' OR '1'='1", wrong},
        {"' OR 1=1 --", "pw1001", wrong},
        {"1003", "pw1003", noPost},            // has left
        {"1004", "pw1004", noPost},            // only an ended holding
    };
    for (const auto& c : cases) {
        // The recorder keeps messages across forms, so it is emptied before each case; otherwise
        // the comparison with a single message would fail from the second case on.
        dialogs().clear();
        frmLogin login;
        submit(login, QString::fromUtf8(c.user), QString::fromUtf8(c.password));
        EXPECT_EQ(dialogs().messages(), QStringList{c.message}) << c.user << '/' << c.password;
        EXPECT_TRUE(CurrentStaffNo().isEmpty()) << c.user;
        EXPECT_FALSE(IsLoaded<MDIForm1>()) << c.user;
    }
    EXPECT_EQ(programEnds(), 0);
}

TEST_F(LoginTest, AnEmptyStoredPasswordNeverLogsIn)
{
    // The typed blanks shrink to an empty text when trimmed, which equals the stored empty value.
    // A plain comparison would let this login in, so an empty stored password has to be refused
    // before comparing.
    db().exec(QStringLiteral("UPDATE 员工档案 SET 帐号密码 = '' WHERE 工号 = '1002'"));
    frmLogin login;
    submit(login, QStringLiteral("1002"), QStringLiteral("  "));
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("用户名或密码不正确,请重新输入!"));
    EXPECT_FALSE(IsLoaded<MDIForm1>());
}

TEST_F(LoginTest, PasswordChecks)
{
    // Two different reasons lead to MustChange: 2001 has a value stored as plain text, and 2002
    // still has the initial password. Each is also tried with a wrong password, which must give
    // Wrong and not MustChange.
    AddEmployeeWithStoredPassword(db(), QStringLiteral("2001"), QStringLiteral("钱七"), QStringLiteral("plain1"));
    AddEmployee(db(), QStringLiteral("2002"), QStringLiteral("孙八"), InitialStaffPassword());
    const QString hash1002 = storedPassword(QStringLiteral("1002"));
    // Blanks around the password are dropped, so " pw1002 " counts as pw1002. The null character
    // in the last row is not a blank and does not end the text either, so that password stays
    // different and is Wrong.
    const struct {
        const char* user;
        QString password;
        LoginCheck expected;
    } cases[] = {
        {"1002", QStringLiteral(" pw1002 "), LoginCheck::Right},  // trimmed of blanks
        {"1002", QStringLiteral("pw1001"), LoginCheck::Wrong},
        {"1002", hash1002, LoginCheck::Wrong},                    // the hash is no password
        {"2001", QStringLiteral("plain1"), LoginCheck::MustChange},  // a legacy plain value
        {"2001", QStringLiteral("plain2"), LoginCheck::Wrong},
        {"2002", InitialStaffPassword(), LoginCheck::MustChange},
        {"2002", QStringLiteral("pw1002"), LoginCheck::Wrong},
        {"1002", QStringLiteral("pw1002") + QChar(0), LoginCheck::Wrong},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckLoginPassword(db(), QString::fromUtf8(c.user), c.password), c.expected)
            << c.user << '/' << c.password.toStdString();
    // A check writes nothing: the plain value stays until a new password is chosen.
    EXPECT_EQ(storedPassword(QStringLiteral("2001")), QStringLiteral("plain1"));
}

TEST_F(LoginTest, ANewPasswordIsCheckedThenStoredHashed)
{
    const QString initial = InitialStaffPassword();
    // Each row holds the new password, its repetition and the expected message. In the fifth row
    // one leading blank is trimmed away before the comparison with the initial password, so both
    // the repetition check passes and the initial password is recognised.
    const QString refused[][3] = {
        {QString(), QString(), QStringLiteral("新密码不能为空!")},
        {QStringLiteral("   "), QStringLiteral("   "), QStringLiteral("新密码不能为空!")},
        {QStringLiteral("abc1"), QStringLiteral("abc2"), QStringLiteral("两次输入的新密码不一致!")},
        {initial, initial, QStringLiteral("新密码不能与初始密码相同!")},
        {QStringLiteral(" ") + initial, initial, QStringLiteral("新密码不能与初始密码相同!")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
         QStringLiteral("密码中含有无效字符，请重新输入!")},
        {QStringLiteral("a\tb"), QStringLiteral("a\tb"), QStringLiteral("密码中含有无效字符，请重新输入!")},
        {QStringLiteral("a\u200Bb"), QStringLiteral("a\u200Bb"), QStringLiteral("密码中含有无效字符，请重新输入!")},
        {QStringLiteral("a\u3164b"), QStringLiteral("a\u3164b"), QStringLiteral("密码中含有无效字符，请重新输入!")},
        {QStringLiteral("ab\u2800"), QStringLiteral("ab\u2800"), QStringLiteral("密码中含有无效字符，请重新输入!")},
        {QStringLiteral("ab") + QChar(0xD83D), QStringLiteral("ab") + QChar(0xD83D),
         QStringLiteral("密码中含有无效字符，请重新输入!")},
    };
    const QString before = storedPassword(QStringLiteral("1002"));
    for (const auto& c : refused) {
        // A refusal is reported by an AppError. If the call returns normally, ADD_FAILURE records
        // that, since the catch block with its check would otherwise be skipped silently.
        try {
            ChangeLoginPassword(db(), QStringLiteral("1002"), c[0], c[1]);
            ADD_FAILURE() << c[0].toStdString();
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), c[2]) << c[0].toStdString();
        }
    }
    // Comparing once after the loop is enough: if one of the refused changes had written a value,
    // the stored text would differ from the one read before the loop.
    EXPECT_EQ(storedPassword(QStringLiteral("1002")), before);
    // The first entry has blanks around it and the repetition has none. Both are trimmed before
    // they are compared, and the trimmed text is what gets hashed, as the check without blanks
    // shows.
    ChangeLoginPassword(db(), QStringLiteral("1002"), QStringLiteral(" 新密码9 "), QStringLiteral("新密码9"));
    EXPECT_TRUE(IsPasswordHash(storedPassword(QStringLiteral("1002"))));
    EXPECT_EQ(CheckLoginPassword(db(), QStringLiteral("1002"), QStringLiteral("新密码9")), LoginCheck::Right);
    EXPECT_EQ(CheckLoginPassword(db(), QStringLiteral("1002"), QStringLiteral("pw1002")), LoginCheck::Wrong);
}

// The main window opens only after a new password is chosen; cancelling leaves everything as it was.
TEST_F(LoginTest, TheInitialOrAPlainPasswordMustBeChangedFirst)
{
    // The password is stored as plain text, so the correct entry gives MustChange and the form
    // opens the change dialog before it goes on.
    db().exec(QStringLiteral("UPDATE 员工档案 SET 帐号密码 = 'pw1002' WHERE 工号 = '1002'"));
    // Looks the dialog up again on each call, because it is a child of the login form that comes
    // and goes; the result is null when there is none.
    auto changeDialog = [](frmLogin& login) { return login.findChild<QDialog*>(QStringLiteral("PasswordChangeDialog")); };
    {
        frmLogin login;
        submit(login, QStringLiteral("1002"), QStringLiteral("pw1002"));
        QDialog* dialog = changeDialog(login);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(IsLoaded<MDIForm1>());
        EXPECT_TRUE(CurrentStaffNo().isEmpty());
        dialog->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
        // The closed dialog waits for its deferred deletion, and no event loop runs at this point.
        // The pending deletions are therefore delivered by hand, or the lookup on the next line
        // could still find the old dialog.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(changeDialog(login), nullptr);
        EXPECT_FALSE(IsLoaded<MDIForm1>());
        // Cancelling must not replace the plain value by its hash, although the correct password
        // was known at that moment.
        EXPECT_EQ(storedPassword(QStringLiteral("1002")), QStringLiteral("pw1002"));
    }
    frmLogin login;
    submit(login, QStringLiteral("1002"), QStringLiteral("pw1002"));
    QDialog* dialog = changeDialog(login);
    ASSERT_NE(dialog, nullptr);
    // Fills both fields and presses OK on the same dialog each time, so the dialog has to stay
    // open and usable after a refused entry.
    auto fill = [&](const QString& a, const QString& b) {
        dialog->findChild<QLineEdit*>(QStringLiteral("txtNewPassword"))->setText(a);
        dialog->findChild<QLineEdit*>(QStringLiteral("txtConfirmPassword"))->setText(b);
        dialog->findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
    };
    // The mismatch is refused inside the dialog. The main window stays closed and the second
    // attempt below starts from the same dialog.
    fill(QStringLiteral("new-1"), QStringLiteral("new-2"));
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("两次输入的新密码不一致!"));
    EXPECT_FALSE(IsLoaded<MDIForm1>());
    fill(QStringLiteral("new-1"), QStringLiteral("new-1"));
    // The accepted password completes the waiting login: the main window opens and P3, the one
    // current post, is taken without another press on the login form.
    EXPECT_TRUE(IsLoaded<MDIForm1>());
    EXPECT_EQ(CurrentStaffNo(), QStringLiteral("1002"));
    EXPECT_EQ(CurrentPostCode(), QStringLiteral("P3"));
    EXPECT_TRUE(IsPasswordHash(storedPassword(QStringLiteral("1002"))));
    EXPECT_EQ(CheckLoginPassword(db(), QStringLiteral("1002"), QStringLiteral("new-1")), LoginCheck::Right);
}

// Control and format characters and halves of surrogate pairs never reach a query: the connection is
// not even opened.
TEST_F(LoginTest, HiddenOrBrokenCharactersAreRefusedBeforeAnyQuery)
{
    // With settings that lead to no database, an attempt to connect would show connection messages
    // and end the program. Seeing just the message about invalid characters and no program end
    // proves that the texts were checked first.
    settingsStore().pointAtNothing();
    const QString nul(QChar(0));
    // The bad character is placed at the start, in the middle or at the end, in the name or in the
    // password. Some rows contain the super user's name or staff number, so the check must also
    // come before the super-user comparison.
    const QString cases[][2] = {
        {QStringLiteral("1001") + nul, QStringLiteral("pw1001")},
        {QStringLiteral("1001"), QStringLiteral("pw1001") + nul + QStringLiteral("x")},
        {QStringLiteral("10\n01"), QStringLiteral("pw1001")},
        {QStringLiteral("1001"), QStringLiteral("pw\r1001")},
        {QStringLiteral("hc") + nul, QStringLiteral("harbourlemon5837")},
        {QStringLiteral("10\u200B01"), QStringLiteral("pw1001")},
        {QStringLiteral("hc\u2060"), QStringLiteral("harbourlemon5837")},
        {QStringLiteral("h\u034Fc"), QStringLiteral("harbourlemon5837")},
        {QStringLiteral("超级用户\u3164"), QStringLiteral("x")},
        {QStringLiteral("\uFEFF超级用户"), QStringLiteral("x")},
        {QStringLiteral("1001"), QStringLiteral("pw\u200E1001")},
        {QStringLiteral("1001"), QStringLiteral("pw1001\u00AD")},
        {QStringLiteral("1001") + QChar(0xD800), QStringLiteral("pw1001")},
        {QStringLiteral("1001"), QChar(0xDC00) + QStringLiteral("pw1001")},
    };
    for (const auto& c : cases) {
        dialogs().clear();
        frmLogin login;
        submit(login, c[0], c[1]);
        // The whole list is compared, so a second message, such as one from a failed connection,
        // would fail the test as well.
        EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("用户名或密码中含有无效字符，请重新输入!")});
        EXPECT_FALSE(IsSuperUser());
        EXPECT_FALSE(IsLoaded<MDIForm1>());
    }
    EXPECT_EQ(programEnds(), 0);
}

// Whether the number exists, is reserved, has no hash or a plain value, or is the super user's, a try
// costs one hash verification, so that its time tells nothing.
TEST_F(LoginTest, EveryLoginTryVerifiesOneHash)
{
    AddEmployeeWithStoredPassword(db(), QStringLiteral("1005"), QStringLiteral("空密码"), QString());
    AddEmployeeWithStoredPassword(db(), QStringLiteral("2001"), QStringLiteral("钱七"), QStringLiteral("plain1"));
    // The record is written straight into the table. Its password is correct for that record, yet
    // the login must refuse the reserved number and still spend one verification.
    AddEmployee(db(), QStringLiteral("超级用户"), QStringLiteral("冒名"), QStringLiteral("pw-x"));
    const QString wrong = QStringLiteral("用户名或密码不正确,请重新输入!");
    // An empty expected message means that no dialog text was recorded: either the login succeeded
    // or the form is asking for a new password.
    const struct {
        const char* user;
        const char* password;
        QString message;
    } cases[] = {
        {"1002", "pw1001", wrong},
        {"9999", "pw1002", wrong},            // no such number
        {"1005", "  ", wrong},                // no stored password
        {"1005", "x", wrong},
        {"2001", "plain2", wrong},            // a plain stored value
        {"1002", "   ", wrong},               // blanks only
        {"超级用户", "pw-x", wrong},           // reserved
        {"ｈｃ", "harbourlemon5837", wrong},   // looks like the super user's name
        {"hc", "harbourlemon", wrong},        // the super user's name
        {"1003", "pw1003", QStringLiteral("对不起，您没有岗位，请选择系统管理员")},  // has left
        {"2001", "plain1", QString()},        // must choose a new password
        {"1002", "pw1002", QString()},
        {"hc", "harbourlemon5837", QString()},
    };
    for (const auto& c : cases) {
        dialogs().clear();
        // The counter runs on for the whole process, so the test looks at the difference. It is
        // read after the records are set up, which keeps their preparation out of the count.
        const qint64 before = PasswordVerifications();
        {
            frmLogin login;
            submit(login, QString::fromUtf8(c.user), QString::fromUtf8(c.password));
            EXPECT_EQ(dialogs().lastMessage(), c.message) << c.user << '/' << c.password;
        }
        EXPECT_EQ(PasswordVerifications() - before, 1) << c.user << '/' << c.password;
        // A successful case leaves the main window loaded. It is deleted so that the next case
        // starts without one.
        if (IsLoaded<MDIForm1>())
            delete DefaultInstance<MDIForm1>();
    }
    // A hashed super password: still one verification, right or wrong.
    settingsStore().write(QStringLiteral("[Shell]\nSuperPassword=") + HashPassword(QStringLiteral("新口令")) + u'\n');
    // The settings name no other super user, so hc still applies. The right password comes first;
    // the second round therefore also shows that a refused login does not leave the super-user
    // flag of the first one set.
    for (const char* password : {"新口令", "旧口令"}) {
        const qint64 before = PasswordVerifications();
        frmLogin login;
        submit(login, QStringLiteral("hc"), QString::fromUtf8(password));
        EXPECT_EQ(PasswordVerifications() - before, 1) << password;
        EXPECT_EQ(IsSuperUser(), QString::fromUtf8(password) == QStringLiteral("新口令"));
    }
}

TEST_F(LoginTest, TheStandInHashIsMadeLikeEveryOther)
{
    // The hash starts with a $, so field 0 is empty and fields 1 to 3 are the algorithm, the
    // version and the costs. Salt and hash follow and differ from call to call, so they are left
    // out of the comparison. Equal costs make a verification against this hash take as much work
    // as one against a stored hash.
    const QString& dummy = DummyPasswordHash();
    EXPECT_TRUE(IsPasswordHash(dummy));
    EXPECT_EQ(&DummyPasswordHash(), &dummy);  // made once
    // "$argon2id$v=19$m=...,t=...,p=...$salt$hash": the same algorithm, version and costs.
    EXPECT_EQ(dummy.section(u'$', 0, 3), HashPassword(QStringLiteral("x")).section(u'$', 0, 3));
    // The empty password must not match either, since this hash is there to use up the time of a
    // verification and not to let anybody in.
    EXPECT_FALSE(VerifyPasswordHash(dummy, QString()));
}

// Five wrong passwords in a row for one name, then each try of it waits longer; a right one ends the
// run. The wait is kept across login screens (a log-off shows a new one) and is refused with a message.
TEST_F(LoginTest, WrongPasswordsInARowMakeTheNameWait)
{
    // This variable is the throttle's clock in milliseconds. The test moves it by hand, so waits
    // of a second or two pass without sleeping and their limits can be hit exactly.
    qint64 now = 0;
    // The throttle is shared by all login forms of the process. Replacing it brings in the test
    // clock and starts without failures counted by earlier logins.
    WorkstationLoginThrottle() = LoginThrottle([&now] { return now; });
    const QString wrong = QStringLiteral("用户名或密码不正确,请重新输入!");
    // The message shows whole seconds rounded up, so a wait that is not over is never announced as
    // 0 seconds.
    auto wait = [](int seconds) { return QStringLiteral("密码错误次数过多，请%1秒后再试!").arg(seconds); };
    // Each try uses a form of its own and returns the last message, which is empty when nothing
    // was refused.
    auto tryLogin = [&](const char* user, const char* password) {
        dialogs().clear();
        frmLogin login;
        submit(login, QString::fromUtf8(user), QString::fromUtf8(password));
        return dialogs().lastMessage();
    };
    // The fifth wrong password still gets the ordinary message; the wait it starts is seen by the
    // try after it.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tryLogin("1002", "x"), wrong) << i;
    const qint64 verified = PasswordVerifications();
    // The correct password is refused as well while the wait lasts, and the unchanged verification
    // count shows that the refusal comes before the password is looked at.
    EXPECT_EQ(tryLogin("1002", "pw1002"), wait(1));
    EXPECT_EQ(PasswordVerifications(), verified);  // not even checked
    EXPECT_FALSE(IsLoaded<MDIForm1>());
    EXPECT_TRUE(CurrentStaffNo().isEmpty());
    EXPECT_EQ(tryLogin("10021", "x"), wrong);      // other names are not held up
    // 999 of the 1000 milliseconds have passed. The remaining one is rounded up, so the message
    // still says 1 second.
    now += 999;
    EXPECT_EQ(tryLogin("1002", "x"), wait(1));
    now += 1;
    // At exactly 1000 milliseconds the name may try again. This is the sixth wrong password that
    // was really checked, and it raises the wait from 1 to 2 seconds; the tries refused during the
    // wait did not add to it.
    EXPECT_EQ(tryLogin("1002", "x"), wrong);
    EXPECT_EQ(tryLogin("1002", "x"), wait(2));
    // After 1500 of 2000 milliseconds, 500 are left and are shown as 1 second. The next step of
    // 500 ends the wait exactly.
    now += 1500;
    EXPECT_EQ(tryLogin("1002", "x"), wait(1));
    now += 500;
    EXPECT_EQ(tryLogin("1002", "pw1002"), QString());
    EXPECT_TRUE(IsLoaded<MDIForm1>());
    // The main window of the successful login is removed before the next run of tries starts.
    delete DefaultInstance<MDIForm1>();
    // The successful login set the count back, so five more wrong passwords pass with the ordinary
    // message and the wait begins at 1 second again, not at 4.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tryLogin("1002", "x"), wrong) << "after the run ended " << i;
    EXPECT_EQ(tryLogin("1002", "x"), wait(1));

    // The super user's name is counted like any other.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tryLogin("hc", "x"), wrong) << i;
    // The super user's correct password is held up in the same way and does not set his flag until
    // the second is over.
    EXPECT_EQ(tryLogin("hc", "harbourlemon5837"), wait(1));
    EXPECT_FALSE(IsSuperUser());
    now += 1000;
    EXPECT_EQ(tryLogin("hc", "harbourlemon5837"), QString());
    EXPECT_TRUE(IsSuperUser());
}

TEST_F(LoginTest, SuperUserNeedsNoStaffRecord)
{
    frmLogin login;
    submit(login, QStringLiteral("hc"), QStringLiteral("harbourlemon5837"));
    EXPECT_EQ(CurrentStaffNo(), QStringLiteral("超级用户"));
    // The current user consists of ten strings. For the super user just the first, the staff
    // number, is filled; the other nine stay empty because he has neither a department nor a post.
    EXPECT_EQ(CurrentUserStrings().mid(1), QStringList(9, QString()));
    EXPECT_TRUE(IsLoaded<MDIForm1>());
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

TEST_F(LoginTest, SuperUserNameAndPasswordAreSettings)
{
    // The hash holds commas and is written as it is, unquoted.
    settingsStore().write(QStringLiteral("[Shell]\nSuperUser=zz\nSuperPassword=") + HashPassword(QStringLiteral("新口令")) +
                          u'\n');
    // Name and password must match exactly. The blank before the password in the last row makes it
    // wrong, whereas the password check for staff trims such blanks.
    const struct {
        const char* user;
        const char* password;
        bool super;
    } cases[] = {
        {"zz", "新口令", true},
        {"hc", "harbourlemon5837", false},  // the defaults no longer count
        {"zz", "harbourlemon5837", false},
        {"ZZ", "新口令", false},             // compared exactly
        {"zz", " 新口令", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSuperUserLogin(QString::fromUtf8(c.user), QString::fromUtf8(c.password)), c.super) << c.user;
}

TEST_F(LoginTest, SuperUserWithAStaffRecordOfTheSameName)
{
    // The staff record has the same name and the same password as the super user, so both logins
    // would fit. The super user must win: the current staff number is his reserved one and no post
    // is set.
    AddEmployee(db(), QStringLiteral("hc"), QStringLiteral("同名员工"), QStringLiteral("harbourlemon5837"));
    frmLogin login;
    submit(login, QStringLiteral("hc"), QStringLiteral("harbourlemon5837"));
    EXPECT_EQ(CurrentStaffNo(), QStringLiteral("超级用户"));
    EXPECT_TRUE(CurrentPostCode().isEmpty());
}

// The super user is a flag of the login: a staff record numbered like him is only a staff record, and
// cannot log in at all.
TEST_F(LoginTest, AStaffRecordNamedLikeTheSuperUserIsNoSuperUser)
{
    // The first number is the super user's staff number, the second the name he logs in with.
    // Neither may be used by a staff record, even with the record's correct password.
    for (const QString& number : {QStringLiteral("超级用户"), QStringLiteral("hc")}) {
        // Removes a record that may already carry this number, so that the insert cannot collide
        // with it.
        db().exec(QStringLiteral("DELETE FROM 员工档案 WHERE 工号 = ?"), {number});
        AddEmployee(db(), number, QStringLiteral("冒名"), QStringLiteral("pw-x"));
        dialogs().clear();
        frmLogin login;
        submit(login, number, QStringLiteral("pw-x"));
        EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("用户名或密码不正确,请重新输入!")) << number.toStdString();
        EXPECT_FALSE(IsSuperUser());
        EXPECT_FALSE(IsLoaded<MDIForm1>());
    }
    // Setting the current user's strings to the super user's number does not make him one. The
    // flag is set by UseSuperUserLogin and removed by ClearCurrentUser, independently of the
    // strings.
    SetCurrentUserStrings({SuperUserStaffNo()});
    EXPECT_FALSE(IsSuperUser());
    UseSuperUserLogin();
    EXPECT_TRUE(IsSuperUser());
    ClearCurrentUser();
    EXPECT_FALSE(IsSuperUser());
}

TEST_F(LoginTest, ReservedStaffNumbers)
{
    // The configured name takes the place of hc, so Admin is reserved now and hc is an ordinary
    // number. 超级用户 remains reserved whatever name is configured.
    settingsStore().write(QStringLiteral("[Shell]\nSuperUser=Admin\n"));
    // Numbers are compared after folding case and full-width forms and dropping blanks and
    // invisible characters. "ad min" becomes "admin" and matches Admin; the full-width form ending
    // in １ becomes "admin1" and does not. 超级用戶 has a different last character, which is not
    // folded, so it stays allowed.
    const struct {
        const char* number;
        bool reserved;
    } cases[] = {{"超级用户", true}, {" 超级 用户 ", true}, {"Admin", true}, {"admin", true}, {"ad min", true},
                 {"hc", false}, {"1001", false}, {"", false}, {"超级用户1", false},
                 // Look-alikes: full-width letters, other blanks, invisible format characters.
                 {"Ａｄｍｉｎ", true}, {"ａｄｍｉｎ", true}, {"\u00A0Admin", true}, {"超级\u3000用户", true},
                 {"\u3000超级用户\u3000", true}, {"超级\u200B用户", true}, {"Ad\u200Dmin", true},
                 {"\uFEFFAdmin", true}, {"Ad\u00ADmin", true}, {"Admin\u2060", true}, {"超\u202E级用户", true},
                 {"Ad\tmin", true}, {"\u2002Admin\u205F", true}, {"Ａｄｍｉｎ１", false}, {"超级用戶", false},
                 // Default-ignorable ones and blanks that are no spaces: the grapheme joiner, variation
                 // selectors, Hangul fillers, the braille blank.
                 {"Ad\u034Fmin", true}, {"Admin\uFE0F", true}, {"超级用户\U000E0100", true}, {"\u3164Admin", true},
                 {"Ad\u115Fmin", true}, {"超级用户\u2800", true}, {"超\u034F级用户", true}, {"\uFFA0超级用户", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsReservedStaffNumber(QString::fromUtf8(c.number)), c.reserved) << c.number;
        // The throwing function has to agree with the yes-or-no function in each row, because code
        // that saves a number and code that merely asks must not come to different answers.
        if (c.reserved) {
            EXPECT_THROW(RefuseReservedStaffNumber(QString::fromUtf8(c.number)), AppError) << c.number;
        } else {
            EXPECT_NO_THROW(RefuseReservedStaffNumber(QString::fromUtf8(c.number))) << c.number;
        }
    }
    // Nothing is left of this text once its characters are dropped, and an empty rest does not
    // count as reserved, just like the empty number above.
    EXPECT_FALSE(IsReservedStaffNumber(QStringLiteral("\u200B\u3000")));
}

// A new staff number must be one its holder can log in with: nothing invisible, nothing broken.
TEST_F(LoginTest, NewStaffNumbersWithHiddenOrBrokenCharactersAreRefused)
{
    // None of these numbers resembles a reserved one; they are refused for their characters alone.
    // The swapped halves matter because both halves are present there, yet in an order that forms
    // no character.
    const QString refused[] = {
        QStringLiteral("10\u200B01"),          // zero-width space
        QStringLiteral("1001\u200E"),          // left-to-right mark
        QStringLiteral("\uFEFF1001"),
        QStringLiteral("10\t01"),
        QStringLiteral("1001") + QChar(0),
        QStringLiteral("1001") + QChar(0xD800),             // half of a surrogate pair
        QChar(0xDC00) + QStringLiteral("1001"),
        QStringLiteral("10") + QChar(0xDC00) + QChar(0xD800) + QStringLiteral("01"),  // the halves swapped
        QStringLiteral("1001") + QString::fromUcs4(U"\U000E0041"),                   // a tag character
    };
    for (const QString& number : refused) {
        // The same function refuses reserved numbers too, so the message is compared to make sure
        // that the characters were the reason.
        try {
            RefuseReservedStaffNumber(number);
            ADD_FAILURE() << number.toStdString();
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("员工编号中含有无效字符，请重新输入!")) << number.toStdString();
        }
    }
    // 𠀀 takes two code units in UTF-16, and a correct pair is accepted. Inner and outer blanks are
    // accepted too, and hc1 or ｈｃ-01 merely begin like the super user's name, which does not
    // reserve them.
    for (const QString& number : {QStringLiteral("1001"), QStringLiteral("张三𠀀"), QStringLiteral("hc1"),
                                  QStringLiteral("ｈｃ-01"), QStringLiteral(" A 1 ")})
        EXPECT_NO_THROW(RefuseReservedStaffNumber(number)) << number.toStdString();
}

// [Shell] SuperPassword as written: no fallback to the published default when it is empty, cut by a
// reader, or unreadable.
TEST_F(LoginTest, SuperPasswordSettingEdgeCases)
{
    const QString published = QStringLiteral("harbourlemon5837");
    // The value runs to the end of the line, so ; and # belong to it and "ab" alone does not match
    // ab;cd. A pair of quotes around it is removed. A value that is empty, blank or just quotes
    // switches the super user off, and an empty SuperUser does the same even with a password
    // present.
    const struct {
        QString ini;
        QString password;
        bool super;
    } cases[] = {
        {QString(), published, true},                                        // no key: the default
        {QStringLiteral("[Shell]\nSuperUser=hc\n"), published, true},
        {QStringLiteral("[Shell]\nSuperPassword=\n"), published, false},      // present but empty: disabled
        {QStringLiteral("[Shell]\nSuperPassword=\n"), QString(), false},
        {QStringLiteral("[Shell]\nSuperPassword=   \n"), published, false},
        {QStringLiteral("[Shell]\nSuperPassword=\"\"\n"), published, false},
        {QStringLiteral("[Shell]\nSuperPassword=ab;cd\n"), QStringLiteral("ab;cd"), true},
        {QStringLiteral("[Shell]\nSuperPassword=ab;cd\n"), QStringLiteral("ab"), false},
        {QStringLiteral("[Shell]\nSuperPassword=ab;cd\n"), published, false},
        {QStringLiteral("[Shell]\nSuperPassword=ab#cd\n"), QStringLiteral("ab#cd"), true},
        {QStringLiteral("[Shell]\nSuperPassword=\"x;y\"\n"), QStringLiteral("x;y"), true},
        {QStringLiteral("[Shell]\nSuperPassword=#\n"), published, false},
        {QStringLiteral("[Shell]\nSuperUser=\nSuperPassword=") + published + u'\n', published, false},
        {QStringLiteral("[Shell]\nSuperPassword=") + HashPassword(QStringLiteral("s;#,1")) + u'\n',
         QStringLiteral("s;#,1"), true},
    };
    for (const auto& c : cases) {
        // The settings are read anew by each check, so rewriting the file is enough to begin the
        // next case.
        settingsStore().write(c.ini);
        EXPECT_EQ(IsSuperUserLogin(QStringLiteral("hc"), c.password), c.super) << c.ini.toStdString();
    }
    // A settings file that exists but cannot be read disables the super user.
    QTemporaryDir dir;
    // The path of a folder exists but cannot be read as a file. The variable applies to the whole
    // process, so the old value is kept and put back at the end of the test.
    const QByteArray old = qgetenv("HR_SETTINGS_FILE");
    qputenv("HR_SETTINGS_FILE", dir.path().toUtf8());
    EXPECT_FALSE(IsSuperUserLogin(QStringLiteral("hc"), published));
    qputenv("HR_SETTINGS_FILE", old);
}

// Hand-edited and hostile settings files: a header with a comment is a header; a line the reader cannot
// place makes the whole file unreadable, which disables the super user and is said at the login, naming
// the file and the line.
TEST_F(LoginTest, HostileSettingsFilesNeverBringTheSuperUserBack)
{
    const QByteArray published = "harbourlemon5837";
    // The line is 70 KiB long and is a comment, which shows that the length limit holds for
    // comment lines as well as for keys.
    const QByteArray longLine = "; " + QByteArray(70 * 1024, 'x') + '\n';
    const struct {
        const char* label;
        QByteArray ini;
        int badLine;  // 0: the file reads
    } cases[] = {
        {"comment after the header", "[Shell] ; \xe8\xb6\x85\xe7\xba\xa7\xe7\x94\xa8\xe6\x88\xb7\xe5\xb7\xb2\xe5\x81\x9c\xe7\x94\xa8\nSuperPassword=\n", 0},
        {"hash comment after the header", "[Shell]   # admin\nSuperPassword=\n", 0},
        {"text after the header", "[Shell] x\nSuperPassword=\n", 1},
        {"a key on the header's line", "[Shell] SuperPassword=\n", 1},
        {"an unclosed header", "[Shell\nSuperPassword=\n", 1},
        {"a byte-order mark mid-file", "[Other]\nA=1\n\xef\xbb\xbf[Shell]\nSuperPassword=\n", 3},
        {"a byte-order mark before a key", "[Shell]\n\xef\xbb\xbfSuperPassword=\n", 2},
        {"a zero-width space in a key", "[Shell]\nSuper\xe2\x80\x8bPassword=\n", 2},
        {"a key without =", "[Shell]\nSuperPassword\n", 2},
        {"an empty key", "[Shell]\n=x\nSuperPassword=\n", 2},
        {"a GBK comment", "[Shell]\nSuperPassword=\n; \xb3\xac\xbc\xb6\xd3\xc3\xbb\xa7\n", 3},
        {"a line over the limit", "[Shell]\n" + longLine + "SuperPassword=\n", 2},
        {"CR line ends", "[Shell] ; x\rSuperPassword=\r", 0},
        {"a password given again under a second header", "[Shell]\nSuperPassword=\n[Shell]\nSuperPassword=" + published + "\n", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        settingsStore().writeBytes(c.ini);
        EXPECT_FALSE(IsSuperUserLogin(QStringLiteral("hc"), QString::fromLatin1(published)));
        dialogs().clear();
        frmLogin login;
        // Load is called directly, so the message is expected as soon as the form loads, before
        // anybody presses the login button.
        login.Load(QString());
        // A readable file gives no message. The remaining checks are about the text for an
        // unreadable one, so this case ends here.
        if (c.badLine == 0) {
            EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
            continue;
        }
        ASSERT_EQ(dialogs().messages().size(), 1);
        const QString said = dialogs().lastMessage();
        EXPECT_TRUE(said.contains(settingsStore().path())) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("第%1行").arg(c.badLine))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("超级用户停用"))) << said.toStdString();
        // The message names the file and the line number but does not repeat the line itself,
        // which could be very long or contain a password.
        EXPECT_FALSE(said.contains(QStringLiteral("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx")));
        // The login refuses him too.
        dialogs().clear();
        submit(login, QStringLiteral("hc"), QString::fromLatin1(published));
        EXPECT_FALSE(IsSuperUser());
        EXPECT_FALSE(IsLoaded<MDIForm1>());
    }
}

// A workstation whose settings cannot be read never opens the embedded database in place of its server:
// it says why and ends, and no empty database appears. The super user the file may disable stays off.
TEST_F(LoginTest, AnUnreadableSettingsFileNeverFallsBackToTheEmbeddedDatabase)
{
    // The data folder is an empty temporary one, so a database file found there afterwards can
    // only have been created by this test. The log file is written there too.
    QTemporaryDir data;
    const QByteArray oldData = qgetenv("HR_DATA_DIR");
    qputenv("HR_DATA_DIR", data.path().toUtf8());
    const QByteArray oldSettings = qgetenv("HR_SETTINGS_FILE");
    const QByteArray server = "[DBConfig]\nSvr=db.example:5432\nUID=hr\nPWD=secret\nDBname=hr\n";
    const struct {
        const char* label;
        QByteArray ini;
        int badLine;        // 0: no line, the path is said
        bool behindTheFile; // named as a file in a "folder" that is this file: never reached, also by root
    } cases[] = {
        {"a GBK comment", server + "; \xb7\xfe\xce\xf1\xc6\xf7\n", 6, false},
        {"a line over the limit", server + QByteArray(70 * 1024, 'y') + "=1\n", 6, false},
        {"a key without =", "[DBConfig]\nSvr\n", 2, false},
        {"the server emptied under a second header", server + "[DBConfig]\nSvr=\n", 7, false},
        {"a user with an empty server", "[DBConfig]\nSvr=\nUID=hr\n[Shell]\nSuperPassword=\n", 2, false},
        {"a database with an ideographic blank for a server", "[DBConfig]\nSvr=\xe3\x80\x80\nDBname=hr\n", 2, false},
        {"a file the lookup cannot reach", "[DBConfig]\nSvr=db.example:5432\n[Shell]\nSuperPassword=\n", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        settingsStore().writeBytes(c.ini);
        const QString path = c.behindTheFile ? settingsStore().path() + QStringLiteral("/禾川2011.ini") : settingsStore().path();
        qputenv("HR_SETTINGS_FILE", path.toUtf8());
        dialogs().clear();
        // The error has to come out of the function that builds the connection string. If it
        // returned a string for the embedded database here, the program would go on with the wrong
        // data.
        EXPECT_THROW(SettingsConnectionString(), AppError);
        EXPECT_FALSE(IsSuperUserLogin(QStringLiteral("hc"), QStringLiteral("harbourlemon5837")));
        frmLogin login;
        login.Load(QString());
        // Loading the form already reports the file, but does not end the program flow of the
        // test; the login is pressed afterwards to see what the connection attempt does.
        ASSERT_EQ(dialogs().messages().size(), 1);
        EXPECT_TRUE(dialogs().lastMessage().contains(path));
        dialogs().clear();
        submit(login, QStringLiteral("1002"), QStringLiteral("pw1002"));
        ASSERT_FALSE(dialogs().messages().isEmpty());
        const QString said = dialogs().lastMessage();
        qputenv("HR_SETTINGS_FILE", oldSettings);
        EXPECT_TRUE(said.contains(path)) << said.toStdString();
        if (c.badLine != 0) {
            EXPECT_TRUE(said.contains(QStringLiteral("第%1行").arg(c.badLine))) << said.toStdString();
        }
        EXPECT_TRUE(said.contains(QStringLiteral("不改用本机数据库"))) << said.toStdString();
        EXPECT_FALSE(IsLoaded<MDIForm1>());
        // Opening the embedded database would create its file in the data folder, so its absence
        // shows that it was not even opened.
        EXPECT_FALSE(QFile::exists(data.path() + QStringLiteral("/yuntai.db")));
        // The path is also written to the log, where it can be found after the program has ended.
        QFile log(data.path() + QStringLiteral("/yuntai.log"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(path));
    }
    // The table has seven cases, and pressing the login in each one ends the program at least
    // once.
    EXPECT_GE(programEnds(), 7);
    qputenv("HR_DATA_DIR", oldData);
}

// A login reads only: another workstation's open write neither waits for it nor is blocked by it.
TEST_F(LoginTest, ALoginDoesNotWaitForAnotherConnectionsOpenWrite)
{
    // Were the login to wait for a lock, it would fail after a second instead of hanging the test.
    const QByteArray oldOptions = qgetenv("PGOPTIONS");
    // PostgreSQL's client library reads this variable when a connection is opened, so it must be
    // set before the login connects. The timeout is given in milliseconds, so 1000 is the one
    // second mentioned above.
    qputenv("PGOPTIONS", "-c lock_timeout=1000");
    auto other = openSecondConnection();
    // The transaction stays open during the whole login. It holds a new row and a changed name in
    // the very record that is about to log in.
    other->begin();
    other->exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 帐号密码, 员工类别) VALUES ('3001', '周九', 'x', '正式工')"));
    other->exec(QStringLiteral("UPDATE 员工档案 SET 姓名 = '李四四' WHERE 工号 = '1002'"));
    frmLogin login;
    submit(login, QStringLiteral("1002"), QStringLiteral("pw1002"));
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
    EXPECT_TRUE(IsLoaded<MDIForm1>());
    // The login reads the last committed name. 李四四 is still uncommitted at this point and must not
    // be visible.
    EXPECT_EQ(CurrentStaffName(), QStringLiteral("李四"));
    // The other workstation's save goes through afterwards.
    other->commit();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 姓名 FROM 员工档案 WHERE 工号 = '1002'")).toString(), QStringLiteral("李四四"));
    // An empty old value is treated as unset, so the variable is removed and not left behind as an
    // empty one.
    if (oldOptions.isEmpty())
        qunsetenv("PGOPTIONS");
    else
        qputenv("PGOPTIONS", oldOptions);
}

// A shared server's workstations log in with a role that may read and write, nothing more.
TEST_F(LoginTest, AReadWriteOnlyRoleLogsInAndSaves)
{
    if (TestDb::Engine() != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "roles are PostgreSQL's";
    // A plain stored password makes the login ask for a new one, so the role has to write to the
    // staff table and not just read from it.
    db().exec(QStringLiteral("UPDATE 员工档案 SET 帐号密码 = 'pw1002' WHERE 工号 = '1002'"));
    const ConnectionSettings rw = TestDb::ReadWriteSettings(settings());
    // Points the settings at the restricted role before the form exists, because the login takes
    // its connection from them.
    SettingsPointingAt store(rw);
    frmLogin login;
    submit(login, QStringLiteral("1002"), QStringLiteral("pw1002"));
    auto* dialog = login.findChild<QDialog*>(QStringLiteral("PasswordChangeDialog"));
    ASSERT_NE(dialog, nullptr) << dialogs().lastMessage().toStdString();
    // Confirms that the login really runs under the restricted role. Without this, the following
    // saves could succeed with the owner's rights and prove nothing.
    EXPECT_EQ(MainConnection().settings().user, rw.user);
    dialog->findChild<QLineEdit*>(QStringLiteral("txtNewPassword"))->setText(QStringLiteral("rw-pass"));
    dialog->findChild<QLineEdit*>(QStringLiteral("txtConfirmPassword"))->setText(QStringLiteral("rw-pass"));
    dialog->findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
    ASSERT_TRUE(IsLoaded<MDIForm1>());
    // A save of several rows with an identity column.
    LogPostMovement(MainConnection(), QStringLiteral("1002"), kMoveTakePost, QString(), QStringLiteral("P3"),
                    QDate(2026, 1, 5), QStringLiteral("1002"), GetServerDate());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 员工岗位调动信息 WHERE 工号 = '1002'")).toInt(), 1);
    EXPECT_EQ(CheckLoginPassword(db(), QStringLiteral("1002"), QStringLiteral("rw-pass")), LoginCheck::Right);
    // The same connection is refused when it tries to create a table, which shows that the role's
    // rights end at reading and writing rows.
    EXPECT_THROW(MainConnection().exec(QStringLiteral("CREATE TABLE rw_may_not (a INTEGER)")), DbError);
}

// Refused on a database behind the program, the login stays open; once the owner has upgraded the
// database, 登录 pressed again logs in.
TEST_F(LoginTest, ALoginRefusedOnADatabaseBehindLogsInOnceTheOwnerUpgradedIt)
{
    if (TestDb::Engine() != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "roles are PostgreSQL's";
    SettingsPointingAt store(TestDb::ReadWriteSettings(settings()));
    // The owner's own connection: the login replaces the main one.
    const auto owner = Database::open(settings());
    // Overwrites the recorded digest of one schema folder, so the database looks as if it came
    // from an earlier state of the program.
    owner->exec(QStringLiteral("UPDATE SchemaVersion SET Digest = ? WHERE Folder = ?"), {QStringLiteral("old"), QStringLiteral("shell")});
    frmLogin login;
    login.show();
    submit(login, QStringLiteral("1002"), QStringLiteral("pw1002"));
    ASSERT_EQ(dialogs().shown().size(), 1u) << dialogs().lastMessage().toStdString();
    EXPECT_EQ(dialogs().shown()[0].text, QStringLiteral("错误信息：") + SchemaLoader::SchemaBehindMessage());
    // A database that is behind differs from a failed connection: the program goes on and the form
    // stays visible for another try.
    EXPECT_EQ(programEnds(), 0);
    EXPECT_TRUE(login.isVisible());
    // The refused connection is dropped, so the next press has to open a new one and check the
    // schema again.
    EXPECT_FALSE(HasMainConnection());

    // The result Updated shows that the owner's run really had something to bring up to date; the
    // changed digest was noticed.
    EXPECT_EQ(SchemaLoader::UpdateSchema(*owner), SchemaLoader::SchemaChange::Updated);
    TestDb::ReadWriteSettings(settings());  // the owner's grants, as the installation notes say
    dialogs().clear();
    // The button alone is pressed, with no new entries, so the name and password typed before the
    // refusal must still be in the form.
    login.findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
    EXPECT_TRUE(dialogs().shown().empty()) << dialogs().lastMessage().toStdString();
    EXPECT_EQ(programEnds(), 0);
    EXPECT_TRUE(IsLoaded<MDIForm1>());
    EXPECT_EQ(CurrentStaffNo(), QStringLiteral("1002"));
}

TEST_F(LoginTest, AFailedConnectionEndsTheProgram)
{
    settingsStore().pointAtNothing();
    frmLogin login;
    submit(login, QStringLiteral("1001"), QStringLiteral("pw1001"));
    // Two dialogs are expected in this order: first the details of the error, then the fixed text
    // that the connection failed. After them the program ends exactly once.
    ASSERT_EQ(dialogs().shown().size(), 2u);
    EXPECT_TRUE(dialogs().shown()[0].text.startsWith(QStringLiteral("错误信息：")));
    EXPECT_EQ(dialogs().shown()[0].title, QStringLiteral("信息文本"));
    EXPECT_EQ(dialogs().shown()[1].text, QStringLiteral("数据库连接失败!"));
    EXPECT_EQ(dialogs().shown()[1].title, QStringLiteral("连接提示"));
    EXPECT_EQ(programEnds(), 1);
    EXPECT_FALSE(IsLoaded<MDIForm1>());
}

TEST_F(LoginTest, EnterMovesOnAndANewUserNameHidesThePosts)
{
    frmLogin login;
    login.show();
    // Focus and key events depend on an active window, so the test stops here if the window does
    // not become active, instead of reporting misleading focus errors later.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&login));
    auto* user = login.findChild<QLineEdit*>(QStringLiteral("TxtUser"));
    auto* password = login.findChild<QLineEdit*>(QStringLiteral("txtPassword"));
    user->setFocus();
    QTest::keyClicks(user, QStringLiteral("1001"));
    QTest::keyClick(user, Qt::Key_Return);
    EXPECT_TRUE(password->hasFocus());
    QTest::keyClicks(password, QStringLiteral("pw1001"));
    QTest::keyClick(password, Qt::Key_Return);
    // Enter in the password field moves the focus to the login button. A further key press is
    // needed to log in.
    EXPECT_TRUE(login.findChild<QWidget*>(QStringLiteral("cmdOk"))->hasFocus());
    EXPECT_TRUE(dialogs().messages().isEmpty());  // Enter does not log in by itself

    submit(login, QStringLiteral("1001"), QStringLiteral("pw1001"));
    ASSERT_FALSE(postList(login)->isHidden());
    // Returning to the user name hides the posts, since they belong to the name entered before.
    // The old name is selected as well, so typing replaces it.
    user->setFocus();
    EXPECT_TRUE(postList(login)->isHidden());
    EXPECT_EQ(user->selectedText(), QStringLiteral("1001"));
}

TEST_F(LoginTest, EnterOnThePostListChoosesThatPost)
{
    frmLogin login;
    login.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&login));
    submit(login, QStringLiteral("1001"), QStringLiteral("pw1001"));
    QListWidget* list = postList(login);
    ASSERT_FALSE(list->isHidden());
    list->setFocus();
    // Down moves from the first row, P1, to the second, P2. Return in the list then completes the
    // login with that row, without the login button.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(CurrentPostCode(), QStringLiteral("P2"));
    EXPECT_TRUE(IsLoaded<MDIForm1>());
    EXPECT_TRUE(dialogs().messages().isEmpty());
    EXPECT_FALSE(login.isVisible());
    // Every post line shows whole.
    EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0));
}

TEST_F(LoginTest, HandoverIsCheckedAgainstTheDatabase)
{
    // Two names are falsified while the staff number at index 0 and the post code at index 4 stay
    // correct. The result must equal the true strings, so the names come from the database and not
    // from the hand-over.
    QStringList claimed = kZhangP1;
    claimed[1] = QStringLiteral("假名");      // re-read from the database
    claimed[3] = QStringLiteral("假部门");
    StartProgram(claimed.join(QStringLiteral("{}")) + QStringLiteral("【】"));  // settings store connection
    EXPECT_EQ(CurrentUserStrings(), kZhangP1);
    EXPECT_TRUE(IsLoaded<MDIForm1>());
    // The login form is loaded but hidden after an accepted hand-over.
    ASSERT_TRUE(IsLoaded<frmLogin>());
    EXPECT_FALSE(DefaultInstance<frmLogin>()->isVisible());
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

TEST_F(LoginTest, HandoverWithItsOwnConnectionAndAFurtherPart)
{
    QStringList claimed = kZhangP1;
    // P2 is the second post of the same person. The other strings still describe P1, so the post
    // name 会计 must have been read for the changed code.
    claimed[4] = QStringLiteral("P2");
    // The text between the first and the second 【】 is the connection to use; the part after the
    // second one has no effect.
    StartProgram(claimed.join(QStringLiteral("{}")) + QStringLiteral("【】") + connectionOfTheTestDatabase() +
                 QStringLiteral("【】ignored"));
    EXPECT_EQ(CurrentPostCode(), QStringLiteral("P2"));
    EXPECT_EQ(CurrentPostName(), QStringLiteral("会计"));
    EXPECT_TRUE(IsLoaded<MDIForm1>());
}

TEST_F(LoginTest, RefusedHandoverShowsTheLogin)
{
    // Builds a hand-over that is correct except for the one string at the given index, so a
    // refusal can be traced to that value.
    auto with = [](int index, const QString& value) {
        QStringList s = kZhangP1;
        s[index] = value;
        return s.join(QStringLiteral("{}")) + QStringLiteral("【】");
    };
    // The last two cases are wrong in form and not in content: without 【】 the user part is not
    // closed, and nine strings are one fewer than the ten required.
    const QString cases[] = {
        QString(),                                            // no command line at all
        with(0, QStringLiteral("超级用户")),
        with(0, QStringLiteral("1003")),                      // has left
        with(0, QStringLiteral("9999")),                      // no such staff number
        with(4, QStringLiteral("P3")),                        // a post he does not hold
        with(0, QStringLiteral("1004")),                      // only an ended holding
        kZhangP1.join(QStringLiteral("{}")),                  // no 【】
        kZhangP1.mid(0, 9).join(QStringLiteral("{}")) + QStringLiteral("【】"),  // nine strings
    };
    for (const QString& commandLine : cases) {
        // An unusable hand-over is not reported. The program shows the login as on a normal start,
        // and no part of the claimed user may remain set.
        StartProgram(commandLine);
        ASSERT_TRUE(IsLoaded<frmLogin>());
        frmLogin* login = DefaultInstance<frmLogin>();
        EXPECT_TRUE(login->isVisible()) << commandLine.toStdString();
        EXPECT_EQ(login->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("V1.0版"));
        EXPECT_FALSE(IsLoaded<MDIForm1>()) << commandLine.toStdString();
        EXPECT_TRUE(CurrentStaffNo().isEmpty()) << commandLine.toStdString();
        // The default instance outlives the loop body, so it is deleted to let the next start
        // create and show a login of its own.
        delete login;
    }
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

TEST_F(LoginTest, HandoverWhoseConnectionFailsShowsTheLogin)
{
    // The user part is correct and the connection leads to a local port where no server is
    // expected, so the connection is the reason for the refusal.
    StartProgram(kZhangP1.join(QStringLiteral("{}")) + QStringLiteral("【】") +
                 BuildServerConnectionString(QStringLiteral("127.0.0.1:1"), QStringLiteral("x"), QString(), QStringLiteral("x")));
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("数据库连接失败!"));
    ASSERT_TRUE(IsLoaded<frmLogin>());
    EXPECT_TRUE(DefaultInstance<frmLogin>()->isVisible());
    EXPECT_FALSE(IsLoaded<MDIForm1>());
    // Unlike a connection that fails after pressing the login button, this one does not end the
    // program: the user can still log in by hand.
    EXPECT_EQ(programEnds(), 0);
}

} // namespace

namespace {

TEST_F(LoginTest, CancelEndsTheProgram)
{
    // Cancelling before any entry must end the program once and must not open the main window.
    frmLogin login;
    login.show();
    login.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    EXPECT_EQ(programEnds(), 1);
    EXPECT_FALSE(IsLoaded<MDIForm1>());
}

} // namespace
