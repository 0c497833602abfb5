// Stored values read alike on both engines, and the failures statements report.
#include "platform/Database.h"
#include "platform/database/DatabaseInternal.h"

#include "platform/AmountLimit.h"
#include "platform/TextLines.h"
#include "platform/startup/ErrorLog.h"

#include <QSqlError>
#include <QTime>

#include <cmath>
#include <limits>

namespace dbinternal {

DbError::Kind kindOf(const QString& code, const QString& text)
{
    if (code == u"23505" || text.contains(u"UNIQUE constraint failed"))
        return DbError::Kind::UniqueViolation;
    if (code == u"23502" || text.contains(u"NOT NULL constraint failed"))
        return DbError::Kind::NotNullViolation;
    if (code == u"5" || code == u"6" || text.contains(u"database is locked"))
        return DbError::Kind::Busy;
    if (code == u"22001")
        return DbError::Kind::TooLong;
    if (code == u"23503" || text.contains(u"FOREIGN KEY constraint failed"))
        return DbError::Kind::ForeignKey;
    if (code == u"40001" || code == u"40P01")
        return DbError::Kind::Conflict;
    if (code.startsWith(u"08"))
        return DbError::Kind::ConnectionLost;
    return DbError::Kind::Other;
}

// Every number column is NUMERIC(18,4): a number it cannot hold is refused here, alike on both engines,
// rather than kept as inf or Null by SQLite or refused in English by PostgreSQL.
void checkStorableNumber(double d)
{
    if (!std::isfinite(d))
        throw AppError(QStringLiteral("数值无效（无穷大或不是数字），未能保存。"));
    if (!IsStorableAmount(d))
        throw AppError(QStringLiteral("数值 %1 超出能保存的范围（绝对值须小于 100000000000000），未能保存。")
                           .arg(QString::number(d, 'g', 15)));
}

// A lone half of a surrogate pair becomes U+FFFD, as the PostgreSQL bulk path writes it (SQLite would read
// it as the start of a pair and spoil the next character; QString::toUtf8 would write '?').
QString withoutLoneSurrogates(const QString& text)
{
    QString clean;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (!text[i].isSurrogate())
            continue;
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (clean.isNull())
            clean = text;
        clean[i] = QChar(QChar::ReplacementCharacter);
    }
    return clean.isNull() ? text : clean;
}

DbError::Kind kindOf(const QSqlError& e)
{
    return kindOf(e.nativeErrorCode(), e.databaseText());
}

} // namespace dbinternal

namespace {

QDate parseDateText(QStringView s)
{
    s = s.trimmed();
    if (s.size() >= 10 && (s[4] == u'-' || s[4] == u'/') && (s[7] == u'-' || s[7] == u'/')) {
        const int y = s.mid(0, 4).toInt(), m = s.mid(5, 2).toInt(), d = s.mid(8, 2).toInt();
        return QDate(y, m, d);
    }
    if (s.size() >= 8) {
        bool ok = true;
        for (int i = 0; i < 8 && ok; ++i)
            ok = s[i].isDigit();
        if (ok && (s.size() == 8 || s[8] == u' '))
            return QDate(s.mid(0, 4).toInt(), s.mid(4, 2).toInt(), s.mid(6, 2).toInt());
    }
    return {};
}

} // namespace

DbError::DbError(QString message, QString nativeCode, Kind kind)
    : AppError(std::move(message)), nativeCode_(std::move(nativeCode)), kind_(kind)
{
}

QString DbError::MessageFor(Kind kind)
{
    // One beginning for every kind but the lost connection: a failure that escaped its screen reads alike.
    switch (kind) {
    case Kind::UniqueViolation: return QStringLiteral("数据库操作失败：已有相同的记录，不能重复保存，本次操作未完成。");
    case Kind::NotNullViolation: return QStringLiteral("数据库操作失败：有必须填写的内容为空，本次操作未完成。");
    case Kind::TooLong: return QStringLiteral("数据库操作失败：输入的内容超过了允许的长度，本次操作未完成。");
    case Kind::ForeignKey:
        return QStringLiteral("数据库操作失败：该记录与其他记录相关联（所引用的记录不存在或仍被引用），本次操作未完成。");
    case Kind::Busy:
    case Kind::Conflict: return QStringLiteral("数据库操作失败：数据库正忙或与其他工作站的操作冲突，本次操作未完成，请重试。");
    case Kind::ConnectionLost: return kConnectionLostMessage;
    case Kind::Other: break;
    }
    return QStringLiteral("数据库操作失败，本次操作未完成。详细信息已记入日志文件。");
}

DbError DbError::FromDriver(const QString& driverText, const QString& nativeCode, Kind kind)
{
    DbError e(MessageFor(kind), nativeCode, kind);
    // PostgreSQL's DETAIL lines quote the row ("Failing row contains (...)", "Key (x)=(...)").
    e.detail_ = driverText.section(u'\n', 0, 0).trimmed();
    WriteErrorLog(QStringLiteral("数据库错误 %1: %2").arg(nativeCode, e.detail_));
    return e;
}

QDate DateOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QDateTime:
        return v.toDateTime().date();
    default:
        return parseDateText(v.toString());
    }
}

QDateTime DateTimeOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return v.toDate().startOfDay();
    default:
        break;
    }
    const QString s = v.toString().trimmed();
    const QDate d = parseDateText(s);
    if (!d.isValid())
        return {};
    // Read by hand: this runs once per stored time, hundreds of thousands of times in a month's punches.
    QTime t(0, 0);
    qsizetype sep = -1;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] == u' ' || s[i] == u'T') {
            sep = i;
            break;
        }
    if (sep > 0) {
        QStringView timePart = QStringView(s).mid(sep + 1).trimmed();
        for (qsizetype i = 1; i < timePart.size(); ++i)
            if (timePart[i] == u'+' || timePart[i] == u'Z') {
                timePart.truncate(i);
                break;
            }
        auto two = [&](qsizetype at, int& out) {
            if (at + 2 > timePart.size() || !timePart[at].isDigit() || !timePart[at + 1].isDigit())
                return false;
            out = (timePart[at].unicode() - u'0') * 10 + (timePart[at + 1].unicode() - u'0');
            return true;
        };
        int h = 0, m = 0, sec = 0, ms = 0;
        bool ok = two(0, h) && timePart.size() >= 5 && timePart[2] == u':' && two(3, m);
        if (ok && timePart.size() > 5)
            ok = timePart.size() >= 8 && timePart[5] == u':' && two(6, sec);
        if (ok && timePart.size() > 8) {
            ok = timePart[8] == u'.' && timePart.size() > 9;
            int scale = 100;
            for (qsizetype i = 9; ok && i < timePart.size(); ++i) {
                ok = timePart[i].isDigit();
                if (ok && scale > 0) {
                    ms += (timePart[i].unicode() - u'0') * scale;
                    scale /= 10;
                }
            }
        }
        if (ok && QTime::isValid(h, m, sec, ms))
            t = QTime(h, m, sec, ms);
    }
    return QDateTime(d, t);
}

double NumberOf(const QVariant& v)
{
    if (v.isNull())
        return 0.0;
    bool ok = false;
    const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    return ok ? d : 0.0;
}

qint64 IntegerOf(const QVariant& v)
{
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::LongLong)  // ID columns: taken as held, without a conversion
        return *static_cast<const qlonglong*>(v.constData());
    // Converting a double outside the 64-bit range (or NaN) is undefined: such values are refused.
    const auto refuseOutOfRange = [&v](double d) {
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            throw AppError(QStringLiteral("数值超出整数范围：%1").arg(v.toString().left(40)));
    };
    const int type = v.typeId();
    if (type == QMetaType::Double || type == QMetaType::Float)
        refuseOutOfRange(v.toDouble());
    bool ok = false;
    qint64 i = v.toLongLong(&ok);
    if (ok)
        return i;
    const double d = NumberOf(v);
    refuseOutOfRange(d);
    return static_cast<qint64>(d);
}

qint64 RevisionOf(const QVariant& v)
{
    // PostgreSQL hands a NULL integer back typed as an integer: typed or not, a NULL is no revision.
    switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:  // PostgreSQL's BIGINT when not negative
        if (v.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            return v.toLongLong();
        break;
    case QMetaType::Double: {
        // SQLite keeps 3.0 as REAL; it still equals 3 where a save compares it. Past 2^53 a double holds
        // no exact integer.
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) <= 9007199254740992.0)
            return static_cast<qint64>(d);
        break;
    }
    default:
        break;
    }
    throw AppError(QStringLiteral("记录的修订号“%1”不是整数（可能被手工改动过），该记录无法打开和保存；请在数据库中把它改为整数（如0）后再试。")
                       .arg(v.isNull() ? QStringLiteral("空") : EscapeHiddenCharacters(QuotedField(TextOf(v)))));
}

QString TextOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QString:  // most columns: taken as held, without a conversion
        return *static_cast<const QString*>(v.constData());
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return v.toString();
    }
}

QString BoundList(qsizetype n)
{
    QString s;
    s.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i)
        s += i ? QStringLiteral(",?") : QStringLiteral("?");
    return s;
}

QString EscapeLike(const QString& text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}
