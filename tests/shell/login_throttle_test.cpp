// Waits after wrong login passwords in a row, on a clock the tests set.
#include "shell/LoginThrottle.h"

#include <gtest/gtest.h>

namespace {

// Checks the wait imposed after consecutive wrong passwords, first as a plain function of the
// count and then per name on a clock the test moves by hand. Four wrong ones cost nothing, the
// fifth costs 1000 ms, and each further one doubles that up to 30000. The count of 100000 shows
// that the doubling does not overflow.
TEST(LoginThrottle, WaitsDoubleAfterFiveWrongPasswordsUpToHalfAMinute)
{
    const std::pair<int, qint64> delays[] = {{0, 0},     {1, 0},      {4, 0},      {5, 1000},   {6, 2000},
                                             {7, 4000},  {8, 8000},   {9, 16000},  {10, 30000}, {11, 30000},
                                             {40, 30000}, {100000, 30000}};
    for (const auto& [wrong, delay] : delays)
        EXPECT_EQ(LoginThrottle::DelayAfter(wrong), delay) << wrong;
}

TEST(LoginThrottle, EachNameWaitsFromItsLastWrongPassword)
{
    qint64 now = 5000;
    LoginThrottle throttle([&now] { return now; });
    const QString name = QStringLiteral("1001");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(throttle.remainingWait(name), 0) << i;
        throttle.recordWrong(name);
        now += 10;
    }
    // The fifth wrong password came at 5040 and the clock now stands at 5050, so 10 of the 1000 ms
    // have passed.
    EXPECT_EQ(throttle.remainingWait(name), 990);
    EXPECT_EQ(throttle.remainingWait(QStringLiteral("1001 ")), 0);  // the name as typed
    EXPECT_EQ(throttle.remainingWait(QStringLiteral("1002")), 0);
    now += 990;
    EXPECT_EQ(throttle.remainingWait(name), 0);
    throttle.recordWrong(name);
    // Sitting out the wait does not reset the count: this is the sixth wrong password in a row, so
    // the wait is 2000.
    EXPECT_EQ(throttle.remainingWait(name), 2000);
    for (int i = 0; i < 20; ++i)
        throttle.recordWrong(name);
    EXPECT_EQ(throttle.remainingWait(name), 30000);
    throttle.recordRight(name);
    EXPECT_EQ(throttle.remainingWait(name), 0);
    for (int i = 0; i < 4; ++i)
        throttle.recordWrong(name);
    EXPECT_EQ(throttle.remainingWait(name), 0);  // counted anew after a right password
    throttle.recordWrong(name);
    EXPECT_EQ(throttle.remainingWait(name), 1000);
}

} // namespace
