/*
 * Checks the drawing layer pixel by pixel: how colour values resolve, what a bitmap accepts, and
 * what a canvas paints and remembers. Drawing tests start from a flat grey 40 by 40 bitmap, paint
 * through a canvas held in an inner block, and read single pixels once that block has ended. Grey
 * is neither the default pen nor the default brush colour, so a grey pixel shows that nothing was
 * painted there. The last test relies on drawing state being kept by the bitmap, so a second
 * canvas continues where the first one stopped.
 */
#include "platform/Canvas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>

#include "platform/Error.h"

namespace kuvelo {
namespace {

using ::testing::Eq;
using ::testing::ThrowsMessage;

constexpr QRgb kGrey = 0xFF808080;
constexpr QRgb kBlackPixel = 0xFF000000;
constexpr QRgb kWhitePixel = 0xFFFFFFFF;
constexpr QRgb kRedPixel = 0xFFFF0000;
// Colour values hold red in the low byte while QRgb holds it in the third, so 0x000000FF here must
// come out as 0xFFFF0000, the value of kRedPixel.
constexpr ColourValue kRed = 0x000000FF;

Bitmap GreyBitmap(int size = 40)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(kGrey);
    return Bitmap(image);
}

QRgb At(const Bitmap& b, int x, int y)
{
    return b.image().pixel(x, y);
}

// A pixel a drawing must have left in a given colour, and why.
struct Probe {
    int x, y;
    QRgb expected;
    const char* why;
};

// Compares with EXPECT_EQ, so a wrong pixel doesn't stop the remaining probes.
void ExpectPixels(const Bitmap& bitmap, std::initializer_list<Probe> probes)
{
    for (const Probe& p : probes)
        EXPECT_EQ(At(bitmap, p.x, p.y), p.expected) << p.why << " at " << p.x << "," << p.y;
}

TEST(Colour, ResolvesPlainAndSystemColours)
{
    struct Row {
        ColourValue value;
        QRgb expected;
    };
    // Negative values name a system colour by its bitwise complement: ~5 is -6 and selects entry
    // 5. INT32_MIN complements to INT32_MAX, far beyond the table, and must give black just as
    // entry 21 does.
    const std::initializer_list<Row> rows = {
        {0x000000FF, 0xFFFF0000},   // red is the low byte
        {0x00FF0000, 0xFF0000FF},   // blue the third
        {0x0200FF00, 0xFF00FF00},   // another flag byte: the low 24 bits
        {-1, 0xFFC0C0C0},           // system colour 0, the scroll bar
        {~1, 0xFF008080},           // desktop
        {~5, 0xFFFFFFFF},           // window
        {~8, 0xFF000000},           // window text
        {~20, 0xFFFFFFFF},          // button highlight, the last one
        {~21, 0xFF000000},          // beyond the table
        {INT32_MIN, 0xFF000000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(ResolveColour(row.value).rgba(), row.expected);
    }
}

TEST(Bitmap, TakesAnyImageAsRgb32)
{
    QImage argb(4, 4, QImage::Format_ARGB32);
    argb.fill(0x80FF0000);
    EXPECT_EQ(Bitmap(argb).image().format(), QImage::Format_RGB32);
    EXPECT_TRUE(Bitmap(QImage()).isNull());
}

TEST(Canvas, NullBitmapIsNoSurface)
{
    Bitmap none;
    // The matcher needs something it can call, so the constructor runs inside a lambda; Eq demands
    // the exact message, not a part of it.
    EXPECT_THAT([&] { Canvas canvas(none); }, ThrowsMessage<Error>(Eq(msg::kNotABitmap)));
}

TEST(Canvas, FilledPolygonWithOutline)
{
    Bitmap bitmap = GreyBitmap();
    {
        Canvas canvas(bitmap);
        // No closing point is given, so the black pixel expected at (10,20) shows that the polygon
        // joins its last corner (10,30) to its first.
        const std::array<Point16, 4> square = {{{10, 10}, {30, 10}, {30, 30}, {10, 30}}};
        canvas.polygon(square);
    }
    ExpectPixels(bitmap, {
        {20, 20, kWhitePixel, "the brush inside"},
        {10, 20, kBlackPixel, "the pen on the left edge"},
        {30, 20, kBlackPixel, "the pen on the right edge, which is drawn"},
        {20, 10, kBlackPixel, "the pen on the top edge"},
        {5, 5, kGrey, "outside"},
        {31, 20, kGrey, "just past the right edge"},
    });
}

TEST(Canvas, HollowBrushDrawsOutlineOnly)
{
    Bitmap bitmap = GreyBitmap();
    {
        Canvas canvas(bitmap);
        // Red is set first so that a canvas ignoring the hollow style would leave red, not grey,
        // at the inside probes.
        canvas.setBrushColour(kRed);
        canvas.setBrushStyle(BrushStyle::Hollow);
        const std::array<Point16, 3> triangle = {{{10, 10}, {30, 10}, {10, 30}}};
        canvas.polygon(triangle);
        canvas.ellipse(20, 20, 38, 38);
    }
    ExpectPixels(bitmap, {
        {15, 15, kGrey, "inside the triangle"},
        {29, 29, kGrey, "inside the ellipse"},
        {20, 10, kBlackPixel, "the triangle's outline"},
        {20, 29, kBlackPixel, "the leftmost point of the ellipse"},
    });
}

TEST(Canvas, SelfCrossingPolygonFillsOddEven)
{
    Bitmap bitmap = GreyBitmap();
    {
        Canvas canvas(bitmap);
        // A square walked twice: the doubly covered inside counts as outside.
        const std::array<Point16, 8> twice = {
            {{10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}, {30, 10}, {30, 30}, {10, 30}}};
        canvas.polygon(twice);
    }
    // With the winding rule the inside would count 2 and be filled white; odd-even sees two
    // crossings and leaves the grey.
    EXPECT_EQ(At(bitmap, 20, 20), kGrey);
}

TEST(Canvas, EllipseStaysInsideItsRectangle)
{
    Bitmap bitmap = GreyBitmap();
    {
        Canvas canvas(bitmap);
        canvas.setBrushColour(kRed);
        canvas.ellipse(10, 10, 20, 20);
        // Taken as (24,24) to (30,30), it covers pixels 24 to 29 in both directions, so (27,27)
        // lies near the middle.
        canvas.ellipse(30, 30, 24, 24);  // given corners swapped
    }
    ExpectPixels(bitmap, {
        {15, 15, kRedPixel, "the brush inside"},
        {10, 15, kBlackPixel, "the outline on the left"},
        {19, 15, kBlackPixel, "the outline on the right, inside the rectangle"},
        {15, 19, kBlackPixel, "the outline at the bottom, inside the rectangle"},
        {20, 15, kGrey, "the right edge is exclusive"},
        {15, 20, kGrey, "the bottom edge is exclusive"},
        {27, 27, kRedPixel, "the ellipse given with its corners swapped"},
    });
}

TEST(Canvas, LinesAndPenWidth)
{
    Bitmap bitmap = GreyBitmap();
    {
        Canvas canvas(bitmap);
        canvas.setPenColour(kRed);
        canvas.moveTo({5, 5});
        canvas.lineTo({35, 5});
        EXPECT_EQ(canvas.state().x, 35);
        canvas.setPenWidth(0);
        canvas.moveTo({5, 15});
        canvas.lineTo({35, 15});
        // A width of 5 centred on row 30 covers rows 28 to 32, which the probes check at both
        // ends.
        canvas.setPenWidth(5);
        canvas.moveTo({5, 30});
        canvas.lineTo({35, 30});
    }
    ExpectPixels(bitmap, {
        {5, 5, kRedPixel, "width 1: the first point"},
        {20, 5, kRedPixel, "width 1: along the line"},
        {20, 4, kGrey, "width 1: one pixel high"},
        {20, 6, kGrey, "width 1: one pixel high"},
        {20, 15, kRedPixel, "width 0 is one pixel, like 1"},
        {20, 14, kGrey, "width 0: one pixel high"},
        {20, 16, kGrey, "width 0: one pixel high"},
        {20, 28, kRedPixel, "width 5: two above"},
        {20, 32, kRedPixel, "width 5: two below"},
        {20, 34, kGrey, "width 5: not four below"},
    });
}

TEST(Canvas, StateStaysWithTheBitmapAndNotItsCopy)
{
    Bitmap bitmap = GreyBitmap();
    {
        Canvas canvas(bitmap);
        canvas.setPenColour(kRed);
        canvas.setPenWidth(3);
        canvas.setBrushStyle(BrushStyle::Hollow);
        canvas.moveTo({7, 9});
    }
    {
        Canvas again(bitmap);
        const DrawingState& s = again.state();
        EXPECT_EQ(s.penColour, kRed);
        EXPECT_EQ(s.penWidth, 3);
        EXPECT_EQ(s.brushStyle, BrushStyle::Hollow);
        EXPECT_EQ(s.brushColour, kWhite);
        EXPECT_EQ(s.x, 7);
        EXPECT_EQ(s.y, 9);
        again.lineTo({7, 30});  // from where the last canvas left off, in red

        // Copied while the second canvas is still open: the red line at x = 7 must already be in
        // the pixels, while pen, brush and position go back to their defaults.
        Bitmap copy = bitmap.copy();
        const DrawingState& fresh = copy.state();
        EXPECT_EQ(fresh.penColour, kBlack);
        EXPECT_EQ(fresh.penWidth, 1);
        EXPECT_EQ(fresh.brushColour, kWhite);
        EXPECT_EQ(fresh.brushStyle, BrushStyle::Solid);
        EXPECT_EQ(fresh.x, 0);
        EXPECT_EQ(fresh.y, 0);
        EXPECT_EQ(At(copy, 7, 20), kRedPixel);

        // Drawing on the original after copying leaves the copy alone.
        again.moveTo({20, 5});
        again.lineTo({20, 35});
        EXPECT_EQ(At(copy, 20, 20), kGrey);
    }
    EXPECT_EQ(At(bitmap, 7, 20), kRedPixel);
    EXPECT_EQ(At(bitmap, 20, 20), kRedPixel);
}

}  // namespace
}  // namespace kuvelo
