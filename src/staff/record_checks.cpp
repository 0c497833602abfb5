#include "staff/record_checks.h"

#include "platform/Database.h"
#include "shell/TextChecks.h"

#include <QRegularExpression>

namespace StaffRecord {

namespace {

std::optional<QDate> validDate(int year, int month, int day)
{
    const QDate d(year, month, day);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// The birth-date piece of an identity number: eight digits are yyyyMMdd, six digits yyMMdd (numbers of
// six-digit birth dates were issued to people born in the 1900s); other text must read as a date.
std::optional<QDate> birthPiece(const QString& piece, int count)
{
    if (!piece.isEmpty() && IsAllDigits(piece)) {
        const QString digits = piece.rightJustified(count, u'0');
        if (count == 8)
            return validDate(digits.left(4).toInt(), digits.mid(4, 2).toInt(), digits.mid(6, 2).toInt());
        return validDate(1900 + digits.left(2).toInt(), digits.mid(2, 2).toInt(), digits.mid(4, 2).toInt());
    }
    return ParseTypedDate(piece);
}

struct Position {
    int start = 0;
    int count = 0;
};

// "start|count"; a part that is no number counts as 0. nullopt when there is no "|" or a part is negative.
std::optional<Position> splitPosition(const QString& text)
{
    const QStringList parts = text.split(u'|');
    if (parts.size() < 2)
        return std::nullopt;
    bool ok = false;
    Position p;
    p.start = parts[0].trimmed().toInt(&ok);
    if (!ok)
        p.start = 0;
    p.count = parts[1].trimmed().toInt(&ok);
    if (!ok)
        p.count = 0;
    if (p.start < 0 || p.count < 0)
        return std::nullopt;
    return p;
}

QString piece(const QString& number, const Position& p)
{
    return number.mid(p.start - 1, p.count);
}

// Only a start and a count of eight or six digits check a birth date.
bool checksBirth(const Position& p)
{
    return p.start != 0 && (p.count == 8 || p.count == 6);
}

}  // namespace

QString DateText(const QDate& date)
{
    if (!date.isValid())
        return {};
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (year < 1 || year > 9999)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    // Lists show thousands of dates: written digit by digit rather than through the locale's formatter.
    const char16_t text[10] = {char16_t(u'0' + year / 1000), char16_t(u'0' + year / 100 % 10), char16_t(u'0' + year / 10 % 10),
                               char16_t(u'0' + year % 10),   u'-',
                               char16_t(u'0' + month / 10),  char16_t(u'0' + month % 10),
                               u'-',                          char16_t(u'0' + day / 10),
                               char16_t(u'0' + day % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

IdType DefaultIdType()
{
    return IdType{};
}

std::vector<IdType> LoadIdTypes(Database& db)
{
    std::vector<IdType> types;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ID, 名称, 长度, 生日验证, 外籍 FROM 证件类型 ORDER BY ID"))) {
        IdType t;
        t.name = r.text(u"名称");
        t.length = static_cast<int>(r.integer(u"长度"));
        t.birthPosition = r.text(u"生日验证");
        t.foreign = r.integer(u"外籍") != 0;
        types.push_back(t);
    }
    return types;
}

bool IdNumberIsInvalid(const QString& number, const IdType& type)
{
    if (type.length != 0 && number.size() != type.length)
        return true;
    // A type without a birth-date rule carries no birth date (a passport): only its length counts.
    if (type.birthPosition.trimmed().isEmpty())
        return false;
    const std::optional<Position> p = splitPosition(type.birthPosition);
    if (!p)
        return true;
    return checksBirth(*p) && !birthPiece(piece(number, *p), p->count).has_value();
}

IdDerivation DeriveFromIdNumber(const QString& number, const IdType& type)
{
    IdDerivation result;
    if (type.length != 0 && type.length == number.size() && !type.birthPosition.trimmed().isEmpty()) {
        const std::optional<Position> p = splitPosition(type.birthPosition);
        if (!p)
            return result;
        if (checksBirth(*p))
            result.birth = birthPiece(piece(number, *p), p->count);
    }
    if (type.foreign)
        return result;
    const QString t = number.trimmed();
    qsizetype at = -1;
    if (t.size() == 15)
        at = 14;
    else if (t.size() == 18)
        at = 16;
    if (at >= 0 && t[at] >= u'0' && t[at] <= u'9')
        result.sex = (t[at].digitValue() % 2 == 0) ? QStringLiteral("女") : QStringLiteral("男");
    return result;
}

int MonthsBetween(const QDate& from, const QDate& to)
{
    return (to.year() * 12 + to.month()) - (from.year() * 12 + from.month());
}

QString AgeCaption(const QString& birthText, const QDate& today)
{
    const std::optional<QDate> d = ParseTypedDate(birthText);
    if (!d)
        return kAgeCaption;
    return kAgeCaption + u' ' + QString::number(today.year() - d->year());
}

QString AgeCaptionWithUnit(const QDate& birth, const QDate& today)
{
    return kAgeCaption + u' ' + QString::number(today.year() - birth.year()) + QStringLiteral(" 岁");
}

QString WorkSeniorityCaption(const QString& workStartText, const QDate& today)
{
    const std::optional<QDate> d = ParseTypedDate(workStartText);
    if (!d)
        return kWorkSeniorityCaption;
    return kWorkSeniorityCaption + u' ' + QString::number(MonthsBetween(*d, today) + 1) + QStringLiteral(" 月");
}

QString CompanySeniorityCaption(const QString& entryText, const QDate& today)
{
    const std::optional<QDate> d = ParseTypedDate(entryText);
    if (!d)
        return kCompanySeniorityCaption;
    return kCompanySeniorityCaption + u' ' + QString::number(MonthsBetween(*d, today)) + QStringLiteral(" 月");
}

}  // namespace StaffRecord
