// The condition set over the three populations, the in-post totals and the roster.
#include "ReportsFixture.h"

#include "platform/AppError.h"
#include "reports/HeadCounts.h"

#include <functional>
#include <set>

namespace {

// Writes the same staff in post, without a post and among the leavers, runs the two count
// functions over them and compares the rosters as sets of short ids. A difference between the
// populations' condition handling then shows as a different set for the same case.
class HeadCounts : public ReportsTest {
protected:
    // Staff are left to the single tests, since one of them needs an empty population and others
    // need people with special dates. Only the department D1 and a second post category are common
    // to all.
    void SetUp() override
    {
        ReportsTest::SetUp();
        dept(QStringLiteral("D1"));
        postCategory(QStringLiteral("02"), QStringLiteral("技术类"));
    }

    // The same five people in each population, their staff numbers starting with the population's letter:
    // a (20th birthday today), b (started work exactly 2 years ago), c (education with an apostrophe),
    // m (a man), z (none of these).
    void people()
    {
        // On 2026-03-15 the ages are a 20, b 36, c 46, m 56 and z 76, and only b and z have a
        // service start, giving 2 and 36 years. The expected sets below rest on these numbers, so
        // a changed date here can move a person into another case.
        const struct {
            const char* id;
            QVariantMap fields;
        } people[] = {
            {"a", {{QStringLiteral("出生日期"), QDate(2006, 3, 15)}, {QStringLiteral("性别"), QStringLiteral("女")}}},
            {"b", {{QStringLiteral("出生日期"), QDate(1990, 1, 1)}, {QStringLiteral("参加工作日期"), QDate(2024, 3, 15)},
                   {QStringLiteral("性别"), QStringLiteral("女")}}},
            {"c", {{QStringLiteral("出生日期"), QDate(1980, 1, 1)}, {QStringLiteral("学历"), QStringLiteral("O'Neil本科")},
                   {QStringLiteral("性别"), QStringLiteral("女")}}},
            {"m", {{QStringLiteral("出生日期"), QDate(1970, 1, 1)}, {QStringLiteral("性别"), QStringLiteral("男")},
                   {QStringLiteral("入职日期"), QDate(2022, 1, 31)}, {QStringLiteral("离职日期"), QDate(2022, 1, 31)}}},
            {"z", {{QStringLiteral("出生日期"), QDate(1950, 1, 1)}, {QStringLiteral("参加工作日期"), QDate(1990, 1, 1)},
                   {QStringLiteral("性别"), QStringLiteral("女")}, {QStringLiteral("入职日期"), QDate(2022, 1, 1)},
                   {QStringLiteral("离职日期"), QDate(2022, 1, 1)}}},
        };
        // Numbers the posts P1 to P5 across the loop, so that every in-post person holds a post of
        // his own.
        int postNo = 0;
        for (const char* population : {"P", "U", "L"}) {
            for (const auto& p : people) {
                // Joins letter and id, such as Pa, Ub or Lz. listed() cuts the letter off again,
                // which lets one expected set serve all three populations.
                const QString no = QString::fromLatin1(population) + QString::fromLatin1(p.id);
                QVariantMap fields = p.fields;
                // Only leavers may carry a leaving date, so the others lose theirs. Leavers
                // without one get 2023-06-01, which lies outside the January 2022 range of the
                // date test and so cannot disturb it.
                if (population[0] != 'L')
                    fields.remove(QStringLiteral("离职日期"));
                else if (!fields.contains(QStringLiteral("离职日期")))
                    fields.insert(QStringLiteral("离职日期"), QDate(2023, 6, 1));
                employee(no, fields);
                if (population[0] == 'P') {
                    const QString code = QStringLiteral("P%1").arg(++postNo);
                    // z alone holds a post of category 02; the post category test expects exactly
                    // him.
                    post(code, QStringLiteral("D1"), p.id[0] == 'z' ? QStringLiteral("02") : QStringLiteral("01"));
                    hold(no, code, true, QDate(2020, 1, 1));
                }
            }
        }
    }

    // The staff numbers listed (as 姓名 shows them: 员工 + number), without the population's letter.
    std::set<QString> listed(Population p, const StaffConditions& c, const QDate& asOf = today())
    {
        // The in-post count is asked for D1 alone, so a test that puts people in other departments
        // must call CountInPost itself. CountWithoutPost takes no departments, as these people
        // hold no post.
        const HeadCountResult r = p == Population::InPost
                                      ? CountInPost(db(), {QStringLiteral("D1")}, false, c, asOf)
                                      : CountWithoutPost(db(), p, c, asOf);
        std::set<QString> out;
        // Three characters go: the two of 员工 and the population letter, so 员工Pa gives a and 员工UF1
        // gives F1. The set also drops order and repeated rows; tests that care about those read
        // the roster directly.
        for (const QStringList& row : r.roster)
            out.insert(row[4].mid(3));
        return out;
    }
};

TEST_F(HeadCounts, OneConditionSetSelectsAlikeInEveryPopulation)
{
    people();
    // Age and seniority are given as ticked, band index and the two custom limits, which count
    // only for band 6 of age. Age bands overlap at their edge, so a, aged 20, is in both band 0
    // and band 1. Service of exactly 2 years belongs to the lower band alone, so b is in band 1
    // and not in band 2.
    const struct {
        const char* name;
        std::function<void(StaffConditions&)> set;
        std::set<QString> ids;
    } cases[] = {
        {"no condition", [](StaffConditions&) {}, {"a", "b", "c", "m", "z"}},
        {"20岁以下 holds a 20th birthday today", [](StaffConditions& c) { c.age = {true, 0, 0, 0}; }, {"a"}},
        {"20-30岁 holds it too", [](StaffConditions& c) { c.age = {true, 1, 0, 0}; }, {"a"}},
        {"60岁以上", [](StaffConditions& c) { c.age = {true, 5, 0, 0}; }, {"z"}},
        {"custom 40..60 in either order", [](StaffConditions& c) { c.age = {true, 6, 60, 40}; }, {"c", "m"}},
        {"exactly 2 years of service is 1-2年", [](StaffConditions& c) { c.seniority = {true, 1, 0, 0}; }, {"b"}},
        {"and not 2-5年", [](StaffConditions& c) { c.seniority = {true, 2, 0, 0}; }, {}},
        {"30年以上", [](StaffConditions& c) { c.seniority = {true, 6, 0, 0}; }, {"z"}},
        {"an apostrophe matches", [](StaffConditions& c) { c.education = {true, {QStringLiteral("O'Neil本科")}}; }, {"c"}},
        {"sex", [](StaffConditions& c) { c.sexTicked = true; c.sex = QStringLiteral("男"); }, {"m"}},
        {"an unticked condition plays no part", [](StaffConditions& c) { c.education = {false, {QStringLiteral("无")}}; },
         {"a", "b", "c", "m", "z"}},
    };
    for (Population p : {Population::InPost, Population::Unposted, Population::Leavers})
        for (const auto& c : cases) {
            // A fresh set for each run keeps a condition ticked by one case from narrowing the
            // next.
            StaffConditions conditions;
            c.set(conditions);
            EXPECT_EQ(listed(p, conditions), c.ids) << c.name << " population " << static_cast<int>(p);
        }
}

// The range becomes 2022-01-01 up to but not including 2022-01-31. z, dated on the first day, is
// in; m, dated on the last, is out. Among the unposted only the joining date can match, because
// people() removed their leaving dates.
TEST_F(HeadCounts, TheDateRangeReadsJoiningOrLeavingDatesAndLeavesOutItsEndDay)
{
    people();
    StaffConditions c;
    c.dateTicked = true;
    c.from = QDate(2022, 1, 31);  // given in reverse: put in order
    c.to = QDate(2022, 1, 1);
    EXPECT_EQ(listed(Population::Unposted, c), std::set<QString>{"z"});
    EXPECT_EQ(listed(Population::Leavers, c), std::set<QString>{"z"});
    // Both limits are now 31 January. As the end day is left out, the range holds no day at all,
    // and even m, who left on that day, is not listed.
    c.to = QDate(2022, 1, 31);
    EXPECT_TRUE(listed(Population::Leavers, c).empty());
}

TEST_F(HeadCounts, The29thOfFebruaryMovesToThe28thInBands)
{
    // The reference day is passed in place of today(), because the rule shows only at the end of
    // February. 2027 is a common year and 2028, used further down, a leap year.
    const QDate day(2027, 2, 28);
    employee(QStringLiteral("UF1"), {{QStringLiteral("出生日期"), QDate(2007, 2, 28)}});  // 20 today
    employee(QStringLiteral("UF2"), {{QStringLiteral("出生日期"), QDate(2004, 2, 29)}});  // 23 only on 1 March
    StaffConditions c;
    c.age = {true, 1, 0, 0};
    EXPECT_EQ(listed(Population::Unposted, c, day), (std::set<QString>{"F1", "F2"}));
    // 23 years before 2027-02-28 is 2004-02-28, one day before UF2 was born, so UF2 is still 22
    // and UF1 is 20. Nobody is 23.
    c.age = {true, 6, 23, 23};
    EXPECT_TRUE(listed(Population::Unposted, c, day).empty());
    c.age = {true, 6, 24, 24};  // D(24) is 2004-02-29 itself
    // On 2028-02-29 UF2 turns 24 exactly, while UF1 is 21 and falls out. The roster is read
    // directly here to prove that one row comes back, which a set could not show.
    const HeadCountResult r = CountWithoutPost(db(), Population::Unposted, c, QDate(2028, 2, 29));
    ASSERT_EQ(r.roster.size(), 1u);
    EXPECT_EQ(r.roster[0][4], QStringLiteral("员工UF2"));
}

// No staff are written, so the refusal must come from the conditions themselves and not from what
// the query finds. The cases with two ticked conditions fix the order of checking: education
// before age, and age before employee category.
TEST_F(HeadCounts, AConditionWithoutItsValueRefusesTheRunAndTheFirstIsNamed)
{
    const struct {
        std::function<void(StaffConditions&)> set;
        const char* message;
    } cases[] = {
        {[](StaffConditions& c) { c.sexTicked = true; }, "请选择性别"},
        {[](StaffConditions& c) {
             c.education.ticked = true;
             c.age.ticked = true;
         },
         "请在学历列表中选择学历"},
        {[](StaffConditions& c) {
             c.age.ticked = true;
             c.employeeCategory.ticked = true;
         },
         "年龄条件未确定"},
        {[](StaffConditions& c) { c.trade.ticked = true; }, "请在工种列表中选择操作证"},
        {[](StaffConditions& c) { c.seniority.ticked = true; }, "工龄条件没有确定"},
        {[](StaffConditions& c) { c.postCategory.ticked = true; }, "请在岗位类别列表中选择岗位类别别"},
    };
    for (const auto& c : cases) {
        StaffConditions conditions;
        c.set(conditions);
        try {
            CountInPost(db(), {QStringLiteral("D1")}, false, conditions, today());
            // Reached only when CountInPost returns normally. Without it a run that refuses
            // nothing would pass unnoticed, since the comparison sits in the catch block.
            ADD_FAILURE() << "no refusal: " << c.message;
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

// People without a post have no post category to compare, so for them the ticked condition is
// ignored and all five stay listed, where applying it would empty the list.
TEST_F(HeadCounts, PostCategoryCountsForStaffInPostOnly)
{
    people();
    StaffConditions c;
    c.postCategory = {true, {QStringLiteral("技术类")}};
    EXPECT_EQ(listed(Population::InPost, c), std::set<QString>{"z"});
    EXPECT_EQ(listed(Population::Unposted, c).size(), 5u);
}

TEST_F(HeadCounts, InPostTotalsAreKeptPerDepartmentCodeAndRatiosFollow)
{
    // Two departments of one name keep their own totals.
    dept(QStringLiteral("D5"), {}, QStringLiteral("同名部"));
    // Grouping by the name instead of the code would merge the two into one line of 4 staff, 3 of
    // them listed.
    dept(QStringLiteral("D6"), {}, QStringLiteral("同名部"));
    post(QStringLiteral("Q1"), QStringLiteral("D5"));
    post(QStringLiteral("Q2"), QStringLiteral("D5"));
    post(QStringLiteral("Q3"), QStringLiteral("D5"));
    post(QStringLiteral("Q4"), QStringLiteral("D6"));
    const char* staff[] = {"S1", "S2", "S3", "S4"};
    const char* posts[] = {"Q1", "Q2", "Q3", "Q4"};
    for (int i = 0; i < 4; ++i) {
        // S1 is the only man, so the sex condition removes him from the listed count but not from
        // the total. The formal numbers run from 100 to 103 and appear in the roster padded to six
        // digits.
        employee(QString::fromLatin1(staff[i]), {{QStringLiteral("性别"), i == 0 ? QStringLiteral("男") : QStringLiteral("女")},
                                                  {QStringLiteral("正式工号"), QString::number(100 + i)}});
        hold(QString::fromLatin1(staff[i]), QString::fromLatin1(posts[i]), true, QDate(2020, 1, 1));
    }
    // An ended holding counts nowhere.
    employee(QStringLiteral("S9"));
    // Counted by mistake, this holding would raise the total of D6 from 1 to 2.
    hold(QStringLiteral("S9"), QStringLiteral("Q4"), false, QDate(2020, 1, 1), QDate(2021, 1, 1));

    StaffConditions c;
    c.sexTicked = true;
    c.sex = QStringLiteral("女");
    // total counts the holdings in the department before the conditions, and listed those that
    // meet them: 3 and 2 for D5, where S1 drops out, and 1 and 1 for D6.
    const HeadCountResult r = CountInPost(db(), {QStringLiteral("D5"), QStringLiteral("D6")}, false, c, today());
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].deptName, QStringLiteral("同名部"));
    EXPECT_EQ(r.lines[0].total, 3);
    EXPECT_EQ(r.lines[0].listed, 2);
    EXPECT_EQ(r.lines[1].total, 1);
    EXPECT_EQ(r.lines[1].listed, 1);
    ASSERT_EQ(r.roster.size(), 3u);
    // The first column is a running number kept as text. The first row is S2, since S1 is filtered
    // out, which explains post Q2 and number 000101.
    EXPECT_EQ(r.roster[0][0], QStringLiteral("1"));
    EXPECT_EQ(r.roster[0][1], QStringLiteral("同名部"));
    EXPECT_EQ(r.roster[0][2], QStringLiteral("岗位Q2"));
    EXPECT_EQ(r.roster[0][3], QStringLiteral("000101"));
    EXPECT_EQ(r.roster[0].size(), kRosterColumns);

    // A long list (every department ticked) is not bound: the same result, no department outside it.
    post(QStringLiteral("Q8"), QStringLiteral("D1"));
    // S8 is a woman in post, so she meets the sex condition. Only her department D1, absent from
    // the list, keeps her out of the result.
    employee(QStringLiteral("S8"), {{QStringLiteral("性别"), QStringLiteral("女")}});
    hold(QStringLiteral("S8"), QStringLiteral("Q8"), true, QDate(2020, 1, 1));
    QStringList longList;
    // 102 codes in all. The hundred that match no department must not add lines with zero totals
    // either, as the line count is compared with that of the short list.
    for (int i = 0; i < 100; ++i)
        longList << QStringLiteral("NO%1").arg(i);
    longList << QStringLiteral("D5") << QStringLiteral("D6");
    const HeadCountResult l = CountInPost(db(), longList, false, c, today());
    EXPECT_EQ(l.roster, r.roster);
    ASSERT_EQ(l.lines.size(), r.lines.size());
    for (size_t i = 0; i < r.lines.size(); ++i) {
        EXPECT_EQ(l.lines[i].deptName, r.lines[i].deptName);
        EXPECT_EQ(l.lines[i].total, r.lines[i].total);
        EXPECT_EQ(l.lines[i].listed, r.lines[i].listed);
    }
}

// The count is of holdings, not of persons: T1 holds two posts at once and gives 2 rows and a
// total of 2. With main posts only, the second holding leaves both figures, so roster and total
// stay in step.
TEST_F(HeadCounts, MainPostsOnlyLeavesSecondPostsOutOfRosterAndTotals)
{
    post(QStringLiteral("M1"), QStringLiteral("D1"));
    post(QStringLiteral("M2"), QStringLiteral("D1"));
    employee(QStringLiteral("T1"));
    hold(QStringLiteral("T1"), QStringLiteral("M1"), true, QDate(2020, 1, 1));
    hold(QStringLiteral("T1"), QStringLiteral("M2"), false, QDate(2021, 1, 1));
    for (bool mainOnly : {false, true}) {
        const HeadCountResult r = CountInPost(db(), {QStringLiteral("D1")}, mainOnly, {}, today());
        const int n = mainOnly ? 1 : 2;
        EXPECT_EQ(static_cast<int>(r.roster.size()), n);
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_EQ(r.lines[0].total, n);
        EXPECT_EQ(r.lines[0].listed, n);
    }
}

// The roster goes by department code, staff number and post code whatever order the rows were written in.
TEST_F(HeadCounts, InPostRosterIsOrderedByDepartmentStaffAndPost)
{
    // Departments, staff and the ticked list below all come in descending order, so neither the
    // order of writing nor that of the request could give the expected roster by chance.
    dept(QStringLiteral("D9"), {}, QStringLiteral("九部"));
    dept(QStringLiteral("D7"), {}, QStringLiteral("七部"));
    post(QStringLiteral("R3"), QStringLiteral("D9"));
    post(QStringLiteral("R2"), QStringLiteral("D7"));
    post(QStringLiteral("R1"), QStringLiteral("D7"));
    post(QStringLiteral("R4"), QStringLiteral("D7"));
    employee(QStringLiteral("U2"));
    employee(QStringLiteral("U1"));
    hold(QStringLiteral("U2"), QStringLiteral("R3"), true, QDate(2020, 1, 1));
    hold(QStringLiteral("U2"), QStringLiteral("R4"), false, QDate(2020, 1, 1));
    hold(QStringLiteral("U1"), QStringLiteral("R2"), true, QDate(2020, 1, 1));
    hold(QStringLiteral("U1"), QStringLiteral("R1"), false, QDate(2020, 1, 1));
    const HeadCountResult r = CountInPost(db(), {QStringLiteral("D9"), QStringLiteral("D7")}, false, {}, today());
    std::vector<QStringList> order;
    // Keeps the running number, post name and staff number. The number is compared too, which
    // shows that numbering follows the sorting.
    for (const QStringList& row : r.roster)
        order.push_back({row[0], row[2], row[3]});
    const std::vector<QStringList> expected{
        {"1", "岗位R1", "U1"}, {"2", "岗位R2", "U1"}, {"3", "岗位R4", "U2"}, {"4", "岗位R3", "U2"}};
    EXPECT_EQ(order, expected);
    ASSERT_EQ(r.lines.size(), 2u);
    // The lines go by department code as well: D7 with its three holdings comes first although D9
    // was ticked first.
    EXPECT_EQ(r.lines[0].total, 3);
    EXPECT_EQ(r.lines[0].listed, 3);
    EXPECT_EQ(r.lines[1].total, 1);
    EXPECT_EQ(r.lines[1].listed, 1);
}

// A population without staff still gives its one line with zeros, so a caller can read lines[0]
// without checking for an empty result.
TEST_F(HeadCounts, AnEmptyPopulationGivesTotalZero)
{
    const HeadCountResult r = CountWithoutPost(db(), Population::Leavers, {}, today());
    EXPECT_TRUE(r.roster.empty());
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].total, 0);
    EXPECT_EQ(r.lines[0].listed, 0);
}

} // namespace
