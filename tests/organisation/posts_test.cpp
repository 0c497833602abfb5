// Posts: lists and counts, code allocation, quota, the one head post, changes, deletion and closing.
#include "OrgFixture.h"

#include "organisation/Posts.h"
#include "shell/CurrentUser.h"
#include "support/UserSwitch.h"
#include "shell/ClerkUser.h"

#include <QSet>

namespace {

// Adds, changes, deletes, closes and lists posts, and checks the returned codes and records as
// well as the rows left in the tables. SetUp seeds one department, D1, and the category rows that
// the lists join to, after the base SetUp has run. Tests reach a starting state either through the
// service itself or by writing columns directly, as with old serials or closed posts. Refusals are
// expected as AppError, and several tests then confirm that the tables are unchanged.
class PostsTest : public OrgTest {
protected:
    void SetUp() override
    {
        OrgTest::SetUp();
        ChangeCurrentUser({.staffNo = QStringLiteral("T001")});
        deptCategory(QStringLiteral("01"), QStringLiteral("职能部门"));
        postCategory(QStringLiteral("01"), QStringLiteral("管理类"), QStringLiteral("管理职责"));
        dept(QStringLiteral("D1"));
    }

    static PostInput input(const QString& dept = QStringLiteral("D1"), bool head = false)
    {
        // The fields are filled by position, so swapping two text fields of PostInput would still
        // compile and would put the values in the wrong columns.
        return PostInput{dept, QStringLiteral("01"), QStringLiteral("文员"), QStringLiteral("打字"), QDate(2024, 1, 1),
                         QString(), head, QStringLiteral("操作层")};
    }

    void setQuota(const QVariant& quota)
    {
        // A null QVariant stores NULL, which is how a department without a quota is set up.
        db().exec(QStringLiteral("UPDATE 职能部门new SET 编制人数 = ? WHERE 职能部门编号 = 'D1'"), {quota});
    }

    void closed(const QString& code)
    {
        // This sets the end date alone; unlike ClosePost it ends no holding, frees no holder and
        // writes no log row.
        db().exec(QStringLiteral("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = ?"), {at(2023, 1, 1), code});
    }

    // A batch of one returns one code, so front() is that post's code; a refusal arrives as an
    // exception before front() is reached.
    QString addOne(const PostInput& in) { return AddPosts(db(), in, 1, stamp()).front(); }

    // The post as a screen opens it; a code that names none opens an empty record of that code.
    PostRecord opened(const QString& code)
    {
        // The empty record lets a test pass an unknown code on to UpdatePost, so that the refusal
        // is the service's own and not a failed load.
        if (const auto p = LoadPost(db(), code))
            return *p;
        PostRecord none;
        none.code = code;
        return none;
    }
};

TEST_F(PostsTest, CodesAreTheLargestSerialPlusOneSkippingCodesInUse)
{
    EXPECT_EQ(addOne(input()), QStringLiteral("0001"));
    // An older row holds "0007" while the largest serial is 6.
    db().exec(QStringLiteral("UPDATE 岗位信息new SET 流水号 = 6 WHERE 岗位代号 = '0001'"));
    // Code and serial are set apart on purpose: the code is 0007 but the serial below becomes 3,
    // so the largest serial in the table stays 6.
    post(QStringLiteral("0007"), QStringLiteral("D1"));
    db().exec(QStringLiteral("UPDATE 岗位信息new SET 流水号 = 3 WHERE 岗位代号 = '0007'"));
    // The largest serial 6 gives 7, but 0007 is taken, so the next number, 8, is used.
    EXPECT_EQ(addOne(input()), QStringLiteral("0008"));
    // The stored serial follows the code that was handed out, 8, and not the skipped 7.
    EXPECT_EQ(count(QStringLiteral("SELECT 流水号 FROM 岗位信息new WHERE 岗位代号 = '0008'")), 8);
    // A closed post keeps its code; a deleted one frees it.
    closed(QStringLiteral("0008"));
    // The closed row still holds serial 8, so the next code is 0009.
    EXPECT_EQ(addOne(input()), QStringLiteral("0009"));
    // Deleting removes the row with serial 9; the largest falls back to 8 and 0009 is given out
    // again.
    DeletePost(db(), QStringLiteral("0009"));
    EXPECT_EQ(addOne(input()), QStringLiteral("0009"));
    // Codes are padded to four digits, as in 0001, but a longer number is not cut.
    EXPECT_EQ(PostCodeOf(12345), QStringLiteral("12345"));
}

TEST_F(PostsTest, TheQuotaCountsOpenPostsAndIsAlwaysApplied)
{
    struct Case {
        const char* what;
        QVariant quota;
        int open;
        int closedPosts;
        int requested;
        bool accepted;
    };
    // Room is the quota less the open posts, and a request is taken whole or not at all. With
    // quota 10 and 8 open, 2 fit and 5 do not; with quota 2 and three closed posts, room is still
    // 2, so 3 are refused. A NULL quota sets no limit, so 4 more are accepted beside 30.
    const Case cases[] = {
        {"room for two, two asked", 10, 8, 0, 2, true},
        {"room for two, five asked", 10, 8, 0, 5, false},
        {"full", 8, 8, 0, 1, false},
        {"more open posts than the quota", 5, 6, 0, 1, false},
        {"all posts closed still counts the quota", 2, 0, 3, 3, false},
        {"all posts closed, within the quota", 2, 0, 3, 2, true},
        {"no quota", QVariant(), 30, 0, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The posts of the previous case would count against this one's quota, so the table is
        // emptied first.
        db().exec(QStringLiteral("DELETE FROM 岗位信息new"));
        setQuota(c.quota);
        for (int i = 0; i < c.open + c.closedPosts; ++i) {
            const QString code = PostCodeOf(100 + i);
            post(code, QStringLiteral("D1"));
            // The first c.open posts stay open and the rest are closed, so open 0 with closedPosts
            // 3 closes all three.
            if (i >= c.open)
                closed(code);
        }
        if (c.accepted) {
            EXPECT_EQ(AddPosts(db(), input(), c.requested, stamp()).size(), static_cast<size_t>(c.requested));
        } else {
            EXPECT_THROW(AddPosts(db(), input(), c.requested, stamp()), AppError);
            // A refused batch must add nothing, not even the part that would fit: five asked with
            // room for two leaves 8 rows, not 10.
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new")), c.open + c.closedPosts);
        }
    }
}

TEST_F(PostsTest, QuotaTexts)
{
    const DepartmentQuota q{QStringLiteral("财务部"), 10, 8};
    // Quota 10 less 8 open posts gives room 2, the number the batch question offers to add.
    EXPECT_EQ(q.room(), 2);
    EXPECT_EQ(QuotaBatchQuestion(q), QStringLiteral("提示：\n编制人数为10，现有岗位数为8，\n只能添加2个岗位\n\n是否添加2个岗位？\n\n"
                                                    "如果要调整编制人数，请选择[否]，并在部门设置窗体中修改编制人数"));
    EXPECT_EQ(QuotaFullMessage(DepartmentQuota{QString(), 8, 8}),
              QStringLiteral("提示：\n编制人数为8，现有岗位数为8，\n不能再添加岗位\n\n如果要调整编制人数，请退出本窗体后，在部门设置窗体中修改编制人数"));
    // A department without a quota yields an empty optional, which is different from a room of 0,
    // where the department is full.
    EXPECT_FALSE(DepartmentQuota{}.room().has_value());
}

TEST_F(PostsTest, ADepartmentHasOneHeadPostAtMost)
{
    // The head flag is asked for all three posts of the batch, but the first alone receives it;
    // the others are added as ordinary posts.
    const std::vector<QString> batch = AddPosts(db(), input(QStringLiteral("D1"), true), 3, stamp());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new WHERE 部门主管 = 1")), 1);
    EXPECT_EQ(text(QStringLiteral("SELECT 岗位代号 FROM 岗位信息new WHERE 部门主管 = 1")), batch.front());
    // The message itself is compared, which EXPECT_THROW cannot do; FAIL() covers the case where
    // nothing is thrown.
    try {
        AddPosts(db(), input(QStringLiteral("D1"), true), 1, stamp());
        FAIL() << "a second head post was added";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), SecondHeadPostMessage());
    }
    // The head post itself may be saved as head; another post may not become one.
    EXPECT_NO_THROW(UpdatePost(db(), opened(batch[0]), input(QStringLiteral("D1"), true), stamp()));
    EXPECT_THROW(UpdatePost(db(), opened(batch[1]), input(QStringLiteral("D1"), true), stamp()), AppError);
    // Once the head post is closed another may take the flag.
    ClosePost(db(), CurrentClerkUser(), batch[0], at(2024, 6, 1), QStringLiteral("调整"), stamp().at);
    // The closed post keeps its row but no longer counts as the department's head, so the update
    // refused above now succeeds.
    EXPECT_NO_THROW(UpdatePost(db(), opened(batch[1]), input(QStringLiteral("D1"), true), stamp()));
}

TEST_F(PostsTest, ChangingAPostThatIsGoneSaysSo)
{
    const QString code = addOne(input());
    PostInput changed = input();
    changed.name = QStringLiteral("出纳");
    changed.level = QStringLiteral("中层");
    UpdatePost(db(), opened(code), changed, stamp());
    const auto p = LoadPost(db(), code);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->name, QStringLiteral("出纳"));
    EXPECT_EQ(p->level, QStringLiteral("中层"));
    // The category name is looked up from the stored code 01; the input carries the code and not
    // the name.
    EXPECT_EQ(p->categoryName, QStringLiteral("管理类"));

    closed(code);
    // A closed post is refused like a code that has no row, and adding to a department that does
    // not exist fails in the same way.
    EXPECT_THROW(UpdatePost(db(), opened(code), changed, stamp()), AppError);
    EXPECT_THROW(UpdatePost(db(), opened(QStringLiteral("9999")), changed, stamp()), AppError);
    EXPECT_THROW(AddPosts(db(), input(QStringLiteral("NOPE")), 1, stamp()), AppError);
}

TEST_F(PostsTest, OnlyAPostNobodyHeldOrReservedCanBeDeleted)
{
    employee(QStringLiteral("E1"));
    post(QStringLiteral("0001"), QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("会计"));
    // The holding ended in 2021, so nobody holds the post now; the past row by itself must be
    // enough to keep the post.
    db().exec(QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期, 离岗日期) "
                             "VALUES ('0001', 'E1', 1, ?, ?)"),
              {QDate(2020, 1, 1), QDate(2021, 1, 1)});
    try {
        DeletePost(db(), QStringLiteral("0001"));
        FAIL() << "a post held in the past was deleted";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("0001 会计岗位已经有入岗员工,不能删除该岗位!"));
    }
    post(QStringLiteral("0002"), QStringLiteral("D1"));
    // This post has no holding row at all, so the reservation is found in the post's own columns.
    db().exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = 'LS-000001', 拟入岗员工编号 = 'LS-000001' WHERE 岗位代号 = '0002'"));
    EXPECT_THROW(DeletePost(db(), QStringLiteral("0002")), AppError);
    EXPECT_THROW(DeletePost(db(), QStringLiteral("0404")), AppError);
    post(QStringLiteral("0003"), QStringLiteral("D1"));
    DeletePost(db(), QStringLiteral("0003"));
    // 0001 and 0002 survive their refused deletions; 0003, which was neither held nor reserved, is
    // gone.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new")), 2);
}

TEST_F(PostsTest, ClosingAPostEndsItsHoldingFreesItAndLogs)
{
    struct Case {
        const char* what;
        bool main;
        QString expectedMainPost;  // 员工档案.岗位编号 afterwards
        QString expectedKind;
    };
    // In the first case 0001 is the main post, so closing it leaves the holder without one. In the
    // second the main post is 0099 and must stay so, and the log kind becomes 兼职离岗.
    const Case cases[] = {
        {"the only post of its holder", true, QString(), QStringLiteral("离岗")},
        {"a part-time post beside a main post elsewhere", false, QStringLiteral("0099"), QStringLiteral("兼职离岗")},
    };
    dept(QStringLiteral("D2"));
    post(QStringLiteral("0099"), QStringLiteral("D2"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().exec(QStringLiteral("DELETE FROM 岗位员工new"));
        db().exec(QStringLiteral("DELETE FROM 员工档案"));
        db().exec(QStringLiteral("DELETE FROM 员工岗位调动信息"));
        db().exec(QStringLiteral("DELETE FROM 岗位信息new WHERE 岗位代号 = '0001'"));
        // 0099 is kept from case to case, so its holder is reset here, whereas 0001 is deleted and
        // created anew.
        db().exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = NULL"));
        post(QStringLiteral("0001"), QStringLiteral("D1"));
        employee(QStringLiteral("E1"));
        // The part-time case first needs a main post elsewhere, so E1 is put on 0099 before taking
        // 0001.
        if (!c.main)
            hold(QStringLiteral("E1"), QStringLiteral("0099"), true);
        hold(QStringLiteral("E1"), QStringLiteral("0001"), c.main);

        // The closing carries a time, 10:00, while the holding's end and the log are compared by
        // date, 2024-06-30.
        ClosePost(db(), CurrentClerkUser(), QStringLiteral("0001"), at(2024, 6, 30, 10), QStringLiteral("精简"), stamp().at);
        EXPECT_EQ(text(QStringLiteral("SELECT 终止原因 FROM 岗位信息new WHERE 岗位代号 = '0001'")), QStringLiteral("精简"));
        EXPECT_EQ(text(QStringLiteral("SELECT 工号 FROM 岗位信息new WHERE 岗位代号 = '0001'")), QString());
        const auto h = db().row(QStringLiteral("SELECT 离岗日期, 离岗说明 FROM 岗位员工new WHERE 岗位代号 = '0001'"));
        ASSERT_TRUE(h.has_value());
        EXPECT_EQ(h->date(u"离岗日期"), QDate(2024, 6, 30));
        // The holding gets this set text; the reason given by the user, 精简, goes to the post's
        // 终止原因 instead.
        EXPECT_EQ(h->text(u"离岗说明"), QStringLiteral("因部门岗位被撤销"));
        EXPECT_EQ(text(QStringLiteral("SELECT 岗位编号 FROM 员工档案 WHERE 工号 = 'E1'")), c.expectedMainPost);
        const auto log = db().row(QStringLiteral("SELECT 类别, 原岗位, 新岗位, 日期, CzyDH FROM 员工岗位调动信息"));
        ASSERT_TRUE(log.has_value());
        EXPECT_EQ(log->text(u"类别"), c.expectedKind);
        EXPECT_EQ(log->text(u"原岗位"), QStringLiteral("0001"));
        // Nothing replaces the closed post, and the log says so with NULL rather than with an
        // empty text.
        EXPECT_TRUE(log->isNull(u"新岗位"));
        EXPECT_EQ(log->date(u"日期"), QDate(2024, 6, 30));
        EXPECT_EQ(log->text(u"CzyDH"), QStringLiteral("T001"));
    }
}

TEST_F(PostsTest, ClosingIsAllOrNothing)
{
    post(QStringLiteral("0001"), QStringLiteral("D1"));
    employee(QStringLiteral("E1"));
    // The holding starts on 2024-07-01, so a closing on 2024-06-30 would end it before it began.
    hold(QStringLiteral("E1"), QStringLiteral("0001"), true, QDate(2024, 7, 1));
    // The holder started after the closing date: nothing of the closing is kept.
    EXPECT_THROW(ClosePost(db(), CurrentClerkUser(), QStringLiteral("0001"), at(2024, 6, 30), QStringLiteral("精简"), stamp().at), AppError);
    // These four checks cover what a closing writes: the post's end date, the holding's end date,
    // the holder column and the log. A closing that wrote some of them before failing would show
    // up here.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new WHERE 终止日期 IS NULL")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位员工new WHERE 离岗日期 IS NULL")), 1);
    EXPECT_EQ(text(QStringLiteral("SELECT 工号 FROM 岗位信息new")), QStringLiteral("E1"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工岗位调动信息")), 0);

    // Before the setting date, and a second closing, are refused too.
    EXPECT_THROW(ClosePost(db(), CurrentClerkUser(), QStringLiteral("0001"), at(2019, 12, 31), QStringLiteral("x"), stamp().at), AppError);
    // One day after the holder's start the same closing goes through, which also shows that the
    // failed attempts left the post open.
    ClosePost(db(), CurrentClerkUser(), QStringLiteral("0001"), at(2024, 7, 2), QStringLiteral("精简"), stamp().at);
    EXPECT_THROW(ClosePost(db(), CurrentClerkUser(), QStringLiteral("0001"), at(2024, 7, 3), QStringLiteral("again"), stamp().at), AppError);
    // The first reason is still there, so the refused second closing has not overwritten it.
    EXPECT_EQ(text(QStringLiteral("SELECT 终止原因 FROM 岗位信息new")), QStringLiteral("精简"));
}

TEST_F(PostsTest, ListsAndCounts)
{
    deptCategory(QStringLiteral("02"), QStringLiteral("生产部门"));
    postCategory(QStringLiteral("10"), QStringLiteral("技术类"));
    post(QStringLiteral("0001"), QStringLiteral("D1"), QStringLiteral("10"), QStringLiteral("工程师"), true);
    post(QStringLiteral("0002"), QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("文员"));
    post(QStringLiteral("0003"), QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("文员"));
    // Category 99 has no row in the category table, which keeps this post out of the list and out
    // of both counts.
    post(QStringLiteral("0004"), QStringLiteral("D1"), QStringLiteral("99"), QStringLiteral("无类别"));
    closed(QStringLiteral("0003"));
    // With the level NULL in the table, the list is expected to show 操作层 all the same.
    db().exec(QStringLiteral("UPDATE 岗位信息new SET 层次 = NULL"));

    const std::vector<PostListRow> rows = LoadOpenPosts(db(), QStringLiteral("D1"));
    ASSERT_EQ(rows.size(), 2u);  // closed and uncategorised posts are not listed
    EXPECT_EQ(rows[0].postCode, QStringLiteral("0001"));
    EXPECT_TRUE(rows[0].head);
    EXPECT_EQ(rows[0].level, QStringLiteral("操作层"));
    EXPECT_EQ(rows[1].deptCategoryName, QStringLiteral("职能部门"));

    const std::vector<PostCount> byCategory = PostCategoryCounts(db(), QStringLiteral("D1"));
    // Category 01 counts 0002 and the closed 0003, category 10 counts 0001, and 0004 falls out
    // because 99 has no category row.
    ASSERT_EQ(byCategory.size(), 2u);
    EXPECT_EQ(byCategory[0].code, QStringLiteral("01"));
    EXPECT_EQ(byCategory[0].count, 2);  // the closed post counts
    EXPECT_EQ(byCategory[1].code, QStringLiteral("10"));
    const std::vector<PostCount> byName = PostNameCounts(db(), QStringLiteral("D1"));
    // The names left are 工程师 and 文员; 无类别 is missing for the same reason as its category.
    ASSERT_EQ(byName.size(), 2u);
    EXPECT_EQ(byName[1].name, QStringLiteral("文员"));
    EXPECT_EQ(byName[1].count, 2);

    // A department whose category has no row lists nothing but still counts.
    db().exec(QStringLiteral("UPDATE 职能部门new SET 职能部门类别代号 = 'XX'"));
    // The list depends on the row of the department's category, whereas the counts do without it
    // and still give two entries.
    EXPECT_TRUE(LoadOpenPosts(db(), QStringLiteral("D1")).empty());
    EXPECT_EQ(PostCategoryCounts(db(), QStringLiteral("D1")).size(), 2u);
    EXPECT_EQ(PostCategoryCodeByName(db(), QStringLiteral("技术类")), QStringLiteral("10"));
    // An unknown name gives an empty code and no exception, so a caller has to test for it.
    EXPECT_EQ(PostCategoryCodeByName(db(), QStringLiteral("没有")), QString());
}

// Two workstations add posts to two departments at the same moment: every post gets its own code.
TEST_F(PostsTest, CodesFromTwoConnectionsAtOnceNeverRepeat)
{
    dept(QStringLiteral("D2"));
    constexpr int kRounds = 12;
    // Both lists exist before the work begins and each worker appends to its own, so they need no
    // lock.
    std::vector<QStringList> codes(2);
    // The lambda's db parameter is the worker's own connection; calling the fixture's db() in here
    // would put both workers on one connection and defeat the test.
    const auto failures = onTwoWorkstations([&](Database& db, int w) {
        const QString target = w == 0 ? QStringLiteral("D1") : QStringLiteral("D2");
        for (int i = 0; i < kRounds; ++i)
            for (const QString& c : AddPosts(db, input(target), 2, stamp()))
                codes[static_cast<size_t>(w)] << c;
    });
    EXPECT_EQ(failures[0], QString());
    EXPECT_EQ(failures[1], QString());
    const QStringList all = codes[0] + codes[1];
    // Two workers times 12 rounds times 2 posts makes 48 codes. The set drops repeats, so its size
    // reaches 48 just when all of them differ.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 4 * kRounds);
    // The stored serials must differ as well, since the next code is worked out from the largest
    // of them.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT 流水号) FROM 岗位信息new")), 4 * kRounds);
}

} // namespace
