// Benchmarks need a (headless) application object for widgets and fonts.
#include "platform/startup/TimeZone.h"
#include "platform/startup/StartupTuning.h"

#include <QApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    FixProcessTimeZone();
    // This must come before QApplication, which picks its platform plugin when constructed. A
    // platform the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Setting the variable to anything, even an empty value, skips the tuning.
    if (!qEnvironmentVariableIsSet("HR_BENCH_DEFAULT_ALLOCATOR")) TuneAllocator();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
