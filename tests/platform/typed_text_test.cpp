/*
 * Checks conversion between numbers and text in both directions: doubles are rounded and written
 * as decimal text, and typed text is parsed strictly into dates and numbers. FixedText and
 * RoundHalfAway are held to one table of expected values and then compared with each other over
 * some 60,000 values, so a change to either must keep both in step. The parsers return optionals,
 * and input they refuse must come back empty or, for dates, as no valid date. The tests share no
 * state and can run in any order.
 */
#include "platform/TypedText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

struct FixedCase {
    double value;
    int decimals;
    const char* text;
};

class FixedTextCases : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedTextCases, RoundsHalvesAwayFromZero)
{
    const auto& c = GetParam();
    EXPECT_EQ(FixedText(c.value, c.decimals), QString::fromUtf8(c.text)) << c.value;
}

// 2.675 and 1.005 have no exact double and are stored slightly below the half, so rounding the
// binary value would give 2.67 and 1.00. The decimal reading must win. A negative that rounds to
// zero loses its sign: -0.001 gives 0.00.
INSTANTIATE_TEST_SUITE_P(Table, FixedTextCases,
                         ::testing::Values(FixedCase{0.125, 2, "0.13"}, FixedCase{-0.125, 2, "-0.13"},
                                           FixedCase{2.675, 2, "2.68"}, FixedCase{1.005, 2, "1.01"},
                                           FixedCase{0.5, 0, "1"}, FixedCase{-0.5, 0, "-1"}, FixedCase{2.5, 0, "3"},
                                           FixedCase{1234.5, 2, "1234.50"}, FixedCase{-0.001, 2, "0.00"},
                                           FixedCase{0, 2, "0.00"}, FixedCase{12345678.905, 2, "12345678.91"},
                                           FixedCase{0.35, 1, "0.4"}, FixedCase{99.994, 2, "99.99"}));

// Rounding to 元, 角 and 分 at every size an amount or a year's total takes: halves away from zero as the
// amount's decimal text reads, exact from 0.005 to 10^13, negatives the mirror image.
TEST(RoundHalfAway, IsExactAtEveryMagnitudeAndPrecision)
{
    // Each column is rounded from the value itself, never from the finer column: 0.049 gives 0.05
    // at two decimals but 0.0 at one, and 0.45 gives 0.5 at one but 0 at none.
    const struct {
        const char* value;
        const char *yuan, *jiao, *fen;
    } cases[] = {
        {"0.004999", "0", "0.0", "0.00"},
        {"0.005", "0", "0.0", "0.01"},
        {"0.049", "0", "0.0", "0.05"},
        {"0.05", "0", "0.1", "0.05"},
        {"0.45", "0", "0.5", "0.45"},
        {"0.5", "1", "0.5", "0.50"},
        {"1.005", "1", "1.0", "1.01"},
        {"1.25", "1", "1.3", "1.25"},
        {"2.675", "3", "2.7", "2.68"},
        {"10.535", "11", "10.5", "10.54"},
        {"350.00000000000006", "350", "350.0", "350.00"},
        {"12345678.905", "12345679", "12345678.9", "12345678.91"},
        {"999999999.995", "1000000000", "1000000000.0", "1000000000.00"},
        {"1000000000.004", "1000000000", "1000000000.0", "1000000000.00"},
        {"2400000000.45", "2400000000", "2400000000.5", "2400000000.45"},
        {"4999999999.99", "5000000000", "5000000000.0", "4999999999.99"},
        {"5000000000", "5000000000", "5000000000.0", "5000000000.00"},
        {"5000000000.005", "5000000000", "5000000000.0", "5000000000.01"},
        {"123456789012.345", "123456789012", "123456789012.3", "123456789012.35"},
        {"999999999999.5", "1000000000000", "999999999999.5", "999999999999.50"},
        {"1000000000000", "1000000000000", "1000000000000.0", "1000000000000.00"},
        {"1000000000000.4", "1000000000000", "1000000000000.4", "1000000000000.40"},
        {"9999999999999.95", "10000000000000", "10000000000000.0", "9999999999999.95"},
        {"9999999999999.99", "10000000000000", "10000000000000.0", "9999999999999.99"},
        {"10000000000000", "10000000000000", "10000000000000.0", "10000000000000.00"},
    };
    for (const auto& c : cases) {
        for (const bool negative : {false, true}) {
            const QString text = QString::fromUtf8(c.value);
            const double value = negative ? -text.toDouble() : text.toDouble();
            const char* expected[] = {c.yuan, c.jiao, c.fen};
            for (int d = 0; d < 3; ++d) {
                QString want = QString::fromUtf8(expected[d]);
                // The minus depends on the rounded result: -0.004999 is written 0.00, while -0.005
                // is written -0.01.
                if (negative && want.toDouble() != 0)
                    want.prepend(u'-');
                EXPECT_EQ(FixedText(value, d), want) << (negative ? "-" : "") << c.value << " at " << d;
                // Exact equality is meant: the result must be the very double that the decimal
                // text parses to, not a neighbour one bit away.
                EXPECT_EQ(RoundHalfAway(value, d), want.toDouble()) << (negative ? "-" : "") << c.value << " at " << d;
            }
        }
    }
}

// Amounts are written digit by digit below 1e13 units of the last decimal: the text is the one the
// rounded double formats to, on both sides of that limit and for every number of decimals.
TEST(FixedText, WritesWhatTheRoundedNumberFormatsTo)
{
    // The reference text comes from Qt's own formatting of the rounded double, independent of the
    // digit-by-digit path.
    const auto formatted = [](double v, int d) {
        double r = RoundHalfAway(v, d);
        // Negative zero also equals 0, so this assignment drops its sign. NaN compares unequal and
        // passes through unchanged.
        if (r == 0)
            r = 0;
        return QString::number(r, 'f', d);
    };
    // At two decimals the 1e13-unit limit lies at 1e11. The three values near 99999999999.995
    // straddle the half just below it, so one rounds down and the others land on the limit.
    std::vector<double> values{0.0, -0.0, 0.004999, 0.005, -0.005, 1e-9, 99999999999.994, 99999999999.995,
                               99999999999.996, 123456789012.5, -123456789012.345, 1e15 + 0.5, 9.999999e12,
                               std::nan(""), INFINITY, -INFINITY};
    // The fixed seed repeats the same values on every run, so a failure can be reproduced.
    std::mt19937_64 random(20241215);
    std::uniform_real_distribution<double> amount(-2e6, 2e6);
    for (int i = 0; i < 20000; ++i) {
        const double v = amount(random);
        values.push_back(v);
        values.push_back(std::round(v * 1000) / 1000);  // halves of the cent among them
        // A whole number over 200 is a multiple of 0.005, and odd ones are exact halves of a cent:
        // 201 gives 1.005.
        values.push_back(std::round(v) / 200);
    }
    // Texts are compared, not doubles, so NaN can match itself. ASSERT stops at the first
    // mismatch, which avoids thousands of repeated failures.
    for (const double v : values)
        for (int d : {0, 1, 2, 4, 6, 8})
            ASSERT_EQ(FixedText(v, d), formatted(v, d)) << v << " " << d;
}

TEST(PlainNumberText, DropsTrailingZerosAndNegativeZero)
{
    // At most four decimals are kept: 1.23456 rounds to 1.2346, and -0.00001 rounds to zero and
    // loses its sign.
    EXPECT_EQ(PlainNumberText(12.5), QStringLiteral("12.5"));
    EXPECT_EQ(PlainNumberText(3), QStringLiteral("3"));
    EXPECT_EQ(PlainNumberText(-0.00001), QStringLiteral("0"));
    EXPECT_EQ(PlainNumberText(1.23456), QStringLiteral("1.2346"));
}

struct DateCase {
    const char* text;
    QDate expected;  // invalid: refused
};

class TypedDateCases : public ::testing::TestWithParam<DateCase> {};

TEST_P(TypedDateCases, ParsesStrictly)
{
    const auto& c = GetParam();
    // A refusal becomes the invalid QDate, which equals the table's QDate(), so one comparison
    // serves both outcomes.
    EXPECT_EQ(ParseTypedDate(QString::fromUtf8(c.text)).value_or(QDate()), c.expected) << c.text;
}

// Both separators must be the same, so 2024-3/1 is refused, as are two-digit years and days the
// calendar lacks, such as 29 February 2023. Surrounding spaces are allowed.
INSTANTIATE_TEST_SUITE_P(
    Table, TypedDateCases,
    ::testing::Values(DateCase{"2024-03-31", QDate(2024, 3, 31)}, DateCase{" 2024/3/1 ", QDate(2024, 3, 1)},
                      DateCase{"2024.12.5", QDate(2024, 12, 5)}, DateCase{"20240229", QDate(2024, 2, 29)},
                      DateCase{"2024年2月9日", QDate(2024, 2, 9)}, DateCase{"2023-02-29", QDate()},
                      DateCase{"2024-3/1", QDate()}, DateCase{"24-3-1", QDate()}, DateCase{"明天", QDate()},
                      DateCase{"", QDate()}, DateCase{"2024-13-01", QDate()}));

TEST(ParseTypedNumber, AcceptsPlainDecimalsOnly)
{
    EXPECT_EQ(ParseTypedNumber(QStringLiteral(" -12.50 ")), -12.5);
    EXPECT_EQ(ParseTypedNumber(QStringLiteral(".5")), 0.5);
    // General number parsers accept several of these, such as 1e5, inf and nan, so the characters
    // must be checked as well as the conversion.
    for (const char* bad : {"1e5", "1,000", "12a", "", "--1", "1.2.3", "inf", "nan"})
        EXPECT_FALSE(ParseTypedNumber(QString::fromUtf8(bad)).has_value()) << bad;
    // A parser working on a C string would stop at the embedded NUL and return 1; the whole text
    // has to be judged.
    EXPECT_FALSE(ParseTypedNumber(QStringLiteral("1") + QChar(0) + QStringLiteral("2")).has_value());
}

TEST(ParseTypedNumber, RefusesWhatOverflowsToInfinity)
{
    // A 1 and 307 zeros make 308 digits, below the largest double of about 1.8e308. The 309 nines
    // below are nearly 1e309 and overflow, which must give no value instead of infinity.
    const QString digits308 = QStringLiteral("1") + QString(307, u'0');  // 1e307: still a double
    EXPECT_EQ(ParseTypedNumber(digits308), 1e307);
    for (const QString& huge : {QString(309, u'9'), QStringLiteral("-") + QString(309, u'9'),
                                QString(400, u'1') + QStringLiteral(".5")})
        EXPECT_FALSE(ParseTypedNumber(huge).has_value()) << huge.size();
}

} // namespace
