// The days a line's figures count, kept with them: recorded by each save that computes the figures,
// compared with the days the line holds at submission and 同意, and counted once per standing (a main
// post's, or one post's).
#include "sheet_approval_fixture.h"

#include "attendance/ApprovedDays.h"
#include "attendance/AttendanceSettings.h"
#include "attendance/ClosedSheets.h"

namespace {

QDate Mar(int day)
{
    return QDate(2024, 3, day);
}

int WorkingDays(int from, int to)
{
    int n = 0;
    for (int d = from; d <= to; ++d)
        n += Mar(d).dayOfWeek() >= 6 ? 0 : 1;
    return n;
}

// K1 (of the fixture, its stored sheet and its members gone) and K2, both with A1 of D2 as their only
// approver; March's weekends are rest days; posts P9 and P8 of D1.
class CountedDays : public SheetApprovalTest {
protected:
    void SetUp() override
    {
        SheetApprovalTest::SetUp();
        db().exec(QStringLiteral("DELETE FROM 考勤表详细"));
        db().exec(QStringLiteral("DELETE FROM 考勤表"));
        db().exec(QStringLiteral("DELETE FROM 员工考勤部门设置"));
        post("P8", "D1", "", 0);
        for (int d = 1; d <= 31; ++d)
            if (Mar(d).dayOfWeek() >= 6)
                db().exec(QStringLiteral("INSERT INTO 年度假期设置 (年月, 日期, 类型) VALUES (202403, ?, '双休日')"), {d});
        pathStep(1, "D2", "A1");
        unit2 = db().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, 开始日期, 考勤截止日期) "
                                           "VALUES ('K2', '二组', 'D1', '一部', ?, 0)"),
                            {QDate(2020, 1, 1)}, QStringLiteral("考勤ID"));
        db().exec(QStringLiteral("INSERT INTO 考勤人员设置 (考勤ID, 岗位编号, 开始日期) VALUES (?, 'P1', ?)"), {unit2, QDate(2020, 1, 1)});
        db().exec(QStringLiteral("INSERT INTO 考勤表审批路径设置 (考勤ID, 序号, 部门编号, 岗位编号) VALUES (?, 1, 'D2', 'A1')"), {unit2});
    }
    qint64 row(qint64 unit, const QString& staffNo, const QString& postCode, const QDate& from, const QVariant& to = {},
               const QString& kind = QStringLiteral("主要岗位"))
    {
        return db().insert(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期, 终止日期) "
                                          "VALUES (?, 'D1', ?, ?, ?, ?, ?)"),
                           {unit, postCode, staffNo, kind, from, to}, QStringLiteral("ID"));
    }
    AttendanceSheet buildAndSave(qint64 unit)
    {
        AttendanceSheet s = BuildMonthSheet(db(), unit, 2024, 3, false);
        SaveNewAttendanceSheet(db(), s, CurrentClerkUser(), today);
        return s;
    }
    SheetDecisionOutcome agree(const AttendanceSheet& s)
    {
        SheetStepDecision d = decision("D2", "A1", true);
        d.sheetId = s.sheetId;
        d.stepRowId = openStep(s.sheetNumber);
        return DecideAttendanceSheetStep(db(), d);
    }
    // The days each line counted at submission, "staff post first-last" per run, by line then day.
    QStringList countedRuns(const QString& number)
    {
        QStringList out;
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT 员工编号, 岗位编号, 起始日期, 终止日期 FROM 考勤表计入日期 "
                                                        "WHERE 考勤表编号 = ? ORDER BY 详细ID, 起始日期"),
                                         {number}))
            out << QStringLiteral("%1 %2 %3-%4")
                       .arg(r.text(u"员工编号"), r.text(u"岗位编号"))
                       .arg(r.date(u"起始日期").day())
                       .arg(r.date(u"终止日期").day());
        return out;
    }
    QString refusalOf(const std::function<void()>& f) { return messageOf(f); }
    // E4, holding post P9, added to K1 from `from` by the members' writer.
    std::vector<AddedMember> addE4(const QDate& from, const ClosedDaysConsent& consent = {})
    {
        if (count(QStringLiteral("SELECT COUNT(*) FROM 岗位员工new WHERE 员工代号 = 'E4'")) == 0) {
            staff(QStringLiteral("E4"));
            db().exec(QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期) VALUES ('P9', 'E4', 1, ?)"),
                      {QDate(2024, 1, 1)});
        }
        CandidateRow e4;
        e4.deptCode = QStringLiteral("D1");
        e4.postCode = QStringLiteral("P9");
        e4.staffNo = QStringLiteral("E4");
        e4.name = QStringLiteral("员工E4");
        e4.mainPost = true;
        return AddMembers(db(), unitId, {e4}, from, consent);
    }

    qint64 unit2 = 0;
};

// Sheets nothing changed after their save go in and are agreed whatever their lines: two lines of one post
// (away and back), a second post's line of a unit of second posts closed before the main post's unit, a
// main and a second post of one unit, a leaver, members left without a line by the build. Each line counts
// exactly the days its figures count.
TEST_F(CountedDays, UnchangedSheetsOfEveryKindGoInCountingTheirOwnDays)
{
    struct Case {
        const char* what;
        std::function<void()> members;
        std::vector<qint64> order;  // the units whose sheets are built, submitted and agreed, in order
        std::map<QString, QStringList> runs;  // by unit code
        std::map<QString, std::vector<double>> attendance;
    };
    const std::vector<Case> cases{
        {"away and back",
         [&] {
             row(unitId, "E1", "P9", QDate(2023, 1, 1), Mar(8));
             row(unit2, "E1", "P8", Mar(9), Mar(22));
             row(unitId, "E1", "P9", Mar(23));
         },
         {unitId, unit2},
         {{"K1", {"E1 P9 1-8", "E1 P9 23-31"}}, {"K2", {"E1 P8 9-22"}}},
         {{"K1", {double(WorkingDays(1, 8)), double(WorkingDays(23, 31))}}, {"K2", {double(WorkingDays(9, 22))}}}},
        {"second posts only, closed first",
         [&] {
             row(unitId, "E1", "P9", QDate(2023, 1, 1));
             row(unit2, "E1", "P8", QDate(2023, 1, 1), {}, QStringLiteral("兼职岗位"));
         },
         {unit2, unitId},
         {{"K2", {"E1 P8 1-31"}}, {"K1", {"E1 P9 1-31"}}},
         {{"K2", {21}}, {"K1", {21}}}},
        {"a main and a second post in one unit",
         [&] {
             row(unitId, "E1", "P9", QDate(2023, 1, 1));
             row(unitId, "E1", "P8", Mar(11), {}, QStringLiteral("兼职岗位"));
         },
         {unitId},
         {{"K1", {"E1 P9 1-31", "E1 P8 11-31"}}},
         {{"K1", {21, double(WorkingDays(11, 31))}}}},
        {"a leaver",
         [&] {
             row(unitId, "E2", "P9", QDate(2023, 1, 1));
             db().exec(QStringLiteral("UPDATE 员工档案 SET 离职日期 = ? WHERE 工号 = 'E2'"), {Mar(15)});
         },
         {unitId},
         {{"K1", {"E2 P9 1-15"}}},
         {{"K1", {double(WorkingDays(1, 15))}}}},
        // Members in force for the month that hold no day of it have no line, and none is missing.
        {"a member who left the month before",
         [&] {
             row(unitId, "E1", "P9", QDate(2023, 1, 1));
             row(unitId, "E2", "P9", QDate(2023, 1, 1));
             db().exec(QStringLiteral("UPDATE 员工档案 SET 离职日期 = ? WHERE 工号 = 'E2'"), {QDate(2024, 2, 20)});
         },
         {unitId},
         {{"K1", {"E1 P9 1-31"}}},
         {{"K1", {21}}}},
        {"a member whose days another unit's approved sheet counts",
         [&] {
             row(unitId, "E1", "P9", QDate(2023, 1, 1));
             row(unit2, "E2", "P8", QDate(2023, 1, 1));
             row(unitId, "E2", "P9", QDate(2023, 1, 1));
         },
         {unit2, unitId},
         {{"K2", {"E2 P8 1-31"}}, {"K1", {"E1 P9 1-31"}}},
         {{"K2", {21}}, {"K1", {21}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.members();
        for (const qint64 unit : c.order) {
            const QString code = unit == unitId ? QStringLiteral("K1") : QStringLiteral("K2");
            SCOPED_TRACE(code.toStdString());
            AttendanceSheet s = buildAndSave(unit);
            std::vector<double> attendance;
            for (const SheetLine& l : s.lines)
                attendance.push_back(l.attendance());
            EXPECT_EQ(attendance, c.attendance.at(code));
            EXPECT_EQ(refusalOf([&] { SubmitAttendanceSheet(db(), s.sheetId, CurrentClerkUser(), now()); }), QString());
            EXPECT_EQ(countedRuns(s.sheetNumber), c.runs.at(code));
            EXPECT_EQ(agree(s), SheetDecisionOutcome::Approved);
        }
        EXPECT_TRUE(ApprovedDaysCountedTwice(db(), QStringLiteral("202403")).empty());
    }
}

// K1's sheet was saved with E1 for the whole month; he then moved to K2 from the 15th. Its figures count
// days he no longer holds there: submitted as stored (否) it is refused, naming him and those days;
// submitted answering 是, its lines are computed again over the days they hold and go in; K2's sheet takes
// the rest. Each working day is counted once. A hand edit of the figures changes no recorded day.
TEST_F(CountedDays, FiguresSavedBeforeAMoveGoInOnlyComputedAgain)
{
    const qint64 k1Row = row(unitId, "E1", "P9", QDate(2023, 1, 1));
    row(unitId, "E2", "P9", QDate(2023, 1, 1));
    AttendanceSheet k1 = buildAndSave(unitId);
    ASSERT_EQ(k1.lines.size(), 2u);

    // A hand edit saved: the recorded days stay, the sheet stays submittable.
    AttendanceSheet edited = OpenAttendanceSheet(db(), k1.sheetId, false);
    edited.lines[1].quantities.deduction = 1;
    SaveOpenAttendanceSheet(db(), edited, CurrentClerkUser(), today);
    const auto savedRuns = [&] {
        QStringList out;
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT l.员工编号, d.起始日期, d.终止日期 FROM 考勤表保存日期 d "
                                                        "JOIN 考勤表详细 l ON l.详细ID = d.详细ID WHERE l.考勤表编号 = ? ORDER BY l.详细ID"),
                                         {k1.sheetNumber}))
            out << QStringLiteral("%1 %2-%3").arg(r.text(u"员工编号")).arg(r.date(u"起始日期").day()).arg(r.date(u"终止日期").day());
        return out;
    };
    EXPECT_EQ(savedRuns(), (QStringList{"E1 1-31", "E2 1-31"}));

    // The move, as its writer leaves it once the clerk answered 是 (nothing is asked of a saved sheet).
    db().exec(QStringLiteral("UPDATE 员工考勤部门设置 SET 终止日期 = ? WHERE ID = ?"), {Mar(14), k1Row});
    row(unit2, "E1", "P8", Mar(15));

    const QString refused = refusalOf([&] { SubmitAttendanceSheet(db(), k1.sheetId, CurrentClerkUser(), now()); });
    EXPECT_EQ(refused, QStringLiteral("考勤表%1保存后，以下员工的考勤日期已不是表中数字所计的日期，不能提交：\n"
                                      "E1 员工E1：2024-03-15至2024-03-31\n"
                                      "请重新提交，并在“是否要保存202403月的考勤表？”时回答“是”，或者请重新生成该月的考勤表。")
                           .arg(k1.sheetNumber));
    EXPECT_EQ(sheetState(k1.sheetId), kSheetUnsubmitted);
    EXPECT_TRUE(steps(k1.sheetNumber).empty());

    // 是: the opened sheet computed again over the days its lines hold, saved with them, then submitted.
    AttendanceSheet again = OpenAttendanceSheet(db(), k1.sheetId, false);
    RecountSheetLines(db(), again);
    SaveOpenAttendanceSheet(db(), again, CurrentClerkUser(), today);
    EXPECT_EQ(savedRuns(), (QStringList{"E1 1-14", "E2 1-31"}));
    EXPECT_EQ(refusalOf([&] { SubmitAttendanceSheet(db(), k1.sheetId, CurrentClerkUser(), now()); }), QString());
    EXPECT_EQ(countedRuns(k1.sheetNumber), (QStringList{"E1 P9 1-14", "E2 P9 1-31"}));
    EXPECT_EQ(agree(k1), SheetDecisionOutcome::Approved);

    AttendanceSheet k2 = buildAndSave(unit2);
    EXPECT_EQ(refusalOf([&] { SubmitAttendanceSheet(db(), k2.sheetId, CurrentClerkUser(), now()); }), QString());
    EXPECT_EQ(agree(k2), SheetDecisionOutcome::Approved);
    EXPECT_EQ(countedRuns(k2.sheetNumber), QStringList{"E1 P8 15-31"});

    // The month's working days once: 10 by K1's figures, 11 by K2's.
    const double paid = db().scalar(QStringLiteral("SELECT SUM(l.出勤天数) FROM 考勤表详细 l JOIN 考勤表 s ON s.考勤表编号 = l.考勤表编号 "
                                                   "WHERE s.审批通过 = 1 AND l.员工编号 = 'E1'"))
                            .toDouble();
    EXPECT_DOUBLE_EQ(paid, WorkingDays(1, 31));
    EXPECT_TRUE(ApprovedDaysCountedTwice(db(), QStringLiteral("202403")).empty());
}

// K1's sheet was saved with E1's line; E4 then joined K1 from the 11th (nothing is asked of a sheet only
// saved). Its submission is refused naming him and his days, answered 否 or 是 (no save adds a line);
// the month built again goes in with his line and is agreed, each of his days counted once.
TEST_F(CountedDays, AMemberAddedAfterTheSaveStopsTheSubmissionUntilTheMonthIsBuiltAgain)
{
    row(unitId, "E1", "P9", QDate(2023, 1, 1));
    for (int d = 1; d <= 31; ++d)
        scheduleDay("E4", Mar(d));
    AttendanceSheet k1 = buildAndSave(unitId);
    ASSERT_EQ(k1.lines.size(), 1u);
    ASSERT_EQ(addE4(Mar(11)).size(), 1u) << "asked nothing";

    const QString refused = QStringLiteral("以下员工的考勤日期属于考勤表%1，但表中没有他们的行，不能提交：\n"
                                           "E4 员工E4：2024-03-11至2024-03-31\n请重新生成该月的考勤表。")
                                .arg(k1.sheetNumber);
    EXPECT_EQ(refusalOf([&] { SubmitAttendanceSheet(db(), k1.sheetId, CurrentClerkUser(), now()); }), refused) << "否";
    AttendanceSheet again = OpenAttendanceSheet(db(), k1.sheetId, false);
    RecountSheetLines(db(), again);
    SaveOpenAttendanceSheet(db(), again, CurrentClerkUser(), today);
    EXPECT_EQ(refusalOf([&] { SubmitAttendanceSheet(db(), k1.sheetId, CurrentClerkUser(), now()); }), refused) << "是";
    EXPECT_EQ(sheetState(k1.sheetId), kSheetUnsubmitted);
    EXPECT_TRUE(steps(k1.sheetNumber).empty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 审批 = 1")), 0);

    AttendanceSheet rebuilt = BuildMonthSheet(db(), unitId, 2024, 3, false);
    rebuilt.replacesSheetId = k1.sheetId;
    SaveNewAttendanceSheet(db(), rebuilt, CurrentClerkUser(), today);
    EXPECT_EQ(refusalOf([&] { SubmitAttendanceSheet(db(), rebuilt.sheetId, CurrentClerkUser(), now()); }), QString());
    EXPECT_EQ(countedRuns(rebuilt.sheetNumber), (QStringList{"E1 P9 1-31", "E4 P9 11-31"}));
    EXPECT_EQ(agree(rebuilt), SheetDecisionOutcome::Approved);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 = 'E4' AND 审批 = 1")), 21);
    const double paid = db().scalar(QStringLiteral("SELECT SUM(l.出勤天数) FROM 考勤表详细 l JOIN 考勤表 s ON s.考勤表编号 = l.考勤表编号 "
                                                   "WHERE s.审批通过 = 1 AND l.员工编号 = 'E4'"))
                            .toDouble();
    EXPECT_DOUBLE_EQ(paid, 21) << "his scheduled days from the 11th, once";
    EXPECT_TRUE(ApprovedDaysCountedTwice(db(), QStringLiteral("202403")).empty());
}

// A sheet in approval without a line for a member holding its days (submitted before such a sheet was
// refused) cannot be agreed; one that a member joined after its submission cannot either, once the clerk
// went on past the question the join asked.
TEST_F(CountedDays, ASheetWithoutAMembersLineIsNotAgreed)
{
    struct Case {
        const char* what;
        std::function<void(const AttendanceSheet&)> afterSubmission;
        QString refusal;  // %1: the sheet's number
    };
    const std::vector<Case> cases{
        {"his line gone since the submission",
         [&](const AttendanceSheet& s) {
             const SqlParams line{s.sheetNumber};
             db().exec(QStringLiteral("DELETE FROM 考勤表计入日期 WHERE 考勤表编号 = ? AND 员工编号 = 'E2'"), line);
             db().exec(QStringLiteral("DELETE FROM 考勤表保存日期 WHERE 详细ID IN "
                                      "(SELECT 详细ID FROM 考勤表详细 WHERE 考勤表编号 = ? AND 员工编号 = 'E2')"),
                       line);
             db().exec(QStringLiteral("DELETE FROM 考勤记录 WHERE 详细ID IN "
                                      "(SELECT 详细ID FROM 考勤表详细 WHERE 考勤表编号 = ? AND 员工编号 = 'E2')"),
                       line);
             db().exec(QStringLiteral("DELETE FROM 考勤表详细 WHERE 考勤表编号 = ? AND 员工编号 = 'E2'"), line);
         },
         QStringLiteral("以下员工的考勤日期属于考勤表%1，但表中没有他们的行，不能同意：\n"
                        "E2 员工E2：2024-03-01至2024-03-31\n请审批不同意，然后重新生成该月的考勤表。")},
        {"joined after the submission, answered 是",
         [&](const AttendanceSheet& s) {
             const QString closed = QStringLiteral("%1（一组 202403）").arg(s.sheetNumber);
             EXPECT_TRUE(refusalOf([&] { addE4(Mar(11)); }).contains(closed));
             ClosedDaysConsent yes;
             yes.sheets << closed;
             ASSERT_EQ(addE4(Mar(11), yes).size(), 1u);
         },
         QStringLiteral("考勤表%1提交后，员工E4 员工E4自2024-03-11起的考勤已被修改，不能同意。\n请审批不同意，然后重新生成该月的考勤表。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        row(unitId, "E1", "P9", QDate(2023, 1, 1));
        row(unitId, "E2", "P9", QDate(2023, 1, 1));
        AttendanceSheet s = buildAndSave(unitId);
        ASSERT_EQ(refusalOf([&] { SubmitAttendanceSheet(db(), s.sheetId, CurrentClerkUser(), now()); }), QString());
        c.afterSubmission(s);
        EXPECT_EQ(refusalOf([&] { agree(s); }), c.refusal.arg(s.sheetNumber));
        EXPECT_EQ(sheetState(s.sheetId), kSheetInApproval);
    }
}

// A worker away and back to one post, on lines stored without their membership rows (as the previous
// release stored them): both lines hold the days of both rows. Their submission is refused, naming the
// days; approved with recorded days, the payslip build's check sees both lines of the post.
TEST_F(CountedDays, TwoLinesOfOneStandingNeverCountOneDay)
{
    row(unitId, "E1", "P9", QDate(2023, 1, 1), Mar(2));
    row(unit2, "E1", "P8", Mar(3), Mar(20));
    row(unitId, "E1", "P9", Mar(21));
    const qint64 sheet = saveSheet(QStringLiteral("00000007"), QStringLiteral("202403"), {"E1", "E1"});
    EXPECT_EQ(messageOf([&] { submit(sheet); }),
              QStringLiteral("以下员工的同一天由考勤表00000007的两行计算，不能计入两次：\n"
                             "E1 员工E1：2024-03-01至2024-03-02、2024-03-21至2024-03-31\n请重新生成该月的考勤表。"));
    EXPECT_EQ(sheetState(sheet), kSheetUnsubmitted);

    // Approved before: 12 days recorded on each line where 2 and 10 were right.
    db().exec(QStringLiteral("UPDATE 考勤表 SET 提交日期 = ?, 审批日期 = ?, 审批通过 = 1 WHERE 考勤表ID = ?"),
              {now(), now(), sheet});
    for (const SqlRow& l : db().rows(QStringLiteral("SELECT 详细ID FROM 考勤表详细 WHERE 考勤表编号 = '00000007'")))
        for (const auto& [from, to] : {std::pair{1, 2}, std::pair{21, 30}})
            db().exec(QStringLiteral("INSERT INTO 考勤表计入日期 (考勤表编号, 详细ID, 员工编号, 岗位编号, 起始日期, 终止日期) "
                                     "VALUES ('00000007', ?, 'E1', 'P9', ?, ?)"),
                      {l.integer(u"详细ID"), Mar(from), Mar(to)});
    const std::vector<DaysCountedTwice> twice = ApprovedDaysCountedTwice(db(), QStringLiteral("202403"));
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice[0].staffNo, QStringLiteral("E1"));
    EXPECT_EQ(twice[0].days.size(), 12u);
}

// A second post's line never leaves its days to the main post's approved line, nor the reverse; a line of
// the same post does take them.
TEST_F(CountedDays, AnApprovedDayStaysOnlyFromLinesOfItsStanding)
{
    row(unitId, "E1", "P9", QDate(2023, 1, 1));
    row(unit2, "E1", "P8", QDate(2023, 1, 1), {}, QStringLiteral("兼职岗位"));
    AttendanceSheet k1 = buildAndSave(unitId);
    submit(k1.sheetId);
    ASSERT_EQ(agree(k1), SheetDecisionOutcome::Approved);
    AttendanceSheet k2 = BuildMonthSheet(db(), unit2, 2024, 3, false);
    ASSERT_EQ(k2.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(k2.lines[0].attendance(), 21);

    const ApprovedSheetDays approved = LoadApprovedSheetDays(db(), {QStringLiteral("E1")}, Mar(1), Mar(31));
    struct Case {
        const char* post;
        bool mainPost;
        bool takes;
    };
    for (const Case& c : {Case{"P8", false, false}, Case{"P7", true, true}, Case{"P9", false, true}, Case{"P7", false, false}})
        EXPECT_EQ(approved.takes(QStringLiteral("E1"), Mar(5), QString::fromLatin1(c.post), c.mainPost), c.takes) << c.post << c.mainPost;
}

// The payslip build's last net: an approved line whose 出勤天数 exceed the days its own row could give it
// in the period (figures older than their row, as the previous release left them: 22 days on a sheet whose
// row ends on the 19th) is named, with the most its row gives by the calendar or by his schedule.
TEST_F(CountedDays, ApprovedLinesCountingMoreDaysThanTheirRowGivesAreNamed)
{
    for (const bool scheduled : {false, true}) {
        SCOPED_TRACE(scheduled ? "scheduled every day" : "by the calendar");
        TearDown();
        SetUp();
        const qint64 night = row(unitId, "E1", "P9", QDate(2023, 1, 1), Mar(19));
        const qint64 day = row(unit2, "E1", "P8", Mar(20));
        if (scheduled)
            for (int d = 1; d <= 31; ++d)
                scheduleDay("E1", Mar(d));
        const auto approvedLine = [&](const QString& number, qint64 unit, const QString& postCode, qint64 memberId, double days) {
            db().exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤部门编号, 考勤年月, 考勤员, 流水号, 按小时, 提交日期, 审批日期, 审批通过) "
                                     "VALUES (?, ?, 'D1', '202403', '考勤员', ?, 0, ?, ?, 1)"),
                      {number, unit, number.toInt(), now(), now()});
            db().exec(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 部门编号, 岗位编号, 出勤天数, 按工时, 成员ID) "
                                     "VALUES (?, 'E1', 'D1', ?, ?, 0, ?)"),
                      {number, postCode, days, memberId});
        };
        approvedLine(QStringLiteral("00000011"), unitId, QStringLiteral("P9"), night, 22);
        approvedLine(QStringLiteral("00000012"), unit2, QStringLiteral("P8"), day, WorkingDays(20, 31));
        const std::vector<LineOverItsDays> found = ApprovedLinesOverTheirDays(db(), QStringLiteral("202403"));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(LinesOverTheirDaysNotice(found),
                  QStringLiteral("以下审批通过的考勤表明细所计的出勤天数多于其考勤部门设置记录可计的天数，工资单将按所计天数计算，请核对：\n"
                                 "E1 员工E1：出勤天数 22，其考勤部门设置记录本期最多 %1 天，考勤表 00000011（一组），岗位 P9")
                      .arg(scheduled ? 19 : WorkingDays(1, 19)));
    }
}

// A sheet that went in counting no day (every day of its line already on an approved sheet) counts none
// once approved: it is not read as a sheet from before days were counted, whose lines count what their
// rows cover.
TEST_F(CountedDays, ASheetCountingNoDayCountsNoneOnceApproved)
{
    row(unitId, "E2", "P9", QDate(2023, 1, 1));
    row(unit2, "E2", "P8", QDate(2023, 1, 1));
    AttendanceSheet k1 = buildAndSave(unitId);
    submit(k1.sheetId);
    ASSERT_EQ(agree(k1), SheetDecisionOutcome::Approved);
    EXPECT_TRUE(BuildMonthSheet(db(), unit2, 2024, 3, false).lines.empty());

    // A line stored before K1's approval, its days since all K1's.
    const qint64 k2 = db().insert(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤部门编号, 考勤年月, 考勤员, 流水号, 按小时) "
                                                 "VALUES ('00000009', ?, 'D1', '202403', '考勤员', 9, 0)"),
                                  {unit2}, QStringLiteral("考勤表ID"));
    db().exec(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 部门编号, 岗位编号) VALUES ('00000009', 'E2', 'D1', 'P8')"));
    submit(k2);
    EXPECT_TRUE(countedRuns(QStringLiteral("00000009")).isEmpty());
    SheetStepDecision d = decision("D2", "A1", true);
    d.sheetId = k2;
    d.stepRowId = openStep(QStringLiteral("00000009"));
    ASSERT_EQ(DecideAttendanceSheetStep(db(), d), SheetDecisionOutcome::Approved);

    const ApprovedSheetDays approved = LoadApprovedSheetDays(db(), {QStringLiteral("E2")}, Mar(1), Mar(31), k1.sheetNumber);
    EXPECT_FALSE(approved.takes(QStringLiteral("E2"), Mar(5), QStringLiteral("P9"), true));
    EXPECT_TRUE(ApprovedDaysCountedTwice(db(), QStringLiteral("202403")).empty());
}

} // namespace
