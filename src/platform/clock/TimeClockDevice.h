// The time clock: the calls the clock screens make, the byte records they exchange, and the one
// device of the program (simulated, or a driver named by [TimeClock] Driver).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

// What every call returns.
namespace ClockResult {
inline constexpr int Ok = 0;
inline constexpr int PortFailure = 1;
inline constexpr int TimeOut = 2;
inline constexpr int ReceiveError = 3;
inline constexpr int WrongMachine = 4;
} // namespace ClockResult

// Byte records. Byte 0 first; BCD is two decimal digits per byte.
inline constexpr int kClockTimeWrittenSize = 7;
inline constexpr int kClockTimeReadSize = 8;
inline constexpr int kClockEventSize = 9;
inline constexpr int kClockUserSize = 8;

// Written time: plain numbers year within the century, month, weekday (0 Sunday), day, hour, minute, second.
QByteArray EncodeClockTimeWritten(const QDateTime& t);
// The moment a written time record names (year from 2000); invalid for a malformed record.
QDateTime DecodeClockTimeWritten(const QByteArray& record);
// Read time: the same fields as BCD, byte 7 zero.
QByteArray EncodeClockTimeRead(const QDateTime& t);
// Event: bytes 0-3 the card code's eight hexadecimal digits, then month, day, hour, minute, second in BCD.
QByteArray EncodeClockEvent(const QString& cardCode, const QDateTime& t);
// The value of two BCD digits (0x25 is 25).
int FromBcd(unsigned char b);
unsigned char ToBcd(int value);
// User record: the card code's hexadecimal pairs, a zero byte, the staff number's first six characters
// as pairs. A pair is worth its leading hexadecimal digits (0 when it starts with another character);
// a missing pair is 0.
QByteArray EncodeClockUser(const QString& cardCode, const QString& staffNo);
// The end of a card list of n rows, written at index n: FF FF FF FE 00 00 00 n.
QByteArray EncodeClockEndOfList(int n);
bool IsClockEndOfList(const QByteArray& record);
// A user record read back: the card code as eight hexadecimal digits, the staff number as six digits
// (each byte's two hexadecimal digits).
struct ClockUser {
    QString cardCode;
    QString staffNo;
};
ClockUser DecodeClockUser(const QByteArray& record);
// Whether the text is a card code a clock can hold: exactly eight hexadecimal digits.
bool IsClockCardCode(const QString& code);

// A time clock. Ports go by number (1 is COM1), clocks by machine number (1-255). The program keeps one
// port open at a time: open() closes whatever was open.
class TimeClockDevice {
public:
    virtual ~TimeClockDevice() = default;

    virtual int open(int port) = 0;
    virtual void close() = 0;
    virtual int link(int machine) = 0;
    // Clears the clock's user list and punches; its machine number is 1 afterwards.
    virtual int initialise(int machine) = 0;
    virtual int renumber(int machine, int newMachine) = 0;
    // A written time record (7 bytes).
    virtual int writeTime(int machine, const QByteArray& record) = 0;
    // Fills a read time record (8 bytes).
    virtual int readTime(int machine, QByteArray& record) = 0;
    virtual int punchCount(int machine, int& count) = 0;
    // The event record of the oldest punch, which clearPunch then removes.
    virtual int readPunch(int machine, QByteArray& record) = 0;
    virtual int clearPunch(int machine) = 0;
    // Reads the card held to the reader on that port (its own port, nothing opened before).
    virtual int readCard(int port, QString& code) = 0;
    virtual int clearUsers(int machine) = 0;
    virtual int writeUser(int machine, int index, const QByteArray& record) = 0;
};

// The program's one device: [TimeClock] Driver "simulated" (the default) is the simulated clock kept in
// the data folder; a driver the program does not hold answers every call with a port failure.
TimeClockDevice& TimeClock();
// Installs a device (tests, demos); nullptr returns to the one the setting names.
void SetTimeClock(std::unique_ptr<TimeClockDevice> device);
