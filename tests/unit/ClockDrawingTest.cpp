// The clock as the tick and the command line draw it: plain, smooth, scaled.
#include "clock/ClockHands.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/BuiltinPictures.h"
#include "platform/Canvas.h"
#include "TestFigures.h"

namespace kuvelo {
namespace {

constexpr QRgb kWhitePixel = 0xFFFFFFFF;

using test::Figure;

const HandFigure kHour = Figure({66, 0, 0, 43, 0, 127});
const HandFigure kMinute = Figure({66, 0, 0, 53, 0, 127});
// A wide pen, a filled polygon and a circle: every kind of shape.
const HandFigure kShapes = Figure({80, 3, 82, 0, 0, 0, 0, 0, 0, 0, 0, 67, 10, -6, 40, 0, 10, 6, 68, 20, 0, 5,
                                   66, 0, 0, 30, 0, 127});

// A plain white ground lets tests tell drawn pixels by their grey value: 255 is untouched, 0 fully
// black.
Bitmap White(int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(kWhitePixel);
    return Bitmap(image);
}

// The bounding box of the pixels in which two pictures differ.
QRect Changed(const QImage& a, const QImage& b)
{
    // Starts as a null rectangle, which |= replaces with the other operand, so equal pictures give
    // an empty result. Both pictures must have the same size, as the loops take their limits from
    // a alone.
    QRect changed;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    return changed;
}

// Distance of (x, y) from the segment from (ax, ay) to (bx, by).
double DistanceToSegment(double x, double y, double ax, double ay, double bx, double by)
{
    // t is how far along the segment the nearest point lies, held to 0..1 so that points past an
    // end are measured to that end. From (0,0) to (10,0), the point (13,4) gives t = 1.3, cut to
    // 1, and a distance of hypot(3, 4) = 5. The two ends must differ, or the division is 0 by 0.
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

TEST(ClockDrawingTest, PlainDrawingIsTheTicksClassicDrawing)
{
    const Bitmap picture(BuiltinClockPicture());
    for (const HandFigure* minute : {&kMinute, &kShapes}) {
        for (auto [h, m] : {std::pair{10, 8}, std::pair{3, 45}, std::pair{23, 59}}) {
            // The theme lists the hour hand's figure, pivot and size before the minute hand's,
            // while DrawClockHands takes the minute hand first. Different pivots and sizes for the
            // two hands make a mix-up visible.
            const ClockTheme face{picture, kHour, *minute, 64, 64, 60, 70, 100, 120};
            Bitmap classic = picture.copy();
            {
                Canvas canvas(classic);
                DrawClockHands(canvas, *minute, {MinuteHandAngle(m), HandScale(120), 60, 70}, kHour,
                               {HourHandAngle(h, m), HandScale(100), 64, 64});
            }
            const Bitmap drawn = DrawClock(face, h, m);
            EXPECT_EQ(drawn.image(), classic.image()) << h << ":" << m;
            EXPECT_EQ(drawn.image().devicePixelRatio(), 1.0);
        }
    }
}

TEST(ClockDrawingTest, SmoothHandsLieOnTheSameRaysWithShadedEdges)
{
    const Bitmap picture = White(128);
    const HandFigure wide = Figure({80, 3, 66, 0, 0, 50, 0, 127});
    const HandFigure none = Figure({127});
    // The hand at 10:10 past the hour runs up and to the right at 30 degrees.
    const ClockTheme face{picture, none, wide, 64, 64, 64, 64, 100, 100};
    const QImage plain = DrawClock(face, 0, 10).image();
    const QImage smooth = DrawClock(face, 0, 10, {true, 1.0}).image();
    const double angle = MinuteHandAngle(10);
    // The y axis points down, so a hand running up has a negative sine: at 10 past, the tip is at
    // about (107.3, 39).
    const double tipX = 64 + 50 * std::cos(angle), tipY = 64 + 50 * std::sin(angle);

    int shades = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const int grey = qGray(smooth.pixel(x, y));
            const double distance = DistanceToSegment(x, y, 64, 64, tipX, tipY);
            if (grey != 255) {
                // Half the pen width of 3, plus one pixel for the blended edge.
                EXPECT_LE(distance, 1.5 + 1.0) << x << "," << y;
            }
            shades += grey != 0 && grey != 255;
            // The plain hand's pixels are all covered by the smooth one.
            if (qGray(plain.pixel(x, y)) == 0) {
                EXPECT_LT(grey, 255) << x << "," << y;
            }
            // On the ray itself the smooth hand is dark.
            if (distance < 0.5 && std::hypot(x - 64, y - 64) < 48) {
                // Stopping at 48 of the hand's 50 pixels keeps the blended tip out of the check.
                EXPECT_LT(grey, 64) << x << "," << y;
            }
        }
    }
    EXPECT_GT(shades, 20);
    // The plain hand has no shades at all.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            ASSERT_TRUE(qGray(plain.pixel(x, y)) == 0 || qGray(plain.pixel(x, y)) == 255);
}

TEST(ClockDrawingTest, SmoothPolygonsAndCirclesCoverThePlainOnesWithShadedEdges)
{
    const Bitmap picture = White(128);
    const HandFigure none = Figure({127});
    const HandFigure polygon = Figure({82, 0, 0, 0, 0, 0, 0, 0, 0, 67, 0, -9, 45, 0, 0, 9, 127});
    const HandFigure circle = Figure({82, 0, 0, 0, 0, 0, 0, 0, 0, 68, 25, 0, 12, 127});
    for (const HandFigure* figure : {&polygon, &circle}) {
        const ClockTheme face{picture, none, *figure, 64, 64, 64, 64, 100, 100};
        const QImage plain = DrawClock(face, 0, 7).image();
        const QImage smooth = DrawClock(face, 0, 7, {true, 1.0}).image();
        int shades = 0, uncovered = 0;
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) {
                const int grey = qGray(smooth.pixel(x, y));
                shades += grey != 0 && grey != 255;
                // A pixel black in the plain drawing and pure white in the smooth one is a hole; a
                // shade of grey counts as covered.
                uncovered += qGray(plain.pixel(x, y)) == 0 && grey == 255;
            }
        }
        EXPECT_GT(shades, 20);
        EXPECT_EQ(uncovered, 0);
    }
}

TEST(ClockDrawingTest, AScaledClockHasItsPivotsLengthsAndPensMultiplied)
{
    const Bitmap picture = White(128);
    const ClockTheme face{picture, kHour, kMinute, 64, 64, 64, 64, 100, 100};
    for (int s : {2, 3}) {
        SCOPED_TRACE(s);
        const QImage clock = DrawClock(face, 3, 0, {false, double(s)}).image();
        ASSERT_EQ(clock.size(), QSize(128 * s, 128 * s));
        const auto dark = [&](int x, int y) { return qGray(clock.pixel(x, y)) < 128; };
        // 3:00: the hour hand 43 pixels to the right, the minute hand 53 up, both times s.
        EXPECT_TRUE(dark(64 * s + 42 * s, 64 * s));
        // One pixel short of the tip is dark and one past it is not, which pins the length: with s
        // = 2 the probes are at x = 212 and 216, around 128 + 86 = 214.
        EXPECT_FALSE(dark(64 * s + 44 * s, 64 * s));
        EXPECT_TRUE(dark(64 * s, 64 * s - 52 * s));
        EXPECT_FALSE(dark(64 * s, 64 * s - 54 * s));
        EXPECT_FALSE(dark(64 * s - 10, 64 * s + 10));
        // A one-pixel pen is s pixels wide.
        int across = 0;
        // The column 20 * s right of the pivot is crossed by the hour hand alone, as the minute
        // hand stands upright at 3:00; the dark pixels in it therefore give the pen's width.
        for (int y = 64 * s - 10; y < 64 * s + 10; ++y)
            across += dark(64 * s + 20 * s, y);
        EXPECT_EQ(across, s);
    }
}

TEST(ClockDrawingTest, TheDrawnBoundsHoldEveryChangedPixel)
{
    const Bitmap picture = White(128);
    const ClockTheme face{picture, kHour, kShapes, 64, 64, 64, 64, 100, 150};
    for (ClockStyle style : {ClockStyle{}, ClockStyle{true, 1.0}, ClockStyle{true, 2.0}, ClockStyle{false, 3.0}}) {
        for (auto [h, m] : {std::pair{10, 8}, std::pair{6, 33}}) {
            QRect drawn;
            QImage clock = DrawClock(face, h, m, style, &drawn).image();
            clock.setDevicePixelRatio(1.0);
            // The same white picture at the same scale, drawn with figures that leave nothing
            // behind, so the hands are the one difference between the two images.
            const QImage clean = DrawClock(ClockTheme{White(128), Figure({127}), Figure({127}), 0, 0, 0, 0, 100, 100}, 0, 0,
                                           {false, style.scale})
                                     .image();
            const QRect changed = Changed(clock, clean);
            EXPECT_FALSE(changed.isEmpty());
            // Both rectangles are in pixels of the scaled image, and the reported one may be
            // larger than what changed but not smaller.
            EXPECT_TRUE(drawn.contains(changed)) << style.smooth << style.scale << " " << h << ":" << m;
        }
    }
}

}  // namespace
}  // namespace kuvelo
