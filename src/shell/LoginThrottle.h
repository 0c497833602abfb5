// Wrong login passwords in a row, per user name as typed, on this workstation: after five, each further
// try of that name waits for 1 s after the last wrong one, then 2, 4, ... at most 30 s.
#pragma once

#include <QHash>
#include <QString>

#include <functional>

class LoginThrottle {
public:
    // Milliseconds on a steady clock; the default reads the system's.
    using Clock = std::function<qint64()>;
    explicit LoginThrottle(Clock clock = {});

    // The wait before the next try after so many wrong passwords in a row, in milliseconds.
    static qint64 DelayAfter(int wrongInARow);
    // How long the name must still wait before it may be tried again; 0 when it may be now.
    qint64 remainingWait(const QString& userName) const;
    void recordWrong(const QString& userName);
    // A right password ends the name's run of wrong ones.
    void recordRight(const QString& userName);

private:
    struct Run {
        int wrong = 0;
        qint64 lastWrongAt = 0;
    };
    Clock clock_;
    QHash<QString, Run> runs_;
};

// The throttle every login of this program passes. It lives as long as the program, so that a log-off's
// fresh login screen does not start the counts anew.
LoginThrottle& WorkstationLoginThrottle();
