/*
 * Counts wrong passwords in a row for each name and turns the count into a wait. Nothing here
 * blocks: the caller has to ask remainingWait, hold the try back and report its outcome.
 */
#include "shell/LoginThrottle.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

constexpr int kFreeLoginTries = 5;
constexpr qint64 kFirstLoginDelay = 1000;
constexpr qint64 kLongestLoginDelay = 30000;

qint64 steadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

LoginThrottle::LoginThrottle(Clock clock) : clock_(clock ? std::move(clock) : Clock(steadyMilliseconds)) {}

qint64 LoginThrottle::DelayAfter(int wrongInARow)
{
    if (wrongInARow < kFreeLoginTries)
        return 0;
    // Doubling stops long before the shift could overflow.
    const int doublings = std::min(wrongInARow - kFreeLoginTries, 16);
    // Five wrong give 1000 << 0 = 1000 ms, six 2000, nine 16000; ten would give 32000 and are cut
    // to 30000.
    return std::min(kFirstLoginDelay << doublings, kLongestLoginDelay);
}

qint64 LoginThrottle::remainingWait(const QString& userName) const
{
    const auto run = runs_.constFind(userName);
    if (run == runs_.cend())
        return 0;
    const qint64 waited = clock_() - run->lastWrongAt;
    // Six wrong, the last 500 ms ago, leave 2000 - 500 = 1500; a negative rest becomes 0.
    return std::max<qint64>(0, DelayAfter(run->wrong) - waited);
}

void LoginThrottle::recordWrong(const QString& userName)
{
    Run& run = runs_[userName];
    if (run.wrong < std::numeric_limits<int>::max())
        ++run.wrong;
    run.lastWrongAt = clock_();
}

void LoginThrottle::recordRight(const QString& userName)
{
    runs_.remove(userName);
}

LoginThrottle& WorkstationLoginThrottle()
{
    static LoginThrottle throttle;
    return throttle;
}
