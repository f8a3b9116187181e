// The cost of interpreting a figure: DrawHandFigure on a Canvas against the
// same primitives drawn with QPainter directly, with every point, pen and
// brush worked out beforehand.
#include <QPainter>
#include <benchmark/benchmark.h>

#include <functional>
#include <numbers>
#include <variant>
#include <vector>

#include "Figures.h"
#include "clock/HandFigure.h"
#include "platform/Canvas.h"

using namespace kuvelo;

namespace {

// Counted clockwise from three o'clock with y pointing down: eight minutes past is 48 degrees from
// twelve, and 48 - 90 + 360 = 318 degrees, which is 53 steps of 6.
constexpr double kAngle = 53 * std::numbers::pi / 30;  // the minute hand at 10:08

struct Line { QLine line; };
struct Polygon { QPolygon points; };
struct Ellipse { QRect rect; };
using Primitive = std::variant<QPen, QBrush, Line, Polygon, Ellipse>;

// Takes down what the interpreter asks of the surface, turned into QPainter
// calls with the same pens, brushes and geometry the Canvas uses.
class RecordingSurface final : public Surface {
public:
    // Pen and brush changes share one list with the shapes, because each shape is drawn with
    // whatever pen and brush were set last before it.
    std::vector<Primitive> primitives;

    void moveTo(Point16 p) override { state_.x = p.x, state_.y = p.y; }
    void lineTo(Point16 p) override
    {
        // Recorded before the move, since moveTo overwrites the start point this line needs.
        primitives.emplace_back(Line{QLine(state_.x, state_.y, p.x, p.y)});
        moveTo(p);
    }
    void polygon(std::span<const Point16> points) override
    {
        QPolygon outline;
        for (Point16 p : points)
            outline << QPoint(p.x, p.y);
        primitives.emplace_back(Polygon{outline});
    }
    // The corners may come in either order, and a box with no width or no height records nothing.
    // Right and bottom are exclusive: QPainter's thin outline covers one pixel more than the
    // rectangle's width, so left 10 and right 18 give width 7 and cover pixels 10 to 17.
    void ellipse(int16_t left, int16_t top, int16_t right, int16_t bottom) override
    {
        const int l = std::min(left, right), r = std::max(left, right);
        const int t = std::min(top, bottom), b = std::max(top, bottom);
        if (r != l && b != t)
            primitives.emplace_back(Ellipse{QRect(l, t, r - l - 1, b - t - 1)});
    }
    // A QPen carries both width and colour, so changing either one records a whole new pen.
    void setPenWidth(int width) override { state_.penWidth = width, pen(); }
    void setPenColour(ColourValue colour) override { state_.penColour = colour, pen(); }
    void setBrushColour(ColourValue colour) override
    {
        // Choosing a colour also ends a hollow brush.
        state_.brushColour = colour;
        state_.brushStyle = BrushStyle::Solid;
        brush();
    }
    void setBrushStyle(BrushStyle style) override
    {
        state_.brushStyle = style;
        // Hollow forgets the colour, so a later switch to solid without a new colour fills white.
        if (style == BrushStyle::Hollow)
            state_.brushColour = kWhite;
        brush();
    }

private:
    void pen()
    {
        // Widths up to 1 become Qt's cosmetic pen of width 0, one pixel wide with flat caps; wider
        // pens get round caps and joins.
        const QColor c = ResolveColour(state_.penColour);
        primitives.emplace_back(state_.penWidth <= 1 ? QPen(c, 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin)
                                                     : QPen(c, state_.penWidth, Qt::SolidLine, Qt::RoundCap,
                                                            Qt::RoundJoin));
    }
    void brush()
    {
        primitives.emplace_back(state_.brushStyle == BrushStyle::Hollow ? QBrush(Qt::NoBrush)
                                                                        : QBrush(ResolveColour(state_.brushColour)));
    }
    DrawingState state_;
};

void Draw(QPainter& painter, const Primitive& primitive)
{
    std::visit(
        [&](const auto& p) {
            using T = std::decay_t<decltype(p)>;
            // The type is settled at compile time for each alternative; the last branch takes what
            // remains, now Ellipse.
            if constexpr (std::is_same_v<T, QPen>)
                painter.setPen(p);
            else if constexpr (std::is_same_v<T, QBrush>)
                painter.setBrush(p);
            else if constexpr (std::is_same_v<T, Line>)
                painter.drawLine(p.line);
            else if constexpr (std::is_same_v<T, Polygon>)
                painter.drawPolygon(p.points, Qt::OddEvenFill);
            else
                painter.drawEllipse(p.rect);
        },
        primitive);
}

// The figure is held as a function, so it is built when its benchmark runs and not when the case
// is registered.
struct Case {
    HandFigure (*figure)();
    int pictureSize;
    double scale;
};

QImage Picture(int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::lightGray);
    return image;
}

void BM_Interpreter(benchmark::State& state, Case c)
{
    const HandFigure figure = c.figure();
    const int16_t pivot = static_cast<int16_t>(c.pictureSize / 2);
    Bitmap bitmap(Picture(c.pictureSize));
    for (auto _ : state) {
        // Drops the pen, brush and position left by the previous pass, so each pass starts alike.
        bitmap.state() = DrawingState{};
        // Made inside the loop, as the QPainter is in the direct version, so both timings include
        // the set-up.
        Canvas canvas(bitmap);
        DrawHandFigure(kAngle, c.scale, pivot, pivot, figure, canvas);
    }
}

void BM_DirectPainter(benchmark::State& state, Case c)
{
    RecordingSurface recorder;
    const int16_t pivot = static_cast<int16_t>(c.pictureSize / 2);
    // The interpreter runs once here, before the timing; the loop only replays its result.
    DrawHandFigure(kAngle, c.scale, pivot, pivot, c.figure(), recorder);
    QImage image = Picture(c.pictureSize);
    // The recorder notes changes only, so a figure that sets no pen or brush, such as the one of
    // circles alone, relies on these. QPainter's own default brush would leave the circles
    // unfilled.
    const QPen initialPen(Qt::black, 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    const QBrush initialBrush(Qt::white);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setPen(initialPen);
        painter.setBrush(initialBrush);
        for (const Primitive& p : recorder.primitives)
            Draw(painter, p);
    }
}

// Registers both versions under one case name with the same arguments, so their results pair up.
#define KUVELO_FIGURE_CASE(name, figure, size, scale)                                                 \
    BENCHMARK_CAPTURE(BM_Interpreter, name, Case{figure, size, scale})->Unit(benchmark::kMicrosecond); \
    BENCHMARK_CAPTURE(BM_DirectPainter, name, Case{figure, size, scale})->Unit(benchmark::kMicrosecond)

KUVELO_FIGURE_CASE(dense_100, bench::DenseFigure, 128, 1.0);
// Picture and scale both grow five times: the commands stay the same while the area to fill grows
// about 25 times.
KUVELO_FIGURE_CASE(dense_500, bench::DenseFigure, 640, 5.0);
KUVELO_FIGURE_CASE(lines_100, bench::ManyLinesFigure, 128, 1.0);
KUVELO_FIGURE_CASE(circles_100, bench::ManyCirclesFigure, 128, 1.0);
KUVELO_FIGURE_CASE(pen_changes_100, bench::PenChangesFigure, 128, 1.0);

}  // namespace
