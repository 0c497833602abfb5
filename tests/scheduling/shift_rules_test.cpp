// Shift rules, laying and carrying them, the legend, a department's month and the schedule saves.
#include "SchedFixture.h"

#include "platform/AppError.h"
#include "scheduling/ScheduleWriter.h"
#include "scheduling/SchedulingScope.h"
#include "scheduling/ShiftRules.h"
#include "scheduling/TimeSlots.h"

namespace {

// Checks the scheduling functions below the forms against a real database: storing rules, laying
// and carrying them, reading the legend and a department's month, and saving a range of days. The
// usual path is a rule text split into codes, LayRule spreading them over the days,
// SaveScheduleRange writing the working days with times from the legend, and CarryRule continuing
// the rule from the month's end. Most tests call company() first, then build on its category,
// shifts and employees. Refusals are compared by their message and followed by row counts, and
// statement counts show that the work does not grow with the number of employees.
QStringList codes(const char* text)
{
    return QString::fromUtf8(text).split(u',');
}

// The scope that may schedule any department. A default SchedulingScope is the opposite: saves
// made with it are refused.
SchedulingScope everyDepartment()
{
    SchedulingScope s;
    s.kind = SchedulingScope::Kind::AllDepartments;
    return s;
}

class ShiftRulesTest : public SchedTest {
protected:
    // A fixed day passed to the calls that need one, so end dates and current slots do not depend
    // on when the tests run.
    const QDate today{2024, 5, 1};

    // The colour is a QVariant so that a shift can be stored without one. Passing an empty
    // QVariant leads to the default colour in the legend.
    void shift(const QString& code, const QString& on, const QString& off, int offset = 0, QVariant colour = 255,
               int capacity = 3)
    {
        db().exec(QStringLiteral("INSERT INTO 班次设置 (班次代号, 班次名称, 上班时间, 下班时间, 间隔天数, 容量, 颜色, 起始日期) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {code, QStringLiteral("班") + code, on, off, offset, capacity, colour, QDate(2024, 1, 1)});
    }
    // Makes a slot in C1 and ties it to a shift by code. An empty end date leaves the slot open;
    // the id is returned for comparison with the legend's slotId.
    qint64 shiftSlot(const QString& code, const QString& on, const QString& off, int offset = 0, const QDate& to = {})
    {
        const qint64 id = slot(QStringLiteral("C1"), on, off, offset, 2, QDate(2024, 1, 1), to);
        // slot() stores no shift code. A slot left like that does not appear in the legend, so
        // code and name are added here.
        db().exec(QStringLiteral("UPDATE 班组时间段设置 SET 班次代号 = ?, 班次名称 = ? WHERE ID = ?"),
                  {code, QStringLiteral("班") + code, id});
        return id;
    }
    // Employees M1..Mn of D1, each on a post of his own.
    QStringList hireMany(int n)
    {
        QStringList staff;
        for (int e = 1; e <= n; ++e) {
            staff << QStringLiteral("M%1").arg(e);
            employee(staff.back());
            post(QStringLiteral("PM%1").arg(e), QStringLiteral("D1"));
            hold(staff.back(), QStringLiteral("PM%1").arg(e));
        }
        return staff;
    }

    // The statements one save of the days for these staff takes.
    qint64 statementsOfSave(const QStringList& days, const QStringList& staff)
    {
        // The legend is read before the counter, so its own statements are not counted as part of
        // the save.
        const ShiftLegend l = legend();
        const qint64 before = db().statementCount();
        SaveScheduleRange(db(), everyDepartment(), l, june(days, staff));
        return db().statementCount() - before;
    }

    // D1 with category C1, shifts A (08:00-16:00) and N (22:00-06:00 next day), employees E1 and E2.
    void company()
    {
        // The slots must belong to an existing category, and the employees need posts in D1, or
        // rule and schedule saves would refuse them as not working there.
        category(QStringLiteral("C1"));
        shift(QStringLiteral("A"), QStringLiteral("08:00:00"), QStringLiteral("16:00:00"));
        shift(QStringLiteral("N"), QStringLiteral("22:00:00"), QStringLiteral("06:00:00"), 1, QVariant());
        shiftSlot(QStringLiteral("A"), QStringLiteral("08:00"), QStringLiteral("16:00"));
        shiftSlot(QStringLiteral("N"), QStringLiteral("22:00"), QStringLiteral("06:00"), 1);
        post(QStringLiteral("P2"), QStringLiteral("D1"));
        for (const char* no : {"E1", "E2"})
            employee(QString::fromUtf8(no));
        hold(QStringLiteral("E1"), QStringLiteral("P1"));
        hold(QStringLiteral("E2"), QStringLiteral("P2"));
    }
    // Reads the slots anew at each call, so a slot added or ended just before is already taken
    // into account.
    ShiftLegend legend() { return LoadShiftLegend(db(), QStringLiteral("C1"), QStringLiteral("类别C1"), today); }
    // Gives each listed employee the same codes for June 2024, so days should have 30 entries. The
    // name, 员工 plus the number, is what refusal messages quote.
    ScheduleSave june(const QStringList& days, const QStringList& staff = {QStringLiteral("E1"), QStringLiteral("E2")})
    {
        ScheduleSave s;
        s.deptCode = QStringLiteral("D1");
        s.categoryCode = QStringLiteral("C1");
        s.first = QDate(2024, 6, 1);
        s.last = QDate(2024, 6, 30);
        for (const QString& no : staff)
            s.lines.push_back({no, QStringLiteral("员工") + no, days});
        return s;
    }
    // Counts rows on all dates, not only in the saved range, so rows that a save must leave alone
    // are included.
    int rowsOf(const QString& staffNo)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 = ?"), {staffNo});
    }
};

TEST_F(ShiftRulesTest, RuleSaveChecksInOrder)
{
    // 31 empty strings, one for each column of the rule.
    QStringList empty(31);
    QStringList gap = empty;
    // Columns 1 to 3 and 5 are filled and column 4 is empty: a gap in the middle of the rule.
    gap[0] = gap[1] = gap[2] = gap[4] = QStringLiteral("02");
    QStringList lastOnly = empty;
    // Only column 31 is filled, so the rule does not begin in column 1.
    lastOnly[30] = QStringLiteral("02");
    QStringList full;
    for (int i = 0; i < 31; ++i)
        full << QStringLiteral("0%1").arg(i % 3 + 1);
    // The pair of staff 0 and gap breaks two conditions at once and shows that the missing
    // employee is reported first. An empty message means the rule may be saved.
    struct Case {
        int staff;
        QStringList cells;
        QString message;
    } cases[] = {
        {0, empty, QStringLiteral("尚未选择员工！")},
        {0, gap, QStringLiteral("尚未选择员工！")},
        {1, gap, QStringLiteral("班次规则设置必须从第1列开始，且中间不能为空！")},
        {1, lastOnly, QStringLiteral("班次规则设置必须从第1列开始，且中间不能为空！")},
        {1, empty, QStringLiteral("尚未设置班次规则，请设置！")},
        {2, full, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckRuleSave(c.staff, c.cells), c.message) << c.staff;
    // 31 codes are joined by 30 commas, so a rule filling all columns keeps its full length.
    EXPECT_EQ(RuleTextOf(full).count(u','), 30);
    // Empty cells after the last code add no commas to the text.
    EXPECT_EQ(RuleTextOf(QStringList{QStringLiteral("01"), {}, {}}), QStringLiteral("01"));
}

TEST_F(ShiftRulesTest, SavingTwiceLeavesOneLiveRule)
{
    company();
    // The blanks around E2 check that the save trims staff numbers before it stores them.
    const QStringList staff{QStringLiteral("E1"), QStringLiteral(" E2 ")};
    SaveShiftRule(db(), everyDepartment(), QStringLiteral("D1"), staff, {}, QStringLiteral("A,01"), QStringLiteral("T001"),
                  QDate(2024, 4, 1));
    // The rules as they stood before the second save are handed to it, in the way a form passes on
    // what it has shown.
    const QHash<QString, QString> shown = LiveRules(db(), {QStringLiteral("E1"), QStringLiteral("E2")});
    SaveShiftRule(db(), everyDepartment(), QStringLiteral("D1"), staff, shown, QStringLiteral("N,N,01"), QStringLiteral("T001"), today);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班次规则设置 WHERE 终止日期 IS NULL")), 2);
    // The second save ends the earlier rules on its own start date and keeps them as history, so
    // four rows remain, two of them live.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班次规则设置 WHERE 终止日期 = ? AND 班次规则 = 'A,01'"), {today}), 2);
    EXPECT_EQ(LiveRule(db(), QStringLiteral("E2")), QStringLiteral("N,N,01"));
    EXPECT_EQ(LiveRules(db(), staff).size(), 1);  // " E2 " is no stored number
    // The operator's number given to the save is stored with the rule.
    EXPECT_EQ(text(QStringLiteral("SELECT CZYDH FROM 班次规则设置 WHERE 工号 = 'E1' AND 终止日期 IS NULL")), QStringLiteral("T001"));
}

TEST_F(ShiftRulesTest, ARuleForManyEmployeesTakesAsManyStatementsAsForOne)
{
    company();
    QStringList many;
    // 501 is one more than 500, so the list takes the path for long lists.
    for (int e = 1; e <= 501; ++e) {
        many << QStringLiteral("M%1").arg(e);
        employee(many.back());
        post(QStringLiteral("PM%1").arg(e), QStringLiteral("D1"));
        hold(many.back(), QStringLiteral("PM%1").arg(e));
    }
    // LiveRules is called after the counter is read, so the figure covers both reading the earlier
    // rules and saving the new one.
    const auto statementsOf = [&](const QStringList& staff, const QString& rule) {
        const qint64 before = db().statementCount();
        SaveShiftRule(db(), everyDepartment(), QStringLiteral("D1"), staff, LiveRules(db(), staff), rule, QStringLiteral("T001"), today);
        return db().statementCount() - before;
    };
    const qint64 one = statementsOf({QStringLiteral("E1")}, QStringLiteral("A"));
    // Twelve employees cost the same as one. The next call also has twelve earlier rules to end,
    // and even that adds no statement.
    EXPECT_EQ(statementsOf(many.mid(0, 12), QStringLiteral("A")), one);
    EXPECT_EQ(statementsOf(many.mid(0, 12), QStringLiteral("N,01")), one);
    // Longer lists go through a scratch table, still a fixed number of statements.
    EXPECT_LE(statementsOf(many, QStringLiteral("A,N")), one + 4);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班次规则设置 WHERE 终止日期 IS NULL AND 班次规则 = 'A,N'")), 501);
    // The 501 new rules and E1's rule A from the first measurement.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班次规则设置 WHERE 终止日期 IS NULL")), 502);
    // Only M1 to M12 had "N,01", and each of those rows was ended by the later save of "A,N".
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班次规则设置 WHERE 终止日期 = ? AND 班次规则 = 'N,01'"), {today}), 12);
    // M3 went through all three saves, A, "N,01" and "A,N", and each left a row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班次规则设置 WHERE 工号 = 'M3'")), 3);
}

TEST_F(ShiftRulesTest, FailingInsertLeavesEarlierRuleLive)
{
    company();
    SaveShiftRule(db(), everyDepartment(), QStringLiteral("D1"), {QStringLiteral("E1"), QStringLiteral("E2")}, {}, QStringLiteral("A"),
                  QStringLiteral("T001"), QDate(2024, 4, 1));
    // The trigger refuses an insert for E2 but lets E1 through. It is created after the first
    // save, which has to succeed, and each engine needs its own syntax.
    if (TestDb::Engine() == SqlEngine::PostgreSQL) {
        db().execBatch({QStringLiteral("CREATE FUNCTION refuse_e2() RETURNS trigger AS $$ BEGIN IF NEW.工号 = 'E2' THEN "
                                       "RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"),
                        QStringLiteral("CREATE TRIGGER refuse_e2 BEFORE INSERT ON 班次规则设置 FOR EACH ROW EXECUTE FUNCTION refuse_e2()")});
    } else {
        db().execBatch({QStringLiteral("CREATE TRIGGER refuse_e2 BEFORE INSERT ON 班次规则设置 WHEN NEW.工号 = 'E2' "
                                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    }
    // Fails once the new rows are written. Ending the old rules and inserting the new ones must be
    // undone together.
    EXPECT_ANY_THROW(SaveShiftRule(db(), everyDepartment(), QStringLiteral("D1"), {QStringLiteral("E1"), QStringLiteral("E2")},
                                   LiveRules(db(), {QStringLiteral("E1"), QStringLiteral("E2")}), QStringLiteral("N"),
                                   QStringLiteral("T001"), today));
    // E1's insert was not itself refused, so his old rule being live shows that the whole save was
    // rolled back, not just E2's part.
    EXPECT_EQ(LiveRule(db(), QStringLiteral("E1")), QStringLiteral("A"));
    EXPECT_EQ(LiveRule(db(), QStringLiteral("E2")), QStringLiteral("A"));
    // Two rows: no new rule stayed behind for either employee.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班次规则设置")), 2);
}

TEST_F(ShiftRulesTest, RuleSaveRefusesOutsideScopeAndStrangers)
{
    company();
    dept(QStringLiteral("D2"));
    post(QStringLiteral("P9"), QStringLiteral("D2"));
    employee(QStringLiteral("E9"));
    hold(QStringLiteral("E9"), QStringLiteral("P9"));
    // messageOf returns the text of a refusal, or an empty string when the save goes through.
    const auto save = [&](const SchedulingScope& scope, const QString& dept, const QString& staff) {
        return messageOf([&] { SaveShiftRule(db(), scope, dept, {staff}, {}, QStringLiteral("A"), QStringLiteral("T001"), today); });
    };
    // The default scope has no right at all, and this is reported before department or employee is
    // looked at.
    EXPECT_EQ(save(SchedulingScope(), QStringLiteral("D1"), QStringLiteral("E1")), QStringLiteral("您不是考勤人员，不能处理考勤事务。"));
    SchedulingScope unit;
    unit.kind = SchedulingScope::Kind::Unit;
    // A unit scope reaches only the departments it lists, here D2.
    unit.departments = {{QStringLiteral("D2"), QStringLiteral("部门D2")}};
    EXPECT_EQ(save(unit, QStringLiteral("D1"), QStringLiteral("E1")), QStringLiteral("您没有该部门的排班权限！"));
    // The department is allowed, but E1 works in D1. Scope and employment are checked separately.
    EXPECT_EQ(save(unit, QStringLiteral("D2"), QStringLiteral("E1")), QStringLiteral("员工[E1]不在该部门任职，无法保存排班数据！"));
    EXPECT_EQ(save(unit, QStringLiteral("D2"), QStringLiteral("E9")), QString());
    // The one accepted save, for E9, is the only one that left a row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班次规则设置")), 1);
}

TEST(RuleCycles, LayingAndCarrying)
{
    // Laying: 02,03,01 over 31 days ends with 02; gaps in the rule cells are skipped.
    const QStringList laid = LayRule(RuleSequence({QStringLiteral("02"), QStringLiteral("03"), {}, QStringLiteral("01")}), 31);
    ASSERT_EQ(laid.size(), 31);
    EXPECT_EQ(laid.mid(0, 4), codes("02,03,01,02"));
    // The cycle has three codes, and index 30 leaves remainder 0, so day 31 is the first code
    // again.
    EXPECT_EQ(laid[30], QStringLiteral("02"));

    // Despite its name this holds 26 fillers; a tail of four codes brings the month to 30 days.
    QStringList thirty(26, QStringLiteral("Z"));
    // Tails of five or six codes give 31 or 32 days, so those cases drop the first filler with
    // mid(1) to get a month of 30 or 31.
    const auto monthEnding = [&](const char* tail) { return thirty + codes(tail); };
    // A rule of 31 different codes, R0 to R30, in which each code shows its own position.
    QStringList rule31;
    for (int i = 0; i < 31; ++i)
        rule31 << QStringLiteral("R%1").arg(i);
    // A February of 28 days that used R0 to R27. The rule is longer than the month, and the carry
    // must go on with R28.
    QStringList febFromRule = rule31.mid(0, 28);
    // 27 fillers and then R0: the shortest possible match, a single code on the last day.
    QStringList endsOnFirst(27, QStringLiteral("Z"));
    endsOnFirst << QStringLiteral("R0");
    // The carry looks for the longest start of the rule that ends the month and continues after
    // it. With rule A,B,A and a month ending A,B,A, both "A" and the whole rule fit; the whole
    // wins, so the next month starts at A again. An expected nullopt means no start fits, as with
    // " 03", whose leading blank keeps it from equalling "03".
    struct Case {
        const char* what;
        QStringList month;
        QStringList rule;
        int nextDays;
        std::optional<QStringList> expected;
    } cases[] = {
        {"prefix of two", monthEnding("X,Y,A,B"), codes("A,B,C,D"), 8, codes("C,D,A,B,C,D,A,B")},
        {"longest prefix wins", monthEnding("X,A,B,A"), codes("A,B,A"), 4, codes("A,B,A,A")},
        {"worked example", monthEnding("Z,03,01,02,02,03").mid(1), codes("02,02,03,03,01"), 7,
         codes("03,01,02,02,03,03,01")},
        {"whole cycle ends the month", monthEnding("02,02,03,03,01").mid(1), codes("02,02,03,03,01"), 3, codes("02,02,03")},
        {"one code", monthEnding("X,X,X,X"), codes("X"), 3, codes("X,X,X")},
        {"one code not at the end", monthEnding("X,X,X,Y"), codes("X"), 3, std::nullopt},
        {"rule longer than the month", febFromRule, rule31, 3, codes("R28,R29,R30")},
        {"first code alone ends the month", endsOnFirst, rule31, 28, rule31.mid(1, 28)},
        {"blank after a comma", monthEnding("X,X,02,03"), QString(QStringLiteral("02, 03")).split(u','), 2, std::nullopt},
        {"empty month", QStringList(30), codes("A,B"), 2, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CarryRule(c.month, c.rule, c.nextDays), c.expected) << c.what;
}

TEST_F(ShiftRulesTest, LegendListsCurrentSlotsOncePerCode)
{
    company();
    shift(QStringLiteral("B"), QStringLiteral("09:00:00"), QStringLiteral("17:00:00"));
    // A slot whose end date is today no longer counts as current, while the one ending tomorrow,
    // below, still does.
    shiftSlot(QStringLiteral("B"), QStringLiteral("09:00"), QStringLiteral("17:00"), 0, today);           // ended today
    shiftSlot(QStringLiteral("A"), QStringLiteral("07:00"), QStringLiteral("15:00"));                    // second slot of A
    const qint64 late = shiftSlot(QStringLiteral("L"), QStringLiteral("12:00"), QStringLiteral("20:00"), 0, today.addDays(1));
    slot(QStringLiteral("C1"), QStringLiteral("08:00"), QStringLiteral("12:00"), 0);                      // no shift code
    const ShiftLegend l = legend();
    // A, L and N, in order of their codes. The ended B, the second slot of A and the slot without
    // a code give no rows.
    ASSERT_EQ(l.rows.size(), 3u);
    EXPECT_EQ(l.rows[0].code, QStringLiteral("A"));
    EXPECT_EQ(l.rows[0].start, QStringLiteral("08:00"));  // the first slot's times
    EXPECT_EQ(l.rows[0].colour, 255u);
    EXPECT_EQ(l.rows[1].code, QStringLiteral("L"));
    EXPECT_EQ(l.rows[1].slotId, late);
    EXPECT_EQ(l.rows[1].to, today.addDays(1));
    EXPECT_EQ(l.rows[2].colour, kShiftDefaultColour);  // N has no colour
    // The rest code has a tooltip although it is not a row of the legend.
    EXPECT_EQ(l.tooltip(QStringLiteral("01")), QStringLiteral("休息"));
    EXPECT_EQ(l.tooltip(QStringLiteral("A")), QStringLiteral("班A 08:00-16:00"));
    // A code without a current slot gives no tooltip at all, not an empty one.
    EXPECT_EQ(l.tooltip(QStringLiteral("B")), std::nullopt);
}

TEST_F(ShiftRulesTest, AddingAndEndingSlots)
{
    company();
    // Capacity 4 differs from the helper's default of 3, so the check below shows that the slot
    // took it from the shift.
    shift(QStringLiteral("B"), QStringLiteral("09:00:00"), QStringLiteral("17:00:00"), 0, 255, 4);
    const auto all = LoadCurrentShifts(db());
    EXPECT_EQ(AddShiftSlots(db(), everyDepartment(), QStringLiteral("C1"), all, today), 1);  // A and N are listed
    // The return value is the number of slots added. On the second call all three shifts are
    // listed already, so it is 0.
    EXPECT_EQ(AddShiftSlots(db(), everyDepartment(), QStringLiteral("C1"), all, today), 0);
    // The new slot copies capacity and day offset from the shift and stores the time without
    // seconds.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组时间段设置 WHERE 班次代号 = 'B' AND 容量 = 4 AND 间隔天数 = 0 "
                                   "AND 上班时间 = '09:00'")),
              1);
    EXPECT_EQ(messageOf([&] { AddShiftSlots(db(), everyDepartment(), QString(), all, today); }),
              QStringLiteral("尚未设置班组类别，请设置！"));
    EXPECT_EQ(messageOf([&] { AddShiftSlots(db(), SchedulingScope(), QStringLiteral("C1"), all, today); }),
              QStringLiteral("您不是考勤人员，不能处理考勤事务。"));

    // The legend is a temporary, so the pointer from find is used within the same statement and
    // only the id is kept.
    const qint64 b = legend().find(QStringLiteral("B"))->slotId;
    EndLegendSlot(db(), everyDepartment(), QStringLiteral("C1"), b, today);
    // Ended today, the slot is gone from today's legend at once.
    EXPECT_EQ(legend().find(QStringLiteral("B")), nullptr);
    // A second end is refused, so an end date once set is not overwritten.
    EXPECT_EQ(messageOf([&] { EndLegendSlot(db(), everyDepartment(), QStringLiteral("C1"), b, today); }),
              QStringLiteral("该时间段已经终止！"));
}

// Two workstations adding the same shift to a legend at once: one slot stands, the other adds none.
TEST_F(ShiftRulesTest, AShiftAddedToALegendTwiceAtOnceStandsOnce)
{
    // The skip leaves the test before anything is set up on the other engine.
    if (db().engine() != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "the race needs two server connections";
    company();
    shift(QStringLiteral("B"), QStringLiteral("09:00:00"), QStringLiteral("17:00:00"));
    const auto all = LoadCurrentShifts(db());
    // Whether the two calls really overlap is up to timing, so the race is repeated.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Removes the slot won in the round before. Otherwise neither side would have anything to
        // add.
        db().exec(QStringLiteral("DELETE FROM 班组时间段设置 WHERE 班次代号 = 'B'"));
        // Each workstation writes only its own element, so the two need no lock between them.
        std::array<int, 2> added{};
        const auto refusals = onTwoWorkstations([&](Database& on, int ws) {
            added[static_cast<size_t>(ws)] = AddShiftSlots(on, everyDepartment(), QStringLiteral("C1"), all, today);
        });
        // The side that comes second must not fail; it finds the shift listed and adds 0. The sum
        // of 1 below holds whichever side wins.
        EXPECT_EQ(refusals[0] + refusals[1], QString());
        EXPECT_EQ(added[0] + added[1], 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组时间段设置 WHERE 班次代号 = 'B'")), 1);
    }
}

TEST_F(ShiftRulesTest, EmployeesOfDepartmentOncePerEmployee)
{
    db().exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES ('01', '普通'), ('02', '管理')"));
    for (const char* p : {"P2", "P3", "P4", "P5"})
        post(QString::fromUtf8(p), QStringLiteral("D1"));
    // Moves P5 to the second post category, so that its holder appears only when that category is
    // asked for.
    db().exec(QStringLiteral("UPDATE 岗位信息new SET 岗位类别代号 = '02' WHERE 岗位代号 = 'P5'"));
    for (const char* e : {"100", "9", "10", "11", "12"})
        employee(QString::fromUtf8(e));
    hold(QStringLiteral("100"), QStringLiteral("P1"));
    hold(QStringLiteral("9"), QStringLiteral("P2"));
    hold(QStringLiteral("10"), QStringLiteral("P3"));
    hold(QStringLiteral("100"), QStringLiteral("P4"), false);  // two posts, listed once
    hold(QStringLiteral("12"), QStringLiteral("P5"));           // other category
    // Employee 10 is left out because a leaving date is set, even though it lies five days after
    // today.
    db().exec(QStringLiteral("UPDATE 岗位员工new SET 离岗日期 = ? WHERE 员工代号 = '10'"), {today.addDays(5)});
    std::vector<CodeName> got = EmployeesOfDepartment(db(), QStringLiteral("D1"), {QStringLiteral("01")});
    QStringList numbers;
    for (const CodeName& e : got)
        numbers << e.code;
    // 9 comes before 100, which sorting as text would reverse. 11 holds no post and 12 is in the
    // other category.
    EXPECT_EQ(numbers, codes("9,100"));
    // No ticked category means no employees, not all of them.
    EXPECT_TRUE(EmployeesOfDepartment(db(), QStringLiteral("D1"), {}).empty());
    // The second category adds 12 to the two found before.
    EXPECT_EQ(EmployeesOfDepartment(db(), QStringLiteral("D1"), {QStringLiteral("01"), QStringLiteral("02")}).size(), 3u);
}

TEST_F(ShiftRulesTest, DepartmentMonthShowsOneLinePerEmployee)
{
    company();
    post(QStringLiteral("P3"), QStringLiteral("D1"));
    hold(QStringLiteral("E1"), QStringLiteral("P3"), false);  // second post: still one line
    dept(QStringLiteral("D2"));
    post(QStringLiteral("P9"), QStringLiteral("D2"));
    employee(QStringLiteral("E9"));
    hold(QStringLiteral("E9"), QStringLiteral("P9"));
    employee(QStringLiteral("E5"));
    post(QStringLiteral("P5"), QStringLiteral("D1"));
    hold(QStringLiteral("E5"), QStringLiteral("P5"));
    // E5 left on 20 April, before the month shown begins, and so gets no line.
    db().exec(QStringLiteral("UPDATE 岗位员工new SET 离岗日期 = ? WHERE 员工代号 = 'E5'"), {QDate(2024, 4, 20)});
    SaveShiftRule(db(), everyDepartment(), QStringLiteral("D1"), {QStringLiteral("E1")}, {}, QStringLiteral("01,A"),
                  QStringLiteral("T001"), today);
    // E1 works the even days of May (rest days have no row); E2 has one coded day and one without a code.
    ScheduleSave may = june(LayRule(codes("01,A"), 31), {QStringLiteral("E1")});
    // june() supplies the department, category and line; only the range is moved to May, which the
    // 31 codes fit.
    may.first = QDate(2024, 5, 1);
    may.last = QDate(2024, 5, 31);
    SaveScheduleRange(db(), everyDepartment(), legend(), may);
    // This row has times but no shift code. It must show as an empty day and not as a rest day.
    scheduleRow(QStringLiteral("E2"), QStringLiteral("20240503"));
    db().exec(QStringLiteral("INSERT INTO 员工工作时间表 (工号, 日期, 班次代号) VALUES ('E2', '20240501', 'N')"));

    const std::vector<MonthLine> lines = DepartmentMonth(db(), QStringLiteral("D1"), 2024, 5);
    // E1 and E2 only: E9 belongs to another department and E5 has left.
    ASSERT_EQ(lines.size(), 2u);
    const MonthLine& e1 = lines[0];
    EXPECT_EQ(e1.staffNo, QStringLiteral("E1"));
    EXPECT_EQ(e1.rule, QStringLiteral("01,A"));
    ASSERT_EQ(e1.days.size(), 31);
    // Days 1 and 3 have no row and are shown as 01, because E1 has a live rule. Without that, rest
    // and unplanned days would look alike.
    EXPECT_EQ(e1.days.mid(0, 3), codes("01,A,01"));
    EXPECT_EQ(e1.days[30], QStringLiteral("01"));
    const MonthLine& e2 = lines[1];
    EXPECT_TRUE(e2.rule.isEmpty());
    EXPECT_EQ(e2.days[0], QStringLiteral("N"));
    EXPECT_EQ(e2.days[1], QString());  // no row, no rule
    EXPECT_EQ(e2.days[2], QString());  // a working row without a code

    // A month that ends on a rest day still carries.
    EXPECT_EQ(CarryRule(e1.days, e1.rule.split(u','), 3), codes("A,01,A"));
    // The single employee's reading fills the days without a row with 01 as well, and returns as
    // many days as asked for.
    EXPECT_EQ(EmployeeMonthCodes(db(), QStringLiteral("E1"), QDate(2024, 5, 1), 3, true), codes("01,A,01"));
}

TEST_F(ShiftRulesTest, SaveReplacesTheRangeWithoutRestRows)
{
    company();
    scheduleRow(QStringLiteral("E1"), QStringLiteral("20240601"));              // a rest day now: goes
    scheduleRow(QStringLiteral("E1"), QStringLiteral("20240701"), {}, 1);       // approved, outside the range
    scheduleRow(QStringLiteral("E2"), QStringLiteral("20240531"));
    // Three codes over 30 days make ten rounds: 10 rest days and 20 working days.
    QStringList days = LayRule(codes("01,A,N"), 30);
    SaveScheduleRange(db(), everyDepartment(), legend(), june(days));
    // 20 new rows and the one on 1 July. That row is approved, but it lies outside the range and
    // so neither blocks the save nor is removed.
    EXPECT_EQ(rowsOf(QStringLiteral("E1")), 20 + 1);
    EXPECT_EQ(rowsOf(QStringLiteral("E2")), 20 + 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 日期 = '20240601'")), 0);
    // 3 June is the third day of the cycle, N. Its end is stored with the date of the following
    // day.
    const auto night = db().row(QStringLiteral("SELECT * FROM 员工工作时间表 WHERE 工号 = 'E1' AND 日期 = '20240603'"));
    ASSERT_TRUE(night);
    EXPECT_EQ(night->text(u"班次代号"), QStringLiteral("N"));
    EXPECT_EQ(night->text(u"班组类别编号"), QStringLiteral("C1"));
    EXPECT_EQ(night->text(u"上班时间"), QStringLiteral("20240603 22:00"));
    EXPECT_EQ(night->text(u"下班时间"), QStringLiteral("20240604 06:00"));
    EXPECT_EQ(text(QStringLiteral("SELECT 下班时间 FROM 员工工作时间表 WHERE 工号 = 'E2' AND 日期 = '20240630'")),
              QStringLiteral("20240701 06:00"));

    // All rest: the range is emptied.
    SaveScheduleRange(db(), everyDepartment(), legend(), june(QStringList(30, QStringLiteral("01")), {QStringLiteral("E2")}));
    // Only the row of 31 May is left, because it lies before the range.
    EXPECT_EQ(rowsOf(QStringLiteral("E2")), 1);
}

// More employees than one bound list holds: the approval check and the delete still read and remove the
// last one's days, in as many statements as for one employee.
TEST_F(ShiftRulesTest, ARangeOfHundredsOfEmployeesTakesAsManyStatementsAsARangeOfOne)
{
    company();
    const QStringList many = hireMany(501);
    const QStringList days = LayRule(codes("A,N,01"), 30);
    const auto statementsOf = [&](const QStringList& staff) { return statementsOfSave(days, staff); };
    // The approved row belongs to the last of 501 employees, so a check that read only the first
    // part of the list would miss it. The rule has a rest day there, yet the save must still be
    // refused.
    const qint64 approved = scheduleRow(QStringLiteral("M501"), QStringLiteral("20240630"), {}, 1);
    EXPECT_EQ(messageOf([&] { statementsOf(many); }), ApprovedDayMessage(QStringLiteral("员工M501")));
    // Clears the approval but keeps the row, so the next save has to delete it.
    db().exec(QStringLiteral("UPDATE 员工工作时间表 SET 审批 = 0 WHERE ID = ?"), {approved});
    scheduleRow(QStringLiteral("M501"), QStringLiteral("20240603"));  // a rest day of the rule: goes
    // Measured on E1, who has no earlier rows in the range, while M501 has two to be deleted. The
    // number of statements must not depend on that.
    const qint64 one = statementsOf({QStringLiteral("E1")});
    EXPECT_EQ(statementsOf(many), one);
    // Each of the 501 has 20 working days. The old row of 30 June, a rest day, would make the
    // count one too high if it had stayed.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 LIKE 'M%'")), 501 * 20);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 = 'M501' AND 日期 = '20240603'")), 0);
}

TEST_F(ShiftRulesTest, ARangeOfManyEmployeesTakesAsManyStatementsAsARangeOfOne)
{
    company();
    const QStringList many = hireMany(12);
    const QStringList days = LayRule(codes("A,N,01"), 30);
    const auto statementsOf = [&](const QStringList& staff) { return statementsOfSave(days, staff); };
    // Both the single employee and one of the twelve have an old row on a working day, so the
    // delete has something to do in both measurements.
    scheduleRow(QStringLiteral("E1"), QStringLiteral("20240602"));
    scheduleRow(QStringLiteral("M3"), QStringLiteral("20240602"));
    const qint64 one = statementsOf({QStringLiteral("E1")});
    EXPECT_EQ(statementsOf(many), one);
    // M3's old row of 2 June is replaced, not added to; otherwise the count would be 241.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 LIKE 'M%'")), 12 * 20);
}

TEST_F(ShiftRulesTest, RefusedSavesChangeNothing)
{
    company();
    scheduleRow(QStringLiteral("E1"), QStringLiteral("20240605"));
    scheduleRow(QStringLiteral("E2"), QStringLiteral("20240610"), {}, 1);
    const QStringList days = LayRule(codes("A"), 30);
    // One approved day of E2 refuses the lines of all employees. The check can be asked alone, and
    // the save throws the same text.
    EXPECT_EQ(ApprovedDayRefusal(db(), june(days)), QStringLiteral("员工[员工E2]在该时间已经提交了考勤表，无法保存排班数据！"));
    EXPECT_EQ(messageOf([&] { SaveScheduleRange(db(), everyDepartment(), legend(), june(days)); }),
              QStringLiteral("员工[员工E2]在该时间已经提交了考勤表，无法保存排班数据！"));

    QStringList unknown = days;
    // Index 10 is 11 June. The legend has no shift Q, so there would be no times to store for that
    // day.
    unknown[10] = QStringLiteral("Q");
    QStringList blank = days;
    // The gap is on the last day, so all the codes must be checked before anything is written.
    blank[29] = QString();
    // The remaining saves leave E2 out, whose approved day could otherwise be the reason for the
    // refusal.
    const auto e1 = QStringList{QStringLiteral("E1")};
    EXPECT_EQ(messageOf([&] { SaveScheduleRange(db(), everyDepartment(), legend(), june(unknown, e1)); }),
              QStringLiteral("班次[Q]不在当前班组类别的班次中，无法保存排班数据！"));
    EXPECT_EQ(messageOf([&] { SaveScheduleRange(db(), everyDepartment(), legend(), june(blank, e1)); }),
              QStringLiteral("班次不能为空，请设置班次！"));
    EXPECT_EQ(messageOf([&] { SaveScheduleRange(db(), SchedulingScope(), legend(), june(days, e1)); }),
              QStringLiteral("您不是考勤人员，不能处理考勤事务。"));
    // E7 is an employee but holds no post, so he does not work in D1.
    employee(QStringLiteral("E7"));
    EXPECT_EQ(messageOf([&] { SaveScheduleRange(db(), everyDepartment(), legend(), june(days, {QStringLiteral("E7")})); }),
              QStringLiteral("员工[员工E7]不在该部门任职，无法保存排班数据！"));
    // E1's row of 5 June outlived all the refusals. Had a save deleted the range before its
    // checks, this would be 0.
    EXPECT_EQ(rowsOf(QStringLiteral("E1")), 1);
    EXPECT_EQ(rowsOf(QStringLiteral("E2")), 1);
}

} // namespace
