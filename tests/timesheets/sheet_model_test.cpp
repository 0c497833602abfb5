/*
 * Tests the sheet model against database rows for March 2024. The calculation cases build a sheet
 * with sheetOf, load its calendar or items, and then fill the month records or recompute line
 * quantities from the stored day items. Loading comes first because the later steps work on what
 * it put into the sheet. The last two cases check RequireSheetWritable, which must refuse by sheet
 * state, stored submission date and clerk, using the arguments it is given.
 */
#include "matching_fixture.h"

#include "platform/AppError.h"
#include "platform/GuardedWrites.h"

namespace {

class SheetModelTest : public MatchingTest {};

TEST_F(SheetModelTest, MonthRecordsComeFromTheScheduleOrTheDayShiftHours)
{
    db().exec(QStringLiteral("INSERT INTO 年度假期设置 (年月, 日期, 类型) VALUES (202403, 2, '双休日'), (202403, 8, '国定假日')"));
    db().exec(QStringLiteral("INSERT INTO 常日班上下班时间设置 (上班时间, 下班时间) VALUES ('08:30:00', '17:30:00')"));
    // The end time is earlier than the start, so the expected end below falls on 6 March. Of the
    // two March shifts, this one is expected to have hasShift set and the one on 8 March is not.
    shift(QStringLiteral("A"), QDate(2024, 3, 5), QStringLiteral("20:00"), QStringLiteral("08:00"), 1);
    shift(QStringLiteral("A"), QDate(2024, 3, 8), QStringLiteral("08:00"), QStringLiteral("16:00"));
    // A rest row and a row outside the period are not read.
    db().exec(QStringLiteral("INSERT INTO 员工工作时间表 (工号, 日期, 休假) VALUES ('A', '20240306', 1)"));
    shift(QStringLiteral("A"), QDate(2024, 4, 1), QStringLiteral("08:00"), QStringLiteral("16:00"));

    AttendanceSheet s = sheetOf({QStringLiteral("A"), QStringLiteral("F")});
    s.unitId = unit();
    // F has no schedule rows, so the times expected on this line can come only from the 08:30 to
    // 17:30 day-shift setting.
    s.lines[1].fixedHours = true;
    LoadSheetCalendar(db(), s);
    // A wrong day count stops the test here, before the day records are indexed.
    ASSERT_EQ(s.dayCount(), 31);
    InitMonthRecords(db(), s);

    // Days are indexed from zero: a[4] is 5 March and a[7] is 8 March.
    const auto& a = s.lines[0].days;
    EXPECT_EQ(a[4].scheduledStart, QDateTime(QDate(2024, 3, 5), QTime(20, 0)));
    EXPECT_EQ(a[4].scheduledEnd, QDateTime(QDate(2024, 3, 6), QTime(8, 0)));
    EXPECT_TRUE(a[4].nightShift);
    EXPECT_TRUE(a[4].hasShift);
    EXPECT_FALSE(a[5].scheduled());
    EXPECT_EQ(a[1].holidayKind, kOtherHolidayDay);
    EXPECT_EQ(a[7].holidayKind, kPublicHolidayDay);
    EXPECT_TRUE(a[7].scheduled()) << "a shift on a public holiday stays";
    EXPECT_FALSE(a[7].hasShift);

    const auto& f = s.lines[1].days;
    // 3 March 2024 is a Sunday without a holiday row, and it still gets hours. Days off follow the
    // holiday table, not the weekday.
    EXPECT_EQ(f[2].scheduledStart, QDateTime(QDate(2024, 3, 3), QTime(8, 30)));
    EXPECT_EQ(f[2].scheduledEnd, QDateTime(QDate(2024, 3, 3), QTime(17, 30)));
    EXPECT_FALSE(f[1].scheduled()) << "holidays have no day-shift hours";
    EXPECT_FALSE(f[7].scheduled());
    EXPECT_EQ(f[7].holidayKind, kPublicHolidayDay);
}

TEST_F(SheetModelTest, LineQuantitiesSumTheDayItemsOfThePeriod)
{
    db().exec(QStringLiteral("INSERT INTO 考勤类别 (考勤类别编号, 类别, 扣减, 调休单) VALUES ('C1', '请假', 1, 0), ('C2', '其他', 0, 0)"));
    db().exec(QStringLiteral("INSERT INTO 考勤项目 (考勤项目编号, 考勤项目, 考勤方式, 考勤类别) VALUES "
                             "('SJ', '事假', '小时', 'C1'), ('BJ', '病假', '半天', 'C1'), ('CD', '迟到', '次数', 'C2')"));
    AttendanceSheet s = sheetOf({QStringLiteral("A"), QStringLiteral("H")});
    s.lines[1].countsHours = true;
    s.lines[0].baseAttendance = 22;
    LoadSheetItems(db(), s);
    ASSERT_EQ(s.items.size(), 3u);
    // BJ was inserted after SJ but is expected first, so the list does not follow insertion order.
    EXPECT_EQ(s.items[0].code, QStringLiteral("BJ"));
    // The lookup ignores case, and GX, which is not among the three loaded items, still answers
    // with days.
    EXPECT_EQ(s.unitOf(QStringLiteral("sj")), QStringLiteral("小时"));
    EXPECT_EQ(s.unitOf(QStringLiteral("GX")), QStringLiteral("天"));

    const qint64 d3 = result(QStringLiteral("A"), QDate(2024, 3, 3), kDayAbsent);
    const qint64 d4 = result(QStringLiteral("A"), QDate(2024, 3, 4), kDayAbsent);
    const qint64 outside = result(QStringLiteral("A"), QDate(2024, 4, 1), kDayAbsent);
    item(d3, QStringLiteral("SJ"), 4);
    item(d3, QStringLiteral("YB"), 1);
    item(d4, QStringLiteral("BJ"), 1);
    item(d4, QStringLiteral("GX"), 1);
    item(d4, QStringLiteral("CD"), 2);
    // Code 99 is not a loaded item either, and its quantity must stay out of the line's items.
    item(d4, QStringLiteral("99"), 3);
    // This row falls after the period. If it were counted, SJ would be 12 instead of 4 and the
    // deduction 3 days instead of 2.
    item(outside, QStringLiteral("SJ"), 8);
    const qint64 h3 = result(QStringLiteral("H"), QDate(2024, 3, 3), kDayAbsent);
    item(h3, QStringLiteral("GX"), 1);

    std::vector<int> changed;
    // The callback records line indexes, which shows that recomputing one line reports that line
    // once and no other.
    s.lineChanged = [&](int line) { changed.push_back(line); };
    RecomputeLine(db(), s, 0);
    EXPECT_EQ(changed, std::vector<int>{0});
    const LineQuantities& q = s.lines[0].quantities;
    EXPECT_DOUBLE_EQ(q.items.at(QStringLiteral("SJ")), 4);
    EXPECT_DOUBLE_EQ(q.items.at(QStringLiteral("CD")), 2);
    EXPECT_EQ(q.items.count(QStringLiteral("99")), 0u);
    EXPECT_DOUBLE_EQ(q.nightShifts, 1);
    // 4 hours = 0.5 day, half a day = 0.5 day, one day of public leave; CD does not deduct.
    EXPECT_DOUBLE_EQ(q.deduction, 2.0);
    // The base attendance of 22 less the deduction of 2 gives 20.
    EXPECT_DOUBLE_EQ(s.lines[0].attendance(), 20.0);

    RecomputeAllLines(db(), s);
    EXPECT_DOUBLE_EQ(s.lines[0].quantities.deduction, 2.0);
    EXPECT_DOUBLE_EQ(s.lines[1].quantities.deduction, 8.0) << "public leave on an hours line is 8 hours a day";
}

TEST_F(SheetModelTest, AGroupOfManyStaffCountsEachEmployeesItemsOnce)
{
    // More staff than one list of markers: members are read through the group, the rest by number.
    db().exec(QStringLiteral("INSERT INTO 考勤类别 (考勤类别编号, 类别, 扣减, 调休单) VALUES ('C1', '请假', 1, 0)"));
    db().exec(QStringLiteral("INSERT INTO 考勤项目 (考勤项目编号, 考勤项目, 考勤方式, 考勤类别) VALUES ('SJ', '事假', '小时', 'C1')"));
    QStringList staff;
    // The number is padded to three digits, so S000 to S519 match their line indexes in the sheet.
    for (int i = 0; i < 520; ++i)
        staff << QStringLiteral("S%1").arg(i, 3, 10, QChar(u'0'));
    AttendanceSheet s = sheetOf(staff);
    s.unitId = unit();
    LoadSheetItems(db(), s);
    {
        // S519 is on the sheet but no longer a member of the group.
        Transaction tx(db());
        const GuardedWrites fixtureRows(db());  // rows set up as the guarded writers leave them
        SqlStatement m(db(), QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期) "
                                            "VALUES (?, 'D1', 'P1', ?, '主要岗位', ?)"));
        // The loop stops one short of the staff list, which leaves S519 without a membership row.
        for (int i = 0; i < 519; ++i)
            m.exec({s.unitId, staff[i], QDate(2024, 1, 1)});
        tx.commit();
    }
    struct Day {
        QString staffNo;
        QDate day;
        double hours;
    };
    // S000 has items on the first and last day of March, 4 + 2 = 6 hours, so both ends of the
    // period count. The rows of S100 lie one day outside it on either side and must give 0. S519
    // must keep its 8 hours although the group does not list it.
    for (const Day& d : {Day{"S000", {2024, 3, 1}, 4}, Day{"S000", {2024, 3, 31}, 2}, Day{"S519", {2024, 3, 4}, 8},
                         Day{"S100", {2024, 4, 1}, 8}, Day{"S100", {2024, 2, 29}, 8}})
        item(result(d.staffNo, d.day, kDayAbsent), QStringLiteral("SJ"), d.hours);

    RecomputeAllLines(db(), s);
    const struct {
        int line;
        double hours;
    } expected[] = {{0, 6}, {519, 8}, {100, 0}, {1, 0}};
    for (const auto& e : expected) {
        const auto& items = s.lines[static_cast<size_t>(e.line)].quantities.items;
        const auto it = items.find(QStringLiteral("SJ"));
        // An employee without counted items may have no SJ entry at all, which is read as 0 here.
        EXPECT_DOUBLE_EQ(it == items.end() ? 0.0 : it->second, e.hours) << staff[e.line].toStdString();
    }
}

TEST_F(SheetModelTest, WritersAreRefusedOnASubmittedSheetOrToAnotherClerk)
{
    const qint64 unitId = unit();
    db().exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤部门编号, 考勤年月, 流水号, 按小时) "
                             "VALUES ('00000001', ?, 'D1', '202403', 1, 0)"),
              {unitId});
    AttendanceSheet s = sheetOf({QStringLiteral("A")});
    s.unitId = unitId;
    s.sheetNumber = QStringLiteral("00000001");
    // An empty message means the guard let the write through. This first check shows the setup is
    // writable, so each refusal below comes from the one thing changed before it.
    EXPECT_EQ(messageOf([&] { RequireSheetWritable(db(), s, CurrentClerkUser(), today); }), QString());

    // The stored row still has no submission date, so the state held in the sheet is enough for a
    // refusal.
    s.state = QStringLiteral("审批中");
    EXPECT_FALSE(messageOf([&] { RequireSheetWritable(db(), s, CurrentClerkUser(), today); }).isEmpty());
    // With the state reset, the next refusal can come only from the stored row.
    s.state = kSheetUnsubmitted;
    // Submitted on another workstation since the screen loaded it.
    db().exec(QStringLiteral("UPDATE 考勤表 SET 提交日期 = ? WHERE 考勤表编号 = '00000001'"), {QDateTime(today, QTime(9, 0))});
    EXPECT_FALSE(messageOf([&] { RequireSheetWritable(db(), s, CurrentClerkUser(), today); }).isEmpty());
    // Clearing the date makes the sheet writable again, so the message checked last concerns the
    // clerk alone.
    db().exec(QStringLiteral("UPDATE 考勤表 SET 提交日期 = NULL"));
    // The clerk post was ended.
    db().exec(QStringLiteral("UPDATE 考勤人员设置 SET 终止日期 = ?"), {QDate(2024, 3, 1)});
    EXPECT_EQ(messageOf([&] { RequireSheetWritable(db(), s, CurrentClerkUser(), today); }), QStringLiteral("您不是考勤人员，不能处理考勤事务。"));
}

TEST_F(SheetModelTest, WritersAnswerForTheClerkAndDatabaseHandedIn)
{
    AttendanceSheet s = sheetOf({QStringLiteral("A")});
    s.unitId = unit();
    // The two clerks differ from the logged-in user in turn, so a guard that looked at the login
    // instead of its argument would give the opposite answer in both checks.
    const ClerkUser keeper{QStringLiteral("D1"), QStringLiteral("P1"), QStringLiteral("K001")};
    const ClerkUser stranger{QStringLiteral("D2"), QStringLiteral("P9"), QStringLiteral("X1")};
    // The logged-in user holds every right, but the write is the stranger's.
    UseSuperUserLogin();
    EXPECT_EQ(messageOf([&] { RequireSheetWritable(db(), s, stranger, today); }), QStringLiteral("您不是考勤人员，不能处理考勤事务。"));
    // The logged-in user keeps no group; the keeper handed in may write.
    SetCurrentUserStrings({QStringLiteral("X1"), QString(), QStringLiteral("D2"), QString(), QStringLiteral("P9")});
    EXPECT_EQ(messageOf([&] { RequireSheetWritable(db(), s, keeper, today); }), QString());

    // No main connection: the database and the day handed in are all the guard reads.
    const auto second = openSecondConnection();
    SetMainConnection(nullptr);
    EXPECT_EQ(messageOf([&] { RequireSheetWritable(*second, s, keeper, today); }), QString());
    EXPECT_EQ(messageOf([&] { RequireSheetWritable(*second, s, stranger, today); }), QStringLiteral("您不是考勤人员，不能处理考勤事务。"));
}

} // namespace
