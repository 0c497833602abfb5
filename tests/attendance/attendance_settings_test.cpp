// Units, scope, clerks, approval path, membership, items and the smaller settings.
#include "SettingsFixture.h"

#include "attendance/AttendanceSettings.h"
#include "attendance/AttendanceUnits.h"
#include "platform/Connections.h"

namespace {

// The empty subclass gives these tests their own suite name and otherwise takes everything from
// SettingsTest. Units and posts are placed in department D1 without any test calling dept for it,
// so only further departments such as D2, D9 or D10 are created in the test bodies.
class AttendanceSettingsTest : public SettingsTest {};

// Builds a complete set of unit fields from a code and a department, so that a test states only
// what it varies. fields("A") gives the name "A名", the department text "D1 部门D1", a start on
// 2024-05-01 and cut-off day 25. A member of UnitFields not set here keeps its default.
UnitFields fields(const QString& code, const QString& dept = QStringLiteral("D1"))
{
    UnitFields f;
    f.code = code;
    f.name = code + QStringLiteral("名");
    f.deptCode = dept;
    f.deptText = dept + QStringLiteral(" 部门") + dept;
    f.start = QDate(2024, 5, 1);
    f.cutOffDay = 25;
    return f;
}

// Needs no database, hence a plain TEST. ParseCutOffDay either returns a whole number from 0 to 31
// or throws an AppError, and every refusal carries the same message whatever the reason.
TEST(CutOffDayTest, OnlyWholeDaysFromZeroToThirtyOne)
{
    // Both ends of the range are accepted, and blanks around a number are ignored: " 25 " reads as
    // 25.
    const std::pair<const char*, int> good[] = {{"0", 0}, {"31", 31}, {" 25 ", 25}};
    for (const auto& [textValue, day] : good)
        EXPECT_EQ(ParseCutOffDay(QString::fromUtf8(textValue)), day) << textValue;
    // 32 and -1 lie just outside the range. "2.5" and "25abc" begin with a valid number, so a
    // parser that stopped at the first odd character would let them through. Empty and blank text
    // must be refused rather than read as 0, which is a valid day of its own.
    for (const char* bad : {"32", "-1", "2.5", "25abc", "abc", "", "   "}) {
        try {
            ParseCutOffDay(QString::fromUtf8(bad));
            // Reached only when the parser returned normally. Without this line an accepted bad
            // value would skip the catch block and the loop would pass unnoticed.
            ADD_FAILURE() << "accepted " << bad;
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("只能输入0-31范围内的数据"));
        }
    }
}

// Follows one unit number through creation, editing, ending and reuse. The number has to be unique
// among live units only, while edits find the unit by its key and revision, so a unit that has
// ended and its successor can both carry "A".
TEST_F(AttendanceSettingsTest, UnitsKeepOneLiveNumberAndEditByKey)
{
    const qint64 a = CreateAttendanceUnit(db(), fields("A"));
    EXPECT_EQ(messageOf([&] { CreateAttendanceUnit(db(), fields("A")); }), QStringLiteral("已存在相同编号的考勤类型，请重新输入！"));
    // A second workstation is refused the same live number.
    auto other = openSecondConnection();
    EXPECT_EQ(messageOf([&] { CreateAttendanceUnit(*other, fields("A")); }), QStringLiteral("已存在相同编号的考勤类型，请重新输入！"));
    // A blank inside the number is refused, and so is the special no-post entry given as the
    // unit's department.
    EXPECT_EQ(messageOf([&] { CreateAttendanceUnit(db(), fields("A B")); }), QStringLiteral("编号中不能含有空格！"));
    EXPECT_EQ(messageOf([&] { CreateAttendanceUnit(db(), fields("N", kNoPostEntry)); }), QStringLiteral("请选择考勤部门！"));

    // The code in the changed fields differs from the stored one on purpose. The update takes the
    // new name but leaves the number at "A", as the query after it shows.
    UnitFields changed = fields("IGNORED");
    changed.name = QStringLiteral("新名称");
    // The revision is read straight before the save, so the edit counts as based on the current
    // record. An older revision is refused, which the end of this test shows for the cut-off day.
    UpdateAttendanceUnit(db(), a, count("SELECT 修订号 FROM 考勤部门设置 WHERE 考勤ID = ?", {a}), changed);
    EXPECT_EQ(text("SELECT 考勤类型编号 FROM 考勤部门设置 WHERE 考勤ID = ?", {a}), QStringLiteral("A"));
    EXPECT_EQ(text("SELECT 考勤类型名称 FROM 考勤部门设置 WHERE 考勤ID = ?", {a}), QStringLiteral("新名称"));
    EXPECT_EQ(count("SELECT 考勤截止日期 FROM 考勤部门设置 WHERE 考勤ID = ?", {a}), 25);

    // The return value tells whether this call ended the unit. The second call finds it ended
    // already and gives false instead of throwing.
    EXPECT_TRUE(EndAttendanceUnit(db(), a, QDate(2024, 5, 10)));
    EXPECT_FALSE(EndAttendanceUnit(db(), a, QDate(2024, 5, 11)));
    // Even with the current revision an ended unit cannot be edited: the update looks for a live
    // unit and reports that none was found.
    EXPECT_EQ(messageOf([&] { UpdateAttendanceUnit(db(), a, count("SELECT 修订号 FROM 考勤部门设置 WHERE 考勤ID = ?", {a}), changed); }),
              QStringLiteral("未找到相同编号的考勤类型，无法进行修改！"));
    const qint64 again = CreateAttendanceUnit(db(), fields("A"));  // an ended unit's number is free again
    EXPECT_NE(again, a);
    // The flag adds ended units to the list: one live unit without it, and with it both holders of
    // the number "A".
    EXPECT_EQ(LoadUnitList(db(), false).size(), 1u);
    EXPECT_EQ(LoadUnitList(db(), true).size(), 2u);
    // Reads a unit's stored revision at the moment of the call, so the same helper yields the old
    // value before a save and the new one after it.
    const auto revision = [&](qint64 unitId) { return qint64(count("SELECT 修订号 FROM 考勤部门设置 WHERE 考勤ID = ?", {unitId})); };
    // Both revisions are kept from before the uniform setting. They are right for the first call
    // and out of date for the second.
    const qint64 listedA = revision(a), listedAgain = revision(again);
    SetUnitsCutOffDay(db(), {{a, listedA}, {again, listedAgain}}, 0);
    // Both rows now hold 0, the ended unit's included, because the setting goes by the keys it is
    // given and not by whether a unit is live.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 考勤部门设置 WHERE 考勤截止日期 = 0"), 2);
    // A unit saved since the list was read refuses the whole uniform setting.
    EXPECT_EQ(messageOf([&] { SetUnitsCutOffDay(db(), {{a, listedA}, {again, revision(again)}}, 5); }), kUnitChangedMessage);
    // The second unit was passed with its current revision and could have been saved alone. No row
    // holds 5, so one outdated unit stops the setting for the whole list.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 考勤部门设置 WHERE 考勤截止日期 = 5"), 0);
}

// A scope save works on differences: it ends rows in force that are no longer ticked, adds rows
// for new ticks, leaves the rest alone and returns how many rows it ended or added. The choice
// carries the scope as it was opened, which is what reveals another workstation's save.
TEST_F(AttendanceSettingsTest, ScopeSavesTheDifferenceToTheRowsInForce)
{
    dept("D2");
    dept("D9");
    const qint64 u = unit("U");
    scope(u, "D9");  // a department the panel does not show stays as it is
    ScopeChoice choice;
    choice.opened = LoadUnitScope(db(), u);
    // Copies the choice while its opened scope holds D9 alone. The copy keeps that old view after
    // the saves below have moved on, and so plays the second workstation whose screen is out of
    // date.
    const ScopeChoice seenEmpty = [&] {
        ScopeChoice c = choice;
        c.departments = {"D2"};
        return c;
    }();
    // The shown departments limit what a save may end. D2 is shown and unticked, so it would be
    // ended if it were in force. D9 is in force but not shown, so its missing tick says nothing
    // and its row stays.
    choice.shownDepartments = {"D1", "D2", kNoPostEntry};
    choice.departments = {"D1", kNoPostEntry};
    choice.postCategories = {"G1"};
    choice.staffCategories = {"C1", "C2"};
    // Reads the scope again before saving, so that each call compares against what is stored now.
    // Without that, every save after the first would be refused as outdated. The choice is
    // captured by reference, so ticks changed between calls take effect.
    const auto save = [&](const QDate& day) {
        choice.opened = LoadUnitScope(db(), u);
        return SaveUnitScope(db(), u, choice, day, "T001");
    };
    // Five new rows: D1, the no-post entry, post category G1 and staff categories C1 and C2. D9 is
    // in force already and is not counted.
    EXPECT_EQ(save(QDate(2024, 5, 10)), 5);
    // The same choice again differs in nothing from the rows in force, so nothing is written and
    // the count is 0.
    EXPECT_EQ(save(QDate(2024, 5, 10)), 0);
    // Another workstation that still saw the scope as it was is refused and adds no row.
    auto other = openSecondConnection();
    EXPECT_EQ(messageOf([&] { SaveUnitScope(*other, u, seenEmpty, QDate(2024, 5, 10), "T002"); }), kScopeChangedMessage);
    UnitScope s = LoadUnitScope(db(), u);
    // The three are D9 from before and the D1 and no-post rows just added. D2 from the refused
    // save is not among them.
    EXPECT_EQ(s.departments.size(), 3);
    EXPECT_TRUE(s.departments.contains(kNoPostEntry));
    // The category rows name the user handed to the save. The refused attempt by T002 left no
    // trace here.
    EXPECT_EQ(text("SELECT czydh FROM 考勤岗位类别范围设置 WHERE 考勤ID = ?", {u}), QStringLiteral("T001"));

    // Taking D1 out and putting it back ends the old row and adds a new one.
    choice.departments = {kNoPostEntry};
    choice.staffCategories = {"C2"};
    // Two rows are ended and none is added: department D1 and staff category C1.
    EXPECT_EQ(save(QDate(2024, 5, 11)), 2);
    choice.departments = {"D1", kNoPostEntry};
    // Only D1 is new against the rows in force, so one row is added. The row ended the day before
    // is not opened again, which is why D1 has two rows in the next check.
    EXPECT_EQ(save(QDate(2024, 5, 12)), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 考勤范围设置 WHERE 考勤ID = ? AND 部门编号 = 'D1'", {u}), 2);
    // In force are D9, the no-post entry and the second D1 row. The first D1 row has an end date
    // and drops out.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 考勤范围设置 WHERE 考勤ID = ? AND 终止日期 IS NULL", {u}), 3);
    // D9 has come through four saves that neither showed nor ticked it.
    EXPECT_TRUE(LoadUnitScope(db(), u).departments.contains("D9"));

    // The second unit covers D1 as well. Saving such a shared department is allowed; the overlap
    // is reported separately and names D1 alone, since D9 and the no-post entry belong to the
    // first unit only.
    const qint64 v = unit("V");
    scope(v, "D1");
    EXPECT_EQ(OverlappingDepartments(db(), u), QStringList{"D1"});
    // A unit key of 0 stands for no unit chosen and is refused with a message of its own, not as a
    // changed scope.
    EXPECT_EQ(messageOf([&] { SaveUnitScope(db(), 0, choice, QDate(2024, 5, 12), "T001"); }), QStringLiteral("未选择相应的考勤类型！"));
}

// Ending a unit leaves its scope rows without an end date, so the lookup from department to unit
// must also ask whether the unit itself is live. Going by the scope rows alone, D1 would still
// lead to the ended unit.
TEST_F(AttendanceSettingsTest, AnEndedUnitIsNoDepartmentsUnit)
{
    const qint64 old = unit("OLD");
    scope(old, "D1");
    EXPECT_EQ(AttendanceUnitOfDepartment(db(), "D1"), old);
    EndAttendanceUnit(db(), old, QDate(2024, 5, 10));  // its scope rows stay in force
    EXPECT_FALSE(AttendanceUnitOfDepartment(db(), "D1").has_value());
    const qint64 now = unit("NEW");
    scope(now, "D1");
    // Two open scope rows now name D1, one of each unit. The answer must be the live unit,
    // whichever row was stored first.
    EXPECT_EQ(AttendanceUnitOfDepartment(db(), "D1"), now);
}

// Fixes how a month and a cut-off day become a first and last day. A cut-off of 0 means the
// calendar month. Otherwise the period ends on the cut-off day and begins the day after the
// previous month's cut-off, with both cut-offs pulled back to the last day of a month that is too
// short.
TEST(AttendancePeriodTableTest, CutOffsAcrossFebruaryAndTheYearEnd)
{
    struct Case {
        int year, month, cutOff;
        QDate first, last;
    };
    // With cut-off 30, February 2024 ends on the 29th, its last day, and begins after 30 January,
    // on the 31st. March then begins after February's shortened cut-off, on 1 March, so no day is
    // lost or counted twice. With cut-off 25, January 2024 reaches back to 26 December 2023. A
    // cut-off of 31 comes out as the calendar month.
    const Case cases[] = {
        {2024, 2, 0, {2024, 2, 1}, {2024, 2, 29}},   {2024, 1, 0, {2024, 1, 1}, {2024, 1, 31}},
        {2024, 2, 25, {2024, 1, 26}, {2024, 2, 25}}, {2024, 1, 25, {2023, 12, 26}, {2024, 1, 25}},
        {2024, 2, 30, {2024, 1, 31}, {2024, 2, 29}}, {2024, 3, 30, {2024, 3, 1}, {2024, 3, 30}},
        {2024, 1, 30, {2023, 12, 31}, {2024, 1, 30}}, {2023, 2, 31, {2023, 2, 1}, {2023, 2, 28}},
        {2023, 3, 31, {2023, 3, 1}, {2023, 3, 31}},  {2024, 1, 31, {2024, 1, 1}, {2024, 1, 31}},
    };
    for (const Case& c : cases) {
        const AttendancePeriod p = AttendancePeriodOf(c.year, c.month, c.cutOff);
        // The year, month and cut-off are printed on failure, since the line number is the same
        // for every row of the table.
        EXPECT_EQ(p.first, c.first) << c.year << '-' << c.month << " cut-off " << c.cutOff;
        EXPECT_EQ(p.last, c.last) << c.year << '-' << c.month << " cut-off " << c.cutOff;
    }
}

// A clerk row belongs to a post, not to a person. It stores the holder's name from the day it was
// added, while the list looks up the post's present holder, so the two names can drift apart and
// both are shown.
TEST_F(AttendanceSettingsTest, ClerksShowTheirHolderAndTakeTheNameFromTheDatabase)
{
    employee("E1");
    employee("E2");
    post("P1", "D1", "G1", "E1");
    // P2 has no holder, which gives the second clerk an empty stored name.
    post("P2", "D1");
    const qint64 u = unit("U");
    // The caller hands over no name. AddClerk finds the post's holder itself, so the stored name
    // cannot come from an outdated screen.
    const qint64 c1 = AddClerk(db(), u, "P1", QDate(2024, 1, 1));
    const qint64 c2 = AddClerk(db(), u, "P2", QDate(2024, 2, 1));
    EXPECT_EQ(text("SELECT 姓名 FROM 考勤人员设置 WHERE ID = ?", {c1}), QStringLiteral("员工E1"));
    // Changes the holder on the post record directly, leaving the clerk row as it was. This is the
    // drift the list has to show.
    db().exec("UPDATE 岗位信息new SET 工号 = 'E2' WHERE 岗位代号 = 'P1'");
    auto clerks = LoadClerks(db(), u, false);
    ASSERT_EQ(clerks.size(), 2u);
    // The first name is the present holder, read from the post; the second is the name stored with
    // the clerk. For P2 there is neither, so the text says that nobody holds the post and the
    // former name is empty.
    EXPECT_EQ(clerks[0].nameText(), QStringLiteral("当前：员工E2 原：员工E1"));
    EXPECT_EQ(clerks[1].nameText(), QStringLiteral("当前无员工 原："));
    UpdateClerk(db(), clerks[0], "P1", QDate(2024, 1, 2));  // same post: the stored name stays
    EXPECT_EQ(text("SELECT 姓名 FROM 考勤人员设置 WHERE ID = ?", {c1}), QStringLiteral("员工E1"));
    // Ending a post does not remove its clerk from the list; the post text is marked as ended
    // instead.
    db().exec("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P2'", {QDate(2024, 3, 1)});
    EXPECT_EQ(LoadClerks(db(), u, false)[1].postText(), QStringLiteral("P2 岗位P2(已终止)"));
    // An ended clerk leaves the default list but stays in the one that includes ended rows.
    // Deleting removes the row itself, so that list shrinks too.
    EndClerk(db(), c2, QDate(2024, 5, 10));
    EXPECT_EQ(LoadClerks(db(), u, false).size(), 1u);
    EXPECT_EQ(LoadClerks(db(), u, true).size(), 2u);
    DeleteClerk(db(), c2);
    EXPECT_EQ(LoadClerks(db(), u, true).size(), 1u);
    EXPECT_EQ(messageOf([&] { AddClerk(db(), 0, "P1", QDate(2024, 1, 1)); }), QStringLiteral("未选择相应的考勤类型！"));
}

// Steps are numbered 1, 2, 3 and so on within a unit, over all rows stored for it, including a
// step whose post no longer exists. Adding counts those rows, deleting closes the gap and moving
// swaps neighbours, so the numbers stay without holes or duplicates.
TEST_F(AttendanceSettingsTest, PathNumberingCountsEveryStoredStep)
{
    post("P1", "D1");
    post("P2", "D1");
    post("P3", "D1");
    const qint64 u = unit("U");
    const qint64 s1 = AddApprovalStep(db(), u, "D1", "P1");
    const qint64 s2 = AddApprovalStep(db(), u, "D1", "P2");
    const qint64 s3 = AddApprovalStep(db(), u, "D1", "P3");
    // Step 2's post disappears: it is still listed, and the next step is number 4, not a second 3.
    db().exec("DELETE FROM 岗位信息new WHERE 岗位代号 = 'P2'");
    auto steps = LoadApprovalPath(db(), u);
    ASSERT_EQ(steps.size(), 3u);
    // The listing keeps a step whose post record is missing and flags it, so the user can still
    // see and delete it. An inner join on posts would hide it and leave a hole in the path.
    EXPECT_TRUE(steps[1].postGone);
    // P1 already holds step 1, and the same post may stand in the path a second time.
    const qint64 s4 = AddApprovalStep(db(), u, "D1", "P1");
    EXPECT_EQ(count("SELECT 序号 FROM 考勤表审批路径设置 WHERE ID = ?", {s4}), 4);

    // The unit is passed along with the step because the steps after the deleted one move up: step
    // 3 becomes 2 and step 4 becomes 3, which makes the highest number 3.
    DeleteApprovalStep(db(), u, s2);
    // Gives the step keys in listed order, so one comparison covers both which steps remain and
    // how they are ordered.
    const auto numbers = [&] {
        QList<qint64> ids;
        for (const UnitApprovalStep& s : LoadApprovalPath(db(), u))
            ids << s.id;
        return ids;
    };
    EXPECT_EQ(numbers(), (QList<qint64>{s1, s3, s4}));
    EXPECT_EQ(count("SELECT MAX(序号) FROM 考勤表审批路径设置 WHERE 考勤ID = ?", {u}), 3);
    // The first step cannot go up nor the last one down. Either call returns false and changes
    // nothing, as the order checked after the next move confirms.
    EXPECT_FALSE(MoveApprovalStep(db(), u, s1, -1));
    EXPECT_FALSE(MoveApprovalStep(db(), u, s4, 1));
    // Changes places with the step below: s1 goes from 1 to 2 and s3 from 2 to 1.
    EXPECT_TRUE(MoveApprovalStep(db(), u, s1, 1));
    EXPECT_EQ(numbers(), (QList<qint64>{s3, s1, s4}));
    EXPECT_EQ(count("SELECT 序号 FROM 考勤表审批路径设置 WHERE ID = ?", {s1}), 2);
    // The step at index 1 is s1 after the move. Giving it another post must not touch its place in
    // the path, so its number is still 2.
    UpdateApprovalStep(db(), LoadApprovalPath(db(), u)[1], "D1", "P3");
    EXPECT_EQ(count("SELECT 序号 FROM 考勤表审批路径设置 WHERE ID = ?", {s1}), 2);
}

// Every record an attendance settings screen reads and saves later: a save over another workstation's save
// of the same record is refused, the other's values kept; of two saves at once one stands.
TEST_F(AttendanceSettingsTest, SettingsSavesOverAnotherWorkstationsSaveAreRefused)
{
    // Three posts, so that whichever one a record holds, two others are left for the two
    // workstations to choose.
    for (const char* p : {"P1", "P2", "P3"})
        post(p, "D1");
    dept("D2");
    const qint64 u = unit("U");
    AddClerk(db(), u, "P1", QDate(2024, 1, 1));
    AddApprovalStep(db(), u, "D1", "P1");
    AddAttendanceCategory(db(), {"K1", QStringLiteral("请假"), {}, false, false});
    AddAttendanceItem(db(), {"A1", QStringLiteral("事假"), QStringLiteral("天数"), "K1", {}});
    AddAttendanceItem(db(), {"A2", QStringLiteral("病假"), QStringLiteral("天数"), "K1", {}});
    AddQuantityMapping(db(), QStringLiteral("夜班天数"), "A1", {}, "T001");
    // An empty first argument, or nullopt for the period below, says that the screen showed no
    // stored record. The key 0 likewise marks a limit that is new.
    SaveLateEarlyLimit(db(), {}, {0, QStringLiteral("迟到"), 10});
    SavePeriodDays(db(), std::nullopt, {1, 31});
    // What a screen opens: a save by either workstation over what it read, and what each would store.
    const auto otherPosts = [](const QString& post) {
        // Leaves two posts that differ from the one read and from each other. Workstation 0 takes
        // the first and workstation 1 the second, so the stored post tells whose save stood.
        QStringList others{"P1", "P2", "P3"};
        others.removeAll(post);
        return others;
    };
    // Finds the unit by key, not by position. If the unit is not listed, an empty row comes back
    // and the comparisons made with it fail.
    const auto listed = [&] {
        for (const UnitListRow& r : LoadUnitList(db(), false))
            if (r.id == u)
                return r;
        return UnitListRow{};
    };
    // Numbers the openings across the whole table. A third opening writes "考勤3-0" or "考勤3-1", so a
    // value left by an earlier opening cannot pass for one just saved. Every opener copies it into
    // a local, because the counter goes on changing while the saves still need their own number.
    int openings = 0;
    // Each entry has a label, a function that opens the record, a function that reads the stored
    // value as text, and the message expected on refusal. The opener reads once and returns a
    // save, which takes a connection and workstation number 0 or 1, together with the text each
    // workstation's save would leave behind.
    expectSavesOverAnotherRefused({
        {"attendance unit",
         [&] {
             // The row is read when the record is opened and copied into the save by value. Both
             // workstations therefore save with the same revision, and the copy outlives this
             // function. Reading it inside the save would always give the current revision and no
             // save would be refused.
             const UnitListRow shown = listed();
             const int n = ++openings;
             const auto name = [n](int ws) { return QStringLiteral("考勤%1-%2").arg(n).arg(ws); };
             return OpenedSave{[=](Database& on, int ws) {
                               const UnitFields f{shown.code, name(ws), shown.deptCode, shown.deptText, shown.start,
                                                  shown.cutOffDay, false};
                               UpdateAttendanceUnit(on, shown.id, shown.revision, f);
                           },
                           {name(0), name(1)}};
         },
         [&] { return listed().name; }, kUnitChangedMessage},
        {"attendance clerk",
         [&] {
             // The whole row as shown goes back with the update as the basis for comparison. The
             // start date is passed on unchanged, so only the post differs.
             const ClerkRow shown = LoadClerks(db(), u, false).front();
             const QStringList others = otherPosts(shown.postCode);
             return OpenedSave{[=](Database& on, int ws) { UpdateClerk(on, shown, others[ws], shown.start); },
                           {others[0], others[1]}};
         },
         [&] { return LoadClerks(db(), u, false).front().postCode; }, kClerkChangedMessage},
        {"attendance approval step",
         [&] {
             const UnitApprovalStep shown = LoadApprovalPath(db(), u).front();
             const QStringList others = otherPosts(shown.postCode);
             return OpenedSave{[=](Database& on, int ws) { UpdateApprovalStep(on, shown, "D1", others[ws]); },
                           {others[0], others[1]}};
         },
         [&] { return LoadApprovalPath(db(), u).front().postCode; }, kApprovalStepChangedMessage},
        {"attendance item",
         [&] {
             // The item goes into the save twice: as it was shown, for the comparison, and as a
             // copy with the new name, for the values to write.
             const AttendanceItem shown = LoadAttendanceItems(db()).front();
             const int n = ++openings;
             const auto name = [n](int ws) { return QStringLiteral("事假%1-%2").arg(n).arg(ws); };
             return OpenedSave{[=](Database& on, int ws) {
                                   AttendanceItem item = shown;
                                   item.name = name(ws);
                                   UpdateAttendanceItem(on, shown, item);
                               },
                               {name(0), name(1)}};
         },
         [&] { return LoadAttendanceItems(db()).front().name; }, kItemChangedMessage},
        {"attendance category",
         [&] {
             const AttendanceCategory shown = LoadAttendanceCategories(db()).front();
             const int n = ++openings;
             const auto remark = [n](int ws) { return QStringLiteral("备注%1-%2").arg(n).arg(ws); };
             return OpenedSave{[=](Database& on, int ws) {
                                   AttendanceCategory c = shown;
                                   c.remark = remark(ws);
                                   UpdateAttendanceCategory(on, shown, c);
                               },
                               {remark(0), remark(1)}};
         },
         [&] { return LoadAttendanceCategories(db()).front().remark; }, kAttendanceCategoryChangedMessage},
        {"hours quantity mapping",
         [&] {
             const QuantityMapping shown = LoadQuantityMappings(db()).front();
             // Both workstations pick the item that is not stored at present, so the remark alone
             // tells them apart. The text read back joins item and remark, which checks both
             // columns at once: "A2" followed by "对应7-0", for example.
             const QStringList items = shown.itemCode == "A1" ? QStringList{"A2", "A2"} : QStringList{"A1", "A1"};
             const int n = ++openings;
             const auto remark = [n](int ws) { return QStringLiteral("对应%1-%2").arg(n).arg(ws); };
             return OpenedSave{[=](Database& on, int ws) { UpdateQuantityMapping(on, shown, items[ws], remark(ws), "T001"); },
                               {items[0] + remark(0), items[1] + remark(1)}};
         },
         [&] {
             const QuantityMapping m = LoadQuantityMappings(db()).front();
             return m.itemCode + m.remark;
         },
         kMappingChangedMessage},
        {"late and early limit",
         [&] {
             const LateEarlyLimit shown = LoadLateEarlyLimits(db()).front();
             const int n = ++openings;
             return OpenedSave{[=](Database& on, int ws) {
                                   // Workstation 0 stores an even number of minutes and
                                   // workstation 1 the odd one after it. Opening 7 gives 14 and
                                   // 15, so no two openings share a value.
                                   SaveLateEarlyLimit(on, shown, {shown.id, shown.name, n * 2 + ws});
                               },
                               {QString::number(n * 2), QString::number(n * 2 + 1)}};
         },
         [&] { return QString::number(LoadLateEarlyLimits(db()).front().minutes); }, kLimitChangedMessage},
        {"attendance period",
         [&] {
             const auto shown = LoadPeriodDays(db());
             // Keeps the first day between 1 and 28 and different from the one read: 1 becomes 2,
             // and 28 becomes 1. The last day, 20 or 21, shows which workstation saved. Reading
             // through the optional is possible because a period was stored at the start of the
             // test.
             const int first = shown->first % 28 + 1;
             return OpenedSave{[=](Database& on, int ws) { SavePeriodDays(on, shown, {first, 20 + ws}); },
                               {QStringLiteral("%1-20").arg(first), QStringLiteral("%1-21").arg(first)}};
         },
         [&] {
             const auto days = LoadPeriodDays(db());
             return QStringLiteral("%1-%2").arg(days->first).arg(days->last);
         },
         kPeriodChangedMessage},
        {"system cut-off day",
         [&] {
             const int shown = LoadSystemCutOffDay(db());
             // Both values must differ from the one read and stay within 0 to 31. From 28 come 30
             // and 31; from 29 upwards it starts again with 1 and 2.
             const int day = shown <= 28 ? shown + 2 : 1;
             return OpenedSave{[=](Database& on, int ws) { SaveSystemCutOffDay(on, shown, day + ws); },
                               {QString::number(day), QString::number(day + 1)}};
         },
         [&] { return QString::number(LoadSystemCutOffDay(db())); }, kCutOffDayChangedMessage},
        {"units' cut-off day",
         [&] {
             const UnitListRow shown = listed();
             const int day = shown.cutOffDay <= 28 ? shown.cutOffDay + 2 : 1;
             // The uniform setting is used with a list of one unit. It compares the same revision
             // as the unit's own edit, hence the same refusal message.
             return OpenedSave{[=](Database& on, int ws) { SetUnitsCutOffDay(on, {{shown.id, shown.revision}}, day + ws); },
                               {QString::number(day), QString::number(day + 1)}};
         },
         [&] { return QString::number(listed().cutOffDay); }, kUnitChangedMessage},
        {"unit scope",
         [&] {
             ScopeChoice choice;
             choice.opened = LoadUnitScope(db(), u);
             // Both departments count as shown, so leaving one unticked ends its row if it is in
             // force.
             choice.shownDepartments = {"D1", "D2"};
             // Each workstation ticks a choice other than the one read.
             QStringList choices{"D1", "D2", "D1,D2"};
             // The keys are sorted before joining so that a scope of both departments reads
             // "D1,D2" and matches the entry to remove. After reading D1, the choices left are
             // "D2" and "D1,D2". After reading an empty scope nothing is removed, and the first
             // two are used.
             QStringList read = choice.opened.departments.keys();
             read.sort();
             choices.removeAll(read.join(u','));
             return OpenedSave{[=](Database& on, int ws) {
                                   const QStringList ticked = choices[ws].split(u',');
                                   ScopeChoice mine = choice;
                                   mine.departments = QSet<QString>(ticked.begin(), ticked.end());
                                   SaveUnitScope(on, u, mine, QDate(2024, 5, 10), "T001");
                               },
                               {choices[0], choices[1]}};
         },
         [&] {
             // Sorted and joined in the same way as the choices, so the stored scope can be
             // compared with them as plain text.
             QStringList stored = LoadUnitScope(db(), u).departments.keys();
             stored.sort();
             return stored.join(u',');
         },
         kScopeChangedMessage},
    });
}

// An item or category save compares every column it writes: another workstation's change of any one of
// them refuses it; over none it writes them all.
TEST_F(AttendanceSettingsTest, AnItemOrCategorySaveComparesEveryColumnItWrites)
{
    AddAttendanceCategory(db(), {"K1", QStringLiteral("请假"), {}, false, false});
    // A second category has to exist, because one of the changes below moves the item to K2.
    AddAttendanceCategory(db(), {"K2", QStringLiteral("出差"), {}, false, false});
    AddAttendanceItem(db(), {"A1", QStringLiteral("事假"), QStringLiteral("天数"), "K1", {}});
    // One case is one column changed by another workstation. The message also decides whether the
    // item or the category is saved afterwards.
    struct Case {
        const char* column;
        const char* change;  // another workstation's
        QString message;     // the item's or the category's
    };
    const auto item = [&] { return LoadAttendanceItems(db()).front(); };
    const auto category = [&] { return LoadAttendanceCategories(db()).front(); };
    std::vector<Case> cases;
    // These statements need no WHERE, as there is one item. The category statements name K1, since
    // K2 must stay as it is.
    for (const auto& [column, change] : std::vector<std::pair<const char*, const char*>>{
             {"考勤项目", "UPDATE 考勤项目 SET 考勤项目 = '另假'"}, {"考勤方式", "UPDATE 考勤项目 SET 考勤方式 = '小时'"},
             {"考勤类别", "UPDATE 考勤项目 SET 考勤类别 = 'K2'"}, {"备注", "UPDATE 考勤项目 SET 备注 = '另'"}})
        cases.push_back({column, change, kItemChangedMessage});
    for (const auto& [column, change] : std::vector<std::pair<const char*, const char*>>{
             {"类别", "UPDATE 考勤类别 SET 类别 = '另类' WHERE 考勤类别编号 = 'K1'"},
             {"扣减", "UPDATE 考勤类别 SET 扣减 = 1 WHERE 考勤类别编号 = 'K1'"},
             {"调休单", "UPDATE 考勤类别 SET 调休单 = 1 WHERE 考勤类别编号 = 'K1'"},
             {"备注", "UPDATE 考勤类别 SET 备注 = '另' WHERE 考勤类别编号 = 'K1'"}})
        cases.push_back({column, change, kAttendanceCategoryChangedMessage});
    auto other = openSecondConnection();
    // Puts each compared column back to its first value, so that a case starts with all of them
    // known and changes exactly one. The remark goes back to NULL, which is how an empty remark is
    // stored.
    const QString reset = QStringLiteral("UPDATE 考勤项目 SET 考勤项目 = '事假', 考勤方式 = '天数', 考勤类别 = 'K1', 备注 = NULL");
    const QString resetCategory = QStringLiteral("UPDATE 考勤类别 SET 类别 = '请假', 扣减 = 0, 调休单 = 0, 备注 = NULL WHERE 考勤类别编号 = 'K1'");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        db().exec(reset);
        db().exec(resetCategory);
        // The order matters: the records are read after the reset and before the other
        // workstation's change, so what is handed to the save is out of date in that one column.
        const AttendanceItem shownItem = item();
        const AttendanceCategory shownCategory = category();
        other->exec(QString::fromUtf8(c.change));
        EXPECT_EQ(messageOf([&] {
                      // The user changes the remark alone, even where the other workstation
                      // changed another column. That must still be refused, because the save
                      // writes all its columns and would put the old value back over the other's
                      // change.
                      if (c.message == kItemChangedMessage) {
                          AttendanceItem typed = shownItem;
                          typed.remark = QStringLiteral("新备注");
                          UpdateAttendanceItem(db(), shownItem, typed);
                      } else {
                          AttendanceCategory typed = shownCategory;
                          typed.remark = QStringLiteral("新备注");
                          UpdateAttendanceCategory(db(), shownCategory, typed);
                      }
                  }),
                  c.message);
    }
    // Clears the last case's change. The saves below are then based on what is stored, and each
    // moves every column to a new value, so a column left out of the update would show.
    db().exec(reset);
    db().exec(resetCategory);
    UpdateAttendanceItem(db(), item(), {"A1", QStringLiteral("年假"), QStringLiteral("小时"), "K2", QStringLiteral("新备注")});
    const AttendanceItem i = item();
    EXPECT_EQ(QStringList({i.name, i.measure, i.category, i.remark}),
              QStringList({QStringLiteral("年假"), QStringLiteral("小时"), "K2", QStringLiteral("新备注")}));
    // Both flags go from false to true here, and the remark stands before them in the initialiser.
    UpdateAttendanceCategory(db(), category(), {"K1", QStringLiteral("病休"), QStringLiteral("新备注"), true, true});
    const AttendanceCategory k = category();
    EXPECT_EQ(QStringList({k.name, k.remark}), QStringList({QStringLiteral("病休"), QStringLiteral("新备注")}));
    EXPECT_TRUE(k.deducts && k.slips);
}

// Shows which units a user is offered. With the flag true all of them are listed; with it false a
// unit needs a clerk row in force for the user's post and must belong to the user's department.
TEST_F(AttendanceSettingsTest, UnitListPerRight)
{
    dept("D2");
    // B is created before A, so the expected order A, B, C comes from the codes and not from the
    // order of creation.
    const qint64 b = unit("B");
    const qint64 a = unit("A");
    const qint64 other = unit("C", "D2");
    db().exec("INSERT INTO 考勤人员设置 (考勤ID, 岗位编号, 开始日期) VALUES (?, 'P1', ?)", {b, QDate(2024, 1, 1)});
    db().exec("INSERT INTO 考勤人员设置 (考勤ID, 岗位编号, 开始日期, 终止日期) VALUES (?, 'P1', ?, ?)",
              {a, QDate(2024, 1, 1), QDate(2024, 3, 1)});  // an ended clerk row grants nothing
    db().exec("INSERT INTO 考勤人员设置 (考勤ID, 岗位编号, 开始日期) VALUES (?, 'P1', ?)", {other, QDate(2024, 1, 1)});
    const QDate today(2024, 5, 10);
    QStringList codes;
    for (const auto& u : UnitsUserMayKeep(db(), true, "D1", "P1", today))
        codes << u.code;
    EXPECT_EQ(codes, (QStringList{"A", "B", "C"}));
    codes.clear();
    for (const auto& u : UnitsUserMayKeep(db(), false, "D1", "P1", today))
        codes << u.code;
    // A drops out because its clerk row ended on 1 March, before the day asked about. C has a
    // clerk row in force for P1 but belongs to D2.
    EXPECT_EQ(codes, QStringList{"B"});
    // No clerk row names P9, so being in department D1 is not enough.
    EXPECT_TRUE(UnitsUserMayKeep(db(), false, "D1", "P9", today).empty());
}

// One organisation for the member filter, the candidates and the departed rules.
class MembershipTest : public SettingsTest {
protected:
    // The base set-up runs first because everything below writes to the database. The unit's scope
    // takes in D1, D10, post category G1 and staff category C1. That leaves PX outside by its
    // department and PG by its category, while PY in D10 lies inside.
    void SetUp() override
    {
        SettingsTest::SetUp();
        dept("D2");
        dept("D10");
        for (const char* p : {"P1", "P2", "P3", "P4", "P5", "P6"})
            post(p, "D1");
        post("PX", "D2");
        post("PG", "D1", "G2");
        post("PY", "D10");
        u = unit("U");
        scope(u, "D1");
        scope(u, "D10");
        categoryScope(u, "G1", "C1");
    }
    // The posts and live holdings a candidate list names, as a list read from the database would find them.
    void holdListed(const std::vector<CandidateRow>& candidates)
    {
        // One transaction covers all rows, so the posts and holdings appear together, and the
        // large lists used below do not commit row by row.
        Transaction t(db());
        SqlStatement addPost(db(), QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号) "
                                                  "VALUES (?, ?, ?, ?, 'G1')"));
        SqlStatement addHolding(db(), QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期) VALUES (?, ?, ?, ?)"));
        int serial = 1000;
        // The post is inserted before the holding that names it, with category G1 so that it falls
        // within the unit's scope. A post code may appear once in the list, because each entry
        // inserts its own post.
        for (const CandidateRow& c : candidates) {
            addPost.exec({c.postCode, ++serial, c.postCode, c.deptCode});
            addHolding.exec({c.postCode, c.staffNo, c.mainPost ? 1 : 0, QDate(2021, 1, 1)});
        }
        t.commit();
    }
    // Turns rows into "E1/P1" texts in their listed order, so one comparison checks who is listed,
    // at which post and in what sequence. The second overload does the same for candidates.
    QStringList staffOf(const std::vector<MemberListRow>& rows)
    {
        QStringList s;
        for (const auto& r : rows)
            s << r.staffNo + u'/' + r.postCode;
        return s;
    }
    QStringList staffOf(const std::vector<CandidateRow>& rows)
    {
        QStringList s;
        for (const auto& r : rows)
            s << r.staffNo + u'/' + r.postCode;
        return s;
    }
    qint64 u = 0;
};

// Sets up one employee per rule and then compares whole lists. An employee who is missing from a
// list is therefore checked as strictly as one who appears in it.
TEST_F(MembershipTest, MemberListCandidatesAndDeparted)
{
    employee("E1");  // a plain member
    hold("E1", "P1");
    member(u, "E1", "P1", kMainPost);
    employee("E2");  // a part-time row whose holding is the main post, with no main row in the unit: hidden
    hold("E2", "P2");
    member(u, "E2", "P2", kPartTimePost);
    employee("E3");  // holding ended: not listed, departed by its own holding
    hold("E3", "P3");
    member(u, "E3", "P3", kMainPost);
    db().exec("UPDATE 岗位员工new SET 离岗日期 = ? WHERE 员工代号 = 'E3'", {QDate(2024, 4, 1)});
    employee("E4");  // main post now outside the scope, still a part-time member here
    hold("E4", "PX");
    hold("E4", "P4", false);
    member(u, "E4", "P4", kPartTimePost);
    member(u, "E4", "PX", kMainPost);
    employee("E5", "正式工", true);  // left the company
    hold("E5", "P5");
    member(u, "E5", "P5", kMainPost);
    employee("E6");  // a candidate: two posts in scope
    hold("E6", "P6");
    hold("E6", "PY", false);
    employee("E7", "临时工");  // category out of scope
    hold("E7", "PG");
    employee("E8");  // member of another unit: never a candidate
    post("P8", "D1");
    hold("E8", "P8");
    member(unit("V"), "E8", "P8", kMainPost);

    // E5 has left the company but is still listed, since his holding is still open; he appears
    // among the departed as well. E4 is listed with his part-time row alone, because his main row
    // points to a post outside the scope.
    EXPECT_EQ(staffOf(LoadMemberList(db(), u)), (QStringList{"E1/P1", "E4/P4", "E5/P5"}));
    // Both of his posts are offered, one row for each. D1 comes before D10, so P6 precedes PY.
    EXPECT_EQ(staffOf(LoadNewCandidates(db(), u, CandidateOrder::DepartmentPost)), (QStringList{"E6/P6", "E6/PY"}));
    EXPECT_EQ(staffOf(LoadNewCandidates(db(), u, CandidateOrder::StaffNo)), (QStringList{"E6/P6", "E6/PY"}));
    // E4's main post lies outside the scope: his main row is departed, his part-time row is not.
    EXPECT_EQ(staffOf(LoadDepartedMembers(db(), u)), (QStringList{"E3/P3", "E5/P5", "E4/PX"}));
    // A part-time holding outside the scope makes the part-time member departed.
    post("PZ", "D2");
    // This open holding in D2 is the only thing that changed. Before it, E4's part-time row was
    // not among the departed.
    hold("E4", "PZ", false);
    EXPECT_TRUE(staffOf(LoadDepartedMembers(db(), u)).contains("E4/P4"));

    // Both posts of E6 are added; a second add finds him a member already.
    auto candidates = LoadNewCandidates(db(), u, CandidateOrder::DepartmentPost);
    const auto added = AddMembers(db(), u, candidates, QDate(2024, 5, 1));
    EXPECT_EQ(added.size(), 2u);
    // Adding the same list again returns nothing and throws no error, so a caller has to look at
    // the result to learn that nobody was added.
    EXPECT_TRUE(AddMembers(db(), u, candidates, QDate(2024, 5, 1)).empty());
    EXPECT_TRUE(LoadNewCandidates(db(), u, CandidateOrder::Name).empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 员工编号 = 'E6' AND 常日班 = 0 AND 综合工时 = 0"), 2);

    // Ending refuses a day before the start; flags are stored as 1/0 and clearing hours zeroes the standard.
    const qint64 e1 = LoadMemberList(db(), u).front().id;
    // The membership starts on 2024-01-01, so the day tried is the last one that is too early.
    EXPECT_EQ(messageOf([&] { EndMembers(db(), {e1}, QDate(2023, 12, 31)); }), QStringLiteral("终止日期不能早于开始日期"));
    SetMemberFlag(db(), {e1}, MemberFlag::HoursBased, true);
    SetStandardHours(db(), {e1}, 174);
    SetMemberFlag(db(), {e1}, MemberFlag::DayShift, true);
    // The sum of 2 shows that the two flags are independent: setting the day-shift flag did not
    // clear the hours-based one.
    EXPECT_EQ(count("SELECT 常日班 + 综合工时 FROM 员工考勤部门设置 WHERE ID = ?", {e1}), 2);
    SetMemberFlag(db(), {e1}, MemberFlag::HoursBased, false);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE ID = ? AND 工时标准 = 0 AND 综合工时 = 0", {e1}), 1);
    EXPECT_EQ(EndMembers(db(), {e1}, QDate(2024, 4, 30)), 1);
    // The same rule from the other side: with the end at 30 April, a start on 1 May is refused.
    EXPECT_EQ(messageOf([&] { SetMemberStart(db(), e1, QDate(2024, 5, 1)); }), QStringLiteral("终止日期不能早于开始日期"));
}

// A member's flag, hours or start edited from a list read before another workstation's edit is refused,
// the other's edit kept; of two edits at once one stands.
TEST_F(MembershipTest, EditsOverAnotherWorkstationsEditAreRefused)
{
    employee("E1");
    hold("E1", "P1");
    member(u, "E1", "P1", kMainPost);
    employee("E2");
    hold("E2", "P2");
    member(u, "E2", "P2", kMainPost);
    // Reads the first listed member, E1, afresh on each call. It serves both for opening an edit
    // and for reading back what was stored.
    const auto shown = [&] { return LoadMemberList(db(), u).front(); };
    // The list's bulk actions over every member listed, as the last member's value reads.
    const auto listed = [&] { return LoadMemberList(db(), u); };
    // Gives each opening its own pair of values. Opening 1 has the start dates 3 and 4 January
    // 2025, two and three days after the first of the month.
    int openings = 0;
    expectSavesOverAnotherRefused({
        {"start",
         [&] {
             const MemberListRow m = shown();
             const int n = ++openings;
             const auto day = [n](int ws) { return QDate(2025, 1, 1).addDays(n * 2 + ws); };
             return OpenedSave{[=](Database& on, int ws) {
                               // The edit runs inside ChangeShownMember, which receives the row as
                               // it was shown and refuses if the stored one has changed since.
                               // SetMemberStart itself is given no such row and cannot notice.
                               ChangeShownMember(on, m, [&] { SetMemberStart(on, m.id, day(ws)); });
                           },
                           {day(0).toString(Qt::ISODate), day(1).toString(Qt::ISODate)}};
         },
         [&] { return shown().start.toString(Qt::ISODate); }, kMemberChangedMessage},
        {"standard hours",
         [&] {
             const MemberListRow m = shown();
             const int n = ++openings;
             return OpenedSave{[=](Database& on, int ws) {
                               ChangeShownMember(on, m, [&] { SetStandardHours(on, {m.id}, 100.0 + n * 2 + ws); });
                           },
                           {QString::number(100 + n * 2), QString::number(101 + n * 2)}};
         },
         [&] { return QString::number(shown().standardHours.toDouble()); }, kMemberChangedMessage},
        {"day-shift flag",
         [&] {
             const MemberListRow m = shown();
             // A flag has two values, so both workstations store the same opposite of what they
             // read. The stored text cannot tell them apart, and the refusal alone shows that the
             // second save was stopped.
             const QString after = QString::number(!m.dayShift);
             return OpenedSave{[=](Database& on, int) {
                               ChangeShownMember(on, m, [&] { SetMemberFlag(on, {m.id}, MemberFlag::DayShift, !m.dayShift); });
                           },
                           {after, after}};
         },
         [&] { return QString::number(shown().dayShift); }, kMemberChangedMessage},
        {"hours-based flag of all listed",
         [&] {
             const std::vector<MemberListRow> rows = listed();
             // The last row decides the new value for all rows, and it is the last row that is
             // read back. The connection is called on_ here because the flag already has the name
             // on.
             const bool on = !rows.back().hoursBased;
             std::vector<qint64> ids;
             for (const MemberListRow& m : rows)
                 ids.push_back(m.id);
             return OpenedSave{[=](Database& on_, int) {
                                   ChangeShownMembers(on_, rows, [&] { SetMemberFlag(on_, ids, MemberFlag::HoursBased, on); });
                               },
                               {QString::number(on), QString::number(on)}};
         },
         [&] { return QString::number(listed().back().hoursBased); }, MembersChangedMessage(listed())},
        {"standard hours of all listed",
         [&] {
             // The first save writes to all listed members, so all of them are outdated for the
             // second one. The expected message is therefore built from the whole list.
             const std::vector<MemberListRow> rows = listed();
             const int n = ++openings;
             std::vector<qint64> ids;
             for (const MemberListRow& m : rows)
                 ids.push_back(m.id);
             return OpenedSave{[=](Database& on, int ws) {
                                   ChangeShownMembers(on, rows, [&] { SetStandardHours(on, ids, 150.0 + n * 2 + ws); });
                               },
                               {QString::number(150 + n * 2), QString::number(151 + n * 2)}};
         },
         [&] { return QString::number(listed().back().standardHours.toDouble()); }, MembersChangedMessage(listed())},
    });
    // A bulk action refused leaves every listed member as the other workstation stored it.
    const std::vector<MemberListRow> before = listed();
    // Changes the last listed member, E2, and leaves E1 as it was listed.
    ChangeShownMember(db(), before.back(), [&] { SetStandardHours(db(), {before.back().id}, 99); });
    const QString refusal = messageOf([&] {
        ChangeShownMembers(db(), before, [&] { SetStandardHours(db(), {before.front().id, before.back().id}, 7); });
    });
    // Only the row that changed is named.
    EXPECT_EQ(refusal, MembersChangedMessage({before.back()}));
    EXPECT_TRUE(refusal.contains(QStringLiteral("E2"))) << refusal.toStdString();
    EXPECT_FALSE(refusal.contains(QStringLiteral("E1"))) << refusal.toStdString();
    // E1 had not changed and could have been saved alone, yet he did not get the 7 either. The
    // bulk edit applies to the whole list or to nobody.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 工时标准 = 7"), 0);
    // Ending or deleting listed rows is refused the same way when one changed since the listing.
    const std::vector<MemberListRow> again = listed();
    // This call bypasses the check on the shown row, but the row counts as changed for the list
    // read before it.
    SetMemberStart(db(), again.front().id, QDate(2021, 3, 1));
    EXPECT_EQ(messageOf([&] {
                  ChangeShownMembers(db(), again, [&] { EndMembers(db(), {again.front().id, again.back().id}, QDate(2030, 1, 31)); });
              }),
              MembersChangedMessage({again.front()}));
    EXPECT_EQ(messageOf([&] { ChangeShownMember(db(), again.front(), [&] { DeleteMember(db(), again.front().id); }); }),
              kMemberChangedMessage);
    // Both memberships are still open, so the refused ending and the refused deletion left nothing
    // behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 终止日期 IS NULL"), 2);
}

// Collects the cases in which the staff record, the holdings and the scope disagree. The members
// and the departed are not opposites: F1 and F2 appear in both lists, as they hold a post in scope
// while their staff record names none.
TEST_F(MembershipTest, DepartedAndCandidateEdges)
{
    // A scope row for D2 that has ended: D2 lies outside the scope.
    db().exec("INSERT INTO 考勤范围设置 (考勤ID, 部门编号, 设置日期, 终止日期) VALUES (?, 'D2', ?, ?)",
              {u, QDate(2024, 1, 1), QDate(2024, 3, 1)});
    employee("F1");  // holds his post part-time only: his staff record names no post
    hold("F1", "P1", false);
    member(u, "F1", "P1", kPartTimePost);
    employee("F2");  // staff record's post is blank
    hold("F2", "P2");
    member(u, "F2", "P2", kMainPost);
    db().exec("UPDATE 员工档案 SET 岗位编号 = '' WHERE 工号 = 'F2'");
    employee("F3");  // main post in a department code with no department record, outside the scope
    post("PZ", "DZ");
    hold("F3", "PZ");
    hold("F3", "P3", false);
    member(u, "F3", "P3", kMainPost);
    employee("F4");  // a main holding outside the scope that has ended does not count
    hold("F4", "PX");
    db().exec("UPDATE 岗位员工new SET 离岗日期 = ? WHERE 员工代号 = 'F4'", {QDate(2024, 2, 1)});
    hold("F4", "P4");
    member(u, "F4", "P4", kMainPost);
    employee("F6");  // main post in D2, whose scope row has ended
    hold("F6", "PX");
    member(u, "F6", "PX", kMainPost);
    employee("F7");
    hold("F7", "PY");
    member(u, "F7", "PY", kMainPost);
    employee("F8");  // his holding has ended and another employee holds the post now
    post("P7", "D1");
    hold("F8", "P7");
    db().exec("UPDATE 岗位员工new SET 离岗日期 = ? WHERE 员工代号 = 'F8'", {QDate(2024, 2, 1)});
    member(u, "F8", "P7", kMainPost);
    employee("F9");
    hold("F9", "P7");
    employee("G1");  // an ended membership: a candidate again
    hold("G1", "P5");
    member(u, "G1", "P5", kMainPost);
    db().exec("UPDATE 员工考勤部门设置 SET 终止日期 = ? WHERE 员工编号 = 'G1'", {QDate(2024, 3, 31)});
    employee("G2");  // his holding has ended: no candidate
    hold("G2", "P6");
    db().exec("UPDATE 岗位员工new SET 离岗日期 = ? WHERE 员工代号 = 'G2'", {QDate(2024, 2, 1)});

    // F3, F6 and F8 are missing: the main post of the first two lies outside the scope, and the
    // holding of F8 has ended. F4 stays, because his holding outside the scope is over.
    EXPECT_EQ(staffOf(LoadMemberList(db(), u)), (QStringList{"F1/P1", "F2/P2", "F4/P4", "F7/PY"}));
    // F8 counts as departed although P7 is held again, because the present holder is F9. His row
    // comes before that of F6, as D1 precedes D2.
    EXPECT_EQ(staffOf(LoadDepartedMembers(db(), u)), (QStringList{"F1/P1", "F2/P2", "F3/P3", "F8/P7", "F6/PX"}));
    // Ordered by post, P5 comes before P7, so G1 leads. The two orders below put F9 first, which
    // shows that the chosen order really takes effect.
    EXPECT_EQ(staffOf(LoadNewCandidates(db(), u, CandidateOrder::DepartmentPost)), (QStringList{"G1/P5", "F9/P7"}));
    EXPECT_EQ(staffOf(LoadNewCandidates(db(), u, CandidateOrder::StaffNo)), (QStringList{"F9/P7", "G1/P5"}));
    EXPECT_EQ(staffOf(LoadNewCandidates(db(), u, CandidateOrder::Name)), (QStringList{"F9/P7", "G1/P5"}));
}

TEST_F(MembershipTest, MemberListRunsByDepartmentCodeShorterFirstThenStaffNumber)
{
    // Added in another order than listed: D10 after D1, staff numbers compared as text.
    const std::pair<const char*, const char*> rows[] = {{"E20", "PY"}, {"E9", "P2"}, {"E10", "P1"}, {"E100", "P3"}};
    for (const auto& [staffNo, post] : rows) {
        employee(staffNo);
        hold(staffNo, post);
        member(u, staffNo, post, kMainPost);
    }
    // E20 comes last although "E20" sorts before "E9", because the department decides first and
    // his is D10. Within D1 the numbers compare as text: E10, E100, E9.
    EXPECT_EQ(staffOf(LoadMemberList(db(), u)), (QStringList{"E10/P1", "E100/P3", "E9/P2", "E20/PY"}));
}

TEST_F(MembershipTest, BulkUpdatesPassTheParameterLimit)
{
    constexpr int n = 33000;  // above SQLite's limit of bound values in one statement
    // One recursive statement creates members B1 to B33000, which avoids 33000 separate inserts.
    // No staff records or holdings exist for them; the calls tested here work on membership keys
    // alone.
    db().exec(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1) "
                             "INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期) "
                             "SELECT CAST(? AS INTEGER), 'D1', 'P1', 'B' || i, '主要岗位', CAST(? AS DATE) FROM k")
                  .arg(n),
              {u, QDate(2024, 1, 1)});
    std::vector<qint64> ids;
    for (const SqlRow& r : db().rows("SELECT ID FROM 员工考勤部门设置 WHERE 考勤ID = ?", {u}))
        ids.push_back(r.integer(u"ID"));
    ASSERT_EQ(ids.size(), static_cast<size_t>(n));
    // All three calls get the full list of keys. A statement with one bound value per key would
    // fail at this size, so each of them has to pass the keys in another way or in portions.
    SetMemberFlag(db(), ids, MemberFlag::DayShift, true);
    SetStandardHours(db(), ids, 160);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 常日班 = 1 AND 工时标准 = 160"), n);
    EXPECT_EQ(EndMembers(db(), ids, QDate(2024, 4, 30)), n);
}


// Every writer of a membership row, whether or not it is the member screen's own edit, leaves a save
// opened before it refused: the ending, the flags, the hours and the start alike.
TEST_F(MembershipTest, EveryWriterOfAMembershipRefusesAnEditOpenedBeforeIt)
{
    employee("E1");
    hold("E1", "P1");
    const qint64 id = member(u, "E1", "P1", kMainPost);
    // One writer sets a column to itself and changes no value, so the refusal must come from the
    // row having been written, not from a difference in its contents. Ending stands last: the
    // member list is read again before each writer, and nothing reads it after that one.
    const std::vector<std::pair<const char*, std::function<void()>>> writers{
        {"day-shift flag", [&] { SetMemberFlag(db(), {id}, MemberFlag::DayShift, true); }},
        {"hours-based flag", [&] { SetMemberFlag(db(), {id}, MemberFlag::HoursBased, false); }},
        {"standard hours", [&] { SetStandardHours(db(), {id}, 8); }},
        {"start", [&] { SetMemberStart(db(), id, QDate(2021, 2, 1)); }},
        {"any other statement", [&] { db().exec("UPDATE 员工考勤部门设置 SET 常日班 = 常日班 WHERE ID = ?", {id}); }},
        {"ending", [&] { EndMembers(db(), {id}, QDate(2030, 1, 31)); }},
    };
    for (const auto& [what, write] : writers) {
        SCOPED_TRACE(what);
        // Read anew for each writer, so that a refusal is due to that one write and not to those
        // before it.
        const MemberListRow shown = LoadMemberList(db(), u).front();
        write();
        EXPECT_EQ(messageOf([&] { ChangeShownMember(db(), shown, [&] { SetStandardHours(db(), {id}, 3); }); }),
                  kMemberChangedMessage);
        // The refused edit would have stored 3, a value none of the writers uses.
        EXPECT_NE(count("SELECT 工时标准 FROM 员工考勤部门设置 WHERE ID = ?", {id}), 3);
    }
}

// A candidate list read before another workstation moved an employee stores nothing and names him; the
// same list read again adds him at the post he holds now.
TEST_F(MembershipTest, AListReadBeforeAMoveAddsNothingAndNamesTheEmployee)
{
    employee("E6");
    hold("E6", "P6");
    employee("E1");
    hold("E1", "P1");
    const auto listed = LoadNewCandidates(db(), u, CandidateOrder::StaffNo);
    ASSERT_EQ(staffOf(listed), (QStringList{"E1/P1", "E6/P6"}));
    // Moves E6 from P6 to P2 after the list was read. His old holding ends on 10 June, after the 1
    // June start used for the add, and the add is refused all the same.
    db().exec("UPDATE 岗位员工new SET 离岗日期 = ? WHERE 员工代号 = 'E6'", {QDate(2024, 6, 10)});
    hold("E6", "P2");
    const QString refusal = messageOf([&] { AddMembers(db(), u, listed, QDate(2024, 6, 1)); });
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("以下员工的岗位已被其他用户修改"))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("E6"))) << refusal.toStdString();
    EXPECT_FALSE(refusal.contains(QStringLiteral("E1"))) << refusal.toStdString();
    // E1 was still at his listed post but was not added either: one outdated entry stops the whole
    // list.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置"), 0);
    const auto again = LoadNewCandidates(db(), u, CandidateOrder::StaffNo);
    // The fresh list names E1 at P1 and E6 at P2, so both are added.
    EXPECT_EQ(AddMembers(db(), u, again, QDate(2024, 6, 1)).size(), 2u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 员工编号 = 'E6' AND 岗位编号 = 'P2'"), 1);
}

TEST_F(MembershipTest, BulkAddNumbersEveryCandidateItsOwnRow)
{
    // Many statements' worth of rows, one employee already a member and one with two posts.
    std::vector<CandidateRow> candidates;
    // The remainder test makes candidates 3, 10, 17 and so on part-time, which lets the check
    // below tell whether each row got its own kind of post.
    for (int i = 0; i < 257; ++i)
        candidates.push_back({"D1", "", QStringLiteral("Q%1").arg(i), "", QStringLiteral("B%1").arg(i), "", i % 7 != 3});
    // Index 257 is a second post for B2, an employee who is in the list already. He is not yet a
    // member when the call begins, so both rows are added.
    candidates.push_back({"D1", "", "Q2b", "", "B2", "", false});
    member(u, "B100", "Q100", kMainPost);
    // The holdings have to exist before the add, since a candidate whose holding is not found in
    // the database would have the list refused.
    holdListed(candidates);
    const auto added = AddMembers(db(), u, candidates, QDate(2024, 5, 1));
    // 258 candidates less B100, who is a member already, leave 257 added rows.
    ASSERT_EQ(added.size(), candidates.size() - 1);
    size_t previous = 0;
    for (const AddedMember& a : added) {
        // The results name candidates by their index in the list, in rising order and without 100,
        // the member from before. Index 0 needs its own condition because the running value starts
        // at 0.
        EXPECT_TRUE(a.candidate != 100 && (a.candidate == 0 || a.candidate > previous));
        previous = a.candidate;
        const CandidateRow& c = candidates[a.candidate];
        // Looks up the returned key together with everything the candidate stands for. If keys
        // were handed out in another order than the rows, the count would be 0.
        EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE ID = ? AND 考勤ID = ? AND 员工编号 = ? AND 岗位编号 = ? "
                        "AND 岗位情况 = ? AND 设置日期 = ?",
                        {a.id, u, c.staffNo, c.postCode, c.mainPost ? kMainPost : kPartTimePost, QDate(2024, 5, 1)}),
                  1);
    }
    // The 257 new rows and the earlier one of B100 make 258, the size of the list.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 考勤ID = ?", {u}), static_cast<int>(candidates.size()));
}
// Guards against a query per candidate: the number of statements must not grow with the length of
// the list.
TEST_F(MembershipTest, BulkAddTakesAsManyStatementsForOneCandidateAsForMany)
{
    // The prefix keeps the two runs apart, with post OQ0 and employee O0 in one and MQ0 and M0 in
    // the other. Otherwise the second run would meet posts and members of the first.
    const auto statementsToAdd = [&](const QString& prefix, int n) {
        std::vector<CandidateRow> candidates;
        for (int i = 0; i < n; ++i)
            candidates.push_back({"D1", "", prefix + QStringLiteral("Q%1").arg(i), "", prefix + QString::number(i), "", true});
        holdListed(candidates);
        // Taken after the posts and holdings are stored, so their many inserts do not count
        // towards the add.
        const qint64 before = db().statementCount();
        EXPECT_EQ(AddMembers(db(), u, candidates, QDate(2024, 5, 1)).size(), size_t(n));
        return db().statementCount() - before;
    };
    // The first numbers taken for a table may cost one statement more; never more for more rows.
    const qint64 one = statementsToAdd(QStringLiteral("O"), 1);
    // The single add ran first, so a statement spent on the table's first numbers falls into its
    // count. Twelve hundred rows must manage with no more than that.
    EXPECT_LE(statementsToAdd(QStringLiteral("M"), 1200), one);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 考勤ID = ?", {u}), 1201);
}

// Codes clash whatever their case, so "k1" meets K1 and "a1" meets A1. The refused adds leave no
// row behind, and a record that others refer to cannot be deleted until the reference is gone.
TEST_F(AttendanceSettingsTest, ItemsAndCategoriesRefuseClashesAndDeletesInUse)
{
    AddAttendanceCategory(db(), {"K1", QStringLiteral("请假"), {}, true, false});
    EXPECT_EQ(messageOf([&] { AddAttendanceCategory(db(), {"k1", "x", {}, false, false}); }),
              QStringLiteral("k1已经存在，请输入新的编号"));
    AddAttendanceItem(db(), {"A1", QStringLiteral("事假"), QStringLiteral("天数"), "K1", {}});
    AddAttendanceItem(db(), {"A2", QStringLiteral("病假"), QStringLiteral("天数"), "K1", QStringLiteral("备")});
    EXPECT_EQ(messageOf([&] { AddAttendanceItem(db(), {"a1", "x", QStringLiteral("次数"), "K1", {}}); }),
              QStringLiteral("考勤项目编号不能重复，请输入新的编号"));
    EXPECT_EQ(messageOf([&] { AddAttendanceItem(db(), {"A 3", "x", QStringLiteral("次数"), "K1", {}}); }),
              QStringLiteral("编号中不能含有空格！"));
    // A1 was added without a remark, which is stored as NULL and not as empty text; A2 has one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 考勤项目 WHERE 备注 IS NULL"), 1);
    EXPECT_EQ(messageOf([&] { DeleteAttendanceCategory(db(), "K1", QStringLiteral("请假")); }),
              QStringLiteral("请假已经设置了对应考勤项目，不能删除！"));

    // Used by a hand entry, by the hours mapping: refused; unused: deleted; gone meanwhile: reported.
    db().exec("INSERT INTO 考勤机数据 (CodeNo, 时间, 考勤项目编号) VALUES ('E1', ?, 'A1')", {QDateTime(QDate(2024, 5, 1), QTime(0, 0))});
    AddQuantityMapping(db(), QStringLiteral("夜班天数"), "A2", {}, "T001");
    for (const char* code : {"A1", "A2"})
        EXPECT_EQ(messageOf([&] { DeleteAttendanceItem(db(), code); }), QStringLiteral("该考勤项目已经使用，不能删除！")) << code;
    // The mapping was the only thing using A2, so the delete after this line goes through. A1
    // stays in use through the hand entry.
    DeleteQuantityMapping(db(), QStringLiteral("夜班天数"));
    DeleteAttendanceItem(db(), "A2");
    EXPECT_EQ(messageOf([&] { DeleteAttendanceItem(db(), "A2"); }), QStringLiteral("该考勤项目已被删除！"));
    // The same values serve as shown and as new, so the missing row is the only possible ground
    // for the refusal. It gets its own message, different from the one for a changed item.
    const AttendanceItem gone{"A2", "x", QStringLiteral("次数"), "K1", {}};
    EXPECT_EQ(messageOf([&] { UpdateAttendanceItem(db(), gone, gone); }),
              QStringLiteral("该考勤项目已被删除，无法修改！"));

    // The second argument is the day the screen showed: 0 while none is stored, then the 31 just
    // saved. The second save replaces the row, so the table holds one.
    SaveSystemCutOffDay(db(), 0, 31);
    SaveSystemCutOffDay(db(), 31, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 考勤截止日期设置"), 1);
    EXPECT_EQ(LoadSystemCutOffDay(db()), 0);
}

// Two workstations whose screens showed no row save one at once: one row stands, the other is refused.
TEST_F(AttendanceSettingsTest, FirstSavesOfOneStandingRowLeaveOne)
{
    AddAttendanceCategory(db(), {"K1", QStringLiteral("出勤"), {}, false, false});
    AddAttendanceItem(db(), {"A1", QStringLiteral("夜班"), QStringLiteral("天数"), "K1", {}});
    employee("E1");
    post("P1", "D1");
    hold("E1", "P1");
    // The keys are indexed by workstation number, so the unit stored with the membership tells
    // which workstation won.
    const std::array<qint64, 2> units{unit("U0"), unit("U1")};
    // Names the post E1 actually holds. A candidate at another post would be refused for that
    // reason, and not because he has become a member.
    const CandidateRow e1{"D1", QStringLiteral("部门D1"), "P1", QStringLiteral("岗位P1"), "E1", QStringLiteral("E1"), true};
    // Each entry has a label, a statement that removes the record, the save for workstation 0 or
    // 1, a count of the rows, a reader for the stored value, the two values that may stand, and
    // the refusal message. The saves all state that no record was shown, and the differing values
    // identify the winner.
    expectFirstSavesOneStands({
        {"hours-based pair", QStringLiteral("DELETE FROM 工时考勤设置"),
         [](Database& on, int ws) { AddHoursSettings(on, "D1", {"G1"}, QDate(2024, 5, 1 + ws), QStringLiteral("T%1").arg(ws)); },
         QStringLiteral("SELECT COUNT(*) FROM 工时考勤设置 WHERE 终止日期 IS NULL"),
         [&] { return LoadHoursSettings(db(), "D1").front().start.toString(Qt::ISODate); },
         {QStringLiteral("2024-05-01"), QStringLiteral("2024-05-02")}, kHoursSettingSavedElsewhereMessage},
        {"attendance period", QStringLiteral("DELETE FROM 考勤期设置"),
         [](Database& on, int ws) { SavePeriodDays(on, std::nullopt, {1 + ws, 31}); },
         QStringLiteral("SELECT COUNT(*) FROM 考勤期设置"), [&] { return QString::number(LoadPeriodDays(db())->first); },
         {QStringLiteral("1"), QStringLiteral("2")}, kPeriodSavedElsewhereMessage},
        {"system cut-off day", QStringLiteral("DELETE FROM 考勤截止日期设置"),
         [](Database& on, int ws) { SaveSystemCutOffDay(on, 0, 10 + ws); },
         QStringLiteral("SELECT COUNT(*) FROM 考勤截止日期设置"), [&] { return QString::number(LoadSystemCutOffDay(db())); },
         {QStringLiteral("10"), QStringLiteral("11")}, kCutOffDayChangedMessage},
        // Codes are unique whatever their case, which the index alone does not hold.
        {"attendance item", QStringLiteral("DELETE FROM 考勤项目 WHERE LOWER(考勤项目编号) = 'z9'"),
         [](Database& on, int ws) { AddAttendanceItem(on, {ws ? "z9" : "Z9", QStringLiteral("新项目"), QStringLiteral("次数"), "K1", {}}); },
         QStringLiteral("SELECT COUNT(*) FROM 考勤项目 WHERE LOWER(考勤项目编号) = 'z9'"),
         [&] { return text("SELECT 考勤项目编号 FROM 考勤项目 WHERE LOWER(考勤项目编号) = 'z9'"); },
         {QStringLiteral("Z9"), QStringLiteral("z9")}, QStringLiteral("考勤项目编号不能重复，请输入新的编号")},
        {"attendance category", QStringLiteral("DELETE FROM 考勤类别 WHERE 考勤类别编号 = 'Q7'"),
         [](Database& on, int ws) { AddAttendanceCategory(on, {"Q7", QStringLiteral("类别%1").arg(ws), {}, false, false}); },
         QStringLiteral("SELECT COUNT(*) FROM 考勤类别 WHERE 考勤类别编号 = 'Q7'"),
         [&] { return text("SELECT 类别 FROM 考勤类别 WHERE 考勤类别编号 = 'Q7'"); },
         {QStringLiteral("类别0"), QStringLiteral("类别1")}, QStringLiteral("Q7已经存在，请输入新的编号")},
        {"hours quantity mapping", QStringLiteral("DELETE FROM 工时项目对应考勤项目设置"),
         [](Database& on, int ws) { AddQuantityMapping(on, QStringLiteral("夜班天数"), "A1", QString::number(ws), "T001"); },
         QStringLiteral("SELECT COUNT(*) FROM 工时项目对应考勤项目设置"), [&] { return LoadQuantityMappings(db()).front().remark; },
         {QStringLiteral("0"), QStringLiteral("1")}, QStringLiteral("已存在相同项目名称，不能重复设置！")},
        {"late and early limit", QStringLiteral("DELETE FROM 迟到早退期限表"),
         [](Database& on, int ws) { SaveLateEarlyLimit(on, {}, {0, QStringLiteral("迟到"), 10 + ws}); },
         QStringLiteral("SELECT COUNT(*) FROM 迟到早退期限表"),
         [&] { return QString::number(LoadLateEarlyLimits(db()).front().minutes); },
         {QStringLiteral("10"), QStringLiteral("11")}, QStringLiteral("选择的名称在列表中已存在！")},
        // One employee added to two units at once: the screen tells the one that added nobody.
        {"attendance membership", QStringLiteral("DELETE FROM 员工考勤部门设置"),
         [=](Database& on, int ws) {
             // AddMembers returns an empty list for an employee who is a member already. The
             // exception turns that into a refusal, so this entry can be checked like the others.
             if (AddMembers(on, units[static_cast<size_t>(ws)], {e1}, QDate(2024, 5, 1)).empty())
                 throw AppError(QStringLiteral("该员工已设置了考勤部门，不能重复添加！"));
         },
         QStringLiteral("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 终止日期 IS NULL"),
         [&] { return QString::number(count("SELECT 考勤ID FROM 员工考勤部门设置")); },
         {QString::number(units[0]), QString::number(units[1])}, QStringLiteral("该员工已设置了考勤部门，不能重复添加！")},
    });
}

// Covers the smaller settings in turn: pairs of department and post category paid by hours,
// quantity mappings, the attendance period and the limits for lateness and leaving early.
TEST_F(AttendanceSettingsTest, HoursPairsMappingsPeriodAndLimits)
{
    AddHoursSettings(db(), "D1", {"G1", "G2"}, QDate(2024, 5, 1), "T001");
    // The clash is with the G2 pair in force, although the call names G2 alone and the first one
    // set two categories together.
    EXPECT_EQ(messageOf([&] { AddHoursSettings(db(), "D1", {"G2"}, QDate(2024, 5, 1), "T001"); }),
              kHoursSettingSavedElsewhereMessage);
    const QDate set(2024, 5, 1);
    // The date a pair was set identifies it along with department and category, and its end may
    // not come before that date.
    EXPECT_EQ(messageOf([&] { EndHoursSetting(db(), "D1", "G1", set, QDate(2024, 4, 30)); }), QStringLiteral("终止日期不能早于设置日期！"));
    EXPECT_TRUE(EndHoursSetting(db(), "D1", "G1", set, QDate(2024, 5, 10)));
    // With no pair in force the call returns false. Once the pair has been set again, the same old
    // date is refused with an exception instead, because it no longer matches the pair in force.
    EXPECT_FALSE(EndHoursSetting(db(), "D1", "G1", set, QDate(2024, 5, 10)));
    AddHoursSettings(db(), "D1", {"G1"}, QDate(2024, 5, 11), "T001");  // set again after its end
    // A list read before it was ended and set again does not end the new pair.
    EXPECT_EQ(messageOf([&] { EndHoursSetting(db(), "D1", "G1", set, QDate(2024, 5, 20)); }), kHoursSettingChangedMessage);
    EXPECT_EQ(LoadHoursSettings(db(), "D1").size(), 2u);
    EXPECT_EQ(LoadHoursSettings(db(), "D1").size(), 2u);
    // Three rows in all: G2, the ended G1 and the G1 set again. The two in force are the ones the
    // list shows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工时考勤设置"), 3);

    AddAttendanceCategory(db(), {"K1", QStringLiteral("出勤"), {}, false, false});
    AddAttendanceItem(db(), {"A1", QStringLiteral("夜班"), QStringLiteral("天数"), "K1", {}});
    AddQuantityMapping(db(), QStringLiteral("夜班天数"), "A1", QStringLiteral("备注"), "T001");
    AddQuantityMapping(db(), QStringLiteral("实际出勤天数"), "A1", {}, "T001");
    EXPECT_EQ(messageOf([&] { AddQuantityMapping(db(), QStringLiteral("夜班天数"), "A1", {}, "T001"); }),
              QStringLiteral("已存在相同项目名称，不能重复设置！"));
    // This quantity has no mapping. Updating it returns false and adds no row, so the list still
    // has two entries further down.
    QuantityMapping unmapped;
    unmapped.quantity = QStringLiteral("午餐补贴天数");
    EXPECT_FALSE(UpdateQuantityMapping(db(), unmapped, "A1", {}, "T001"));
    EXPECT_TRUE(UpdateQuantityMapping(db(), LoadQuantityMappings(db()).front(), "A1", {}, "T002"));
    // The first mapping was added with a remark and the second without. Both are NULL now, so the
    // update reached the first one and cleared its remark.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工时项目对应考勤项目设置 WHERE 备注 IS NULL"), 2);
    EXPECT_EQ(LoadQuantityMappings(db()).size(), 2u);

    EXPECT_FALSE(LoadPeriodDays(db()).has_value());
    SavePeriodDays(db(), std::nullopt, {26, 25});  // a first day after the last spans the month's end
    // The second argument has to match the stored period. The new one replaces it in the same row,
    // which leaves one row in the table.
    SavePeriodDays(db(), PeriodDays{26, 25}, {1, 31});
    EXPECT_EQ(count("SELECT COUNT(*) FROM 考勤期设置"), 1);
    EXPECT_EQ(LoadPeriodDays(db())->first, 1);
    // Tries a day just below and just above the range and a negative one. The stored period is
    // read again for each, so the refusal is about the range and not about an outdated screen.
    for (const PeriodDays bad : {PeriodDays{0, 31}, PeriodDays{1, 32}, PeriodDays{-3, 5}})
        EXPECT_EQ(messageOf([&] { SavePeriodDays(db(), LoadPeriodDays(db()), bad); }), QStringLiteral("日期只能是1-31之间的整数！"));

    const qint64 late = SaveLateEarlyLimit(db(), {}, {0, QStringLiteral("迟到"), 10});
    SaveLateEarlyLimit(db(), {}, {0, QStringLiteral("早退"), 5});
    // The limit as a screen would have shown it right after the first save, with 10 minutes.
    const LateEarlyLimit shown{late, QStringLiteral("迟到"), 10};
    EXPECT_EQ(messageOf([&] { SaveLateEarlyLimit(db(), {}, {0, QStringLiteral("迟到"), 1}); }), QStringLiteral("选择的名称在列表中已存在！"));
    // Renaming is checked like adding: the name belongs to the other limit. Keeping its own name,
    // as the next save does, is no clash.
    EXPECT_EQ(messageOf([&] { SaveLateEarlyLimit(db(), shown, {late, QStringLiteral("早退"), 1}); }),
              QStringLiteral("选择的名称在列表中已存在！"));
    EXPECT_EQ(SaveLateEarlyLimit(db(), shown, {late, QStringLiteral("迟到"), 15}), late);
    // The stored value is 15 by now, so the row shown here is out of date as well. The message is
    // about the negative number, which means the input is checked before the comparison.
    EXPECT_EQ(messageOf([&] { SaveLateEarlyLimit(db(), shown, {late, QStringLiteral("迟到"), -5}); }), QStringLiteral("时限不能为负数！"));
    EXPECT_EQ(LoadLateEarlyLimits(db()).front().minutes, 15);
}

} // namespace
