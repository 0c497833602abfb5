// Numbers and dates shown by a user's picture, as the display-format routine reads it: for numbers "0" is
// a digit or a zero, "#" a digit or nothing, one "." the decimal point, rounded halves away from zero to
// the decimals shown; for dates "yyyy", "yy", "mm", "m", "dd", "d" with any other non-letter copied.
#pragma once

#include <QDate>
#include <QString>

#include <optional>

// nullopt when the picture holds anything else; an empty picture gives the shortest decimal text.
std::optional<QString> FormatNumberPicture(double value, const QString& picture);
bool IsNumberPicture(const QString& picture);
// nullopt when the picture holds a letter other than the date parts; empty gives yyyy-MM-dd.
std::optional<QString> FormatDatePicture(const QDate& date, const QString& picture);
bool IsDatePicture(const QString& picture);
