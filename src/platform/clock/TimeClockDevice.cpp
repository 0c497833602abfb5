/*
 * Converts times, punches and users to and from the fixed-size byte records a time clock
 * exchanges, and holds the program's one device. The encoders start from a zero-filled record and
 * set fields by position, so unset bytes stay zero. Card codes and staff numbers pass through the
 * hexadecimal pair helpers; times are plain numbers when written to the clock and BCD when read
 * back or in events. The device is chosen by setting on first use and kept until another is
 * installed.
 */
#include "platform/clock/TimeClockDevice.h"

#include "platform/AppPaths.h"
#include "platform/SettingsStore.h"
#include "platform/clock/SimulatedTimeClock.h"

namespace {

int hexDigit(QChar c)
{
    // Compares code units, so only ASCII digits and letters count; a full-width digit gives -1.
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// The pair at position 2*i: its leading hexadecimal digits, 0 when missing or starting otherwise.
unsigned char pairValue(const QString& text, int i)
{
    const int at = 2 * i;
    if (at >= text.size())
        return 0;
    const int hi = hexDigit(text[at]);
    if (hi < 0)
        return 0;
    if (at + 1 >= text.size())
        return static_cast<unsigned char>(hi);
    const int lo = hexDigit(text[at + 1]);
    // "A5" gives 10 * 16 + 5 = 165, while "7G" gives 7, not 0x70.
    return static_cast<unsigned char>(lo < 0 ? hi : hi * 16 + lo);
}

QString hex2(unsigned char b)
{
    // Padded to two places so each byte keeps its width: 10 becomes "0A".
    return QStringLiteral("%1").arg(static_cast<int>(b), 2, 16, QLatin1Char('0')).toUpper();
}

// Qt counts Monday 1 to Sunday 7; the clock counts Sunday 0 to Saturday 6.
int clockWeekday(const QDate& d)
{
    // Sunday's 7 wraps to 0; Monday to Saturday keep 1 to 6.
    return d.dayOfWeek() % 7;
}

// A driver the program does not hold: every call fails at the port.
class MissingDriverClock : public TimeClockDevice {
public:
    // The out parameters of the calls below are left untouched, so a caller must check the result
    // before using them.
    int open(int) override { return ClockResult::PortFailure; }
    void close() override {}
    int link(int) override { return ClockResult::PortFailure; }
    int initialise(int) override { return ClockResult::PortFailure; }
    int renumber(int, int) override { return ClockResult::PortFailure; }
    int writeTime(int, const QByteArray&) override { return ClockResult::PortFailure; }
    int readTime(int, QByteArray&) override { return ClockResult::PortFailure; }
    int punchCount(int, int&) override { return ClockResult::PortFailure; }
    int readPunch(int, QByteArray&) override { return ClockResult::PortFailure; }
    int clearPunch(int) override { return ClockResult::PortFailure; }
    int readCard(int, QString&) override { return ClockResult::PortFailure; }
    int clearUsers(int) override { return ClockResult::PortFailure; }
    int writeUser(int, int, const QByteArray&) override { return ClockResult::PortFailure; }
};

std::unique_ptr<TimeClockDevice>& deviceSlot()
{
    // Starts empty; TimeClock() fills it on first need.
    static std::unique_ptr<TimeClockDevice> device;
    return device;
}

} // namespace

int FromBcd(unsigned char b)
{
    return (b >> 4) * 10 + (b & 0x0F);
}

unsigned char ToBcd(int value)
{
    // Only the last two decimal digits survive: 47 becomes 0x47, and 125 becomes 0x25.
    return static_cast<unsigned char>(((value / 10) % 10) << 4 | (value % 10));
}

QByteArray EncodeClockTimeWritten(const QDateTime& t)
{
    QByteArray r(kClockTimeWrittenSize, '\0');
    r[0] = static_cast<char>(t.date().year() % 100);
    r[1] = static_cast<char>(t.date().month());
    r[2] = static_cast<char>(clockWeekday(t.date()));
    r[3] = static_cast<char>(t.date().day());
    r[4] = static_cast<char>(t.time().hour());
    r[5] = static_cast<char>(t.time().minute());
    r[6] = static_cast<char>(t.time().second());
    return r;
}

QDateTime DecodeClockTimeWritten(const QByteArray& r)
{
    if (r.size() < kClockTimeWrittenSize)
        return {};
    // Through unsigned char, as a plain char may be signed and turn bytes above 127 negative.
    const auto at = [&](int i) { return static_cast<unsigned char>(r[i]); };
    // Byte 2, the weekday, is not read; the date alone decides it. A year byte of 24 means 2024.
    const QDate d(2000 + at(0), at(1), at(3));
    const QTime t(at(4), at(5), at(6));
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t);
}

QByteArray EncodeClockTimeRead(const QDateTime& t)
{
    QByteArray r(kClockTimeReadSize, '\0');
    r[0] = static_cast<char>(ToBcd(t.date().year() % 100));
    r[1] = static_cast<char>(ToBcd(t.date().month()));
    r[2] = static_cast<char>(ToBcd(clockWeekday(t.date())));
    r[3] = static_cast<char>(ToBcd(t.date().day()));
    r[4] = static_cast<char>(ToBcd(t.time().hour()));
    r[5] = static_cast<char>(ToBcd(t.time().minute()));
    r[6] = static_cast<char>(ToBcd(t.time().second()));
    return r;
}

QByteArray EncodeClockEvent(const QString& cardCode, const QDateTime& t)
{
    // The record has no year, so whoever reads an event must supply it from elsewhere.
    QByteArray r(kClockEventSize, '\0');
    for (int i = 0; i < 4; ++i)
        r[i] = static_cast<char>(pairValue(cardCode, i));
    r[4] = static_cast<char>(ToBcd(t.date().month()));
    r[5] = static_cast<char>(ToBcd(t.date().day()));
    r[6] = static_cast<char>(ToBcd(t.time().hour()));
    r[7] = static_cast<char>(ToBcd(t.time().minute()));
    r[8] = static_cast<char>(ToBcd(t.time().second()));
    return r;
}

QByteArray EncodeClockUser(const QString& cardCode, const QString& staffNo)
{
    QByteArray r(kClockUserSize, '\0');
    for (int i = 0; i < 4; ++i)
        r[i] = static_cast<char>(pairValue(cardCode, i));
    // Starts at byte 5, leaving byte 4 as the zero separator.
    for (int i = 0; i < 3; ++i)
        r[5 + i] = static_cast<char>(pairValue(staffNo, i));
    return r;
}

QByteArray EncodeClockEndOfList(int n)
{
    QByteArray r(kClockUserSize, '\0');
    r[0] = r[1] = r[2] = static_cast<char>(0xFF);
    r[3] = static_cast<char>(0xFE);
    // Only the low byte of the count fits: 300 is carried as 44.
    r[7] = static_cast<char>(n & 0xFF);
    return r;
}

bool IsClockEndOfList(const QByteArray& r)
{
    // The size is tested first, which keeps the indexing in range. The count in byte 7 plays no
    // part in the match.
    return r.size() == kClockUserSize && static_cast<unsigned char>(r[0]) == 0xFF &&
           static_cast<unsigned char>(r[1]) == 0xFF && static_cast<unsigned char>(r[2]) == 0xFF &&
           static_cast<unsigned char>(r[3]) == 0xFE;
}

ClockUser DecodeClockUser(const QByteArray& r)
{
    ClockUser u;
    // A short record gives a user with both texts empty.
    if (r.size() < kClockUserSize)
        return u;
    for (int i = 0; i < 4; ++i)
        u.cardCode += hex2(static_cast<unsigned char>(r[i]));
    for (int i = 5; i < 8; ++i)
        u.staffNo += hex2(static_cast<unsigned char>(r[i]));
    return u;
}

bool IsClockCardCode(const QString& code)
{
    // Stricter than the encoders, which take short or malformed codes and fill in zeros.
    if (code.size() != 8)
        return false;
    for (QChar c : code)
        if (hexDigit(c) < 0)
            return false;
    return true;
}

TimeClockDevice& TimeClock()
{
    std::unique_ptr<TimeClockDevice>& slot = deviceSlot();
    // The setting is read only while the slot is empty, so a changed driver name takes effect
    // after SetTimeClock(nullptr).
    if (!slot) {
        const QString driver = SettingsStore::Get(QStringLiteral("TimeClock"), QStringLiteral("Driver")).trimmed();
        if (driver.isEmpty() || driver.compare(QStringLiteral("simulated"), Qt::CaseInsensitive) == 0)
            slot = std::make_unique<SimulatedTimeClock>(AppPaths::DataFolder() + QStringLiteral("/timeclock-simulated.json"));
        else
            slot = std::make_unique<MissingDriverClock>();
    }
    return *slot;
}

void SetTimeClock(std::unique_ptr<TimeClockDevice> device)
{
    // Destroys the device held before, so references obtained earlier from TimeClock() must not be
    // used afterwards.
    deviceSlot() = std::move(device);
}
