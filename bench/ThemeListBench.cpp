// The window's start with many themes in "Env.ini": the whole creation, the
// theme list included, at two sizes of the list, so that report.py can show
// that the start grows in proportion to the themes.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "FakeEnvironment.h"
#include "app/window/MainWindow.h"
#include "platform/widgets/ComboBox.h"
#include "themes/Settings.h"

using namespace kuvelo;

namespace {

// Themes named as users name them, in no order, each with the keys a saved
// theme has.
void WriteThemes(const std::string& envIni, int count)
{
    std::ofstream out(envIni, std::ios::binary);
    out << "[Default]\r\nSectName=Default\r\nClockMode=0\r\n";
    for (int i = 0; i < count; ++i) {
        const int shuffled = static_cast<int>((static_cast<long long>(i) * 7919) % count);
        out << "[テーマ " << shuffled << (i % 3 ? " cat" : " Cat") << "]\r\nHHSize=100\r\nMHSize=100\r\n"
            << "HX=80\r\nHY=96\r\nMX=80\r\nMY=96\r\n";
    }
}

void BM_StartWithThemes(benchmark::State& state)
{
    test::FakeEnvironment fake;
    WriteThemes(fake.programDir() + "Env.ini", static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto form = std::make_unique<TForm1>(fake.environment);
        benchmark::DoNotOptimize(form->ComboBox1->count());
    }
    state.counters["themes"] = static_cast<double>(state.range(0));
}

}  // namespace

BENCHMARK(BM_StartWithThemes)->Arg(2000)->Arg(20000)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

namespace {

// The close's settings write over many themes: with nothing changed it reads
// the file and writes nothing; with one key changed it writes the file once.
void BM_CloseWithThemes(benchmark::State& state)
{
    test::FakeEnvironment fake;
    const std::string envIni = fake.programDir() + "Env.ini";
    WriteThemes(envIni, static_cast<int>(state.range(0)));
    Settings settings;
    {
        const TIniFile ini(envIni);
        ReadSettings(ini, settings, false, {128, 128}, fake.programDir());
    }
    WriteSettingsFile(envIni, settings, false);
    const bool change = state.range(1) != 0;
    for (auto _ : state) {
        if (change)
            settings.ClockMode = static_cast<int16_t>(1 - settings.ClockMode);
        WriteSettingsFile(envIni, settings, false);
    }
    state.counters["themes"] = static_cast<double>(state.range(0));
}

}  // namespace

BENCHMARK(BM_CloseWithThemes)
    ->ArgsProduct({{20000, 200000}, {0, 1}})
    ->ArgNames({"themes", "changed"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

namespace {

// A theme switch over many themes: the theme left saved (nothing changed in
// it), the next one read.
void BM_SwitchWithThemes(benchmark::State& state)
{
    test::FakeEnvironment fake;
    const std::string envIni = fake.programDir() + "Env.ini";
    const int count = static_cast<int>(state.range(0));
    WriteThemes(envIni, count);
    Settings settings;
    {
        const TIniFile ini(envIni);
        ReadSettings(ini, settings, false, {128, 128}, fake.programDir());
    }
    int next = 0;
    for (auto _ : state) {
        TIniFile ini(envIni);
        WriteThemeInUse(ini, settings);
        next = (next + 1) % count;
        settings.SectName = "テーマ " + std::to_string(next) + (next % 3 ? " cat" : " Cat");
        ReadTheme(ini, settings, ThemeRead::Switch, {128, 128}, fake.programDir());
    }
    state.counters["themes"] = static_cast<double>(count);
}

}  // namespace

BENCHMARK(BM_SwitchWithThemes)->Arg(20000)->Arg(200000)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
