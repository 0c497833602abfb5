// Ages and service, the band dates, the staff number and ratio texts, the reminder thresholds.
#include "ReportsFixture.h"

#include "platform/AppError.h"
#include "reports/Reminders.h"
#include "reports/ReportScope.h"
#include "reports/ServiceYears.h"
#include "reports/StaffConditions.h"
#include "organisation/DepartmentTree.h"

namespace {

// A year or month counts once its day has been reached. From 2006-03-16 to 2026-03-15 the calendar
// years differ by 20, but the last day is missing, hence 19 years and 239 months. From 31 January
// to 28 February no month is complete, as day 28 is before day 31.
TEST(ServiceYears, CompletedYearsAndMonthsCountWholeAnniversaries)
{
    const struct {
        QDate from, asOf;
        int years, months;
    } cases[] = {
        {{2006, 3, 15}, {2026, 3, 15}, 20, 240},  // the 20th birthday today
        {{2006, 3, 16}, {2026, 3, 15}, 19, 239},  // tomorrow
        {{1990, 12, 31}, {2021, 1, 1}, 30, 360},  // a year boundary is not a birthday
        {{2008, 2, 29}, {2027, 2, 28}, 18, 227},  // born on 29 February: not yet in a common year
        {{2008, 2, 29}, {2027, 3, 1}, 19, 228},
        {{2008, 2, 29}, {2028, 2, 29}, 20, 240},
        {{2026, 1, 31}, {2026, 2, 28}, 0, 0},
        {{2026, 1, 28}, {2026, 2, 28}, 0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompletedYears(c.from, c.asOf), c.years) << c.from.toString().toStdString();
        EXPECT_EQ(CompletedMonths(c.from, c.asOf), c.months) << c.from.toString().toStdString();
    }
    // A missing date gives -1, which keeps it apart from 0, the answer for less than one completed
    // year.
    EXPECT_EQ(CompletedYears(QDate(), QDate(2026, 1, 1)), -1);
}

// One year before 2028-02-29 there is no such day, so the result moves back to the 28th and not on
// to 1 March. Four years before is a leap year again and the day stays.
TEST(ServiceYears, YearsBeforeTurns29FebruaryInto28)
{
    EXPECT_EQ(YearsBefore(QDate(2028, 2, 29), 1), QDate(2027, 2, 28));
    EXPECT_EQ(YearsBefore(QDate(2028, 2, 29), 4), QDate(2024, 2, 29));
    EXPECT_EQ(YearsBefore(QDate(2026, 3, 15), 0), QDate(2026, 3, 15));
}

TEST(ReportTexts, StaffNumbersRatiosAndBoundBoxes)
{
    // The formal number wins over the provisional one, and that over the staff number. Digits are
    // padded with zeros to six places, longer numbers are not cut, a text such as LS-0012 stays as
    // it is, and three Nulls give an empty text.
    const struct {
        QVariant formal, provisional, staffNo;
        const char* shown;
    } numbers[] = {
        {QStringLiteral("123"), QVariant(), QStringLiteral("9"), "000123"},
        {QVariant(), QStringLiteral("45"), QStringLiteral("9"), "000045"},
        {QVariant(), QVariant(), QStringLiteral("7"), "000007"},
        {QVariant(), QVariant(), QStringLiteral("LS-0012"), "LS-0012"},
        {QVariant(), QVariant(), QVariant(), ""},
        {QStringLiteral("1234567"), QVariant(), QVariant(), "1234567"},
    };
    for (const auto& n : numbers)
        EXPECT_EQ(ReportStaffNumber(n.formal, n.provisional, n.staffNo), QString::fromUtf8(n.shown));

    // Dates as stored on either engine, in the forms the program writes and others.
    const struct {
        // A time of day is dropped without rounding, so 23:59 stays on its own date. A day that
        // does not exist, such as 2023-02-29, gives an empty text and is not moved to a
        // neighbouring day.
        QVariant stored;
        const char* shown;
    } dates[] = {
        {QDate(2024, 5, 1), "2024-05-01"},
        {QStringLiteral("2024-05-01"), "2024-05-01"},
        {QStringLiteral("2024-05-01 08:30:00"), "2024-05-01"},
        {QDateTime(QDate(2024, 2, 29), QTime(23, 59)), "2024-02-29"},
        {QStringLiteral("20240501"), "2024-05-01"},
        {QStringLiteral("2024/05/01"), "2024-05-01"},
        {QStringLiteral("2023-02-29"), ""},
        {QStringLiteral("0999-01-01"), "0999-01-01"},
        {QStringLiteral("abc"), ""},
        {QVariant(), ""},
    };
    for (const auto& d : dates)
        EXPECT_EQ(ReportDateText(d.stored), QString::fromUtf8(d.shown)) << d.shown;

    // Two decimals, rounded: 2 of 3 is 66.666… and becomes 66.67%. A total of 0 gives an empty
    // text, so no division by zero takes place.
    EXPECT_EQ(RatioText(1, 3), QStringLiteral("33.33%"));
    EXPECT_EQ(RatioText(2, 3), QStringLiteral("66.67%"));
    EXPECT_EQ(RatioText(3, 3), QStringLiteral("100.00%"));
    EXPECT_EQ(RatioText(0, 0), QString());

    // Leading blanks are skipped and reading stops at the first character that is no digit, so "
    // 35岁" gives 35. Text without a leading number gives 0, the same as a real zero.
    EXPECT_EQ(LeadingWholeNumber(QStringLiteral("20")), 20);
    EXPECT_EQ(LeadingWholeNumber(QStringLiteral(" 35岁")), 35);
    EXPECT_EQ(LeadingWholeNumber(QStringLiteral("abc")), 0);
    EXPECT_EQ(LeadingWholeNumber(QString()), 0);
}

TEST(ReportScopes, RestrictKeepsTheAllowedCodesInOrder)
{
    // The tree is A > A1 > A11, with B beside A.
    const DepartmentTree tree = DepartmentTree::Build(
        {{QStringLiteral("A"), QStringLiteral("甲"), {}, 0}, {QStringLiteral("A1"), QStringLiteral("甲一"), QStringLiteral("A"), 0},
         {QStringLiteral("A11"), QStringLiteral("甲一一"), QStringLiteral("A1"), 0}, {QStringLiteral("B"), QStringLiteral("乙"), {}, 0}},
        SiblingOrder::Code);
    // In neither tree nor code order, and with A1 twice, so that the results show both that the
    // given order is kept and that a repeated code comes back once: the five entries leave four
    // for the whole company.
    const QStringList ticked{QStringLiteral("B"), QStringLiteral("A11"), QStringLiteral("A"), QStringLiteral("A1"), QStringLiteral("A1")};
    EXPECT_EQ(ReportScope::Subtree(tree, QStringLiteral("A1")).restrict(ticked),
              (QStringList{QStringLiteral("A11"), QStringLiteral("A1")}));
    EXPECT_EQ(ReportScope::OwnDepartment(QStringLiteral("A")).restrict(ticked), QStringList{QStringLiteral("A")});
    EXPECT_EQ(ReportScope::Company().restrict(ticked).size(), 4);
    // An empty department code (no post) allows nothing.
    EXPECT_TRUE(ReportScope::OwnDepartment(QString()).restrict({QString()}).isEmpty());
    // A department that is not in the tree has an empty subtree and so allows nothing, instead of
    // falling back to the whole company.
    EXPECT_TRUE(ReportScope::Subtree(tree, QStringLiteral("X")).restrict(ticked).isEmpty());
}

using Thresholds = ReportsTest;

// Text after the number is ignored. Fractions are rounded, and a half goes to the even neighbour:
// 2.5 gives 2 but 3.5 gives 4. A negative value is passed on as it is, while Null, empty and
// non-numeric values give 0.
TEST_F(Thresholds, AreTheLeadingNumberOfTheStoredValue)
{
    const struct {
        QVariant value;
        int n;
    } cases[] = {{QStringLiteral("30"), 30}, {QStringLiteral("12天"), 12}, {QStringLiteral("2.5"), 2},
                 {QStringLiteral("3.5"), 4}, {QStringLiteral("-2"), -2}, {QStringLiteral("abc"), 0},
                 {QVariant(), 0},            {QStringLiteral(""), 0}};
    for (const auto& c : cases) {
        setting(QStringLiteral("合同到期提醒"), c.value);
        EXPECT_EQ(ReminderThreshold(db(), QStringLiteral("合同到期提醒")), c.n) << c.value.toString().toStdString();
    }
    // A setting whose row is absent must read as 0 too, and not fail.
    db().exec(QStringLiteral("DELETE FROM 系统设置表 WHERE 名称 = '转正提醒'"));
    EXPECT_EQ(ReminderThreshold(db(), QStringLiteral("转正提醒")), 0);
}

} // namespace
