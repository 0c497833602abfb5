/*
 * Relays TCP connections between a PostgreSQL client and its server on the loopback, and breaks
 * one at a chosen point of a COMMIT or refuses all of them for a while. One thread runs the poll
 * loop, which accepts clients, reads both sides and passes the bytes to the relay step; that step
 * splits them into protocol messages, forwards them and decides when to cut. Other threads steer
 * it by setting members that the loop reads, and by a byte written to a pipe that ends its poll.
 * Separately, a capture object sends stderr to a temporary file and writes the text back to the
 * real stderr when destroyed.
 */
#include "support/CuttingProxy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Big-endian, as the protocol sends it: bytes 00 00 01 02 give 258. The caller must have checked
// that four bytes are there; the cast through quint8 keeps a byte above 0x7F from being
// sign-extended.
quint32 int32At(const QByteArray& b, qsizetype at)
{
    return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) | (quint32(quint8(b[at + 2])) << 8) |
           quint32(quint8(b[at + 3]));
}

// One send may take only part of the data, hence the loop. With MSG_NOSIGNAL a peer that has gone
// gives false instead of a SIGPIPE that would end the test process.
bool sendAll(int fd, const char* data, qsizetype n)
{
    while (n > 0) {
        const ssize_t sent = ::send(fd, data, size_t(n), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        n -= sent;
    }
    return true;
}

// Whether a statement's text writes (an INSERT, UPDATE, DELETE, COPY, or a prepared statement run by name).
bool writes(const QByteArray& upper)
{
    for (const char* word : {"INSERT", "UPDATE", "DELETE", "COPY", "EXECUTE"})
        if (upper.startsWith(word))
            return true;
    return false;
}

// The name of the statement a Bind ('B') runs.
QByteArray boundStatement(const QByteArray& message)
{
    // The type byte and the four length bytes come first. The body then holds the portal name and
    // the statement name, each ended by a zero byte: "\0s1\0..." gives "s1".
    const QByteArray body = message.mid(5);
    const QByteArray rest = body.mid(body.indexOf('\0') + 1);
    return rest.left(rest.indexOf('\0'));
}

// The statement text of a simple query ('Q') or of a statement to prepare ('P').
QByteArray statementOf(char id, const QByteArray& message)
{
    const QByteArray body = message.mid(5);
    if (id == 'Q')
        return body.left(body.indexOf('\0'));
    if (id == 'P') {
        // Here the statement's name comes before its text; an unnamed statement has nameEnd 0.
        const qsizetype nameEnd = body.indexOf('\0');
        const QByteArray rest = body.mid(nameEnd + 1);
        return rest.left(rest.indexOf('\0'));
    }
    // Other messages carry no statement text, so they count neither as a write nor as a COMMIT.
    return {};
}

} // namespace

// The state of one client connection and its server connection. Only the proxy thread touches it,
// until the destructor has joined that thread.
struct CuttingProxy::Link {
    int client = -1;
    int server = -1;
    QByteArray fromClient;  // bytes not yet a whole message
    QByteArray fromServer;
    bool startup = true;       // the client's untyped packets (SSL or GSS request, startup) still to come
    int singleByteAnswers = 0;  // the server's one-byte answers to those requests still to come
    int executes = 0;          // the client's statements run since its last sync
    int completions = 0;       // the server's statement answers since its last ReadyForQuery
    Cut cutting = Cut::None;   // the cut under way on this connection
    int awaiting = 0;          // CommitNotSent: the answers to forward before the cut
    qint64 cutBy = 0;          // CommitNotSent: when the cut is made whatever has come (answers never sent)
    bool wrote = false;        // the transaction under way ran a write
    QSet<QByteArray> writes;   // statements prepared here that write, by name
    bool closed = false;

    // Closes both sides together. The Link itself stays in links_ until the end of a poll round,
    // so pointers to it held during the round remain valid.
    void close()
    {
        if (client >= 0)
            ::close(client);
        if (server >= 0)
            ::close(server);
        client = server = -1;
        closed = true;
    }
};

CuttingProxy::CuttingProxy(const ConnectionSettings& server) : server_(server)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below.
    a.sin_port = 0;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 16) != 0)
        throw std::runtime_error("proxy: cannot listen");
    socklen_t length = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    if (::pipe(wake_) != 0)
        throw std::runtime_error("proxy: no pipe");
    // Started last, because the loop uses the listener and the pipe at once.
    thread_ = std::thread([this] { run(); });
}

CuttingProxy::~CuttingProxy()
{
    // Set before the pipe is written, so that the woken loop finds it. The sockets are closed only
    // after the join, when nothing polls them any more.
    stop_ = true;
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
    thread_.join();
    for (auto& l : links_)
        l->close();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

ConnectionSettings CuttingProxy::through() const
{
    ConnectionSettings s = server_;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port_;
    return s;
}

void CuttingProxy::cutNextCommit(Cut how, int downMs, bool anyCommit)
{
    cutMade_ = false;
    downAfterCut_ = downMs;
    anyCommit_ = anyCommit;
    // Set last: the proxy thread acts on cut_ as soon as it sees it, and the settings above must
    // be in place by then.
    cut_ = how;
}

void CuttingProxy::downFor(int ms)
{
    downUntil_ = nowMs() + ms;
    const int asked = ++downAsked_;
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
    while (downDone_ < asked)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void CuttingProxy::cut(Link& l)
{
    // Told before the client can see the cut.
    if (const int ms = downAfterCut_.exchange(0))
        downUntil_ = nowMs() + ms;
    cutMade_ = true;
    l.close();
}

void CuttingProxy::run()
{
    while (!stop_) {
        const bool down = nowMs() < downUntil_;
        // The listener and the pipe take the first two places, so fds[i] from 2 on belongs to of[i
        // - 2].
        std::vector<pollfd> fds{{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        std::vector<std::pair<Link*, bool>> of;
        const int asked = downAsked_;
        for (auto& l : links_) {
            if (down)
                l->close();
            // The poll timeout brings the loop here even when no bytes arrive, so this deadline is
            // also noticed on a silent connection.
            if (!l->closed && l->cutting == Cut::CommitNotSent && nowMs() > l->cutBy)
                cut(*l);
            if (l->closed)
                continue;
            fds.push_back({l->client, POLLIN, 0});
            of.emplace_back(l.get(), true);
            fds.push_back({l->server, POLLIN, 0});
            of.emplace_back(l.get(), false);
        }
        downDone_ = asked;
        if (::poll(fds.data(), nfds_t(fds.size()), down ? 20 : 200) <= 0)
            continue;
        if (fds[1].revents) {
            // Emptied so that the next poll does not return at once for the same wake-up.
            char buffer[16];
            [[maybe_unused]] const ssize_t n = ::read(wake_[0], buffer, sizeof buffer);
        }
        if (fds[0].revents & POLLIN) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client >= 0 && nowMs() < downUntil_) {
                ::close(client);  // nobody answers while the server is down
            } else if (client >= 0) {
                auto l = std::make_unique<Link>();
                l->client = client;
                addrinfo* found = nullptr;
                const QByteArray host = server_.host.toUtf8(), port = QByteArray::number(server_.port);
                if (::getaddrinfo(host.constData(), port.constData(), nullptr, &found) == 0) {
                    // Takes the first address that accepts a connection. Without hints getaddrinfo
                    // also lists other socket types, which are passed over.
                    for (addrinfo* ai = found; ai && l->server < 0; ai = ai->ai_next) {
                        if (ai->ai_socktype != SOCK_STREAM)
                            continue;
                        const int fd = ::socket(ai->ai_family, SOCK_STREAM, 0);
                        if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0)
                            l->server = fd;
                        else
                            ::close(fd);
                    }
                    ::freeaddrinfo(found);
                }
                if (l->server < 0)
                    l->close();
                // Polled from the next round on. The unique_ptr keeps each Link at its address
                // when the vector grows, so the pointers in `of` still hold.
                links_.push_back(std::move(l));
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            // A hang-up or error is read as well: recv then returns 0 or less, and the link is
            // closed.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Link& l = *of[i - 2].first;
            // A link has two entries here, and handling the first may already have closed it.
            if (l.closed)
                continue;
            const int from = of[i - 2].second ? l.client : l.server;
            char buffer[65536];
            const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
            if (n <= 0) {
                l.close();
                continue;
            }
            (of[i - 2].second ? l.fromClient : l.fromServer).append(buffer, n);
            relay(l, of[i - 2].second);
        }
        std::erase_if(links_, [](const std::unique_ptr<Link>& l) { return l->closed; });
    }
}

// Handles each whole message in the buffer; an incomplete one stays there until more bytes come.
void CuttingProxy::relay(Link& l, bool fromClient)
{
    QByteArray& in = fromClient ? l.fromClient : l.fromServer;
    const int to = fromClient ? l.server : l.client;
    for (;;) {
        if (l.closed)
            return;
        // The answer to an SSL or GSS request is one byte without a length, so it must be taken
        // out before the message parsing below.
        if (!fromClient && l.singleByteAnswers > 0) {
            if (in.isEmpty())
                return;
            --l.singleByteAnswers;
            sendAll(to, in.constData(), 1);
            in.remove(0, 1);
            continue;
        }
        const bool untyped = fromClient && l.startup;
        const qsizetype head = untyped ? 4 : 5;
        if (in.size() < head)
            return;
        // The length counts itself but not the type byte: a ReadyForQuery with length 5 takes 6
        // bytes. Untyped packets have no type byte, and need at least 8 bytes to hold the code
        // read below.
        const qsizetype length = untyped ? qsizetype(int32At(in, 0)) : qsizetype(int32At(in, 1)) + 1;
        if (in.size() < length || (untyped && length < 8))
            return;
        const QByteArray message = in.left(length);
        in.remove(0, length);
        if (untyped) {
            const quint32 code = int32At(message, 4);
            if (code == 80877103 || code == 80877104)  // SSL, GSS encryption: the server answers one byte
                ++l.singleByteAnswers;
            else
                l.startup = false;
            sendAll(to, message.constData(), message.size());
            continue;
        }
        const char id = message[0];
        if (fromClient) {
            if (l.cutting == Cut::CommitNotSent)
                continue;  // nothing after the COMMIT goes out
            const QByteArray text = statementOf(id, message).trimmed().toUpper();
            const bool commit = text.startsWith("COMMIT");
            if (writes(text)) {
                l.wrote = true;
                // Remembered by name, because later transactions may only bind the statement
                // without sending its text again.
                if (id == 'P')
                    l.writes.insert(message.mid(5, message.indexOf('\0', 5) - 5));
            } else if (id == 'B' && l.writes.contains(boundStatement(message))) {
                l.wrote = true;
            }
            // Takes the value before the reset, so a COMMIT still sees that its transaction wrote.
            // ROLLBACK TO goes back only to a savepoint, so the mark stays.
            const bool wrote = std::exchange(l.wrote, l.wrote && !commit && !(text.startsWith("ROLLBACK") && !text.startsWith("ROLLBACK TO")));
            const Cut wanted = cut_;
            if (wanted != Cut::None && l.cutting == Cut::None && commit && (wrote || anyCommit_)) {
                // Used up here, so one request cuts one connection.
                cut_ = Cut::None;
                l.cutting = wanted;
                if (wanted == Cut::CommitNotSent) {
                    // Statements sent ahead of the COMMIT may still be unanswered. With two
                    // executed and none answered, the cut waits for two answers; with none
                    // outstanding, it is made at once.
                    l.awaiting = l.executes;
                    l.cutBy = nowMs() + 5000;
                    if (l.completions >= l.awaiting)
                        cut(l);
                    continue;
                }
            }
            if (id == 'E')
                ++l.executes;
            else if (id == 'S' || id == 'Q')
                l.executes = 0;  // a simple query is an exchange of its own
            sendAll(to, message.constData(), message.size());
            continue;
        }
        // Server message types: command complete, error and empty query. The same letter 'E' from
        // the client means Execute.
        const bool completion = id == 'C' || id == 'E' || id == 'I';
        if (completion)
            ++l.completions;
        const bool commitAnswer = id == 'C' && message.mid(5).startsWith("COMMIT");
        // The server has committed by now, but the client never gets the answer.
        if ((l.cutting == Cut::AnswerLost || l.cutting == Cut::EverythingLost) && commitAnswer) {
            cut(l);
            return;
        }
        // EverythingLost holds back all server messages once the COMMIT is passed on; AnswerLost
        // holds back only the COMMIT's own answer.
        if (l.cutting != Cut::EverythingLost)
            sendAll(to, message.constData(), message.size());
        // Checked after the forwarding above, so the client has the last awaited answer before the
        // break.
        if (l.cutting == Cut::CommitNotSent && completion && l.completions >= l.awaiting) {
            cut(l);
            return;
        }
        if (id == 'Z')
            l.completions = 0;
    }
}

// The process id and the object's address keep the file names of captures alive at the same time
// apart.
CapturedStderr::CapturedStderr()
    : path_(QDir::tempPath() + QStringLiteral("/hr-stderr-%1-%2.txt").arg(getpid()).arg(quintptr(this)))
{
    // Text buffered earlier must still go to the old stderr, not into the file.
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
}

CapturedStderr::~CapturedStderr()
{
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    // Read before the file is removed, and written after stderr is restored, so the captured text
    // still shows in the test's output.
    const QByteArray kept = text().toUtf8();
    std::fwrite(kept.constData(), 1, size_t(kept.size()), stderr);
    QFile::remove(path_);
}

QString CapturedStderr::text() const
{
    // Brings buffered text into the file before it is read; the result is empty if the file cannot
    // be opened.
    std::fflush(stderr);
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}
