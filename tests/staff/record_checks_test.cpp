// Identity numbers, typed dates and numbers, and the derived captions of the staff record page.
#include "staff/record_checks.h"

#include <gtest/gtest.h>

using namespace StaffRecord;

namespace {

// Builds the document rule for one case. A length of 0 accepts any length. The position is
// "start|count" with the start counted from 1, so "7|6" reads characters 7 to 12, which are 900307
// in 110101900307451.
IdType type(int length, const char* position, bool foreign = false)
{
    return IdType{QStringLiteral("t"), length, QString::fromLatin1(position), foreign};
}

// The last field is the expected return value itself: IdNumberIsInvalid() answers true for a
// number that is to be refused.
struct IdCase {
    const char* what;
    IdType type;
    const char* number;
    bool invalid;
};

class IdNumberCheck : public ::testing::TestWithParam<IdCase> {};

TEST_P(IdNumberCheck, AcceptsOrRefuses)
{
    const IdCase& c = GetParam();
    EXPECT_EQ(IdNumberIsInvalid(QString::fromLatin1(c.number), c.type), c.invalid) << c.what;
}

// Length and birth date can each refuse a number. A start or count of 0 turns the date check off
// and a count of 4 checks no date either, which is why plain letters of the right length pass.
// 1900 has no 29 February, being divisible by 100 but not by 400. A position that lacks the bar,
// is negative or runs past the end of the number refuses it, while an empty position leaves just
// the length check.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdNumberCheck,
    ::testing::Values(
        IdCase{"18 digits with a valid birth date", DefaultIdType(), "110101199003074514", false},
        IdCase{"month 13", DefaultIdType(), "110101199013074514", true},
        IdCase{"17 characters under the default rule", DefaultIdType(), "11010119900307451", true},
        IdCase{"15 characters under the default rule", DefaultIdType(), "110101900307451", true},
        IdCase{"letters in the birth date", DefaultIdType(), "1101011990AB074514", true},
        IdCase{"29 February of a leap year", DefaultIdType(), "110101200002294514", false},
        IdCase{"29 February of 1900", DefaultIdType(), "110101190002294514", true},
        IdCase{"six-digit birth date", type(15, "7|6"), "110101900307451", false},
        IdCase{"six-digit birth date, month 13", type(15, "7|6"), "110101901307451", true},
        IdCase{"any length, no birth date", type(0, "0|0", true), "E12345", false},
        IdCase{"count 0 skips the birth date", type(18, "7|0"), "ABCDEFGHIJKLMNOPQR", false},
        IdCase{"start 0 skips the birth date", type(18, "0|8"), "ABCDEFGHIJKLMNOPQR", false},
        IdCase{"count 4 checks no date", type(18, "7|4"), "ABCDEFGHIJKLMNOPQR", false},
        IdCase{"position without |", type(18, "78"), "110101199003074514", true},
        IdCase{"empty position checks only the length", type(9, ""), "G12345678", false},
        IdCase{"empty position, wrong length", type(9, ""), "G1234567", true},
        IdCase{"negative start", type(18, "-1|8"), "110101199003074514", true},
        IdCase{"birth date running past the end", type(0, "15|8"), "1101011990030", true}));

// Birth date and sex are expected separately, because a number can give one without the other.
struct DerivationCase {
    const char* what;
    IdType type;
    const char* number;
    QDate birth;     // invalid: none
    const char* sex; // nullptr: none
};

class IdNumberDerivation : public ::testing::TestWithParam<DerivationCase> {};

TEST_P(IdNumberDerivation, GivesBirthDateAndSex)
{
    const DerivationCase& c = GetParam();
    const IdDerivation d = DeriveFromIdNumber(QString::fromLatin1(c.number), c.type);
    // value_or() turns a missing result into the null date or null string that stands for "none"
    // in the table.
    EXPECT_EQ(d.birth.value_or(QDate()), c.birth) << c.what;
    EXPECT_EQ(d.sex.value_or(QString()), c.sex ? QString::fromUtf8(c.sex) : QString()) << c.what;
}

// The sex is read from the 17th digit of an 18-character number and the last digit of a
// 15-character one, odd for 男 and even for 女: 110101199003074514 has 1 there, 11010119900307452X
// has 2. The number's own length decides, so 15 characters give 男 even under a rule for 18. An
// impossible birth date does not stop this, but a foreign document or a malformed position does.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdNumberDerivation,
    ::testing::Values(
        DerivationCase{"odd 17th digit", DefaultIdType(), "110101199003074514", QDate(1990, 3, 7), "男"},
        DerivationCase{"even 17th digit, X at the end", DefaultIdType(), "11010119900307452X", QDate(1990, 3, 7), "女"},
        DerivationCase{"17 characters", DefaultIdType(), "11010119900307451", QDate(), nullptr},
        DerivationCase{"15 characters under the 18-character rule", DefaultIdType(), "110101900307451", QDate(), "男"},
        DerivationCase{"letter in the 17th place", DefaultIdType(), "1101011990030745A4", QDate(1990, 3, 7), nullptr},
        DerivationCase{"invalid birth date", DefaultIdType(), "110101199013074524", QDate(), "女"},
        DerivationCase{"six-digit birth date", type(15, "7|6"), "110101900307452", QDate(1990, 3, 7), "女"},
        DerivationCase{"foreign document", type(0, "0|0", true), "110101199003074514", QDate(), nullptr},
        DerivationCase{"foreign document of the rule's length", type(18, "7|8", true), "110101199003074514",
                       QDate(1990, 3, 7), nullptr},
        DerivationCase{"malformed position", type(18, "7"), "110101199003074514", QDate(), nullptr},
        DerivationCase{"empty position: no birth date, the sex still read", type(18, ""), "110101199003074514",
                       QDate(), "男"}));

TEST(TypedValues, DatesAreReadStrictly)
{
    // A null QDate means the text is refused. The year needs four digits and both separators must
    // be alike: 2024/6/1 passes, 2024-6/1 does not. Months and days may have one digit when
    // separated, and blanks around the text are ignored.
    const struct {
        const char* text;
        QDate expected;
    } cases[] = {
        {"2024-06-01", QDate(2024, 6, 1)}, {"2024/6/1", QDate(2024, 6, 1)}, {"2024.6.1", QDate(2024, 6, 1)},
        {"20240601", QDate(2024, 6, 1)},   {" 2024-06-01 ", QDate(2024, 6, 1)},
        {"2024年6月1日", QDate(2024, 6, 1)}, {"2024-02-30", QDate()}, {"24-06-01", QDate()},
        {"2024-06", QDate()},              {"2024-6/1", QDate()},    {"abc", QDate()}, {"", QDate()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseTypedDate(QString::fromUtf8(c.text)).value_or(QDate()), c.expected) << c.text;
}

// Dates in lists are written digit by digit: the same text as the formatter gives, at the ends of the
// four-digit years too; dates outside them, and the null date, as before.
TEST(TypedValues, DateTextsAsTheFormatterWritesThem)
{
    // Years below 1000 need leading zeros, such as 0009 for year 9, while year 10000 and the
    // negative years do not fit into four plain digits.
    const QDate dates[] = {QDate(2024, 3, 15), QDate(1, 1, 1),      QDate(9, 9, 9),     QDate(99, 10, 31),
                           QDate(999, 12, 1),  QDate(1000, 1, 10),  QDate(1999, 12, 31), QDate(2000, 2, 29),
                           QDate(9999, 12, 31), QDate(10000, 1, 1), QDate(-1, 6, 15),    QDate(-2024, 1, 2)};
    for (const QDate& d : dates)
        EXPECT_EQ(DateText(d), d.toString(QStringLiteral("yyyy-MM-dd"))) << d.toString(Qt::ISODate).toStdString();
    EXPECT_TRUE(DateText(QDate()).isEmpty());
    // A fixed text pins the format independently of QDate::toString(), against which the loop
    // above compares.
    EXPECT_EQ(DateText(QDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
}

TEST(TypedValues, NumbersMustBeWholeNumbers)
{
    // "Whole" applies to the text, not to the value: 12.5, .5 and 7. are numbers, but anything
    // left over refuses the text. 1e5 is refused although a general parser for doubles would take
    // it. The empty text gives no number here; storing it as 0 is up to the column's save rule.
    const struct {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"12", 12.0}, {" 12.5 ", 12.5}, {"-3", -3.0}, {".5", 0.5}, {"7.", 7.0},
        {"12abc", std::nullopt}, {"abc", std::nullopt}, {"1e5", std::nullopt}, {"1,000", std::nullopt},
        {"", std::nullopt}, {"-", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseTypedNumber(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(DerivedCaptions, CountCalendarYearsAndMonths)
{
    const QDate firstOfJune(2024, 6, 1);
    // Age is the difference of calendar years, whatever the day.
    EXPECT_EQ(AgeCaption(QStringLiteral("1980-12-31"), firstOfJune), QStringLiteral("年龄： 44"));
    // 2024 - 1980 = 44 here too, though this birthday has passed and the one above has not.
    EXPECT_EQ(AgeCaption(QStringLiteral("1980-01-01"), firstOfJune), QStringLiteral("年龄： 44"));
    EXPECT_EQ(AgeCaption(QString(), firstOfJune), QStringLiteral("年龄："));
    // A text that is no date leaves the bare label, just as the empty text does.
    EXPECT_EQ(AgeCaption(QStringLiteral("1980-13-01"), firstOfJune), QStringLiteral("年龄："));
    EXPECT_EQ(AgeCaptionWithUnit(QDate(1990, 3, 7), QDate(2024, 6, 15)), QStringLiteral("年龄： 34 岁"));
    // The last day of the month before: one calendar month; 工龄 counts one more.
    EXPECT_EQ(WorkSeniorityCaption(QStringLiteral("2024-05-31"), firstOfJune), QStringLiteral("工龄： 2 月"));
    EXPECT_EQ(CompanySeniorityCaption(QStringLiteral("2024-05-31"), firstOfJune), QStringLiteral("司龄： 1 月"));
    // A date later in the current month gives 0, not a negative count.
    EXPECT_EQ(CompanySeniorityCaption(QStringLiteral("2024-06-30"), firstOfJune), QStringLiteral("司龄： 0 月"));
    // Months are counted across the turn of the year: 12 * (2024 - 2023) + (1 - 12) = 1, although
    // a single day has passed.
    EXPECT_EQ(CompanySeniorityCaption(QStringLiteral("2023-12-31"), QDate(2024, 1, 1)), QStringLiteral("司龄： 1 月"));
    EXPECT_EQ(WorkSeniorityCaption(QStringLiteral("x"), firstOfJune), QStringLiteral("工龄："));
    EXPECT_EQ(CompanySeniorityCaption(QString(), firstOfJune), QStringLiteral("司龄："));
}

} // namespace
