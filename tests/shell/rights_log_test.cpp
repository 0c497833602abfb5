// The rights service on 专项审核权限表 and the menu grants, and the post-movement log.
#include "ShellTestData.h"

#include "shell/ClerkUser.h"
#include "shell/CurrentUser.h"
#include "shell/MovementLog.h"
#include "shell/Rights.h"

#include "platform/Connections.h"
#include "platform/Database.h"
#include "support/DbFixture.h"
#include "support/UserSwitch.h"

#include <QFile>

namespace {

// Checks who may do what and what is recorded about post changes. Rights are rows of kind,
// department and post, looked up by the pair or by either code alone, and the current-user
// variants add the super user, who needs no row. Menu grants are read per post. The second fixture
// covers the movement log, whose rows are written inside the caller's transaction with the clerk
// and time handed in. The current user is state shared by the whole process, so both fixtures
// clear it after each test.
class RightsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        ClearCurrentUser();
        SetHrAuditRight(false);
    }
    void TearDown() override
    {
        ClearCurrentUser();
        SetHrAuditRight(false);
        DbTest::TearDown();
    }
};

TEST_F(RightsTest, LookupsByPostDepartmentAndPostCode)
{
    AddSpecialRight(db(), kRightHr, QStringLiteral("D1"), QStringLiteral("P1"));
    AddSpecialRight(db(), kRightScheduling, QStringLiteral("D2"), QStringLiteral("P2"));
    AddSpecialRight(db(), kRightTeamMembers, QStringLiteral("D2"), QStringLiteral("P3"));
    // The three lookups differ in which codes must match. The D1 and P1 row for 人事 gives D1 with
    // P3 only the department answer, and D2 with P1 only the post-code answer. The kind with a
    // trailing quote must simply match nothing and not break the statement.
    const struct {
        QString kind, dept, post;
        bool byPost, byDept, byPostCode;
    } cases[] = {
        {kRightHr, "D1", "P1", true, true, true},
        {kRightHr, "D1", "P3", false, true, false},        // another post of the department
        {kRightHr, "D2", "P1", false, false, true},        // the post code in another department
        {kRightScheduling, "D1", "P1", false, false, false},
        {kRightScheduling, "D2", "P2", true, true, true},
        {kRightTeamMembers, "D1", "P3", false, false, true},
        {QStringLiteral("人事'"), "D1", "P1", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PostHasRight(db(), c.kind, c.dept, c.post), c.byPost) << c.kind.toStdString() << c.dept.toStdString();
        EXPECT_EQ(DepartmentHasRight(db(), c.kind, c.dept), c.byDept) << c.kind.toStdString() << c.dept.toStdString();
        EXPECT_EQ(PostCodeHasRight(db(), c.kind, c.post), c.byPostCode) << c.kind.toStdString() << c.post.toStdString();
    }
    // The other two kinds also have a row each, so a size of 1 shows that the list is filtered by
    // kind.
    const auto team = RightsOfKind(db(), kRightTeamMembers);
    ASSERT_EQ(team.size(), 1u);
    EXPECT_EQ(team[0].deptCode, QStringLiteral("D2"));
    EXPECT_EQ(team[0].postCode, QStringLiteral("P3"));
}

TEST_F(RightsTest, SuperUserHoldsEveryRightOnAnEmptyDatabase)
{
    const QString kinds[] = {kRightHr, kRightHrSubDepartments, kRightScheduling,
                             kRightTeamMembers, kRightPayrollManagement, kRightPayout};
    // Nobody has a row: a plain user holds nothing, the super user everything, through the current-user lookups.
    ChangeCurrentUser({.staffNo = QStringLiteral("1001")});
    for (const QString& kind : kinds) {
        EXPECT_FALSE(CurrentPostHasRight(db(), kind)) << kind.toStdString();
        EXPECT_FALSE(CurrentDepartmentHasRight(db(), kind)) << kind.toStdString();
        EXPECT_FALSE(CurrentPostCodeHasRight(db(), kind)) << kind.toStdString();
    }
    UseSuperUserLogin();
    for (const QString& kind : kinds) {
        EXPECT_TRUE(CurrentPostHasRight(db(), kind)) << kind.toStdString();
        EXPECT_TRUE(CurrentDepartmentHasRight(db(), kind)) << kind.toStdString();
        EXPECT_TRUE(CurrentPostCodeHasRight(db(), kind)) << kind.toStdString();
        EXPECT_NO_THROW(RequireCurrentPostRight(db(), kind, QStringLiteral("无权")));
    }
    // The HR audit right honours the super user too, although his department and post codes are
    // empty.
    EXPECT_TRUE(LoadHrAuditRight(db(), CurrentClerkUser()));
}

TEST_F(RightsTest, TheExampleGrantScriptGivesAPostItsMenuAndRights)
{
    QFile file(QStringLiteral(HR_SCRIPTS_DIR "/grant-example.sql"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList statements;
    QString current;
    // Splits the script by lines: comment lines are dropped, and a line ending in a semicolon
    // closes a statement, whose semicolon is then cut off. A comment written after a semicolon on
    // the same line would join two statements, and a last statement without a semicolon would
    // never run.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.trimmed().startsWith(QStringLiteral("--")))
            continue;
        current += line + u'\n';
        if (line.trimmed().endsWith(u';')) {
            statements << current.trimmed().chopped(1);
            current.clear();
        }
    }
    ASSERT_FALSE(statements.isEmpty());
    // It runs on both engines, and again without doubling what it granted.
    db().execBatch(statements);
    // The second run must neither fail nor add rows. The counts of 12 enabled forms and one 人事 row
    // below would show any doubling.
    db().execBatch(statements);
    const std::vector<MenuGrant> grants = LoadMenuGrants(db(), QStringLiteral("0001"));
    QStringList enabled;
    for (const MenuGrant& g : grants)
        if (g.enabled)
            enabled << g.formName;
    EXPECT_EQ(enabled.size(), 12);
    EXPECT_TRUE(enabled.contains(QStringLiteral("芸台")));
    EXPECT_TRUE(enabled.contains(QStringLiteral("员工档案信息")));
    EXPECT_TRUE(PostHasRight(db(), kRightHr, QStringLiteral("01"), QStringLiteral("0001")));
    EXPECT_EQ(RightsOfKind(db(), kRightHr).size(), 1u);
}

TEST_F(RightsTest, HrAuditRightOfTheChosenPost)
{
    AddSpecialRight(db(), kRightHr, QStringLiteral("D1"), QStringLiteral("P1"));
    // The same grant is entered twice on purpose: the right is held if at least one row exists,
    // not only if exactly one does.
    AddSpecialRight(db(), kRightHr, QStringLiteral("D1"), QStringLiteral("P1"));
    AddSpecialRight(db(), kRightScheduling, QStringLiteral("D2"), QStringLiteral("P2"));
    const struct {
        const char* dept;
        const char* post;
        bool held;
    } cases[] = {
        {"D1", "P1", true},   // two rows
        {"D1", "P3", false},  // same department, another post
        {"D2", "P2", false},  // another kind
        {"", "", false},      // the super user's empty codes
    };
    for (const auto& c : cases) {
        const ClerkUser clerk{.deptCode = QString::fromLatin1(c.dept), .postCode = QString::fromLatin1(c.post), .staffNo = {}};
        EXPECT_EQ(LoadHrAuditRight(db(), clerk), c.held) << c.dept << c.post;
        // The same codes are set as the current user, so the clerk-based and the current-user
        // lookup must agree in each case.
        ChangeCurrentUser({.deptCode = clerk.deptCode, .postCode = clerk.postCode});
        EXPECT_EQ(CurrentPostHasRight(db(), kRightHr), c.held) << c.dept << c.post;
    }
    // A '人事' row with empty codes is found for a clerk without codes.
    AddSpecialRight(db(), kRightHr, QStringLiteral(""), QStringLiteral(""));
    // The empty codes that were refused in the loop now succeed because a matching row exists.
    // Empty codes are thus compared like others, and such a row grants the right to whoever has no
    // codes.
    EXPECT_TRUE(LoadHrAuditRight(db(), ClerkUser{}));
}

TEST_F(RightsTest, WritersRequireTheirRight)
{
    AddSpecialRight(db(), kRightPayout, QStringLiteral("D2"), QStringLiteral("P2"));
    ChangeCurrentUser({.deptCode = QStringLiteral("D2"), .postCode = QStringLiteral("P2")});
    EXPECT_NO_THROW(RequireCurrentPostRight(db(), kRightPayout, QStringLiteral("无权支付")));
    // P1 has no payout row in any department, so the check must throw for this user.
    ChangeCurrentUser({.postCode = QStringLiteral("P1")});
    // The exception is caught by hand because its text matters too: the caller's own wording must
    // come through unchanged.
    try {
        RequireCurrentPostRight(db(), kRightPayout, QStringLiteral("无权支付"));
        ADD_FAILURE() << "no right, no payout";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("无权支付"));
    }
}

// P1 has the form 员工档案信息 enabled through G1 and disabled through G2. With the enabling rows last,
// a caller that applies the rows in order ends with the form enabled, so one enabling grant
// outweighs the disabling ones.
TEST_F(RightsTest, MenuGrantsOfThePostEnablingRowsLast)
{
    AddMenuGrant(db(), QStringLiteral("G1"), QStringLiteral("P1"), QStringLiteral("员工档案信息"), 1);
    AddMenuGrant(db(), QStringLiteral("G2"), QStringLiteral("P1"), QStringLiteral("员工档案信息"), 0);
    AddMenuGrant(db(), QStringLiteral("G2"), QStringLiteral("P1"), QStringLiteral("注销"), 0);
    AddMenuGrant(db(), QStringLiteral("G3"), QStringLiteral("P1"), QStringLiteral("工资单"), 1, 0);  // not granted
    AddMenuGrant(db(), QStringLiteral("G4"), QStringLiteral("P2"), QStringLiteral("考勤表"), 1);    // another post
    const auto grants = LoadMenuGrants(db(), QStringLiteral("P1"));
    // Three of the five rows remain: the ungranted one of G3 and the one for P2 drop out.
    ASSERT_EQ(grants.size(), 3u);
    EXPECT_FALSE(grants[0].enabled);
    EXPECT_FALSE(grants[1].enabled);
    EXPECT_EQ(grants[2].formName, QStringLiteral("员工档案信息"));
    EXPECT_TRUE(grants[2].enabled);
    EXPECT_TRUE(LoadMenuGrants(db(), QStringLiteral("P9")).empty());
}

class MovementLogTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The super user is logged in so that the login differs from the clerk number 7001 passed
        // to the log. A log that took the clerk from the login would be noticed.
        UseSuperUserLogin();
    }
    // The server's time the screen read for the action.
    static QDateTime now() { return QDateTime(QDate(2024, 5, 6), QTime(9, 30)); }
    void TearDown() override
    {
        ClearCurrentUser();
        DbTest::TearDown();
    }
    // Ordering by ID returns the rows as they were written, so row i belongs to case i.
    std::vector<SqlRow> logRows()
    {
        return db().rows(QStringLiteral("SELECT 工号, 类别, 原岗位, 新岗位, 日期, UpdateDate, CzyDH FROM 员工岗位调动信息 ORDER BY ID"));
    }
};

TEST_F(MovementLogTest, EachKindStoresItsPostsAndDate)
{
    // An empty code means that this side of the movement has no post: taking a post has no former
    // one, and leaving has no new one.
    const struct {
        QString kind;
        const char* former;
        const char* taken;
    } cases[] = {
        {kMoveTakePost, "", "P1"},
        {kMoveTakePartTimePost, "", "P2"},
        {kMoveTransfer, "P1", "P3"},
        {kMoveChangeMainPost, "P3", "P2"},
        {kMoveLeavePost, "P2", ""},
        {kMoveLeavePartTimePost, "P3", ""},
    };
    // The date is advanced inside the call, before it is stored, so the first row gets 1 March
    // 2024 and the sixth 6 March. A different day for each row exposes mixed-up dates.
    QDate date(2024, 2, 29);
    for (const auto& c : cases)
        LogPostMovement(db(), QStringLiteral("1001"), c.kind, QString::fromLatin1(c.former), QString::fromLatin1(c.taken),
                        date = date.addDays(1), QStringLiteral("7001"), now());
    const auto rows = logRows();
    ASSERT_EQ(rows.size(), std::size(cases));
    // Set back to the starting day, because the loop below repeats the same steps of one day
    // inside its date check.
    date = QDate(2024, 2, 29);
    for (size_t i = 0; i < rows.size(); ++i) {
        const SqlRow& r = rows[i];
        EXPECT_EQ(r.text(u"类别"), cases[i].kind);
        // An empty code must be stored as NULL and not as an empty text. The text checks below
        // read that NULL back as empty, so they could not tell the two apart.
        EXPECT_EQ(r.isNull(u"原岗位"), *cases[i].former == 0) << i;
        EXPECT_EQ(r.isNull(u"新岗位"), *cases[i].taken == 0) << i;
        EXPECT_EQ(r.text(u"原岗位"), QString::fromLatin1(cases[i].former));
        EXPECT_EQ(r.text(u"新岗位"), QString::fromLatin1(cases[i].taken));
        EXPECT_EQ(r.date(u"日期"), date = date.addDays(1));
        EXPECT_EQ(r.dateTime(u"UpdateDate"), now()) << "the time handed in";
        EXPECT_EQ(r.text(u"CzyDH"), QStringLiteral("7001")) << "the clerk handed in, not the login";
    }
}

TEST_F(MovementLogTest, ValuesAreStoredAsTheyAre)
{
    // Quotes and blanks are data, never statement text; a post code of blanks is not empty.
    LogPostMovement(db(), QStringLiteral("O'Neil"), kMoveTransfer, QStringLiteral(" "), QStringLiteral("P'1"),
                    QDate(2024, 1, 2), QStringLiteral("7001"), now());
    const auto rows = logRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(u"工号"), QStringLiteral("O'Neil"));
    // A single blank is a value, so it must not be turned into NULL as an empty code is.
    EXPECT_FALSE(rows[0].isNull(u"原岗位"));
    EXPECT_EQ(rows[0].text(u"原岗位"), QStringLiteral(" "));
    EXPECT_EQ(rows[0].text(u"新岗位"), QStringLiteral("P'1"));
}

TEST_F(MovementLogTest, BelongsToTheCallersTransaction)
{
    {
        // The transaction leaves this block without a commit and is rolled back. The log row
        // disappears with it, which shows that LogPostMovement does not commit on its own.
        Transaction t(db());
        LogPostMovement(db(), QStringLiteral("1001"), kMoveTakePost, QString(), QStringLiteral("P1"), QDate(2024, 1, 2), QStringLiteral("7001"), now());
        // the holding change fails after the log row was written: nothing of the movement stays
    }
    EXPECT_TRUE(logRows().empty());

    // The same call with a commit keeps its row, so the empty log above was due to the rollback
    // and not to a failed write.
    Transaction t(db());
    LogPostMovement(db(), QStringLiteral("1001"), kMoveTakePost, QString(), QStringLiteral("P1"), QDate(2024, 1, 2), QStringLiteral("7001"), now());
    t.commit();
    EXPECT_EQ(logRows().size(), 1u);
}

TEST_F(MovementLogTest, RefusesUnknownKindsAndMissingDates)
{
    // A kind outside the known ones is refused with an exception, so a mistyped kind cannot enter
    // the log.
    EXPECT_THROW(LogPostMovement(db(), QStringLiteral("1001"), QStringLiteral("调动"), QString(), QStringLiteral("P1"),
                                 QDate(2024, 1, 2), QStringLiteral("7001"), now()),
                 AppError);
    // A default QDate is invalid. It must be refused and not stored as a movement without a date.
    EXPECT_THROW(LogPostMovement(db(), QStringLiteral("1001"), kMoveTakePost, QString(), QStringLiteral("P1"), QDate(), QStringLiteral("7001"), now()),
                 AppError);
    // Both refusals leave the log empty, so no partial row stays behind.
    EXPECT_TRUE(logRows().empty());
}

} // namespace
