/*
 * Checks how a time becomes hand angles and how the hands are painted: the minute figure twice,
 * then the hour figure once, all on one drawing state. The painting tests give DrawClockHands a
 * surface that records position, pen or brush and forwards to a real canvas on a small grey
 * bitmap. Entries therefore come in the order minute first pass, minute second pass, hour. Pen
 * colour and position left by one drawing carry into the next, so the order matters.
 */
#include "clock/ClockHands.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <numbers>
#include <string>
#include <vector>

#include "TestFigures.h"

namespace kuvelo {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr QRgb kGrey = 0xFF808080;
constexpr QRgb kBlackPixel = 0xFF000000;
constexpr QRgb kWhitePixel = 0xFFFFFFFF;
constexpr QRgb kRedPixel = 0xFFFF0000;
// A ColourValue keeps red in its low byte while a QRgb pixel is 0xAARRGGBB, so this is the same
// red as kRedPixel.
constexpr ColourValue kRed = 0x000000FF;

using test::Figure;

// Paints through the real canvas and notes the state each shape was drawn with.
class TracingSurface final : public Surface {
public:
    struct Line {
        Point16 from, to;
        ColourValue pen;
    };
    struct Shape {
        ColourValue brush;
        BrushStyle style;
    };
    std::vector<Line> lines;
    std::vector<Shape> shapes;

    explicit TracingSurface(Canvas& canvas) : canvas_(canvas) {}

    void moveTo(Point16 p) override { canvas_.moveTo(p); }
    void lineTo(Point16 p) override
    {
        // Start point and pen are read before forwarding, because drawing the line moves the
        // canvas's current position to p.
        const DrawingState& s = canvas_.state();
        lines.push_back({{s.x, s.y}, p, s.penColour});
        canvas_.lineTo(p);
    }
    void polygon(std::span<const Point16> points) override
    {
        noteShape();
        canvas_.polygon(points);
    }
    void ellipse(int16_t l, int16_t t, int16_t r, int16_t b) override
    {
        noteShape();
        canvas_.ellipse(l, t, r, b);
    }
    void setPenWidth(int w) override { canvas_.setPenWidth(w); }
    void setPenColour(ColourValue c) override { canvas_.setPenColour(c); }
    void setBrushColour(ColourValue c) override { canvas_.setBrushColour(c); }
    void setBrushStyle(BrushStyle s) override { canvas_.setBrushStyle(s); }

private:
    void noteShape() { shapes.push_back({canvas_.state().brushColour, canvas_.state().brushStyle}); }
    Canvas& canvas_;
};

Bitmap GreyPicture()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(kGrey);
    return Bitmap(image);
}

TEST(ClockHands, AnglesFromTheTime)
{
    struct Row {
        int hour, minute;
        double minuteAngle, hourAngle;
    };
    // Angle 0 points to three o'clock and grows clockwise. Minute m gives m × π/30 + 3π/2 less
    // whole turns, so 8 gives 53π/30. The hour counts modulo 12 and gains π/360 a minute, so 22:08
    // gives 7π/6 + 8π/360.
    const std::initializer_list<Row> rows = {
        {12, 0, 3 * kPi / 2, 3 * kPi / 2},
        {0, 0, 3 * kPi / 2, 3 * kPi / 2},
        {3, 15, 0, 15 * kPi / 360},
        {6, 30, kPi / 2, kPi / 2 + 30 * kPi / 360},
        {9, 45, kPi, kPi + 45 * kPi / 360},
        {22, 8, 53 * kPi / 30, 7 * kPi / 6 + 8 * kPi / 360},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.hour) + ":" + std::to_string(row.minute));
        EXPECT_DOUBLE_EQ(MinuteHandAngle(row.minute), row.minuteAngle);
        EXPECT_DOUBLE_EQ(HourHandAngle(row.hour, row.minute), row.hourAngle);
    }
    EXPECT_DOUBLE_EQ(HandScale(250), 2.5);
}

TEST(ClockHands, LatePenColourGovernsSecondPassAndHourHand)
{
    Bitmap picture = GreyPicture();
    const HandFigure minute = Figure({66, 0, 0, 20, 0, 81, 0, 0, 0, 0, 0, 0, 15, 15, 127});
    const HandFigure hour = Figure({66, 0, 0, 10, 0, 127});
    std::vector<TracingSurface::Line> lines;
    {
        Canvas canvas(picture);
        TracingSurface surface(canvas);
        // Minute 15 has angle 0, so its line runs from (10, 20) to (30, 20) through the probed
        // (20, 20). Six o'clock has angle π/2, so the hour line of length 10 runs down from (40,
        // 30) to (40, 40).
        DrawClockHands(surface, minute, {MinuteHandAngle(15), 1, 10, 20},
                       hour, {HourHandAngle(6, 0), 1, 40, 30});
        lines = surface.lines;
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].pen, kBlack);
    EXPECT_EQ(lines[1].pen, kRed);
    EXPECT_EQ(lines[2].pen, kRed);
    EXPECT_EQ(lines[2].to, (Point16{40, 40}));
    EXPECT_EQ(picture.image().pixel(20, 20), kRedPixel);  // the red pass lies on top
    EXPECT_EQ(picture.image().pixel(40, 35), kRedPixel);
}

TEST(ClockHands, FirstPassFillsSecondOnlyOutlines)
{
    Bitmap picture = GreyPicture();
    const HandFigure minute = Figure({67, 0, -5, 20, -5, 20, 5, 0, 5, 127});
    const HandFigure hour = Figure({68, 0, 0, 5, 127});
    std::vector<TracingSurface::Shape> shapes;
    {
        Canvas canvas(picture);
        TracingSurface surface(canvas);
        // The minute polygon covers x 10 to 30 and y 15 to 25, so (20, 20) is inside while (10,
        // 20) and (20, 15) are on its outline. The hour circle of radius 5 around (40, 45) passes
        // through (35, 45).
        DrawClockHands(surface, minute, {0, 1, 10, 20}, hour, {0, 1, 40, 45});
        shapes = surface.shapes;
    }
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[0].style, BrushStyle::Solid);
    EXPECT_EQ(shapes[0].brush, kWhite);
    EXPECT_EQ(shapes[1].style, BrushStyle::Hollow);
    EXPECT_EQ(shapes[2].style, BrushStyle::Hollow);
    EXPECT_EQ(picture.image().pixel(20, 20), kWhitePixel);
    EXPECT_EQ(picture.image().pixel(10, 20), kBlackPixel);
    EXPECT_EQ(picture.image().pixel(20, 15), kBlackPixel);
    EXPECT_EQ(picture.image().pixel(40, 45), kGrey);  // the hour circle is hollow
    EXPECT_EQ(picture.image().pixel(35, 45), kBlackPixel);
}

TEST(ClockHands, CurrentPositionFlowsIntoTheNextFigure)
{
    Bitmap picture = GreyPicture();
    // Each figure is a bare line: it starts wherever the drawing before it
    // left the position, the fresh picture's (0, 0) for the first pass.
    const HandFigure minute = Figure({65, 10, 0, 127});
    const HandFigure hour = Figure({65, 0, 10, 127});
    Canvas canvas(picture);
    TracingSurface surface(canvas);
    DrawClockHands(surface, minute, {0, 1, 20, 20}, hour, {0, 1, 20, 20});
    ASSERT_EQ(surface.lines.size(), 3u);
    EXPECT_EQ(surface.lines[0].from, (Point16{0, 0}));
    // The first pass ended at x 20 + 10, so the second starts on its own end point, and the hour
    // line leaves from there too.
    EXPECT_EQ(surface.lines[1].from, (Point16{30, 20}));
    EXPECT_EQ(surface.lines[2].from, (Point16{30, 20}));
    EXPECT_EQ(surface.lines[2].to, (Point16{20, 30}));
}

}  // namespace
}  // namespace kuvelo
