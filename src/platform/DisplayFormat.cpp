/*
 * Turns numbers and dates into text by a picture. A number is first rounded to the picture's count
 * of decimals, then its digits are padded or trimmed as the "0" and "#" places ask, and the sign
 * comes last. Dates go through Render, which also serves as the validity test for date pictures,
 * so testing and formatting accept the same ones.
 */
#include "platform/DisplayFormat.h"

#include "platform/TypedText.h"

#include <cmath>

bool IsNumberPicture(const QString& picture)
{
    int points = 0;
    for (QChar c : picture) {
        if (c == u'.')
            ++points;
        else if (c != u'0' && c != u'#')
            return false;
    }
    return points <= 1;
}

std::optional<QString> FormatNumberPicture(double value, const QString& picture)
{
    if (picture.isEmpty())
        return PlainNumberText(value);
    if (!IsNumberPicture(picture))
        return std::nullopt;
    const qsizetype point = picture.indexOf(u'.');
    const QString intPart = point < 0 ? picture : picture.left(point);
    const QString fracPart = point < 0 ? QString() : picture.mid(point + 1);
    const int decimals = int(fracPart.size());
    const QString digits = FixedText(std::abs(value), decimals);  // "123.45"
    // Cuts off the decimals and the point: "123.45" with 2 decimals keeps 6 - 2 - 1 = 3
    // characters, "123".
    QString whole = decimals > 0 ? digits.left(digits.size() - decimals - 1) : digits;
    QString frac = decimals > 0 ? digits.right(decimals) : QString();

    // The integer part has at least as many digits as there are places from the first "0" on.
    const qsizetype firstZero = intPart.indexOf(u'0');
    // For "#00" the first "0" is at 1, so minWhole is 2 and 5 becomes "05". With "#.00" it is 0,
    // so 0.5 loses its leading zero and shows as ".50".
    const qsizetype minWhole = firstZero < 0 ? 0 : intPart.size() - firstZero;
    if (whole == u"0" && minWhole == 0)
        whole.clear();
    while (whole.size() < minWhole)
        whole.prepend(u'0');
    // Trailing "#" places drop trailing zeros; "0" places keep them.
    const qsizetype lastZero = fracPart.lastIndexOf(u'0');
    // For "0.0##" lastZero is 0, so one decimal stays: 2 gives "2.0". Without any "0" it is -1,
    // and all the decimals may go, taking the point with them.
    while (frac.size() > lastZero + 1 && frac.endsWith(u'0'))
        frac.chop(1);

    QString text = whole;
    if (!frac.isEmpty())
        text += u'.' + frac;
    // The sign depends on the digits shown, not on the value: -0.001 by "0.00" reads "0.00",
    // without a minus.
    bool allZero = true;
    for (QChar c : text)
        if (c.isDigit() && c != u'0')
            allZero = false;
    if (value < 0 && !allZero)
        text.prepend(u'-');
    return text;
}

namespace {

// Length of the run of c (case-insensitive) starting at i.
qsizetype RunOf(const QString& s, qsizetype i, QChar c)
{
    qsizetype n = 0;
    while (i + n < s.size() && s[i + n].toLower() == c)
        ++n;
    return n;
}

std::optional<QString> Render(const QDate& date, const QString& picture)
{
    QString out;
    for (qsizetype i = 0; i < picture.size();) {
        const QChar c = picture[i].toLower();
        if (c == u'y' || c == u'm' || c == u'd') {
            const qsizetype n = RunOf(picture, i, c);
            // The length of the run picks the form, so "yyy" or "mmm" is refused. Padding never
            // cuts: October by "m" is still "10".
            if (c == u'y' && n == 4)
                out += QString::number(date.year()).rightJustified(4, u'0');
            else if (c == u'y' && n == 2)
                out += QString::number(date.year() % 100).rightJustified(2, u'0');
            else if (c == u'm' && n <= 2)
                out += QString::number(date.month()).rightJustified(int(n), u'0');
            else if (c == u'd' && n <= 2)
                out += QString::number(date.day()).rightJustified(int(n), u'0');
            else
                return std::nullopt;
            i += n;
            continue;
        }
        // Only the letters a to z are refused here; a character such as "年" is copied as it
        // stands.
        if ((c >= u'a' && c <= u'z'))
            return std::nullopt;
        out += picture[i];
        ++i;
    }
    return out;
}

} // namespace

bool IsDatePicture(const QString& picture)
{
    // Acceptance depends on the picture alone, so any fixed date will do.
    return Render(QDate(2000, 1, 1), picture).has_value();
}

std::optional<QString> FormatDatePicture(const QDate& date, const QString& picture)
{
    if (picture.isEmpty())
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    return Render(date, picture);
}
