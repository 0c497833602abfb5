// Number and date pictures as users store them for bank files.
#include "platform/DisplayFormat.h"

#include <gtest/gtest.h>

namespace {

// Tables of pictures and expected texts fix how numbers and dates are rendered. A formatter
// returns an optional, and a refusal is turned into "<refused>", so a wrongly rejected picture
// shows up as a plain text mismatch. Bad number pictures must be turned down by both the predicate
// and the formatter, bad date pictures by the predicate.
TEST(DisplayFormat, NumberPictures)
{
    struct Case {
        double value;
        const char* picture;
        const char* text;
    };
    for (const Case& c : {
             // Halves round away from zero: 8.5 gives 9 and -8.5 gives -9. Rounding follows the
             // decimal value as written, so 2.675 gives 2.68 although its nearest double lies
             // slightly below. A negative that rounds to zero loses its sign.
             Case{123450, "0", "123450"},        Case{1234.5, "0.00", "1234.50"},   Case{2, "000000", "000002"},
             Case{0.125, "0.00", "0.13"},        Case{-0.125, "0.00", "-0.13"},     Case{2.675, "0.00", "2.68"},
             Case{7.5, "0", "8"},                Case{8.5, "0", "9"},               Case{-8.5, "0", "-9"},
             Case{0.5, "#.00", ".50"},           Case{0, "#", ""},                  Case{12.3, "#.##", "12.3"},
             Case{12, "#.#0", "12.00"},          Case{5, "#00", "05"},              Case{1234.5, "", "1234.5"},
             Case{-0.001, "0.00", "0.00"},       Case{99.996, "0.00", "100.00"},    Case{1, ".00", "1.00"},
         })
        EXPECT_EQ(FormatNumberPicture(c.value, c.picture).value_or("<refused>"), QString::fromUtf8(c.text))
            << c.value << " " << c.picture;
    for (const char* bad : {"0.0.0", "0,000", "￥0.00", "0%", "x"}) {
        EXPECT_FALSE(IsNumberPicture(QString::fromUtf8(bad))) << bad;
        EXPECT_FALSE(FormatNumberPicture(1, QString::fromUtf8(bad))) << bad;
    }
}

TEST(DisplayFormat, DatePictures)
{
    const QDate d(2022, 2, 5);
    struct Case {
        const char* picture;
        const char* text;
    };
    // Month letters work in either case, and a single m or d drops the leading zero. An empty
    // picture falls back to 2022-02-05.
    for (const Case& c : {Case{"yyyy年mm月dd日", "2022年02月05日"}, Case{"yyyymmdd", "20220205"},
                          Case{"yyyy-MM-dd", "2022-02-05"}, Case{"yy/m/d", "22/2/5"}, Case{"", "2022-02-05"}})
        EXPECT_EQ(FormatDatePicture(d, QString::fromUtf8(c.picture)).value_or("<refused>"), QString::fromUtf8(c.text))
            << c.picture;
    for (const char* bad : {"yyy", "mmm", "hh:nn", "yyyy年mm月dd日 w"})
        EXPECT_FALSE(IsDatePicture(QString::fromUtf8(bad))) << bad;
}

} // namespace
