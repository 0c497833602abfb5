// Departments: adding with the first link, saving, deleting, moves, display order, cancellation, sites.
#include "OrgFixture.h"

#include "organisation/Departments.h"
#include "shell/CurrentUser.h"
#include "support/UserSwitch.h"
#include "shell/ClerkUser.h"

namespace {

// Shared ground for the department tests: a signed-in user, category 01 and short ways to read a
// department's level and open superior.
class DepartmentsTest : public OrgTest {
protected:
    // The base set-up comes first because the category is written through db(). User T001 has the
    // same number as the clerk in stamp(), and category 01 is what both dept() and record() refer
    // to.
    void SetUp() override
    {
        OrgTest::SetUp();
        ChangeCurrentUser({.staffNo = QStringLiteral("T001")});
        deptCategory(QStringLiteral("01"), QStringLiteral("职能部门"));
    }

    // A record that passes the checks on adding when code and name are new. Its start date also
    // becomes the start of the first superior link.
    static DepartmentRecord record(const QString& code, const QString& name)
    {
        DepartmentRecord d;
        d.code = code;
        d.name = name;
        d.categoryCode = QStringLiteral("01");
        d.quota = 5;
        d.quotaSet = true;
        d.startDate = QDate(2021, 3, 1);
        return d;
    }

    int level(const QString& code)
    {
        return count(QStringLiteral("SELECT 级别 FROM 职能部门new WHERE 职能部门编号 = ?"), {code});
    }

    QString openSuperior(const QString& code) { return OpenSuperiorOf(db(), code).value_or(QStringLiteral("<none>")); }
};

// Three departments are added in a chain, so the levels come from the superior given: 0 for the
// root, then 1, then 2 for 010101.
TEST_F(DepartmentsTest, AddingWritesTheDepartmentAndItsFirstLink)
{
    AddDepartment(db(), record(QStringLiteral("01"), QStringLiteral("总部")), {}, stamp());
    AddDepartment(db(), record(QStringLiteral("0101"), QStringLiteral("财务部")), QStringLiteral("01"), stamp());
    AddDepartment(db(), record(QStringLiteral("010101"), QStringLiteral("出纳组")), QStringLiteral("0101"), stamp());
    EXPECT_EQ(level(QStringLiteral("01")), 0);
    EXPECT_EQ(level(QStringLiteral("010101")), 2);
    EXPECT_EQ(openSuperior(QStringLiteral("01")), QString());
    // A root still gets a link row, with an empty string and not Null as its superior. Queries for
    // the top level depend on that.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 上级部门new WHERE 上级部门编号 = ''")), 1);
    const auto link = db().row(QStringLiteral("SELECT 起始日期, 设置原因, CzyDH FROM 上级部门new WHERE 职能部门编号 = '0101'"));
    // The link must exist before its columns are read below.
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->date(u"起始日期"), QDate(2021, 3, 1));
    // No reason can be given when adding, so the first link carries this fixed text.
    EXPECT_EQ(link->text(u"设置原因"), QStringLiteral("无"));
    EXPECT_EQ(link->text(u"CzyDH"), QStringLiteral("T001"));
    // The newest department shares the largest display position.
    db().exec(QStringLiteral("UPDATE 职能部门new SET 显示协调位置 = 7 WHERE 职能部门编号 = '0101'"));
    AddDepartment(db(), record(QStringLiteral("02"), QStringLiteral("工厂")), {}, stamp());
    // The largest position was 7 and the new department gets 7 too, not 8.
    EXPECT_EQ(count(QStringLiteral("SELECT 显示协调位置 FROM 职能部门new WHERE 职能部门编号 = '02'")), 7);
}

// Every case breaks a rule on adding and must leave both tables as they were.
TEST_F(DepartmentsTest, AddingRefusals)
{
    AddDepartment(db(), record(QStringLiteral("01"), QStringLiteral("总部")), {}, stamp());
    AddDepartment(db(), record(QStringLiteral("09"), QStringLiteral("旧部")), {}, stamp());
    // Cancelling keeps the row of 09, which is why its code and name still count as taken in the
    // cases below.
    CancelDepartment(db(), CurrentClerkUser(), QStringLiteral("09"), at(2024, 1, 1), QStringLiteral("合并"), false, stamp().at, {});
    struct Case {
        QString code, name, superior, message;
    };
    // The new name can be used again from case to case because each attempt is refused before
    // anything is stored.
    const Case cases[] = {
        {"01", "新部门", "", "部门代号重复,请重新选择!"},
        {"09", "新部门", "", "部门代号重复,请重新选择!"},  // a cancelled code is never used again
        {"03", "旧部", "", "部门名称已存在,请重新输入!"},   // nor a cancelled name
        {"03", "新部门", "09", "所选上级部门已不存在或已撤消,请重新选择!"},
        {"03", "新部门", "03", "不能选择自身上级部门!"},
        {"0 3", "新部门", "", "部门编号中不允许有空格,请重新输入!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messageOf([&] { AddDepartment(db(), record(c.code, c.name), c.superior, stamp()); }), c.message)
            << c.code.toStdString();
    // Only 01 and 09 with their first links are there; cancelling 09 removed neither its row nor
    // its link.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 职能部门new")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 上级部门new")), 2);
}

// One department goes through renaming and deletion. After that, both saving and deleting must
// report a refusal instead of passing silently over a row that is gone.
TEST_F(DepartmentsTest, SavingAndDeletingSayWhenTheDepartmentIsGone)
{
    AddDepartment(db(), record(QStringLiteral("01"), QStringLiteral("总部")), {}, stamp());
    DepartmentRecord d = record(QStringLiteral("01"), QStringLiteral("集团总部"));
    // The quota itself stays 5 in the record; the cleared flag alone makes the department load as
    // having no quota set.
    d.quotaSet = false;
    // Saving returns the row's new revision, which must match what a fresh load gives.
    const qint64 saved = UpdateDepartment(db(), d, stamp());
    const auto loaded = LoadDepartment(db(), QStringLiteral("01"));
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->name, QStringLiteral("集团总部"));
    EXPECT_FALSE(loaded->quotaSet);
    EXPECT_EQ(loaded->revision, saved);
    // With the current revision in d, the refused save after the deletion is down to the missing
    // row and not to an old revision.
    d.revision = saved;
    EXPECT_EQ(GetDeptName(db(), QStringLiteral("01")), QStringLiteral("集团总部"));

    DeleteDepartment(db(), QStringLiteral("01"));
    // Deleting takes the superior link along, so no link is left pointing from a department that
    // does not exist.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 上级部门new")), 0);
    EXPECT_NE(messageOf([&] { UpdateDepartment(db(), d, stamp()); }), QString());
    EXPECT_NE(messageOf([&] { DeleteDepartment(db(), QStringLiteral("01")); }), QString());
}

// A is in use through its sub-department B, and C through a post. The messages show code and name,
// and the fixture names a department 部门 followed by its code.
TEST_F(DepartmentsTest, DeletingIsRefusedOnceTheDepartmentWasUsed)
{
    dept(QStringLiteral("A"));
    dept(QStringLiteral("B"), QStringLiteral("A"));
    dept(QStringLiteral("C"));
    post(QStringLiteral("0001"), QStringLiteral("C"));
    // The one post is ended before the attempt, so the refusal for C shows that ended posts count
    // as use too.
    db().exec(QStringLiteral("UPDATE 岗位信息new SET 终止日期 = ?"), {at(2021, 1, 1)});
    EXPECT_EQ(messageOf([&] { DeleteDepartment(db(), QStringLiteral("A")); }),
              QStringLiteral("A 部门A已经设置下级部门,不能删除该部门!"));
    EXPECT_EQ(messageOf([&] { DeleteDepartment(db(), QStringLiteral("C")); }),
              QStringLiteral("C 部门C已经设置岗位,不能删除该部门!"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 职能部门new")), 3);
}

// A move closes the open link, opens a new one and shifts the whole subtree to fit the new
// superior's level.
TEST_F(DepartmentsTest, MovesEndTheOpenLinkAndRecomputeLevelsBelow)
{
    dept(QStringLiteral("A"));
    dept(QStringLiteral("B"), QStringLiteral("A"));
    dept(QStringLiteral("C"), QStringLiteral("B"));
    dept(QStringLiteral("X"));
    dept(QStringLiteral("Y"), QStringLiteral("X"));
    dept(QStringLiteral("Z"), QStringLiteral("Y"));
    // dept() writes level 0 for every department, so the levels of the two chains A-B-C and X-Y-Z
    // are set by hand: 0, 1, 2 in each.
    db().exec(QStringLiteral("UPDATE 职能部门new SET 级别 = 1 WHERE 职能部门编号 IN ('B', 'Y')"));
    db().exec(QStringLiteral("UPDATE 职能部门new SET 级别 = 2 WHERE 职能部门编号 IN ('C', 'Z')"));

    // B (level 1, with C at level 2) moves under Z (level 2).
    MoveDepartment(db(), QStringLiteral("B"), QStringLiteral("Z"), QStringLiteral("重组"), at(2024, 3, 1, 8), stamp());
    // Z is at level 2, so B goes from 1 to 3, and C below it moves by the same two steps from 2 to
    // 4.
    EXPECT_EQ(level(QStringLiteral("B")), 3);
    EXPECT_EQ(level(QStringLiteral("C")), 4);
    EXPECT_EQ(openSuperior(QStringLiteral("B")), QStringLiteral("Z"));
    // The link to A is kept as history next to the new one to Z. Its end is the exact moment the
    // new link starts, hour included.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 上级部门new WHERE 职能部门编号 = 'B'")), 2);
    EXPECT_EQ(DateTimeOf(db().scalar(QStringLiteral("SELECT 终止日期 FROM 上级部门new WHERE 职能部门编号 = 'B' "
                                                    "AND 上级部门编号 = 'A'"))),
              at(2024, 3, 1, 8));

    // To the top: level 0 and an empty superior.
    MoveDepartment(db(), QStringLiteral("B"), {}, QStringLiteral("独立"), at(2024, 4, 1), stamp());
    // B drops from 3 to 0 and C from 4 to 1, so a subtree is shifted upwards as well.
    EXPECT_EQ(level(QStringLiteral("B")), 0);
    EXPECT_EQ(level(QStringLiteral("C")), 1);
    EXPECT_EQ(openSuperior(QStringLiteral("B")), QString());
}

// Refused moves must leave every link as it was. All levels are still 0 here, so the child and the
// grandchild can be recognised only by following the links.
TEST_F(DepartmentsTest, MovesThatWouldBreakTheTreeAreRefused)
{
    dept(QStringLiteral("A"));
    dept(QStringLiteral("B"), QStringLiteral("A"));
    dept(QStringLiteral("C"), QStringLiteral("B"));
    dept(QStringLiteral("E"));
    // Ends the department itself and leaves its link open, so E has an open link but is no longer
    // an open department.
    db().exec(QStringLiteral("UPDATE 职能部门new SET 终止日期 = ? WHERE 职能部门编号 = 'E'"), {at(2023, 1, 1)});
    // Must run before the second link is added, since the update matches every link of A and would
    // close that one too.
    db().exec(QStringLiteral("UPDATE 上级部门new SET 终止日期 = ? WHERE 职能部门编号 = 'A'"), {at(2024, 1, 1)});
    link(QStringLiteral("A"), QString(), at(2024, 1, 1));
    struct Case {
        const char* what;
        QString code, superior;
        QDateTime start;
    };
    // A's latest link starts on 2024-01-01, so a move dated 2023-12-31 is one day too early. The
    // other cases use a later date, which keeps the date rule out of them.
    const Case cases[] = {
        {"under itself", "A", "A", at(2024, 5, 1)},
        {"under its child", "A", "B", at(2024, 5, 1)},
        {"under its grandchild", "A", "C", at(2024, 5, 1)},
        {"under a cancelled department", "B", "E", at(2024, 5, 1)},
        {"dated before the latest link", "A", "", at(2023, 12, 31)},
        {"a department that is not open", "E", "", at(2024, 5, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(MoveDepartment(db(), c.code, c.superior, QStringLiteral("x"), c.start, stamp()), AppError);
    }
    // Four first links and A's second one make five. Only A's first is closed, which leaves four
    // open.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 上级部门new")), 5);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 上级部门new WHERE 终止日期 IS NULL")), 4);
    // The same moment as the latest link is accepted; the open link then decides.
    MoveDepartment(db(), QStringLiteral("A"), QString(), QStringLiteral("同日"), at(2024, 1, 1), stamp());
    // The move closed the former open link and opened another, so A still has exactly one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 上级部门new WHERE 职能部门编号 = 'A' AND 终止日期 IS NULL")), 1);
}

// Display positions are one sequence over the whole organisation, not one per superior, so making
// room for a department also shifts those in other branches.
TEST_F(DepartmentsTest, DisplayOrderMovesEveryDepartmentFromTheTargetOn)
{
    dept(QStringLiteral("P"), {}, 0);
    dept(QStringLiteral("S3"), QStringLiteral("P"), 3);
    dept(QStringLiteral("S4"), QStringLiteral("P"), 4);
    dept(QStringLiteral("M"), QStringLiteral("P"), 9);
    dept(QStringLiteral("O"), {}, 6);  // another branch
    // The list leaves out M itself and holds S3 and S4 in order of position.
    const std::vector<CodeName> siblings = DepartmentSiblings(db(), QStringLiteral("M"), QStringLiteral("P"));
    ASSERT_EQ(siblings.size(), 2u);
    EXPECT_EQ(siblings[1].code, QStringLiteral("S4"));
    // With false, M takes the target's own position 4, and the departments from 4 on move up by
    // one: S4 from 4 to 5 and O from 6 to 7. S3 at 3 stays.
    MoveDepartmentPosition(db(), QStringLiteral("M"), siblings[1].position, false);
    const auto pos = [&](const char* code) {
        return count(QStringLiteral("SELECT 显示协调位置 FROM 职能部门new WHERE 职能部门编号 = ?"), {QString::fromUtf8(code)});
    };
    EXPECT_EQ(pos("S3"), 3);
    EXPECT_EQ(pos("M"), 4);
    EXPECT_EQ(pos("S4"), 5);
    EXPECT_EQ(pos("O"), 7);
    MoveDepartmentPosition(db(), QStringLiteral("M"), 5, true);
    // With true, M goes behind the target: 5 + 1 = 6, while S4 keeps its 5.
    EXPECT_EQ(pos("M"), 6);
    EXPECT_EQ(pos("S4"), 5);
    EXPECT_THROW(MoveDepartmentPosition(db(), QStringLiteral("NOPE"), 1, false), AppError);
    EXPECT_EQ(DepartmentSiblings(db(), QStringLiteral("P"), {}).size(), 1u);  // the roots but itself
}

// Sets up the staff and posts that a cancellation of D has to tell apart: posts in D and in K, a
// post already ended, and someone who left earlier. Before each test there are three open posts,
// three open holdings and three staff records naming a post.
class CancellationTest : public DepartmentsTest {
protected:
    void SetUp() override
    {
        DepartmentsTest::SetUp();
        dept(QStringLiteral("D"));
        dept(QStringLiteral("K"));
        post(QStringLiteral("0001"), QStringLiteral("D"));
        post(QStringLiteral("0002"), QStringLiteral("D"));
        post(QStringLiteral("0003"), QStringLiteral("D"));
        post(QStringLiteral("0009"), QStringLiteral("K"));
        // Post 0003 ended earlier with its own reason, which a later cancellation of D must not
        // overwrite.
        db().exec(QStringLiteral("UPDATE 岗位信息new SET 终止日期 = ?, 终止原因 = '旧' WHERE 岗位代号 = '0003'"), {at(2022, 1, 1)});
        employee(QStringLiteral("E1"));  // main post in D, part-time in K
        employee(QStringLiteral("E2"));  // part-time in D, main in K ... see below
        employee(QStringLiteral("E3"));  // left long ago; his record still names the ended post
        // The holdings come after the posts and staff because hold() also updates their rows. E1
        // has main post 0001 in D and part-time post 0009 in K; E2 has just main post 0002 in D.
        hold(QStringLiteral("E1"), QStringLiteral("0001"), true);
        hold(QStringLiteral("E1"), QStringLiteral("0009"), false);
        hold(QStringLiteral("E2"), QStringLiteral("0002"), true);
        db().exec(QStringLiteral("UPDATE 员工档案 SET 岗位编号 = '0003', 离职日期 = ?, 离职原因 = '辞职' WHERE 工号 = 'E3'"),
                  {QDate(2021, 6, 1)});
    }
};

// The false passed to CancelDepartment means that staff stay employed. They lose what they hold in
// D, and E1's post in K is untouched.
TEST_F(CancellationTest, StaffWhoStayLoseTheirPostInTheDepartmentOnly)
{
    CancelDepartment(db(), CurrentClerkUser(), QStringLiteral("D"), at(2024, 6, 30, 15), QStringLiteral("合并"), false, stamp().at, {});
    EXPECT_EQ(text(QStringLiteral("SELECT 终止原因 FROM 职能部门new WHERE 职能部门编号 = 'D'")), QStringLiteral("合并"));
    // The two posts still open in D, 0001 and 0002, are ended with the fixed reason; 0003 keeps
    // its old one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new WHERE 职能部门代号 = 'D' AND 终止原因 = '因职能部门被撤销'")), 2);
    EXPECT_EQ(text(QStringLiteral("SELECT 终止原因 FROM 岗位信息new WHERE 岗位代号 = '0003'")), QStringLiteral("旧"));
    // The holder's number is also stored on the post, so ending a holding has to clear it there.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new WHERE 职能部门代号 = 'D' AND 工号 IS NOT NULL")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位员工new WHERE 离岗日期 IS NULL")), 1);  // E1's post in K
    // E1's remaining part-time post does not become his main post, and E3's old reference to 0003
    // is cleared along with the others.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 岗位编号 IS NOT NULL")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 离职原因 = '部门撤销'")), 0);
    // The department's own link stays open.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 上级部门new WHERE 职能部门编号 = 'D' AND 终止日期 IS NULL")), 1);
    // One log row per ended holding, dated the cancellation day.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工岗位调动信息 WHERE 日期 = ?"), {QDate(2024, 6, 30)}), 2);
    // E1 still holds 0009 afterwards and is logged as 兼职离岗; E2 has no post left and is logged as
    // 离岗.
    EXPECT_EQ(text(QStringLiteral("SELECT 类别 FROM 员工岗位调动信息 WHERE 工号 = 'E1'")), QStringLiteral("兼职离岗"));
    EXPECT_EQ(text(QStringLiteral("SELECT 类别 FROM 员工岗位调动信息 WHERE 工号 = 'E2'")), QStringLiteral("离岗"));
}

// With true, the holders of D's posts leave the organisation, so E1 also loses post 0009 in K, a
// department that stays open.
TEST_F(CancellationTest, StaffWhoLeaveLeaveEveryPost)
{
    CancelDepartment(db(), CurrentClerkUser(), QStringLiteral("D"), at(2024, 6, 30, 15), QStringLiteral("合并"), true, stamp().at, {});
    // The cancellation was given for 15:00, but the leaving date holds the day alone. E1 and E2
    // make the two.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 离职原因 = '部门撤销' AND 离职日期 = ?"),
                    {QDate(2024, 6, 30)}),
              2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位员工new WHERE 离岗日期 IS NULL")), 0);
    // The post in K stays but no longer names a holder.
    EXPECT_EQ(text(QStringLiteral("SELECT 工号 FROM 岗位信息new WHERE 岗位代号 = '0009'")), QString());
    // Someone who had left before keeps his own leaving date and reason.
    EXPECT_EQ(text(QStringLiteral("SELECT 离职原因 FROM 员工档案 WHERE 工号 = 'E3'")), QStringLiteral("辞职"));
    // One log row for each ended holding: two for E1 and one for E2.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工岗位调动信息")), 3);
}

// A leaver's days after the date on a submitted sheet are refused, nothing written; a sheet of the month
// that ends on the date is no reason.
TEST_F(CancellationTest, StaffWhoLeaveOffASubmittedSheetsDaysAreRefused)
{
    // Both sheets are submitted and list E2; they differ only in their month.
    for (const char* month : {"202406", "202407"}) {
        // Drops the century and adds 01, so 202406 gives 240601 and 202407 gives 240701.
        const QString number = QString::fromLatin1(month).mid(2) + QStringLiteral("01");
        db().exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤年月, 提交日期, 流水号, 按小时) VALUES (?, 1, ?, ?, 1, 0)"),
                  {number, QString::fromLatin1(month), QDateTime(QDate(2024, 8, 2), QTime(9, 0))});
        db().exec(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 岗位编号) VALUES (?, 'E2', 'X')"), {number});
    }
    // A try block instead of EXPECT_THROW, because the message must name 240701 alone: the June
    // sheet covers no day after 30 June.
    try {
        CancelDepartment(db(), CurrentClerkUser(), QStringLiteral("D"), at(2024, 6, 30, 15), QStringLiteral("合并"), true, stamp().at, {});
        FAIL() << "refused";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("离职员工在撤消日期以后的考勤已在已提交或已审批的考勤表中：240701。\n请先审批不同意这些考勤表后再撤消部门。"));
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 离职原因 = '部门撤销'")), 0);
    // D and K are both still open, so the refusal came without a partial cancellation.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 职能部门new WHERE 终止日期 IS NULL")), 2);
    // An approval date with 审批通过 at 0 marks the July sheet as turned down. It then no longer
    // stands in the way, and the same call succeeds.
    db().exec(QStringLiteral("UPDATE 考勤表 SET 审批日期 = ?, 审批通过 = 0 WHERE 考勤表编号 = '240701'"), {QDateTime(QDate(2024, 8, 3), QTime(9, 0))});
    CancelDepartment(db(), CurrentClerkUser(), QStringLiteral("D"), at(2024, 6, 30, 15), QStringLiteral("合并"), true, stamp().at, {});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 离职原因 = '部门撤销'")), 2);
}

// One holding that cannot be ended on the given date must stop the whole cancellation, including
// the parts that would have worked for E1.
TEST_F(CancellationTest, IsAllOrNothing)
{
    // E2 started in the department after the cancellation date: nothing is kept.
    db().exec(QStringLiteral("UPDATE 岗位员工new SET 入岗日期 = ? WHERE 员工代号 = 'E2'"), {QDate(2024, 7, 1)});
    EXPECT_THROW(CancelDepartment(db(), CurrentClerkUser(), QStringLiteral("D"), at(2024, 6, 30), QStringLiteral("合并"), true, stamp().at, {}), AppError);
    // These counts are the ones from the set-up: two departments, three open posts, three open
    // holdings, three staff records naming a post and an empty log.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 职能部门new WHERE 终止日期 IS NULL")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new WHERE 终止日期 IS NULL")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位员工new WHERE 离岗日期 IS NULL")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 岗位编号 IS NOT NULL")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工岗位调动信息")), 0);

    // A department with an open sub-department, or one already cancelled, is refused.
    dept(QStringLiteral("DC"), QStringLiteral("K"));
    EXPECT_THROW(CancelDepartment(db(), CurrentClerkUser(), QStringLiteral("K"), at(2024, 8, 1), QStringLiteral("x"), false, stamp().at, {}), AppError);
    // Called bare because it must succeed: DC has no sub-department. Its second cancellation below
    // is refused even with a later date.
    CancelDepartment(db(), CurrentClerkUser(), QStringLiteral("DC"), at(2024, 8, 1), QStringLiteral("x"), false, stamp().at, {});
    EXPECT_THROW(CancelDepartment(db(), CurrentClerkUser(), QStringLiteral("DC"), at(2024, 8, 2), QStringLiteral("y"), false, stamp().at, {}), AppError);
}

// A tick opens a period for a site and clearing it closes that period. Ticking again later starts
// a new row, so the earlier period stays on record.
TEST_F(DepartmentsTest, SitesFollowTheTick)
{
    dept(QStringLiteral("D"));
    const std::vector<CodeName> sites = CurrentSites(db());
    ASSERT_EQ(sites.size(), 3u);  // the ended site is not listed
    const QDate today(2024, 5, 1);
    SaveManagedItem(db(), QStringLiteral("D"), QStringLiteral("GY01"), true, today);
    SaveManagedItem(db(), QStringLiteral("D"), QStringLiteral("GY01"), true, today);  // already recorded
    EXPECT_EQ(ManagedSites(db(), QStringLiteral("D")), QSet<QString>{QStringLiteral("GY01")});
    SaveManagedItem(db(), QStringLiteral("D"), QStringLiteral("GY01"), false, today);
    EXPECT_TRUE(ManagedSites(db(), QStringLiteral("D")).isEmpty());
    // Set and cleared on the same day, the row starts and ends on that day. A count of 1 also
    // shows that the repeated tick added no second row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 职能部门对应管理项目设置 WHERE 设置日期 = ? AND 终止日期 = ?"),
                    {today, today}),
              1);
    SaveManagedItem(db(), QStringLiteral("D"), QStringLiteral("GY01"), true, today.addDays(1));
    // The closed row from the day before is still there beside the new one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 职能部门对应管理项目设置")), 2);
}

// The codes are chosen so that plain text order would put 10 before 9, and 100 is ended so that it
// must be missing.
TEST_F(DepartmentsTest, Lists)
{
    dept(QStringLiteral("10"));
    dept(QStringLiteral("9"));
    dept(QStringLiteral("100"));
    db().exec(QStringLiteral("UPDATE 职能部门new SET 终止日期 = ? WHERE 职能部门编号 = '100'"), {at(2023, 1, 1)});
    QStringList codes;
    for (const CodeName& c : CurrentDepartments(db()))
        codes << c.code;
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(codes, (QStringList{"9", "10"}));
    EXPECT_EQ(CurrentDepartments(db(), QStringLiteral("9")).size(), 1u);
    // LevelUnder gives the level a new sub-department would have: 0 + 1 under the root 10, 0
    // without a superior, and no value for an unknown code.
    EXPECT_EQ(LevelUnder(db(), QStringLiteral("10")), 1);
    EXPECT_EQ(LevelUnder(db(), {}), 0);
    EXPECT_FALSE(LevelUnder(db(), QStringLiteral("nope")).has_value());
}

} // namespace
