// Which submitted or approved sheets a change of an employee's days reaches.
#include "capture_fixture.h"

#include "attendance/AttendanceSettings.h"
#include "attendance/ClosedSheets.h"
#include "attendance/DayHolders.h"
#include "organisation/Departments.h"
#include "shell/ClerkUser.h"

#include <functional>
#include <optional>

namespace {

// 甲 is a member of unit A to 10 March and of unit B from the 11th. A's March sheet is approved, B's
// March sheet submitted, A's February sheet refused.
class ClosedSheetsTest : public CaptureTest {
protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        staff(QStringLiteral("001"), QStringLiteral("甲"));
        a = unit(QStringLiteral("A"), QStringLiteral("D1"));
        b = unit(QStringLiteral("B"), QStringLiteral("D2"));
        memberA = row(a, QStringLiteral("PA"), QDate(2024, 1, 1), QDate(2024, 3, 10));
        memberB = row(b, QStringLiteral("PB"), QDate(2024, 3, 11), {});
        const QDateTime on(QDate(2024, 4, 2), QTime(9, 0));
        sheet("24030001", a, "202403", "PA", on, on, 1);
        sheet("24030002", b, "202403", "PB", on, {}, {});
        sheet("24020001", a, "202402", "PA", on, on, 0);
    }
    qint64 row(qint64 unitId, const QString& post, const QDate& start, const QVariant& end)
    {
        return db().insert(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期, 终止日期) "
                                          "VALUES (?, 'D1', ?, '001', '主要岗位', ?, ?)"),
                           {unitId, post, start, end}, QStringLiteral("ID"));
    }
    void sheet(const char* number, qint64 unitId, const char* month, const char* post, const QVariant& submitted,
               const QVariant& decided, const QVariant& passed)
    {
        db().exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤年月, 提交日期, 审批日期, 审批通过, 流水号, 按小时) "
                                 "VALUES (?, ?, ?, ?, ?, ?, 1, 0)"),
                  {QString::fromLatin1(number), unitId, QString::fromLatin1(month), submitted, decided, passed});
        db().exec(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 岗位编号) VALUES (?, '001', ?)"),
                  {QString::fromLatin1(number), QString::fromLatin1(post)});
    }
    qint64 a = 0, b = 0, memberA = 0, memberB = 0;
};

TEST_F(ClosedSheetsTest, ASheetIsNamedOnlyWhenItHoldsADayOfTheChange)
{
    const QString sheetA = QStringLiteral("24030001（A组 202403）");
    const QString sheetB = QStringLiteral("24030002（B组 202403）");
    struct Case {
        const char* what;
        QDate from;
        QStringList sheets;
    };
    for (const Case& c : {Case{"from February: the refused sheet is open", QDate(2024, 2, 1), {sheetA, sheetB}},
                          Case{"from the 5th", QDate(2024, 3, 5), {sheetA, sheetB}},
                          Case{"from the 11th: B's days only", QDate(2024, 3, 11), {sheetB}},
                          Case{"from April", QDate(2024, 4, 1), {}}}) {
        SCOPED_TRACE(c.what);
        const ClosedDays closed = ClosedDaysFrom(db(), QStringLiteral("001"), c.from);
        EXPECT_EQ(closed.sheets, c.sheets);
        EXPECT_EQ(closed.any(), !c.sheets.isEmpty());
    }
    // A membership row reaches the sheets of its own days; the approved sheet's days stay on it when no
    // other row would take them.
    EXPECT_TRUE(MembershipClosedDays(db(), {memberA}).sheets.isEmpty());
    EXPECT_EQ(MembershipClosedDays(db(), {memberB}).sheets, QStringList{sheetB});
    EXPECT_TRUE(MembershipClosedDays(db(), {memberA}, QDate(2024, 3, 11)).sheets.isEmpty()) << "ended on the 10th";
    const ClosedDays both = MembershipClosedDays(db(), {memberA, memberB});
    EXPECT_EQ(both.sheets, QStringList{sheetB});
    EXPECT_EQ(both.from, QDate(2024, 3, 11));
    EXPECT_EQ(ClosedDaysQuestion(ClosedDaysFrom(db(), QStringLiteral("001"), QDate(2024, 3, 11))),
              QStringLiteral("员工001 甲自2024-03-11起的考勤已在已提交或已审批的考勤表中。\n"
                             "已提交：24030002（B组 202403）。继续则这些考勤表不能再同意，须审批不同意后重新生成该月的考勤表。"
                             "\n\n是否继续？"));
    // An approved sheet cannot be sent back: the question says that its days stay on it.
    EXPECT_EQ(ClosedDaysQuestion(ClosedDaysFrom(db(), QStringLiteral("001"), QDate(2024, 3, 5))),
              QStringLiteral("员工001 甲自2024-03-05起的考勤已在已提交或已审批的考勤表中。\n"
                             "已提交：24030002（B组 202403）。继续则这些考勤表不能再同意，须审批不同意后重新生成该月的考勤表。\n"
                             "已审批：24030001（A组 202403）。其中的日期仍计在这些考勤表中，不会计入其他考勤表。\n\n是否继续？"));
    // A flag or hours edit changes what a submitted sheet counts, never an approved sheet's days.
    EXPECT_TRUE(MembershipClosedDays(db(), {memberA}, {}, MembershipChange::Figures).sheets.isEmpty());
    EXPECT_EQ(MembershipClosedDays(db(), {memberB}, {}, MembershipChange::Figures).sheets, QStringList{sheetB});
}

// Each writer of membership rows, called without its screen, refuses what reaches a closed sheet and
// writes nothing; with the clerk's 是 to those sheets it goes on. A flag or hours edit never reaches the
// approved sheet (it moves no day).
TEST_F(ClosedSheetsTest, EveryMembershipWriterRefusesClosedDaysWithoutConsent)
{
    staff(QStringLiteral("002"), QStringLiteral("乙"));
    const QString sheetB = QStringLiteral("24030002（B组 202403）");
    const auto rows = [&] {
        QStringList out;
        db().forEach(QStringLiteral("SELECT ID, 设置日期, 终止日期, 常日班, 工时标准 FROM 员工考勤部门设置 ORDER BY ID"), {},
                     [&](const SqlRow& r) {
                         out << QStringLiteral("%1 %2 %3 %4 %5").arg(r.text(u"ID"), r.text(u"设置日期"), r.text(u"终止日期"),
                                                                    r.text(u"常日班"), r.text(u"工时标准"));
                     });
        return out.join(u';');
    };
    struct Case {
        const char* what;
        std::function<void(const ClosedDaysConsent&)> write;
        bool refused;
    };
    const CandidateRow newcomer{QStringLiteral("D2"), QStringLiteral("D2"), QStringLiteral("PB"), QStringLiteral("PB岗"),
                                QStringLiteral("002"), QStringLiteral("乙"), true};
    // 乙 holds the listed post, as the candidate list read it.
    db().exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号) VALUES ('PB', 1, 'PB岗', 'D2')"));
    db().exec(QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期) VALUES ('PB', '002', 1, ?)"),
              {QDate(2021, 1, 1)});
    const std::vector<Case> cases{
        {"a start moved later", [&](const ClosedDaysConsent& c) { SetMemberStart(db(), memberB, QDate(2024, 3, 15), c); }, true},
        {"an end inside the month", [&](const ClosedDaysConsent& c) { EndMembers(db(), {memberB}, QDate(2024, 3, 20), c); }, true},
        {"a day-shift flag on the submitted sheet's row",
         [&](const ClosedDaysConsent& c) { SetMemberFlag(db(), {memberB}, MemberFlag::DayShift, true, c); }, true},
        {"standard hours on it", [&](const ClosedDaysConsent& c) { SetStandardHours(db(), {memberB}, 166.64, c); }, true},
        {"a flag on the approved sheet's row only",
         [&](const ClosedDaysConsent& c) { SetMemberFlag(db(), {memberA}, MemberFlag::DayShift, true, c); }, false},
        {"a new member of B from the 1st", [&](const ClosedDaysConsent& c) { AddMembers(db(), b, {newcomer}, QDate(2024, 3, 1), c); },
         true},
        {"the row deleted", [&](const ClosedDaysConsent& c) { DeleteMember(db(), memberB, c); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = rows();
        std::optional<ClosedDays> refused;
        try {
            c.write({});
        } catch (const ClosedDaysRefused& e) {
            refused = e.closed();
        }
        ASSERT_EQ(refused.has_value(), c.refused);
        if (!refused)
            continue;
        EXPECT_EQ(refused->sheets, QStringList{sheetB});
        EXPECT_EQ(rows(), before) << "nothing written";
        c.write(ClosedDaysConsent{refused->sheets});
        EXPECT_NE(rows(), before);
    }
}

// The approved sheet is named only where the change would give one of its days to another line: a move
// starts one, an end or a post left leaves them to his other rows (here a second post in B from the 5th
// once it exists), a resignation to none. A submitted sheet is named when its lines' days change.
TEST_F(ClosedSheetsTest, AnApprovedSheetIsNamedOnlyWhereAnotherLineWouldTakeItsDays)
{
    const QString sheetA = QStringLiteral("24030001（A组 202403）");
    const QString sheetB = QStringLiteral("24030002（B组 202403）");
    struct Case {
        const char* what;
        std::function<ClosedDays()> find;
        QStringList sheets;
    };
    const std::vector<Case> before{
        {"a move from the 5th", [&] { return ClosedDaysFrom(db(), "001", QDate(2024, 3, 5)); }, {sheetA, sheetB}},
        {"A's post left from the 5th", [&] { return PostClosedDaysFrom(db(), "001", "PA", QDate(2024, 3, 5), DaysGoTo::OtherRows); }, {}},
        {"B's post left from the 5th", [&] { return PostClosedDaysFrom(db(), "001", "PB", QDate(2024, 3, 5), DaysGoTo::OtherRows); },
         {sheetB}},
        {"a resignation from the 5th", [&] { return ClosedDaysFrom(db(), "001", QDate(2024, 3, 5), DaysGoTo::Nobody); }, {sheetB}},
        {"A's row ended on the 4th", [&] { return MembershipClosedDays(db(), {memberA}, QDate(2024, 3, 5)); }, {}},
        {"B's start moved to the 5th: his days come to B",
         [&] { return MemberStartClosedDays(db(), memberB, QDate(2024, 3, 5)); }, {sheetA, sheetB}},
        {"B's start moved to the 15th", [&] { return MemberStartClosedDays(db(), memberB, QDate(2024, 3, 15)); }, {sheetB}},
        {"A's start moved to 1 March: January and February are no closed sheet's",
         [&] { return MemberStartClosedDays(db(), memberA, QDate(2024, 3, 1)); }, {}},
    };
    for (const Case& c : before) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.find().sheets, c.sheets);
    }
    db().exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期) "
                             "VALUES (?, 'D2', 'PC', '001', '兼职岗位', ?)"),
              {b, QDate(2024, 3, 5)});
    const std::vector<Case> withSecondPost{
        {"A's post left from the 5th", [&] { return PostClosedDaysFrom(db(), "001", "PA", QDate(2024, 3, 5), DaysGoTo::OtherRows); },
         {sheetA}},
        {"a resignation from the 5th", [&] { return ClosedDaysFrom(db(), "001", QDate(2024, 3, 5), DaysGoTo::Nobody); }, {sheetB}},
        {"A's row ended on the 4th", [&] { return MembershipClosedDays(db(), {memberA}, QDate(2024, 3, 5)); }, {sheetA}},
    };
    for (const Case& c : withSecondPost) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.find().sheets, c.sheets);
    }
}


// The guard names a closed sheet by what the write did to the days its unit's rows hold, whatever the
// writer: employment dates as well as memberships. An approved sheet is named only where another row
// takes its day or a day comes to it.
TEST_F(ClosedSheetsTest, TheGuardNamesTheSheetsWhoseRowsDaysTheWriteChanged)
{
    const QString sheetA = QStringLiteral("24030001（A组 202403）");
    const QString sheetB = QStringLiteral("24030002（B组 202403）");
    const auto exec = [&](const QString& sql, const SqlParams& params = {}) { return [=, this] { db().exec(sql, params); }; };
    struct Case {
        const char* what;
        std::function<void()> write;
        QStringList sheets;
        QDate from;
    };
    const std::vector<Case> cases{
        {"left on the 20th: B's days after it go to nobody",
         exec(QStringLiteral("UPDATE 员工档案 SET 离职日期 = ? WHERE 工号 = '001'"), {QDate(2024, 3, 20)}), {sheetB}, QDate(2024, 3, 21)},
        {"hired on the 15th: A's days go to nobody, B's before the 15th too",
         exec(QStringLiteral("UPDATE 员工档案 SET 入职日期 = ? WHERE 工号 = '001'"), {QDate(2024, 3, 15)}), {sheetB}, QDate(2024, 3, 11)},
        {"left in April", exec(QStringLiteral("UPDATE 员工档案 SET 离职日期 = ? WHERE 工号 = '001'"), {QDate(2024, 4, 1)}), {}, {}},
        {"B's row deleted: its days go to nobody", exec(QStringLiteral("DELETE FROM 员工考勤部门设置 WHERE ID = ?"), {memberB}), {sheetB},
         QDate(2024, 3, 11)},
        {"B's row from the 5th: A's approved days 5 to 10 taken by B",
         exec(QStringLiteral("UPDATE 员工考勤部门设置 SET 设置日期 = ? WHERE ID = ?"), {QDate(2024, 3, 5), memberB}), {sheetA, sheetB},
         QDate(2024, 3, 5)},
        {"A's row to the 5th: its days 6 to 10 go to nobody", exec(QStringLiteral("UPDATE 员工考勤部门设置 SET 终止日期 = ? WHERE ID = ?"), {QDate(2024, 3, 5), memberA}),
         {}, {}},
        {"A's day-shift flag: the approved sheet keeps what it counted",
         exec(QStringLiteral("UPDATE 员工考勤部门设置 SET 常日班 = 1 WHERE ID = ?"), {memberA}), {}, {}},
        {"B's day-shift flag", exec(QStringLiteral("UPDATE 员工考勤部门设置 SET 常日班 = 1 WHERE ID = ?"), {memberB}), {sheetB}, QDate(2024, 3, 11)},
        {"nothing of March", exec(QStringLiteral("UPDATE 员工考勤部门设置 SET 设置日期 = ? WHERE ID = ?"), {QDate(2023, 12, 1), memberA}), {}, {}},
    };
    const auto rows = [&] {
        QStringList out;
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT m.ID, m.设置日期, m.终止日期, m.常日班, e.入职日期, e.离职日期 FROM 员工考勤部门设置 m "
                                                        "JOIN 员工档案 e ON e.工号 = m.员工编号 ORDER BY m.ID")))
            for (int i = 0; i < r.count(); ++i)
                out << r.value(i).toString();
        return out.join(u'|');
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transaction undone(db());
        const QString before = rows();
        std::optional<ClosedDays> refused;
        try {
            GuardDayHolders(db(), {QStringLiteral("001")}, {}, {}, c.write);
        } catch (const ClosedDaysRefused& e) {
            refused = e.closed();
        }
        ASSERT_EQ(refused.has_value(), !c.sheets.isEmpty());
        if (!refused) {
            EXPECT_NE(rows(), before);
            continue;
        }
        EXPECT_EQ(refused->sheets, c.sheets);
        EXPECT_EQ(refused->from, c.from);
        EXPECT_EQ(refused->staffNo, QStringLiteral("001 甲"));
        EXPECT_EQ(rows(), before) << "nothing written";
        // A consent naming only some of the sheets is no consent.
        EXPECT_THROW(GuardDayHolders(db(), {QStringLiteral("001")}, {}, ClosedDaysConsent{c.sheets.mid(1)}, c.write), ClosedDaysRefused);
        GuardDayHolders(db(), {QStringLiteral("001")}, {}, ClosedDaysConsent{c.sheets}, c.write);
        EXPECT_NE(rows(), before);
    }
}

// A department cancelled with its staff leaving is a writer of their days too: through the sheets' guard it
// refuses for the closed sheet a leaver's days after the date leave, nothing written, and goes on with the
// clerk's 是, the sheet then not to be agreed.
TEST_F(ClosedSheetsTest, ADepartmentCancelledWithItsStaffLeavingAsksAboutTheirClosedDays)
{
    InstallDayHoldersGuard();
    const QString sheetB = QStringLiteral("24030002（B组 202403）");
    db().exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 职能部门类别代号, 级别, 起始日期, 显示协调位置) "
                             "VALUES ('DX', '部门DX', '01', 0, ?, 0)"),
              {QDate(2020, 1, 1)});
    db().exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号) VALUES ('PB', 1, 'PB岗', 'DX')"));
    db().exec(QStringLiteral("UPDATE 员工档案 SET 岗位编号 = 'PB' WHERE 工号 = '001'"));
    const auto cancel = [&](const ClosedDaysConsent& consent) {
        CancelDepartment(db(), CurrentClerkUser(), QStringLiteral("DX"), QDateTime(QDate(2024, 3, 20), QTime(15, 0)),
                         QStringLiteral("合并"), true, QDateTime(QDate(2024, 4, 3), QTime(9, 0)), consent);
    };
    const auto left = [&] { return db().scalar(QStringLiteral("SELECT 离职日期 FROM 员工档案 WHERE 工号 = '001'")); };
    std::optional<ClosedDays> refused;
    try {
        cancel({});
    } catch (const ClosedDaysRefused& e) {
        refused = e.closed();
    }
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->sheets, QStringList{sheetB});
    EXPECT_EQ(refused->staffNo, QStringLiteral("001 甲"));
    EXPECT_EQ(refused->from, QDate(2024, 3, 21));
    EXPECT_TRUE(left().isNull());
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT 终止日期 FROM 职能部门new WHERE 职能部门编号 = 'DX'")).isNull()) << "nothing written";
    cancel(ClosedDaysConsent{{sheetB}});
    EXPECT_EQ(DateOf(left()), QDate(2024, 3, 20));
    try {
        RefuseSheetChangedSinceSubmission(db(), QStringLiteral("24030002"));
        FAIL() << "the sheet gone on past may not be agreed";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("考勤表24030002提交后，员工001 甲自2024-03-21起的考勤已被修改，不能同意。\n请审批不同意，然后重新生成该月的考勤表。"));
    }
}

// A submitted line keeps the days it counted when submitted, whoever holds them now: B's row later moved to
// start on the 20th (the clerk went on past the sheet) leaves the 11th to the 19th to no row, and they
// stay closed on B's sheet.
TEST_F(ClosedSheetsTest, TheDaysALineCountedAtSubmissionStayClosedWhoeverHoldsThemNow)
{
    const QString sheetB = QStringLiteral("24030002（B组 202403）");
    const qint64 line = db().scalar(QStringLiteral("SELECT 详细ID FROM 考勤表详细 WHERE 考勤表编号 = '24030002'")).toLongLong();
    db().exec(QStringLiteral("INSERT INTO 考勤表计入日期 (考勤表编号, 员工编号, 岗位编号, 详细ID, 成员ID, 起始日期, 终止日期) "
                             "VALUES ('24030002', '001', 'PB', ?, ?, ?, ?)"),
              {line, memberB, QDate(2024, 3, 11), QDate(2024, 3, 31)});
    db().exec(QStringLiteral("UPDATE 考勤表 SET 计入日期已记 = 1 WHERE 考勤表编号 = '24030002'"));
    db().exec(QStringLiteral("UPDATE 员工考勤部门设置 SET 设置日期 = ? WHERE ID = ?"), {QDate(2024, 3, 20), memberB});
    struct Case {
        const char* what;
        std::vector<StaffDate> entries;
        int held;
        QStringList sheets;
    };
    const QString no = QStringLiteral("001");
    for (const Case& c : {Case{"the 12th and the 19th, counted and held by no row now", {{no, QDate(2024, 3, 12)}, {no, QDate(2024, 3, 19)}}, 2, {sheetB}},
                          Case{"the 25th, counted and held", {{no, QDate(2024, 3, 25)}}, 1, {sheetB}},
                          Case{"April, past the period", {{no, QDate(2024, 4, 2)}}, 0, {}},
                          Case{"another employee's day", {{QStringLiteral("002"), QDate(2024, 3, 12)}}, 0, {}}}) {
        SCOPED_TRACE(c.what);
        const ClosedSheetHits hits = ClosedSheetsHolding(db(), c.entries);
        EXPECT_EQ(hits.held, c.held);
        EXPECT_EQ(hits.sheets, c.sheets);
    }
    // A writer ending his row from the 15th reaches the days B's sheet counted from the 15th on.
    EXPECT_EQ(ClosedDaysFrom(db(), no, QDate(2024, 3, 15), DaysGoTo::Nobody).sheets, QStringList{sheetB});
}

// Whether a closed sheet lies near the days of a change: a period may start in the month before its own
// (a unit whose month ends on the 25th holds 26 April to 25 May in its May sheet).
TEST_F(ClosedSheetsTest, AClosedSheetIsNearTheDaysOfItsPeriodFromTheMonthBefore)
{
    const qint64 c = unit(QStringLiteral("C"), QStringLiteral("D3"), 25);
    const QDateTime on(QDate(2024, 6, 2), QTime(9, 0));
    db().exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤年月, 提交日期, 流水号, 按小时) VALUES ('24050001', ?, '202405', ?, 1, 0)"),
              {c, on});
    struct Case {
        QDate from, to;
        bool near;
    };
    for (const Case& k : {Case{QDate(2024, 4, 28), QDate(2024, 4, 28), true},
                          Case{QDate(2024, 4, 28), {}, true}, Case{QDate(2024, 5, 20), QDate(2024, 5, 31), true},
                          Case{QDate(2024, 6, 1), QDate(2024, 6, 30), false}, Case{QDate(2024, 6, 1), {}, false}}) {
        SCOPED_TRACE(k.from.toString(Qt::ISODate).toStdString() + " " + k.to.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(AnyClosedSheetNear(db(), k.from, k.to), k.near);
    }
    db().exec(QStringLiteral("UPDATE 考勤表 SET 审批日期 = ?, 审批通过 = 0 WHERE 考勤表编号 = '24050001'"), {on});
    EXPECT_FALSE(AnyClosedSheetNear(db(), QDate(2024, 4, 28), QDate(2024, 4, 28))) << "refused";
}

// The question said the submitted sheet could not be agreed any more: the change gone on past stays with
// it, naming whose days changed from when; an approved sheet keeps nothing, a sheet nobody went on past
// nothing.
TEST_F(ClosedSheetsTest, ASubmittedSheetGoneOnPastKeepsWhoseDaysChanged)
{
    staff(QStringLiteral("002"), QStringLiteral("乙"));
    db().exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号) VALUES ('PB', 1, 'PB岗', 'D2')"));
    db().exec(QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期) VALUES ('PB', '002', 1, ?)"), {QDate(2021, 1, 1)});
    const CandidateRow newcomer{QStringLiteral("D2"), QStringLiteral("D2"), QStringLiteral("PB"), QStringLiteral("PB岗"),
                                QStringLiteral("002"), QStringLiteral("乙"), true};
    const QString sheetB = QStringLiteral("24030002（B组 202403）");
    const auto refusalAtAgree = [&](const char* number) {
        try {
            RefuseSheetChangedSinceSubmission(db(), QString::fromLatin1(number));
        } catch (const AppError& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_THROW(AddMembers(db(), b, {newcomer}, QDate(2024, 3, 8), {}), ClosedDaysRefused);
    EXPECT_EQ(refusalAtAgree("24030002"), QString()) << "refused, nothing kept";
    AddMembers(db(), b, {newcomer}, QDate(2024, 3, 8), ClosedDaysConsent{{sheetB}});
    EXPECT_EQ(refusalAtAgree("24030002"),
              QStringLiteral("考勤表24030002提交后，员工002 乙自2024-03-08起的考勤已被修改，不能同意。\n请审批不同意，然后重新生成该月的考勤表。"));
    // 甲's row in B from the 5th takes days of A's approved sheet: that sheet keeps nothing, B's keeps him.
    SetMemberStart(db(), memberB, QDate(2024, 3, 5), ClosedDaysConsent{{QStringLiteral("24030001（A组 202403）"), sheetB}});
    EXPECT_EQ(refusalAtAgree("24030001"), QString());
    EXPECT_EQ(refusalAtAgree("24030002"),
              QStringLiteral("考勤表24030002提交后，员工001 甲、002 乙自2024-03-05起的考勤已被修改，不能同意。\n请审批不同意，然后重新生成该月的考勤表。"));
}

} // namespace
