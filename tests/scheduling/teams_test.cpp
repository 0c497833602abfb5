// Categories, teams, time slots and shifts: what each save checks.
#include "SchedFixture.h"

#include "platform/AppError.h"
#include "platform/Revision.h"
#include "scheduling/Teams.h"
#include "scheduling/TimeSlots.h"
#include "shell/ClerkUser.h"

namespace {

// Each refused row breaks a single input and leaves the others valid, so its message can only
// belong to that input. A name of blanks counts as missing. Hours may have a fraction while the
// head count may not: 8.5 passes as hours and is refused as a count. An empty count and an
// unreadable one get different messages, whereas hours use one message for both. The last row
// expects an empty message, which means accepted.
TEST(TeamInput, ChecksRunInOrder)
{
    const struct {
        const char *code, *name, *hours, *count;
        bool colour;
        const char* message;
    } cases[] = {
        {"", "甲班", "8", "5", true, "请输入组编号"},
        {"A", " ", "8", "5", true, "请输入组名称！"},
        {"A", "甲班", "", "5", true, "请输入工作时间长度！"},
        {"A", "甲班", "八", "5", true, "请输入工作时间长度！"},
        {"A", "甲班", "8.5", "", true, "请输入人数！"},
        {"A", "甲班", "8.5", "8.5", true, "请输入整数！"},
        {"A", "甲班", "8.5", "x", true, "请输入整数！"},
        {"A", "甲班", "8.5", "5", false, "请选择颜色！"},
        {"A", "甲班", "8.5", "5", true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckTeamInput(QString::fromUtf8(c.code), QString::fromUtf8(c.name), QString::fromUtf8(c.hours),
                                 QString::fromUtf8(c.count), c.colour)
                      .message,
                  QString::fromUtf8(c.message))
            << c.code << c.name << c.hours << c.count;
}

TEST(ShiftInput, TimesAndCapacity)
{
    // An empty text means the times are accepted. The third argument is the number of days between
    // start and end: 20:00 to 08:00 is refused at 0 and passes at 1, as a shift of 12 hours. On
    // the same day the end must be strictly later, so 12:00 to 12:00 is refused as well.
    EXPECT_EQ(CheckShiftTimes(QTime(8, 0), QTime(17, 0), 0), QString());
    EXPECT_EQ(CheckShiftTimes(QTime(20, 0), QTime(8, 0), 0), QStringLiteral("下班时间小于上班时间，请选择间隔天数！"));
    EXPECT_EQ(CheckShiftTimes(QTime(12, 0), QTime(12, 0), 0), QStringLiteral("下班时间小于上班时间，请选择间隔天数！"));
    EXPECT_EQ(CheckShiftTimes(QTime(20, 0), QTime(8, 0), 1), QString());
    EXPECT_EQ(CheckShiftTimes(QTime(20, 0), QTime(8, 0), 2), QString());
    // The capacity is never below 1: zero, a negative number, an empty text and plain letters all
    // give 1. Leading digits count even with text after them, so 3组 gives 3.
    for (const auto& [typed, capacity] : std::vector<std::pair<const char*, int>>{{"0", 1}, {"", 1}, {"abc", 1}, {"3", 3}, {"3组", 3}, {"-2", 1}})
        EXPECT_EQ(CapacityOf(QString::fromUtf8(typed)), capacity) << typed;
}

// Adds nothing to SchedTest; TEST_F takes the suite's name from the fixture class, so these tests
// get a name of their own.
class TeamsTest : public SchedTest {};

TEST_F(TeamsTest, CategoryCodesAreTrimmedUniqueAndKeepTheirDepartment)
{
    // The second department must exist for the duplicate below to be tried there: K1 belongs to D1
    // and is still taken in D2, so codes are unique across departments.
    dept(QStringLiteral("D2"));
    AddCategory(db(), {QStringLiteral(" K1 "), QStringLiteral("保洁"), QStringLiteral("D1"), {}});
    EXPECT_TRUE(LoadCategory(db(), QStringLiteral("K1")));
    EXPECT_EQ(messageOf([&] { AddCategory(db(), {QStringLiteral("K1"), QStringLiteral("x"), QStringLiteral("D2"), {}}); }),
              QStringLiteral("编号已存在，请重新输入！"));
    // Trimming covers only the ends; a space inside the code is refused rather than removed.
    EXPECT_EQ(messageOf([&] { AddCategory(db(), {QStringLiteral("K 2"), QStringLiteral("x"), QStringLiteral("D1"), {}}); }),
              QStringLiteral("编号不能包含空格！"));
    EXPECT_EQ(messageOf([&] { AddCategory(db(), {QStringLiteral("K3"), QStringLiteral("x"), QString(), {}}); }),
              QStringLiteral("请选择部门！"));
    // A new category starts at revision 0, which is what this save passes as opened. The call has
    // no department argument, so the department chosen when the category was added stays.
    UpdateCategory(db(), QStringLiteral("K1"), 0, QStringLiteral("绿化"), QStringLiteral("说明"));
    EXPECT_EQ(LoadCategory(db(), QStringLiteral("K1"))->deptCode, QStringLiteral("D1"));
    EXPECT_EQ(LoadCategory(db(), QStringLiteral("K1"))->name, QStringLiteral("绿化"));
    // The revision a save hands back is the stored one, past the limit too: the screen saves again over it.
    db().exec(QStringLiteral("INSERT INTO 班组类别 (班组类别编号, 班组类别名称, 部门编号, 修订号) VALUES ('K9', '临时', 'D1', ?)"),
              {kRevisionLimit});
    // At the limit the revision starts again from 0 instead of growing further. The next save
    // passes that 0 and gets 1, so a record that reached the limit can still be edited.
    const qint64 saved = UpdateCategory(db(), QStringLiteral("K9"), kRevisionLimit, QStringLiteral("绿化二"), {});
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(saved, LoadCategory(db(), QStringLiteral("K9"))->revision);
    EXPECT_EQ(UpdateCategory(db(), QStringLiteral("K9"), saved, QStringLiteral("绿化三"), {}), 1);
    EXPECT_EQ(LoadCategory(db(), QStringLiteral("K9"))->name, QStringLiteral("绿化三"));
}

TEST_F(TeamsTest, TeamCodesStayTakenAndDeletesNeedNoMembers)
{
    category(QStringLiteral("C1"));
    Team t;
    t.code = QStringLiteral("A1");
    t.name = QStringLiteral("甲班");
    t.categoryCode = QStringLiteral("C1");
    t.hours = 8.5;
    t.headCount = 5;
    t.colour = kTeamColours[1];
    t.start = QDate(2024, 5, 1);
    const qint64 id = AddTeam(db(), t);
    // Ending a team does not release its code: A1 is refused afterwards although the team is no
    // longer running.
    TerminateTeam(db(), id, QDate(2024, 5, 2));
    EXPECT_EQ(messageOf([&] { AddTeam(db(), t); }), QStringLiteral("已经有一个编号为A1的班组，请输入其他班组编号"));
    t.code = QStringLiteral("A2");
    const qint64 second = AddTeam(db(), t);
    t.id = second;
    t.code = QStringLiteral("ZZ");  // the code is locked once stored
    t.name = QStringLiteral("乙班");
    // The changed code is ignored without a refusal, while the name in the same save is stored. A
    // caller therefore gets no error to tell it that the code was left alone.
    UpdateTeam(db(), t);
    EXPECT_EQ(LoadTeam(db(), second)->code, QStringLiteral("A2"));
    EXPECT_EQ(LoadTeam(db(), second)->name, QStringLiteral("乙班"));
    DeleteTeam(db(), second);
    EXPECT_FALSE(LoadTeam(db(), second));
    // The membership is already over and so is its team, yet the category still cannot be deleted:
    // past members count, not only present ones.
    member(id, QStringLiteral("E1"), QDate(2024, 5, 1), QDate(2024, 5, 2));
    EXPECT_EQ(messageOf([&] { DeleteCategory(db(), QStringLiteral("C1")); }), QStringLiteral("该班组已经添加过人员，无法删除！"));
}

TEST_F(TeamsTest, ShiftCodesAreCheckedAndTheNewIdReadBack)
{
    Shift s;
    s.code = QStringLiteral("D");
    s.name = QStringLiteral("白班");
    s.start = QStringLiteral("08:00:00");
    s.end = QStringLiteral("17:00:00");
    s.from = QDate(2024, 5, 1);
    const qint64 id = AddShift(db(), s);
    EXPECT_GT(id, 0);
    // No colour was set on the shift, so the default is filled in on adding.
    EXPECT_EQ(LoadShift(db(), id)->colour, kShiftDefaultColour);
    // The empty code, 01 and the code already in use are all refused, and blanks around them do
    // not help, as the code is trimmed before it is checked.
    for (const char* code : {"", "01", " 01 ", "D", " D "}) {
        Shift t = s;
        t.code = QString::fromUtf8(code);
        EXPECT_FALSE(messageOf([&] { AddShift(db(), t); }).isEmpty()) << code;
    }
    // Codes are compared as text and not as numbers: 1 and 001 are both allowed, and both exist
    // side by side, although 01 is refused.
    for (const char* code : {"1", "001"}) {
        Shift t = s;
        t.code = QString::fromUtf8(code);
        EXPECT_GT(AddShift(db(), t), 0) << code;
    }
    Shift night = s;
    night.code = QStringLiteral("N");
    night.start = QStringLiteral("22:00:00");
    night.end = QStringLiteral("06:00:00");
    EXPECT_EQ(messageOf([&] { AddShift(db(), night); }), QStringLiteral("下班时间小于上班时间，请选择间隔天数！"));
    // One day between start and end makes 22:00 to 06:00 a valid shift of eight hours. The
    // capacity of 0 set next is stored as 1.
    night.dayOffset = 1;
    night.capacity = 0;
    const qint64 nightId = AddShift(db(), night);
    EXPECT_EQ(LoadShift(db(), nightId)->capacity, 1);
    // A shift without an id stands for no selection and is refused before anything is changed.
    EXPECT_EQ(messageOf([&] { UpdateShift(db(), Shift{}); }), QStringLiteral("请先选择一个班次！"));
    EndShift(db(), nightId, QDate(2024, 5, 3));
    // D, 1 and 001 remain; the ended night shift drops out of the current list. Looking it up by
    // code still finds it with its end date, so rows that name it can be resolved.
    EXPECT_EQ(LoadCurrentShifts(db()).size(), 3u);
    EXPECT_EQ(LoadShiftByCode(db(), QStringLiteral("N"))->to, QDate(2024, 5, 3));
}

// A code named anywhere keeps its shift: renaming it would leave those rows without their shift.
TEST_F(TeamsTest, ShiftCodesInUseAreKeptOthersMayBeRenamed)
{
    employee(QStringLiteral("E1"));
    // Gives the UPDATE of case C a row to change; without a slot it would touch nothing and the
    // code would count as free.
    slot(QStringLiteral("C1"), QStringLiteral("08:00:00"), QStringLiteral("17:00:00"), 0);
    const QString rule = QStringLiteral("INSERT INTO 班次规则设置 (工号, 班次规则, 设置日期, 终止日期) VALUES (?, ?, ?, ?)");
    struct Case {
        const char* code;
        QString use;         // a statement naming the code, empty for none
        SqlParams values;
        bool used;
    };
    const QDate day(2024, 5, 1);
    // D shows that a code is found inside a comma-separated rule. G_1 guards against loose
    // matching: in a LIKE pattern the underscore stands for any character, so G_1 would match GX1,
    // and a plain substring search would find it in G_12. Only a whole entry equal to the code
    // counts as use.
    const Case cases[] = {
        {"A", {}, {}, false},
        {"B", QStringLiteral("INSERT INTO 部门班次 (部门编号, 班次代号) VALUES ('D1', ?)"), {QStringLiteral("B")}, true},
        {"C", QStringLiteral("UPDATE 班组时间段设置 SET 班次代号 = ?"), {QStringLiteral("C")}, true},
        {"D", rule, {QStringLiteral("E1"), QStringLiteral("01,D,01"), day, QVariant()}, true},
        {"E", QStringLiteral("INSERT INTO 员工工作时间表 (工号, 日期, 班次代号) VALUES ('E1', '20240502', ?)"), {QStringLiteral("E")}, true},
        // An ended rule, and live rules that only look alike, leave the code free.
        {"F", rule, {QStringLiteral("E2"), QStringLiteral("F"), QDate(2024, 1, 1), QDate(2024, 2, 1)}, false},
        {"G_1", rule, {QStringLiteral("E3"), QStringLiteral("GX1,G_12"), day, QVariant()}, false},
    };
    for (const Case& c : cases) {
        const QString code = QString::fromUtf8(c.code);
        Shift s;
        s.code = code;
        s.name = QStringLiteral("班次") + code;
        s.start = QStringLiteral("08:00:00");
        s.end = QStringLiteral("17:00:00");
        s.from = QDate(2024, 5, 1);
        s.id = AddShift(db(), s);
        if (!c.use.isEmpty())
            db().exec(c.use, c.values);
        EXPECT_EQ(ShiftCodeInUse(db(), code), c.used) << c.code;

        s.name = QStringLiteral("新名");  // the other fields may always change
        // The new revision is kept for the next save. With the old one that save could be refused
        // as stale, and the test would not show whether the code was the reason.
        s.revision = UpdateShift(db(), s);
        // A becomes A9, a code no other case uses, so a refusal cannot come from a clash with
        // another shift.
        s.code = code + QStringLiteral("9");
        if (c.used) {
            EXPECT_EQ(messageOf([&] { UpdateShift(db(), s); }), QStringLiteral("该班次已被使用，班次代号不能修改。")) << c.code;
            EXPECT_EQ(LoadShift(db(), s.id)->code, code);
        } else {
            UpdateShift(db(), s);
            EXPECT_EQ(LoadShift(db(), s.id)->code, s.code) << c.code;
        }
        // Holds in both branches: the refused rename leaves the name from the save before it in
        // place.
        EXPECT_EQ(LoadShift(db(), s.id)->name, QStringLiteral("新名"));
    }
}

TEST_F(TeamsTest, SlotsAreNeverDeletedAndEndOnce)
{
    category(QStringLiteral("C1"));
    TimeSlot s;
    s.categoryCode = QStringLiteral("C1");
    s.start = QStringLiteral("20:00:00");
    s.end = QStringLiteral("08:00:00");
    s.from = QDateTime(QDate(2024, 5, 1), QTime(10, 0));
    // Slots follow the same rule as shifts: 20:00 to 08:00 needs at least one day between, which
    // the next step supplies.
    EXPECT_EQ(messageOf([&] { AddSlot(db(), s); }), QStringLiteral("下班时间小于上班时间，请选择间隔天数！"));
    s.dayOffset = 1;
    s.id = AddSlot(db(), s);
    EXPECT_EQ(LoadSlots(db(), QStringLiteral("C1")).front().capacity, 1);
    EXPECT_TRUE(EndSlot(db(), s.id, QDateTime(QDate(2024, 5, 2), QTime(9, 0))));
    // The second call returns false and changes nothing; the check at the end of the test finds
    // the first end date, the 2nd of May, and not the 3rd.
    EXPECT_FALSE(EndSlot(db(), s.id, QDateTime(QDate(2024, 5, 3), QTime(9, 0))));
    // The slot as opened before its end is refused; opened again it saves.
    s.capacity = 3;
    EXPECT_EQ(messageOf([&] { UpdateSlot(db(), s); }), kSlotChangedMessage);
    // Ending the slot moved its revision on, so the copy in hand is stale until the stored
    // revision is taken over. Only the revision is refreshed, so the capacity of 3 is still the
    // change being saved.
    s.revision = LoadSlots(db(), QStringLiteral("C1")).front().revision;
    UpdateSlot(db(), s);
    const TimeSlot stored = LoadSlots(db(), QStringLiteral("C1")).front();
    EXPECT_EQ(stored.capacity, 3);
    // The saved copy never had an end date set, yet the stored one survives: an ordinary save does
    // not reopen an ended slot.
    EXPECT_EQ(stored.to.date(), QDate(2024, 5, 2));
}

TEST_F(TeamsTest, RightsDecideTheDepartmentsAUserWorksOn)
{
    dept(QStringLiteral("D2"));
    category(QStringLiteral("C1"));
    category(QStringLiteral("C2"), QStringLiteral("D2"));
    // With false as the last argument only the given department's categories come back, here C1
    // alone. The same call with true, at the end of the test, returns C1 and C2.
    EXPECT_EQ(LoadSchedulingCategories(db(), QStringLiteral("D1"), false).size(), 1u);
    EXPECT_NO_THROW(RequireScheduleRight(db(), CurrentClerkUser(), QStringLiteral("C1")));
    EXPECT_EQ(messageOf([&] { RequireScheduleRight(db(), CurrentClerkUser(), QStringLiteral("C2")); }), QStringLiteral("您没有该部门的排班权限！"));
    // 排班设置 counts for the department and post together; 人事 and 班组人员设置 for the post alone.
    db().exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('排班设置', 'D9', '0001')"));
    db().exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('人事', 'D9', '0001')"));
    // The 排班设置 row names D9 and so does not match this user, although the post does. The 人事 row
    // matches by post despite the same D9, which is why teams may be kept but members may not.
    EXPECT_FALSE(MayScheduleDepartment(db(), CurrentClerkUser(), QStringLiteral("D2")));
    EXPECT_TRUE(MayKeepTeamsOf(db(), CurrentClerkUser(), QStringLiteral("D2")));
    EXPECT_FALSE(MayKeepMembersOf(db(), CurrentClerkUser(), QStringLiteral("D2")));
    // Now department and post both match. The right then reaches beyond the user's own department:
    // D2 is allowed although the row names D1.
    db().exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('排班设置', 'D1', '0001')"));
    EXPECT_TRUE(MayScheduleDepartment(db(), CurrentClerkUser(), QStringLiteral("D2")));
    const auto all = LoadSchedulingCategories(db(), QStringLiteral("D1"), true);
    ASSERT_EQ(all.size(), 2u);
}

} // namespace
