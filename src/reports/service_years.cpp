#include "reports/ServiceYears.h"

#include "platform/Database.h"
#include "platform/TypedText.h"

#include <cmath>

QDate YearsBefore(const QDate& today, int n)
{
    // QDate::addYears turns 29 February of a common year into 28 February.
    return today.addYears(-n);
}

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
    if (from > asOf.addMonths(-n))
        --n;
    return n;
}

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
    if (!number || std::fabs(*number) >= 1e15)
        return text;
    const qint64 whole = static_cast<qint64>(std::llround(RoundHalfAway(*number, 0)));
    const QString digits = QString::number(whole < 0 ? -whole : whole).rightJustified(6, u'0');
    return whole < 0 ? u'-' + digits : digits;
}

QString RatioText(int listed, int total)
{
    if (total == 0)
        return {};
    return FixedText(100.0 * listed / total, 2) + u'%';
}

QString ReportDateText(const QVariant& value)
{
    const QDate d = DateOf(value);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString ReportNumberText(const QVariant& value)
{
    if (value.isNull() || TextOf(value).trimmed().isEmpty())
        return {};
    return PlainNumberText(NumberOf(value));
}
