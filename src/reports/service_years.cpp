/*
 * Works out completed years and months between dates, and turns database values into the texts
 * that reports print. CompletedYears rests on YearsBefore, so ages counted here change on the same
 * day as date limits made with that function. Nothing is kept between calls.
 */
#include "reports/ServiceYears.h"

#include "platform/Database.h"
#include "platform/TypedText.h"

#include <cmath>

QDate YearsBefore(const QDate& today, int n)
{
    // QDate::addYears turns 29 February of a common year into 28 February.
    return today.addYears(-n);
}

// Returns -1 for an invalid date and a negative number when from lies after asOf, so callers test
// for n < 0. From 2000-06-15 to 2024-06-14 the year difference is 24, but 2000-06-15 is later than
// 2000-06-14, which leaves 23.
int CompletedYears(const QDate& from, const QDate& asOf)
{
    if (!from.isValid() || !asOf.isValid())
        return -1;
    int n = asOf.year() - from.year();
    if (from > YearsBefore(asOf, n))
        --n;
    return n;
}

int CompletedMonths(const QDate& from, const QDate& asOf)
{
    if (!from.isValid() || !asOf.isValid())
        return -1;
    int n = (asOf.year() - from.year()) * 12 + asOf.month() - from.month();
    // From 31 January to 28 February n starts at 1; one month back is 28 January, before the 31st,
    // so the result is 0. On 1 March it is 1.
    if (from > asOf.addMonths(-n))
        --n;
    return n;
}

// Takes the first argument that is neither null nor blank, in the order given. A number is rounded
// to a whole one and padded to six digits, so 123 becomes 000123; other text is returned trimmed
// but otherwise unchanged.
QString ReportStaffNumber(const QVariant& formalNo, const QVariant& provisionalNo, const QVariant& staffNo)
{
    QString text;
    for (const QVariant* v : {&formalNo, &provisionalNo, &staffNo}) {
        if (!v->isNull() && !TextOf(*v).trimmed().isEmpty()) {
            text = TextOf(*v).trimmed();
            break;
        }
    }
    const std::optional<double> number = ParseTypedNumber(text);
    // Below this limit a double still holds whole numbers exactly and llround cannot overflow;
    // longer numbers stay as typed.
    if (!number || std::fabs(*number) >= 1e15)
        return text;
    const qint64 whole = static_cast<qint64>(std::llround(RoundHalfAway(*number, 0)));
    const QString digits = QString::number(whole < 0 ? -whole : whole).rightJustified(6, u'0');
    // The sign is added after padding: -42 becomes -000042.
    return whole < 0 ? u'-' + digits : digits;
}

QString RatioText(int listed, int total)
{
    if (total == 0)
        return {};
    // The factor 100.0 comes first so that the division is not done in integers, where 1 of 4
    // would give 0.
    return FixedText(100.0 * listed / total, 2) + u'%';
}

QString ReportDateText(const QVariant& value)
{
    // Lists show thousands of dates: the common forms skip the formatter. SQLite hands back the bound
    // 'yyyy-MM-dd' text, PostgreSQL a date.
    if (value.typeId() == QMetaType::QString) {
        const QString& text = *static_cast<const QString*>(value.constData());
        if (text.size() == 10 && text[4] == u'-' && text[7] == u'-') {
            int n[8];
            bool digits = true;
            for (int i = 0, k = 0; i < 10 && digits; ++i) {
                if (i == 4 || i == 7)
                    continue;
                const char16_t c = text[i].unicode();
                digits = c >= u'0' && c <= u'9';
                n[k++] = c - u'0';
            }
            const int y = n[0] * 1000 + n[1] * 100 + n[2] * 10 + n[3];
            // Text with the right shape but no real day, such as 2023-02-30, is left to DateOf
            // below.
            if (digits && y >= 1000 && QDate::isValid(y, n[4] * 10 + n[5], n[6] * 10 + n[7]))
                return text;
        }
    } else if (value.typeId() == QMetaType::QDate) {
        const QDate d = value.toDate();
        if (d.isValid() && d.year() >= 1000 && d.year() <= 9999)
            return d.toString(Qt::ISODate);
    }
    const QDate d = DateOf(value);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString ReportNumberText(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
        break;  // never blank: no text made only to be looked at
    default:
        // Blank text counts as no value and must not reach NumberOf.
        if (TextOf(value).trimmed().isEmpty())
            return {};
    }
    return PlainNumberText(NumberOf(value));
}
