// The texts of the browser's lists: contract status, the unposted mark, approval states, money,
// typed dates, locating rows, and the compared fields of a record change.
#include "browser_fixture.h"

#include "staff/browser_approvals.h"
#include "staff/browser_layouts.h"
#include "platform/TypedText.h"

#include <gtest/gtest.h>

namespace {

// The same day as BrowserFixture::today(), but passed to the text functions as an argument, so
// these tests need neither the clock nor a database. Only ComparedFieldsTest opens one, to read
// table columns.
const QDate kToday(2024, 3, 15);

// The expected text carries %1 where the end date belongs, so each case states only its distance
// from the test day.
struct ContractCase {
    const char* what;
    int endInDays;  // from today; 9999: no end date
    bool submitted;
    bool passed;
    bool flowEnded;
    const char* expected;
};

class ContractTextTest : public ::testing::TestWithParam<ContractCase> {};

// The cases pin the order of the rules. A contract never submitted reads 未提交 even with passed and
// flow ended set, one submitted but not passed reads 审批中, and a missing end date empties the whole
// cell, number included.
TEST_P(ContractTextTest, FirstRuleThatAppliesDecides)
{
    const ContractCase& c = GetParam();
    StaffListRow row;
    // The line break must vanish from the cell: every expected text that has a number begins with
    // plain HT001.
    row.contractNo = QStringLiteral("HT\r\n001");
    row.contractEnd = c.endInDays == 9999 ? QDate() : kToday.addDays(c.endInDays);
    row.contractSubmitted = c.submitted;
    row.contractPassed = c.passed;
    row.contractFlowEnded = c.flowEnded;
    // The date text comes from the list's own formatter, so this test checks the status and not
    // the date format. Expected texts without %1 are left unchanged by the replace.
    const QString end = ListDateText(row.contractEnd);
    EXPECT_EQ(ContractCellText(row, kToday), QString::fromUtf8(c.expected).replace(QStringLiteral("%1"), end)) << c.what;
}

// The limits are tested on both sides. Counting from 2024-03-15, day 0 has already expired, days 1
// to 30 (up to 2024-04-14) are about to expire, and day 31 (2024-04-15) is still running.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContractTextTest,
    ::testing::Values(ContractCase{"ends today", 0, true, true, true, "HT001 已到期[%1]"},
                      ContractCase{"ends tomorrow", 1, true, true, true, "HT001 即将到期[%1]"},
                      ContractCase{"ends in 30 days", 30, true, true, true, "HT001 即将到期[%1]"},
                      ContractCase{"ends in 31 days", 31, true, true, true, "HT001 履行中[%1]"},
                      ContractCase{"ended last year", -365, true, true, true, "HT001 已到期[%1]"},
                      ContractCase{"in approval", 100, true, false, false, "HT001 审批中"},
                      ContractCase{"never submitted", 100, false, true, true, "HT001 未提交"},
                      ContractCase{"no end date", 9999, true, true, true, ""}));

// One row passes through three states: a Null post without a leave date shows 未入岗 in place of the
// department, an empty post code keeps the department, and a Null post with a leave date keeps it
// too.
TEST(StaffListCellsTest, UnpostedMarkNeedsANullPostAndNoLeaveDate)
{
    StaffListRow row;
    row.id = 7;
    row.staffNo = QStringLiteral("0007");
    row.deptName = QStringLiteral("财务部");
    row.postName = QStringLiteral("会计\r\n主管");
    QStringList cells = StaffListCells(row, 3, kToday);
    // Stops the test here if the list is short, since the indexing below would run past its end.
    ASSERT_EQ(cells.size(), StaffCol::Count);
    EXPECT_EQ(cells[StaffCol::Number], QStringLiteral("3"));
    EXPECT_EQ(cells[StaffCol::DeptName], QStringLiteral("未入岗"));
    EXPECT_EQ(cells[StaffCol::PostName], QStringLiteral("会计\r\n主管")) << "line breaks stay for staff in a post";
    EXPECT_EQ(cells[StaffCol::StaffNoKey], QStringLiteral("0007"));
    EXPECT_EQ(cells[StaffCol::RecordId], QStringLiteral("7"));

    row.postCode = QStringLiteral("");  // an empty text is not Null
    EXPECT_EQ(StaffListCells(row, 1, kToday)[StaffCol::DeptName], QStringLiteral("财务部"));

    // Now the row is that of someone who has left: the department returns, and the line break in
    // the post name is removed, unlike in the first state.
    row.postCode = QVariant();
    row.leaveDate = QDate(2024, 1, 31);
    cells = StaffListCells(row, 1, kToday);
    EXPECT_EQ(cells[StaffCol::DeptName], QStringLiteral("财务部"));
    EXPECT_EQ(cells[StaffCol::PostName], QStringLiteral("会计主管"));
    EXPECT_EQ(cells[StaffCol::LeaveDate], QStringLiteral("2024-01-31"));
}

// These take apart what ContractCellText joins. An empty cell, as for a contract without an end
// date, gives two empty parts.
TEST(ContractCellTest, NumberAndStatusSplitAtTheFirstBlank)
{
    EXPECT_EQ(ContractNoOfCell(QStringLiteral("HT001 履行中[2025-01-01]")), QStringLiteral("HT001"));
    EXPECT_EQ(ContractStatusOfCell(QStringLiteral("HT001 履行中[2025-01-01]")), QStringLiteral("履行中[2025-01-01]"));
    EXPECT_EQ(ContractNoOfCell(QString()), QString());
    EXPECT_EQ(ContractStatusOfCell(QString()), QString());
}

// Submission is judged first: without it the result stays empty whatever the other values say. The
// returned flag counts only while there is no decision, so {day, day, 1, 0} is refused, not
// returned. Once decided, anything but agreement is a refusal, Null included.
TEST(ApprovalStateTest, TwoColumnsFromFourValues)
{
    const QVariant null;
    const QVariant day(QDate(2024, 3, 1));
    struct Case {
        QVariant submitted, decided, returned, agreed;
        QString submission, result;
    } cases[] = {
        {null, null, null, null, kNotSubmitted, {}},
        {null, day, 1, 1, kNotSubmitted, {}},
        {day, null, 1, null, kSubmitted, kReturned},
        {day, null, 0, null, kSubmitted, kInApproval},
        {day, null, null, null, kSubmitted, kInApproval},
        {day, day, 0, 1, kSubmitted, kAgreed},
        {day, day, 1, 0, kSubmitted, kRefused},
        {day, day, 0, null, kSubmitted, kRefused},
    };
    for (const Case& c : cases) {
        const ApprovalStateText s = ApprovalState(c.submitted, c.decided, c.returned, c.agreed);
        EXPECT_EQ(s.submission, c.submission);
        EXPECT_EQ(s.result, c.result);
    }
}

TEST(ListTextTest, MoneyRoundsHalvesAwayFromZeroAndDatesParseStrictly)
{
    EXPECT_EQ(MoneyText(1234.5), QStringLiteral("1234.50"));
    // 0.125 is exact in binary, so this is a true half; rounding to even would give 0.12.
    EXPECT_EQ(MoneyText(0.125), QStringLiteral("0.13"));
    EXPECT_EQ(MoneyText(-0.125), QStringLiteral("-0.13"));
    EXPECT_EQ(MoneyText(0), QStringLiteral("0.00"));

    EXPECT_EQ(ParseTypedDate(QStringLiteral("2024-03-31")), QDate(2024, 3, 31));
    // Outer blanks, slashes and single digits are accepted.
    EXPECT_EQ(ParseTypedDate(QStringLiteral(" 2024/3/1 ")), QDate(2024, 3, 1));
    // 2024 is a leap year, but February still ends on the 29th; the date is rejected instead of
    // rolling over into March.
    EXPECT_FALSE(ParseTypedDate(QStringLiteral("2024-02-30")).has_value());
    EXPECT_FALSE(ParseTypedDate(QStringLiteral("明天")).has_value());
    EXPECT_FALSE(ParseTypedDate(QString()).has_value());
}

// Rows are numbered from 1, and the locator remembers the last hit between calls. 张三 stands in
// rows 1, 3 and 5; row 4 is passed over because 张三丰 only begins with it.
TEST(RowLocatorTest, CountsThenStepsThroughWholeTextMatches)
{
    const std::vector<QStringList> rows = {{"张三", "0001"}, {"李四", "0002"}, {"张三", "0003"},
                                           {"张三丰", "0004"}, {"张三", "0005"}};
    RowLocator locator;
    RowLocator::Result r = locator.start(rows, QStringLiteral("张三"));
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.row, 1);
    EXPECT_EQ(locator.next(rows, QStringLiteral("张三")).row, 3);
    EXPECT_EQ(locator.next(rows, QStringLiteral("张三")).row, 5);
    EXPECT_EQ(locator.next(rows, QStringLiteral("张三")).row, -1) << "after the last match: 查找完成";

    // A new start drops the finished search and begins again from the top.
    EXPECT_EQ(locator.start(rows, QStringLiteral("0002")).row, 2) << "the staff number is compared too";
    EXPECT_EQ(locator.start(rows, QStringLiteral("张")).count, 0) << "part of a name finds nothing";
}

class ComparedFieldsTest : public BrowserFixture {};

TEST_F(ComparedFieldsTest, EightyNineFieldsReadableFromBothTables)
{
    // Adding or removing a compared field means changing this number too.
    EXPECT_EQ(ComparedFields().size(), 89u);
    const QStringList live = db().columns(QStringLiteral("员工档案"));
    const QStringList staged = db().columns(QStringLiteral("员工档案Temp"));
    for (const ComparedField& f : ComparedFields()) {
        // Each field is checked by its column name, which can differ from the text beside it, as
        // with 基本工资 and 岗位薪金 below. A column missing from either table is reported by name, and
        // the loop goes on to the rest.
        const QString column = QString::fromUtf8(f.column);
        EXPECT_TRUE(live.contains(column, Qt::CaseInsensitive)) << f.column << " missing in 员工档案";
        EXPECT_TRUE(staged.contains(column, Qt::CaseInsensitive)) << f.column << " missing in 员工档案Temp";
    }
}

// Values arrive as the database may give them, numbers and dates also as text. A Null flag shows
// as empty, so that it is not mistaken for 否.
TEST(ComparedFieldTextTest, FlagsMoneyDatesAndNull)
{
    const ComparedField flag{"试用期", "试用期", ComparedField::Kind::Flag};
    const ComparedField money{"基本工资", "岗位薪金", ComparedField::Kind::Money};
    const ComparedField date{"入司日期", "入职日期", ComparedField::Kind::Date};
    EXPECT_EQ(ComparedFieldText(flag, 1), QStringLiteral("是"));
    EXPECT_EQ(ComparedFieldText(flag, 0), QStringLiteral("否"));
    EXPECT_EQ(ComparedFieldText(flag, QVariant()), QString());
    EXPECT_EQ(ComparedFieldText(money, QStringLiteral("2500")), QStringLiteral("2500.00"));
    EXPECT_EQ(ComparedFieldText(date, QStringLiteral("2024-03-01")), QStringLiteral("2024-03-01"));
}

} // namespace
