// What users type and what the program shows: strict date and number parsing, and the one rounding rule
// of amounts (halves away from zero, as the VB Format function rounds).
#pragma once

#include <QDate>
#include <QString>

#include <optional>

// The code of a "code name" entry as lists, trees and boxes show it: the text before its first blank (the
// whole text when it has none).
inline QString CodeBeforeBlank(const QString& entry)
{
    return entry.section(u' ', 0, 0);
}

// A date as users type it: a four-digit year, month and day separated by "-", "/" or ".", or written as
// yyyyMMdd or yyyy年M月d日; blanks around it are ignored. nullopt when it is no calendar date.
std::optional<QDate> ParseTypedDate(const QString& text);
// A decimal number as typed: an optional sign, digits and one decimal point; blanks around it are ignored.
// nullopt for anything else (no exponent, no thousands separators) and for values beyond double's range.
std::optional<double> ParseTypedNumber(const QString& text);

// Rounds to the given decimals, halves away from zero as the value's decimal text reads (its 15
// significant digits, more where the decimals need them): 2.675, which binary keeps as 2.67499..., rounds
// up. Exact at every magnitude an amount takes.
double RoundHalfAway(double value, int decimals);
// The value with exactly the given decimals ("0.00" for two), rounded as above; never "-0.00".
QString FixedText(double value, int decimals);
// Up to four decimals without trailing zeros ("12.5", "3"); never "-0".
QString PlainNumberText(double value);
// The number a grid cell reads as: its leading number ("12.5元" reads 12.5), 0 for empty text or none.
double CellNumber(const QString& text);
