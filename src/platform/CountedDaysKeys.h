// The keys of the counted-days lock (Database::lockKeys): one for the set of attendance sheets, one per
// calendar month of their days. The sheets' lock (attendance/ClosedSheets.h) takes them; a writer below
// the sheets that runs without their guard takes the same ones.
#pragma once

#include <QDate>

#include <vector>

namespace CountedDaysKeys {

inline constexpr qint32 kSpace = 0x6b716a72;
// Taken shared by a writer while it reads the sheets it could change, alone by a new sheet's save.
inline constexpr qint32 kSheetSet = 0;

inline qint32 Month(const QDate& d)
{
    return d.year() * 12 + d.month();
}

// Every calendar month from first's to last's.
inline void AddMonths(std::vector<qint32>& keys, const QDate& first, const QDate& last)
{
    for (qint32 k = Month(first); k <= Month(last); ++k)
        keys.push_back(k);
}

} // namespace CountedDaysKeys
