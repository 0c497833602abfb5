/*
 * Maps a precision text to a number of decimals, two unless it is 元 or 角, and rounds by it;
 * PayAmountText passes no precision.
 */
#include "formulas/PayPrecision.h"

#include "platform/TypedText.h"

int PrecisionDecimals(const QString& precision)
{
    const QStringView p = QStringView(precision).trimmed();  // no copy: read for every amount shown
    if (p == u"元")
        return 0;
    if (p == u"角")
        return 1;
    return 2;
}

double RoundToPrecision(double value, const QString& precision)
{
    return RoundHalfAway(value, PrecisionDecimals(precision));
}

QString PayAmountText(double value)
{
    return FixedText(value, PrecisionDecimals(QString()));
}
