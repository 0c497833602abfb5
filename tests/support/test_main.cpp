// Logic tests' entry: a core application only, as the logic has no screen.
#include "platform/startup/TimeZone.h"
#include "platform/startup/StartupTuning.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "support/ProcessState.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    FixProcessTimeZone();
    TuneAllocator();
    // The error log and the clock's local files of a run stay in a folder of their own, not the user's.
    QTemporaryDir dataDir;
    if (qEnvironmentVariableIsEmpty("HR_DATA_DIR"))
        qputenv("HR_DATA_DIR", (dataDir.path() + QStringLiteral("/data")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("yuntai"));
    ::testing::InitGoogleTest(&argc, argv);
    TestProcessState::InstallAroundEveryTest();
    return RUN_ALL_TESTS();
}
