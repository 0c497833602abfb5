// Posting, transfer, part-time posting, main-post change and leaving a post on a company with attendance
// and payroll memberships; the holding rules are checked after every writer.
#include "movement_fixture.h"

#include "attendance/AttendanceSettings.h"
#include "movements/PostMovements.h"
#include "organisation/Posts.h"
#include "shell/ClerkUser.h"
#include "staff/browser_actions.h"

namespace {

// Runs the movement writers on the fixture's company and compares the stored holdings, log,
// attendance and roster rows with the expected text. A test typically adds a holding if it needs
// one, calls baseline so that this unlogged row is not counted, runs a writer, then calls
// expectInvariants and reads the rows back. Most moves fall on 2024-03-15, so an end date of
// 2024-02-29 or 2024-03-31 tells which post keeps March. Later tests let a second connection
// change the data between the opening of a movement and its write, and two of them run writers at
// the same time on PostgreSQL.
class PostMovementsTest : public MovementFixture {
protected:
    // The same clerk the fixture logs in, 9001 of department 0101, so resignations and movements
    // are recorded under one identity.
    static BrowserActor hr()
    {
        BrowserActor a;
        a.rights = BrowserRights::Hr;
        a.deptCode = QStringLiteral("0101");
        a.deptBranch = {QStringLiteral("0101")};
        a.staffNo = QStringLiteral("9001");
        return a;
    }
    // On the workstation's own connection: also from a worker thread.
    static void resign(Database& on, const QString& staffNo, QDate date = QDate(2024, 3, 31))
    {
        ResignationRequest r;
        // The request names the staff record by its ID, so the staff number is resolved first, on
        // the connection that will also write.
        r.recordId = on.scalar(QStringLiteral("SELECT ID FROM 员工档案 WHERE 工号 = ?"), {staffNo}).toLongLong();
        r.date = date;
        r.category = QStringLiteral("辞职");
        RecordResignation(on, r, hr(), stamp().at);
    }
    // Everything a movement writes, as text.
    QString movementState()
    {
        QStringList rows = logRows();
        for (const SqlRow& r : db().rows("SELECT 岗位员工ID, 岗位代号, 员工代号, 主要岗位, 离岗日期 FROM 岗位员工new ORDER BY 岗位员工ID"))
            rows << QStringLiteral("%1:%2:%3:%4:%5").arg(r.text(u"岗位员工ID"), r.text(u"岗位代号"), r.text(u"员工代号"),
                                                          r.text(u"主要岗位"), r.date(u"离岗日期").toString(Qt::ISODate));
        // The revision 修订号 is part of the text, so a write that leaves the flags as they were can
        // still be noticed.
        for (const SqlRow& r : db().rows("SELECT ID, 常日班, 综合工时, 工时标准, 修订号 FROM 员工考勤部门设置 ORDER BY ID"))
            rows << QStringLiteral("%1:%2:%3:%4:%5").arg(r.text(u"ID"), r.text(u"常日班"), r.text(u"综合工时"),
                                                          QString::number(r.number(u"工时标准")), r.text(u"修订号"));
        // Attendance and roster rows are added for 1001 alone, while the log, the holdings and the
        // flags above cover every employee.
        return (rows + attendanceRows("1001") + rosterRows("1001")).join(u'\n');
    }
};

TEST_F(PostMovementsTest, FreePostsAreVacantAndOfAKnownCategory)
{
    db().exec("UPDATE 岗位信息new SET 拟入岗员工编号 = 'LS-000001' WHERE 岗位代号 = 'P4'");
    QStringList texts;
    for (const FreePost& p : FreePostsOf(db(), "0103"))
        texts << p.code + u'=' + p.text;
    EXPECT_EQ(texts, (QStringList{"P3=销售员(销售)"})) << "P4 is reserved for a pending hire";
    texts.clear();
    for (const FreePost& p : FreePostsOf(db(), "0102"))
        texts << p.code + u'=' + p.text;
    // P2 has no 主要职责, which the list shows as 无; the fixture set 销售 for P3, hence the text in the
    // list before.
    EXPECT_EQ(texts, (QStringList{"P2=统计员(无)"})) << "P1 is held, P7 has no known category";
}

TEST_F(PostMovementsTest, FirstPostingMakesTheMainPost)
{
    // The form post is empty because 2001 holds nothing yet; the log then shows nothing before the
    // arrow, as in "入岗:>P2".
    FirstPosting(db(), order("2001", QString(), "P2"), stamp());
    expectInvariants("first posting");
    EXPECT_EQ(value("SELECT 岗位编号 FROM 员工档案 WHERE 工号 = '2001'").toString(), QStringLiteral("P2"));
    EXPECT_EQ(logRows(), (QStringList{"入岗:>P2@2024-03-15"}));
    const auto row = db().row("SELECT * FROM 岗位员工new WHERE 员工代号 = '2001'");
    EXPECT_EQ(row->integer(u"主要岗位"), 1);
    EXPECT_EQ(row->text(u"入岗说明"), QStringLiteral("调动"));
    EXPECT_TRUE(row->isNull(u"备注"));
    EXPECT_EQ(row->text(u"CzyDH"), QStringLiteral("9001"));
    // P3 is still vacant, so what refuses this call is the post that 2001 already holds.
    EXPECT_FALSE(messageOf([&] { FirstPosting(db(), order("2001", QString(), "P3"), stamp()); }).isEmpty())
        << "a posted employee gets no second first posting";
}

TEST_F(PostMovementsTest, PartTimePostingLeavesTheMainPost)
{
    PartTimePosting(db(), order("1001", "P1", "P2"), stamp());
    expectInvariants("part-time posting");
    EXPECT_EQ(value("SELECT 岗位编号 FROM 员工档案 WHERE 工号 = '1001'").toString(), QStringLiteral("P1"));
    // A part-time start has a category of its own, which expectInvariants counts as a start just
    // like 入岗 and 调岗.
    EXPECT_EQ(logRows(), (QStringList{"兼职入岗:>P2@2024-03-15"}));
    EXPECT_EQ(attendanceRows("1001").size(), 1) << "a posting carries nothing over";
}

TEST_F(PostMovementsTest, TransferOfTheOnlyPostCarriesAttendanceAndPay)
{
    // P3 lies in department 0103, whose scope in force is unit 12, as unit 13 ended in 2020. With
    // a unit and payslip type T1 both found there is nothing to warn about, so the last argument,
    // which says that the clerk accepted the warnings, can stay false.
    const qint64 id = TransferPost(db(), order("1001", "P1", "P3"), TransferKind::Main, stamp(), false);
    expectInvariants("transfer");
    const auto old = db().row("SELECT * FROM 岗位员工new WHERE 岗位员工ID = ?", {mainHolding});
    EXPECT_EQ(old->date(u"离岗日期"), QDate(2024, 3, 15)) << "the holdings share the day of the transfer";
    EXPECT_EQ(old->text(u"离岗说明"), QStringLiteral("调换岗位"));
    EXPECT_EQ(value("SELECT 主要岗位 FROM 岗位员工new WHERE 岗位员工ID = ?", {id}).toInt(), 1);
    EXPECT_EQ(value("SELECT 岗位编号 FROM 员工档案 WHERE 工号 = '1001'").toString(), QStringLiteral("P3"));
    EXPECT_EQ(logRows(), (QStringList{"调岗:P1>P3@2024-03-15"}));
    // Both boxes ticked: March stays on the old post's sheet and roster row, the new ones start in April.
    EXPECT_EQ(attendanceRows("1001"), (QStringList{"P1:11:2021-01-01:2024-03-31", "P3:12:2024-04-01:"}));
    EXPECT_EQ(rosterRows("1001"), (QStringList{"P1:T1:2021-01-01:2024-03-31", "P3:T1:2024-04-01:"}));
    // The new roster row must hang on the holding the transfer returned; left on the old one it
    // would point to a holding that ended.
    EXPECT_EQ(value("SELECT 岗位员工ID FROM 工资单类型对应员工 WHERE 岗位编号 = 'P3'").toLongLong(), id);
}

TEST_F(PostMovementsTest, PartTimeTransferThatBecomesTheMainPost)
{
    const qint64 partTime = holdWithMemberships("P2", "1001", false, "0102");
    // The P2 holding was written without a log row, so the counts are taken again. Without this
    // the transfer would show 2 starts against its one 调岗 row and expectInvariants would fail.
    baseline();
    PostingOrder o = order("1001", "P2", "P3");
    // With this box unticked the old roster rows end on 2024-02-29 and the new ones start on
    // 2024-03-01, while attendance, still ticked, changes over at the end of March.
    o.payThisMonth = false;
    const qint64 id = TransferPost(db(), o, TransferKind::PartTimeBecomesMain, stamp(), false);
    expectInvariants("part-time transfer becoming main");
    // One call writes two log rows. 主职调整 starts and ends no holding, so expectInvariants leaves it
    // out of its balance and counts 调岗 once for the start of P3 and once for the end of P2.
    EXPECT_EQ(logRows(), (QStringList{"调岗:P2>P3@2024-03-15", "主职调整:P1>P3@2024-03-15"}));
    EXPECT_EQ(value("SELECT 主要岗位 FROM 岗位员工new WHERE 岗位员工ID = ?", {mainHolding}).toInt(), 0)
        << "the old main post stays open as a part-time post";
    EXPECT_TRUE(value("SELECT 离岗日期 FROM 岗位员工new WHERE 岗位员工ID = ?", {mainHolding}).isNull());
    EXPECT_FALSE(value("SELECT 离岗日期 FROM 岗位员工new WHERE 岗位员工ID = ?", {partTime}).isNull());
    EXPECT_EQ(value("SELECT 岗位编号 FROM 员工档案 WHERE 工号 = '1001'").toString(), QStringLiteral("P3"));
    // The main post's attendance row moves and the moved post's row ends, both keeping March (box ticked).
    EXPECT_EQ(attendanceRows("1001"),
              (QStringList{"P1:11:2021-01-01:2024-03-31", "P2:11:2021-01-01:2024-03-31", "P3:12:2024-04-01:"}));
    // Both roster rows are carried to the new holding, which pays March (pay box unticked).
    EXPECT_EQ(rosterRows("1001"), (QStringList{"P1:T1:2021-01-01:2024-02-29", "P2:T1:2021-01-01:2024-02-29",
                                               "P3:T1:2024-03-01:", "P3:T1:2024-03-01:"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 岗位员工ID = ?", {id}), 2);
}

TEST_F(PostMovementsTest, TransferOfTheMainPostWhilePartTimePostsStay)
{
    holdWithMemberships("P2", "1001", false, "0102");
    baseline();
    const qint64 id = TransferPost(db(), order("1001", "P1", "P4"), TransferKind::Main, stamp(), false);
    expectInvariants("transfer of the main post");
    // The main mark goes to the new holding P4; the part-time holding P2 stays open and is not
    // promoted in its place.
    EXPECT_EQ(value("SELECT 主要岗位 FROM 岗位员工new WHERE 岗位员工ID = ?", {id}).toInt(), 1);
    EXPECT_EQ(value("SELECT 主要岗位 FROM 岗位员工new WHERE 岗位代号 = 'P2' AND 离岗日期 IS NULL").toInt(), 0);
    EXPECT_EQ(value("SELECT 岗位编号 FROM 员工档案 WHERE 工号 = '1001'").toString(), QStringLiteral("P4"));
    EXPECT_EQ(logRows(), (QStringList{"调岗:P1>P4@2024-03-15"}));
    EXPECT_EQ(rosterRows("1001"), (QStringList{"P1:T1:2021-01-01:2024-03-31", "P2:T1:2021-01-01:", "P4:T1:2024-04-01:"}));
}

TEST_F(PostMovementsTest, PartTimeTransferStaysPartTime)
{
    holdWithMemberships("P2", "1001", false, "0102");
    baseline();
    PostingOrder o = order("1001", "P2", "P4");
    // T1 covers department 0103 as well, so without this flag P4 would get a roster row carried
    // over from P2.
    o.renewPay = true;
    TransferPost(db(), o, TransferKind::PartTime, stamp(), false);
    expectInvariants("part-time transfer");
    EXPECT_EQ(value("SELECT 岗位编号 FROM 员工档案 WHERE 工号 = '1001'").toString(), QStringLiteral("P1"));
    // The carried attendance row has to keep the part-time kind; marked as the main post it would
    // contradict the holding.
    EXPECT_EQ(value("SELECT 岗位情况 FROM 员工考勤部门设置 WHERE 岗位编号 = 'P4'").toString(), QStringLiteral("兼职岗位"));
    EXPECT_EQ(rosterRows("1001"), (QStringList{"P1:T1:2021-01-01:", "P2:T1:2021-01-01:2024-03-31"}))
        << "renewed pay: the roster row only ends";
}

TEST_F(PostMovementsTest, TransfersThatWouldBreakTheRulesAreRefused)
{
    holdWithMemberships("P2", "1001", false, "0102");
    baseline();
    // The form's post is no longer his: nothing to end, so no second main row beside the old one.
    EXPECT_EQ(messageOf([&] { TransferPost(db(), order("1001", "P4", "P3"), TransferKind::Main, stamp(), false); }),
              QStringLiteral("员工1001当前不在岗位[P4]任职，不能调岗，请刷新后重试。"));
    // An empty form post is refused like a wrong one and is not read as "his main post"; the
    // brackets in the message are then empty.
    EXPECT_EQ(messageOf([&] { TransferPost(db(), order("1001", QString(), "P3"), TransferKind::Main, stamp(), false); }),
              QStringLiteral("员工1001当前不在岗位[]任职，不能调岗，请刷新后重试。"));
    // The main post cannot move away as a part-time post, nor a part-time post become main beside it.
    EXPECT_EQ(messageOf([&] { TransferPost(db(), order("1001", "P1", "P3"), TransferKind::PartTime, stamp(), false); }),
              QStringLiteral("请在员工本兼职岗位列表中选择调任后的新主要岗位，并进行主要岗位调整"));
    // P1 is still open as the main post, so moving P2 as Main would give 1001 two open main rows,
    // which expectInvariants forbids.
    EXPECT_EQ(messageOf([&] { TransferPost(db(), order("1001", "P2", "P3"), TransferKind::Main, stamp(), false); }),
              QStringLiteral("员工1001已有主要岗位，不能以兼职岗位调任为主要岗位。"));
    // A transfer dated before the holding began.
    EXPECT_EQ(
        messageOf([&] { TransferPost(db(), order("1001", "P1", "P3", QDate(2020, 6, 1)), TransferKind::Main, stamp(), false); }),
        QStringLiteral("员工1001的离岗日期不能早于入岗日期(2021-01-01)!"));
    // Since baseline, starts and ends must both still be 0, and so must the log rows; a refusal
    // that came after a partial write would upset one of them.
    expectInvariants("refused transfers");
    EXPECT_TRUE(logRows().isEmpty());
    // The attendance rows were open when the test began, so one with an end date would mean that a
    // refused transfer had already reached its carry-over.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 终止日期 IS NOT NULL"), 0);
}

TEST_F(PostMovementsTest, AMoveWithoutUnitOrPayslipTypeIsWarnedAndAllOrNothing)
{
    // P6 belongs to 0101, which has neither an attendance unit nor a payslip type, and each gap
    // gives one warning.
    const PostingOrder o = order("1001", "P1", "P6");
    EXPECT_EQ(TransferWarnings(db(), o, TransferKind::Main).size(), 2);
    // A single line break means two lines: the refusal names both warnings at once, so the clerk
    // need not run into them one by one.
    EXPECT_EQ(messageOf([&] { TransferPost(db(), o, TransferKind::Main, stamp(), false); }).count(u'\n'), 1);
    expectInvariants("unwarned transfer");
    EXPECT_TRUE(logRows().isEmpty()) << "the holding change rolled back with the carry-over";
    // The same order goes through once the warnings count as accepted. P1's rows still end on
    // 2024-03-31, but P6 gets no attendance or roster row, since there is no unit or type to put
    // it under.
    TransferPost(db(), o, TransferKind::Main, stamp(), true);
    expectInvariants("warned transfer");
    EXPECT_EQ(attendanceRows("1001"), (QStringList{"P1:11:2021-01-01:2024-03-31"}));
    EXPECT_EQ(rosterRows("1001"), (QStringList{"P1:T1:2021-01-01:2024-03-31"}));
}

TEST_F(PostMovementsTest, TwoWorkstationsTakingOnePost)
{
    std::unique_ptr<Database> second = openSecondConnection();
    ASSERT_EQ(FreePostsOf(db(), "0102").size(), 1u);
    ASSERT_EQ(FreePostsOf(*second, "0102").size(), 1u) << "both lists offer P2";
    FirstPosting(db(), order("2001", QString(), "P2"), stamp());
    // The vacancy is checked again when writing. The second connection read its list while P2 was
    // free, and that earlier read gives it no claim on the post.
    EXPECT_EQ(messageOf([&] { FirstPosting(*second, order("2002", QString(), "P2"), stamp()); }),
              QStringLiteral("岗位P2已撤消或已有人员，不能入岗!"));
    second.reset();
    expectInvariants("two workstations");
    EXPECT_EQ(value("SELECT 工号 FROM 岗位信息new WHERE 岗位代号 = 'P2'").toString(), QStringLiteral("2001"));
    // The refused employee must come out without a post, so the staff record may not be written
    // ahead of the vacancy check and left that way.
    EXPECT_TRUE(value("SELECT 岗位编号 FROM 员工档案 WHERE 工号 = '2002'").isNull());
}

TEST_F(PostMovementsTest, MainPostChangeCarriesFromTheOldMainPost)
{
    const qint64 partTime = holdWithMemberships("P2", "1001", false, "0102");
    baseline();
    MainPostChange change;
    change.staffNo = QStringLiteral("1001");
    // The new main post is named by its holding ID, not by its post code, so the change refers to
    // this one period of holding P2.
    change.newMainHolding = partTime;
    change.date = QDate(2024, 3, 15);
    change.rules = LeavingRules();
    ChangeMainPostWithCarryOver(db(), CurrentClerkUser(), change, false, stamp().at);
    expectInvariants("main-post change");
    // No holding begins or ends here, just the main mark moves, so the log gets no row that
    // expectInvariants would count.
    EXPECT_EQ(logRows(), (QStringList{"主职调整:P1>P2@2024-03-15"}));
    EXPECT_EQ(value("SELECT 岗位编号 FROM 员工档案 WHERE 工号 = '1001'").toString(), QStringLiteral("P2"));
    EXPECT_EQ(attendanceRows("1001"),
              (QStringList{"P1:11:2021-01-01:2024-03-31", "P2:11:2021-01-01:", "P2:11:2024-04-01:"}));
    // P1's row ends on 2024-03-31 and is carried to P2 from 2024-04-01. P2's own row from 2021 is
    // left alone, so P2 ends up with two open rows, in the roster as in attendance.
    EXPECT_EQ(rosterRows("1001"),
              (QStringList{"P1:T1:2021-01-01:2024-03-31", "P2:T1:2021-01-01:", "P2:T1:2024-04-01:"}));
    // P2 has become the main post by now, so repeating the very same change must be refused
    // instead of carrying the rows over again.
    change.newMainHolding = partTime;
    EXPECT_EQ(messageOf([&] { ChangeMainPostWithCarryOver(db(), CurrentClerkUser(), change, false, stamp().at); }),
              QStringLiteral("您选择的新主要岗位已经是主要岗位，不必调整。"));
}

TEST_F(PostMovementsTest, LeavingAPost)
{
    holdWithMemberships("P2", "1001", false, "0102");
    baseline();
    // The last field is the attendance box, here unticked: the post's attendance then ends with
    // the month before, on 2024-02-29.
    LeaveOrder o{QStringLiteral("1001"), QStringLiteral("P1"), QDate(2024, 3, 15), QStringLiteral("调离"), false};
    EXPECT_EQ(messageOf([&] { LeavePost(db(), CurrentClerkUser(), o, stamp().at); }), kMainPostCannotLeaveMessage) << "not while he holds another post";
    o.post = QStringLiteral("P2");
    LeavePost(db(), CurrentClerkUser(), o, stamp().at);
    expectInvariants("leaving a part-time post");
    const auto left = db().row("SELECT * FROM 岗位员工new WHERE 岗位代号 = 'P2'");
    EXPECT_EQ(left->date(u"离岗日期"), QDate(2024, 3, 15));
    EXPECT_EQ(left->text(u"离岗说明"), QStringLiteral("调离"));
    EXPECT_EQ(value("SELECT 岗位编号 FROM 员工档案 WHERE 工号 = '1001'").toString(), QStringLiteral("P1"));
    EXPECT_EQ(attendanceRows("1001"), (QStringList{"P1:11:2021-01-01:", "P2:11:2021-01-01:2024-02-29"}))
        << "attendance box unticked: off March's sheet";
    EXPECT_EQ(rosterRows("1001"), (QStringList{"P1:T1:2021-01-01:", "P2:T1:2021-01-01:"}))
        << "the roster row stays for the payroll clerk";

    // With P2 gone P1 is the last open holding, so the main post that was refused above can now be
    // left, and the staff record loses its post.
    o.post = QStringLiteral("P1");
    // Leaving differs from a transfer here: a ticked box ends the row on the leave date,
    // 2024-03-15, where a transfer would run it to 2024-03-31.
    o.attendThisMonth = true;
    LeavePost(db(), CurrentClerkUser(), o, stamp().at);
    expectInvariants("leaving the last post");
    EXPECT_TRUE(value("SELECT 岗位编号 FROM 员工档案 WHERE 工号 = '1001'").isNull());
    EXPECT_EQ(logRows(), (QStringList{"兼职离岗:P2>@2024-03-15", "离岗:P1>@2024-03-15"}));
    EXPECT_EQ(attendanceRows("1001").first(), QStringLiteral("P1:11:2021-01-01:2024-03-15"))
        << "box ticked: his days on the post end on the leave date, whatever ended this month";
    EXPECT_FALSE(messageOf([&] { LeavePost(db(), CurrentClerkUser(), o, stamp().at); }).isEmpty()) << "a post already left";
}

// Two moves in March: the first keeps March on P1 (the P3 rows were to start on April 1st); the second,
// boxes unticked, or a leave of P3, would end those rows before they start. They never hold a day and go.
class SecondMoveOfTheMonth : public PostMovementsTest {
protected:
    void firstMove()
    {
        // Both boxes are set outright because the tests rest on them: P1's rows must run to
        // 2024-03-31 and P3's must start on 2024-04-01, after the day of the second move.
        PostingOrder first = order("1001", "P1", "P3", QDate(2024, 3, 8));
        first.attendThisMonth = true;
        first.payThisMonth = true;
        TransferPost(db(), first, TransferKind::Main, stamp(), false);
    }
    void expectNoRowEndingBeforeItStarts()
    {
        // Open rows have a null end date, and a comparison with null does not match, so just rows
        // with both dates can be counted.
        EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 设置日期 > 终止日期"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 开始日期 > 终止日期"), 0);
        // A roster row that is removed must take its 工资福利待遇 rows along; those that stayed would
        // carry a 对应ID that no roster row has.
        EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇 w WHERE NOT EXISTS "
                        "(SELECT 1 FROM 工资单类型对应员工 r WHERE r.对应ID = w.对应ID)"), 0) << "no pay item left behind";
    }
};

TEST_F(SecondMoveOfTheMonth, MovedOnWithTheBoxesUnticked)
{
    firstMove();
    PostingOrder second = order("1001", "P3", "P4", QDate(2024, 3, 22));
    second.attendThisMonth = false;
    second.payThisMonth = false;
    TransferPost(db(), second, TransferKind::Main, stamp(), false);
    expectNoRowEndingBeforeItStarts();
    // P3 leaves no row behind: unticked boxes would end its rows on 2024-02-29, before their start
    // on 2024-04-01. P4 takes over from 2024-04-01 and not from 2024-03-01, so March stays with P1
    // alone and is not held twice.
    EXPECT_EQ(attendanceRows("1001"), (QStringList{"P1:11:2021-01-01:2024-03-31", "P4:12:2024-04-01:"}));
    EXPECT_EQ(rosterRows("1001"), (QStringList{"P1:T1:2021-01-01:2024-03-31", "P4:T1:2024-04-01:"}));
}

TEST_F(SecondMoveOfTheMonth, LeftWithTheBoxUnticked)
{
    firstMove();
    LeavePost(db(), CurrentClerkUser(), LeaveOrder{QStringLiteral("1001"), QStringLiteral("P3"), QDate(2024, 3, 22), QStringLiteral("离职"), false}, stamp().at);
    expectNoRowEndingBeforeItStarts();
    // Roster rows are not compared here, because leaving a post keeps them open for the payroll
    // clerk. The attendance row of P3 would have ended on 2024-02-29 and is gone.
    EXPECT_EQ(attendanceRows("1001"), (QStringList{"P1:11:2021-01-01:2024-03-31"}));
}

TEST_F(PostMovementsTest, LeavingFreesThePostOnlyWhileItNamesTheEmployee)
{
    // The post is made to name 2002 while the open holding is still that of 1001. This breaks the
    // mirror rule by hand, which is why the test does not call expectInvariants.
    db().exec("UPDATE 岗位信息new SET 工号 = '2002' WHERE 岗位代号 = 'P1'");
    LeavePost(db(), CurrentClerkUser(), LeaveOrder{QStringLiteral("1001"), QStringLiteral("P1"), QDate(2024, 3, 15), QStringLiteral("调离"), true}, stamp().at);
    EXPECT_EQ(value("SELECT 工号 FROM 岗位信息new WHERE 岗位代号 = 'P1'").toString(), QStringLiteral("2002"));
    // The staff record is cleared all the same: what the post says decides about the post alone.
    EXPECT_TRUE(value("SELECT 岗位编号 FROM 员工档案 WHERE 工号 = '1001'").isNull());
}

} // namespace

// Each move called without its screen refuses days of a submitted sheet and writes nothing; with the
// clerk's 是 to that sheet it goes on. The carry-over's own attendance step refuses alike.
TEST_F(PostMovementsTest, EveryMoveRefusesClosedDaysWithoutTheClerksConsent)
{
    const qint64 partTime = holdWithMemberships("P2", "1001", false, "0102");
    baseline();
    // The sheet of unit 11 for March was submitted on 2024-03-10, before the moves dated
    // 2024-03-15.
    db().exec("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤年月, 提交日期, 流水号, 按小时) VALUES ('24030001', 11, '202403', ?, 1, 0)",
              {QDateTime(QDate(2024, 3, 10), QTime(9, 0))});
    // The sheet has a line for P1 and none for P2; this is what separates the refused cases from
    // the one that goes through.
    db().exec("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 岗位编号) VALUES ('24030001', '1001', 'P1')");
    PostingOrder moved = order("1001", "P1", "P3");
    // Unticked, the move would end P1's attendance on 2024-02-29 and so take the March days away
    // from a sheet already submitted.
    moved.attendThisMonth = false;
    MainPostChange change;
    change.staffNo = QStringLiteral("1001");
    change.newMainHolding = partTime;
    change.date = QDate(2024, 3, 15);
    change.attendThisMonth = false;
    change.rules = LeavingRules();
    CarryOverContext context;
    context.staffNo = QStringLiteral("1001");
    context.date = QDate(2024, 3, 15);
    context.attendThisMonth = false;
    const QStringList sheet{QStringLiteral("24030001（ 202403）")};
    // An empty refused list means that the write is expected to go through without any consent.
    struct Case {
        const char* what;
        std::function<void(const ClosedDaysConsent&)> write;
        QStringList refused;
    };
    const std::vector<Case> cases{
        {"a transfer", [&](const ClosedDaysConsent& c) { TransferPost(db(), moved, TransferKind::Main, stamp(), false, c); }, sheet},
        {"a main-post change",
         [&](const ClosedDaysConsent& c) { ChangeMainPostWithCarryOver(db(), CurrentClerkUser(), change, false, stamp().at, c); }, sheet},
        // The second post's row holds no day of the sheet (the main post's line does): nothing to ask.
        {"leaving the second post",
         [&](const ClosedDaysConsent& c) {
             LeavePost(db(), CurrentClerkUser(),
                       LeaveOrder{QStringLiteral("1001"), QStringLiteral("P2"), QDate(2024, 3, 15), QStringLiteral("调离"), false}, stamp().at, c);
         },
         {}},
        {"the carry-over's attendance step",
         [&](const ClosedDaysConsent& c) {
             // This step takes the consent through its context and not as an argument. The context
             // is shared by reference, so it is set again on each call and the empty consent of
             // the first call does not linger into the second.
             context.closedDays = c;
             考勤位置变更(db(), context, QStringLiteral("P3"), QStringLiteral("P1"), QStringLiteral("主要岗位"));
         },
         sheet},
    };
    const QStringList before = attendanceRows("1001");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Nothing commits this transaction, so the writes of a case are undone when the iteration
        // ends, on the continue path as well.
        Transaction undone(db());  // each case from the same start
        QStringList refused;
        try {
            c.write({});
        } catch (const ClosedDaysRefused& e) {
            refused = e.closed().sheets;
        }
        EXPECT_EQ(refused, c.refused);
        if (refused.isEmpty()) {
            // A case that expects no refusal has to show a change, otherwise a writer that did
            // nothing at all would pass.
            EXPECT_NE(attendanceRows("1001"), before);
            continue;
        }
        EXPECT_EQ(attendanceRows("1001"), before) << "nothing written";
        // The consent repeats the very sheets the refusal named, as a screen would after asking,
        // and the same write must now succeed.
        c.write(ClosedDaysConsent{refused});
        EXPECT_NE(attendanceRows("1001"), before);
    }
}

namespace {

// A movement the screen opened before another workstation changed what it shows (the employee, his posts,
// the free post, the membership a question names) is refused with what changed, and writes nothing.
TEST_F(PostMovementsTest, AMovementOverAnotherWorkstationsChangeIsRefused)
{
    std::unique_ptr<Database> other = openSecondConnection();
    // The form post can stay empty for a part-time posting, since nothing is moved away from it.
    const auto partTimeP4 = [&] { PartTimePosting(db(), order("1001", QString(), "P4"), stamp()); };
    const auto mainChangeTo = [&](const QString& post) {
        MainPostChange m;
        m.staffNo = QStringLiteral("1001");
        // The holding is looked up when this is called, so a case has to post him to P4 first;
        // before that there is no open holding and the ID would be 0.
        m.newMainHolding = holdingOf("1001", post);
        m.date = QDate(2024, 3, 15);
        return m;
    };
    // The membership a flags question names, as it was found.
    const auto foundFlags = [&] {
        // The result is used without a check, so 1001 needs an open attendance row at this point.
        // If there are several, the one with the lowest ID is taken.
        const SqlRow r = *db().row("SELECT ID, 常日班, 综合工时, 工时标准, 修订号 FROM 员工考勤部门设置 "
                                   "WHERE 员工编号 = ? AND 终止日期 IS NULL ORDER BY ID",
                                   {QStringLiteral("1001")});
        FlagsAgainstPost f;
        f.rowId = r.integer(u"ID");
        // The revision lets the later write notice a save made in between, even one that stored
        // the same flags again, as the last case does.
        f.revision = r.integer(u"修订号");
        f.staffNo = QStringLiteral("1001");
        f.copied = WorkingTimeFlags{r.integer(u"常日班") != 0, r.integer(u"综合工时") != 0, r.number(u"工时标准")};
        f.members = WorkingTimeFlags{false, true, 8};
        return f;
    };
    struct Case {
        const char* name;
        std::function<void()> before;           // this workstation's state when the screen opened
        std::function<void(Database&)> change;  // another workstation's, after
        std::function<void()> movement;         // as the screen opened it
        QString message;
    };
    // These two live outside the cases because the before step fills them and the change or the
    // movement reads them later, all through references.
    FlagsAgainstPost found;
    MainPostChange change;
    // The cases run in this order on one database and build on each other. The second moves 1001
    // to P3, so the third starts from P3. The fourth takes P4 and leaves it again, so the fifth
    // can post him there once more. Moving or dropping a case changes the state the next ones
    // expect.
    const Case cases[] = {
        {"first posting of an employee who left meanwhile", [] {}, [&](Database& on) { resign(on, "2001"); },
         [&] { FirstPosting(db(), order("2001", QString(), "P2"), stamp()); },
         QStringLiteral("员工2001 新人甲已经离职，不能再进行岗位变动，请刷新后重试。")},
        {"transfer from a post he was moved off", [] {},
         [&](Database& on) { TransferPost(on, order("1001", "P1", "P3"), TransferKind::Main, stamp(), false); },
         [&] { TransferPost(db(), order("1001", "P1", "P4"), TransferKind::Main, stamp(), false); },
         QStringLiteral("员工1001当前不在岗位[P1]任职，不能调岗，请刷新后重试。")},
        {"transfer to a post given to another", [] {},
         [&](Database& on) { FirstPosting(on, order("2002", QString(), "P2"), stamp()); },
         [&] { TransferPost(db(), order("1001", "P3", "P2"), TransferKind::Main, stamp(), false); },
         QStringLiteral("岗位P2已撤消或已有人员，不能入岗!")},
        {"main-post change to a post he left", [&] { partTimeP4(); change = mainChangeTo("P4"); },
         [&](Database& on) {
             LeavePost(on, CurrentClerkUser(), LeaveOrder{"1001", "P4", QDate(2024, 3, 15), "调离", true}, stamp().at);
         },
         [&] { ChangeMainPostWithCarryOver(db(), CurrentClerkUser(), change, false, stamp().at); },
         QStringLiteral("所选岗位已不是员工的在岗岗位，请刷新后重试。")},
        {"leaving a part-time post made his main post", partTimeP4,
         [&](Database& on) {
             // The holding ID is read over this workstation's connection, but the change itself is
             // written on the other one.
             MainPostChange m = mainChangeTo("P4");
             ChangeMainPostWithCarryOver(on, CurrentClerkUser(), m, true, stamp().at);
         },
         [&] { LeavePost(db(), CurrentClerkUser(), LeaveOrder{"1001", "P4", QDate(2024, 3, 15), "调离", true}, stamp().at); },
         kMainPostCannotLeaveMessage},
        {"flags question over changed flags", [&] { found = foundFlags(); },
         [&](Database& on) { SetStandardHours(on, {found.rowId}, 7.5); },
         [&] { TakePostMembersFlags(db(), found); }, kMemberChangedMessage},
        {"flags question over a save that kept the flags", [&] { found = foundFlags(); },
         [&](Database& on) { SetStandardHours(on, {found.rowId}, found.copied.standardHours); },
         [&] { TakePostMembersFlags(db(), found); }, kMemberChangedMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        c.change(*other);
        // Taken after the other workstation's change, so the comparison below shows just what the
        // refused movement did.
        const QString stored = movementState();
        EXPECT_EQ(messageOf(c.movement), c.message);
        EXPECT_EQ(movementState(), stored) << "nothing written";
        // The other workstation's changes went through the same writers and logged their rows, so
        // the balance holds without a new baseline.
        expectInvariants(c.name);
    }
}

// On the server: an employee's first posting and his resignation started together. Either the posting is
// refused, naming him, or the resignation ends the post; never a post held by an employee who left.
TEST_F(PostMovementsTest, FirstPostingAndResignationAtOnce)
{
    if (db().engine() != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "two workstations at once need the server";
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        // Round 7 gives employee 3007 and post Q3007. Everyone is created before the first race,
        // so in the loop below just the two writers compete.
        const QString no = QStringLiteral("3%1").arg(round, 3, 10, QLatin1Char('0'));
        person(no, QStringLiteral("新人") + no);
        post(QStringLiteral("Q") + no, "0102", QStringLiteral("岗位") + no);
    }
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const QString no = QStringLiteral("3%1").arg(round, 3, 10, QLatin1Char('0'));
        const auto answers = onTwoWorkstations([&](Database& on, int ws) {
            if (ws == 0)
                FirstPosting(on, order(no, QString(), QStringLiteral("Q") + no), stamp());
            else
                resign(on, no);
        });
        // The resignation has to pass in either order: if the posting came first, the leave date
        // 2024-03-31 lies after its day, 2024-03-15, and the new holding can be ended.
        EXPECT_TRUE(answers[1].isEmpty()) << "the resignation was refused: " << answers[1].toStdString();
        // A refused posting is fine, but its text must contain the staff number; a general
        // database error in its place would fail here.
        if (!answers[0].isEmpty()) {
            EXPECT_TRUE(answers[0].contains(no)) << answers[0].toStdString();
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM 岗位员工new H INNER JOIN 员工档案 E ON E.工号 = H.员工代号 "
                        "WHERE H.离岗日期 IS NULL AND E.离职日期 IS NOT NULL"),
                  0);
    }
    expectInvariants("postings and resignations at once");
}

// On the server: a transfer out of a post and the post's closing started together. The closing takes the
// holder's record before the post, as the movement does: one waits for the other, never a deadlock.
TEST_F(PostMovementsTest, TransferAndClosingOfItsPostAtOnce)
{
    if (db().engine() != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "two workstations at once need the server";
    constexpr int kRounds = 20;
    // Round 7 gives employee 4007 with the posts R4007 and S4007, a set of their own for each
    // round.
    const auto code = [](const char* prefix, int round) { return prefix + QString::number(4000 + round); };
    for (int round = 0; round < kRounds; ++round) {
        person(code("", round), QStringLiteral("调动") + code("", round));
        post(code("R", round), "0102", QStringLiteral("原岗") + code("", round));
        post(code("S", round), "0102", QStringLiteral("新岗") + code("", round));
        // Posting through the writer logs the start, so these holdings need no new baseline,
        // unlike those the fixture inserts itself.
        FirstPosting(db(), order(code("", round), QString(), code("R", round)), stamp());
    }
    const ClerkUser clerk{QStringLiteral("0101"), QString(), QStringLiteral("9001")};
    // Either answer equal to this text would mean that the two writers collided, where one should
    // have waited for the other.
    const QString conflict = DbError::MessageFor(DbError::Kind::Conflict);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const auto answers = onTwoWorkstations([&](Database& on, int ws) {
            if (ws == 0)
                TransferPost(on, order(code("", round), code("R", round), code("S", round)), TransferKind::Main, stamp(), false);
            else
                ClosePost(on, clerk, code("R", round), QDateTime(QDate(2024, 3, 20), QTime(0, 0)), QStringLiteral("撤消"),
                          stamp().at);
        });
        // Other refusals are allowed, since the writer that comes second may find the post closed
        // or the holding moved; just the conflict is ruled out.
        EXPECT_NE(answers[0].toStdString(), conflict.toStdString());
        EXPECT_NE(answers[1].toStdString(), conflict.toStdString());
        // Whichever writer came first, a post with an end date may not have an open holding.
        EXPECT_EQ(count("SELECT COUNT(*) FROM 岗位员工new H INNER JOIN 岗位信息new P ON P.岗位代号 = H.岗位代号 "
                        "WHERE H.离岗日期 IS NULL AND P.终止日期 IS NOT NULL"),
                  0);
    }
    expectInvariants("transfers and closings at once");
}

}  // namespace
