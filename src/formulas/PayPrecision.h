// The precision (精度) of a pay item: how many decimals its value keeps when another formula uses it
// and when it is shown. 元 whole units, 角 one decimal, anything else (分, empty) two; halves round away
// from zero through the one rounding helper of platform/TypedText.h.
#pragma once

#include <QString>

int PrecisionDecimals(const QString& precision);
double RoundToPrecision(double value, const QString& precision);
// A pay total (应发, 实发, the card and transfer amounts) is kept to the 分: "10800.00".
QString PayAmountText(double value);
