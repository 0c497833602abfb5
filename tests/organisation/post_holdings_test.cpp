// The post-holding service keeps the holder columns, the main post and the log in step with the rows.
#include "OrgFixture.h"

#include "organisation/PostHoldings.h"
#include "shell/CurrentUser.h"
#include "support/UserSwitch.h"

namespace {

using namespace PostHoldings;

// Starts, ends, transfers and re-ranks holdings through the PostHoldings functions, then reads the
// tables back to see that they agree. A holding shows in four places: its row in 岗位员工new, the
// holder in 岗位信息new.工号, the main post in 员工档案.岗位编号 and the log in 员工岗位调动信息. SetUp seeds department
// D, posts 0001 to 0003 and employees E1 and E2, after the base SetUp has run. The functions
// refuse to write without an open Transaction, so the tests open one around their calls.
class PostHoldingsTest : public OrgTest {
protected:
    void SetUp() override
    {
        OrgTest::SetUp();
        // T001 is the staff number the first test expects in CzyDH of a holding row, so the two
        // must change together.
        ChangeCurrentUser({.staffNo = QStringLiteral("T001")});
        dept(QStringLiteral("D"));
        for (const char* code : {"0001", "0002", "0003"})
            post(QString::fromUtf8(code), QStringLiteral("D"));
        employee(QStringLiteral("E1"));
        employee(QStringLiteral("E2"));
    }

    // The default start date, 2024-01-10, is also the boundary for the end dates tried in the last
    // test.
    static StartRequest start(const QString& staffNo, const QString& post, bool main, const QDate& d = QDate(2024, 1, 10))
    {
        StartRequest r;
        r.staffNo = staffNo;
        r.post = post;
        r.main = main;
        r.start = d;
        return r;
    }

    // QString compares null and empty as equal, so a check of the result against QString() accepts
    // either for a post nobody holds.
    QString holder(const QString& post) { return text(QStringLiteral("SELECT 工号 FROM 岗位信息new WHERE 岗位代号 = ?"), {post}); }
    QString mainPost(const QString& staffNo)
    {
        return text(QStringLiteral("SELECT 岗位编号 FROM 员工档案 WHERE 工号 = ?"), {staffNo});
    }
    // The log as "类别:原岗位>新岗位@日期" rows in order.
    QStringList logRows()
    {
        // A missing post leaves its side of the arrow empty: a start on 0001 reads
        // "入岗:>0001@2024-01-10" and its end "离岗:0001>@2024-03-01".
        QStringList out;
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT 类别, 原岗位, 新岗位, 日期 FROM 员工岗位调动信息 ORDER BY ID")))
            out << QStringLiteral("%1:%2>%3@%4")
                       .arg(r.text(u"类别"), r.text(u"原岗位"), r.text(u"新岗位"), r.date(u"日期").toString(Qt::ISODate));
        return out;
    }
};

TEST_F(PostHoldingsTest, StartsAndEndsKeepTheMirrorsAndTheLog)
{
    {
        // The braces close this transaction before the second one is opened further down in the
        // same test.
        Transaction t(db());
        StartHolding(db(), start(QStringLiteral("E1"), QStringLiteral("0001"), true), stamp());
        StartHolding(db(), start(QStringLiteral("E1"), QStringLiteral("0002"), false, QDate(2024, 2, 1)), stamp());
        t.commit();
    }
    EXPECT_EQ(holder(QStringLiteral("0001")), QStringLiteral("E1"));
    EXPECT_EQ(holder(QStringLiteral("0002")), QStringLiteral("E1"));
    EXPECT_EQ(mainPost(QStringLiteral("E1")), QStringLiteral("0001"));
    EXPECT_EQ(text(QStringLiteral("SELECT CzyDH FROM 岗位员工new WHERE 岗位代号 = '0002'")), QStringLiteral("T001"));
    {
        Transaction t(db());
        // The result is the number of holdings ended: the main post 0001 and the part-time post
        // 0002 make 2.
        EXPECT_EQ(EndHoldingsOfEmployee(db(), QStringLiteral("E1"), QDate(2024, 3, 1), QString(), stamp()), 2);
        t.commit();
    }
    EXPECT_EQ(holder(QStringLiteral("0001")), QString());
    EXPECT_EQ(mainPost(QStringLiteral("E1")), QString());
    // The QString() passed as the reason is stored as NULL, which is why the query asks for IS
    // NULL to find both ended rows.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位员工new WHERE 离岗说明 IS NULL AND 离岗日期 = ?"), {QDate(2024, 3, 1)}), 2);
    // The part-time post ends first, so the main post is the last one left.
    EXPECT_EQ(logRows(), (QStringList{"入岗:>0001@2024-01-10", "兼职入岗:>0002@2024-02-01", "兼职离岗:0002>@2024-03-01",
                                      "离岗:0001>@2024-03-01"}));
}

TEST_F(PostHoldingsTest, StartingIsRefusedWhereTheRulesWouldBreak)
{
    {
        Transaction t(db());
        StartHolding(db(), start(QStringLiteral("E1"), QStringLiteral("0001"), true), stamp());
        t.commit();
    }
    // Post 0003 ends on 2023-01-01, a year before the default start date of 2024-01-10.
    db().exec(QStringLiteral("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = '0003'"), {at(2023, 1, 1)});
    // Post 0002 carries the reservation in both the holder column and 拟入岗员工编号, while 0004 below
    // gets just the latter, so a check of the holder column alone would let 0004 through.
    db().exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = 'LS-000007', 拟入岗员工编号 = 'LS-000007' WHERE 岗位代号 = '0002'"));
    post(QStringLiteral("0004"), QStringLiteral("D"));
    db().exec(QStringLiteral("UPDATE 岗位信息new SET 拟入岗员工编号 = 'LS-000008' WHERE 岗位代号 = '0004'"));
    struct Case {
        const char* what;
        StartRequest request;
    };
    const Case cases[] = {
        {"a post somebody holds", start(QStringLiteral("E2"), QStringLiteral("0001"), true)},
        {"a closed post", start(QStringLiteral("E2"), QStringLiteral("0003"), true)},
        {"a post reserved for another hire", start(QStringLiteral("E2"), QStringLiteral("0002"), true)},
        {"a post only marked for another hire", start(QStringLiteral("E2"), QStringLiteral("0004"), false)},
        {"a second main post", start(QStringLiteral("E1"), QStringLiteral("0002"), true)},
        {"an unknown employee", start(QStringLiteral("E9"), QStringLiteral("0002"), false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own transaction, which is not committed; the count of 1 after the
        // loop shows that E1's first holding is still the sole row.
        Transaction t(db());
        EXPECT_THROW(StartHolding(db(), c.request, stamp()), AppError);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位员工new")), 1);
    // The hire the post was reserved for takes it; the reservation goes.
    StartRequest hire = start(QStringLiteral("E2"), QStringLiteral("0002"), true);
    // The hire starts as E2 while the reservation names LS-000007; reservedFor ties the two
    // together, and without it the same request was refused in the cases above.
    hire.reservedFor = QStringLiteral("LS-000007");
    Transaction t(db());
    StartHolding(db(), hire, stamp());
    t.commit();
    EXPECT_EQ(holder(QStringLiteral("0002")), QStringLiteral("E2"));
    EXPECT_EQ(text(QStringLiteral("SELECT 拟入岗员工编号 FROM 岗位信息new WHERE 岗位代号 = '0002'")), QString());
}

TEST_F(PostHoldingsTest, TransferAndMainPostChangeLogOneRowEach)
{
    Transaction t(db());
    StartHolding(db(), start(QStringLiteral("E1"), QStringLiteral("0001"), true), stamp());
    StartHolding(db(), start(QStringLiteral("E1"), QStringLiteral("0002"), false), stamp());
    // The open holding has to be read before the transfer, because Transfer is told which row to
    // end by this record.
    const Holding main = OpenHoldingsOfPost(db(), QStringLiteral("0001")).front();
    Transfer(db(), main, start(QStringLiteral("E1"), QStringLiteral("0003"), true, QDate(2024, 4, 1)), stamp());
    EXPECT_EQ(mainPost(QStringLiteral("E1")), QStringLiteral("0003"));
    EXPECT_EQ(holder(QStringLiteral("0001")), QString());
    EXPECT_EQ(text(QStringLiteral("SELECT 离岗说明 FROM 岗位员工new WHERE 岗位代号 = '0001'")), QStringLiteral("调换岗位"));
    // 0002 is already held by E1 as a part-time post, so no holding starts or ends here: the main
    // flag moves from 0003 to 0002 and both stay open.
    ChangeMainPost(db(), QStringLiteral("E1"), QStringLiteral("0002"), QDate(2024, 5, 1), stamp());
    EXPECT_EQ(mainPost(QStringLiteral("E1")), QStringLiteral("0002"));
    EXPECT_EQ(count(QStringLiteral("SELECT 主要岗位 FROM 岗位员工new WHERE 岗位代号 = '0003' AND 离岗日期 IS NULL")), 0);
    EXPECT_THROW(ChangeMainPost(db(), QStringLiteral("E1"), QStringLiteral("0002"), QDate(2024, 5, 2), stamp()), AppError);
    t.commit();
    // mid(2) skips the two start rows. Moving from 0001 to 0003 ends one holding and starts
    // another, yet it must leave a single 调岗 row, not a 离岗 and 入岗 pair.
    EXPECT_EQ(logRows().mid(2), (QStringList{"调岗:0001>0003@2024-04-01", "主职调整:0003>0002@2024-05-01"}));
}

TEST_F(PostHoldingsTest, WritesOutsideATransactionOrOnAnEndedRowAreRefused)
{
    // No Transaction is open yet, and that alone must refuse a request that succeeds two lines
    // later.
    EXPECT_THROW(StartHolding(db(), start(QStringLiteral("E1"), QStringLiteral("0001"), true), stamp()), AppError);
    Transaction t(db());
    StartHolding(db(), start(QStringLiteral("E1"), QStringLiteral("0001"), true), stamp());
    const Holding h = OpenHoldingsOfEmployee(db(), QStringLiteral("E1")).front();
    // The holding began on 2024-01-10, so an end on the 9th is refused while an end on the 10th,
    // the same day, is accepted.
    EXPECT_THROW(EndHolding(db(), h, QDate(2024, 1, 9), QStringLiteral("早于入岗"), stamp()), AppError);
    EndHolding(db(), h, QDate(2024, 1, 10), QStringLiteral("同日离岗"), stamp());
    // h is a copy read while the holding was open and still looks open, so the refusal has to come
    // from the stored row.
    EXPECT_THROW(EndHolding(db(), h, QDate(2024, 1, 11), QStringLiteral("再次"), stamp()), AppError);
}

} // namespace
