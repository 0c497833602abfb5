// Time slots of a team category (班组时间段设置) and the shift catalogue (班次设置).
#pragma once

#include "platform/Revision.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstdint>
#include <optional>
#include <vector>

class Database;

struct TimeSlot {
    qint64 id = 0;
    QString categoryCode;
    QString start;          // as stored: 'HH:MM:SS' or 'HH:MM'
    QString end;
    int dayOffset = 0;      // 间隔天数
    std::optional<int> capacity;
    QDateTime from;         // 起始日期
    QDateTime to;           // 终止日期, invalid while current
    QString shiftCode;
    QString shiftName;
    qint64 revision = 0;    // 修订号: counted up by every save

    // An empty capacity counts as 1.
    int capacityOrOne() const { return capacity.value_or(1) < 1 ? 1 : capacity.value_or(1); }
};

// "下班时间小于上班时间，请选择间隔天数！" when the off time is not later than the on time on the same day;
// empty when the times fit.
QString CheckShiftTimes(const QTime& on, const QTime& off, int dayOffset);
// The number a capacity box begins with, 1 when below 1 (empty or letters included).
int CapacityOf(const QString& text);

// Every slot of the category, ended ones included, by ID.
std::vector<TimeSlot> LoadSlots(Database& db, const QString& categoryCode);
// Adds a slot ('HH:MM:SS' times) and returns its ID.
qint64 AddSlot(Database& db, const TimeSlot& slot);
inline const QString kSlotChangedMessage = ChangedByOtherMessage(QStringLiteral("时间段"));
// Changes times, offset, capacity and start of the slot as read at slot.revision (kSlotChangedMessage when
// saved since); its category and end stay. Returns the revision after the save.
qint64 UpdateSlot(Database& db, const TimeSlot& slot);
// Ends a current slot at the moment; false when it was already ended.
bool EndSlot(Database& db, qint64 slotId, const QDateTime& now);

// The shift catalogue. The code "01" is the rest day of the whole system and never a row.
inline const QString kRestShiftCode = QStringLiteral("01");
inline constexpr std::uint32_t kShiftDefaultColour = 0x8000000F;

struct Shift {
    qint64 id = 0;
    QString code;
    QString name;
    QString start;   // 'HH:MM:SS'
    QString end;
    int dayOffset = 0;
    int capacity = 1;
    std::uint32_t colour = kShiftDefaultColour;
    QDate from;
    QDate to;        // invalid while current
    qint64 revision = 0;  // 修订号: counted up by every save
};

// The current shifts (终止日期 empty), by code.
std::vector<Shift> LoadCurrentShifts(Database& db);
std::optional<Shift> LoadShift(Database& db, qint64 id);
// The shift of a code, the current one first.
std::optional<Shift> LoadShiftByCode(Database& db, const QString& code);
// Checks the code and times ("班次代号不能为空，请输入班次代号！", "班次代号不能设置为01，01系统默认为休息！", the
// times' message, a code in use), then adds the shift and returns its ID.
qint64 AddShift(Database& db, const Shift& shift);
inline const QString kShiftChangedMessage = ChangedByOtherMessage(QStringLiteral("班次"));
// The same checks, then changes the shift of shift.id as read at shift.revision (kShiftChangedMessage when
// saved since). A code in use (ShiftCodeInUse) is kept: changing it is refused, since the rows
// naming it would be left without their shift. Returns the revision after the save.
qint64 UpdateShift(Database& db, const Shift& shift);
// Whether the code is named by a department's shift list, a team time slot, a live shift rule or a
// stored schedule day.
bool ShiftCodeInUse(Database& db, const QString& code);
inline const QString kShiftCodeInUseNote = QStringLiteral("该班次已被使用，班次代号不能修改。");
// Ends the shift on the day.
void EndShift(Database& db, qint64 id, const QDate& day);
