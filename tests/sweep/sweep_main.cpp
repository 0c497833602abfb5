// Entry of the screen sweep: the program's application object with Qt's Chinese translation, on the
// window system it is given (xcb under xvfb-run).
#include "platform/screens/GuardedApplication.h"
#include "platform/startup/StartupTuning.h"
#include "platform/startup/TimeZone.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QTemporaryDir>

#include "support/ProcessState.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    FixProcessTimeZone();
    TuneAllocator();
    // The error log and settings of the run stay in a folder of their own.
    QTemporaryDir dir;
    qputenv("HR_DATA_DIR", (dir.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("HR_SETTINGS_FILE", (dir.path() + QStringLiteral("/yuntai.ini")).toLocal8Bit());
    // Printouts without a printer land in the documents folder of this home, not the user's.
    qputenv("HOME", dir.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("yuntai"));
    InstallQtChineseTranslation();
    if (QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")))
        QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    ::testing::InitGoogleTest(&argc, argv);
    TestProcessState::InstallAroundEveryTest();
    return RUN_ALL_TESTS();
}
