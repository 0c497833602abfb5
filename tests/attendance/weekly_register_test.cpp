// The weekly register's logic: the week's members and entries, the month lock and the save of a day.
#include "capture_fixture.h"

#include "attendance/Punches.h"
#include "attendance/WeeklyRegister.h"
#include "support/ClosedSheetRows.h"

namespace {

// Gives each test a unit with three members, two of them in D1 and one in D2. A list asked for D1
// must therefore leave 000003 out, which is why the tests expect two members and not three.
class WeeklyRegisterTest : public CaptureTest {
protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        dept("D1", "一部");
        dept("D2", "二部");
        staff("000001", "甲");
        staff("000002", "乙");
        staff("000003", "丙");
        // P1 and P3 share category C1 but lie in different departments, so a choice by category
        // that forgot the department would return two people.
        post("P1", "D1", "000001", "C1");
        post("P2", "D1", "000002", "C2");
        post("P3", "D2", "000003", "C1");
        // K1 has no holder. It serves as the clerk's post, which the saves check through
        // ctx.clerkPostCode.
        post("K1", "D1", "");
        u = unit("A", "D1");
        clerk(u, "K1");
        member(u, "D1", "P1", "000001");
        member(u, "D1", "P2", "000002");
        member(u, "D2", "P3", "000003");
        // The context starts out valid, so a test that wants a refusal changes one field of a
        // copy. The operator 000009 is not one of the staff made above, so a stored operator can't
        // be mistaken for an employee.
        ctx.unitId = u;
        ctx.deptCode = QStringLiteral("D1");
        ctx.clerkDeptCode = QStringLiteral("D1");
        ctx.clerkPostCode = QStringLiteral("K1");
        ctx.operatorStaffNo = QStringLiteral("000009");
    }
    // The sheet's number is the month with 01 appended, 202501 giving 20250101, so a test can hold
    // one sheet per month. A null QVariant is stored as NULL, meaning undecided. The department is
    // fixed to D1.
    void sheet(const QString& ym, const QVariant& decided, const QVariant& passed)
    {
        db().exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤部门编号, 考勤年月, 审批日期, 审批通过, 流水号, 按小时) "
                                 "VALUES (?, ?, 'D1', ?, ?, ?, 1, 0)"),
                  {ym + QStringLiteral("01"), u, ym, decided, passed});
    }
    qint64 u = 0;
    RegisterSaveContext ctx;
    // Passed as the date of the save, so results don't hang on the machine's clock. The tests also
    // save 12 June, two days later, so a day ahead of it is accepted.
    const QDate today{2024, 6, 10};
};

TEST_F(WeeklyRegisterTest, ItemsAndWeeks)
{
    db().exec(QStringLiteral("INSERT INTO 考勤类别 (考勤类别编号, 类别) VALUES ('1', '假')"));
    // Item 03 names category 9, which has no row, and is expected to drop out. The five entries
    // are three that stand ahead of 01, then 01 and one more. 02 is inserted before 01 to show
    // that the list doesn't follow the order of insertion.
    db().exec(QStringLiteral("INSERT INTO 考勤项目 (考勤项目编号, 考勤项目, 考勤方式, 考勤类别) VALUES ('02', '病假', '天', '1'), "
                             "('01', '事假', '小时', '1'), ('03', '无类', '天', '9')"));
    const auto items = RegisterItems(db());
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].text(), QStringLiteral("-- 公休"));
    EXPECT_EQ(items[2].name, QStringLiteral("正常"));
    EXPECT_EQ(items[3].text(), QStringLiteral("01 事假"));
    EXPECT_EQ(items[3].unit, QStringLiteral("小时"));
    // 9 June 2024 is a Sunday, and the seven days up to Saturday the 15th must all lead back to
    // it. The index into a week's days is thus counted from Sunday.
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(WeekStartOf(QDate(2024, 6, 9).addDays(d)), QDate(2024, 6, 9));
    EXPECT_EQ(RegisterUnitOf(db(), "D1", "K1", today), u);
    // P1 is a member's post of the same unit but not its clerk's, so membership alone gives no
    // unit to register for.
    EXPECT_FALSE(RegisterUnitOf(db(), "D1", "P1", today));
}

TEST_F(WeeklyRegisterTest, ASaveReplacesHandEntriesOfTheDayAndLeavesPunchesAlone)
{
    const QDate day(2024, 6, 12);
    // One punch falls at exactly 00:00, so a save or a read that told punches by a time other than
    // midnight would lose it.
    db().exec(QStringLiteral("INSERT INTO 考勤机数据 (CodeNo, 时间) VALUES ('000001', ?), ('000001', ?)"),
              {QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(8, 0))});
    // Each row holds the staff number, the entries to store and the entries the screen had read.
    // The empty third list is right here, since nothing had been entered for the day. 000002 is
    // sent with no entries and must come back as 正常.
    SaveRegisterDay(db(), ctx, day,
                    {{"000001", {HandEntry{0, "01", "事假", 2.5, "看病|复查$"}, HandEntry{0, "", "公休", 1, ""}}, {}}, {"000002", {}, {}}},
                    today);
    auto week = LoadRegisterWeek(db(), u, "D1", WeekStartOf(day), 2024, 6);
    ASSERT_EQ(week.size(), 2u);
    EXPECT_EQ(week[0].staffNo, QStringLiteral("000001"));
    EXPECT_EQ(week[0].name, QStringLiteral("甲"));
    // Index 3 is Wednesday 12 June, three days after the week's Sunday.
    ASSERT_EQ(week[0].days[3].size(), 2u);
    // The | and $ in the note must come back as typed, not be taken for marks of the storage.
    EXPECT_EQ(week[0].days[3][0].note, QStringLiteral("看病|复查$"));
    EXPECT_DOUBLE_EQ(week[0].days[3][0].quantity, 2.5);
    // Qt treats a null and an empty QString as equal, so this holds whether the code comes back as
    // NULL or as an empty text.
    EXPECT_EQ(week[0].days[3][1].itemCode, QString());
    ASSERT_EQ(week[1].days[3].size(), 1u);
    EXPECT_EQ(week[1].days[3][0].itemName, QStringLiteral("正常"));
    EXPECT_EQ(ReadPunchesOf(db(), "000001", day, day).size(), 2u);  // both punches, midnight included

    // A day read before another workstation's save of it is refused, the other's entries kept.
    const std::vector<HandEntry> read = week[0].days[3];
    // The row claims that no entries had been read while two are stored, and this mismatch is what
    // brings the refusal.
    EXPECT_EQ(messageOf([&] { SaveRegisterDay(db(), ctx, day, {{"000001", {HandEntry{0, "03", "婚假", 1, ""}}, {}}}, today); }),
              kRegisterChangedMessage);
    // The same kind of save passes once it carries the two entries as loaded. They are replaced as
    // a whole, so one entry is left and not three.
    SaveRegisterDay(db(), ctx, day, {{"000001", {HandEntry{0, "02", "病假", 1, ""}}, read}}, today);
    week = LoadRegisterWeek(db(), u, "D1", WeekStartOf(day), 2024, 6);
    ASSERT_EQ(week[0].days[3].size(), 1u);
    EXPECT_EQ(week[0].days[3][0].itemName, QStringLiteral("病假"));
    // Hand entries share the table with the punches: two punches and the one new entry make three,
    // so both replaced entries are gone.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据 WHERE CodeNo = '000001'")), 3);
    // CZYDH takes the operator from the context, not the employee whose day it is.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CZYDH FROM 考勤机数据 WHERE 考勤项目名称 = '病假'")).toString(), QStringLiteral("000009"));
}

// A day of the register saved from a week read before another workstation's save of it is refused; of two
// saves at once one stands.
TEST_F(WeeklyRegisterTest, ADaySavedOverAnotherWorkstationsSaveIsRefused)
{
    const QDate day(2024, 6, 12);
    int openings = 0;
    // A case consists of a name, a function that opens the screen and returns the save with the
    // value each workstation would leave, a function that reads what is stored, and the message
    // expected of the refused save.
    expectSavesOverAnotherRefused({
        {"register day",
         [&] {
             // The employee is copied, because the vector returned by the load is gone at the end
             // of this statement and a reference into it would dangle.
             const RegisterEmployee shown = LoadRegisterWeek(db(), u, "D1", WeekStartOf(day), 2024, 6).front();
             const int n = ++openings;
             // Opening 1 gives 2 and 3, opening 2 gives 4 and 5. No two saves share a quantity, so
             // the stored one tells whose save stood.
             const auto quantity = [n](int ws) { return n * 2.0 + ws; };
             // The save runs after the opening function has returned, so it holds copies of its
             // locals and of the fixture's ctx and today. It must write through the connection it
             // is handed, which stands for the workstation, and not through db().
             return OpenedSave{[=, context = ctx, savedOn = today](Database& on, int ws) {
                                   const HandEntry entry{0, "01", QStringLiteral("事假"), quantity(ws), {}};
                                   SaveRegisterDay(on, context, day, {{shown.staffNo, {entry}, shown.days[3]}}, savedOn);
                               },
                               {QString::number(quantity(0)), QString::number(quantity(1))}};
         },
         [&] {
             const auto entries = LoadRegisterWeek(db(), u, "D1", WeekStartOf(day), 2024, 6).front().days[3];
             // Formatted the same way as the expected values above, since the two are compared as
             // text. A day without entries reads as an empty string.
             return entries.empty() ? QString() : QString::number(entries.front().quantity);
         },
         kRegisterChangedMessage},
    });
}

TEST_F(WeeklyRegisterTest, TheLockTakesTheDaysOwnMonthAndTheClerkIsCheckedAgain)
{
    sheet("202501", QVariant(), QVariant());                 // undecided January 2025
    sheet("202412", QDateTime(QDate(2025, 1, 5), QTime(9, 0)), 1);  // approved December 2024
    sheet("202411", QDateTime(QDate(2024, 12, 5), QTime(9, 0)), 0); // refused November 2024
    // An undecided and a refused sheet lock their month, an approved one does not. D2 stays open
    // in January because the lock is looked up by department as well as by unit.
    EXPECT_TRUE(RegisterMonthLocked(db(), u, "D1", 2025, 1));
    EXPECT_FALSE(RegisterMonthLocked(db(), u, "D1", 2024, 12));
    EXPECT_TRUE(RegisterMonthLocked(db(), u, "D1", 2024, 11));
    EXPECT_FALSE(RegisterMonthLocked(db(), u, "D2", 2025, 1));

    // A week across the year's turn: Tuesday 31 December saves, Wednesday 1 January does not.
    const std::vector<RegisterDayRow> rows{{"000001", {}, {}}};
    EXPECT_NO_THROW(SaveRegisterDay(db(), ctx, QDate(2024, 12, 31), rows, today));
    // Caught by hand because the text matters: any other AppError would satisfy EXPECT_THROW
    // without showing that the lock was the cause.
    try {
        SaveRegisterDay(db(), ctx, QDate(2025, 1, 1), rows, today);
        FAIL() << "saved into a locked month";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), kRegisterLockedMessage);
    }
    // P1 belongs to a member, not to the clerk. 30 December lies in the month that is open, so the
    // refusal can't come from the lock.
    RegisterSaveContext notClerk = ctx;
    notClerk.clerkPostCode = QStringLiteral("P1");
    EXPECT_THROW(SaveRegisterDay(db(), notClerk, QDate(2024, 12, 30), rows, today), AppError);
    // The one row is from 31 December: a day saved with an empty list still stores an entry, and
    // the two refused saves left nothing behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据")), 1);
}

// Hand entries are the day's attendance: a save that changes 甲's entries of 12 June goes on while unit K2's
// sheet holding that day is open and is refused, his entries as they were, while that sheet is submitted or
// approved, whichever of his lines there counts the day. A save of the column that leaves his day as it
// was (乙 changed beside him) goes on whatever that sheet's state.
TEST_F(WeeklyRegisterTest, ASaveChangingADayAClosedSheetCountsIsRefused)
{
    const QDate day(2024, 6, 12);
    // Reads the table anew on each call, so the saves below pass what is stored at that moment as
    // the entries read and are not refused as out of date.
    const auto entriesOf = [&](const char* staffNo) { return ReadHandEntriesOf(db(), QString::fromLatin1(staffNo), day); };
    double quantity = 0;
    // Each call raises the shared quantity, so an entry differs from those stored before it and
    // the save does change the day. The counter also rises when the save is then refused.
    const auto entry = [&] { return HandEntry{0, "01", QStringLiteral("事假"), ++quantity, {}}; };
    // The saves capture by reference and run later inside the loops, so their entries are read and
    // built anew for each state of the sheet.
    const struct {
        const char* what;
        bool changesHisDay;
        std::function<void()> save;
    } saves[] = {
        {"his entries changed", true, [&] { SaveRegisterDay(db(), ctx, day, {{"000001", {entry()}, entriesOf("000001")}}, today); }},
        {"his day left as it was", false,
         [&] {
             SaveRegisterDay(db(), ctx, day,
                             {{"000001", entriesOf("000001"), entriesOf("000001")}, {"000002", {entry()}, entriesOf("000002")}}, today);
         }},
    };
    const qint64 k2 = ClosedSheetRows::InsertUnit(db());
    const QString number = QStringLiteral("KQ990001");
    for (const ClosedSheetRows::Holder& holder : ClosedSheetRows::Holders()) {
        SCOPED_TRACE(holder.name);
        ClosedSheetRows::InsertSheetCounting(db(), number, k2, QStringLiteral("202406"), QStringLiteral("000001"), holder,
                                             QDate(2024, 6, 1), QDate(2024, 6, 30));
        for (const ClosedSheetRows::State& state : ClosedSheetRows::States()) {
            SCOPED_TRACE(state.name);
            ClosedSheetRows::SetState(db(), number, state, today);
            for (const auto& s : saves) {
                // Both conditions are needed: an open sheet stops nothing, and a closed one lets
                // through a column in which his day is unchanged.
                const bool refused = state.closed && s.changesHisDay;
                // Copied before the save, to be compared with what is stored after it.
                const auto his = entriesOf("000001");
                // messageOf gives an empty string when the save goes through, so one comparison
                // covers both outcomes.
                EXPECT_EQ(messageOf(s.save), refused ? ClosedSheetRows::ClosedDayRefusal(QStringLiteral("000001 甲"), day,
                                                                                         QStringLiteral("KQ990001（二组 202406）"))
                                                     : QString())
                    << s.what;
                if (refused || !s.changesHisDay) {
                    // The sizes must agree before the loop indexes both lists, so a mismatch ends
                    // the test here.
                    ASSERT_EQ(entriesOf("000001").size(), his.size()) << s.what;
                    for (size_t i = 0; i < his.size(); ++i)
                        EXPECT_DOUBLE_EQ(entriesOf("000001")[i].quantity, his[i].quantity) << s.what;
                } else {
                    ASSERT_EQ(entriesOf("000001").size(), 1u) << s.what;
                    // The counter still holds the amount of the save just made, since the next
                    // entry is built in the next round.
                    EXPECT_DOUBLE_EQ(entriesOf("000001").front().quantity, quantity) << s.what;
                }
            }
        }
        // The next holder's sheet is inserted under the same number, so this one has to go first.
        ClosedSheetRows::RemoveSheet(db(), number, k2);
    }
}

TEST_F(WeeklyRegisterTest, UniformSettingLists)
{
    db().exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES ('C1', '一类'), ('C2', '二类')"));
    const auto cats = DepartmentPostCategories(db(), "D1");
    ASSERT_EQ(cats.size(), 2u);
    // 000003 also holds a C1 post, but in D2, so one member is left. With C2 added, 000002 joins.
    const auto c1 = MembersOfPostCategories(db(), u, "D1", {QStringLiteral("C1")}, today);
    ASSERT_EQ(c1.size(), 1u);
    EXPECT_EQ(c1[0].name, QStringLiteral("甲"));
    EXPECT_EQ(MembersOfPostCategories(db(), u, "D1", {QStringLiteral("C1"), QStringLiteral("C2")}, today).size(), 2u);

    db().exec(QStringLiteral("INSERT INTO 班组类别 (班组类别编号, 班组类别名称, 部门编号) VALUES ('T', '一班组', 'D1')"));
    const qint64 team = db().insert(QStringLiteral("INSERT INTO 班组设置 (班组编号, 班组名称, 班组类别编号, 工作时间长度, 人数, 起始日期) "
                                                   "VALUES ('01', '早班', 'T', 8, 5, ?)"),
                                    {QDate(2020, 1, 1)});
    // The membership began before today and has no end date, so it is in force on the day asked
    // about.
    db().exec(QStringLiteral("INSERT INTO 班组人员设置 (班组ID, 工号, 岗位编号, 起始日期) VALUES (?, '000002', 'P2', ?)"),
              {team, QDate(2024, 1, 1)});
    // Teams come grouped by their category: one entry for T, which holds the one team.
    const auto teams = DepartmentTeams(db(), "D1");
    ASSERT_EQ(teams.size(), 1u);
    ASSERT_EQ(teams[0].teams.size(), 1u);
    const auto inTeam = TeamMembersOn(db(), u, "D1", team, today);
    ASSERT_EQ(inTeam.size(), 1u);
    EXPECT_EQ(inTeam[0].staffNo, QStringLiteral("000002"));
    // Of the two D1 members 000002 is in the team, which leaves 000001. 000003 has no team either
    // but belongs to D2.
    const auto loose = MembersWithoutTeam(db(), u, "D1", today);
    ASSERT_EQ(loose.size(), 1u);
    EXPECT_EQ(loose[0].staffNo, QStringLiteral("000001"));
}

} // namespace
