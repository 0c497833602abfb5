// The road of a punch from a time clock: the workstation's clock settings (Parameters), the download
// into the local buffer (AttData), the upload into 考勤机数据 under staff numbers, and the card list
// sent into a clock.
#pragma once

#include "attendance/ClosedSheets.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class Database;
class TimeClockDevice;

// The clock of the workstation: serial port (1 for COM1) and machine number.
struct ClockParameters {
    int port = 1;
    int machine = 1;
};
// The first row of Parameters; nullopt when there is none.
std::optional<ClockParameters> ReadClockParameters(Database& settings);
// Rewrites the first row, or adds one.
void SaveClockParameters(Database& settings, const ClockParameters& p);

// "2022年02月15日09时30分05秒 星期二" from a read time record; the weekday's character is left out
// above 6.
QString ClockTimeText(const QByteArray& record);

// A punch as read from an event record: the card code's eight hexadecimal digits and the time text
// "yyyy-MM-dd hh:mm:ss". The record has no year: the current one, or the one before when the punch's
// month lies after today's.
struct ClockEventText {
    QString cardCode;
    QString timeText;
};
ClockEventText DecodeClockEvent(const QByteArray& record, const QDate& today);

// A punch of the local buffer not yet uploaded.
struct BufferedPunch {
    qint64 id = 0;
    QString cardCode;
    QString timeText;
};
std::vector<BufferedPunch> PendingBufferedPunches(Database& local);

// Where a download stopped.
enum class DownloadStep { Done, Open, Count, Read, Store, Clear };
struct DownloadResult {
    DownloadStep failedAt = DownloadStep::Done;
    int code = 0;                          // the device's number (0 when the step was not the device's)
    int count = 0;                         // punches the clock reported
    std::vector<BufferedPunch> read;       // stored in the buffer by this download
};
// Closes any open port, opens the clock's, and reads each punch: stored in the buffer first, then
// cleared from the clock. A failure stops the reading; what was stored stays. The port stays open after
// success and is closed after a failure. progress(done, count) is called after each punch.
DownloadResult DownloadPunches(TimeClockDevice& device, Database& local, const ClockParameters& p, const QDate& today,
                               const std::function<void(int, int)>& progress = {});

// A punch the upload kept in the buffer, and why.
struct HeldPunch {
    BufferedPunch punch;
    QString reason;
};
struct UploadResult {
    int stored = 0;          // new rows of 考勤机数据
    int alreadyStored = 0;   // found there already (read twice, or uploaded before an interruption)
    std::vector<HeldPunch> held;
};
// Turns each card code into the staff number of the 员工考勤卡信息 row valid on the punch's day
// (开始日期 on or before it, 终止日期 empty or after it) and adds the punches in one transaction:
// CodeNo = staff number, 考勤卡号 = card code, 考勤机编号 = machine. A punch with a bad code or time (one a
// day or more after now included), or with no or two owners, stays pending. After the commit the stored and already-stored punches are
// stamped in the buffer. Punches new to days a submitted or approved sheet counts refuse the upload
// (ClosedDaysRefused, nothing stored, all left pending) unless the consent names those sheets; a submitted
// sheet gone on past keeps them as changed since its submission.
UploadResult UploadPunches(Database& main, Database& local, int machine, const std::vector<BufferedPunch>& punches,
                           const QDateTime& now, const ClosedDaysConsent& consent);

// One listed card holder (a post of a ticked department).
struct CardHolderRow {
    QString deptText;   // code, blank, name
    QString postText;
    QString staffNo;    // 工号 as stored
    QString name;
    QString cardCode;   // 员工卡号, trimmed
    qint64 staffId = 0;
};
// The holders of open posts of the departments (each its own only) who have not left and whose 员工卡号
// is not Null, one row per post, by 员工卡号.
std::vector<CardHolderRow> CardHoldersOf(Database& db, const QStringList& deptCodes);

struct CardListEntry {
    QString cardCode;
    QString staffNo;
};
// The list a clock takes: rows without a card skipped, each card once; throws AppError naming the
// fault (a code not of 8 hexadecimal digits, one card for two staff numbers, more than 255 cards).
std::vector<CardListEntry> CardListToSend(const std::vector<CardHolderRow>& rows);

enum class CardListStep { Done, Open, Clear, Write, End };
struct CardListResult {
    CardListStep failedAt = CardListStep::Done;
    int code = 0;
};
// Clears the clock's user list and writes the entries at indexes 0..n-1, then the end-of-list record at n.
CardListResult SendCardList(TimeClockDevice& device, const ClockParameters& p, const std::vector<CardListEntry>& list);
