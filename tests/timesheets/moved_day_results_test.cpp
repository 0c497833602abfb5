// A worker's days that changed line: W works day-shift hours (08:00-17:00) in the day unit and moves to
// nights (20:00-08:00) in the night unit on the 5th. His 5th to 7th were matched and settled on the day
// line first; on the night line they are matched again with the night's shift, settled again, and the day
// line's automatic items stop counting there, while the clerk's own item stays.
//
// The readers of a day's 已处理, each checked below on those days: the matching run's scopes
// (RunMatching), the sheet's day records (LoadDayResults, also behind the approval screen's overview),
// one day's result as a line's day view reads it (LoadDayResult with the line's row), the confirmation
// (ConfirmDays), automatic processing (RunAutomaticProcessing) and the submission's check
// (UnsettledIrregularDays, FirstUnsettledIrregularDay); the hours sheet's days in hours_sheet_test.
#include "matching_fixture.h"

#include "timesheets/AutoProcessing.h"
#include "timesheets/DayResults.h"
#include "timesheets/DaySettlement.h"
#include "timesheets/SheetApproval.h"
#include "timesheets/UnscheduledDays.h"

#include "platform/AppError.h"

namespace {

const QString kW = QStringLiteral("W");

QDateTime At(int day, int h, int m)
{
    return QDateTime(QDate(2024, 3, day), QTime(h, m));
}

class MovedDaysTest : public MatchingTest {
protected:
    void SetUp() override
    {
        MatchingTest::SetUp();
        dayUnit = unit();
        nightUnit = db().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, "
                                               "开始日期, 考勤截止日期) VALUES ('K2', '二组', 'D1', '一部', ?, 0)"),
                                {QDate(2020, 1, 1)}, QStringLiteral("考勤ID"));
        db().exec(QStringLiteral("INSERT INTO 考勤人员设置 (考勤ID, 岗位编号, 开始日期) VALUES (?, 'P1', ?)"),
                  {nightUnit, QDate(2020, 1, 1)});
        dayRow = db().insert(kMember, {dayUnit, QStringLiteral("PD"), kW, QDate(2024, 3, 1), QVariant(), 1}, QStringLiteral("ID"));
        // The nights of the 5th and the 6th; the 7th has no row of his schedule.
        for (int d = 5; d <= 6; ++d)
            shift(kW, QDate(2024, 3, d), QStringLiteral("20:00"), QStringLiteral("08:00"), 1);
        for (const QDateTime& t : {At(1, 8, 0), At(1, 17, 0), At(4, 8, 10), At(4, 17, 0), At(5, 19, 55), At(6, 8, 5),
                                   At(6, 19, 55), At(7, 8, 5)})
            punch(kW, t);
        settings.choice[size_t(AutoSection::Late)] = kChoiceCount;
        settings.item[size_t(AutoSection::Late)] = QStringLiteral("L1 迟到");
        settings.choice[size_t(AutoSection::OrdinaryOvertime)] = kChoiceCount;
        settings.item[size_t(AutoSection::OrdinaryOvertime)] = QStringLiteral("O1 加班");
        settings.choice[size_t(AutoSection::Irregular)] = kChoiceNormal;
        settings.choice[size_t(AutoSection::NoRecord)] = kChoiceNormal;
        settings.nightCount = true;
    }

    // The unit's sheet with W's line of the membership row, its days assigned as a build assigns them.
    AttendanceSheet sheetOf(qint64 unitId, const QString& post, qint64 memberId, bool dayShift)
    {
        AttendanceSheet s = MatchingTest::sheetOf({kW});
        s.unitId = unitId;
        s.dayShiftStart = QTime(8, 0);
        s.dayShiftEnd = QTime(17, 0);
        s.items = {SheetItem{QStringLiteral("L1"), QStringLiteral("迟到"), QStringLiteral("分钟"), {}, false, false, {}},
                   SheetItem{QStringLiteral("O1"), QStringLiteral("加班"), QStringLiteral("小时"), {}, false, false, {}},
                   SheetItem{QStringLiteral("H1"), QStringLiteral("事假"), QStringLiteral("天数"), {}, false, false, {}}};
        SheetLine& l = s.lines[0];
        l.postCode = post;
        l.memberId = memberId;
        l.fixedHours = dayShift;
        AssignLineDays(db(), s);
        InitMonthRecords(db(), s);
        LoadDayResults(db(), s);
        return s;
    }
    AttendanceSheet daySheet() { return sheetOf(dayUnit, QStringLiteral("PD"), dayRow, true); }
    AttendanceSheet nightSheet() { return sheetOf(nightUnit, QStringLiteral("PN"), nightRow, false); }

    void settle(AttendanceSheet& s)
    {
        const ItemUnitMap units{{QStringLiteral("L1"), QStringLiteral("分钟")}, {QStringLiteral("O1"), QStringLiteral("小时")}};
        RunAutomaticProcessing(db(), s, CurrentClerkUser(), settings, units, AutoDaysOf(s), today, QStringLiteral("考勤员"),
                               QDateTime(today, QTime(10, 0)));
        LoadDayResults(db(), s);
    }
    // The move to nights on the 5th, the box unticked: the day row ends on the 4th.
    void move()
    {
        db().exec(QStringLiteral("UPDATE 员工考勤部门设置 SET 终止日期 = ? WHERE ID = ?"), {QDate(2024, 3, 4), dayRow});
        nightRow = db().insert(kMember, {nightUnit, QStringLiteral("PN"), kW, QDate(2024, 3, 5), QVariant(), 0}, QStringLiteral("ID"));
    }

    std::optional<DayResultRow> stored(int day) { return LoadDayResult(db(), kW, QDate(2024, 3, day)); }
    QString items(int day)
    {
        QStringList out;
        if (const auto r = stored(day))
            for (const DayItemRow& i : LoadDayItems(db(), r->resultId))
                out << i.code + u' ' + QString::number(i.quantity) + u' ' + i.remark;
        return out.join(u',');
    }
    const DayRecord& dayOf(const AttendanceSheet& s, int day) { return s.lines[0].days[size_t(day - 1)]; }
    double quantity(const AttendanceSheet& s, const char* code)
    {
        const auto& q = s.lines[0].quantities.items;
        const auto it = q.find(QString::fromLatin1(code));
        return it == q.end() ? 0 : it->second;
    }

    const QString kMember = QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期, "
                                           "终止日期, 常日班) VALUES (?, 'D1', ?, ?, '主要岗位', ?, ?, ?)");
    qint64 dayUnit = 0, nightUnit = 0, dayRow = 0, nightRow = 0;
    AutoSettings settings;
};

class MovedDayResultsTest : public MovedDaysTest, public ::testing::WithParamInterface<MatchScope> {};

TEST_P(MovedDayResultsTest, DaysThatChangedLineAreMatchedAndSettledAgainOnTheirNewLine)
{
    const MatchScope scope = GetParam();
    // ---- Before the move: his whole week on the day line, matched with its day-shift hours and settled.
    AttendanceSheet days = daySheet();
    RunMatching(db(), days, CurrentClerkUser(), scope, today);
    settle(days);
    // 4th: 08:10 is 5 minutes late beyond the 5 allowed; 5th: one punch, 19:55, the end, 115 minutes after
    // the hour allowed past 17:00; 6th: 08:05-19:55, the same overtime; 7th: one punch, 08:05, the start.
    EXPECT_EQ(dayOf(days, 4).lateMinutes, 5);
    EXPECT_EQ(dayOf(days, 5).status, kDayIrregular);
    EXPECT_DOUBLE_EQ(dayOf(days, 5).overtimeHours, 1.92);
    EXPECT_EQ(dayOf(days, 6).status, kDayOvertime);
    EXPECT_DOUBLE_EQ(dayOf(days, 6).overtimeHours, 1.92);
    EXPECT_EQ(dayOf(days, 7).status, kDayIrregular);
    EXPECT_DOUBLE_EQ(quantity(days, "L1"), 5);
    EXPECT_DOUBLE_EQ(quantity(days, "O1"), 3.84);
    for (int d = 4; d <= 7; ++d) {
        EXPECT_TRUE(stored(d)->processed) << d;
        EXPECT_EQ(stored(d)->memberId, dayRow) << d;
    }
    EXPECT_EQ(items(6), QStringLiteral("O1 1.92 自动处理"));
    // A slip the day line's processing issued for the 6th, and the clerk's own item there.
    db().exec(QStringLiteral("INSERT INTO 考勤机数据匹配信息详细 (匹配ID, 考勤项目代号, 数量, 单位, 签发调休单, 情况说明, 调休单编号) "
                             "VALUES (?, '99', 1.92, '小时', 1, '自动处理', 'TX0001')"),
              {stored(6)->resultId});
    item(stored(6)->resultId, QStringLiteral("H1"), 1);

    // ---- The move, and the night sheet opened: the 5th to the 7th have no result of this line yet.
    move();
    AttendanceSheet nights = nightSheet();
    for (int d = 5; d <= 7; ++d) {
        EXPECT_EQ(dayOf(nights, d).resultId, 0) << d;
        EXPECT_FALSE(dayOf(nights, d).processed) << d;
        EXPECT_FALSE(LoadDayResult(db(), kW, QDate(2024, 3, d), nightRow)) << d;
        EXPECT_TRUE(LoadDayResult(db(), kW, QDate(2024, 3, d), dayRow)) << d;
    }
    EXPECT_DOUBLE_EQ(quantity(nights, "O1"), 0) << "the day line's automatic items";
    EXPECT_DOUBLE_EQ(quantity(nights, "H1"), 1) << "the clerk's own item";
    // The 7th is a working day the night line holds without a schedule row.
    const std::vector<UnscheduledDays> unscheduled = FindUnscheduledDays(db(), nights, today.addDays(-1));
    ASSERT_EQ(unscheduled.size(), 1u);
    EXPECT_EQ(unscheduled[0].first, QDate(2024, 3, 7));
    EXPECT_EQ(unscheduled[0].last, QDate(2024, 3, 7));

    // Each writer that settles days refuses, or leaves alone, a day matched for the day line; so does a
    // manual change of its times.
    EXPECT_THROW(ChangeDayTimes(db(), nights, CurrentClerkUser(), 0, 4, TimeChange::NoEnd, QDateTime(), today, QDateTime()),
                 AppError);
    EXPECT_THROW(ConfirmDays(db(), nights, CurrentClerkUser(), stored(5)->resultId, {stored(6)->resultId}, today), AppError);
    AttendanceSheet stale = nights;
    for (int d = 5; d <= 6; ++d) {
        DayRecord& r = stale.lines[0].days[size_t(d - 1)];
        r.resultId = stored(d)->resultId;
        r.status = kDayIrregular;
    }
    const ItemUnitMap units;
    db().exec(QStringLiteral("UPDATE 考勤机数据匹配信息 SET 已处理 = 0 WHERE 工号 = ? AND 考勤日期 = ?"), {kW, QDate(2024, 3, 5)});
    EXPECT_TRUE(RunAutomaticProcessing(db(), stale, CurrentClerkUser(), settings, units, AutoDaysOf(stale), today, {},
                                       QDateTime(today, QTime(10, 0)))
                    .empty());
    EXPECT_FALSE(stored(5)->processed);
    // The night sheet, saved with its line, may not be submitted with them.
    db().exec(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 部门编号, 岗位编号, 成员ID) VALUES ('S2', ?, 'D1', 'PN', ?)"),
              {kW, nightRow});
    StoredSheet sheet;
    sheet.number = QStringLiteral("S2");
    sheet.unitId = nightUnit;
    sheet.period = nights.period;
    const auto unsettled = FirstUnsettledIrregularDay(db(), sheet);
    ASSERT_TRUE(unsettled);
    EXPECT_EQ(unsettled->day, QDate(2024, 3, 5));
    EXPECT_EQ(UnsettledIrregularDays(db(), sheet), 3);

    // ---- Matched on the night line in the same mode: the night's shift, unsettled, its own line's row.
    RunMatching(db(), nights, CurrentClerkUser(), scope, today);
    for (int d = 5; d <= 7; ++d) {
        const auto r = stored(d);
        EXPECT_EQ(r->memberId, nightRow) << d;
        EXPECT_FALSE(r->processed) << d;
    }
    // 5th: 19:55 to 08:05 of the 6th (the 19:55 of the 6th is nearer the next night's start); 6th: 19:55
    // to 08:05 of the 7th; 7th: no shift, its one punch the night's clock-out. No overtime, no lateness.
    EXPECT_EQ(stored(5)->scheduledStart, At(5, 20, 0));
    EXPECT_EQ(stored(5)->actualStart, At(5, 19, 55));
    EXPECT_EQ(stored(5)->actualEnd, At(6, 8, 5));
    EXPECT_EQ(stored(6)->actualStart, At(6, 19, 55));
    EXPECT_EQ(stored(6)->actualEnd, At(7, 8, 5));
    EXPECT_FALSE(stored(7)->scheduledStart.isValid());
    EXPECT_FALSE(stored(7)->actualStart.isValid());
    for (int d = 5; d <= 7; ++d) {
        EXPECT_EQ(stored(d)->nightShift, d != 7) << d;
        EXPECT_EQ(stored(d)->status, kDayNormal) << d;
        EXPECT_DOUBLE_EQ(stored(d)->overtimeHours, 0) << d;
        EXPECT_EQ(dayOf(nights, d).lateMinutes, 0) << d;
    }
    EXPECT_EQ(items(6), QStringLiteral("99 1.92 自动处理,H1 1 ")) << "the automatic item is gone, the slip's and the clerk's stay";
    EXPECT_EQ(items(7), QString());
    EXPECT_EQ(UnsettledIrregularDays(db(), sheet), 2) << "the two nights";

    // ---- Settled there: a night each; matching again keeps them settled with their items.
    settle(nights);
    EXPECT_DOUBLE_EQ(nights.lines[0].nightColumn(), 2);
    EXPECT_DOUBLE_EQ(quantity(nights, "H1"), 1);
    EXPECT_DOUBLE_EQ(quantity(nights, "O1"), 0);
    EXPECT_EQ(UnsettledIrregularDays(db(), sheet), 0);
    RunMatching(db(), nights, CurrentClerkUser(), scope, today);
    EXPECT_TRUE(stored(5)->processed);
    EXPECT_TRUE(stored(6)->processed);
    EXPECT_EQ(items(6), QStringLiteral("99 1.92 自动处理,H1 1 ,YB 1 自动处理"));
    EXPECT_DOUBLE_EQ(nights.lines[0].nightColumn(), 2);

    // ---- The day line now holds the 1st to the 4th: its own 4th stays settled with its lateness item.
    AttendanceSheet back = daySheet();
    RunMatching(db(), back, CurrentClerkUser(), scope, today);
    EXPECT_TRUE(stored(4)->processed);
    EXPECT_EQ(items(4), QStringLiteral("L1 5 自动处理"));
    EXPECT_DOUBLE_EQ(quantity(back, "L1"), 5);
    EXPECT_DOUBLE_EQ(quantity(back, "O1"), 0);
    EXPECT_EQ(stored(6)->memberId, nightRow) << "a day of the night line is left to it";

    // Times stored for the day on another row's line take its row over as matching does.
    DayRecord changed = *stored(4);
    StoreDayResults(db(), kW, nightRow, {&changed});
    EXPECT_EQ(stored(4)->memberId, nightRow);
    EXPECT_FALSE(stored(4)->processed);
    EXPECT_FALSE(changed.processed);
    EXPECT_EQ(items(4), QString());
}

// One punch, one shift across two sheets: V's night of the 2nd on the night unit's sheet ends at 08:00 of
// the 3rd, where his day-shift hours on the day unit's sheet begin. Of 07:59 and 08:04 the earlier ends
// the night, the later starts the day: 4 minutes late, no arrival before the start.
TEST_F(MovedDaysTest, TwoPunchesAroundAChangeOfShiftEndOneShiftAndStartTheNext)
{
    const QString v = QStringLiteral("V");
    const qint64 nightOf = db().insert(kMember, {nightUnit, QStringLiteral("PN"), v, QDate(2024, 3, 1), QDate(2024, 3, 2), 0},
                                       QStringLiteral("ID"));
    const qint64 dayOf = db().insert(kMember, {dayUnit, QStringLiteral("PD"), v, QDate(2024, 3, 3), QVariant(), 1},
                                     QStringLiteral("ID"));
    for (int d = 1; d <= 2; ++d)
        shift(v, QDate(2024, 3, d), QStringLiteral("20:00"), QStringLiteral("08:00"), 1);
    for (const QDateTime& t : {At(1, 20, 0), At(2, 8, 0), At(2, 20, 0), At(3, 7, 59), At(3, 8, 4), At(3, 17, 0)})
        punch(v, t);
    const auto sheetAt = [&](qint64 unitId, const QString& post, qint64 memberId, bool dayShift) {
        AttendanceSheet s = MatchingTest::sheetOf({v});
        s.unitId = unitId;
        s.dayShiftStart = QTime(8, 0);
        s.dayShiftEnd = QTime(17, 0);
        s.tolerances.lateMinutes = 0;
        s.tolerances.earlyArrivalMinutes = 0;
        s.lines[0].postCode = post;
        s.lines[0].memberId = memberId;
        s.lines[0].fixedHours = dayShift;
        AssignLineDays(db(), s);
        InitMonthRecords(db(), s);
        return s;
    };
    // Either sheet first: each sees the other's shift of the neighbouring day.
    for (const bool nightFirst : {true, false}) {
        SCOPED_TRACE(nightFirst ? "night sheet first" : "day sheet first");
        db().exec(QStringLiteral("DELETE FROM 考勤机数据匹配信息"));
        AttendanceSheet nights = sheetAt(nightUnit, QStringLiteral("PN"), nightOf, false);
        AttendanceSheet days = sheetAt(dayUnit, QStringLiteral("PD"), dayOf, true);
        for (AttendanceSheet* s : nightFirst ? std::vector{&nights, &days} : std::vector{&days, &nights})
            RunMatching(db(), *s, CurrentClerkUser(), MatchScope::All, today);
        const auto night = LoadDayResult(db(), v, QDate(2024, 3, 2));
        ASSERT_TRUE(night);
        EXPECT_EQ(night->actualStart, At(2, 20, 0));
        EXPECT_EQ(night->actualEnd, At(3, 7, 59));
        EXPECT_EQ(night->status, kDayNormal);
        const auto day = LoadDayResult(db(), v, QDate(2024, 3, 3));
        ASSERT_TRUE(day);
        EXPECT_EQ(day->actualStart, At(3, 8, 4));
        EXPECT_EQ(day->actualEnd, At(3, 17, 0));
        EXPECT_EQ(day->status, kDayLateOrEarly);
        EXPECT_DOUBLE_EQ(day->overtimeHours, 0);
        EXPECT_EQ(day->matchText, QStringLiteral("迟到：4 分钟 \n"));
        EXPECT_EQ(days.lines[0].days[2].lateMinutes, 4);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScope, MovedDayResultsTest,
                         ::testing::Values(MatchScope::All, MatchScope::Unmatched, MatchScope::Unprocessed),
                         [](const ::testing::TestParamInfo<MatchScope>& i) {
                             switch (i.param) {
                             case MatchScope::All: return std::string("All");
                             case MatchScope::Unmatched: return std::string("Unmatched");
                             case MatchScope::Unprocessed: return std::string("Unprocessed");
                             }
                             return std::string();
                         });

} // namespace
