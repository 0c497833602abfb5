// The counted-days lock is as wide as the days a write reaches: a submission and a writer of members' days
// over the same month take turns, over different months they run side by side; the submission and its
// decisions send as many statements for a few lines as for many.
#include "sheet_approval_fixture.h"

#include "attendance/AttendanceSettings.h"
#include "attendance/ClosedSheets.h"
#include "attendance/DayHolders.h"
#include "scheduling/ClosedScheduleDays.h"
#include "scheduling/ScheduleWriter.h"

namespace {

const QDate kMar1(2024, 3, 1);

class CountedDaysLockTest : public SheetApprovalTest {
protected:
    void SetUp() override
    {
        SheetApprovalTest::SetUp();
        pathStep(1, "D2", "A1");
        pathStep(2, "D2", "A3");
        for (const char* no : {"E1", "E2", "E3"})
            for (QDate d = kMar1; d.month() == 3; d = d.addDays(1))
                scheduleDay(no, d);
        recordSavedDays(sheetId);
    }
    qint64 rowOf(const QString& no)
    {
        return db().scalar(QStringLiteral("SELECT ID FROM 员工考勤部门设置 WHERE 员工编号 = ?"), {no}).toLongLong();
    }
    // The open step of the sheet as the connection sees it.
    SheetStepDecision decisionOn(Database& on, qint64 id, const QString& number, const QString& post, bool agreed)
    {
        SheetStepDecision d = decision("D2", post, agreed, agreed ? QString() : QStringLiteral("不对"));
        d.sheetId = id;
        d.stepRowId = on.scalar(QStringLiteral("SELECT ID FROM 考勤表审批 WHERE 考勤表编号 = ? AND 审批日期 IS NULL"), {number}).toLongLong();
        return d;
    }
};

// ---- Round trips

TEST_F(CountedDaysLockTest, SubmissionAndItsDecisionsSendAsManyStatementsForTwoLinesAsForMany)
{
    // Submitted, agreed at the first step, refused at the second (its marks released): the statements of each.
    const auto statementsOf = [&](qint64 id, const QString& number) {
        std::vector<qint64> out;
        qint64 before = db().statementCount();
        SubmitAttendanceSheet(db(), id, CurrentClerkUser(), now());
        out.push_back(db().statementCount() - before);
        before = db().statementCount();
        EXPECT_EQ(DecideAttendanceSheetStep(db(), decisionOn(db(), id, number, "A1", true)), SheetDecisionOutcome::NextStep);
        out.push_back(db().statementCount() - before);
        before = db().statementCount();
        EXPECT_EQ(DecideAttendanceSheetStep(db(), decisionOn(db(), id, number, "A3", false)), SheetDecisionOutcome::Refused);
        out.push_back(db().statementCount() - before);
        return out;
    };
    const std::vector<qint64> two = statementsOf(sheetId, QStringLiteral("00000001"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工工作时间表 WHERE 审批 = 1"), 0) << "the refusal releases every mark";

    // April: 40 members more, each scheduled on days apart, so that every one marks runs of his own.
    QStringList staff{QStringLiteral("E1"), QStringLiteral("E2")};
    for (int i = 0; i < 40; ++i) {
        const QString no = QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0'));
        staff << no;
        this->staff(no);
        member(no);
    }
    for (const QString& no : staff)
        for (int d : {1, 2, 5, 9, 10, 20})
            scheduleDay(no, QDate(2024, 4, d));
    const qint64 april = saveSheet(QStringLiteral("00000002"), QStringLiteral("202404"), staff);
    recordSavedDays(april);
    db().exec("UPDATE 员工工作时间表 SET 审批 = 0");
    const std::vector<qint64> many = statementsOf(april, QStringLiteral("00000002"));
    ASSERT_EQ(many.size(), two.size());
    for (size_t i = 0; i < two.size(); ++i)
        EXPECT_LE(many[i], two[i]) << "step " << i;
}

TEST_F(CountedDaysLockTest, TheSubmissionMarksAndTheRefusalReleasesExactlyTheDaysCounted)
{
    // E2 leaves the unit on the 10th; a day of April is nobody's on this sheet.
    scheduleDay("E2", QDate(2024, 4, 1));
    db().exec("UPDATE 员工考勤部门设置 SET 终止日期 = ? WHERE ID = ?", {QDate(2024, 3, 10), rowOf("E2")});
    db().exec("DELETE FROM 考勤表保存日期");
    recordSavedDays(sheetId);
    submit();
    const auto marks = [&](const char* no) {
        return count("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 = ? AND 审批 = 1", {QString::fromLatin1(no)});
    };
    EXPECT_EQ(marks("E1"), 31);
    EXPECT_EQ(marks("E2"), 10);
    EXPECT_EQ(marks("E3"), 0);
    EXPECT_EQ(marked("E2", QDate(2024, 3, 10)), 1);
    EXPECT_EQ(marked("E2", QDate(2024, 3, 11)), 0);
    EXPECT_EQ(DecideAttendanceSheetStep(db(), decisionOn(db(), sheetId, QStringLiteral("00000001"), "A1", false)),
              SheetDecisionOutcome::Refused);
    for (const char* no : {"E1", "E2", "E3"})
        EXPECT_EQ(marks(no), 0) << no;
}

// ---- Side by side on a server

class CountedDaysLockRace : public CountedDaysLockTest {
protected:
    void SetUp() override
    {
        CountedDaysLockTest::SetUp();
        if (db().engine() != SqlEngine::PostgreSQL)
            GTEST_SKIP() << "SQLite lets one writer at a time in";
        // A June sheet of the unit, not yet decided, which a writer from later on could change.
        june = saveSheet(QStringLiteral("00000003"), QStringLiteral("202406"), {QStringLiteral("E1"), QStringLiteral("E2")});
        for (QDate d(2024, 6, 1); d.month() == 6; d = d.addDays(1))
            scheduleDay("E3", d);
        recordSavedDays(june);
        // What a May sheet's build needs: the month's rest days.
        for (QDate d(2024, 5, 1); d.month() == 5; d = d.addDays(1))
            if (d.dayOfWeek() >= 6)
                db().exec(QStringLiteral("INSERT INTO 年度假期设置 (年月, 日期, 类型) VALUES (202405, ?, '双休日')"), {d.day()});
    }
    // Whether `waiter` on the test's connection had to wait while `holder` stood, unfinished, on another:
    // true when the server gave up on a lock for it, false when it went through. Both are rolled back.
    bool waits(const std::function<void(Database&)>& holder, const std::function<void(Database&)>& waiter)
    {
        const std::unique_ptr<Database> other = openSecondConnection();
        Transaction held(*other);
        holder(*other);
        // Nothing else holds a lock it takes: a wait is one on the holder, given up with "55P03".
        db().exec(QStringLiteral("SET lock_timeout = '300ms'"));
        bool waited = false;
        try {
            Transaction t(db());
            waiter(db());
        } catch (const DbError& e) {
            waited = e.nativeCode() == QStringLiteral("55P03");
            if (!waited)
                ADD_FAILURE() << e.message().toStdString();
        }
        db().exec(QStringLiteral("RESET lock_timeout"));
        return waited;
    }

    qint64 june = 0;
};

TEST_F(CountedDaysLockRace, AWriterWaitsOnlyForTheSheetsWhoseMonthsItReaches)
{
    const ClerkUser clerk = CurrentClerkUser();
    const auto submitMarch = [&](Database& on) { SubmitAttendanceSheet(on, sheetId, clerk, now()); };
    const auto endE3 = [&](const QDate& end) {
        return [this, end](Database& on) { EndMembers(on, {rowOf(QStringLiteral("E3"))}, end); };
    };
    const auto scheduleE3 = [](const QDate& first, const QDate& last) {
        return [first, last](Database& on) {
            std::vector<ScheduleDay> days;
            for (QDate d = first; d <= last; d = d.addDays(1))
                days.push_back({QStringLiteral("E3"), d, QTime(9, 0), QTime(18, 0), 0, {}, {}, {}});
            GuardScheduleChange(on, first, last, {}, [&] { ScheduleWriter(on).writeDays(days); });
        };
    };
    const auto newMaySheet = [&](Database& on) {
        AttendanceSheet s = BuildMonthSheet(on, unitId, 2024, 5, false);
        SaveNewAttendanceSheet(on, s, clerk, today);
    };
    struct Case {
        const char* name;
        std::function<void(Database&)> holder;
        std::function<void(Database&)> waiter;
        bool waits;
    };
    const std::vector<Case> cases{
        // E3 is on no line of March, a member of another unit: the lock is by month, not by employee.
        {"an end of another employee in the submitted month", submitMarch, endE3(QDate(2024, 3, 15)), true},
        {"an end dated after the submitted month", submitMarch, endE3(QDate(2024, 4, 30)), false},
        {"a schedule of the submitted month", submitMarch, scheduleE3(QDate(2024, 3, 20), QDate(2024, 3, 21)), true},
        {"a schedule of another month", submitMarch, scheduleE3(QDate(2024, 6, 3), QDate(2024, 6, 4)), false},
        {"the submission of another month", submitMarch,
         [&](Database& on) { SubmitAttendanceSheet(on, june, clerk, now()); }, false},
        {"a submission after an end reaching its month", endE3(QDate(2024, 3, 15)), submitMarch, true},
        {"a submission after an end dated later", endE3(QDate(2024, 4, 30)), submitMarch, false},
        // The writer read the sheets it could change; a new one waits until it is done.
        {"a new sheet while a writer is under way", endE3(QDate(2024, 6, 10)), newMaySheet, true},
        {"a writer while a submission of its months is decided",
         [&](Database& on) {
             SubmitAttendanceSheet(on, sheetId, clerk, now());
             DecideAttendanceSheetStep(on, decisionOn(on, sheetId, QStringLiteral("00000001"), "A1", true));
         },
         endE3(QDate(2024, 2, 29)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(waits(c.holder, c.waiter), c.waits);
        EXPECT_EQ(sheetState(), "未提交") << "both rolled back";
    }
}

} // namespace
