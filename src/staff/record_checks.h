// Checks and derived values of the staff record page: typed dates and numbers, identity documents
// (证件类型) with the birth date and sex they carry, and the age and seniority captions.
#pragma once

#include <QDate>
#include <QString>

#include "platform/TypedText.h"

#include <optional>
#include <vector>

class Database;

namespace StaffRecord {

using ::ParseTypedDate;
using ::ParseTypedNumber;
// Dates as the record screens show them.
QString DateText(const QDate& date);

// An identity-document type (a row of 证件类型).
struct IdType {
    QString name;
    int length = 18;                    // required length of the number; 0 for any length
    QString birthPosition = QStringLiteral("7|8");  // "start|count" of the birth date in the number
    bool foreign = false;               // a foreign national's document
};

// The rule used while no type is chosen: 18 characters with the birth date at 7, 8 long.
IdType DefaultIdType();
// The types in list order (获取证件类型).
std::vector<IdType> LoadIdTypes(Database& db);

// 证件号码非法: true when the number does not fit the type: a wrong length, or a birth-date piece that is
// no calendar date. An empty position, or one with a start or count of 0, checks no birth date; any
// other malformed position refuses every number.
bool IdNumberIsInvalid(const QString& number, const IdType& type);

// What a number tells of its holder while it is typed.
struct IdDerivation {
    std::optional<QDate> birth;  // when the number has the type's length and a valid birth-date piece
    std::optional<QString> sex;  // "男"/"女" from the 15th (15 characters) or 17th (18 characters) digit
};
// The birth date comes only from numbers of the type's own length; the sex only from documents of
// nationals (a foreign document's digits say nothing about its holder).
IdDerivation DeriveFromIdNumber(const QString& number, const IdType& type);

// Whole calendar months from `from` to `to`, regardless of the day.
int MonthsBetween(const QDate& from, const QDate& to);

// Captions of the derived-value labels for the typed date texts; the bare caption when the text is
// no date. Age is the difference of calendar years; 工龄 counts the months plus one, 司龄 the months.
QString AgeCaption(const QString& birthText, const QDate& today);
QString AgeCaptionWithUnit(const QDate& birth, const QDate& today);
QString WorkSeniorityCaption(const QString& workStartText, const QDate& today);
QString CompanySeniorityCaption(const QString& entryText, const QDate& today);

inline const QString kAgeCaption = QStringLiteral("年龄：");
inline const QString kWorkSeniorityCaption = QStringLiteral("工龄：");
inline const QString kCompanySeniorityCaption = QStringLiteral("司龄：");

}  // namespace StaffRecord
