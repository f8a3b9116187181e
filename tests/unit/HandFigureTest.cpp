/*
 * Checks how DrawHandFigure turns the bytes of a hand figure into drawing calls. MakeFigure builds
 * a figure from a short byte list, Record draws it on a RecordingSurface, and the tests compare
 * the resulting text of calls, in order, with what the commands should give. The cases cover
 * placement and rounding, the bytes that end a figure, the 64-point limit of polygons, and
 * commands cut off by the end of the array. The last two tests draw on a real Canvas instead,
 * because they check the brush state and pixels it keeps.
 */
#include "clock/HandFigure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace kuvelo {
namespace {

constexpr double kPi = std::numbers::pi;

std::string Pt(Point16 p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// Eight digits with red in the lowest byte, so red prints as 000000FF and blue as 00FF0000.
std::string Hex(ColourValue c)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(c));
    return text;
}

// Writes down every call, so a figure's exact points can be compared.
class RecordingSurface final : public Surface {
public:
    std::vector<std::string> ops;
    // The vertices of each polygon call, in call order; ops records just their number.
    std::vector<std::vector<Point16>> polygons;

    void moveTo(Point16 p) override { ops.push_back("move " + Pt(p)); }
    void lineTo(Point16 p) override { ops.push_back("line " + Pt(p)); }
    void polygon(std::span<const Point16> points) override
    {
        polygons.emplace_back(points.begin(), points.end());
        ops.push_back("polygon " + std::to_string(points.size()));
    }
    void ellipse(int16_t l, int16_t t, int16_t r, int16_t b) override
    {
        ops.push_back("ellipse " + Pt({l, t}) + " " + Pt({r, b}));
    }
    void setPenWidth(int w) override { ops.push_back("pen width " + std::to_string(w)); }
    void setPenColour(ColourValue c) override { ops.push_back("pen colour " + Hex(c)); }
    void setBrushColour(ColourValue c) override { ops.push_back("brush colour " + Hex(c)); }
    void setBrushStyle(BrushStyle s) override
    {
        ops.push_back(s == BrushStyle::Hollow ? "hollow" : "solid");
    }
};

// On the heap and exactly its size, so a sanitizer build catches any read past it.
std::unique_ptr<HandFigure> MakeFigure(std::initializer_list<int> bytes, int at = 0)
{
    auto figure = std::make_unique<HandFigure>();
    // Bytes after the list stay 0, which is not a command and ends the figure like the end code
    // does.
    figure->fill(0);
    for (int b : bytes) {
        if (at < kFigureSize)
            (*figure)[at] = static_cast<int8_t>(b);
        ++at;
    }
    return figure;
}

struct Placed {
    double angle = 0;
    double scale = 1;
    int16_t px = 0;
    int16_t py = 0;
};

std::vector<std::string> Record(const HandFigure& figure, Placed at = {})
{
    RecordingSurface surface;
    DrawHandFigure(at.angle, at.scale, at.px, at.py, figure, surface);
    return surface.ops;
}

using Ops = std::vector<std::string>;

struct Row {
    const char* name;
    std::initializer_list<int> bytes;
    // Points are scaled and turned, then shifted by px,py, with Y growing downwards. At 3π/2 the
    // hour hand's tip 43,0 turns to 0,-43, and from 64,64 it lands on 64,21.
    Placed at;
    Ops expected;
};

TEST(HandFigure, CommandsDrawWhatTheyShould)
{
    // Halves round to the even number: at scale 0.5 the X bytes 3 and 5 give 1.5 and 2.5, and both
    // become 2. A colour is eight digits, highest first, each pair giving one byte as 16 times the
    // first plus the second. So -1,-1 is -17, stored as EF, and 16,1 is 257, stored as 01. A
    // position past 32767 wraps: 32760 + 10 comes out as -32766.
    const std::initializer_list<Row> rows = {
        {"end code first draws nothing", {127, 64, 1, 1}, {}, {}},
        {"builtin hour at 12 o'clock", {66, 0, 0, 43, 0, 127}, {3 * kPi / 2, 1, 64, 64},
         {"move 64,64", "line 64,21"}},
        {"builtin minute at 3 o'clock", {66, 0, 0, 53, 0, 127}, {0, 1, 64, 64},
         {"move 64,64", "line 117,64"}},
        {"half goes to even", {66, 1, 0, 3, 0, 5, 0, -3, 0, 127}, {0, 0.5, 0, 0},
         {"move 0,0", "line 2,0", "line 2,0", "line -2,0"}},
        {"turned a quarter: +X points down", {64, 10, 2, 127}, {kPi / 2, 1, 50, 50},
         {"move 48,60"}},
        {"move then line from there", {64, 5, 5, 65, 10, -10, 65, 0, 0, 127}, {0, 1, 10, 10},
         {"move 15,15", "line 20,0", "line 10,10"}},
        {"one-point polyline takes the next two bytes", {66, 10, 0, 127, 0, 127}, {},
         {"move 10,0", "line 127,0"}},
        {"negative X bytes continue a run", {66, 0, 0, -10, 0, 5, 5, 65, 1, 1, 127}, {},
         {"move 0,0", "line -10,0", "line 5,5", "line 1,1"}},
        {"circle: centre turned and scaled", {68, 10, 0, 5, 127}, {0, 2, 100, 100},
         {"ellipse 110,90 130,110"}},
        {"circle: radius is not turned", {68, 10, 0, 5, 127}, {kPi / 2, 1, 0, 0},
         {"ellipse -5,5 5,15"}},
        {"pen width: negative leaves it, 0 is passed on", {80, -3, 80, 0, 80, 5, 127}, {},
         {"pen width 0", "pen width 5"}},
        {"pen colour red", {81, 0, 0, 0, 0, 0, 0, 15, 15, 127}, {}, {"pen colour 000000FF"}},
        {"pen colour blue", {81, 0, 0, 15, 15, 0, 0, 0, 0, 127}, {}, {"pen colour 00FF0000"}},
        {"brush colour green", {82, 0, 0, 0, 0, 15, 15, 0, 0, 127}, {}, {"brush colour 0000FF00"}},
        {"digits are signed and wrap per byte", {81, -1, -1, 0, 0, 16, 1, 1, -1, 127}, {},
         {"pen colour EF00010F"}},
        {"brush styles", {83, 84, 127}, {}, {"hollow", "solid"}},
        {"coordinates wrap to 16 bits", {64, 10, 0, 127}, {0, 1, 32760, 0}, {"move -32766,0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Record(*MakeFigure(row.bytes), row.at), row.expected);
    }
}

TEST(HandFigure, EveryOtherByteEndsTheFigure)
{
    // Values next to the two command ranges, 64 to 68 and 80 to 84, with both ends of the signed
    // byte; the loop adds the gap between the ranges.
    std::vector<int> codes = {-128, -1, 0, 1, 63, 85, 100, 126, 127};
    for (int c = 69; c <= 79; ++c)
        codes.push_back(c);
    for (int code : codes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Record(*MakeFigure({64, 1, 1, code, 65, 2, 2, 83})), Ops{"move 1,1"});
    }
}

TEST(HandFigure, PolygonIsPaddedToSixtyFourVertices)
{
    RecordingSurface surface;
    // 127 is above 63, so it ends the run of points after three; read as the next command it is
    // the end code, and the move behind it is not drawn.
    DrawHandFigure(0, 1, 0, 0, *MakeFigure({67, 0, 0, 20, 0, 0, 20, 127, 64, 1, 1}), surface);
    ASSERT_EQ(surface.ops, Ops{"polygon 64"});
    const auto& v = surface.polygons[0];
    EXPECT_EQ(v[0], (Point16{0, 0}));
    EXPECT_EQ(v[1], (Point16{20, 0}));
    // The last point fills the free places: index 2 holds the point itself and 3 to 63 its copies.
    EXPECT_TRUE(std::all_of(v.begin() + 2, v.end(), [](Point16 p) { return p == Point16{0, 20}; }));
}

TEST(HandFigure, PolygonRunStopsAtSixtyFourPoints)
{
    // Points (k mod 50, k): every X byte is below 64, so only the limit ends the run.
    const auto withPoints = [](int count, std::initializer_list<int> after) {
        auto figure = MakeFigure({67});
        // Byte 0 is the polygon command, so 64 points fill bytes 1 to 128 and the next command is
        // read from byte 129.
        int at = 1;
        for (int k = 0; k < count; ++k) {
            (*figure)[at++] = static_cast<int8_t>(k % 50);
            (*figure)[at++] = static_cast<int8_t>(k);
        }
        for (int b : after)
            (*figure)[at++] = static_cast<int8_t>(b);
        return figure;
    };
    const auto expectFirst64 = [](const std::vector<Point16>& v) {
        // A failure here leaves the lambda, not the whole test; it keeps the loop below from
        // indexing past a shorter vector.
        ASSERT_EQ(v.size(), 64u);
        for (int k = 0; k < 64; ++k)
            EXPECT_EQ(v[k], (Point16{int16_t(k % 50), int16_t(k)})) << k;
    };

    {
        SCOPED_TRACE("70 points: the 65th X byte is no command");
        RecordingSurface surface;
        DrawHandFigure(0, 1, 0, 0, *withPoints(70, {64, 1, 1}), surface);
        // The 65th X byte is 64 % 50 = 14, which is no command, so the figure ends there and the
        // move after the points is not reached.
        EXPECT_EQ(surface.ops, Ops{"polygon 64"});
        expectFirst64(surface.polygons.at(0));
    }
    {
        SCOPED_TRACE("64 points then a command");
        RecordingSurface surface;
        DrawHandFigure(0, 1, 0, 0, *withPoints(64, {65, 1, 1, 127}), surface);
        EXPECT_EQ(surface.ops, (Ops{"polygon 64", "line 1,1"}));
        expectFirst64(surface.polygons.at(0));
    }
}

TEST(HandFigure, NothingIsReadPastTheLastByte)
{
    struct Tail {
        const char* name;
        int at;  // index of the command; bytes before it are solid-brush commands
        std::initializer_list<int> bytes;
        Ops expected;
    };
    // The last index is 1023, so a command has to start early enough for its operands: a move with
    // two at 1021, a circle with three at 1020, a colour with eight at 1015. One byte later it
    // draws nothing. A polyline is checked point by point, so at 1020 its first point is still
    // drawn, though the second would need byte 1024.
    const std::initializer_list<Tail> tails = {
        {"move in 1022", 1022, {64, 5}, {}},
        {"move in 1021 fits", 1021, {64, 5, 5}, {"move 5,5"}},
        {"line in 1022", 1022, {65, 5}, {}},
        {"polyline with no room for its first point", 1022, {66, 5}, {}},
        {"polyline with no room for a second point", 1021, {66, 1, 1}, {"move 1,1"}},
        {"polyline whose second point would end past", 1020, {66, 1, 1, 2}, {"move 1,1"}},
        {"polyline ending on the last byte", 1019, {66, 1, 1, 2, 2}, {"move 1,1", "line 2,2"}},
        {"polygon in 1023", 1023, {67}, {}},
        {"polygon with half a point", 1022, {67, 1}, {}},
        {"polygon with one point on the last bytes", 1021, {67, 1, 1}, {"polygon 64"}},
        {"circle short of its radius", 1021, {68, 1, 1}, {}},
        {"circle on the last bytes", 1020, {68, 1, 1, 1}, {"ellipse 0,0 2,2"}},
        {"pen width in 1023", 1023, {80}, {}},
        {"colour in the last eight bytes", 1016, {81, 0, 0, 0, 0, 0, 0, 15}, {}},
        {"brush colour in the last eight bytes", 1016, {82, 0, 0, 0, 0, 0, 0, 15}, {}},
        {"colour on the last bytes", 1015, {81, 0, 0, 0, 0, 0, 0, 15, 15}, {"pen colour 000000FF"}},
        {"hollow brush in 1023", 1023, {83}, {"hollow"}},
    };
    for (const Tail& tail : tails) {
        SCOPED_TRACE(tail.name);
        auto figure = MakeFigure(tail.bytes, tail.at);
        // Fills the way to the command under test with commands that take no operands, so reading
        // arrives at exactly that index.
        std::fill(figure->begin(), figure->begin() + tail.at, int8_t{84});
        Ops ops = Record(*figure);
        // One "solid" per filler byte proves that the whole way was read; they are then removed to
        // leave the calls of the tail.
        EXPECT_EQ(std::count(ops.begin(), ops.end(), "solid"), tail.at);
        std::erase(ops, "solid");
        EXPECT_EQ(ops, tail.expected);
    }
}

// The brush rules live in the canvas, so these run against the real one.
TEST(HandFigureOnCanvas, BrushCommands)
{
    constexpr ColourValue kRed = 0x000000FF;
    struct BrushRow {
        const char* name;
        std::initializer_list<int> bytes;
        ColourValue colour;
        BrushStyle style;
    };
    // Hollow also resets the colour to white, and a later solid does not bring the old one back.
    // Setting a colour makes the brush solid again.
    const std::initializer_list<BrushRow> rows = {
        {"hollow then solid is solid white", {83, 84, 127}, kWhite, BrushStyle::Solid},
        {"hollow then a colour is solid in that colour",
         {83, 82, 0, 0, 15, 15, 0, 0, 0, 0, 127}, 0x00FF0000, BrushStyle::Solid},
        {"solid keeps the colour", {84, 127}, kRed, BrushStyle::Solid},
        {"hollow is white", {83, 127}, kWhite, BrushStyle::Hollow},
    };
    for (const BrushRow& row : rows) {
        SCOPED_TRACE(row.name);
        Bitmap bitmap(QImage(8, 8, QImage::Format_RGB32));
        Canvas canvas(bitmap);
        // Starts from red so that a kept colour can be told from the white that hollow sets.
        canvas.setBrushColour(kRed);
        DrawHandFigure(0, 1, 0, 0, *MakeFigure(row.bytes), canvas);
        EXPECT_EQ(Hex(canvas.state().brushColour), Hex(row.colour));
        EXPECT_EQ(canvas.state().brushStyle, row.style);
    }
}

TEST(HandFigureOnCanvas, EndCodeFirstLeavesPixelsAndState)
{
    QImage grey(16, 16, QImage::Format_RGB32);
    grey.fill(Qt::gray);
    Bitmap bitmap(grey);
    Canvas canvas(bitmap);
    canvas.setPenColour(0x000000FF);
    canvas.setPenWidth(4);
    canvas.setBrushStyle(BrushStyle::Hollow);
    canvas.moveTo({3, 5});
    const DrawingState before = canvas.state();

    // The move and the circle behind the end code would change the position and the pixels if they
    // were read.
    DrawHandFigure(0, 1, 8, 8, *MakeFigure({127, 64, 1, 1, 68, 0, 0, 4}), canvas);

    const DrawingState& after = canvas.state();
    EXPECT_EQ(after.penColour, before.penColour);
    EXPECT_EQ(after.penWidth, before.penWidth);
    EXPECT_EQ(after.brushColour, before.brushColour);
    EXPECT_EQ(after.brushStyle, before.brushStyle);
    EXPECT_EQ(Pt({after.x, after.y}), "3,5");
    EXPECT_EQ(bitmap.image(), grey);
}

}  // namespace
}  // namespace kuvelo
