// frmLogin: the login, the choice of a post, the super user and the launcher's hand-over.
#include "ShellScreenTest.h"

#include "shell/CurrentUser.h"
#include "shell/DefaultInstance.h"
#include "shell/Login.h"
#include "shell/Passwords.h"
#include "shell/Screens.h"
#include "shell/login_form.h"
#include "shell/main_window.h"

#include "platform/ConnectionString.h"
#include "platform/Connections.h"
#include "platform/Database.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// Drives the login form and StartProgram against a seeded staff database and checks what they
// leave behind: the current-user strings, the loaded windows, the recorded dialogs and the count
// of program ends. A login goes from the typed name and password to the posts held, and the main
// window loads once one post is settled. A hand-over skips the typing but must pass the same
// database, and falls back to the login form when refused. The ten strings here, staff number
// first and post code at index 4, serve both as hand-over input and as the expected current user.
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
    // Reads the column as stored, so a test can tell a plain password from its hash.
    QString storedPassword(const QString& staffNo)
    {
        return db().scalar(QStringLiteral("SELECT 帐号密码 FROM 员工档案 WHERE 工号 = ?"), {staffNo}).toString();
    }
    // Builds the string for whichever engine the tests run on, so the hand-over with its own
    // connection is tried on SQLite and on a server alike.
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
    // If the ended holding counted, 1002 would have two posts, and the list would appear instead
    // of the main window.
    AddHolding(db(), QStringLiteral("1002"), QStringLiteral("P1"), false, QDate(2022, 5, 1));  // ended: not offered
    frmLogin login;
    submit(login, QStringLiteral("1002"), QStringLiteral("pw1002"));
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
    // With two posts the first submit only fills the list. No user is set and no main window loads
    // until a post is chosen.
    submit(login, QStringLiteral("1001"), QStringLiteral("pw1001"));
    QListWidget* list = postList(login);
    ASSERT_FALSE(list->isHidden());
    EXPECT_FALSE(login.findChild<QLabel*>(QStringLiteral("Label2"))->isHidden());
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("人事部 人事经理(主要)"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("财务部 会计(兼职)"));
    EXPECT_FALSE(IsLoaded<MDIForm1>());
    EXPECT_TRUE(CurrentStaffNo().isEmpty());

    // The last argument picks the list row: 1 is 财务部 会计, so the current post becomes P2.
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
    // The cases run from empty fields through wrong credentials to right credentials without a
    // current post. Wrong name and wrong password share one message, so the text does not tell
    // which of them failed.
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
        // Each case gets a cleared dialog record and a new form, so the comparison below proves
        // that exactly one message was shown for it.
        dialogs().clear();
        frmLogin login;
        submit(login, QString::fromUtf8(c.user), QString::fromUtf8(c.password));
        EXPECT_EQ(dialogs().messages(), QStringList{c.message}) << c.user << '/' << c.password;
        EXPECT_TRUE(CurrentStaffNo().isEmpty()) << c.user;
        EXPECT_FALSE(IsLoaded<MDIForm1>()) << c.user;
    }
    // A refused login leaves the program running for another try, unlike a failed connection,
    // which ends it.
    EXPECT_EQ(programEnds(), 0);
}

TEST_F(LoginTest, AnEmptyStoredPasswordNeverLogsIn)
{
    // The typed blanks get past the form's emptiness check and are then trimmed to nothing, which
    // would equal the empty stored value. The login must therefore refuse an empty stored password
    // outright.
    db().exec(QStringLiteral("UPDATE 员工档案 SET 帐号密码 = '' WHERE 工号 = '1002'"));
    frmLogin login;
    submit(login, QStringLiteral("1002"), QStringLiteral("  "));
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("用户名或密码不正确,请重新输入!"));
    EXPECT_FALSE(IsLoaded<MDIForm1>());
}

TEST_F(LoginTest, APlainPasswordIsReplacedByItsHashOnFirstUse)
{
    // The first successful check rewrites the stored value, so the order matters here: this call
    // compares with plain text, and the calls after it compare with the hash.
    EXPECT_TRUE(CheckLoginPassword(db(), QStringLiteral("1002"), QStringLiteral(" pw1002 ")));  // trimmed of blanks
    const QString stored = storedPassword(QStringLiteral("1002"));
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("pw1002")));
    EXPECT_TRUE(CheckLoginPassword(db(), QStringLiteral("1002"), QStringLiteral("pw1002")));
    EXPECT_FALSE(CheckLoginPassword(db(), QStringLiteral("1002"), QStringLiteral("pw1001")));
    // If a stored hash were still compared as plain text, anyone who could read the column could
    // log in by typing it.
    EXPECT_FALSE(CheckLoginPassword(db(), QStringLiteral("1002"), stored));  // the hash is no password
    EXPECT_EQ(storedPassword(QStringLiteral("1001")), QStringLiteral("pw1001"));  // others untouched
}

TEST_F(LoginTest, SuperUserNeedsNoStaffRecord)
{
    frmLogin login;
    submit(login, QStringLiteral("hc"), QStringLiteral("harbourlemon5837"));
    EXPECT_EQ(CurrentStaffNo(), QStringLiteral("超级用户"));
    // Of the ten strings only the first is set. The other nine, from the name to the last post
    // field, stay empty because no staff record is read.
    EXPECT_EQ(CurrentUserStrings().mid(1), QStringList(9, QString()));
    EXPECT_TRUE(IsLoaded<MDIForm1>());
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

TEST_F(LoginTest, SuperUserNameAndPasswordAreSettings)
{
    // The hash holds commas and is written as it is, unquoted.
    settingsStore().write(QStringLiteral("[Shell]\nSuperUser=zz\nSuperPassword=") + HashPassword(QStringLiteral("新口令")) +
                          u'\n');
    // Setting both values replaces both defaults. The last case shows that the super user's
    // password keeps its leading blank and so fails, whereas a staff password is trimmed before
    // the check.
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
    // The name and password fit the staff record and the super user alike. The result shows that
    // the super user is considered first, and that nothing from the record reaches the current
    // user.
    AddEmployee(db(), QStringLiteral("hc"), QStringLiteral("同名员工"), QStringLiteral("harbourlemon5837"));
    frmLogin login;
    submit(login, QStringLiteral("hc"), QStringLiteral("harbourlemon5837"));
    EXPECT_EQ(CurrentStaffNo(), QStringLiteral("超级用户"));
    EXPECT_TRUE(CurrentPostCode().isEmpty());
}

TEST_F(LoginTest, AFailedConnectionEndsTheProgram)
{
    // The store is broken before the form is used, so the connection fails during the login
    // itself.
    settingsStore().pointAtNothing();
    frmLogin login;
    submit(login, QStringLiteral("1001"), QStringLiteral("pw1001"));
    // This check has to stop the test when it fails, because the lines below index both dialogs.
    // The first carries the error's details, the second the fixed notice.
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
    // Keyboard focus is only dependable in an active window, so the focus checks below must wait
    // for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&login));
    auto* user = login.findChild<QLineEdit*>(QStringLiteral("TxtUser"));
    auto* password = login.findChild<QLineEdit*>(QStringLiteral("txtPassword"));
    user->setFocus();
    QTest::keyClicks(user, QStringLiteral("1001"));
    QTest::keyClick(user, Qt::Key_Return);
    EXPECT_TRUE(password->hasFocus());
    QTest::keyClicks(password, QStringLiteral("pw1001"));
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_TRUE(login.findChild<QWidget*>(QStringLiteral("cmdOk"))->hasFocus());
    EXPECT_TRUE(dialogs().messages().isEmpty());  // Enter does not log in by itself

    // The posts are listed first, so that going back to the user name has something to hide.
    // Otherwise the list could still offer the posts of the name typed before.
    submit(login, QStringLiteral("1001"), QStringLiteral("pw1001"));
    ASSERT_FALSE(postList(login)->isHidden());
    user->setFocus();
    EXPECT_TRUE(postList(login)->isHidden());
    // The old name is selected on entry, so typing replaces it.
    EXPECT_EQ(user->selectedText(), QStringLiteral("1001"));
}

TEST_F(LoginTest, HandoverIsCheckedAgainstTheDatabase)
{
    // Only the names are falsified and the codes stay valid. The hand-over is accepted, and the
    // names in the current user must come from the database.
    QStringList claimed = kZhangP1;
    claimed[1] = QStringLiteral("假名");      // re-read from the database
    claimed[3] = QStringLiteral("假部门");
    StartProgram(claimed.join(QStringLiteral("{}")) + QStringLiteral("【】"));  // settings store connection
    EXPECT_EQ(CurrentUserStrings(), kZhangP1);
    EXPECT_TRUE(IsLoaded<MDIForm1>());
    // The login form exists as the default instance but stays hidden, because an accepted
    // hand-over needs no typing.
    ASSERT_TRUE(IsLoaded<frmLogin>());
    EXPECT_FALSE(DefaultInstance<frmLogin>()->isVisible());
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

TEST_F(LoginTest, HandoverWithItsOwnConnectionAndAFurtherPart)
{
    QStringList claimed = kZhangP1;
    // Only the post code changes, and the strings around it still describe P1. The expected 会计 can
    // therefore only come from looking up P2.
    claimed[4] = QStringLiteral("P2");
    // The parts are separated by 【】: first the ten strings, then the connection string, then a
    // further part that must not disturb the hand-over.
    StartProgram(claimed.join(QStringLiteral("{}")) + QStringLiteral("【】") + connectionOfTheTestDatabase() +
                 QStringLiteral("【】ignored"));
    EXPECT_EQ(CurrentPostCode(), QStringLiteral("P2"));
    EXPECT_EQ(CurrentPostName(), QStringLiteral("会计"));
    EXPECT_TRUE(IsLoaded<MDIForm1>());
}

TEST_F(LoginTest, RefusedHandoverShowsTheLogin)
{
    // Swaps a single string of an otherwise valid hand-over, index 0 for the staff number or 4 for
    // the post code, so each refusal has one cause.
    auto with = [](int index, const QString& value) {
        QStringList s = kZhangP1;
        s[index] = value;
        return s.join(QStringLiteral("{}")) + QStringLiteral("【】");
    };
    // The super user's name is refused as well, since a hand-over carries no password that could
    // prove it.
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
        StartProgram(commandLine);
        ASSERT_TRUE(IsLoaded<frmLogin>());
        frmLogin* login = DefaultInstance<frmLogin>();
        EXPECT_TRUE(login->isVisible()) << commandLine.toStdString();
        EXPECT_EQ(login->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("V1.0版"));
        EXPECT_FALSE(IsLoaded<MDIForm1>()) << commandLine.toStdString();
        EXPECT_TRUE(CurrentStaffNo().isEmpty()) << commandLine.toStdString();
        // Without this the default instance would live on, and the next case could pass on the
        // login form left by this one.
        delete login;
    }
    // Refused hand-overs are silent, and the user simply finds the login form.
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

TEST_F(LoginTest, HandoverWhoseConnectionFailsShowsTheLogin)
{
    // The ten strings are valid, so only the connection can fail. Here the failure leads to the
    // login form and the program goes on, while the same failure during a typed login ends it.
    StartProgram(kZhangP1.join(QStringLiteral("{}")) + QStringLiteral("【】") +
                 BuildServerConnectionString(QStringLiteral("127.0.0.1:1"), QStringLiteral("x"), QString(), QStringLiteral("x")));
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("数据库连接失败!"));
    ASSERT_TRUE(IsLoaded<frmLogin>());
    EXPECT_TRUE(DefaultInstance<frmLogin>()->isVisible());
    EXPECT_FALSE(IsLoaded<MDIForm1>());
    EXPECT_EQ(programEnds(), 0);
}

} // namespace

namespace {

// The cancel button is pressed on a shown form without anything typed, and must end the program
// exactly once without loading the main window.
TEST_F(LoginTest, CancelEndsTheProgram)
{
    frmLogin login;
    login.show();
    login.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    EXPECT_EQ(programEnds(), 1);
    EXPECT_FALSE(IsLoaded<MDIForm1>());
}

} // namespace
