#include "platform/Canvas.h"

#include <QPolygon>
#include <QRect>
#include <string>
#include <utility>
#include <vector>

#include "platform/Error.h"

namespace kuvelo {

Canvas::Canvas(Bitmap& bitmap) : bitmap_(bitmap)
{
    if (bitmap_.isNull())
        throw Error(std::string(msg::kNotABitmap));
    painter_.begin(&bitmap_.image());
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    applyPen();
    applyBrush();
}

Canvas::~Canvas() = default;  // QPainter ends itself

void Canvas::moveTo(Point16 p)
{
    state().x = p.x;
    state().y = p.y;
}

void Canvas::lineTo(Point16 p)
{
    painter_.drawLine(state().x, state().y, p.x, p.y);
    moveTo(p);
}

void Canvas::polygon(std::span<const Point16> points)
{
    QPolygon outline;
    outline.reserve(static_cast<qsizetype>(points.size()));
    for (Point16 p : points)
        outline << QPoint(p.x, p.y);
    painter_.drawPolygon(outline, Qt::OddEvenFill);
}

void Canvas::ellipse(int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    int l = left, t = top, r = right, b = bottom;
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
    if (r == l || b == t)
        return;  // an empty rectangle holds no ellipse
    // Qt's outline covers x..x+w inclusive; right and bottom are exclusive here.
    painter_.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
}

void Canvas::setPenWidth(int width)
{
    state().penWidth = width;
    applyPen();
}

void Canvas::setPenColour(ColourValue colour)
{
    state().penColour = colour;
    applyPen();
}

void Canvas::setBrushColour(ColourValue colour)
{
    state().brushColour = colour;
    state().brushStyle = BrushStyle::Solid;
    applyBrush();
}

void Canvas::setBrushStyle(BrushStyle style)
{
    state().brushStyle = style;
    if (style == BrushStyle::Hollow)
        state().brushColour = kWhite;
    applyBrush();
}

void Canvas::applyPen()
{
    const int width = state().penWidth;
    if (width <= 1) {
        // One pixel wide; a line leaves out its last pixel, as the polylines of
        // hand figures expect (the next segment starts there).
        painter_.setPen(QPen(ResolveColour(state().penColour), 0, Qt::SolidLine,
                             Qt::FlatCap, Qt::MiterJoin));
        return;
    }
    painter_.setPen(QPen(ResolveColour(state().penColour), width, Qt::SolidLine,
                         Qt::RoundCap, Qt::RoundJoin));
}

void Canvas::applyBrush()
{
    if (state().brushStyle == BrushStyle::Hollow)
        painter_.setBrush(Qt::NoBrush);
    else
        painter_.setBrush(ResolveColour(state().brushColour));
}

}  // namespace kuvelo
