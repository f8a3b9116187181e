// Runs the benchmarks with a QApplication on Qt's offscreen platform, so the
// real window can tick without a display.
#include <QApplication>
#include <benchmark/benchmark.h>

#include <vector>

#include "Teardown.h"

namespace kuvelo::bench {

namespace {
std::vector<std::function<void()>>& Releases()
{
    static std::vector<std::function<void()>> releases;
    return releases;
}
}  // namespace

void AtBenchEnd(std::function<void()> release) { Releases().push_back(std::move(release)); }

void RunBenchEnd()
{
    for (auto it = Releases().rbegin(); it != Releases().rend(); ++it)
        (*it)();
    Releases().clear();
}

}  // namespace kuvelo::bench

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kuvelo::bench::RunBenchEnd();
    return 0;
}
