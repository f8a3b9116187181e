// One whole tick of the real window in wallpaper mode, against the least any
// program must do for the same result (copy the pixels, write the file
// atomically and durably) and against ImageMagick run as a wallpaper changer
// would run it. Also the long run: resident memory and open files after
// many ticks.
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeEnvironment.h"
#include "Figures.h"
#include "Teardown.h"
#include "app/MainWindow.h"
#include "platform/BitmapFile.h"
#include "platform/widgets/Picture.h"

extern char** environ;

using namespace kuvelo;

namespace {

constexpr int k4KWidth = 3840;
constexpr int k4KHeight = 2160;
constexpr int16_t kLargestHandSize = 500;
constexpr int kSoakTicks = 10000;

// A theme picture with detail in every row, so nothing compresses or skips.
QImage ThemePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb(x * 255 / width, y * 255 / height, (x ^ y) & 0xFF);
    }
    return image;
}

// 24-bit bitmap file size for a picture: rows padded to four bytes.
qint64 BitmapFileBytes(int width, int height)
{
    return 54 + ((qint64{width} * 3 + 3) & ~qint64{3}) * height;
}

// The real window with a fake environment, set up as a theme with the
// picture given and dense hands, in wallpaper mode.
class TickRig {
public:
    // A null picture keeps the built-in one.
    TickRig(const QImage& picture, int16_t handSize)
    {
        form_ = std::make_unique<TForm1>(fake_.environment);
        if (!picture.isNull()) {
            // Through the file, as a theme's picture arrives.
            SaveBitmapFile(picture, picturePath());
            form_->Image2->setBitmap(LoadBitmapFile(picturePath()));
        }
        const QSize size = form_->Image2->bitmap().size();
        form_->MinuteFigure = bench::DenseFigure();
        form_->HourFigure = bench::DenseFigure();
        form_->MHSize = form_->HHSize = handSize;
        form_->MX = form_->HX = static_cast<int16_t>(size.width() / 2);
        form_->MY = form_->HY = static_cast<int16_t>(size.height() / 2);
        form_->ClockMode = ModeWallpaper;
        form_->LayoutPending = false;  // the steady minute, not the first arrangement
    }

    void setMode(int16_t mode) { form_->ClockMode = mode; }

    void tick()
    {
        form_->Timer1Timer();
        fake_.desktop.calls.clear();  // the fake's record, not the program's memory
    }

    std::string dir() const { return fake_.programDir(); }
    std::string picturePath() const { return dir() + "Clock.bmp"; }
    const QImage& cleanPicture() const { return form_->Image2->bitmap().image(); }
    const test::RecordingDesktop& desktop() const { return fake_.desktop; }

private:
    test::FakeEnvironment fake_;
    std::unique_ptr<TForm1> form_;
};

// Built once for all the benchmarks that share them; gone before the
// application object is.
TickRig& Rig4K()
{
    static TickRig* rig = bench::KeepUntilExit(std::make_unique<TickRig>(ThemePicture(k4KWidth, k4KHeight),
                                                                          kLargestHandSize));
    return *rig;
}

TickRig& RigBuiltin()
{
    static TickRig* rig = bench::KeepUntilExit(std::make_unique<TickRig>(QImage(), kLargestHandSize));
    return *rig;
}

void RunTick(benchmark::State& state, TickRig& rig)
{
    rig.tick();  // the first tick allocates what every later one reuses
    for (auto _ : state)
        rig.tick();
    state.SetBytesProcessed(state.iterations() * BitmapFileBytes(rig.cleanPicture().width(),
                                                                  rig.cleanPicture().height()));
}

bool SaveDurably(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Atomic but not durable: shows what the sync before the rename costs.
bool SaveWithoutSync(const QString& path, const QByteArray& bytes)
{
    const QString temporary = path + QStringLiteral(".new");
    QFile file(temporary);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
           && (file.close(), std::rename(temporary.toLocal8Bit().constData(), path.toLocal8Bit().constData()) == 0);
}

// The floor: a copy of the same pixels, and the same number of bytes written
// to a file in the same directory and renamed over it, durably (QSaveFile
// syncs before the rename, as the real save does).
void RunFloor(benchmark::State& state, TickRig& rig, bool sync = true)
{
    const QImage& clean = rig.cleanPicture();
    const QByteArray bytes(BitmapFileBytes(clean.width(), clean.height()), '\x5a');
    const QString path = QString::fromStdString(rig.dir() + "Floor.bmp");
    for (auto _ : state) {
        QImage copy = clean.copy();
        benchmark::DoNotOptimize(copy.bits());
        if (sync ? !SaveDurably(path, bytes) : !SaveWithoutSync(path, bytes))
            state.SkipWithError("floor write failed");
    }
}

void BM_Tick4K(benchmark::State& state) { RunTick(state, Rig4K()); }
// The same tick in the window: copy and hands, no file. Shows the file's share.
void BM_Tick4KWindowMode(benchmark::State& state)
{
    TickRig& rig = Rig4K();
    rig.setMode(ModeNormal);
    RunTick(state, rig);
    rig.setMode(ModeWallpaper);
}
void BM_Tick4KFloor(benchmark::State& state) { RunFloor(state, Rig4K()); }
void BM_Tick4KFloorWithoutSync(benchmark::State& state) { RunFloor(state, Rig4K(), false); }
void BM_TickBuiltin(benchmark::State& state) { RunTick(state, RigBuiltin()); }
void BM_TickBuiltinFloor(benchmark::State& state) { RunFloor(state, RigBuiltin()); }

// What a wallpaper changer script runs every minute: ImageMagick draws two
// hands on the picture and writes a 24-bit bitmap.
void BM_Tick4KImageMagick(benchmark::State& state)
{
    TickRig& rig = Rig4K();
    const std::string out = "BMP3:" + rig.dir() + "Magick.bmp";
    std::vector<std::string> args = {"/usr/bin/convert", rig.picturePath(),
                                     "-stroke", "black", "-strokewidth", "3",
                                     "-draw", "line 1920,1080 1700,800",
                                     "-draw", "line 1920,1080 1980,1300", out};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid;
        int status = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0
            || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("/usr/bin/convert failed");
            break;
        }
    }
}

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

long OpenFiles()
{
    long n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Many ticks with the event loop given its turn after each, as in the running
// program; what grows between the start and the end is reported.
void BM_TickSoak(benchmark::State& state)
{
    TickRig& rig = RigBuiltin();
    for (int i = 0; i < 200; ++i)  // let the allocator settle
        rig.tick();
    QCoreApplication::processEvents();
    const long rssBefore = ResidentKiB();
    const long filesBefore = OpenFiles();
    for (auto _ : state) {
        for (int i = 0; i < kSoakTicks; ++i) {
            rig.tick();
            QCoreApplication::processEvents();
        }
    }
    state.counters["ticks"] = kSoakTicks;
    state.counters["rss_before_kib"] = static_cast<double>(rssBefore);
    state.counters["rss_growth_kib"] = static_cast<double>(ResidentKiB() - rssBefore);
    state.counters["fd_growth"] = static_cast<double>(OpenFiles() - filesBefore);
}

}  // namespace

// The shared disk makes single runs noisy: the ratio with a target is taken
// between medians of repeated runs.
BENCHMARK(BM_Tick4K)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_Tick4KWindowMode)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Tick4KFloorWithoutSync)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Tick4KFloor)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_Tick4KImageMagick)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_TickBuiltin)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_TickBuiltinFloor)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_TickSoak)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
