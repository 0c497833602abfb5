// Automatic processing of a sheet's irregular days: its settings (kept per user in the data folder) and
// the run that settles the days by them.
#pragma once

#include "timesheets/DaySettlement.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class Database;

// The captions of the choices, as the settings panel shows and the file stores them.
inline const QString kChoiceNone = QStringLiteral("不处理");
inline const QString kChoiceNormal = QStringLiteral("正常");
inline const QString kChoiceCount = QStringLiteral("计数");
inline const QString kChoiceSlip = QStringLiteral("签发调休单");

// The sections of the settings, in the order of the panel's containers.
enum class AutoSection { OrdinaryOvertime, Late, Irregular, HolidayOvertime, EarlyLeave, RestDayOvertime, NoRecord };
inline constexpr int kAutoSections = static_cast<int>(AutoSection::NoRecord) + 1;

struct AutoSettings {
    std::array<QString, kAutoSections> choice;  // a caption; kChoiceNone everywhere at first
    std::array<QString, kAutoSections> item;    // "code name" of the 计数 item; empty in sections without one
    bool nightCount = false;                     // 夜班计数
    bool nightItemsCount = false;                // 考勤项目计数
    QString nightItems;                          // entries joined by ","

    AutoSettings() { choice.fill(kChoiceNone); }
    const QString& choiceOf(AutoSection s) const { return choice[static_cast<size_t>(s)]; }
    const QString& itemOf(AutoSection s) const { return item[static_cast<size_t>(s)]; }
};

// The section's title (without brackets) and the captions it offers, in the panel's order.
QString AutoSectionTitle(AutoSection s);
QStringList AutoSectionChoices(AutoSection s);
constexpr bool AutoSectionHasItem(AutoSection s)
{
    return s != AutoSection::Irregular && s != AutoSection::NoRecord;
}

// The file's text: the eight sections in their fixed order, CR LF after every line.
QString AutoSettingsText(const AutoSettings& s);
// Applies the file's text to the settings; a line its section cannot read is skipped.
void ApplyAutoSettingsText(const QString& text, AutoSettings& s);
// "考勤自动处理设置.Ini" in the user's data folder.
QString AutoSettingsPath();
// Loads the file (UTF-8) over the settings; a missing file leaves them as they are. A file that cannot be
// read (bytes that are no UTF-8, a line over the limit) leaves them too, and throws AppError naming the
// file and the line.
void LoadAutoSettings(AutoSettings& s, const QString& path = AutoSettingsPath());
// Replaces the file; throws AppError when it cannot be written.
void SaveAutoSettings(const AutoSettings& s, const QString& path = AutoSettingsPath());

// One day of the sheet as the run sees it (from the month record).
struct AutoDay {
    qint64 resultId = 0;   // 0: no stored result, never processed
    QString staffNo;
    QDate day;
    int status = 0;        // DayStatus
    bool processed = false;
    bool nightShift = false;
    double lateMinutes = 0;
    double earlyLeaveMinutes = 0;
    double overtimeHours = 0;
    QString overtimeKind;
    int punchCount = 0;
    bool scheduled = false;      // both scheduled times present
    bool noActualTimes = false;  // both actual times absent
    double shiftHours = 0;       // the shift's working hours (its length less the break); 0: a day of 8 hours
};

// The days of every line of the sheet, as the run is handed them.
std::vector<AutoDay> AutoDaysOf(const AttendanceSheet& sheet);

// One item a rule asks for.
struct PendingItem {
    QString code;
    double quantity = 0;
    QString unit;          // empty: stored as Null
    bool slip = false;     // a 99 item whose slip the run issues
};

// The units of the items the settings name (code -> 考勤方式).
using ItemUnitMap = QHash<QString, QString>;
// The items the rules collect for a day, in their order, given the codes the day already holds. "00" items
// are kept in the list; the writer drops them when others are present. Late and early minutes and overtime
// hours are stored in the item's unit: 次数 as 1, 分钟, 小时, and 半天/天数 by the day's shift length.
std::vector<PendingItem> CollectAutoItems(const AutoSettings& s, const ItemUnitMap& units, const AutoDay& day,
                                          const QSet<QString>& held);

// Settles every qualifying day (a night shift or an irregular status, unprocessed, with a stored result,
// not after today, held by one of the employee's lines on the sheet): per day one transaction writes its
// slip, items and 已处理 together, after re-checking the sheet and the day. Refused as a whole when a day lies
// on a submitted sheet (RequireDaysOpen). Returns the result IDs processed.
std::vector<qint64> RunAutomaticProcessing(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk,
                                           const AutoSettings& s,
                                           const ItemUnitMap& units, const std::vector<AutoDay>& days,
                                           const QDate& today, const QString& issuer, const QDateTime& now);
