#include "platform/Canvas.h"

#include <QPolygon>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/Error.h"

namespace kuvelo {

namespace {

// Pixels a wide pen's round ends and joins paint beyond half its width when
// they are rasterised on the pixel grid.
constexpr int kRasterMargin = 1;
// Antialiased shades reach one pixel further still.
constexpr int kSmoothMargin = 1;
// A centre on the pixel grid: the smooth outlines pass through the same pixel
// centres the plain ones paint.
constexpr qreal kPixelCentre = 0.5;

}  // namespace

Canvas::Canvas(Bitmap& bitmap, CanvasOptions options)
    : bitmap_(bitmap), options_(options), width_(bitmap.image().width()), height_(bitmap.image().height())
{
    if (bitmap_.isNull())
        throw Error(std::string(msg::kNotABitmap));
    painter_.begin(&bitmap_.image());
    painter_.setRenderHint(QPainter::Antialiasing, options_.smooth);
    if (options_.smooth) {
        // The pens are opaque, so blending only mixes the edge shades.
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter_.translate(kPixelCentre, kPixelCentre);
    } else {
        painter_.setCompositionMode(QPainter::CompositionMode_Source);
    }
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
    noteDrawn(std::min<int>(state().x, p.x), std::min<int>(state().y, p.y), std::max<int>(state().x, p.x),
              std::max<int>(state().y, p.y), endsMargin_);
    moveTo(p);
}

void Canvas::polygon(std::span<const Point16> points)
{
    if (points.empty())
        return;
    QPolygon outline;
    outline.reserve(static_cast<qsizetype>(points.size()));
    for (Point16 p : points)
        outline << QPoint(p.x, p.y);
    painter_.drawPolygon(outline, Qt::OddEvenFill);
    const QRect box = outline.boundingRect();
    noteDrawn(box.left(), box.top(), box.right(), box.bottom(), joinedMargin_);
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
    const QRect box(l, t, r - l - 1, b - t - 1);
    painter_.drawEllipse(box);
    noteDrawn(l, t, r - 1, b - 1, joinedMargin_);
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

void Canvas::noteDrawn(int left, int top, int right, int bottom, int margin)
{
    left = std::max(left - margin, 0);
    top = std::max(top - margin, 0);
    right = std::min(right + margin, width_ - 1);
    bottom = std::min(bottom + margin, height_ - 1);
    if (left > right || top > bottom)
        return;
    if (!drawn_) {
        drawn_ = true;
        left_ = left, top_ = top, right_ = right, bottom_ = bottom;
        return;
    }
    left_ = std::min(left_, left), top_ = std::min(top_, top);
    right_ = std::max(right_, right), bottom_ = std::max(bottom_, bottom);
}

QPen Canvas::penInUse()
{
    const int width = state().penWidth;
    const QColor colour = ResolveColour(state().penColour);
    if (options_.penScale != 1.0 || (options_.smooth && width <= 1)) {
        // A scaled or smooth pen of one pixel keeps a flat end like the plain
        // one; wider pens are round.
        const bool thin = width <= 1;
        return QPen(colour, std::max(1, width) * options_.penScale, Qt::SolidLine, thin ? Qt::FlatCap : Qt::RoundCap,
                    thin ? Qt::MiterJoin : Qt::RoundJoin);
    }
    if (width <= 1) {
        // One pixel wide; a line leaves out its last pixel, as the polylines of
        // hand figures expect (the next segment starts there).
        return QPen(colour, 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    }
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Canvas::applyPen()
{
    const QPen pen = penInUse();
    painter_.setPen(pen);
    // Worked out here, not for every shape: how far this pen reaches beyond a
    // shape's corners. A mitred corner reaches out up to its limit in pen
    // widths, where the sides meet at a sharp angle; round ends and joins half
    // a width.
    const qreal width = std::max<qreal>(1, pen.widthF());
    const int extra = kRasterMargin + (options_.smooth ? kSmoothMargin : 0);
    endsMargin_ = static_cast<int>(std::ceil(width / 2)) + extra;
    const qreal joinedReach = pen.joinStyle() == Qt::MiterJoin ? width * pen.miterLimit() : width / 2;
    joinedMargin_ = static_cast<int>(std::ceil(joinedReach)) + extra;
}

void Canvas::applyBrush()
{
    if (state().brushStyle == BrushStyle::Hollow)
        painter_.setBrush(Qt::NoBrush);
    else
        painter_.setBrush(ResolveColour(state().brushColour));
}

}  // namespace kuvelo
