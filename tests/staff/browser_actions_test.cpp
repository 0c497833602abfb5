// Resignation, its revocation and the deletion of a record: each all or nothing, with its rights.
#include "browser_fixture.h"

#include "staff/browser_actions.h"
#include "staff/browser_lists.h"
#include "staff/record_saves.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// One employee, 1001, holds the main post P-A in 生产部 from 2021-01-01 and the part-time post P-B in
// 销售部 from 2022-06-01, while SetUp gives P-X no holder. The tests lean on these values: the later
// start bounds the leaving date, the two departments decide who may act for him, and P-X serves as
// the post he never held.
class BrowserActionsTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        dept("01", "总公司");
        dept("0102", "生产部", "01");
        dept("0103", "销售部", "01");
        post("P-A", "0102", "操作工");
        post("P-B", "0103", "销售员");
        post("P-X", "0103", "空岗");
        employee = person("1001", "张三");
        hold("P-A", "1001", true, QDate(2021, 1, 1));
        hold("P-B", "1001", false, QDate(2022, 6, 1));
        logIn("9001", "0102", "P-HR");
    }

    // None of the posts made in SetUp lies in 0101, so what this actor may do to their holders
    // comes from the Hr right and not from his department.
    BrowserActor hr() const
    {
        BrowserActor a;
        a.rights = BrowserRights::Hr;
        a.deptCode = QStringLiteral("0101");
        a.deptBranch = {QStringLiteral("0101")};
        return a;
    }

    // Starts from hr() and replaces the right and the department. The branch holds just the given
    // code, so the actor reaches no department below it.
    BrowserActor departmentUser(const QString& deptCode) const
    {
        BrowserActor a = hr();
        a.rights = BrowserRights::Department;
        a.deptCode = deptCode;
        a.deptBranch = {deptCode};
        return a;
    }

    // Opens one attendance and one pay membership for each post, P-X included: that pair is the
    // control a resignation has to leave open. The pay rows carry department 0102 throughout,
    // although P-B and P-X lie in 0103, so the post code alone tells them apart. Call it before
    // the resignation, which ends what it finds.
    void memberships()
    {
        for (const char* p : {"P-A", "P-B", "P-X"}) {
            db().exec("INSERT INTO 员工考勤部门设置 (考勤ID, 员工编号, 岗位编号) VALUES (1, '1001', ?)", {QString::fromUtf8(p)});
            db().exec("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期) "
                      "VALUES ('T1', '0102', ?, '1001', '2021-01-01')",
                      {QString::fromUtf8(p)});
        }
    }

    // A complete request for 1001 that a test then alters; for another person both recordId and
    // rowPost must be replaced. The two this-month switches keep their defaults, under which a
    // membership runs to the end of the leaving month: a leaving date of 2024-03-15 ends it on
    // 2024-03-31. Set to false, the switch ends it on 2024-02-29.
    ResignationRequest request(QDate date = QDate(2024, 3, 31)) const
    {
        ResignationRequest r;
        r.recordId = employee;
        r.rowPost = QStringLiteral("P-A");
        r.date = date;
        r.category = QStringLiteral("辞职");
        return r;
    }

    // The record's row as the list of employees without a post shows it.
    StaffRowRef listed(qint64 id)
    {
        // The cells are a snapshot of the row at this moment. A test about a change made meanwhile
        // must call this before the change, or the row would already show it.
        for (const StaffListRow& r : LoadUnpostedStaff(db()))
            if (r.id == id) {
                StaffRowRef ref;
                ref.recordId = id;
                ref.cells = StaffListCells(r, 1, today());
                return ref;
            }
        // FAIL can be used in void functions only, so a helper with a result records the failure
        // this way and returns an empty reference.
        ADD_FAILURE() << "not listed: " << id;
        return {};
    }

    qint64 employee = 0;
};

TEST_F(BrowserActionsTest, ResignationEndsEveryHoldingWithItsLogAndEveryMembership)
{
    memberships();
    contract("HT-1", "1001", QDate(2025, 12, 31));
    // The control contract: it is still in approval, so the resignation must leave its end date
    // null while HT-1 gets the leaving date.
    contract("HT-2", "1001", QDate(2025, 12, 31), true, false, false);
    ResignationRequest r = request();
    r.explanation = QStringLiteral("个人原因");
    // Attendance is switched off for the month and pay is left on, so that one resignation yields
    // two different end dates and a mix-up of the two switches would show.
    r.attendThisMonth = false;
    RecordResignation(db(), r, hr(), now());

    EXPECT_EQ(count("SELECT COUNT(*) FROM 岗位员工new WHERE 员工代号 = '1001' AND 离岗日期 = ?", {r.date}), 2);
    // 岗位信息new names the present holder of a post in 工号, so zero rows means that both P-A and P-B
    // were released, besides their holdings being ended.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 岗位信息new WHERE 工号 = '1001'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工岗位调动信息 WHERE 工号 = '1001' AND 日期 = ?", {r.date}), 2)
        << "one log row per ended holding";
    const auto staff = db().row("SELECT * FROM 员工档案 WHERE ID = ?", {employee});
    EXPECT_TRUE(staff->isNull(u"岗位编号"));
    EXPECT_EQ(staff->date(u"离职日期"), r.date);
    EXPECT_EQ(staff->text(u"离职类别"), QStringLiteral("辞职"));
    EXPECT_EQ(staff->text(u"离职原因"), QStringLiteral("个人原因"));
    EXPECT_EQ(DateOf(value("SELECT 合同中止日期 FROM 员工合同信息 WHERE 合同编号 = 'HT-1'")), r.date);
    EXPECT_TRUE(value("SELECT 合同中止日期 FROM 员工合同信息 WHERE 合同编号 = 'HT-2'").isNull()) << "in approval";

    // Attendance ends before the month (last day of February), pay keeps the month (its last day); both
    // ended posts and the row's post; the post he never held keeps its membership.
    EXPECT_EQ(DateOf(value("SELECT 终止日期 FROM 员工考勤部门设置 WHERE 岗位编号 = 'P-B'")), QDate(2024, 2, 29));
    EXPECT_EQ(DateOf(value("SELECT 终止日期 FROM 员工考勤部门设置 WHERE 岗位编号 = 'P-A'")), QDate(2024, 2, 29));
    // For a leaving date of 03-31 the month's last day is that same day; the revocation test that
    // resigns on the 15th tells the two apart.
    EXPECT_EQ(DateOf(value("SELECT 终止日期 FROM 工资单类型对应员工 WHERE 岗位编号 = 'P-B'")), r.date);
    EXPECT_TRUE(value("SELECT 终止日期 FROM 工资单类型对应员工 WHERE 岗位编号 = 'P-X'").isNull());
}

// Lets the resignation fail at a late statement and then looks at what the earlier ones wrote:
// holdings, posts, record and log must be as before. That holds only if the whole action is one
// transaction.
TEST_F(BrowserActionsTest, ResignationFailingPartWayWritesNothing)
{
    memberships();
    // The contract has to exist: the trigger fires per updated row, so without one the UPDATE
    // would touch nothing and the resignation would go through.
    contract("HT-1", "1001", QDate(2025, 12, 31));
    // The contracts are ended after the holdings and the record: make that statement fail.
    if (TestDb::Engine() == SqlEngine::SQLite) {
        // RAISE(ABORT) undoes just the failing statement and leaves the transaction open, so the
        // earlier writes vanish only if the action itself rolls back. PostgreSQL takes no
        // statements inside a trigger, hence the separate function in the other branch, created
        // before the trigger that names it.
        db().exec("CREATE TRIGGER block_contract BEFORE UPDATE ON 员工合同信息 BEGIN SELECT RAISE(ABORT, 'blocked'); END");
    } else {
        db().exec("CREATE FUNCTION block_contract() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'blocked'; END $$ "
                  "LANGUAGE plpgsql");
        db().exec("CREATE TRIGGER block_contract BEFORE UPDATE ON 员工合同信息 FOR EACH ROW EXECUTE FUNCTION block_contract()");
    }
    EXPECT_THROW(RecordResignation(db(), request(), hr(), now()), AppError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 岗位员工new WHERE 离岗日期 IS NOT NULL"), 0);
    // P-A and P-B still name him as their holder; a released post would lower the count.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 岗位信息new WHERE 工号 = '1001'"), 2);
    EXPECT_EQ(value("SELECT 岗位编号 FROM 员工档案 WHERE ID = ?", {employee}).toString(), QStringLiteral("P-A"));
    EXPECT_TRUE(value("SELECT 离职日期 FROM 员工档案 WHERE ID = ?", {employee}).isNull());
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工岗位调动信息"), 0);
}

// 2022-01-31 lies after the start of the main post (2021-01-01) but before that of the part-time
// one (2022-06-01). The refusal therefore shows that the date is held against the latest start of
// the open holdings, not against the main post's.
TEST_F(BrowserActionsTest, ResignationBeforeTheLatestStartIsRefused)
{
    memberships();
    // The part-time holding started after that date.
    try {
        RecordResignation(db(), request(QDate(2022, 1, 31)), hr(), now());
        FAIL() << "refused";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), kResignDateMessage);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM 岗位员工new WHERE 离岗日期 IS NOT NULL"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 终止日期 IS NOT NULL"), 0);
}

// The order of the calls matters. The first two are refused and must leave him employed, so that
// the third can succeed; the fourth then meets a record that has already left.
TEST_F(BrowserActionsTest, ResignationChecksCategoryRightsAndState)
{
    ResignationRequest noCategory = request();
    // Blanks alone count as no category, so the text has to be trimmed before it is tested.
    noCategory.category = QStringLiteral("  ");
    try {
        RecordResignation(db(), noCategory, hr(), now());
        FAIL() << "a category is required";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), kResignCategoryMessage);
    }
    EXPECT_THROW(RecordResignation(db(), request(), departmentUser("0104"), now()), AppError) << "not his department";
    RecordResignation(db(), request(), departmentUser("0103"), now());  // his part-time post lies there
    try {
        // Asked as HR, so that a missing right cannot be the reason for this refusal.
        RecordResignation(db(), request(), hr(), now());
        FAIL() << "resigned twice";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), kAlreadyResignedMessage);
    }
}

// Someone without a post still has a pay membership, stored under an empty post code. The row's
// empty post has to find it, or his pay would stay open after he left.
TEST_F(BrowserActionsTest, UnpostedEmployeeResignsWithTheRowsEmptyPost)
{
    const qint64 id = person("3001", "未岗");
    db().exec("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期) "
              "VALUES ('T1', '未入岗员工', '', '3001', '2021-01-01')");
    ResignationRequest r = request();
    r.recordId = id;
    // QString() is a null string while the stored code is ''. In SQL a null equals nothing, so the
    // value must reach the comparison as an empty text for the row to be found.
    r.rowPost = QString();
    r.payThisMonth = false;
    RecordResignation(db(), r, hr(), now());
    // Pay is switched off for March, so the membership ends on the last day before it, 2024-02-29
    // in that leap year.
    EXPECT_EQ(DateOf(value("SELECT 终止日期 FROM 工资单类型对应员工 WHERE 员工编号 = '3001'")), QDate(2024, 2, 29));
    EXPECT_EQ(DateOf(value("SELECT 离职日期 FROM 员工档案 WHERE 工号 = '3001'")), r.date);
}

// The revocation clears the leaving date and category on the record but restores neither post nor
// holdings. Afterwards he is an employee without a post, who would have to be placed anew.
TEST_F(BrowserActionsTest, RevocationClearsOnlyTheResignation)
{
    RecordResignation(db(), request(), hr(), now());
    RevokeResignation(db(), employee, QStringLiteral("张三"), hr());
    const auto staff = db().row("SELECT * FROM 员工档案 WHERE ID = ?", {employee});
    EXPECT_TRUE(staff->isNull(u"离职日期"));
    EXPECT_TRUE(staff->isNull(u"离职类别"));
    EXPECT_TRUE(staff->isNull(u"岗位编号")) << "he is now without a post";
    EXPECT_EQ(count("SELECT COUNT(*) FROM 岗位员工new WHERE 离岗日期 IS NULL"), 0) << "nothing is reopened";

    try {
        // The first revocation emptied the leaving date, so the same call is now refused. The name
        // in the message is the one the caller passed in.
        RevokeResignation(db(), employee, QStringLiteral("张三"), hr());
        FAIL() << "not resigned";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("【张三】还没有离职不能撤销！"));
    }
    const qint64 noCategory = person("4001", "无类别");
    // Here a leaving date is present and the category is null. The revocation is refused as well,
    // so the date alone does not make a record revocable.
    resigned("4001", QDate(2024, 1, 1), QVariant());
    EXPECT_THROW(RevokeResignation(db(), noCategory, QStringLiteral("无类别"), hr()), AppError);
}

// A resignation on the 15th kept the month's membership: revoked, the days after the 15th come back to it,
// on the unit's submitted March sheet. Called without its screen the revocation is refused and writes
// nothing; with the clerk's 是 it goes on.
TEST_F(BrowserActionsTest, RevocationGivingBackDaysOfASubmittedSheetWaitsForTheClerksYes)
{
    memberships();
    ResignationRequest r = request(QDate(2024, 3, 15));
    RecordResignation(db(), r, hr(), now());
    // An ASSERT, because the rest depends on it: had the membership ended on the 15th, the case of
    // days coming back on a submitted sheet would not be set up as described.
    ASSERT_EQ(DateOf(value("SELECT 终止日期 FROM 员工考勤部门设置 WHERE 岗位编号 = 'P-A'")), QDate(2024, 3, 31));
    // The sheet belongs to 考勤ID 1, the unit of the memberships above, and covers March. Its
    // submission date is what marks it as submitted.
    db().exec("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤年月, 提交日期, 流水号, 按小时) VALUES ('24030001', 1, '202403', ?, 1, 0)",
              {QDateTime(QDate(2024, 4, 2), QTime(9, 0))});
    QStringList named;
    try {
        // If nothing is thrown, the list of names stays empty and the size check below stops the
        // test.
        RevokeResignation(db(), employee, QStringLiteral("张三"), hr());
    } catch (const ClosedDaysRefused& e) {
        named = e.closed().sheets;
        // The days given back begin on the day after the leaving date: left on 03-15, back from
        // 03-16.
        EXPECT_EQ(e.closed().from, QDate(2024, 3, 16));
    }
    ASSERT_EQ(named.size(), 1);
    EXPECT_TRUE(named.front().startsWith(QStringLiteral("24030001（")));
    EXPECT_EQ(DateOf(value("SELECT 离职日期 FROM 员工档案 WHERE ID = ?", {employee})), QDate(2024, 3, 15)) << "nothing written";
    // The consent repeats the sheet names taken from the refusal, so the clerk's yes covers the
    // sheets he was shown. The null pointer means that no listed row is handed over for
    // comparison.
    RevokeResignation(db(), employee, QStringLiteral("张三"), hr(), nullptr, {}, ClosedDaysConsent{named});
    EXPECT_TRUE(value("SELECT 离职日期 FROM 员工档案 WHERE ID = ?", {employee}).isNull());
}

// Resigned on 04-05, revoked while another workstation revokes and resigns him again on 03-15 (its clerk
// answering 是 for the submitted March sheet): the revocation read 04-05 for the days it gives back and
// waits on his record; read again under the lock it leaves on another day, so it is refused and writes
// nothing. Gone on, it would give back 03-16..03-31 of the submitted sheet unasked.
TEST_F(BrowserActionsTest, RevocationWhoseLeavingDateMovedEarlierMeanwhileIsRefused)
{
    if (!db().keyLocksApart())
        GTEST_SKIP() << "two workstations at once need the server";
    memberships();
    // With 04-05 as leaving date the days given back start on 04-06, past the March sheet. The
    // waiting revocation therefore has no question of its own to ask, and its refusal must come
    // from the changed date.
    RecordResignation(db(), request(QDate(2024, 4, 5)), hr(), now());
    db().exec("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤年月, 提交日期, 流水号, 按小时) VALUES ('24030001', 1, '202403', ?, 1, 0)",
              {QDateTime(QDate(2024, 4, 2), QTime(9, 0))});
    const ResignationRequest again = request(QDate(2024, 3, 15));
    // The other clerk's question, asked on a trial undone.
    ClosedDaysConsent yes;
    {
        // Never committed, so leaving the block undoes both steps and the record is back at 04-05.
        // Just the sheet names survive, in the consent declared outside.
        Transaction trial(db());
        RevokeResignation(db(), employee, QStringLiteral("张三"), hr());
        try {
            RecordResignation(db(), again, hr(), now());
        } catch (const ClosedDaysRefused& e) {
            yes.sheets = e.closed().sheets;
        }
    }
    ASSERT_EQ(yes.sheets.size(), 1);
    // Set by workstation 0 once it holds the record. Without this signal the revocation could run
    // first and the two would never meet.
    std::atomic<bool> holding{false};
    // Written by workstation 0 alone and looked at again after both have finished, so unlike the
    // flag above it needs no atomic.
    bool met = false;
    const auto answers = onTwoWorkstations([&](Database& on, int ws) {
        if (ws == 1) {
            while (!holding)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            RevokeResignation(on, employee, QStringLiteral("张三"), hr());
            return;
        }
        // An outer transaction around both actions: the record stays locked and the new date
        // unseen by the other connection until the commit at the end.
        Transaction held(on);
        try {
            RevokeResignation(on, employee, QStringLiteral("张三"), hr());
            RecordResignation(on, again, hr(), now(), yes);
        } catch (...) {
            // Raised on failure too, or the other workstation would wait in its loop for ever.
            holding = true;
            throw;
        }
        holding = true;
        // Committed once the revocation waits on the record this one holds.
        for (int tries = 0; tries < 2000 && !met; ++tries) {
            // Counts sessions of this database that wait for a lock, which shows that the
            // revocation has reached the held record. The loop gives up after 2000 tries of 10 ms,
            // about 20 seconds, and commits anyway; the check on met then reports that they never
            // met.
            met = on.scalar("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = 'Lock'")
                      .toInt() > 0;
            if (!met)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        held.commit();
    });
    EXPECT_TRUE(met) << "the revocation never waited on the record";
    EXPECT_EQ(answers[0], QString());
    EXPECT_EQ(answers[1], kStaffRecordChangedMessage);
    // 03-15 was written by workstation 0. Had the refused revocation gone on, the date would be
    // null.
    EXPECT_EQ(DateOf(value("SELECT 离职日期 FROM 员工档案 WHERE ID = ?", {employee})), QDate(2024, 3, 15)) << "nothing written";
    // Asked again, it names the sheet whose days it gives back.
    try {
        RevokeResignation(db(), employee, QStringLiteral("张三"), hr());
        ADD_FAILURE() << "days of the submitted sheet given back unasked";
    } catch (const ClosedDaysRefused& e) {
        EXPECT_EQ(e.closed().sheets, yes.sheets);
        EXPECT_EQ(e.closed().from, QDate(2024, 3, 16));
    }
}

// A revocation chosen on the resigned list is refused, nothing written, when another workstation changed
// the record since the list was read; unchanged, it goes through.
TEST_F(BrowserActionsTest, RevocationOverAnotherWorkstationsChangeIsRefused)
{
    const qint64 id = person("1002", "李四");
    hold("P-X", "1002");  // a main post last: he is listed among the resigned
    ResignationRequest r = request();
    r.recordId = id;
    r.rowPost = QStringLiteral("P-X");
    // Reads the list afresh on each call, so every round below starts from a row that matches the
    // record and is then overtaken by exactly one change.
    const auto resignedRow = [&] {
        for (const StaffListRow& l : LoadResignedStaff(db(), std::nullopt))
            if (l.id == id) {
                StaffRowRef ref;
                ref.recordId = id;
                ref.cells = StaffListCells(l, 1, today());
                return ref;
            }
        ADD_FAILURE() << "not listed among the resigned";
        return StaffRowRef{};
    };
    const std::unique_ptr<Database> other = openSecondConnection();
    struct Change {
        const char* name;
        std::function<void()> change;  // another workstation's, after the list was read
    };
    // The first change ends where it began, resigned with the same category, and differs in the
    // day alone: 03-20 instead of 03-31. A check that merely asked whether he is still resigned
    // would miss it. The rounds build on each other: the second starts from the record the first
    // one left.
    const Change changes[] = {
        {"revoked and resigned again on another day",
         [&] {
             RevokeResignation(*other, id, QStringLiteral("李四"), hr());
             ResignationRequest again = r;
             again.date = QDate(2024, 3, 20);
             RecordResignation(*other, again, hr(), now());
         }},
        {"another leaving category", [&] { other->exec("UPDATE 员工档案 SET 离职类别 = ? WHERE ID = ?", {QStringLiteral("辞退"), id}); }},
    };
    RecordResignation(db(), r, hr(), now());
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        const StaffRowRef row = resignedRow();
        c.change();
        // Read after the other workstation's change, so the comparison below shows that the
        // refused call kept that change.
        const QVariant left = value("SELECT 离职类别 FROM 员工档案 WHERE ID = ?", {id});
        EXPECT_EQ(messageOf([&] { RevokeResignation(db(), id, QStringLiteral("李四"), hr(), &row, today()); }),
                  kStaffRecordChangedMessage);
        EXPECT_EQ(value("SELECT 离职类别 FROM 员工档案 WHERE ID = ?", {id}), left) << "nothing written";
    }
    const StaffRowRef row = resignedRow();
    RevokeResignation(db(), id, QStringLiteral("李四"), hr(), &row, today());
    EXPECT_TRUE(value("SELECT 离职日期 FROM 员工档案 WHERE ID = ?", {id}).isNull());
}

// The right follows the department of the last main post. P-X lies in 0103, so 0102 is refused,
// and since that refusal leaves him resigned, the next call can succeed.
TEST_F(BrowserActionsTest, DepartmentUserRevokesOnlyHisDepartmentsResigned)
{
    const qint64 id = person("1002", "李四");
    hold("P-X", "1002");  // last main post in 销售部
    ResignationRequest r = request();
    r.recordId = id;
    r.rowPost = QStringLiteral("P-X");
    RecordResignation(db(), r, hr(), now());
    EXPECT_THROW(RevokeResignation(db(), id, QStringLiteral("李四"), departmentUser("0102")), AppError);
    RevokeResignation(db(), id, QStringLiteral("李四"), departmentUser("0103"));
    EXPECT_TRUE(value("SELECT 离职日期 FROM 员工档案 WHERE ID = ?", {id}).isNull());

    // Whose last post was part-time is in no department's resigned list.
    RecordResignation(db(), request(), hr(), now());
    // P-B lies in 0103, yet this department may not revoke either, because that post was
    // part-time.
    EXPECT_THROW(RevokeResignation(db(), employee, QStringLiteral("张三"), departmentUser("0103")), AppError);
}

// Deletion removes the record with its relatives, education, work history and photo, while
// certificates and rewards stay. It needs the HR right and a person who never held a post; the
// parts below take these rules in turn, each with a person of its own.
TEST_F(BrowserActionsTest, DeletionOnlyOfNeverPostedRecordsByHr)
{
    const qint64 id = person("5001", "新人");
    for (const char* sql : {"INSERT INTO 社会关系new (工号) VALUES (?)", "INSERT INTO 教育经历new (工号) VALUES (?)",
                            "INSERT INTO 工作经历new (工号) VALUES (?)", "INSERT INTO 员工照片 (工号) VALUES (?)"})
        db().exec(QString::fromUtf8(sql), {QStringLiteral("5001")});
    db().exec("INSERT INTO 操作证New (工号, 操作证) VALUES (?, ?)", {QStringLiteral("5001"), QStringLiteral("电工证")});
    db().exec("INSERT INTO 奖惩记录 (员工编号, 奖惩名称) VALUES (?, ?)", {QStringLiteral("5001"), QStringLiteral("嘉奖")});

    // The row is freshly listed and matches the record, so the missing right is the one reason
    // left for the refusal.
    EXPECT_EQ(messageOf([&] { DeleteStaffRecord(db(), listed(id), departmentUser("0102"), today()); }),
              QStringLiteral("只有人事部门可以删除员工档案！"));
    DeleteStaffRecord(db(), listed(id), hr(), today());
    const SqlParams no{QStringLiteral("5001")};
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = ?", no), 0);
    for (const char* sql : {"SELECT COUNT(*) FROM 社会关系new WHERE 工号 = ?", "SELECT COUNT(*) FROM 教育经历new WHERE 工号 = ?",
                            "SELECT COUNT(*) FROM 工作经历new WHERE 工号 = ?", "SELECT COUNT(*) FROM 员工照片 WHERE 工号 = ?"})
        EXPECT_EQ(count(QString::fromUtf8(sql), no), 0) << sql;
    EXPECT_EQ(count("SELECT COUNT(*) FROM 操作证New WHERE 工号 = ?", no), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 奖惩记录 WHERE 员工编号 = ?", no), 1);

    // Listed once per approved contract in force: the row of either contract deletes him.
    const qint64 twice = person("5003", "两份合同");
    contract("HT-A", "5003", QDate(2025, 12, 31));
    contract("HT-B", "5003", QDate(2026, 12, 31));
    StaffRowRef second;
    second.recordId = twice;
    // Both contracts give a row with the same record ID, so the contract number has to be compared
    // as well to pick the one of HT-B.
    for (const StaffListRow& r : LoadUnpostedStaff(db()))
        if (r.id == twice && r.contractNo == QStringLiteral("HT-B"))
            second.cells = StaffListCells(r, 1, today());
    // Empty cells would mean that the row was not found, and the deletion would then be tried with
    // a row that was never shown.
    ASSERT_FALSE(second.cells.isEmpty());
    DeleteStaffRecord(db(), second, hr(), today());
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工档案 WHERE ID = ?", {twice}), 0);

    // Once held a post, even though left: refused (he is listed among the resigned).
    const qint64 left = person("5002", "曾入岗");
    heldBefore("P-X", "5002", QDate(2020, 1, 1), QDate(2020, 6, 30));
    StaffRowRef resigned;
    resigned.recordId = left;
    // He is not on the list without posts, so listed() would fail for him. Cells built from the
    // present record match it, which leaves the former holding as the reason for the refusal.
    resigned.cells = StaffListCells(*LoadStaffRecordRow(db(), left), 1, today());
    EXPECT_EQ(messageOf([&] { DeleteStaffRecord(db(), resigned, hr(), today()); }), kPlacedCannotDeleteMessage);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = ?", {QStringLiteral("5002")}), 1);
}

// The browser lists a record without a post; another workstation changes one column the row shows; 删除
// is refused and deletes nothing.
TEST_F(BrowserActionsTest, DeletionOverAnotherWorkstationsChangeOfAnyShownColumnIsRefused)
{
    // One change by another workstation. The column name labels the failing case, and more stays
    // empty unless the statement binds further values between the new value and the ID.
    struct Change {
        const char* column;
        const char* sql;  // binds the new value, then `more`, then the record's ID
        QVariant value;
        SqlParams more{};
    };
    // The entry for 合同信息 touches no column of 员工档案: it adds an approved contract, binding HT-9,
    // six further values and then the ID. The comparison must thus cover what the row takes from
    // other tables. A column newly shown in the list needs an entry here.
    const Change changes[] = {
        {"员工编号", "UPDATE 员工档案 SET 工号 = ? WHERE ID = ?", QStringLiteral("5999")},
        {"员工姓名", "UPDATE 员工档案 SET 姓名 = ? WHERE ID = ?", QStringLiteral("改名")},
        {"入司日期", "UPDATE 员工档案 SET 入职日期 = ? WHERE ID = ?", QDate(2021, 2, 1)},
        {"工种", "UPDATE 员工档案 SET 工种 = ? WHERE ID = ?", QStringLiteral("电工")},
        {"员工类别", "UPDATE 员工档案 SET 员工类别 = ? WHERE ID = ?", QStringLiteral("临时工")},
        {"合同类型", "UPDATE 员工档案 SET 合同类型 = ? WHERE ID = ?", QStringLiteral("劳务")},
        {"合同信息",
         "INSERT INTO 员工合同信息 (合同编号, 员工编号, 合同起始日期, 合同终止日期, 合同签订日期, 劳动合同类型, 提交日期, 通过, "
         "流转结束日期) SELECT ?, 工号, ?, ?, ?, ?, ?, 1, ? FROM 员工档案 WHERE ID = ?",
         QStringLiteral("HT-9"),
         {QDate(2021, 1, 1), QDate(2026, 12, 31), QDate(2021, 1, 1), QStringLiteral("固定期限"), QDate(2021, 1, 1),
          QDateTime(QDate(2021, 1, 2), QTime(9, 0))}},
        {"身份证号", "UPDATE 员工档案 SET 身份证号码 = ? WHERE ID = ?", QStringLiteral("110101199001010011")},
        {"性别", "UPDATE 员工档案 SET 性别 = ? WHERE ID = ?", QStringLiteral("女")},
        {"出生日期", "UPDATE 员工档案 SET 出生日期 = ? WHERE ID = ?", QDate(1990, 1, 1)},
        {"家庭地址", "UPDATE 员工档案 SET 家庭地址 = ? WHERE ID = ?", QStringLiteral("新地址")},
        {"联系电话(手机)", "UPDATE 员工档案 SET 手机号码 = ? WHERE ID = ?", QStringLiteral("13900000000")},
        {"紧急联系人", "UPDATE 员工档案 SET 紧急联系人 = ? WHERE ID = ?", QStringLiteral("李四")},
        {"紧急联系人电话", "UPDATE 员工档案 SET 紧急联系电话 = ? WHERE ID = ?", QStringLiteral("010-1234")},
        {"离职日期", "UPDATE 员工档案 SET 离职日期 = ? WHERE ID = ?", QDate(2024, 3, 1)},
        {"离职类别", "UPDATE 员工档案 SET 离职类别 = ? WHERE ID = ?", QStringLiteral("辞职")},
        {"岗位", "UPDATE 员工档案 SET 岗位编号 = ? WHERE ID = ?", QStringLiteral("P-X")},
    };
    const std::unique_ptr<Database> other = openSecondConnection();
    int serial = 0;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.column);
        // A new person for each change, 5101, 5102 and so on, so that no round sees the change of
        // an earlier one.
        const QString no = QStringLiteral("51%1").arg(++serial, 2, 10, QLatin1Char('0'));
        const qint64 id = person(no, QStringLiteral("新人"));
        const StaffRowRef row = listed(id);
        other->exec(QString::fromUtf8(c.sql), SqlParams{c.value} + c.more + SqlParams{id});
        EXPECT_EQ(messageOf([&] { DeleteStaffRecord(db(), row, hr(), today()); }), kStaffRecordChangedMessage);
        // Counted by ID, because the first change gives the record another 工号.
        EXPECT_EQ(count("SELECT COUNT(*) FROM 员工档案 WHERE ID = ?", {id}), 1);
    }
}

} // namespace

namespace {

// On the server, 删除 of a listed record and another workstation's save of the opened record, started
// together, 20 rounds: one of them stands, the other is refused; rows counted after each round.
TEST_F(BrowserActionsTest, DeletionRacesAnEditOfTheRecord)
{
    if (db().engine() != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "two workstations at once need the server";
    using namespace StaffRecord;
    hrRight("0102", "P-HR");
    const ClerkUser clerk = CurrentClerkUser();
    // Which side wins depends on timing, so the race is run repeatedly, with a new record (5200 to
    // 5219) each time because a round may delete it.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const QString no = QStringLiteral("52%1").arg(round, 2, 10, QLatin1Char('0'));
        const qint64 id = person(no, QStringLiteral("新人"));
        const StaffRowRef row = listed(id);
        // Both sides read the record before the race starts, so whichever comes second works from
        // a state that is out of date.
        const SqlRow opened = *LoadRecordById(db(), id);
        RecordFields typed = FieldsOfRow(opened);
        typed.insert(QStringLiteral("姓名"), QStringLiteral("改名"));
        const auto refusals = onTwoWorkstations([&](Database& on, int ws) {
            if (ws == 0)
                UpdateStaffRecord(on, clerk, opened, typed, now());
            else
                DeleteStaffRecord(on, row, hr(), today());
        });
        // An empty text means not refused, and the two bools add up as integers: 1 is one winner,
        // 2 would be both, 0 neither. The branches below rely on this.
        ASSERT_EQ(refusals[0].isEmpty() + refusals[1].isEmpty(), 1) << refusals[0].toStdString() << refusals[1].toStdString();
        const int left = count("SELECT COUNT(*) FROM 员工档案 WHERE ID = ?", {id});
        // If the save won, the listed row still shows the old name and the deletion is refused as
        // changed. If the deletion won, the save finds no record to write to.
        if (refusals[0].isEmpty()) {
            EXPECT_EQ(refusals[1], kStaffRecordChangedMessage);
            EXPECT_EQ(left, 1);
            EXPECT_EQ(value("SELECT 姓名 FROM 员工档案 WHERE ID = ?", {id}).toString(), QStringLiteral("改名"));
        } else {
            EXPECT_EQ(refusals[0], kRecordLost);
            EXPECT_EQ(left, 0);
        }
    }
}

} // namespace
