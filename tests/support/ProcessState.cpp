#include "ProcessState.h"

#include "platform/Connections.h"
#include "platform/DesktopServices.h"
#include "platform/Dialogs.h"
#include "platform/Printer.h"
#include "platform/clock/TimeClockDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace TestProcessState {

namespace {

std::vector<Saver>& savers()
{
    static std::vector<Saver> all;
    return all;
}

// The facades of the platform: each test ends with the program's own ones again.
const bool platformFacades = Register([] {
    return [] {
        SetClockForTests(QDateTime());
        Dialogs::SetBackend(nullptr);
        DesktopServices::SetOpener(nullptr);
        SetTimeClock(nullptr);
        Printer::ResetCurrent();
        PrintSystem::Set(nullptr);
    };
});

class AroundEveryTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        SetClockForTests(PinnedNow());
        restorers_.clear();
        for (const Saver& save : savers())
            restorers_.push_back(save());
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (auto it = restorers_.rbegin(); it != restorers_.rend(); ++it)
            (*it)();
        restorers_.clear();
    }

private:
    std::vector<std::function<void()>> restorers_;
};

} // namespace

QDateTime PinnedNow()
{
    // A Monday in the middle of a month, after the dates the tests' own rows carry.
    return {QDate(2026, 12, 7), QTime(10, 0)};
}

bool Register(Saver saver)
{
    savers().push_back(std::move(saver));
    return true;
}

void InstallAroundEveryTest()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new AroundEveryTest);
}

} // namespace TestProcessState
