#include "ProcessState.h"

#include "platform/Connections.h"
#include "platform/DesktopServices.h"
#include "platform/Dialogs.h"
#include "platform/GuardedWrites.h"
#include "platform/clock/TimeClockDevice.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <vector>

namespace TestProcessState {

namespace {

std::vector<Saver>& savers()
{
    static std::vector<Saver> all;
    return all;
}

std::vector<std::function<void()>>& endChecks()
{
    static std::vector<std::function<void()>> all;
    return all;
}

std::function<void()>& windowCloser()
{
    static std::function<void()> close;
    return close;
}

// The facades of the platform: each test ends with the program's own ones again.
const bool platformFacades = Register([] {
    const QString connectionString = ConnectionString();
    return [connectionString] {
        SetConnectionString(connectionString);
        SetClockForTests(QDateTime());
        Dialogs::SetBackend(nullptr);
        DesktopServices::SetOpener(nullptr);
        SetTimeClock(nullptr);
    };
});

class AroundEveryTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        SetClockForTests(PinnedNow());
        restore_ = SaveAll();
    }

    // Listeners hear of a test's end in the reverse of their order, so this runs before the printer
    // reports the test: a dialog left open fails the test it was left by.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (const auto& check : endChecks())
            check();
        if (restore_)
            restore_();
        restore_ = nullptr;
    }

private:
    std::function<void()> restore_;
};

} // namespace

QDateTime PinnedNow()
{
    // A Monday in the middle of a month, after the dates the tests' own rows carry.
    return {QDate(2026, 12, 7), QTime(10, 0)};
}

std::function<void()> SaveAll()
{
    std::vector<std::function<void()>> restorers;
    for (const Saver& save : savers())
        restorers.push_back(save());
    return [restorers] {
        for (auto it = restorers.rbegin(); it != restorers.rend(); ++it)
            (*it)();
    };
}

bool Register(Saver saver)
{
    savers().push_back(std::move(saver));
    return true;
}

void CloseWindows()
{
    if (windowCloser())
        windowCloser()();
    QCoreApplication::processEvents();
}

bool RegisterWindowCloser(std::function<void()> close)
{
    windowCloser() = std::move(close);
    return true;
}

bool RegisterEndCheck(std::function<void()> check)
{
    endChecks().push_back(std::move(check));
    return true;
}

void InstallAroundEveryTest()
{
    // Who holds a day changes only inside the closed-days guard: memberships, employment dates and the
    // schedule (its approval marks are the submission's own).
    SetGuardedTablesForTests({{QStringLiteral("员工考勤部门设置"), {}, true},
                              {QStringLiteral("员工档案"), {QStringLiteral("入职日期"), QStringLiteral("离职日期")}, false},
                              {QStringLiteral("员工工作时间表"),
                               QStringLiteral("工号 日期 上班时间 下班时间 班组编号 班次代号 休假 休假类型 休假日期范围 顶班 调休")
                                   .split(u' '),
                               true}});
    ::testing::UnitTest::GetInstance()->listeners().Append(new AroundEveryTest);
}

} // namespace TestProcessState
