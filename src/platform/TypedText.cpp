#include "platform/TypedText.h"

#include <QRegularExpression>

#include <algorithm>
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

}  // namespace

double RoundHalfAway(double value, int decimals)
{
    const double p = TenTo(decimals);
    const double scaled = std::abs(value) * p;
    const double rounded = std::floor(scaled + 0.5 + scaled * 1e-12 + 1e-9) / p;
    return value < 0 ? -rounded : rounded;
}

QString FixedText(double value, int decimals)
{
    // Reports write hundreds of thousands of amounts: below 1e13 units of the last decimal the rounded
    // amount is a whole count of them, written out digit by digit.
    const double scaled = decimals >= 0 && decimals <= 6 ? std::abs(value) * TenTo(decimals) : 1e13;
    if (scaled < 1e13) {
        auto units = static_cast<qint64>(std::floor(scaled + 0.5 + scaled * 1e-12 + 1e-9));  // as RoundHalfAway
        char16_t text[24];
        int at = 24;
        for (int digit = 0; units > 0 || digit <= decimals; ++digit) {
            if (digit == decimals && decimals > 0)
                text[--at] = u'.';
            text[--at] = char16_t(u'0' + units % 10);
            units /= 10;
        }
        const bool zero = std::all_of(text + at, text + 24, [](char16_t c) { return c == u'0' || c == u'.'; });
        if (value < 0 && !zero)
            text[--at] = u'-';
        return QString(reinterpret_cast<const QChar*>(text + at), 24 - at);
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
