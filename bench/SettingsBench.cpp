// The settings write at close: every key committed on its own, against the
// same final bytes written once, and against the text work alone.
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "themes/Settings.h"

using namespace kuvelo;

namespace {

// A theme with every file named, the schedule on: every key has a value.
Settings SampleSettings(const std::string& dir)
{
    Settings s;
    s.SectName = "Default";
    s.PictureFile = dir + "pictures/Clock.bmp";
    s.HourHandFile = dir + "hands/HHand.hnd";
    s.MinuteHandFile = dir + "hands/MHand.hnd";
    s.HX = s.MX = 320;
    s.HY = s.MY = 240;
    s.HHSize = 150;
    s.MHSize = 180;
    s.ClockMode = 2;  // on the desktop
    s.ScheduleTimes = {9, 0, 12, 0, 18, 30};
    return s;
}

class SettingsRig {
public:
    SettingsRig() : settings_(SampleSettings(dir())) {}

    std::string dir() const { return dir_.path().toStdString() + "/"; }
    std::string iniPath() const { return dir() + "Env.ini"; }
    const Settings& settings() const { return settings_; }

    // The first close: no "Env.ini" yet, so every key is new and written.
    void closeWrite() { WriteSettingsFile(iniPath(), settings_, true); }
    void removeIni() { QFile::remove(QString::fromStdString(iniPath())); }
    std::string iniBytes() const
    {
        QFile f(QString::fromStdString(iniPath()));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }

private:
    QTemporaryDir dir_;
    Settings settings_;
};

void BM_SettingsCloseWrite(benchmark::State& state)
{
    SettingsRig rig;
    for (auto _ : state) {
        state.PauseTiming();
        rig.removeIni();
        state.ResumeTiming();
        rig.closeWrite();
    }
}

// The same final file in one atomic, durable replace.
void BM_SettingsOneReplace(benchmark::State& state)
{
    SettingsRig rig;
    rig.removeIni();
    rig.closeWrite();
    const std::string bytes = rig.iniBytes();
    const QString path = QString::fromStdString(rig.dir() + "Once.ini");
    for (auto _ : state) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())
            || !file.commit())
            state.SkipWithError("write failed");
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// What the close write does apart from the files: the same keys set one by
// one in memory, the file's text made after each, as every commit makes it.
void BM_SettingsTextOnly(benchmark::State& state)
{
    SettingsRig rig;
    rig.removeIni();
    rig.closeWrite();
    const ProfileText written(rig.iniBytes());
    const std::string_view section = envini::kDefaultSection;
    // The keys in the order the close writes them.
    const std::vector<std::string_view> keys = {
        envini::kSectName, envini::kPicture.pathKey, envini::kPicture.nameKey, envini::kHourHand.pathKey,
        envini::kHourHand.nameKey, envini::kMinuteHand.pathKey, envini::kMinuteHand.nameKey, envini::kMX,
        envini::kMY, envini::kHX, envini::kHY, envini::kHHSize, envini::kMHSize, envini::kClockMode,
        envini::kCheckOn, envini::kCheckTime[0], envini::kCheckTime[1], envini::kCheckTime[2],
        envini::kCheckTime[3], envini::kCheckTime[4], envini::kCheckTime[5]};
    for (auto _ : state) {
        ProfileText text;
        for (std::string_view key : keys) {
            ProfileText next = text;  // each write works on a copy, kept only once committed
            next.Set(section, key, written.Find(section, key).value_or(""));
            benchmark::DoNotOptimize(next.Bytes());
            text = std::move(next);
        }
    }
    state.counters["keys"] = static_cast<double>(keys.size());
}

}  // namespace

BENCHMARK(BM_SettingsCloseWrite)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SettingsOneReplace)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SettingsTextOnly)->UseRealTime()->Unit(benchmark::kMicrosecond);
