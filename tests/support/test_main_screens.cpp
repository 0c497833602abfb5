// Screen tests' entry: headless Qt before the program's own application object exists.
#include "platform/screens/GuardedApplication.h"
#include "platform/startup/TimeZone.h"
#include "platform/startup/StartupTuning.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QTemporaryDir>

#include "support/ProcessState.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    FixProcessTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TuneAllocator();
    // The error log and the clock's local files of a run stay in a folder of their own, not the user's.
    QTemporaryDir dataDir;
    if (qEnvironmentVariableIsEmpty("HR_DATA_DIR"))
        qputenv("HR_DATA_DIR", (dataDir.path() + QStringLiteral("/data")).toLocal8Bit());
    // The program's own application object: an error escaping a handler is shown as the program shows it.
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("yuntai"));
    if (QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")))
        QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    ::testing::InitGoogleTest(&argc, argv);
    TestProcessState::InstallAroundEveryTest();
    return RUN_ALL_TESTS();
}
