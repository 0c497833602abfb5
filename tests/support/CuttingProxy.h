// A stand-in network between the program and the PostgreSQL server under test, which cuts a connection at
// the COMMIT of a transaction that wrote, as a server restart or a broken network does: before the COMMIT reaches the server, after the
// server committed but before its answer comes back, or after the server committed with nothing of the
// exchange's answers coming back. Connections opened through it afterwards go through unharmed.
#pragma once

#include "platform/ConnectionString.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CuttingProxy {
public:
    enum class Cut {
        None,
        CommitNotSent,   // the server answers what came before the COMMIT, then the connection goes
        AnswerLost,      // the server commits; its COMMIT answer and what follows never come
        EverythingLost,  // the server commits; nothing of the exchange's answers comes
    };

    // Listens on 127.0.0.1 at a free port; connections go on to `server`'s host and port.
    explicit CuttingProxy(const ConnectionSettings& server);
    ~CuttingProxy();
    CuttingProxy(const CuttingProxy&) = delete;
    CuttingProxy& operator=(const CuttingProxy&) = delete;

    // `server` reached through the proxy.
    ConnectionSettings through() const;
    // The next COMMIT of a transaction that wrote (`anyCommit`: of any transaction), on any connection, is
    // cut as told; once. With `downMs`, the server is then down for that long (as downFor).
    void cutNextCommit(Cut how, int downMs = 0, bool anyCommit = false);
    // Whether the cut asked for was made.
    bool cutMade() const { return cutMade_; }
    // For the next `ms` milliseconds no connection is taken (none answers, as while a server restarts);
    // those open are cut before it returns.
    void downFor(int ms);

private:
    struct Link;
    void run();
    void relay(Link& l, bool fromClient);
    void cut(Link& l);

    ConnectionSettings server_;
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::atomic<Cut> cut_{Cut::None};
    std::atomic<bool> cutMade_{false};
    std::atomic<qint64> downUntil_{0};
    std::atomic<int> downAfterCut_{0};
    std::atomic<bool> anyCommit_{false};
    std::atomic<int> downAsked_{0};  // downFor calls, and those the proxy's thread has carried out
    std::atomic<int> downDone_{0};
    std::vector<std::unique_ptr<Link>> links_;
    std::thread thread_;
};

// What the process writes to its standard error (libpq's notices among it) while the scope lasts, kept
// in a file and given back by text(); written through to the real standard error at the end.
class CapturedStderr {
public:
    CapturedStderr();
    ~CapturedStderr();
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;
    QString text() const;

private:
    int saved_ = -1;
    QString path_;
};
