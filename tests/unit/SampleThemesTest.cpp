// The sample themes a new installation starts with: every one loads and draws
// a clock whose hands stay on its picture.
#include <algorithm>
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "SamplePictures.h"
#include "clock/ClockHands.h"
#include "platform/BitmapFile.h"
#include "platform/Canvas.h"
#include "themes/HandFile.h"
#include "themes/Settings.h"

namespace kuvelo {
namespace {

namespace fs = std::filesystem;

const fs::path kThemeSources = fs::path(KUVELO_SOURCE_DIR) / "data/themes";

// The list of sample data the About box shows, without its circled digits.
const std::vector<std::string> kAboutBoxSamples = {"うさぎ", "カンフー", "スタンダード", "ミニ",
                                                   "牛",     "雪",       "男女",         "猫"};

// One theme with its settings read and its three files loaded, so a test can compare what the
// settings say with what the files hold.
struct Theme {
    std::string name;
    Settings settings;
    Bitmap picture;
    HandFigure hour{};
    HandFigure minute{};
};

// Collects where a figure reaches and which of its drawing calls it makes.
class ReachSurface final : public Surface {
public:
    void moveTo(Point16 p) override { add(p.x, p.y); }
    void lineTo(Point16 p) override { add(p.x, p.y); }
    void polygon(std::span<const Point16> points) override
    {
        for (Point16 p : points)
            add(p.x, p.y);
    }
    // The right and bottom of the box are exclusive: a box from 0 to 10 reaches pixel 9, hence the
    // 1 taken off.
    void ellipse(int16_t x0, int16_t y0, int16_t x1, int16_t y1) override
    {
        add(x0, y0);
        add(x1 - 1, y1 - 1);
    }
    // The width counts for the points added after it, as a pen would; what was measured before
    // keeps its earlier width.
    void setPenWidth(int width) override { penWidth = width; }
    // Colours and brush styles do not change how far a figure reaches, so these calls are ignored.
    void setPenColour(ColourValue) override {}
    void setBrushColour(ColourValue) override {}
    void setBrushStyle(BrushStyle) override {}

    // Lines reach half their pen width further.
    int left = INT16_MAX, top = INT16_MAX, right = INT16_MIN, bottom = INT16_MIN;
    int penWidth = 1;

private:
    void add(int x, int y)
    {
        // Integer division: a pen of width 1 adds nothing, width 3 adds 1 and width 4 adds 2 on
        // each side.
        const int reach = penWidth / 2;
        left = std::min(left, x - reach);
        top = std::min(top, y - reach);
        right = std::max(right, x + reach);
        bottom = std::max(bottom, y + reach);
    }
};

// A program directory as a first start leaves it: the pictures drawn by the
// generator, the hand files and the starting settings.
class SampleThemesTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the tests share this directory and must only read from it.
    // A test that changed a file here would change what later tests see.
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        ASSERT_TRUE(dir_->isValid());
        // The slash at the end matters: file names are appended directly, and the path test below
        // compares against this string as it is.
        programDir_ = dir_->path().toStdString() + "/";
        for (const SamplePicture& sample : SamplePictures())
            SaveBitmapFile(sample.draw(), programDir_ + sample.fileName);
        for (const auto& entry : fs::directory_iterator(kThemeSources))
            if (entry.path().extension() == ".hnd")
                fs::copy_file(entry.path(), programDir_ + entry.path().filename().string());
        fs::copy_file(kThemeSources / "Env.ini", programDir_ + "Env.ini");
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the files in it from the disk.
        delete dir_;
        dir_ = nullptr;
    }

    static std::string envIni() { return programDir_ + "Env.ini"; }

    // Reads the theme as a switch to it does, and loads its files.
    static Theme load(const std::string& name)
    {
        Theme theme{name, {}, {}, {}, {}};
        // The name reaches ReadTheme only through SectName, so it must be set before the call.
        theme.settings.SectName = name;
        ReadTheme(TIniFile(envIni()), theme.settings, ThemeRead::Switch, {128, 128}, programDir_);
        theme.picture = LoadBitmapFile(theme.settings.PictureFile);
        // Each hand passes its own built-in figure along with its file, so the two calls must not
        // be mixed up.
        LoadHandFigure(theme.settings.HourHandFile, kBuiltinHourFigure, theme.hour);
        LoadHandFigure(theme.settings.MinuteHandFile, kBuiltinMinuteFigure, theme.minute);
        return theme;
    }

    static std::vector<Theme> loadAll()
    {
        std::vector<Theme> themes;
        for (const std::string& name : ThemeNamesFromFile(envIni()))
            themes.push_back(load(name));
        return themes;
    }

    // The hour hand's angle takes the minute as well, since it moves on between the hours. Scale
    // and pivot come from the hour hand's own settings; minuteAt uses the minute hand's.
    static HandPlacement hourAt(const Settings& s, int hour, int minute)
    {
        return {HourHandAngle(hour, minute), HandScale(s.HHSize), s.HX, s.HY};
    }
    static HandPlacement minuteAt(const Settings& s, int minute)
    {
        return {MinuteHandAngle(minute), HandScale(s.MHSize), s.MX, s.MY};
    }

    static QTemporaryDir* dir_;
    static std::string programDir_;
};

QTemporaryDir* SampleThemesTest::dir_ = nullptr;
std::string SampleThemesTest::programDir_;

TEST_F(SampleThemesTest, TheStartingSettingsHoldTheAboutBoxSamplesAfterTheBuiltInDefault)
{
    // Compares vectors, so the order and number of the themes count too. "Default" is not in the
    // expected list, though the settings read below start with it.
    EXPECT_EQ(ThemeNamesFromFile(envIni()), kAboutBoxSamples);
    Settings start;
    ReadSettings(TIniFile(envIni()), start, false, {128, 128}, programDir_);
    EXPECT_EQ(start.SectName, "Default");
    EXPECT_EQ(start.PictureFile, "");
    EXPECT_EQ(start.HourHandFile, "");
    EXPECT_EQ(start.MinuteHandFile, "");
    EXPECT_EQ(start.ClockMode, 0);
    EXPECT_FALSE(start.CheckOn);
}

TEST_F(SampleThemesTest, EveryPictureTheGeneratorDrawsBelongsToATheme)
{
    std::set<std::string> named;
    for (const Theme& theme : loadAll())
        named.insert(fs::path(theme.settings.PictureFile).filename().string());
    std::set<std::string> drawn;
    for (const SamplePicture& sample : SamplePictures())
        drawn.insert(sample.fileName);
    // Equal sets fail both ways: for a picture no theme uses and for a theme whose picture is not
    // drawn. Several themes may share one picture.
    EXPECT_EQ(named, drawn);
}

TEST_F(SampleThemesTest, TheCowLooksOutOfTwoEyesAlike)
{
    // Iterators from separate calls are compared here, which holds only while SamplePictures()
    // returns the same container each time.
    const auto sample = std::find_if(SamplePictures().begin(), SamplePictures().end(),
                                     [](const SamplePicture& s) { return std::string(s.fileName) == "cow.bmp"; });
    ASSERT_NE(sample, SamplePictures().end());
    const QImage cow = sample->draw();
    // The eye centres lie 48 pixels apart on one row. The same step is added to both, so the eyes
    // must be shifted copies and not mirror images: the pupils look the same way.
    const QPoint left{56, 66}, right{104, 66};
    int white = 0;
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx) {
            // Keeps to a disc of radius 6, which has 113 pixels: (4, 4) gives 32 and is in, (5, 4)
            // gives 41 and is out.
            if (dx * dx + dy * dy > 36)
                continue;
            const QPoint step{dx, dy};
            ASSERT_EQ(cow.pixel(left + step), cow.pixel(right + step)) << dx << "," << dy;
            white += cow.pixel(left + step) == qRgb(255, 255, 255);
        }
    EXPECT_GT(white, 20) << "each eye shows white around its pupil";
}

TEST_F(SampleThemesTest, EveryThemeLoadsFromTheProgramDirectoryWithoutPathKeys)
{
    for (const Theme& theme : loadAll()) {
        SCOPED_TRACE(theme.name);
        // parent_path() drops the slash at the end, so it is put back for the comparison. An empty
        // file name would give "/" and fail, so each theme has to name all three files.
        for (const std::string& file :
             {theme.settings.PictureFile, theme.settings.HourHandFile, theme.settings.MinuteHandFile})
            EXPECT_EQ(fs::path(file).parent_path().string() + "/", programDir_) << file;
        EXPECT_FALSE(theme.picture.isNull());
        EXPECT_EQ(theme.picture.image().format(), QImage::Format_RGB32);
    }
}

// At every minute of twelve hours, both hands stay on the picture and clear of
// its edge, and each hand changes the pixels it is drawn over.
TEST_F(SampleThemesTest, EveryThemeDrawsHandsThatStayOnItsPicture)
{
    // On a picture 160 wide, the hands may cover columns 1 to 158.
    constexpr int kEdge = 1;
    for (const Theme& theme : loadAll()) {
        SCOPED_TRACE(theme.name);
        const Settings& s = theme.settings;
        for (int hour = 0; hour < 12; ++hour) {
            for (int minute = 0; minute < 60; ++minute) {
                // A new surface for each minute, because the bounds only ever grow.
                ReachSurface reach;
                DrawClockHands(reach, theme.minute, minuteAt(s, minute), theme.hour, hourAt(s, hour, minute));
                ASSERT_GE(reach.left, kEdge) << hour << ":" << minute;
                ASSERT_GE(reach.top, kEdge) << hour << ":" << minute;
                ASSERT_LT(reach.right, theme.picture.width() - kEdge) << hour << ":" << minute;
                ASSERT_LT(reach.bottom, theme.picture.height() - kEdge) << hour << ":" << minute;
            }
        }
        // At both times the hands point well apart, so a change found along one is not simply the
        // other hand.
        for (auto [hour, minute] : {std::pair{10, 8}, std::pair{3, 45}}) {
            Bitmap clock = theme.picture.copy();
            {
                // The inner block ends the canvas before the picture is read back below.
                Canvas canvas(clock);
                DrawClockHands(canvas, theme.minute, minuteAt(s, minute), theme.hour, hourAt(s, hour, minute));
            }
            // Hands that draw nothing would pass the bounds above, since an unused ReachSurface
            // keeps its starting extremes. This comparison catches them.
            EXPECT_NE(clock.image(), theme.picture.image()) << hour << ":" << minute;
            // Each hand's far half shows: the picture changes a good way out along it.
            auto changedAlong = [&](double angle, int16_t x, int16_t y, double length) {
                // Steps one pixel at a time from half the length to just short of nine tenths,
                // leaving out the pivot and the very tip. A length of 45 samples 22.5 to 39.5, 18
                // points. Angle 0 points right, and y grows downwards.
                int changed = 0;
                for (double d = length * 0.5; d < length * 0.9; d += 1) {
                    const int px = x + static_cast<int>(std::lround(d * std::cos(angle)));
                    const int py = y + static_cast<int>(std::lround(d * std::sin(angle)));
                    changed += clock.image().pixel(px, py) != theme.picture.image().pixel(px, py);
                }
                return changed;
            };
            // Drawn at angle 0 about the origin, a hand lies along the x axis: right is then its
            // reach from the pivot, and right minus left its whole length, tail included. With a
            // minute hand from -10 to 50, the hour hand must reach less than 35 and be shorter
            // than 42.
            ReachSurface minuteReach, hourReach;
            DrawHandFigure(0, HandScale(s.MHSize), 0, 0, theme.minute, minuteReach);
            DrawHandFigure(0, HandScale(s.HHSize), 0, 0, theme.hour, hourReach);
            EXPECT_GT(changedAlong(MinuteHandAngle(minute), s.MX, s.MY, minuteReach.right), 0)
                << "minute hand at " << hour << ":" << minute;
            EXPECT_GT(changedAlong(HourHandAngle(hour, minute), s.HX, s.HY, hourReach.right), 0)
                << "hour hand at " << hour << ":" << minute;
            // The hour hand clearly the shorter, out from the pivot and end to end.
            constexpr double kHourToMinute = 0.7;
            EXPECT_LT(hourReach.right, kHourToMinute * minuteReach.right) << "reach from the pivot";
            EXPECT_LT(hourReach.right - hourReach.left, kHourToMinute * (minuteReach.right - minuteReach.left))
                << "length end to end";
            // With KUVELO_DUMP_DIR set, the drawn clocks are also saved for looking at. The time
            // goes into the name as one number: cow.bmp at 10:08 becomes cow-1008.png, at 3:45
            // cow-345.png.
            if (const char* dump = std::getenv("KUVELO_DUMP_DIR")) {
                const std::string file = fs::path(theme.settings.PictureFile).stem().string() + "-"
                                         + std::to_string(hour * 100 + minute) + ".png";
                QDir().mkpath(dump);
                clock.image().save(QString::fromStdString(std::string(dump) + "/" + file));
            }
        }
    }
}

// The figure codes a figure uses, walked as the interpreter reads them, and
// the index where the walk ended.
struct Walk {
    std::set<int> used;
    int end = 0;
};

// Only measures the commands and draws nothing. The steps must agree with the lengths the
// interpreter gives each command, or the walk lands inside a command's operands.
Walk WalkFigure(const HandFigure& figure)
{
    // A byte of 64 or more where a point's X would stand begins the next command. The end of the
    // figure counts as one too, so the loops below stop there without reading past it.
    auto startsCommand = [&](int at) { return at >= kFigureSize || figure[at] >= 64; };
    Walk walk;
    // A reference, so that walk.end holds the stopping place whichever way the function returns.
    int& i = walk.end;
    while (i < kFigureSize) {
        const int code = figure[i];
        switch (code) {
        // Each step counts the code byte itself: here the code and two operands.
        case 64: case 65: i += 3; break;
        case 68: i += 4; break;
        case 80: i += 2; break;
        case 81: case 82: i += 9; break;
        case 83: case 84: i += 1; break;
        case 66:  // the second point is always taken
            // Skips the code and two points, then takes further points in pairs. For
            // 66,0,0,20,0,127 the walk goes from 0 to 5, finds 127 there and adds no more.
            i += 5;
            while (!startsCommand(i))
                i += 2;
            break;
        case 67: {
            int points = 0;
            i += 1;
            // The first point is taken without a check, and the run stops after 64 points at the
            // latest. For 67,1,2,3,4,127 the index goes 1, 3, 5: two points.
            do {
                i += 2;
                ++points;
            } while (points < 64 && !startsCommand(i));
            break;
        }
        // The end code comes here like any unknown byte: the walk stops on it and does not record
        // it as used.
        default:
            return walk;
        }
        walk.used.insert(code);
    }
    return walk;
}

TEST_F(SampleThemesTest, TheSampleFiguresUseEveryCommandBetweenThem)
{
    // Gathered over all themes, so no single figure needs to use every command.
    std::set<int> used;
    for (const Theme& theme : loadAll()) {
        for (const HandFigure* figure : {&theme.hour, &theme.minute}) {
            const Walk walk = WalkFigure(*figure);
            used.insert(walk.used.begin(), walk.used.end());
            // A point whose X is 64 or more would cut its run short and end the
            // figure early at a byte that is no command.
            ASSERT_LT(walk.end, kFigureSize) << theme.name;
            EXPECT_EQ(figure->at(walk.end), kEndCode) << theme.name << " ends early at byte " << walk.end;
        }
    }
    EXPECT_EQ(used, (std::set<int>{64, 65, 66, 67, 68, 80, 81, 82, 83, 84}));
}

}  // namespace
}  // namespace kuvelo
