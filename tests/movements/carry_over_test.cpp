// The carry-over's month rules and its procedures on the attendance and payroll rows.
#include "movement_fixture.h"

#include "movements/CarryOver.h"
#include "payroll/RosterRowColumns.h"
#include "platform/GuardedWrites.h"
#include "platform/SchemaLoader.h"
#include "support/SqlNames.h"

namespace {

// One row of the rule table. For the day d, a1 and a2 are the attendance end and start, p1 and p2
// the pay end and start. The flag says that pay already ended within d's month and reaches only
// the pay rules; the box is the tick that moves a change to the month's end.
struct RuleCase {
    const char* what;
    QDate d;
    bool flag;
    bool box;
    QDate a1, a2, p1, p2;
};

// Day-exact dates: attendance ends the day before the new row starts, pay ends on a month's last day and
// starts on a 1st, so no day is on two sheets or none and no month is paid twice or not at all.
TEST(CarryOverRulesTest, DatesFollowTheFourRules)
{
    // A ticked box gives attendance the month's last day and the next 1st, otherwise the day
    // before d and d itself. Pay ends on d's month end only if the box is ticked and the flag is
    // not set, else on the previous month's end; it starts next month if either is set, else on
    // the 1st of d's month. So 2022-01-17 with the flag alone gives 2021-12-31 and 2022-02-01, and
    // the gap is the month for which pay already ended.
    const RuleCase cases[] = {
        {"boxes unticked, mid-month", QDate(2022, 1, 17), false, false, QDate(2022, 1, 16), QDate(2022, 1, 17),
         QDate(2021, 12, 31), QDate(2022, 1, 1)},
        {"boxes ticked, mid-month", QDate(2022, 1, 17), false, true, QDate(2022, 1, 31), QDate(2022, 2, 1),
         QDate(2022, 1, 31), QDate(2022, 2, 1)},
        {"boxes ticked, pay already ended this month", QDate(2022, 1, 17), true, true, QDate(2022, 1, 31),
         QDate(2022, 2, 1), QDate(2021, 12, 31), QDate(2022, 2, 1)},
        {"boxes unticked, pay already ended this month", QDate(2022, 1, 17), true, false, QDate(2022, 1, 16),
         QDate(2022, 1, 17), QDate(2021, 12, 31), QDate(2022, 2, 1)},
        {"on the 1st, unticked", QDate(2022, 3, 1), false, false, QDate(2022, 2, 28), QDate(2022, 3, 1),
         QDate(2022, 2, 28), QDate(2022, 3, 1)},
        {"on the last day, ticked", QDate(2022, 1, 31), false, true, QDate(2022, 1, 31), QDate(2022, 2, 1),
         QDate(2022, 1, 31), QDate(2022, 2, 1)},
        {"leap year", QDate(2024, 2, 15), false, true, QDate(2024, 2, 29), QDate(2024, 3, 1), QDate(2024, 2, 29),
         QDate(2024, 3, 1)},
        {"over the year's end, unticked", QDate(2023, 12, 10), false, false, QDate(2023, 12, 9), QDate(2023, 12, 10),
         QDate(2023, 11, 30), QDate(2023, 12, 1)},
        {"over the year's end, ticked", QDate(2023, 12, 10), false, true, QDate(2023, 12, 31), QDate(2024, 1, 1),
         QDate(2023, 12, 31), QDate(2024, 1, 1)},
    };
    // The checks are EXPECTs, so a wrong date does not hide the cases after it, and the label
    // names the case that failed.
    for (const RuleCase& c : cases) {
        EXPECT_EQ(RuleA1(c.d, c.box), c.a1) << c.what;
        EXPECT_EQ(RuleA2(c.d, c.box), c.a2) << c.what;
        EXPECT_EQ(RuleP1(c.d, c.flag, c.box), c.p1) << c.what;
        EXPECT_EQ(RuleP2(c.d, c.flag, c.box), c.p2) << c.what;
    }
}

class CarryOverTest : public MovementFixture {
protected:
    // The two booleans are easy to swap: the first is the attendance box, the second the pay box.
    // The attendance procedures follow the first and the pay procedures the second, so a test can
    // set the other one to the opposite value to show that it has no effect.
    CarryOverContext context(QDate d, bool attend, bool pay, CarryOverRules rules = PostingRules()) const
    {
        // Filled by position, so the order here must stay that of the struct's members.
        return CarryOverContext{QStringLiteral("1001"), QStringLiteral("01"), d, attend, pay, rules, {}};
    }
};

TEST_F(CarryOverTest, MonthFlagsAreDateRanges)
{
    // This end is the last day of a leap February and the pay row's below is the 1st of a month,
    // so a range that is one day short at either edge fails.
    db().exec("INSERT INTO 员工考勤部门设置 (考勤ID, 岗位编号, 员工编号, 设置日期, 终止日期) VALUES (11, 'PX', '1001', '2020-01-01', '2024-02-29')");
    db().exec("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期, 终止日期, 工资结构) "
              "VALUES ('T1', '0102', 'PX', '1001', '2020-01-01', '2024-03-01', 'S1 基本')");
    // The question covers the whole month of the date given: an end on 29 February is found from
    // the 1st as well as from the 29th, but not from 1 March.
    EXPECT_TRUE(是否有当月终止(db(), "1001", QDate(2024, 2, 1)));
    EXPECT_TRUE(是否有当月终止(db(), "1001", QDate(2024, 2, 29)));
    EXPECT_FALSE(是否有当月终止(db(), "1001", QDate(2024, 3, 1)));
    EXPECT_FALSE(是否有当月终止(db(), "2001", QDate(2024, 2, 1)));
    // For pay the structure has to match as well, so the same March end is found for S1 and not
    // for S2.
    EXPECT_TRUE(是否有当月终止福利待遇(db(), "1001", "S1 基本", QDate(2024, 3, 31)));
    EXPECT_FALSE(是否有当月终止福利待遇(db(), "1001", "S2 其他", QDate(2024, 3, 31)));
    EXPECT_FALSE(是否有当月终止福利待遇(db(), "1001", "S1 基本", QDate(2024, 2, 29)));
}

TEST_F(CarryOverTest, AttendanceMovesIntoTheLiveUnitWithItsFlags)
{
    {
        // The block ends the transaction before the rows are read. Without the commit the move
        // would be rolled back when t goes out of scope.
        Transaction t(db());
        考勤位置变更(db(), context(QDate(2024, 3, 15), true, true), "P3", "P1", "主要岗位");
        t.commit();
    }
    // Unit 12's live scope covers 销售部; the ended row of unit 13 does not count.
    EXPECT_EQ(attendanceRows("1001"), (QStringList{"P1:11:2021-01-01:2024-03-31", "P3:12:2024-04-01:"}));
    const auto moved = db().row("SELECT * FROM 员工考勤部门设置 WHERE 岗位编号 = 'P3'");
    // The flags come from the old row on P1, while the unit, the department and the post's
    // standing belong to the new place.
    EXPECT_EQ(moved->integer(u"常日班"), 1);
    EXPECT_EQ(moved->integer(u"综合工时"), 0);
    EXPECT_EQ(moved->number(u"工时标准"), 6.5) << "carried to the column's precision";
    EXPECT_EQ(moved->text(u"部门编号"), QStringLiteral("0103"));
    EXPECT_EQ(moved->text(u"岗位情况"), QStringLiteral("主要岗位"));

}

TEST_F(CarryOverTest, AnEndingEarlierInTheMonthChangesNoAttendanceDate)
{
    // A second move within one month: the row the first move started next month would end before it
    // starts (it holds no day) and goes; the first row keeps March to its end, so the new row starts after it.
    db().exec("INSERT INTO 员工考勤部门设置 (考勤ID, 岗位编号, 员工编号, 设置日期, 终止日期) VALUES (11, 'PX', '1001', '2020-01-01', '2024-03-01')");
    {
        Transaction t(db());
        // The PX row also ends in March, yet the dates are the plain ticked ones, 31 March and 1
        // April. An earlier ending in the month shifts pay dates only.
        考勤位置变更(db(), context(QDate(2024, 3, 15), true, true), "P3", "P1", "主要岗位");
        t.commit();
    }
    EXPECT_EQ(attendanceRows("1001"),
              (QStringList{"P1:11:2021-01-01:2024-03-31", "PX:11:2020-01-01:2024-03-01", "P3:12:2024-04-01:"}));
    {
        Transaction t(db());
        // Unticked, the rule alone would end the P3 row on 19 March, before its start on 1 April,
        // and start P4 on 20 March, inside the days P1 still holds. P4 therefore starts on 1
        // April.
        考勤位置变更(db(), context(QDate(2024, 3, 20), false, true), "P4", "P3", "主要岗位");
        t.commit();
    }
    // Skips the P1 and PX rows. Comparing the whole remainder also proves that the P3 row is gone.
    EXPECT_EQ(attendanceRows("1001").mid(2), (QStringList{"P4:12:2024-04-01:"}));
}

// Rows an earlier program left ending before they start go at the upgrade, with their pay items; a
// roster row a payslip line holds stays.
TEST_F(CarryOverTest, TheUpgradeRemovesRowsThatHoldNoDay)
{
    db().exec("INSERT INTO 员工考勤部门设置 (考勤ID, 岗位编号, 员工编号, 设置日期, 终止日期) VALUES (11, 'PX', '1001', '2024-07-01', '2024-05-31')");
    const QString roster = "INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期, 终止日期) "
                           "VALUES ('T1', '0102', 'PX', '1001', '2024-07-01', '2024-05-31')";
    // Two identical roster rows, so that the payslip line added below for the second is the one
    // thing that can make their fates differ.
    const qint64 dropped = db().insert(roster, {}, QStringLiteral("对应ID"));
    const qint64 held = db().insert(roster, {}, QStringLiteral("对应ID"));
    item(dropped, "1001", "001", 10, QVariant());
    item(held, "1001", "001", 10, QVariant());
    db().exec("INSERT INTO 工资单明细 (工资单编号, 对应ID, 员工编号) VALUES ('S1', ?, '1001')", {held});
    // The steps are picked by a part of their names. Renaming a step without changing these
    // fragments would leave it out of the run, and the counts below would fail.
    for (const QString& folder : {QStringLiteral("attendance"), QStringLiteral("payroll")})
        for (const SchemaLoader::Step& step : SchemaLoader::Steps(folder))
            if (step.name.contains(QStringLiteral("hold-no-day")) || step.name.contains(QStringLiteral("pay-no-day")))
                SchemaLoader::RunStep(db(), step, QDateTime(QDate(2024, 8, 1), QTime(9, 0)));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 设置日期 > 终止日期"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 对应ID = ?", {dropped}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇 WHERE 对应ID = ?", {dropped}), 0);
    // The held row still ends before it starts; it stays because the payslip line refers to it,
    // and its pay item stays with it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 对应ID = ?", {held}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇 WHERE 对应ID = ?", {held}), 1);
    // Guards against a step that empties the table, which would also satisfy the count of zero
    // above.
    EXPECT_GT(count("SELECT COUNT(*) FROM 员工考勤部门设置"), 0);
}

// 张三's day-shift row (常日班 1, 工时标准 6.5) moves to P3 of unit 12: asked about only where the other live
// members there (of P3, else of the unit) all hold other flags; hours compare exactly.
TEST_F(CarryOverTest, AMovedRowsFlagsAreComparedWithItsPostsThenItsUnitsMembers)
{
    // Another person's attendance row in unit 12. A null end makes it a live row.
    struct Member {
        const char* staffNo;
        const char* post;
        int dayShift;
        QVariant end;
        double hours = -1;  // -1: 6.5 on a day-shift row, else 0
    };
    // If asked is set, one finding is expected. unitWide then tells whether the comparison fell
    // back to the whole unit because nobody else live holds the post.
    struct Case {
        const char* what;
        std::vector<Member> others;
        bool asked;
        bool unitWide;
    };
    // The post's members decide before the unit's. A P3 member with the same flags settles it
    // although P4 differs, and a P3 member with other flags raises the question although P4
    // agrees. Without P3 members, one agreeing member of the unit is enough to drop it.
    const std::vector<Case> cases{
        {"nobody else", {}, false, false},
        {"the unit's members on the schedule", {{"3001", "P4", 0, {}}, {"3002", "PX", 0, {}}}, true, true},
        {"an ended member is not compared", {{"3001", "P4", 0, {}}, {"3002", "PX", 1, QDate(2024, 1, 31)}}, true, true},
        {"the unit's members differ", {{"3001", "P4", 0, {}}, {"3002", "PX", 1, {}}}, false, false},
        {"the post's member holds his flags", {{"3001", "P3", 1, {}}, {"3002", "P4", 0, {}}}, false, false},
        {"the post's member differs", {{"3001", "P3", 0, {}}, {"3002", "P4", 1, {}}}, true, false},
        {"the post's member differs in the hours' fraction", {{"3001", "P3", 1, {}, 6.4}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Never committed, so each case's members and move vanish at the end of the loop body.
        const Transaction t(db());
        const GuardedWrites fixtureRows(db());  // rows set up as the guarded writers leave them
        for (const Member& m : c.others)
            db().exec("INSERT INTO 员工考勤部门设置 (考勤ID, 岗位编号, 员工编号, 设置日期, 终止日期, 常日班, 综合工时, 工时标准) "
                      "VALUES (12, ?, ?, '2021-01-01', ?, ?, 0, ?)",
                      {m.post, m.staffNo, m.end, m.dayShift, m.hours >= 0 ? m.hours : m.dayShift ? 6.5 : 0});
        考勤位置变更(db(), context(QDate(2024, 3, 15), false, true), "P3", "P1", "主要岗位");
        const std::vector<FlagsAgainstPost> found = MovedFlagsAgainstPost(db(), "1001", {"P3"});
        // Has to stop the test on a mismatch, since found[0] is read below.
        ASSERT_EQ(found.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(found[0].unitWide, c.unitWide);
            // The moved row's own flags as carried from P1: 常日班 set, 综合工时 not set, 6.5 hours.
            EXPECT_EQ(found[0].copied, (WorkingTimeFlags{true, false, 6.5}));
            // Writes the members' flags onto the moved row. Asking again must then find nothing,
            // and the stored hours must equal the members', 6.4 in the last case.
            TakePostMembersFlags(db(), found[0]);
            EXPECT_TRUE(MovedFlagsAgainstPost(db(), "1001", {"P3"}).empty()) << "set as the members have them";
            EXPECT_EQ(value("SELECT 工时标准 FROM 员工考勤部门设置 WHERE ID = ?", {found[0].rowId}).toDouble(),
                      found[0].members.standardHours);
        }
        // Rolled back as the case ends: the next one starts from the fixture.
    }
}

TEST_F(CarryOverTest, LeavingRulesCopyOnlyTheDayShift)
{
    db().exec("INSERT INTO 员工考勤部门设置 (考勤ID, 岗位编号, 员工编号, 设置日期, 终止日期) VALUES (11, 'PX', '1001', '2020-01-01', '2024-03-01')");
    {
        Transaction t(db());
        // The same move and the same PX row as under the posting rules: the dates come out alike,
        // and the rules change only which flags are copied.
        考勤位置变更(db(), context(QDate(2024, 3, 15), true, true, LeavingRules()), "P3", "P1", "主要岗位");
        t.commit();
    }
    EXPECT_EQ(attendanceRows("1001"),
              (QStringList{"P1:11:2021-01-01:2024-03-31", "PX:11:2020-01-01:2024-03-01", "P3:12:2024-04-01:"}));
    const auto moved = db().row("SELECT * FROM 员工考勤部门设置 WHERE 岗位编号 = 'P3'");
    EXPECT_EQ(moved->integer(u"常日班"), 1);
    EXPECT_TRUE(moved->isNull(u"工时标准")) << "left to the table's default";
}

TEST_F(CarryOverTest, NoUnitEndsTheRowByRuleA1AndAddsNothing)
{
    {
        Transaction t(db());
        // P6 has no unit to move into. The old row still ends, unticked on 14 March, and no row is
        // added in its place.
        考勤位置变更(db(), context(QDate(2024, 3, 15), false, true), "P6", "P1", "主要岗位");
        t.commit();
    }
    EXPECT_EQ(attendanceRows("1001"), (QStringList{"P1:11:2021-01-01:2024-03-14"}));
    // Without an open row on the old post nothing is added for the new one.
    {
        Transaction t(db());
        // P1's row was ended by the first call, so this one finds nothing to move, even though P3
        // does have a unit.
        考勤位置变更(db(), context(QDate(2024, 3, 15), true, true), "P3", "P1", "主要岗位");
        t.commit();
    }
    EXPECT_EQ(attendanceRows("1001").size(), 1);
}

TEST_F(CarryOverTest, PayIsCarriedWithItsItemsInForce)
{
    // Stands for the new post's holding; the copied roster row must carry this number instead of
    // the old holding's.
    const qint64 newHolding = 9999;
    {
        Transaction t(db());
        // The pay box is unticked and no pay has ended in January, so pay ends on 2021-12-31 and
        // starts on 2022-01-01 although the day is the 31st. The ticked attendance box plays no
        // part.
        保留福利待遇(db(), context(QDate(2022, 1, 31), true, false), newHolding, mainHolding, "P3");
        t.commit();
    }
    EXPECT_EQ(rosterRows("1001"), (QStringList{"P1:T1:2021-01-01:2021-12-31", "P3:T1:2022-01-01:"}));
    const auto copy = db().row("SELECT * FROM 工资单类型对应员工 WHERE 岗位编号 = 'P3'");
    EXPECT_EQ(copy->integer(u"岗位员工ID"), newHolding);
    EXPECT_EQ(copy->text(u"部门编号"), QStringLiteral("0103"));
    EXPECT_EQ(copy->text(u"工资结构"), QStringLiteral("S1 基本"));
    EXPECT_EQ(copy->text(u"卡号"), QStringLiteral("6222"));
    EXPECT_EQ(copy->number(u"入卡金额"), 1500);
    EXPECT_EQ(copy->integer(u"计税"), 1);
    EXPECT_TRUE(copy->isNull(u"对方账号")) << "an empty text is copied as Null";
    // The copied items hang on the new roster row's own number, not on the old one's.
    const qint64 newId = copy->integer(u"对应ID");
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇 WHERE 对应ID = ? AND 终止日期 IS NULL", {newId}), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇 WHERE 对应ID = ? AND 项目编号 = '001' AND 金额 = 3000 "
                    "AND 公式 = '[001]*1' AND 执行年月 = '202101' AND 顺序 = 3",
                    {newId}),
              1);
    // Two open items on the old row and two on the copy. Ending the roster row does not end its
    // items.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇 WHERE 终止日期 IS NULL"), 4) << "the old items stay as they are";

}

// The copy on the new post keeps every column of the row but those it sets itself, whatever it holds: a
// column of the table missing from the roster row's column list fails here.
TEST_F(CarryOverTest, ACarriedRowKeepsEveryColumnOfTheRow)
{
    const auto carried = RosterCarriedColumns();
    // The list's own entry, so that the statements below name a column of the fixed list.
    const auto entryOf = [&](const QString& column) -> const RosterRowColumn* {
        for (const RosterRowColumn& c : carried)
            if (c.column == column)
                return &c;
        // The caller's assert turns this into a failure that names the column.
        return nullptr;
    };
    // Read from the database and not from the list, so a column added to the table alone is
    // noticed.
    const QStringList columns = db().columns("工资单类型对应员工");
    ASSERT_FALSE(columns.isEmpty());
    const qint64 old = value("SELECT 对应ID FROM 工资单类型对应员工 WHERE 岗位员工ID = ?", {mainHolding}).toLongLong();
    // Counts the columns that must be carried and also makes the filled-in values differ from each
    // other.
    int n = 0;
    for (const QString& column : columns) {
        // These are the columns the copy sets for its new place, so they cannot be compared with
        // the old row.
        if (RosterPlaceColumns().contains(column, Qt::CaseInsensitive))
            continue;
        const RosterRowColumn* entry = entryOf(column);
        ASSERT_TRUE(entry) << column.toStdString() << " is not in the roster row's column list";
        const RosterValue kind = entry->kind;
        ++n;
        const std::optional<SqlRow> heldRow = db().row(QStringLiteral("SELECT * FROM 工资单类型对应员工 WHERE 对应ID = ?"), {old});
        ASSERT_TRUE(heldRow);
        const QVariant held = heldRow->value(entry->column.toString());
        // Values the fixture already has are kept. Empty ones must be filled, because a Null on
        // both rows would look the same whether or not the column was copied.
        if (!held.isNull() && !held.toString().isEmpty())
            continue;
        // Apart from flags, each value is unique, so two columns swapped in the copy show up: the
        // fourth column gets 4.25 as an amount or 值4 as a text.
        const QVariant stored = kind == RosterValue::Flag ? QVariant(1) : kind == RosterValue::Amount ? QVariant(n + 0.25)
                                                                                                      : QVariant(QStringLiteral("值%1").arg(n));
        // A column name cannot be bound as a parameter, so it goes into the statement text through
        // KnownColumn; the value and the row number are bound.
        db().exec(QStringLiteral("UPDATE 工资单类型对应员工 SET %1 = ? WHERE 对应ID = ?")
                      .arg(KnownColumn(db(), QStringLiteral("工资单类型对应员工"), entry->column.toString())),
                  {stored, old});
    }
    // The loop proved that each carried table column is in the list; equal counts prove the
    // reverse.
    EXPECT_EQ(n, int(carried.size())) << "every column of the list is a column of the table";
    {
        Transaction t(db());
        保留福利待遇(db(), context(QDate(2022, 1, 31), true, false), 9999, mainHolding, "P3");
        t.commit();
    }
    const auto before = db().row("SELECT * FROM 工资单类型对应员工 WHERE 对应ID = ?", {old});
    const auto copy = db().row("SELECT * FROM 工资单类型对应员工 WHERE 岗位编号 = 'P3'");
    ASSERT_TRUE(before && copy);
    for (const RosterRowColumn& c : carried) {
        // Makes sure the filling above reached this column, otherwise the comparison below would
        // prove nothing.
        ASSERT_FALSE(before->isNull(c.column)) << c.Column().toStdString();
        if (c.kind == RosterValue::Text)
            EXPECT_EQ(copy->text(c.column), before->text(c.column)) << c.Column().toStdString();
        else
            EXPECT_EQ(copy->number(c.column), before->number(c.column)) << c.Column().toStdString();
    }
}

TEST_F(CarryOverTest, AStructureEndedThisMonthShiftsBothPayDates)
{
    // A row with the same structure as P1's, ended on 5 January, which sets the flag for the month
    // of the move.
    db().exec("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期, 终止日期, 工资结构) "
              "VALUES ('T1', '0102', 'PX', '1001', '2020-01-01', '2022-01-05', 'S1 基本')");
    {
        Transaction t(db());
        // The same call as in the plain carry, where the new row started on 2022-01-01. The
        // January ending moves that start to 2022-02-01; the old row's end stays 2021-12-31, as it
        // is with an unticked box.
        保留福利待遇(db(), context(QDate(2022, 1, 31), true, false), 9999, mainHolding, "P3");
        t.commit();
    }
    EXPECT_EQ(rosterRows("1001"),
              (QStringList{"P1:T1:2021-01-01:2021-12-31", "PX:T1:2020-01-01:2022-01-05", "P3:T1:2022-02-01:"}))
        << "whatever the pay box says";
}

TEST_F(CarryOverTest, RenewedPayOnlyEndsTheRosterRow)
{
    {
        Transaction t(db());
        // Takes no new holding or post, as no copy is made. With the pay box ticked the row ends
        // on 31 January, and both of its items stay open.
        终止原福利待遇(db(), context(QDate(2022, 1, 31), true, true), mainHolding);
        t.commit();
    }
    EXPECT_EQ(rosterRows("1001"), (QStringList{"P1:T1:2021-01-01:2022-01-31"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇 WHERE 终止日期 IS NULL"), 2);
}

TEST_F(CarryOverTest, WarningsComeBeforeAnythingEndsAndUnwarnedDropsAreRefused)
{
    const CarryOverContext c = context(QDate(2024, 3, 15), true, true);
    // The pay step finds its row by the holding and leaves the old post empty; the attendance step
    // works from the old and new posts and leaves the holding at 0. P6 gives both of them nowhere
    // to carry to.
    const std::vector<CarryOverStep> steps{
        CarryOverStep{CarryOverStep::Kind::CarryPay, mainHolding, 0, QString(), "P6", QString()},
        CarryOverStep{CarryOverStep::Kind::MoveAttendance, 0, 0, "P1", "P6", "主要岗位"},
    };
    const QStringList warnings = CarryOverWarnings(db(), c, steps);
    // Asserted because both entries are read by index; they come in the order of the steps.
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[0], QStringLiteral("未获得新岗位的岗位类别，不能保留原福利待遇"));
    EXPECT_TRUE(warnings[1].contains(QStringLiteral("考勤将终止")));
    {
        Transaction t(db());
        // The last argument says whether the warnings were accepted. Refusal is by exception, the
        // transaction is left uncommitted, and both old rows must still be open afterwards.
        EXPECT_THROW(RunCarryOver(db(), c, steps, 9999, false), AppError);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 终止日期 IS NULL"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 终止日期 IS NULL"), 1);
    {
        Transaction t(db());
        RunCarryOver(db(), c, steps, 9999, true);
        t.commit();
    }
    // No open row at all means that the old ones ended and that nothing was added on P6.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 终止日期 IS NULL"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 终止日期 IS NULL"), 0);
}

} // namespace
