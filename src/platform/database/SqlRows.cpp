// Result rows: SqlRow, kept, and SqlRowView, read from the driver in place.
#include "platform/Database.h"
#include "platform/database/DatabaseInternal.h"

#include <QSqlRecord>

using namespace dbinternal;

// ---- SqlRow

SqlRow::SqlRow(QSharedPointer<const QStringList> lowerNames, std::vector<QVariant> values)
    : names_(std::move(lowerNames)), values_(std::move(values))
{
}

// A linear search that stops at the first match, so of two columns with the same name only the
// earlier can be reached by name. The result is -1 both for an unknown name and for a row built
// without a name list.
int SqlRow::indexOf(QStringView name) const
{
    if (!names_)
        return -1;
    // Names are kept lower-cased; comparing without regard to case saves a copy per lookup.
    for (qsizetype i = 0; i < names_->size(); ++i)
        if (QStringView(names_->at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// The reference points into this row and lives only as long as it does. Positions count from 0 but
// the message counts from 1: value(3) on a three-column row reports column 4.
const QVariant& SqlRow::value(int i) const
{
    if (i < 0 || i >= count())
        throw AppError(QStringLiteral("查询结果中没有第 %1 列。").arg(i + 1));
    return values_[static_cast<size_t>(i)];
}

// Turns the -1 of indexOf into an error. The position found is not checked against values_ again,
// so both lists must be equally long, as rowOf builds them.
const QVariant& SqlRow::value(QStringView name) const
{
    const int i = indexOf(name);
    if (i < 0)
        throw AppError(QStringLiteral("查询结果中没有列“%1”。").arg(name));
    return values_[static_cast<size_t>(i)];
}

namespace dbinternal {

// Lower-cases the names once per result; rowOf then passes the same shared list to each row
// instead of copying it.
QSharedPointer<const QStringList> namesOf(const QSqlRecord& rec)
{
    QStringList names;
    names.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i).toLower();
    return QSharedPointer<const QStringList>::create(std::move(names));
}

// Reads as many columns as there are names, so names must come from this query's record and q must
// stand on a row. The values are copied out, which lets the row outlive the query.
SqlRow rowOf(const QSqlQuery& q, const QSharedPointer<const QStringList>& names)
{
    std::vector<QVariant> values;
    values.reserve(static_cast<size_t>(names->size()));
    for (int i = 0; i < names->size(); ++i)
        values.push_back(q.value(i));
    return SqlRow(names, std::move(values));
}

// The Qt type the driver gives a column of this oid.
QMetaType metaTypeOfOid(Oid t)
{
    switch (t) {
    case kBoolOid: return QMetaType::fromType<bool>();
    case kInt8Oid: return QMetaType::fromType<qlonglong>();
    case kInt2Oid:
    case kInt4Oid:
    case kOidOid: return QMetaType::fromType<int>();
    case kFloat4Oid:
    case kFloat8Oid:
    // Numeric becomes a double, so digits beyond a double's precision are rounded.
    case kNumericOid: return QMetaType::fromType<double>();
    case kDateOid: return QMetaType::fromType<QDate>();
    case kTimeOid:
    case kTimeTzOid: return QMetaType::fromType<QTime>();
    case kTimestampOid:
    case kTimestampTzOid: return QMetaType::fromType<QDateTime>();
    case kByteaOid: return QMetaType::fromType<QByteArray>();
    default: return QMetaType::fromType<QString>();
    }
}

// Marked noreturn so that callers can go straight on to the column access after their range check.
[[noreturn]] void noColumn(int i)
{
    throw AppError(QStringLiteral("查询结果中没有第 %1 列。").arg(i + 1));
}

} // namespace dbinternal

// ---- SqlRowView

namespace {

// For these types the server's bytes already are the text, so the getters may hand them out
// without going through a QVariant.
bool isTextOid(Oid t)
{
    return t == kTextOid || t == kVarcharOid || t == kBpcharOid || t == kNameOid || t == kCharOid;
}

// kOidOid is left out although metaTypeOfOid maps it to int: such a column takes the slower way
// through pgVariantOf.
bool isIntegerOid(Oid t)
{
    return t == kInt2Oid || t == kInt4Oid || t == kInt8Oid;
}

// Knows nothing of the buffer's length: the caller must have made sure that from + n bytes are
// there.
bool digitsAt(const char* p, int from, int n)
{
    for (int k = from; k < from + n; ++k)
        if (p[k] < '0' || p[k] > '9')
            return false;
    return true;
}

// Checks nothing, so digitsAt must have passed first. '2024' builds up as 2, 20, 202, 2024.
int numberAt(const char* p, int from, int n)
{
    int v = 0;
    for (int k = from; k < from + n; ++k)
        v = v * 10 + (p[k] - '0');
    return v;
}

// 'yyyy-MM-dd' (also with '/'), as dates are written; an invalid date otherwise.
QDate plainDate(const char* p, int n)
{
    // The length test has to come first, as the others read fixed positions up to p[9]. Bytes
    // after the tenth are ignored. '2024-02-30' passes here, and the QDate made from it is
    // invalid.
    if (n < 10 || !digitsAt(p, 0, 4) || (p[4] != '-' && p[4] != '/') || !digitsAt(p, 5, 2) || (p[7] != '-' && p[7] != '/') ||
        !digitsAt(p, 8, 2))
        return {};
    return QDate(numberAt(p, 0, 4), numberAt(p, 5, 2), numberAt(p, 8, 2));
}

} // namespace

// For SQLite rows only: callers test lite_ first. This is the storage class of the value in the
// current row, not the declared type of the column, so it can differ from row to row. The range
// check matters because SQLite leaves the result for a bad column undefined.
int SqlRowView::type(int i) const
{
    if (i < 0 || i >= count_)
        noColumn(i);
    return sqlite3_column_type(lite_, i);
}

QVariant SqlRowView::value(int i) const
{
    if (pg_)
        return pgVariantOf(i);
    if (!lite_) {
        if (i < 0 || i >= count_)
            noColumn(i);
        return query_->value(i);
    }
    // The value Qt's SQLite driver would have given.
    switch (type(i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(lite_, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(lite_, i));
    case SQLITE_NULL:
        // Null still carries a type, QString, whatever the column was declared as.
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        // Copies the bytes, since SQLite's buffer is gone after the next step.
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(lite_, i)), sqlite3_column_bytes(lite_, i));
    default:
        // Only SQLITE_TEXT gets here. text() in turn calls value() for floats and blobs only, so
        // the two never call each other in a circle.
        return text(i);
    }
}

bool SqlRowView::isNull(int i) const
{
    if (pg_) {
        int n = 0;
        // A null pointer means Null; an empty text has a pointer and a length of 0.
        return pgValue(i, n) == nullptr;
    }
    return lite_ ? type(i) == SQLITE_NULL : value(i).isNull();
}

QString SqlRowView::text(int i) const
{
    if (pg_) {
        int n = 0;
        const char* p = pgValue(i, n);
        if (!p)
            return {};
        // Other types go through the variant, so a date or number reads as TextOf writes it rather
        // than as the server does.
        return isTextOid(pgType(i)) ? QString::fromUtf8(p, n) : TextOf(pgVariantOf(i));
    }
    if (!lite_)
        return TextOf(value(i));
    switch (type(i)) {
    case SQLITE_TEXT:
        // Stored as UTF-8: read as such, sparing SQLite a conversion of the value to UTF-16.
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(lite_, i)), sqlite3_column_bytes(lite_, i));
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QString::number(qint64(sqlite3_column_int64(lite_, i)));
    default:
        return TextOf(value(i));
    }
}

// Gives back likely itself when the stored text equals it, sharing its data instead of allocating
// a new string. This pays off where a value repeats from row to row; the result is the same text
// either way.
QString SqlRowView::text(int i, const QString& likely) const
{
    if (pg_) {
        int n = 0;
        const char* p = pgValue(i, n);
        if (p && isTextOid(pgType(i))) {
            const QUtf8StringView stored(p, n);
            // A null likely compares equal to an empty text, so without the isNull test a stored
            // "" would come back as Null.
            if (!likely.isNull() && QAnyStringView::equal(stored, likely))
                return likely;
            return stored.toString();
        }
    }
    if (lite_ && type(i) == SQLITE_TEXT) {
        const auto* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(lite_, i));
        const QUtf8StringView stored(utf8, sqlite3_column_bytes(lite_, i));
        if (!likely.isNull() && QAnyStringView::equal(stored, likely))
            return likely;
        return stored.toString();
    }
    QString t = text(i);
    // Both must be non-null here, because == takes Null and "" as equal and would swap one for the
    // other.
    return !t.isNull() && !likely.isNull() && t == likely ? likely : t;
}

// The view points into buffer and holds only until buffer is next changed. Passing the same buffer
// for each row lets its memory be reused.
QStringView SqlRowView::textIn(int i, QString& buffer) const
{
    const unsigned char* utf8 = nullptr;
    int n = 0;
    if (pg_) {
        const char* p = pgValue(i, n);
        if (p && isTextOid(pgType(i)))
            utf8 = reinterpret_cast<const unsigned char*>(p);
    } else if (lite_ && type(i) == SQLITE_TEXT) {
        utf8 = reinterpret_cast<const unsigned char*>(sqlite3_column_text(lite_, i));
        n = sqlite3_column_bytes(lite_, i);
    }
    if (utf8) {
        bool ascii = true;
        // A byte below 0x80 is one UTF-16 unit of the same value, so pure ASCII can be widened
        // byte by byte. 'é' is two bytes (C3 A9) for one character and needs the real decoder.
        for (int k = 0; k < n && ascii; ++k)
            ascii = utf8[k] < 0x80;
        if (!ascii) {
            buffer = QString::fromUtf8(reinterpret_cast<const char*>(utf8), n);
            return buffer;
        }
        buffer.resize(n);
        // Taken after the resize, which may move the string's storage.
        QChar* out = buffer.data();
        for (int k = 0; k < n; ++k)
            out[k] = QChar(utf8[k]);
        return buffer;
    }
    buffer = text(i);
    return buffer.isNull() ? QStringView() : QStringView(buffer);
}

// True means utf8 is set, with a null view for Null; false means the value is not available as
// stored text and another getter must be used. The view points into the driver's memory, so it
// must be used before the next row is fetched.
bool SqlRowView::storedText(int i, QByteArrayView& utf8) const
{
    if (pg_) {
        int n = 0;
        const char* p = pgValue(i, n);
        if (!p) {
            utf8 = {};
            return true;
        }
        if (!isTextOid(pgType(i)))
            return false;
        utf8 = QByteArrayView(p, n);
        return true;
    }
    if (!lite_)
        return false;
    switch (type(i)) {
    case SQLITE_NULL:
        utf8 = {};
        return true;
    case SQLITE_TEXT: {
        // Never a null pointer for a text, even an empty one: "" stays apart from Null.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(lite_, i));
        utf8 = QByteArrayView(p, sqlite3_column_bytes(lite_, i));
        // A null pointer for a text means SQLite could not supply it, and must not pass for Null.
        return p != nullptr;
    }
    default:
        return false;
    }
}

// Null reads as 0.0; isNull tells it apart from a stored zero.
double SqlRowView::number(int i) const
{
    if (pg_) {
        int n = 0;
        const char* p = pgValue(i, n);
        if (!p)
            return 0.0;
        const Oid t = pgType(i);
        if (isIntegerOid(t) || t == kFloat4Oid || t == kFloat8Oid || t == kNumericOid) {
            double d = 0;
            const auto [end, ec] = std::from_chars(p, p + n, d);
            // The whole value must have been read: '12.50' ends at p + n and gives 12.5. A partial
            // or out-of-range read falls through to NumberOf.
            if (ec == std::errc() && end == p + n)
                return d;
        }
        return NumberOf(pgVariantOf(i));
    }
    if (!lite_)
        return NumberOf(value(i));
    switch (type(i)) {
    case SQLITE_INTEGER:
        // Whole numbers beyond 2^53 lose their last digits: 9007199254740993 becomes
        // 9007199254740992.
        return double(sqlite3_column_int64(lite_, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(lite_, i);
    case SQLITE_NULL:
        return 0.0;
    default:
        return NumberOf(value(i));
    }
}

qint64 SqlRowView::integer(int i) const
{
    if (pg_) {
        int n = 0;
        const char* p = pgValue(i, n);
        if (!p)
            return 0;
        // Numeric and float columns are not parsed here, so how a fraction becomes a whole number
        // is left to IntegerOf alone.
        if (isIntegerOid(pgType(i))) {
            qint64 v = 0;
            const auto [end, ec] = std::from_chars(p, p + n, v);
            if (ec == std::errc() && end == p + n)
                return v;
        }
        return IntegerOf(pgVariantOf(i));
    }
    if (!lite_)
        return IntegerOf(value(i));
    switch (type(i)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(lite_, i);
    case SQLITE_NULL:
        return 0;
    default:
        return IntegerOf(value(i));
    }
}

QDate SqlRowView::date(int i) const
{
    if (pg_) {
        int n = 0;
        const char* p = pgValue(i, n);
        if (!p)
            return {};
        // Exactly ten bytes: a longer form, such as a year of five digits, is left to DateOf, and
        // so is a date that turns out invalid.
        if (pgType(i) == kDateOid && n == 10)
            if (const QDate d = plainDate(p, n); d.isValid())
                return d;
        return DateOf(pgVariantOf(i));
    }
    // Longer texts count too, and their tail is ignored: '2024-03-15 10:30:00' gives 15 March
    // 2024.
    if (lite_ && type(i) == SQLITE_TEXT && sqlite3_column_bytes(lite_, i) >= 10) {
        // 'yyyy-MM-dd', as dates are bound, read straight from the stored bytes; anything else as DateOf reads it.
        const auto* p = reinterpret_cast<const unsigned char*>(sqlite3_column_text(lite_, i));
        const auto digit = [p](int k) { return p[k] >= '0' && p[k] <= '9'; };
        if (digit(0) && digit(1) && digit(2) && digit(3) && (p[4] == '-' || p[4] == '/') && digit(5) && digit(6) &&
            (p[7] == '-' || p[7] == '/') && digit(8) && digit(9)) {
            const auto n = [p](int k, int len) {
                int v = 0;
                for (int j = 0; j < len; ++j)
                    v = v * 10 + (p[k + j] - '0');
                return v;
            };
            // Returned whether valid or not: with digits and separators in place, '2024-02-30'
            // gives an invalid date and does not reach DateOf.
            return QDate(n(0, 4), n(5, 2), n(8, 2));
        }
    }
    return DateOf(value(i));
}

QDateTime SqlRowView::dateTime(int i) const
{
    if (pg_) {
        int n = 0;
        const char* p = pgValue(i, n);
        if (!p)
            return {};
        // 'yyyy-MM-dd HH:mm:ss', as the server writes a time without fractions or zone.
        if (pgType(i) == kTimestampOid && n == 19 && p[10] == ' ' && digitsAt(p, 11, 2) && p[13] == ':' &&
            digitsAt(p, 14, 2) && p[16] == ':' && digitsAt(p, 17, 2))
            if (const QDate d = plainDate(p, 10); d.isValid() && p[4] == '-')
                if (const QTime t(numberAt(p, 11, 2), numberAt(p, 14, 2), numberAt(p, 17, 2)); t.isValid())
                    return QDateTime(d, t);
        return DateTimeOf(pgVariantOf(i));
    }
    return DateTimeOf(value(i));
}
