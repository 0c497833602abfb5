// A TCP forwarder that holds every chunk it passes on for a fixed delay in each direction, so that the
// benchmarks see the round trips of an office network:  hr_delay_proxy <listen_port> <server_port>
// <delay_ms_each_way> [server_host]. Each chunk leaves at its arrival time plus the delay, so a stream
// keeps its pace; the wait is an absolute sleep on the monotonic clock (no millisecond rounding).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

timespec Add(timespec t, long ns)
{
    t.tv_nsec += ns;
    while (t.tv_nsec >= 1000000000L) {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
    return t;
}

struct Chunk {
    timespec due;
    std::vector<char> data;  // empty: the sender closed its side
};

// One direction: a reader stamps each chunk, a writer sends it when due.
void Pump(int from, int to, long delayNs)
{
    std::mutex m;
    std::condition_variable cv;
    std::deque<Chunk> queue;
    std::thread writer([&] {
        for (;;) {
            Chunk c;
            {
                std::unique_lock lock(m);
                cv.wait(lock, [&] { return !queue.empty(); });
                c = std::move(queue.front());
                queue.pop_front();
            }
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &c.due, nullptr) != 0) {
            }
            if (c.data.empty())
                break;
            size_t sent = 0;
            while (sent < c.data.size()) {
                const ssize_t n = send(to, c.data.data() + sent, c.data.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    return;
                sent += size_t(n);
            }
        }
        shutdown(to, SHUT_WR);
    });
    std::vector<char> buf(1 << 18);
    for (;;) {
        const ssize_t n = recv(from, buf.data(), buf.size(), 0);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        Chunk c{Add(now, delayNs), n > 0 ? std::vector<char>(buf.begin(), buf.begin() + n) : std::vector<char>()};
        {
            std::lock_guard lock(m);
            queue.push_back(std::move(c));
        }
        cv.notify_one();
        if (n <= 0)
            break;
    }
    writer.join();
}

int Connect(const char* host, int port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, host, &a.sin_addr);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

void NoDelay(int s)
{
    const int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <listen_port> <server_port> <delay_ms_each_way> [server_host]\n", argv[0]);
        return 2;
    }
    const int listenPort = std::atoi(argv[1]);
    const int serverPort = std::atoi(argv[2]);
    const long delayNs = long(std::atof(argv[3]) * 1e6);
    const std::string host = argc > 4 ? argv[4] : "127.0.0.1";

    const int l = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(l, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(listenPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(l, 64) != 0) {
        std::perror("listen");
        return 1;
    }
    for (;;) {
        const int client = accept(l, nullptr, nullptr);
        if (client < 0)
            continue;
        std::thread([client, host, serverPort, delayNs] {
            const int server = Connect(host.c_str(), serverPort);
            if (server < 0) {
                close(client);
                return;
            }
            NoDelay(client);
            NoDelay(server);
            std::thread back(Pump, server, client, delayNs);
            Pump(client, server, delayNs);
            back.join();
            close(client);
            close(server);
        }).detach();
    }
}
