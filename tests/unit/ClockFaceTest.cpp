// The clock kept from tick to tick: redrawn only where the hands lie, and
// always equal to a fresh copy drawn in full.
#include "clock/ClockFace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "TestFigures.h"

namespace kuvelo {
namespace {

using test::Figure;

// Every pixel different, so a pixel put back from the wrong place shows.
Bitmap Clean(int width = 160, int height = 120)
{
    // 7 and 11 share no factor with 256, so up to 256 columns have distinct red values and up to
    // 256 rows distinct green ones; red and green together identify a pixel's place. Larger
    // pictures would repeat.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, (x * y) % 251));
    return Bitmap(image);
}

// Both hands with their pivots and sizes in percent, minute hand first. ClockTheme wants the hour
// hand first, so the order flips where a theme is built from this. Rows that leave out the sizes
// get 100 for both.
struct Hands {
    HandFigure minute;
    HandFigure hour;
    int16_t mx, my, hx, hy;
    int16_t minuteSize = 100, hourSize = 100;

    HandPlacement minuteAt(int m) const { return {MinuteHandAngle(m), HandScale(minuteSize), mx, my}; }
    HandPlacement hourAt(int h, int m) const { return {HourHandAngle(h, m), HandScale(hourSize), hx, hy}; }
};

// The reference result: no ClockFace takes part, just a copy of the clean picture with both hands
// drawn on it. Working on a copy keeps clean usable for the next comparison.
Bitmap FullRedraw(const Bitmap& clean, const Hands& hands, int h, int m, CanvasOptions options = {})
{
    Bitmap shown = clean.copy();
    {
        Canvas canvas(shown, options);
        DrawClockHands(canvas, hands.minute, hands.minuteAt(m), hands.hour, hands.hourAt(h, m));
    }
    return shown;
}

// One tick in the order the face expects: clear gets shown ready from the clean picture, then
// drawHands draws and returns the region that changed since the last tick. An empty region means
// that the whole picture is new.
QRegion Draw(ClockFace& face, const Bitmap& clean, Bitmap& shown, const Hands& hands, int h, int m,
             CanvasOptions options = {})
{
    face.clear(clean, shown);
    return face.drawHands(shown, hands.minute, hands.minuteAt(m), hands.hour, hands.hourAt(h, m), options);
}

// The first pixel that differs and lies outside `region` (an empty region
// covers everything), or a text saying there is none.
std::string Uncovered(const QImage& before, const QImage& after, const QRegion& region)
{
    // Nothing can be uncovered when the region stands for everything. Callers that need a real
    // region must check for that separately, or an empty answer tells them nothing.
    if (region.isEmpty())
        return {};
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y) && !region.contains(QPoint(x, y)))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return {};
}

const HandFigure kMinuteLine = Figure({66, 0, 0, 53, 0, 127});
const HandFigure kHourLine = Figure({66, 0, 0, 43, 0, 127});
// Red pen 40 wide, set last: the first pass is thin, the second wide, and the
// hour hand starts wide.
const HandFigure kWideLate = Figure({66, 0, 0, 60, 0, 80, 40, 81, 0, 0, 0, 0, 0, 0, 15, 15, 127});
const HandFigure kWidestPen = Figure({80, 127, 65, 30, 10, 127});
const HandFigure kCircles = Figure({80, 9, 68, 50, 0, 20, 68, -10, 5, 30, 127});
const HandFigure kPolygon = Figure({80, 25, 82, 0, 0, 0, 0, 15, 15, 0, 0, 67, 0, -10, 60, 0, 0, 10, 127});
// Far beyond the picture at this scale, the coordinates wrapping to 16 bits.
const HandFigure kLong = Figure({80, 3, 66, -128, -128, 127, 127, 68, 100, 0, 120, 127});

TEST(ClockFaceTest, EveryMinuteEqualsAFullRedrawAndNamesWhatChanged)
{
    struct Row {
        const char* name;
        Hands hands;
    };
    // Values follow the members of Hands: figures, minute pivot, hour pivot, then the sizes. The
    // last row thus draws the minute hand at 500 % and the hour hand at 10 %.
    const Row rows[] = {
        {"built-in lines at the centre", {kMinuteLine, kHourLine, 80, 60, 80, 60}},
        {"a late wide red pen", {kWideLate, kHourLine, 80, 60, 70, 50}},
        {"the widest pen at the corners", {kWidestPen, kWidestPen, 0, 0, 159, 119}},
        {"circles with pivots at the edges", {kCircles, kCircles, 2, 60, 157, 117}},
        {"wide-pen polygons, pivots outside", {kPolygon, kPolygon, -5, 125, 170, -3}},
        {"at 500 % and at 10 %", {kLong, kWideLate, 30, 30, 100, 90, 500, 10}},
    };
    // 10:08 to 10:09 is an ordinary tick, 3:45 comes twice to redraw an unmoved pair of hands, and
    // the rest are jumps.
    const std::pair<int, int> times[] = {{10, 8}, {10, 9}, {3, 45}, {3, 45}, {6, 30}, {12, 0}, {23, 59}, {9, 15}};
    // Smooth hands blend with what lies under them, and scaled pens reach
    // further: both must still be put back in full.
    const struct {
        const char* name;
        CanvasOptions options;
    } styles[] = {
        {"plain", {}}, {"smooth", {true, 1.0}}, {"pens at 2", {false, 2.0}}, {"smooth, pens at 3", {true, 3.0}}};
    const Bitmap clean = Clean();
    for (const auto& style : styles) {
        for (const Row& row : rows) {
            // Face and shown picture live through all times of a row, so a pixel not put back at
            // one tick is still wrong at the next. Starting anew for the next row makes its first
            // drawing a full copy.
            ClockFace face;
            Bitmap shown;
            QImage before;
            for (const auto& [h, m] : times) {
                const QRegion changed = Draw(face, clean, shown, row.hands, h, m, style.options);
                const std::string at = std::string(style.name) + ", " + row.name + " at " + std::to_string(h) + ":" +
                                       std::to_string(m);
                ASSERT_EQ(shown.image(), FullRedraw(clean, row.hands, h, m, style.options).image()) << at;
                if (!before.isNull())
                    EXPECT_EQ(Uncovered(before, shown.image(), changed), "") << at << ": changed outside the region";
                else
                    EXPECT_TRUE(changed.isEmpty()) << at << ": the first drawing is all new";
                // A deep copy, so the next tick's drawing on shown can't reach it.
                before = shown.image().copy();
            }
        }
    }
}

// As the tick draws on a screen of a given pixel ratio: the clean picture
// scaled once and kept, the hands placed and drawn at the scale, smooth or not.
TEST(ClockFaceTest, SmoothAndScaledHandsEqualAFullRedrawEveryMinute)
{
    struct Row {
        const char* name;
        Hands hands;
    };
    const Row rows[] = {
        {"a late wide red pen", {kWideLate, kHourLine, 80, 60, 70, 50}},
        {"the widest pen at the corners", {kWidestPen, kWidestPen, 0, 0, 159, 119}},
        {"circles with pivots at the edges", {kCircles, kCircles, 2, 60, 157, 117}},
        {"wide-pen polygons, pivots outside", {kPolygon, kPolygon, -5, 125, 170, -3}},
        {"at 500 % and at 10 %", {kLong, kWideLate, 30, 30, 100, 90, 500, 10}},
    };
    const ClockStyle styles[] = {{true, 1.0}, {false, 2.0}, {true, 2.0}, {true, 1.5}};
    const std::pair<int, int> times[] = {{10, 8}, {10, 9}, {3, 45}, {3, 45}, {6, 30}, {12, 0}, {23, 59}};
    const Bitmap picture = Clean();
    for (const ClockStyle& style : styles) {
        // Scaled once per style and then reused as the clean picture, while DrawClock below gets
        // the unscaled one through the theme and must reach the same pixels.
        const Bitmap clean = ScaledPicture(picture, style.scale);
        for (const Row& row : rows) {
            const Hands& hands = row.hands;
            const ClockTheme theme{picture, hands.hour, hands.minute, hands.hx, hands.hy, hands.mx, hands.my,
                                   hands.hourSize, hands.minuteSize};
            ClockFace face;
            Bitmap shown;
            QImage before;
            for (const auto& [h, m] : times) {
                const std::string at = std::string(row.name) + (style.smooth ? ", smooth" : "") + " at scale " +
                                       QString::number(style.scale).toStdString() + ", " + std::to_string(h) + ":" +
                                       std::to_string(m);
                face.clear(clean, shown);
                // Pivots and hand sizes are scaled here, the pens through the options passed to
                // drawHands; both need the same scale to match DrawClock.
                const HandPlacements place = PlaceHands(theme, h, m, style.scale);
                const QRegion changed = face.drawHands(shown, hands.minute, place.minute, hands.hour, place.hour,
                                                       {style.smooth, style.scale});
                ASSERT_EQ(shown.image(), DrawClock(theme, h, m, style).image()) << at;
                if (!before.isNull()) {
                    EXPECT_EQ(Uncovered(before, shown.image(), changed), "") << at << ": changed outside the region";
                }
                before = shown.image().copy();
            }
        }
    }
}

TEST(ClockFaceTest, ChangesSinceInstallAddUpAndStartOverWhenTheDesktopForgets)
{
    const Hands hands{kWideLate, kCircles, 80, 60, 40, 40};
    const Bitmap clean = Clean();
    ClockFace face;
    Bitmap shown;

    Draw(face, clean, shown, hands, 10, 8);
    EXPECT_TRUE(face.takeChangesSinceInstall().isEmpty()) << "the first install sends everything";
    const QImage installed = shown.image().copy();
    Draw(face, clean, shown, hands, 10, 9);
    Draw(face, clean, shown, hands, 4, 40);  // a tick in the window between installs
    // Must cover the whole way from 10:08 to 4:40, both ticks together, not merely the last one.
    const QRegion since = face.takeChangesSinceInstall();
    // Checked first because Uncovered accepts an empty region as covering everything.
    EXPECT_FALSE(since.isEmpty());
    EXPECT_EQ(Uncovered(installed, shown.image(), since), "");
    EXPECT_LT(since.boundingRect().width() * since.boundingRect().height(), 160 * 120);

    Draw(face, clean, shown, hands, 4, 41);
    // The change to 4:41 is already collected at this point; forgetting must turn it into the
    // empty region that stands for everything.
    face.forgetInstall();
    EXPECT_TRUE(face.takeChangesSinceInstall().isEmpty()) << "a restored desktop gets everything";
}

TEST(ClockFaceTest, ANewCleanPictureOrAPictureChangedElsewhereIsCopiedAfresh)
{
    const Hands hands{kPolygon, kCircles, 60, 50, 40, 40};
    ClockFace face;
    Bitmap shown;
    const Bitmap first = Clean();
    Draw(face, first, shown, hands, 10, 8);
    // Counts as the first install, so the empty region expected further down comes from the new
    // picture and not from a missing install.
    face.takeChangesSinceInstall();

    const Bitmap second = Clean(120, 90);
    EXPECT_TRUE(Draw(face, second, shown, hands, 10, 9).isEmpty());
    EXPECT_EQ(shown.image(), FullRedraw(second, hands, 10, 9).image());
    EXPECT_TRUE(face.takeChangesSinceInstall().isEmpty());

    // The face isn't told of this. Putting back just the places of the old hands would leave green
    // everywhere else, so it has to notice and copy the whole picture.
    shown.image().fill(Qt::green);  // someone else drew on the shown picture
    EXPECT_TRUE(Draw(face, second, shown, hands, 10, 10).isEmpty());
    EXPECT_EQ(shown.image(), FullRedraw(second, hands, 10, 10).image());
}

TEST(ClockFaceTest, AFailedDrawingMakesTheNextTickCopyAfresh)
{
    const Hands hands{kMinuteLine, kHourLine, 80, 60, 80, 60};
    ClockFace face;
    Bitmap shown;
    const Bitmap none;
    // Clearing from a null bitmap must not throw itself; the failure is expected from drawHands,
    // and the same face then goes on with a valid picture.
    face.clear(none, shown);
    EXPECT_ANY_THROW(face.drawHands(shown, hands.minute, hands.minuteAt(8), hands.hour, hands.hourAt(10, 8)));

    const Bitmap clean = Clean();
    // The empty region shows that the face started from a full copy instead of relying on anything
    // left by the failed drawing.
    EXPECT_TRUE(Draw(face, clean, shown, hands, 10, 8).isEmpty());
    EXPECT_EQ(shown.image(), FullRedraw(clean, hands, 10, 8).image());
}

}  // namespace
}  // namespace kuvelo
