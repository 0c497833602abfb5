#include "platform/TypedText.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

std::optional<QDate> validDate(int year, int month, int day)
{
    const QDate d(year, month, day);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

bool allDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

std::optional<QDate> ParseTypedDate(const QString& text)
{
    static const QRegularExpression separated(QStringLiteral("^(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})$"));
    static const QRegularExpression chinese(QStringLiteral("^(\\d{4})年(\\d{1,2})月(\\d{1,2})日?$"));
    const QString t = text.trimmed();
    if (allDigits(t) && t.size() == 8)
        return validDate(t.left(4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
    QRegularExpressionMatch m = separated.match(t);
    if (m.hasMatch())
        return validDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    m = chinese.match(t);
    if (m.hasMatch())
        return validDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return std::nullopt;
}

std::optional<double> ParseTypedNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return std::nullopt;
    // 309 digits and more overflow to infinity: not a number anyone can store or compute with.
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {

// Powers of ten up to 1e22 are exact doubles: the table gives what pow gives, without its cost on
// every amount of a payslip or report.
double TenTo(int decimals)
{
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    return decimals >= 0 && decimals <= 22 ? kPowers[decimals] : std::pow(10.0, decimals);
}

constexpr quint64 kUnitPowers[] = {1ULL,
                                   10ULL,
                                   100ULL,
                                   1000ULL,
                                   10000ULL,
                                   100000ULL,
                                   1000000ULL,
                                   10000000ULL,
                                   100000000ULL,
                                   1000000000ULL,
                                   10000000000ULL,
                                   100000000000ULL,
                                   1000000000000ULL,
                                   10000000000000ULL,
                                   100000000000000ULL,
                                   1000000000000000ULL,
                                   10000000000000000ULL,
                                   100000000000000000ULL,
                                   1000000000000000000ULL};

// Beyond this many units there is nothing left to round (and no amount is that large).
constexpr double kMostUnits = 1e17;

// |value| rounded to whole units of the given decimals, halves away from zero as the value's decimal
// text reads: its 15 significant digits, or as many more (up to 17) as the decimals need plus one, so that
// 2.675 (2.67499999... in binary) is a half while 9999999999999.99 keeps its cents. False for NaN,
// infinities, decimals outside 0..9 and more than kMostUnits units.
bool RoundedUnits(double value, int decimals, quint64& units)
{
    const double magnitude = std::abs(value);
    const double scaled = magnitude * TenTo(decimals);
    if (!(scaled < kMostUnits) || decimals < 0 || decimals > 9)
        return false;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    // The decimal text lies within 5e-15 of the value, so away from a half the product decides alone.
    if (std::abs(fraction - 0.5) > scaled * 1e-14 + 1e-9) {
        units = quint64(whole) + (fraction > 0.5 ? 1 : 0);
        return true;
    }
    char text[40];
    auto digits = [&](int significant, int& exponent) {
        const auto end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                                       significant - 1).ptr;
        quint64 m = 0;
        const char* c = text;
        for (; c < end && *c != 'e'; ++c) {
            if (*c != '.')
                m = m * 10 + quint64(*c - '0');
        }
        exponent = 0;
        std::from_chars(c + (*(c + 1) == '+' ? 2 : 1), end, exponent);
        return m;
    };
    int exponent = 0;
    digits(17, exponent);
    const int significant = std::clamp(exponent + decimals + 2, 15, 17);
    const quint64 m = digits(significant, exponent);
    // m × 10^shift units
    const int shift = exponent - (significant - 1) + decimals;
    if (shift >= 0)
        units = m * kUnitPowers[shift];
    else if (-shift > 17)
        units = 0;
    else {
        const quint64 unit = kUnitPowers[-shift];
        units = (m + unit / 2) / unit;
    }
    return true;
}

}  // namespace

double RoundHalfAway(double value, int decimals)
{
    quint64 units = 0;
    if (!RoundedUnits(value, decimals, units)) {
        // Infinities, NaN and magnitudes with nothing left to round stay as they are; other decimals
        // than an amount's round on the product alone.
        const double p = TenTo(decimals);
        const double scaled = std::abs(value) * p;
        if (!(scaled < kMostUnits))
            return value;
        const double rounded = std::floor(scaled + 0.5) / p;
        return value < 0 ? -rounded : rounded;
    }
    const double rounded = double(units) / TenTo(decimals);
    return value < 0 ? -rounded : rounded;
}

QString FixedText(double value, int decimals)
{
    // Reports write hundreds of thousands of amounts: the rounded count of units is written out digit by
    // digit, as long as a double holds every such count.
    quint64 units = 0;
    if (decimals >= 0 && RoundedUnits(value, decimals, units) && units < (quint64(1) << 52)) {
        char16_t text[32];
        int at = 32;
        const bool negative = value < 0 && units > 0;
        for (int digit = 0; units > 0 || digit <= decimals; ++digit) {
            if (digit == decimals && decimals > 0)
                text[--at] = u'.';
            text[--at] = char16_t(u'0' + units % 10);
            units /= 10;
        }
        if (negative)
            text[--at] = u'-';
        return QString(reinterpret_cast<const QChar*>(text + at), 32 - at);
    }
    double r = RoundHalfAway(value, decimals);
    if (r == 0)
        r = 0;  // no "-0.00"
    return QString::number(r, 'f', decimals);
}

QString PlainNumberText(double value)
{
    QString s = FixedText(value, 4);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s == u"-0" ? QStringLiteral("0") : s;
}

double CellNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == u'-' || t[end] == u'+'))
        ++end;
    bool point = false;
    while (end < t.size() && (t[end].isDigit() || (t[end] == u'.' && !point))) {
        point = point || t[end] == u'.';
        ++end;
    }
    bool ok = false;
    const double v = t.left(end).toDouble(&ok);
    return ok ? v : 0;
}
