// Two clerks on one unit's month at the same moment: one live sheet, no save over the other's, a matching
// run that loses leaves the sheet as it was.
#include "hours_sheet_fixture.h"

#include "timesheets/DayResults.h"
#include "timesheets/SheetApproval.h"
#include "attendance/AttendanceSettings.h"
#include "scheduling/ClosedScheduleDays.h"
#include "scheduling/ScheduleWriter.h"
#include "platform/AppError.h"
#include "platform/SchemaLoader.h"
#include "platform/StatementTrace.h"
#include "shell/CurrentUser.h"

#include <array>
#include <chrono>
#include <functional>
#include <thread>

namespace {

constexpr int kRounds = 20;
const QString kBuiltElsewhere = SheetBuiltElsewhere(0).message();

class SheetPairTest : public HoursSheetTest {
protected:
    // March with its weekends and the standard items; 甲 (A) and 乙 (B) on D1/P1 of the unit, working
    // 08:00-17:00 from the 4th with punches on the 4th and 5th.
    void dayUnit()
    {
        for (int d : {2, 3, 9, 10, 16, 17, 23, 24, 30, 31})
            holiday(202403, d);
        standardItems();
        for (const QString& no : {QStringLiteral("A"), QStringLiteral("B")}) {
            person(no, QStringLiteral("员工") + no);
            member(unitId, no, QStringLiteral("D1"), QStringLiteral("P1"), {});
            for (int d = 4; d <= 7; ++d)
                shift(no, QDate(2024, 3, d), QStringLiteral("08:00"), QStringLiteral("17:00"));
            for (int d = 4; d <= 5; ++d) {
                punch(no, QDateTime(QDate(2024, 3, d), QTime(7, 55)));
                punch(no, QDateTime(QDate(2024, 3, d), QTime(17, 5)));
            }
        }
    }
    // The unit's March day sheet, built and saved.
    AttendanceSheet savedDaySheet()
    {
        dayUnit();
        AttendanceSheet s = BuildMonthSheet(db(), unitId, 2024, 3, false);
        SaveNewAttendanceSheet(db(), s, CurrentClerkUser(), today);
        return s;
    }
    int liveSheets(bool hoursBased)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM 考勤表 WHERE 考勤ID = ? AND 考勤年月 = '202403' AND 按小时 = ? "
                                    "AND (审批日期 IS NULL OR 审批通过 = 1)"),
                     {unitId, hoursBased ? 1 : 0});
    }
    // Two workstations save their copy of a new sheet at once: one stores it with its two lines, the other
    // is told another workstation built it. Returns the one that stored it.
    template <class Sheet, class Save>
    int saveBothAtOnce(std::array<Sheet, 2>& sheets, bool hoursBased, Save save)
    {
        const ClerkUser clerk = CurrentClerkUser();
        const auto answers = onTwoWorkstations([&](Database& conn, int ws) { save(conn, sheets[size_t(ws)], clerk, today); });
        EXPECT_EQ(refusedWith(answers, kBuiltElsewhere), 1);
        EXPECT_EQ(liveSheets(hoursBased), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表详细")), 2);
        return answers[0].isEmpty() ? 0 : 1;
    }
    // Of two workstations' answers, the refusals; each must be `expected`.
    int refusedWith(const std::array<QString, 2>& answers, const QString& expected)
    {
        int refused = 0;
        for (const QString& a : answers) {
            if (a.isEmpty())
                continue;
            ++refused;
            EXPECT_EQ(a, expected);
        }
        return refused;
    }
};

class TwoWorkstationsTest : public SheetPairTest {
protected:
    void SetUp() override
    {
        SheetPairTest::SetUp();
        // Races need a server: SQLite lets one writer at a time in and answers the other "busy".
        if (db().engine() != SqlEngine::PostgreSQL)
            GTEST_SKIP() << "a race between two server connections";
    }
};

// One save after the other, as two workstations of either engine do: the copy opened before the other
// was saved is refused with the shared text, naming what the other changed, and writes nothing; opened
// again it saves.
using StaleSheetSave = SheetPairTest;
TEST_F(StaleSheetSave, TheCopyOpenedBeforeTheOtherSaveIsRefused)
{
    const AttendanceSheet saved = savedDaySheet();
    const ClerkUser clerk = CurrentClerkUser();
    const auto late = [&] {
        return db().scalar(QStringLiteral("SELECT r.数量 FROM 考勤记录 r JOIN 考勤表详细 l ON l.详细ID = r.详细ID "
                                          "WHERE l.考勤表编号 = ? AND l.员工编号 = 'A' AND r.考勤项目编号 = 'CD'"),
                           {saved.sheetNumber})
            .toDouble();
    };
    const double opened = late();
    std::array<AttendanceSheet, 2> copies;
    for (AttendanceSheet& s : copies)
        s = OpenAttendanceSheet(db(), saved.sheetId, false);
    const std::unique_ptr<Database> other = openSecondConnection();
    copies[0].lines[0].quantities.items[QStringLiteral("CD")] = opened + 1;
    SaveOpenAttendanceSheet(*other, copies[0], clerk, today);
    copies[1].lines[0].quantities.items[QStringLiteral("CD")] = opened + 2;
    EXPECT_EQ(messageOf([&] { SaveOpenAttendanceSheet(db(), copies[1], clerk, today); }),
              kSheetChangedMessage + QStringLiteral("。\n其他用户保存的以下各行与您打开时不同，重新打开后请再录入您的修改："
                                                    "\n员工A（A）：CD项 %1→%2").arg(opened).arg(opened + 1));
    EXPECT_EQ(late(), opened + 1) << "the first save stays";
    AttendanceSheet again = OpenAttendanceSheet(db(), saved.sheetId, false);
    again.lines[0].quantities.items[QStringLiteral("CD")] = opened + 2;
    EXPECT_EQ(messageOf([&] { SaveOpenAttendanceSheet(db(), again, clerk, today); }), QString());
    EXPECT_EQ(late(), opened + 2);
}

// The screen that saved the sheet new, or rebuilt it, holds its lines as it stored them: saved again after
// another workstation's save, it is refused naming only what the other changed.
TEST_F(StaleSheetSave, TheSheetAScreenStoredIsRefusedNamingOnlyTheOthersChange)
{
    const AttendanceSheet saved = savedDaySheet();
    const ClerkUser clerk = CurrentClerkUser();
    const std::unique_ptr<Database> other = openSecondConnection();
    struct Case {
        const char* what;
        std::function<AttendanceSheet()> held;
    };
    const Case cases[] = {
        {"saved new", [&] { return saved; }},
        {"rebuilt", [&] { return 重建考勤表(db(), saved.sheetId, clerk, false, today); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AttendanceSheet held = c.held();
        const double before = held.lines[1].quantities.items[QStringLiteral("CD")];
        AttendanceSheet copy = OpenAttendanceSheet(*other, saved.sheetId, false);
        ASSERT_EQ(copy.lines[1].staffNo, QStringLiteral("B"));
        copy.lines[1].quantities.items[QStringLiteral("CD")] = before + 3;
        SaveOpenAttendanceSheet(*other, copy, clerk, today);
        held.lines[0].quantities.items[QStringLiteral("CD")] += 1;
        EXPECT_EQ(messageOf([&] { SaveOpenAttendanceSheet(db(), held, clerk, today); }),
                  kSheetChangedMessage + QStringLiteral("。\n其他用户保存的以下各行与您打开时不同，重新打开后请再录入您的修改："
                                                        "\n员工B（B）：CD项 %1→%2").arg(before).arg(before + 3));
    }
}

TEST_F(TwoWorkstationsTest, ANewSheetSavedOnTwoWorkstationsAtOnceIsStoredOnce)
{
    dayUnit();
    const ClerkUser clerk = CurrentClerkUser();
    const AttendanceSheet built = BuildMonthSheet(db(), unitId, 2024, 3, false);
    ASSERT_EQ(built.lines.size(), 2u);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        std::array<AttendanceSheet, 2> sheets{built, built};
        const int winner = saveBothAtOnce(sheets, false, SaveNewAttendanceSheet);
        EXPECT_EQ(sheets[size_t(1 - winner)].sheetId, 0) << "the loser's screen still holds its new sheet, unsaved";
        DeleteAttendanceSheet(db(), sheets[size_t(winner)].sheetId);
    }
    // One after the other: a sheet built before another workstation saved and submitted its own.
    AttendanceSheet first = built, second = built;
    SaveNewAttendanceSheet(db(), first, clerk, today);
    db().exec(QStringLiteral("UPDATE 考勤表 SET 提交日期 = ? WHERE 考勤表ID = ?"), {QDateTime(today, QTime(9, 0)), first.sheetId});
    try {
        SaveNewAttendanceSheet(db(), second, clerk, today);
        ADD_FAILURE() << "a second live sheet was stored";
    } catch (const SheetBuiltElsewhere& e) {
        EXPECT_EQ(e.sheetId(), first.sheetId) << "the screen is sent to the stored sheet";
    }
}

TEST_F(TwoWorkstationsTest, ASheetReplacedOnTwoWorkstationsAtOnceIsReplacedOnce)
{
    dayUnit();
    const ClerkUser clerk = CurrentClerkUser();
    const AttendanceSheet built = BuildMonthSheet(db(), unitId, 2024, 3, false);
    AttendanceSheet old = built;
    SaveNewAttendanceSheet(db(), old, clerk, today);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // Both answered 是 to 删除已有考勤表 for the same stored sheet.
        std::array<AttendanceSheet, 2> sheets{built, built};
        for (AttendanceSheet& s : sheets)
            s.replacesSheetId = old.sheetId;
        const int winner = saveBothAtOnce(sheets, false, SaveNewAttendanceSheet);
        EXPECT_FALSE(SheetById(db(), old.sheetId)) << "the replaced sheet is gone";
        old = sheets[size_t(winner)];
    }
}

TEST_F(TwoWorkstationsTest, AnHoursSheetSavedOnTwoWorkstationsAtOnceIsStoredOnce)
{
    hoursPair(QStringLiteral("D1"), QStringLiteral("C1"));
    hoursMember(QStringLiteral("S1"));
    hoursMember(QStringLiteral("S2"));
    const ClerkUser clerk = CurrentClerkUser();
    const HoursSheet built = BuildHoursSheet(db(), unitId, 2024, 3);
    ASSERT_EQ(built.lines.size(), 2u);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        std::array<HoursSheet, 2> sheets{built, built};
        const int winner = saveBothAtOnce(sheets, true, SaveNewHoursSheet);
        DeleteHoursSheet(db(), sheets[size_t(winner)].sheetId, clerk, today);
    }
}

// Days as a screen shows them: what a failed run must leave alone.
QStringList DaysShown(const AttendanceSheet& s)
{
    QStringList out;
    for (const SheetLine& l : s.lines)
        for (const DayRecord& d : l.days)
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                       .arg(l.staffNo, d.date.toString(Qt::ISODate))
                       .arg(d.resultId)
                       .arg(d.status)
                       .arg(d.punchCount)
                       .arg(ActualTimeText(d.actualStart), d.matchText);
    return out;
}

TEST_F(TwoWorkstationsTest, MatchingOneSheetOnTwoWorkstationsAtOnce)
{
    const AttendanceSheet built = savedDaySheet();
    const ClerkUser clerk = CurrentClerkUser();
    const QStringList unmatched = DaysShown(built);
    int refusals = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // Each round's days are new to both runs.
        db().exec(QStringLiteral("DELETE FROM 考勤机数据匹配信息"));
        std::array<AttendanceSheet, 2> sheets{built, built};
        const auto answers = onTwoWorkstations(
            [&](Database& conn, int ws) { RunMatching(conn, sheets[size_t(ws)], clerk, MatchScope::All, today); });
        const int refused = refusedWith(answers, kMatchedElsewhereMessage);
        EXPECT_LE(refused, 1);
        refusals += refused;
        // One row per employee and day, the 1st to the 7th.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息")), 14);
        for (size_t ws = 0; ws < 2; ++ws) {
            if (!answers[ws].isEmpty()) {
                EXPECT_EQ(DaysShown(sheets[ws]), unmatched) << "the loser's sheet shows nothing it did not store";
            } else {
                AttendanceSheet reread = built;
                LoadDayResults(db(), reread);
                EXPECT_EQ(DaysShown(sheets[ws]), DaysShown(reread)) << "the winner's sheet shows what is stored";
            }
        }
    }
    RecordProperty("refusals", refusals);
}

// A run whose days another workstation stored while it matched them: refused in words that say so, its
// sheet as it was, the other run's rows kept.
TEST_F(TwoWorkstationsTest, TheRunThatLosesIsToldAndKeepsItsSheet)
{
    AttendanceSheet sheet = savedDaySheet();
    const ClerkUser clerk = CurrentClerkUser();
    const QStringList unmatched = DaysShown(sheet);
    auto other = openSecondConnection();
    bool done = false;
    // Once this run has read the stored days, while it reads the punches, the other one matches and stores the
    // same days (the writes of two runs take turns on the submissions' lock, so that is the last moment).
    const StatementTrace previous = SetStatementTrace([&](const QString& sql, const QVariantList&) {
        if (done || !sql.contains(QStringLiteral("FROM 考勤机数据 WHERE CodeNo")))
            return;
        done = true;
        // Theirs a new sheet of the unit not yet saved, so that it waits on no lock of this run.
        AttendanceSheet theirs = sheet;
        theirs.sheetId = 0;
        theirs.sheetNumber.clear();
        theirs.state = kSheetNew;
        RunMatching(*other, theirs, clerk, MatchScope::All, today);
    });
    const QString message = messageOf([&] { RunMatching(db(), sheet, clerk, MatchScope::All, today); });
    SetStatementTrace(previous);
    EXPECT_TRUE(done);
    EXPECT_EQ(message, kMatchedElsewhereMessage);
    EXPECT_EQ(DaysShown(sheet), unmatched);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息")), 14);
    // Matching again takes the stored days in.
    RunMatching(db(), sheet, clerk, MatchScope::All, today);
    AttendanceSheet reread = sheet;
    LoadDayResults(db(), reread);
    EXPECT_EQ(DaysShown(sheet), DaysShown(reread));
}

// Each kind of record a screen opens and saves later: the version it was opened at decides, so of two
// workstations that opened it together and save together, one is refused and the other's values stay.
// A sheet's submission and a writer of its members' days at the same moment: one waits for the other, so
// either the writer changes the days first and the sheet, whose figures count the days before, is refused
// naming them, or the sheet goes in first and the writer, which no clerk allowed to change its days, is
// refused.
class SubmissionRace : public TwoWorkstationsTest {
protected:
    void SetUp() override
    {
        TwoWorkstationsTest::SetUp();
        if (IsSkipped())
            return;
        sheet = savedDaySheet();
        db().exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称) VALUES ('D2', '二部')"));
        db().exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号) VALUES ('A1', 1, '审批岗', 'D2')"));
        db().exec(QStringLiteral("INSERT INTO 考勤表审批路径设置 (考勤ID, 序号, 部门编号, 岗位编号) VALUES (?, 1, 'D2', 'A1')"), {unitId});
        rowA = db().scalar(QStringLiteral("SELECT ID FROM 员工考勤部门设置 WHERE 员工编号 = 'A'")).toLongLong();
        clerk = CurrentClerkUser();
    }
    // The sheet back to saved and unsubmitted.
    void unsubmit()
    {
        db().exec(QStringLiteral("DELETE FROM 考勤表审批"));
        db().exec(QStringLiteral("DELETE FROM 考勤表计入日期"));
        db().exec(QStringLiteral("UPDATE 考勤表 SET 提交日期 = NULL"));
        db().exec(QStringLiteral("UPDATE 员工工作时间表 SET 审批 = 0"));
    }
    void submit(Database& on) { SubmitAttendanceSheet(on, sheet.sheetId, clerk, QDateTime(today, QTime(9, 0))); }
    QDate firstCounted()
    {
        return db().scalar(QStringLiteral("SELECT MIN(起始日期) FROM 考勤表计入日期 WHERE 员工编号 = 'A'")).toDate();
    }

    AttendanceSheet sheet;
    qint64 rowA = 0;
    ClerkUser clerk;
};

TEST_F(SubmissionRace, AMembershipStartMovedIntoTheMonth)
{
    submit(db());
    const QDate counted = firstCounted();
    ASSERT_TRUE(counted.isValid());
    const QVariant start = db().scalar(QStringLiteral("SELECT 设置日期 FROM 员工考勤部门设置 WHERE ID = ?"), {rowA});
    const QDate moved(2024, 3, 10);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        unsubmit();
        db().exec(QStringLiteral("UPDATE 员工考勤部门设置 SET 设置日期 = ? WHERE ID = ?"), {start, rowA});
        const auto answers = onTwoWorkstations([&](Database& on, int ws) {
            if (ws == 0)
                submit(on);
            else
                SetMemberStart(on, rowA, moved);
        });
        EXPECT_EQ(answers[0].isEmpty() + answers[1].isEmpty(), 1) << answers[0].toStdString() << answers[1].toStdString();
        if (answers[1].isEmpty()) {
            EXPECT_TRUE(answers[0].contains(QStringLiteral("A 员工A：2024-03-01至2024-03-09"))) << answers[0].toStdString();
            EXPECT_FALSE(firstCounted().isValid()) << "the sheet stays with the clerk";
        } else {
            // The days from the earlier of the two starts change line: named from there.
            EXPECT_TRUE(answers[1].startsWith(QStringLiteral("员工A 员工A自"))) << answers[1].toStdString();
            EXPECT_TRUE(answers[1].contains(QStringLiteral("已在已提交或已审批的考勤表中"))) << answers[1].toStdString();
            EXPECT_EQ(firstCounted(), counted);
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT 设置日期 FROM 员工考勤部门设置 WHERE ID = ?"), {rowA}), start);
        }
    }
}

TEST_F(SubmissionRace, AScheduleRewrite)
{
    std::vector<ScheduleDay> days;
    for (int d = 4; d <= 7; ++d)
        days.push_back({QStringLiteral("A"), QDate(2024, 3, d), QTime(9, 0), QTime(18, 0), 0, {}, {}, {}});
    const auto rewritten = [&] {
        return count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 = 'A' AND 上班时间 LIKE '% 09:00%'"));
    };
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        unsubmit();
        db().exec(QStringLiteral("DELETE FROM 员工工作时间表 WHERE 工号 = 'A'"));
        for (int d = 4; d <= 7; ++d)
            shift(QStringLiteral("A"), QDate(2024, 3, d), QStringLiteral("08:00"), QStringLiteral("17:00"));
        const auto answers = onTwoWorkstations([&](Database& on, int ws) {
            if (ws == 0) {
                submit(on);
                return;
            }
            GuardScheduleChange(on, QDate(2024, 3, 4), QDate(2024, 3, 7), {}, [&] { ScheduleWriter(on).writeDays(days); });
        });
        EXPECT_TRUE(answers[0].isEmpty()) << answers[0].toStdString();
        // All of the days rewritten before the sheet went in, or none after.
        EXPECT_EQ(rewritten(), answers[1].isEmpty() ? 4 : 0) << answers[1].toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 = 'A' AND 审批 = 1")), 4);
    }
}

// Each writer of who holds a day started with the submission: every round one of the two is refused, and
// when the sheet goes in it counts exactly the days the unit's members hold afterwards, none twice and none
// of them on no line.
TEST_F(SubmissionRace, EveryWriterOfWhoHoldsADayOrTheSubmissionIsRefused)
{
    const std::optional<SqlRow> rowOfA = db().row(QStringLiteral("SELECT * FROM 员工考勤部门设置 WHERE ID = ?"), {rowA});
    ASSERT_TRUE(rowOfA.has_value());
    // A's row as the fixture made it, under its own ID.
    const auto restore = [&] {
        db().exec(QStringLiteral("DELETE FROM 员工考勤部门设置 WHERE ID = ?"), {rowA});
        db().exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (ID, 考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期, 终止日期) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {rowA, unitId, rowOfA->value(u"部门编号"), rowOfA->value(u"岗位编号"), QStringLiteral("A"),
                   rowOfA->value(u"岗位情况"), rowOfA->value(u"设置日期"), rowOfA->value(u"终止日期")});
    };
    // The unit's March days each employee holds by his rows there, and those the sheet counts.
    const auto held = [&] {
        std::set<std::pair<QString, QDate>> out;
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT 员工编号, 设置日期, 终止日期 FROM 员工考勤部门设置 WHERE 考勤ID = ?"), {unitId}))
            for (QDate d = std::max(r.date(u"设置日期"), QDate(2024, 3, 1));
                 d <= (r.isNull(u"终止日期") ? QDate(2024, 3, 31) : std::min(r.date(u"终止日期"), QDate(2024, 3, 31))); d = d.addDays(1))
                out.insert({r.text(u"员工编号"), d});
        return out;
    };
    const auto counted = [&] {
        std::set<std::pair<QString, QDate>> out;
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT 员工编号, 起始日期, 终止日期 FROM 考勤表计入日期")))
            for (QDate d = r.date(u"起始日期"); d <= r.date(u"终止日期"); d = d.addDays(1))
                EXPECT_TRUE(out.insert({r.text(u"员工编号"), d}).second) << "counted twice";
        return out;
    };
    struct Writer {
        const char* name;
        std::function<void(Database&)> write;
    };
    const std::vector<Writer> writers{
        {"SetMemberStart", [&](Database& on) { SetMemberStart(on, rowA, QDate(2024, 3, 10)); }},
        {"EndMembers", [&](Database& on) { EndMembers(on, {rowA}, QDate(2024, 3, 20)); }},
        {"DeleteMember", [&](Database& on) { DeleteMember(on, rowA); }},
    };
    constexpr int kRoundsEach = 4;
    int submittedFirst = 0, wroteFirst = 0;
    for (const Writer& w : writers)
        for (int round = 0; round < kRoundsEach; ++round) {
            SCOPED_TRACE(std::string(w.name) + " round " + std::to_string(round));
            unsubmit();
            restore();
            const auto answers = onTwoWorkstations([&](Database& on, int ws) {
                // A head start for the writer in some rounds varies which one locks first.
                if (ws == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(round % 2 * 40));
                    submit(on);
                } else {
                    w.write(on);
                }
            });
            EXPECT_EQ(answers[0].isEmpty() + answers[1].isEmpty(), 1) << answers[0].toStdString() << answers[1].toStdString();
            (answers[0].isEmpty() ? submittedFirst : wroteFirst) += 1;
            if (answers[0].isEmpty())
                EXPECT_EQ(counted(), held()) << "the sheet counts what its unit's members hold";
            else
                EXPECT_TRUE(counted().empty());
        }
    restore();
    RecordProperty("submitted_first", submittedFirst);
    RecordProperty("wrote_first", wroteFirst);
}

TEST_F(TwoWorkstationsTest, AStaleSaveIsRefusedForEveryKindOfRecord)
{
    dayUnit();
    hoursPair(QStringLiteral("D1"), QStringLiteral("C1"));
    hoursMember(QStringLiteral("S1"));
    const ClerkUser clerk = CurrentClerkUser();
    // The hours sheet first: S1 is then on it and not on the day sheet.
    HoursSheet hoursSheet = BuildHoursSheet(db(), unitId, 2024, 3);
    SaveNewHoursSheet(db(), hoursSheet, clerk, today);
    AttendanceSheet daySheet = BuildMonthSheet(db(), unitId, 2024, 3, false);
    SaveNewAttendanceSheet(db(), daySheet, clerk, today);

    struct Kind {
        const char* name;
        // Opens the record on the main connection and returns the save of workstation ws, which writes
        // the value ws + 1 into it.
        std::function<std::function<void(Database&, int)>()> openTwice;
        std::function<double()> stored;
        // The refusal, given the value stored when both opened and the one the other saved.
        std::function<QString(double opened, double saved)> staleMessage;
    };
    const Kind kinds[] = {
        {"attendance sheet",
         [&] {
             auto opened = std::make_shared<std::array<AttendanceSheet, 2>>();
             for (AttendanceSheet& s : *opened)
                 s = OpenAttendanceSheet(db(), daySheet.sheetId, false);
             return [opened, clerk, day = today](Database& conn, int ws) {
                 AttendanceSheet& s = (*opened)[size_t(ws)];
                 s.lines[0].quantities.items[QStringLiteral("CD")] = ws + 1;
                 SaveOpenAttendanceSheet(conn, s, clerk, day);
             };
         },
         [&] {
             return db().scalar(QStringLiteral("SELECT r.数量 FROM 考勤记录 r JOIN 考勤表详细 l ON l.详细ID = r.详细ID "
                                               "WHERE l.考勤表编号 = ? AND l.员工编号 = 'A' AND r.考勤项目编号 = 'CD'"),
                                {daySheet.sheetNumber})
                 .toDouble();
         },
         [](double opened, double saved) {
             if (opened == saved)
                 return kSheetChangedMessage;  // saved again as it was: no line to name
             return kSheetChangedMessage + QStringLiteral("。\n其他用户保存的以下各行与您打开时不同，重新打开后请再录入您的修改："
                                                          "\n员工A（A）：CD项 %1→%2").arg(opened).arg(saved);
         }},
        {"hours sheet",
         [&] {
             auto opened = std::make_shared<std::array<HoursSheet, 2>>();
             for (HoursSheet& s : *opened)
                 s = OpenHoursSheet(db(), hoursSheet.sheetId);
             return [opened, clerk, day = today](Database& conn, int ws) {
                 HoursSheet& s = (*opened)[size_t(ws)];
                 s.lines[0].figures[kHoursActual] = ws + 1;
                 SaveHoursSheet(conn, s, clerk, day);
             };
         },
         [&] {
             return db().scalar(QStringLiteral("SELECT 实际出勤小时 FROM 考勤表详细 WHERE 考勤表编号 = ?"), {hoursSheet.number})
                 .toDouble();
         },
         [](double, double) { return kSheetChangedMessage; }},
        {"hours day entry",
         [&] {
             auto opened = std::make_shared<std::array<HoursSheet, 2>>();
             for (HoursSheet& s : *opened) {
                 s = OpenHoursSheet(db(), hoursSheet.sheetId);
                 ReadHoursPunches(db(), s);
             }
             // A remark of its own each time, so that the winner always changes the day the other read.
             static int opening = 0;
             return [opened, clerk, day = today, remark = QString::number(++opening)](Database& conn, int ws) {
                 SaveHoursDayEntry(conn, (*opened)[size_t(ws)], clerk, 0, 4, QStringLiteral("SJ"), ws + 1, remark, day);
             };
         },
         [&] {
             return db().scalar(QStringLiteral("SELECT i.数量 FROM 考勤机数据匹配信息详细 i JOIN 考勤机数据匹配信息 r ON r.ID = i.匹配ID "
                                               "WHERE r.工号 = ? AND r.考勤日期 = ? AND i.考勤项目代号 = ?"),
                                {QStringLiteral("S1"), QDate(2024, 3, 5), QStringLiteral("SJ")})
                 .toDouble();
         },
         [](double, double) { return kHoursDayChangedMessage; }},
    };
    // The day's row is there, so both entries meet at its lock.
    result(QStringLiteral("S1"), QDate(2024, 3, 5), kDayAbsent);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(round);
            const auto save = kind.openTwice();
            const double opened = kind.stored();
            const auto answers = onTwoWorkstations(save);
            const int winner = answers[0].isEmpty() ? 0 : 1;
            ASSERT_EQ(refusedWith(answers, kind.staleMessage(opened, winner + 1)), 1);
            EXPECT_EQ(kind.stored(), winner + 1) << "the winner's value stays";
            // Opened again, it saves.
            const auto again = kind.openTwice();
            EXPECT_EQ(messageOf([&] { again(db(), 1 - winner); }), QString());
        }
    }
}

// Old databases may hold two live sheets of one month, stored before the database kept them apart: the
// step that adds the rule keeps the one furthest along, closes the others as refused and deletes nothing.
using LiveSheetStep = HoursSheetTest;

TEST_F(LiveSheetStep, TheStepThatKeepsOneLiveSheetClosesStoredDuplicates)
{
    db().execBatch({QStringLiteral("DROP INDEX uq_attendance_sheet_live")});
    const QDateTime monday(QDate(2024, 4, 1), QTime(9, 0));
    int serial = 0;
    const auto sheet = [&](const QString& month, bool hours, const QVariant& submitted, const QVariant& decided,
                           const QVariant& approved) {
        ++serial;
        return db().insert(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤年月, 流水号, 按小时, 提交日期, 审批日期, 审批通过) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                           {SheetNumberText(serial), unitId, month, serial, hours ? 1 : 0, submitted, decided, approved},
                           QStringLiteral("考勤表ID"));
    };
    const QVariant none;
    const qint64 marchFirst = sheet(QStringLiteral("202403"), false, none, none, none);
    const qint64 marchApproved = sheet(QStringLiteral("202403"), false, monday, monday, 1);
    const qint64 marchLater = sheet(QStringLiteral("202403"), false, none, none, none);
    const qint64 marchRefused = sheet(QStringLiteral("202403"), false, monday, monday, 0);
    const qint64 marchHours = sheet(QStringLiteral("202403"), true, none, none, none);
    const qint64 aprilFirst = sheet(QStringLiteral("202404"), false, none, none, none);
    const qint64 aprilSecond = sheet(QStringLiteral("202404"), false, none, none, none);
    const qint64 mayInApproval = sheet(QStringLiteral("202405"), false, monday, none, none);
    const qint64 mayUnsubmitted = sheet(QStringLiteral("202405"), false, none, none, none);

    bool ran = false;
    for (const SchemaLoader::Step& step : SchemaLoader::Steps(QStringLiteral("attendance")))
        if (step.name.contains(QStringLiteral("one-live-sheet"))) {
            SchemaLoader::RunStep(db(), step, monday.addDays(40));
            ran = true;
        }
    ASSERT_TRUE(ran);

    const struct {
        qint64 id;
        QString state;
    } expected[] = {
        {marchFirst, kSheetRefused},  {marchApproved, kSheetApproved}, {marchLater, kSheetRefused},
        {marchRefused, kSheetRefused}, {marchHours, kSheetUnsubmitted}, {aprilFirst, kSheetUnsubmitted},
        {aprilSecond, kSheetRefused},  {mayInApproval, kSheetInApproval}, {mayUnsubmitted, kSheetRefused},
    };
    for (const auto& e : expected) {
        const auto s = SheetById(db(), e.id);
        ASSERT_TRUE(s) << e.id;
        EXPECT_EQ(s->state(), e.state) << s->number.toStdString();
    }
    // From now on the database keeps the rule itself.
    EXPECT_THROW(sheet(QStringLiteral("202404"), false, none, none, none), DbError);
    EXPECT_NO_THROW(sheet(QStringLiteral("202404"), true, none, none, none));
}

} // namespace
