/*
 * Follows attendance sheets from submission through the approvers' decisions to approval or
 * refusal, and checks how entered data become day items. Most tests store an approval path, submit
 * through the fixture and then decide the open step, reading the outcome back from the tables.
 * Tests that loop over cases undo each case's rows or rebuild the whole fixture, because a
 * submitted sheet cannot be submitted again. The later tests add a second group, K2, and there the
 * order of moving an employee, submitting and approving decides which sheet a day belongs to.
 */
#include "sheet_approval_fixture.h"

#include "attendance/ApprovedDays.h"

#include "timesheets/DayResults.h"

namespace {

// The first and last day of the fixture sheet's period. Both belong to it, so the tests pair them
// with 29 February and 1 April to probe its edges.
const QDate kMar1(2024, 3, 1);
const QDate kMar31(2024, 3, 31);

// Builds the refusal for a sheet whose saved days differ from the days its lines hold now. The
// days come in already worded, for example E1 员工E1：2024-03-20至2024-03-25. The three values are
// filled in by one call, so a percent sign inside one of them is not taken for a placeholder.
QString SavedDaysChangedRefusal(const QString& number, const QString& days, const QString& month = QStringLiteral("202403"))
{
    return QStringLiteral("考勤表%1保存后，以下员工的考勤日期已不是表中数字所计的日期，不能提交：\n%2\n"
                          "请重新提交，并在“是否要保存%3月的考勤表？”时回答“是”，或者请重新生成该月的考勤表。")
        .arg(number, days, month);
}

} // namespace

// ---- Submission

TEST_F(SheetApprovalTest, SubmissionOpensThePathsFirstStepAndMarksOnlyTheLinesStaffOverThePeriod)
{
    pathStep(1, "D2", "A1");
    pathStep(2, "D2", "A3");
    // E3 gets the same schedule although he is not on the sheet, so a mark set by date alone would
    // show up on his rows.
    for (const char* no : {"E1", "E2", "E3"}) {
        scheduleDay(no, kMar1);
        scheduleDay(no, kMar31);
        scheduleDay(no, QDate(2024, 4, 1));
    }
    scheduleDay("E1", QDate(2024, 2, 29));

    const SheetSubmission s = submit();
    EXPECT_EQ(s.step.stepNo, 1);
    EXPECT_EQ(s.step.postCode, "A1");
    EXPECT_EQ(s.deptName, "二部");
    EXPECT_EQ(s.holderName, "员工E8");
    // Step 2 has no row yet: a later step is opened only when the one before it is agreed to.
    EXPECT_EQ(steps(), std::vector<int>({1}));
    EXPECT_EQ(sheetState(), "审批中");

    struct Case { const char* no; QDate day; int mark; };
    // The first and last day are marked for the sheet's staff. E3 and the days just outside the
    // period stay at 0.
    for (const Case& c : {Case{"E1", kMar1, 1}, Case{"E2", kMar31, 1}, Case{"E3", kMar1, 0},
                          Case{"E1", QDate(2024, 4, 1), 0}, Case{"E1", QDate(2024, 2, 29), 0}})
        EXPECT_EQ(marked(c.no, c.day), c.mark) << c.no << c.day.toString().toStdString();
}

TEST_F(SheetApprovalTest, HeadApprovalStartsAtStepZeroAndNeedsAHeldHeadPost)
{
    pathStep(1, "D2", "A1");
    // With this flag on, the head of the group's department decides first, as step 0, ahead of the
    // stored path.
    db().exec("UPDATE 考勤部门设置 SET 部门主管审批 = 1");
    // NOBODY has no staff record, so the head post has a number on it but counts as not held.
    db().exec("UPDATE 岗位信息new SET 工号 = 'NOBODY' WHERE 岗位代号 = 'H1'");
    EXPECT_EQ(messageOf([&] { submit(); }), kSheetNoHeadMessage);
    EXPECT_TRUE(steps().empty());
    EXPECT_EQ(sheetState(), "未提交");

    // The refusal left neither a step nor a submission date, so the same sheet goes in once the
    // post has a real holder again.
    db().exec("UPDATE 岗位信息new SET 工号 = 'E9' WHERE 岗位代号 = 'H1'");
    const SheetSubmission s = submit();
    EXPECT_EQ(s.step.stepNo, 0);
    EXPECT_EQ(s.step.deptCode, "D1");
    EXPECT_EQ(s.step.postCode, "H1");
    EXPECT_EQ(s.holderName, "员工E9");
    EXPECT_EQ(steps(), std::vector<int>({0}));
}

TEST_F(SheetApprovalTest, SubmissionRefusalsWriteNothing)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        QString message;
    };
    // The preparations capture the test by reference, so setting sheetId to 999 in the last case
    // reaches the submit call below.
    const std::vector<Case> cases{
        {"no path", [] {}, kSheetNoPathMessage},
        {"path post gone", [&] { pathStep(1, "D2", "GONE"); }, kSheetNoPathMessage},
        {"not a clerk", [&] {
             pathStep(1, "D2", "A1");
             db().exec("DELETE FROM 考勤人员设置");
         }, QStringLiteral("您不是考勤人员，不能处理考勤事务。")},
        {"sheet gone", [&] {
             pathStep(1, "D2", "A1");
             sheetId = 999;
         }, kSheetGoneMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a path and with a clerk row. The row is put back only when
        // missing, since the case that is not a clerk deletes it.
        db().exec("DELETE FROM 考勤表审批路径设置");
        if (!db().scalar("SELECT COUNT(*) FROM 考勤人员设置").toInt())
            db().exec("INSERT INTO 考勤人员设置 (考勤ID, 岗位编号, 开始日期) VALUES (?, 'P1', ?)", {unitId, QDate(2020, 1, 1)});
        // The id is kept before the preparation and restored after the submission, because the
        // checks below read the real sheet's state even when the case pointed at 999.
        const qint64 saved = sheetId;
        c.prepare();
        // The schedule row gives a wrongly written mark somewhere to appear. Without it the count
        // of marked rows would be 0 whatever the submission did.
        scheduleDay("E1", QDate(2024, 3, 5));
        EXPECT_EQ(messageOf([&] { submit(); }), c.message);
        sheetId = saved;
        EXPECT_EQ(count("SELECT COUNT(*) FROM 考勤表审批"), 0);
        EXPECT_EQ(sheetState(), "未提交");
        EXPECT_EQ(count("SELECT COUNT(*) FROM 员工工作时间表 WHERE 审批 = 1"), 0);
        db().exec("DELETE FROM 员工工作时间表");
    }
}

TEST_F(SheetApprovalTest, StoredUnsettledAbnormalDaysStopTheSubmission)
{
    pathStep(1, "D2", "A1");
    // A case stores one daily result. refused tells both whether the submission is stopped and
    // whether the count of unsettled days is 1 or 0.
    struct Case {
        const char* no;
        QDate day;
        QVariant status;
        int night;
        int processed;
        bool refused;
    };
    // A day stops the sheet when it is unprocessed and has either a status above 0 or the night
    // flag. So status 0 with night 1 is refused, while status 4 already processed and a NULL
    // status go through. The last two rows would be refused but for their date or their employee.
    const std::vector<Case> cases{
        {"E1", QDate(2024, 3, 4), 1, 0, 0, true},             // late
        {"E2", QDate(2024, 3, 31), 3, 0, 0, true},            // absent on the last day
        {"E1", QDate(2024, 3, 5), 2, 1, 0, true},             // overtime on a night
        {"E1", QDate(2024, 3, 6), 0, 1, 0, true},             // a night shift to confirm
        {"E1", QDate(2024, 3, 7), 4, 0, 1, false},            // settled
        {"E1", QDate(2024, 3, 8), 0, 0, 0, false},            // nothing to note
        {"E1", QDate(2024, 3, 9), QVariant(), 0, 0, false},   // no status
        {"E1", QDate(2024, 4, 1), 3, 0, 0, false},            // after the period
        {"E3", QDate(2024, 3, 4), 3, 0, 0, false},            // not on the sheet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.no) + " " + c.day.toString().toStdString());
        db().exec("INSERT INTO 考勤机数据匹配信息 (工号, 考勤日期, 考勤情况, 夜班, 已处理) VALUES (?, ?, ?, ?, ?)",
                  {c.no, c.day, c.status, c.night, c.processed});
        StoredSheet s = *LoadStoredSheet(db(), sheetId);
        EXPECT_EQ(UnsettledIrregularDays(db(), s), c.refused ? 1 : 0);
        const QString refusal = messageOf([&] { submit(); });
        // The accepted cases must give no message at all, so a refusal for some other reason fails
        // here too.
        EXPECT_EQ(refusal.isEmpty(), !c.refused);
        if (c.refused) {
            EXPECT_EQ(refusal, IrregularDaysRefusal({c.no, QStringLiteral("员工") + c.no, c.day}));
        }
        // An accepted case has really submitted the sheet. Its steps and submission date are taken
        // back, or the next case would be refused as already submitted.
        db().exec("DELETE FROM 考勤机数据匹配信息");
        db().exec("DELETE FROM 考勤表审批");
        db().exec("UPDATE 考勤表 SET 提交日期 = NULL");
    }
}

// E1 moved to another unit's post on the 11th: his days there are that sheet's, and only the days this
// sheet's lines hold stop its submission.
TEST_F(SheetApprovalTest, OnlyTheDaysTheSheetsLinesHoldStopTheSubmission)
{
    pathStep(1, "D2", "A1");
    // The move is stored before the first submission, so the days recorded for E1's line already
    // end on the 10th.
    db().exec("UPDATE 员工考勤部门设置 SET 终止日期 = ? WHERE 员工编号 = 'E1'", {QDate(2024, 3, 10)});
    db().exec("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期) "
              "VALUES (?, 'D2', 'PX', 'E1', '主要岗位', ?)",
              {unitId + 1, QDate(2024, 3, 11)});
    struct Case {
        QDate day;
        bool refused;
    };
    // The 10th is the last day this sheet holds and the 11th the first it does not. The same
    // unsettled absence stops the submission on the one and not on the other.
    for (const Case& c : {Case{QDate(2024, 3, 10), true}, Case{QDate(2024, 3, 11), false}, Case{QDate(2024, 3, 20), false}}) {
        SCOPED_TRACE(c.day.toString().toStdString());
        db().exec("INSERT INTO 考勤机数据匹配信息 (工号, 考勤日期, 考勤情况, 夜班, 已处理) VALUES ('E1', ?, 3, 0, 0)", {c.day});
        EXPECT_EQ(UnsettledIrregularDays(db(), *LoadStoredSheet(db(), sheetId)), c.refused ? 1 : 0);
        const QString refusal = messageOf([&] { submit(); });
        EXPECT_EQ(refusal, c.refused ? IrregularDaysRefusal({"E1", QStringLiteral("员工E1"), c.day}) : QString());
        db().exec("DELETE FROM 考勤机数据匹配信息");
        db().exec("DELETE FROM 考勤表审批");
        db().exec("UPDATE 考勤表 SET 提交日期 = NULL");
    }
}

TEST_F(SheetApprovalTest, AnHoursSheetGoesInWhateverItsStaffsDayResultsAndMarksTheirSchedule)
{
    pathStep(1, "D2", "A1");
    // E3 joins K1, on its hours sheet: the day sheet is not his.
    db().exec("UPDATE 员工考勤部门设置 SET 考勤ID = ? WHERE 员工编号 = 'E3'", {unitId});
    // The last argument makes this a sheet by hours. Its only line is E3's, and the fixture's day
    // sheet stays unsubmitted beside it.
    const qint64 hours = saveSheet("00000002", "202403", {"E3"}, 1);
    // An unprocessed status 3 would stop a day sheet, as the cases above show. Here it must not.
    db().exec("INSERT INTO 考勤机数据匹配信息 (工号, 考勤日期, 考勤情况, 夜班, 已处理) VALUES ('E3', ?, 3, 0, 0)", {QDate(2024, 3, 4)});
    scheduleDay(QStringLiteral("E3"), QDate(2024, 3, 4));
    EXPECT_EQ(messageOf([&] { submit(hours); }), QString());
    EXPECT_EQ(sheetState(hours), kSheetInApproval);
    // The check on daily results is skipped, but the schedule is still marked as for a day sheet.
    EXPECT_EQ(marked(QStringLiteral("E3"), QDate(2024, 3, 4)), 1);
}

// The fixture's lines were stored without their membership rows, as an earlier release stored them: each
// stands for its employee's rows of its post in the unit, and only a row none stands for stops the sheet.
TEST_F(SheetApprovalTest, LinesStoredWithoutTheirRowsStandForTheirPostsRows)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        QString refused;  // the employees and days named, empty when it goes in
    };
    // Each case changes the memberships after the sheet's lines were stored. What matters is
    // whether some line has the same employee and post as each membership row.
    const std::vector<Case> cases{
        {"away and back to the line's post",
         [&] {
             // E1's first row ends on the 10th and a second one for the same post P9 starts on the
             // 20th. His single line stands for both, so nothing is named.
             db().exec("UPDATE 员工考勤部门设置 SET 终止日期 = ? WHERE 员工编号 = 'E1'", {QDate(2024, 3, 10)});
             member("E1", QDate(2024, 3, 20));
         },
         {}},
        {"a member joined", [&] { member("E4", QDate(2024, 3, 5)); }, "E4 员工E4：2024-03-05至2024-03-31"},
        {"a second post of a line's employee",
         [&] {
             // E2 has a line, but for P9. The row for P8 matches no line, so its days from the
             // 30th to the end of the month are named.
             post("P8", "D1", "", 0);
             db().exec("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期) "
                       "VALUES (?, 'D1', 'P8', 'E2', '兼职岗位', ?)",
                       {unitId, QDate(2024, 3, 30)});
         },
         "E2 员工E2：2024-03-30至2024-03-31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases alter memberships that later ones rely on, so the fixture is rebuilt each
        // time. The path and E4's staff record have to follow SetUp, which starts from the plain
        // fixture.
        TearDown();
        SetUp();
        pathStep(1, "D2", "A1");
        staff("E4");
        c.prepare();
        EXPECT_EQ(messageOf([&] { submit(); }),
                  c.refused.isEmpty() ? QString()
                                      : QStringLiteral("以下员工的考勤日期属于考勤表00000001，但表中没有他们的行，不能提交：\n%1\n"
                                                       "请重新生成该月的考勤表。")
                                            .arg(c.refused));
        EXPECT_EQ(sheetState(), c.refused.isEmpty() ? kSheetInApproval : kSheetUnsubmitted);
    }
}

TEST_F(SheetApprovalTest, ASheetIsSubmittedOnceAlsoFromTwoWorkstations)
{
    pathStep(1, "D2", "A1");
    // The workstations call SubmitAttendanceSheet directly and not the fixture's submit, so the
    // saved days must be recorded beforehand.
    recordSavedDays(sheetId);
    const auto refusals = onTwoWorkstations([&](Database& on, int) {
        SubmitAttendanceSheet(on, sheetId, CurrentClerkUser(), now());
    });
    // An empty refusal means success, so a sum of 1 says that exactly one of the two got through.
    // Which one wins is left open.
    EXPECT_EQ(refusals[0].isEmpty() + refusals[1].isEmpty(), 1) << refusals[0].toStdString() << refusals[1].toStdString();
    EXPECT_EQ(steps(), std::vector<int>({1}));
    EXPECT_EQ(messageOf([&] { submit(); }), kSheetSubmittedMessage);
    // The later attempt is refused without opening a second step.
    EXPECT_EQ(steps(), std::vector<int>({1}));
}

// ---- Decisions

TEST_F(SheetApprovalTest, AgreementsFollowThePathAcrossAGapAndTheLastApprovesSheetAndSlips)
{
    pathStep(1, "D2", "A1");
    // There is no step 2. The next step is the next higher number on the path, so agreeing to step
    // 1 opens step 3.
    pathStep(3, "D2", "A3");
    submit();
    // The approval flag is left out of the insert and may be NULL, which is why the checks below
    // read it through COALESCE.
    const auto slip = [&](const char* number, const char* no, const QDate& day) {
        return db().insert("INSERT INTO 员工调休单 (调休单编号, 工号, 日期, 流水号, 加班数量) VALUES (?, ?, ?, 1, 2)",
                           {number, no, day});
    };
    // The three slips differ in one respect each: the first is E1's on the last day of the period,
    // the second lies one day before the period, and the third belongs to someone not on the
    // sheet.
    const qint64 inPeriod = slip("S1", "E1", kMar31);
    const qint64 before = slip("S2", "E1", QDate(2024, 2, 29));
    const qint64 otherStaff = slip("S3", "E3", kMar1);

    // decision looks up the open step each time it is called, so this test need not follow the row
    // ids.
    EXPECT_EQ(DecideAttendanceSheetStep(db(), decision("D2", "A1", true)), SheetDecisionOutcome::NextStep);
    EXPECT_EQ(steps(), std::vector<int>({1, 3}));
    EXPECT_EQ(sheetState(), "审批中");
    // An opinion left empty on an agreement is stored as NULL, while the one given below keeps its
    // leading spaces.
    EXPECT_TRUE(db().scalar("SELECT 审批意见 FROM 考勤表审批 WHERE 审批环节序号 = 1").isNull());

    EXPECT_EQ(DecideAttendanceSheetStep(db(), decision("D2", "A3", true, QStringLiteral("  可以"))),
              SheetDecisionOutcome::Approved);
    EXPECT_EQ(sheetState(), "审批结束（审批通过）");
    EXPECT_EQ(db().scalar("SELECT 审批意见 FROM 考勤表审批 WHERE 审批环节序号 = 3").toString(), "  可以");
    EXPECT_EQ(count("SELECT COALESCE(审核通过, 0) FROM 员工调休单 WHERE ID = ?", {inPeriod}), 1);
    EXPECT_EQ(count("SELECT COALESCE(审核通过, 0) FROM 员工调休单 WHERE ID = ?", {before}), 0);
    EXPECT_EQ(count("SELECT COALESCE(审核通过, 0) FROM 员工调休单 WHERE ID = ?", {otherStaff}), 0);
    // After the last agreement no step is waiting, which openStep reports as 0.
    EXPECT_EQ(openStep(), 0);
}

TEST_F(SheetApprovalTest, TheHeadStepIsFollowedByThePathsFirstStep)
{
    pathStep(1, "D2", "A1");
    db().exec("UPDATE 考勤部门设置 SET 部门主管审批 = 1");
    submit();
    // The head's post H1 belongs to D1 and not to the path's department. Its agreement leads from
    // step 0 to step 1.
    EXPECT_EQ(DecideAttendanceSheetStep(db(), decision("D1", "H1", true)), SheetDecisionOutcome::NextStep);
    EXPECT_EQ(steps(), std::vector<int>({0, 1}));
}

TEST_F(SheetApprovalTest, RefusalNeedsAnOpinionAndReleasesThePeriodsMarksAndEntries)
{
    pathStep(1, "D2", "A1");
    pathStep(2, "D2", "A3");
    scheduleDay("E1", kMar31);
    scheduleDay("E1", QDate(2024, 4, 1));
    scheduleDay("E3", kMar1);
    submit();
    // Every schedule row is marked, also those of April and of E3, so that the checks below can
    // tell a release limited to the sheet's staff and period from one that clears everything.
    db().exec("UPDATE 员工工作时间表 SET 审批 = 1");
    // The entries are stored as already taken, with 读取 at 1. A refusal has to set those of the
    // sheet back to 0.
    const auto entry = [&](const char* no, const QDateTime& t) {
        return db().insert("INSERT INTO 考勤机数据 (CodeNo, 时间, 考勤项目编号, 考勤项目名称, 数量, 读取) VALUES (?, ?, 'A1', '事假', 1, 1)",
                           {no, t});
    };
    // An entry at 23:00 on the 31st still belongs to the period. Comparing times with midnight at
    // the start of the last day would miss it.
    const qint64 lastEvening = entry("E1", QDateTime(kMar31, QTime(23, 0)));
    const qint64 firstMorning = entry("E2", QDateTime(kMar1, QTime(0, 0)));
    const qint64 april = entry("E1", QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
    const qint64 other = entry("E3", QDateTime(kMar1, QTime(0, 0)));

    // Blanks alone count as no opinion. The refused attempt leaves the step open, so the decision
    // below can still use it.
    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        EXPECT_EQ(messageOf([&] { DecideAttendanceSheetStep(db(), decision("D2", "A1", false, blank)); }), kSheetOpinionMessage);
        EXPECT_EQ(sheetState(), "审批中");
    }
    EXPECT_EQ(DecideAttendanceSheetStep(db(), decision("D2", "A1", false, QStringLiteral("不对"))), SheetDecisionOutcome::Refused);
    EXPECT_EQ(sheetState(), "审批结束（审批未通过）");
    EXPECT_EQ(steps(), std::vector<int>({1}));
    EXPECT_EQ(count("SELECT 同意 FROM 考勤表审批"), 0);

    struct Read { qint64 id; int read; };
    // Both of the sheet's entries, at the very start and near the end of the period, can be taken
    // over again. Midnight on 1 April and E3's entry stay taken.
    for (const Read& r : {Read{lastEvening, 0}, Read{firstMorning, 0}, Read{april, 1}, Read{other, 1}})
        EXPECT_EQ(count("SELECT 读取 FROM 考勤机数据 WHERE ID = ?", {r.id}), r.read) << r.id;
    EXPECT_EQ(marked("E1", kMar31), 0);
    EXPECT_EQ(marked("E1", QDate(2024, 4, 1)), 1);
    EXPECT_EQ(marked("E3", kMar1), 1);
}

TEST_F(SheetApprovalTest, OnlyTheOpenStepsPostDecidesItOnce)
{
    pathStep(1, "D2", "A1");
    pathStep(2, "D2", "A3");
    submit();
    // The row id is kept, since openStep would return the following step once this one is decided.
    const qint64 step = openStep();
    // Another post, and the right post on behalf of another sheet.
    EXPECT_EQ(messageOf([&] { DecideAttendanceSheetStep(db(), decision("D2", "A3", true)); }), kSheetStepDecidedMessage);
    const qint64 other = saveSheet("00000002", "202402", {"E1"});
    // The decision names the open step of 00000001 but another sheet. Post, step and sheet have to
    // agree, even when the post is the right one.
    SheetStepDecision wrongSheet = decision("D2", "A1", true);
    wrongSheet.sheetId = other;
    EXPECT_EQ(messageOf([&] { DecideAttendanceSheetStep(db(), wrongSheet); }), kSheetStepDecidedMessage);
    EXPECT_EQ(steps(), std::vector<int>({1}));
    EXPECT_TRUE(db().scalar("SELECT 审批日期 FROM 考勤表审批 WHERE ID = ?", {step}).isNull());

    // The decision is made once, outside the callback, so both workstations aim at the same row.
    // Built inside, the second might find step 2 open instead.
    SheetStepDecision both = decision("D2", "A1", true);
    both.stepRowId = step;
    const auto refusals = onTwoWorkstations([&](Database& on, int) { DecideAttendanceSheetStep(on, both); });
    EXPECT_EQ(refusals[0].isEmpty() + refusals[1].isEmpty(), 1);
    // One of the two texts is empty, so joining them gives the loser's message whichever
    // workstation that was.
    EXPECT_EQ(refusals[0] + refusals[1], kSheetStepDecidedMessage);
    EXPECT_EQ(steps(), std::vector<int>({1, 2}));
    // An opinion is given so that the refusal can come only from the step being decided already,
    // not from a missing opinion.
    SheetStepDecision again = decision("D2", "A1", false, QStringLiteral("晚了"));
    again.stepRowId = step;
    EXPECT_EQ(messageOf([&] { DecideAttendanceSheetStep(db(), again); }), kSheetStepDecidedMessage);
}

// ---- Step list and the approver's sheets

TEST_F(SheetApprovalTest, TheStepListNamesTheDeciderOrTheHolder)
{
    pathStep(1, "D2", "A1");
    pathStep(2, "D2", "A3");
    submit();
    // Step 1 is decided in the name 审批者, while the holder of A1 is E8. The list must show the name
    // stored with the decision.
    DecideAttendanceSheetStep(db(), decision("D2", "A1", true, QStringLiteral("好")));
    const std::vector<SheetStepRow> rows = SheetApprovalSteps(db(), "00000001");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].stepNo, 1);
    EXPECT_EQ(rows[0].deptName, "二部");
    EXPECT_EQ(rows[0].approver, "审批者");
    EXPECT_EQ(rows[0].resultText(), "同意");
    EXPECT_EQ(rows[0].opinion, "好");
    EXPECT_EQ(rows[0].decidedOn, QDate(2024, 4, 2));
    EXPECT_EQ(rows[1].stepNo, 2);
    // For an undecided step the approver is looked up from the post, and nobody holds this one.
    EXPECT_EQ(rows[1].approver, "");  // A3 is vacant
    EXPECT_EQ(rows[1].resultText(), "");
    EXPECT_FALSE(rows[1].decided());
}

TEST_F(SheetApprovalTest, AnApproverSeesWaitingAndDecidedSheetsOfTheYearOncePerRoot)
{
    // With the same post on both steps, one sheet can be waiting for A1 and decided by A1 at the
    // same time.
    pathStep(1, "D2", "A1");
    pathStep(2, "D2", "A1");  // the same post twice on the path
    const qint64 jan = saveSheet("00000002", "202401", {"E1", "E2"});
    const qint64 feb = saveSheet("00000003", "202402", {"E1", "E2"});
    const qint64 lastYear = saveSheet("00000004", "202312", {"E1", "E2"});
    for (qint64 id : {sheetId, jan, feb, lastYear})
        submit(id);
    // The decision starts with the fixture's sheet and is then turned to the others. The step has
    // to be looked up anew before each call, as each decision closes the row before it.
    SheetStepDecision d = decision("D2", "A1", true);
    d.sheetId = jan;
    d.stepRowId = openStep("00000002");
    DecideAttendanceSheetStep(db(), d);  // opens step 2 for A1 again
    d.sheetId = feb;
    d.stepRowId = openStep("00000003");
    DecideAttendanceSheetStep(db(), d);
    // This second agreement decides step 2, so February's sheet is finished and has two decisions
    // by A1.
    d.stepRowId = openStep("00000003");
    DecideAttendanceSheetStep(db(), d);

    const ApproverSheets s = SheetsForApprover(db(), "D2", "A1", 2024);
    std::vector<QString> waiting, decided;
    for (const ApproverSheet& a : s.waiting)
        waiting.push_back(a.number);
    for (const ApproverSheet& a : s.decided)
        decided.push_back(a.number);
    // Waiting sheets come by month and not by number: 00000002 is January's and 00000001 March's.
    // January stands in both lists, since its step 1 is decided and its step 2 open. February,
    // decided twice, is listed once.
    EXPECT_EQ(waiting, std::vector<QString>({"00000002", "00000001"}));
    EXPECT_EQ(decided, std::vector<QString>({"00000003", "00000002"}));
    EXPECT_EQ(s.waiting[1].text(), "202403 一部[编号:00000001]");
    EXPECT_TRUE(SheetsForApprover(db(), "D2", "A3", 2024).waiting.empty());
    // The year is that of the sheet's month: 202312 is found under 2023 although it was submitted
    // along with the others.
    EXPECT_EQ(SheetsForApprover(db(), "D2", "A1", 2023).waiting.size(), 1u);
}

// ---- Entered data taken over as day items

TEST_F(SheetApprovalTest, EnteredItemsBecomeDayItemsOnceAndTheirSourcesAreTaken)
{
    // The two items have different units, days and hours, which the copied items take over from
    // here.
    db().exec("INSERT INTO 考勤项目 (考勤项目编号, 考勤项目, 考勤方式, 考勤类别) VALUES ('A1', '事假', '天数', 'C1'), "
              "('A2', '病假', '小时', 'C1')");
    member("E4", QDate(2023, 1, 1), QDate(2024, 2, 28));  // ended before the month
    member("E5", QDate(2024, 3, 20));                      // starts in the month
    const auto entry = [&](const char* no, const QDateTime& t, const char* code, double qty, int read = 0) {
        return db().insert("INSERT INTO 考勤机数据 (CodeNo, 时间, 考勤项目编号, 考勤项目名称, 数量, 读取) VALUES (?, ?, ?, '假', ?, ?)",
                           {no, t, code, qty, read});
    };
    // The result for the 4th exists already and must be used again, while the other days get
    // theirs from the taking over.
    const qint64 matched = result("E1", QDate(2024, 3, 4), 0);
    item(matched, "A2", 3);  // the clerk's own item stays
    entry("E1", QDateTime(QDate(2024, 3, 4), QTime(0, 0)), "A1", 1);
    // The clerk's A2 of 3 wins over the entered 5. The entry is marked as taken all the same and
    // counts in the number returned.
    entry("E1", QDateTime(QDate(2024, 3, 4), QTime(0, 0)), "A2", 5);
    entry("E2", QDateTime(kMar31, QTime(0, 0)), "A1", 0.5);
    entry("E2", QDateTime(kMar31, QTime(9, 0)), "A1", 0.7);   // the same day and item again
    entry("E5", QDateTime(QDate(2024, 3, 21), QTime(0, 0)), "A1", 1);
    entry("E4", QDateTime(QDate(2024, 3, 2), QTime(0, 0)), "A1", 1);
    entry("E1", QDateTime(QDate(2024, 4, 1), QTime(0, 0)), "A1", 1);
    entry("E1", QDateTime(QDate(2024, 3, 6), QTime(0, 0)), "A1", 1, 1);  // taken before
    // A plain punch without an item code is no entered item, so neither the taking over nor the
    // count of untaken entries below includes it.
    db().exec("INSERT INTO 考勤机数据 (CodeNo, 时间, 读取) VALUES ('E1', ?, 0)", {QDateTime(QDate(2024, 3, 7), QTime(8, 0))});

    const AttendancePeriod period{kMar1, kMar31};
    // The number counts the entries taken and not the items made: two for E1, two for E2 and one
    // for E5. They add only three items, because E1's A2 and E2's second A1 make none.
    EXPECT_EQ(TakeOverEnteredAttendance(db(), unitId, 2024, 3, period), 5);
    // Gives a day's items as sorted text, so the order in which they are loaded does not matter. A
    // day without a result gives an empty text.
    const auto items = [&](const char* no, const QDate& day) {
        QStringList out;
        const auto r = LoadDayResult(db(), no, day);
        if (r)
            for (const DayItemRow& i : LoadDayItems(db(), r->resultId))
                out << i.code + u'=' + QString::number(i.quantity) + u'/' + i.unit;
        out.sort();
        return out.join(u',');
    };
    // The clerk's own item was stored without a unit, so nothing follows its slash.
    EXPECT_EQ(items("E1", QDate(2024, 3, 4)), "A1=1/天数,A2=3/");
    EXPECT_EQ(items("E2", kMar31), "A1=0.5/天数");
    EXPECT_EQ(items("E5", QDate(2024, 3, 21)), "A1=1/天数");
    EXPECT_EQ(items("E4", QDate(2024, 3, 2)), "");
    EXPECT_EQ(items("E1", QDate(2024, 3, 6)), "");
    EXPECT_EQ(count("SELECT COUNT(*) FROM 考勤机数据 WHERE 读取 = 0 AND 考勤项目编号 IS NOT NULL"), 2);  // E4, April

    // Nothing new: nothing changes. After a refusal released them, the copies are replaced, not doubled.
    EXPECT_EQ(TakeOverEnteredAttendance(db(), unitId, 2024, 3, period), 0);
    // Both of E2's entries are released, the 0.5 and the 0.7, so the next run takes 2 again though
    // they make one item.
    db().exec("UPDATE 考勤机数据 SET 读取 = 0 WHERE CodeNo = 'E2'");
    EXPECT_EQ(TakeOverEnteredAttendance(db(), unitId, 2024, 3, period), 2);
    EXPECT_EQ(items("E2", kMar31), "A1=0.5/天数");
    // The four are E1's A1 and A2, E2's A1 and E5's A1. A doubled copy would make five.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 考勤机数据匹配信息详细"), 4);
}

// ---- Days that change after a submission

namespace {

// E1 leaves K1 for K2 on the 20th after K1's sheet went in; K2's March sheet 00000002 holds him from then.
class MovedAfterSubmission : public SheetApprovalTest {
protected:
    void SetUp() override
    {
        SheetApprovalTest::SetUp();
        pathStep(1, "D2", "A1");
        unit2 = db().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, 开始日期, 考勤截止日期) "
                                           "VALUES ('K2', '二组', 'D1', '一部', ?, 0)"),
                            {QDate(2020, 1, 1)}, QStringLiteral("考勤ID"));
        // K2 gets the same clerk post and the same approver as K1, so one login can submit both
        // sheets and one post can decide both.
        db().exec(QStringLiteral("INSERT INTO 考勤人员设置 (考勤ID, 岗位编号, 开始日期) VALUES (?, 'P1', ?)"), {unit2, QDate(2020, 1, 1)});
        db().exec(QStringLiteral("INSERT INTO 考勤表审批路径设置 (考勤ID, 序号, 部门编号, 岗位编号) VALUES (?, 1, 'D2', 'A1')"), {unit2});
        // The 10th stays with K1 after the move and the 25th goes to K2, so their marks show which
        // sheet's days were released.
        for (const QDate& d : {QDate(2024, 3, 10), QDate(2024, 3, 25)})
            scheduleDay("E1", d);
    }
    // The move as a writer leaves it once the clerk answered 是.
    void moveE1()
    {
        // The end date is set on every row E1 has, so this must come before the K2 row is inserted
        // or that one would end as well.
        db().exec(QStringLiteral("UPDATE 员工考勤部门设置 SET 终止日期 = ? WHERE 员工编号 = 'E1'"), {QDate(2024, 3, 19)});
        db().exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期) "
                                 "VALUES (?, 'D1', 'P8', 'E1', '主要岗位', ?)"),
                  {unit2, QDate(2024, 3, 20)});
    }
    // The line is for post P8, the post moveE1 gives E1 in K2. The move has to be stored before
    // this sheet is submitted, as its days are worked out then.
    qint64 sheet2()
    {
        const qint64 id = db().insert(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤部门编号, 考勤年月, 考勤员, 流水号, 按小时) "
                                                     "VALUES ('00000002', ?, 'D1', '202403', '考勤员', 2, 0)"),
                                      {unit2}, QStringLiteral("考勤表ID"));
        db().exec(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 部门编号, 岗位编号) VALUES ('00000002', 'E1', 'D1', 'P8')"));
        return id;
    }
    // The number must be that of the sheet passed, because the open step is found by number. A
    // refusal carries an opinion, without which it would be turned down.
    SheetStepDecision decisionOn(qint64 sheet, const QString& number, bool agreed)
    {
        SheetStepDecision d = decision("D2", "A1", agreed, agreed ? QString() : QStringLiteral("日期已变"));
        d.sheetId = sheet;
        d.stepRowId = openStep(number);
        return d;
    }
    qint64 unit2 = 0;
};

} // namespace

TEST_F(MovedAfterSubmission, TheSheetCannotBeAgreedAndItsRefusalReleasesOnlyItsOwnDays)
{
    // The sheet goes in before the move and therefore counts E1 for the whole month.
    submit();
    moveE1();
    const qint64 second = sheet2();
    submit(second);
    EXPECT_EQ(marked("E1", QDate(2024, 3, 25)), 1);

    // The dates named are those counted at submission that the line no longer holds. E1's new row
    // starts on the 20th, so they run from there to the 31st.
    EXPECT_EQ(messageOf([&] { DecideAttendanceSheetStep(db(), decisionOn(sheetId, "00000001", true)); }),
              QStringLiteral("考勤表00000001提交后，以下员工的考勤日期已不是表中所计的日期，不能同意：\n"
                             "E1 员工E1：2024-03-20至2024-03-31\n请审批不同意，然后重新生成该月的考勤表。"));
    EXPECT_EQ(sheetState(), "审批中");
    // K2's sheet counts the days it holds and goes through.
    EXPECT_EQ(DecideAttendanceSheetStep(db(), decisionOn(second, "00000002", true)), SheetDecisionOutcome::Approved);

    // Both sheets counted the 25th. When the refusal comes K2's sheet is already approved, so the
    // mark on that day has to stay, while the 10th was on this sheet alone.
    EXPECT_EQ(DecideAttendanceSheetStep(db(), decisionOn(sheetId, "00000001", false)), SheetDecisionOutcome::Refused);
    EXPECT_EQ(marked("E1", QDate(2024, 3, 10)), 0) << "the refused sheet's own day";
    EXPECT_EQ(marked("E1", QDate(2024, 3, 25)), 1) << "K2's approved day";
}

TEST_F(MovedAfterSubmission, ADayOfAnApprovedSheetGoesOnNoOtherSheet)
{
    submit();
    // Here the approval comes before the move, the reverse of the test above. The whole month is
    // now fixed on K1's sheet.
    ASSERT_EQ(DecideAttendanceSheetStep(db(), decisionOn(sheetId, "00000001", true)), SheetDecisionOutcome::Approved);
    moveE1();
    // A line stored over those days goes in without them: they stay counted on the approved sheet.
    const qint64 second = sheet2();
    submit(second);
    EXPECT_EQ(sheetState(second), "审批中");
    // E1's K2 days, the 20th to the 31st, are all on the approved sheet, so nothing is left for
    // this one to count.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 考勤表计入日期 WHERE 考勤表编号 = '00000002'"), 0);
    EXPECT_EQ(DecideAttendanceSheetStep(db(), decisionOn(second, "00000002", true)), SheetDecisionOutcome::Approved);
    EXPECT_EQ(marked("E1", QDate(2024, 3, 25)), 1) << "still the approved sheet's";
}

// E1's K1 row ended on the 25th and K1's sheet was approved; a move into K2 dated the 20th was answered 是.
// K2's new sheet leaves the 20th to the 25th on the approved sheet, whether its days were recorded at its
// submission or (an older sheet) are those its line's row covers, goes in and is approved: each day once.
TEST_F(MovedAfterSubmission, ANewSheetLeavesApprovedDaysWhereTheyAreAndGoesIn)
{
    for (const bool recorded : {true, false}) {
        SCOPED_TRACE(recorded ? "days recorded" : "an older sheet");
        // The first round uses the fixture as the test framework set it up. The second needs a
        // fresh one, since the first left an approved sheet behind.
        if (!recorded) {
            TearDown();
            SetUp();
        }
        post("P8", "D1", "", 0);
        db().exec(QStringLiteral("INSERT INTO 年度假期设置 (年月, 日期, 类型) VALUES (202403, 2, '双休日')"));
        db().exec(QStringLiteral("UPDATE 员工考勤部门设置 SET 终止日期 = ? WHERE 员工编号 = 'E1'"), {QDate(2024, 3, 25)});
        // Of the days left to K2, the 26th to the 31st, only this one has a schedule. It is the
        // single day of attendance expected below.
        scheduleDay("E1", QDate(2024, 3, 28));
        submit();
        ASSERT_EQ(DecideAttendanceSheetStep(db(), decisionOn(sheetId, "00000001", true)), SheetDecisionOutcome::Approved);
        if (!recorded) {
            // Without the recorded days and the flag the approved sheet looks like an older one,
            // and its days must be found from the membership row its line covers.
            db().exec(QStringLiteral("DELETE FROM 考勤表计入日期"));
            db().exec(QStringLiteral("UPDATE 考勤表 SET 计入日期已记 = NULL"));
        }
        // This row overlaps the K1 row from the 20th to the 25th, so membership alone cannot tell
        // which sheet has those days.
        db().exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期) "
                                 "VALUES (?, 'D1', 'P8', 'E1', '主要岗位', ?)"),
                  {unit2, QDate(2024, 3, 20)});

        // The sheet is built after K1's approval, so it can leave out the days already counted
        // there.
        AttendanceSheet built = BuildMonthSheet(db(), unit2, 2024, 3, false);
        ASSERT_EQ(built.lines.size(), 1u);
        const SheetLine& line = built.lines.front();
        EXPECT_EQ(line.staffNo, "E1");
        EXPECT_DOUBLE_EQ(line.baseAttendance, 1) << "the 28th; the 25th stays on the approved sheet";
        // The two pairs around the 25th and 26th catch a limit that is off by one day.
        for (const auto& [day, his] : std::vector<std::pair<QDate, bool>>{
                 {QDate(2024, 3, 20), false}, {QDate(2024, 3, 25), false}, {QDate(2024, 3, 26), true}, {QDate(2024, 3, 31), true}}) {
            EXPECT_EQ(line.memberOn(day), his) << day.toString().toStdString();
            EXPECT_EQ(line.days[size_t(built.dayIndexOf(day))].outsideRange, !his) << day.toString().toStdString();
        }
        // A day in the overlap finds no line at all, even though E1 is on the sheet.
        EXPECT_EQ(LineOfDay(built, "E1", QDate(2024, 3, 22)), -1);

        SaveNewAttendanceSheet(db(), built, CurrentClerkUser(), today);
        submit(built.sheetId);
        const std::set<QDate> counted = countedDays(built.sheetNumber);
        // From the 26th to the 31st makes six days, the same ones the build gave the line.
        EXPECT_EQ(counted.size(), 6u);
        EXPECT_EQ(*counted.begin(), QDate(2024, 3, 26));
        EXPECT_EQ(DecideAttendanceSheetStep(db(), decisionOn(built.sheetId, built.sheetNumber, true)), SheetDecisionOutcome::Approved);
        EXPECT_TRUE(ApprovedDaysCountedTwice(db(), "202403").empty());
    }
}

// K2's sheet was built and saved counting E1 from the 20th; then his K2 start moved to the 26th and K1's
// sheet, counting him to the 25th, was approved. The saved figures still count the 20th to the 25th:
// submitting them is refused until the month's sheet is built again, and so is agreeing to them when K1's
// approval came after their submission; with K1's sheet not approved, or built again after the approval,
// the sheet goes in.
TEST_F(MovedAfterSubmission, FiguresSavedBeforeAnApprovalElsewhereAreRefusedUntilBuiltAgain)
{
    // The four courses differ in whether K1's sheet is approved, whether K2's is submitted before
    // that, and whether it is built again afterwards.
    enum class Then { NothingApproved, Approved, ApprovedAndBuiltAgain, SubmittedThenApprovedElsewhere };
    for (const Then then : {Then::NothingApproved, Then::Approved, Then::ApprovedAndBuiltAgain,
                            Then::SubmittedThenApprovedElsewhere}) {
        SCOPED_TRACE(static_cast<int>(then));
        // The framework has already run SetUp once, so each round, the first included, takes that
        // state down before building its own.
        TearDown();
        SetUp();
        post("P8", "D1", "", 0);
        db().exec(QStringLiteral("INSERT INTO 年度假期设置 (年月, 日期, 类型) VALUES (202403, 2, '双休日')"));
        db().exec(QStringLiteral("UPDATE 员工考勤部门设置 SET 终止日期 = ? WHERE 员工编号 = 'E1'"), {QDate(2024, 3, 25)});
        scheduleDay("E1", QDate(2024, 3, 22));
        scheduleDay("E1", QDate(2024, 3, 28));
        // The row's id is kept because its start date is changed further down, and E1 has a K1 row
        // as well that must not change.
        const qint64 k2Row = db().insert(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期) "
                                                        "VALUES (?, 'D1', 'P8', 'E1', '主要岗位', ?)"),
                                         {unit2, QDate(2024, 3, 20)}, QStringLiteral("ID"));
        // At this point no sheet is approved and E1's K2 row starts on the 20th, so the saved
        // figures count him from then on.
        AttendanceSheet saved = BuildMonthSheet(db(), unit2, 2024, 3, false);
        ASSERT_EQ(saved.lines.size(), 1u);
        SaveNewAttendanceSheet(db(), saved, CurrentClerkUser(), today);
        // In this course the submission comes before both the change of the start date and K1's
        // approval, so there is nothing yet to refuse.
        if (then == Then::SubmittedThenApprovedElsewhere)
            submit(saved.sheetId);
        // Only the membership changes. The saved sheet keeps its figures, which now count six days
        // more than the line holds, the 20th to the 25th.
        db().exec(QStringLiteral("UPDATE 员工考勤部门设置 SET 设置日期 = ? WHERE ID = ?"), {QDate(2024, 3, 26), k2Row});
        if (then != Then::NothingApproved) {
            submit();
            ASSERT_EQ(DecideAttendanceSheetStep(db(), decisionOn(sheetId, "00000001", true)), SheetDecisionOutcome::Approved);
        }
        qint64 toSubmit = saved.sheetId;
        if (then == Then::ApprovedAndBuiltAgain) {
            // Built after the change, this sheet counts E1 from the 26th only. It replaces the
            // saved one, and its own id is the one to submit.
            AttendanceSheet again = BuildMonthSheet(db(), unit2, 2024, 3, false);
            again.replacesSheetId = saved.sheetId;
            SaveNewAttendanceSheet(db(), again, CurrentClerkUser(), today);
            toSubmit = again.sheetId;
        }

        if (then == Then::SubmittedThenApprovedElsewhere) {
            // The sheet was already in approval, so the check comes with the agreement, and the
            // message tells the approver to refuse before the sheet is built again.
            EXPECT_EQ(messageOf([&] { DecideAttendanceSheetStep(db(), decisionOn(toSubmit, saved.sheetNumber, true)); }),
                      QStringLiteral("以下日期已计入已审批的考勤表00000001（一组），不能再计入考勤表%1：\n"
                                     "E1 员工E1：2024-03-20至2024-03-25\n请审批不同意，然后重新生成该月的考勤表。")
                          .arg(saved.sheetNumber));
            EXPECT_EQ(sheetState(toSubmit), "审批中");
        } else if (then == Then::Approved) {
            // The same days are refused at submission, but the text asks only for a new build, as
            // there is no step to decide.
            EXPECT_EQ(messageOf([&] { submit(toSubmit); }),
                      QStringLiteral("以下日期已计入已审批的考勤表00000001（一组），不能再计入考勤表%1：\n"
                                     "E1 员工E1：2024-03-20至2024-03-25\n请重新生成该月的考勤表。")
                          .arg(saved.sheetNumber));
            EXPECT_EQ(sheetState(toSubmit), "未提交");
        } else if (then == Then::NothingApproved) {
            // The figures count days the line no longer holds.
            EXPECT_EQ(messageOf([&] { submit(toSubmit); }), SavedDaysChangedRefusal(saved.sheetNumber, "E1 员工E1：2024-03-20至2024-03-25"));
            EXPECT_EQ(sheetState(toSubmit), "未提交");
        } else {
            // Only the sheet built again after the approval gets here. Its days and the approved
            // ones no longer overlap.
            submit(toSubmit);
            EXPECT_EQ(sheetState(toSubmit), "审批中");
        }
        // After each course with an approval, no day of the month may be counted on two approved
        // sheets.
        if (then != Then::NothingApproved) {
            EXPECT_TRUE(ApprovedDaysCountedTwice(db(), "202403").empty());
        }
    }
}
