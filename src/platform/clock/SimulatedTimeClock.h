// A time clock without a device: clocks by port and machine number, each with its own time, punches and
// user list, a queue of cards for the card reader, and failures by script. Kept in a JSON file when one
// is named (the data folder's, for demos), else in memory (tests).
#pragma once

#include "platform/clock/TimeClockDevice.h"

#include <QDate>
#include <QStringList>

#include <cstdint>
#include <map>
#include <vector>

enum class ClockCall {
    Open, Link, Initialise, Renumber, WriteTime, ReadTime, PunchCount, ReadPunch, ClearPunch, ReadCard,
    ClearUsers, WriteUser
};

struct ClockPunch {
    QString cardCode;
    QDateTime time;
};

class SimulatedTimeClock : public TimeClockDevice {
public:
    // stateFile empty: memory only. A named file is read when it exists and written at close() and on
    // destruction, after commands and after card reads; a new file starts with one clock on port 1,
    // machine 1.
    explicit SimulatedTimeClock(QString stateFile = {});
    ~SimulatedTimeClock() override;

    int open(int port) override;
    void close() override;
    int link(int machine) override;
    int initialise(int machine) override;
    int renumber(int machine, int newMachine) override;
    int writeTime(int machine, const QByteArray& record) override;
    int readTime(int machine, QByteArray& record) override;
    int punchCount(int machine, int& count) override;
    int readPunch(int machine, QByteArray& record) override;
    int clearPunch(int machine) override;
    int readCard(int port, QString& code) override;
    int clearUsers(int machine) override;
    int writeUser(int machine, int index, const QByteArray& record) override;

    // Set-up. A clock is found by port and machine number.
    void addClock(int port, int machine);
    void addPunch(int port, int machine, const QString& cardCode, const QDateTime& time);
    // Lines "card code, date-time" (yyyy-MM-dd hh:mm:ss); blank lines are skipped. A bad line throws
    // AppError "第N行：..." and adds nothing.
    void loadPunches(int port, int machine, const QString& path);
    // cards x days x punchesPerDay punches from the first day, times drawn from the seed.
    int generatePunches(int port, int machine, const QStringList& cards, const QDate& first, int days,
                        int punchesPerDay, std::uint32_t seed);
    void queueCard(const QString& code);

    // Failures: the call answers code once; always; or from its k-th call on (counted from 1).
    void failOnce(ClockCall call, int code);
    void failAlways(ClockCall call, int code);
    void failFrom(ClockCall call, int code, int k);
    void clearFailures();

    // What the clock holds.
    std::vector<ClockPunch> punches(int port, int machine) const;
    // The user list as written, by index (an index never written is empty).
    std::vector<QByteArray> userRecords(int port, int machine) const;
    // The list up to its end-of-list record; the count that record carries, -1 without one.
    std::vector<ClockUser> readBackUsers(int port, int machine, int* endCount = nullptr) const;
    // The clock's own time.
    QDateTime clockTime(int port, int machine) const;
    int openPort() const { return port_; }

    static QString callName(ClockCall call);

private:
    struct Clock {
        int port = 1;
        int machine = 1;
        qint64 offsetSecs = 0;
        std::vector<ClockPunch> punches;
        size_t firstPunch = 0;  // punches before it were cleared
        std::vector<QByteArray> users;
    };
    struct Failure {
        ClockCall call;
        int code;
        enum class Mode { Once, Always, From } mode;
        int k = 0;
    };

    int scripted(ClockCall call);
    Clock* find(int port, int machine);
    const Clock* find(int port, int machine) const;
    // The linked clock of the open port: ClockResult when there is none.
    int reach(int machine, Clock*& clock);
    void load();
    // Shows a failure once until a later write succeeds; the state stays marked for the next attempt.
    void save();
    // Empty when written or nothing to write, else the failure.
    QString writeState();

    QString stateFile_;
    std::vector<Clock> clocks_;
    QStringList cards_;
    std::vector<Failure> failures_;
    std::map<ClockCall, int> calls_;
    int port_ = 0;
    bool dirty_ = false;
    bool failureShown_ = false;
};
