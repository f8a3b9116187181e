// The window's tick on a small and a large picture with the same hands, and
// the long run: resident memory and open files after many ticks. The whole
// wallpaper minute is measured on the real program and a real X server by
// report.py, not here.
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FakeEnvironment.h"
#include "Figures.h"
#include "Teardown.h"
#include "app/window/MainWindow.h"
#include "clock/WallpaperComposer.h"
#include "platform/BitmapFile.h"
#include "platform/widgets/Picture.h"

using namespace kuvelo;

namespace {

constexpr int16_t kLargestHandSize = 500;
constexpr int16_t kHandSize = 100;
constexpr int16_t kHandPivot = 128;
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

// The real window with a fake environment, set up as a theme with the
// picture given and dense hands, in wallpaper mode.
class TickRig {
public:
    // A null picture keeps the built-in one.
    // pivot: where both hands turn; 0 puts them at the picture's centre.
    TickRig(const QImage& picture, int16_t handSize, int16_t pivot = 0)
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
        form_->settings.MHSize = form_->settings.HHSize = handSize;
        form_->settings.MX = form_->settings.HX = pivot ? pivot : static_cast<int16_t>(size.width() / 2);
        form_->settings.MY = form_->settings.HY = pivot ? pivot : static_cast<int16_t>(size.height() / 2);
        form_->settings.ClockMode = ModeWallpaper;
        form_->LayoutPending = false;  // the steady minute, not the first arrangement
    }

    void setMode(int16_t mode) { form_->settings.ClockMode = mode; }
    // Over a wallpaper of the given picture on one monitor of its size.
    void setOver(const QImage& wallpaper)
    {
        const std::string file = dir() + "wallpaper.png";
        wallpaper.save(QString::fromStdString(file));
        fake_.desktop.users = UserWallpaper{file, WallpaperStyle::Zoom, qRgb(0, 0, 0)};
        fake_.environment.monitors = [size = wallpaper.size()] { return std::vector<QRect>{QRect({0, 0}, size)}; };
        form_->settings.OverWallpaper = true;
    }
    void setMinute(int minute) { fake_.time.time.minute = minute; }

    void tick()
    {
        form_->Timer1Timer();
        // The fake's record, not the program's memory.
        fake_.desktop.calls.clear();
        fake_.desktop.installed.clear();
    }

    std::string dir() const { return fake_.programDir(); }
    std::string picturePath() const { return dir() + "Clock.bmp"; }

private:
    test::FakeEnvironment fake_;
    std::unique_ptr<TForm1> form_;
};

// Built once for all the benchmarks that share them; gone before the
// application object is.
TickRig& RigBuiltin()
{
    static TickRig* rig = bench::KeepUntilExit(std::make_unique<TickRig>(QImage(), kLargestHandSize));
    return *rig;
}

// The window's minute on a square picture of the given side, the hands the
// same on every size: what a tick costs should follow the hands, not the
// picture.
void BM_TickWindow(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    TickRig rig(ThemePicture(side, side), kHandSize, kHandPivot);
    rig.setMode(ModeNormal);
    rig.tick();  // the first tick copies the whole picture; the steady minute does not
    int minute = 0;
    for (auto _ : state) {
        rig.setMinute(minute = (minute + 1) % 60);
        rig.tick();
    }
}

// The desktop's minute with the built-in theme: the clock alone (0), and
// over a 3840 × 2160 wallpaper (1), whose base is made once before the
// timing; each minute composes the clock again and writes the picture.
void BM_TickWallpaper(benchmark::State& state)
{
    TickRig rig(QImage(), kHandSize);
    if (state.range(0))
        rig.setOver(ThemePicture(3840, 2160));
    rig.tick();  // the first minute makes the base and writes the whole file
    int minute = 0;
    for (auto _ : state) {
        rig.setMinute(minute = (minute + 1) % 60);
        rig.tick();
    }
}

// The composing alone, without the file: the clock's rectangle put back and
// drawn again on a 3840 × 2160 base.
void BM_ComposeOver4K(benchmark::State& state)
{
    const QImage wallpaper = ThemePicture(3840, 2160);
    WallpaperComposer composer([&](const std::string&) { return wallpaper; });
    composer.setBase({"w", WallpaperStyle::Zoom, qRgb(0, 0, 0)}, {QRect(0, 0, 3840, 2160)});
    const QImage clock = ThemePicture(128, 128);
    for (auto _ : state) {
        QRegion changed = composer.compose(clock, {}, [](Bitmap& piece) { piece.image().setPixel(64, 64, 0); });
        benchmark::DoNotOptimize(changed);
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

BENCHMARK(BM_TickWindow)->Arg(256)->Arg(4096)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_TickWallpaper)->ArgName("over4k")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_ComposeOver4K)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_TickSoak)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
