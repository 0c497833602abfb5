#include "ProcessState.h"

#include "platform/Connections.h"
#include "platform/DesktopServices.h"
#include "platform/Dialogs.h"
#include "platform/Printer.h"
#include "platform/clock/TimeClockDevice.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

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
    const QString connectionString = ConnectionString();
    return [connectionString] {
        SetConnectionString(connectionString);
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
        restore_ = SaveAll();
    }

    // Listeners hear of a test's end in the reverse of their order, so this runs before the printer
    // reports the test: a dialog left open fails the test it was left by.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        FailOnOpenDialogs();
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

void FailOnOpenDialogs()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (!dialog || !dialog->isVisible())
            continue;
        QString what = QStringLiteral("%1 \"%2\" titled \"%3\"")
                           .arg(QString::fromLatin1(dialog->metaObject()->className()), dialog->objectName(),
                                dialog->windowTitle());
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            what += QStringLiteral(" saying \"%1\"").arg(box->text());
        ADD_FAILURE() << "A dialog was left open at the end of the test (close it in the test, or the screen "
                         "leaves it open): "
                      << what.toStdString();
        // Closed so that the tests after this one start without it.
        dialog->close();
        dialog->hide();
    }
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

void InstallAroundEveryTest()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new AroundEveryTest);
}

} // namespace TestProcessState
