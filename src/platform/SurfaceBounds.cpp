/*
 * Collects the region that drawing may touch while passing each call on to the target surface.
 * Shapes become rectangles with ordered corners, which add widens by the pen width in force at
 * that call and joins to the region. A moveTo records nothing but sets where the next lineTo
 * starts.
 */
#include "platform/SurfaceBounds.h"

#include <algorithm>

namespace kuvelo {

void SurfaceBounds::moveTo(Point16 p)
{
    position_ = p;
    target_.moveTo(p);
}

void SurfaceBounds::lineTo(Point16 p)
{
    add(std::min(position_.x, p.x), std::min(position_.y, p.y),
        std::max(position_.x, p.x), std::max(position_.y, p.y));
    position_ = p;
    target_.lineTo(p);
}

void SurfaceBounds::polygon(std::span<const Point16> points)
{
    // An empty range has no smallest or largest point to dereference.
    if (!points.empty()) {
        const auto [minX, maxX] = std::minmax_element(points.begin(), points.end(),
                                                      [](Point16 a, Point16 b) { return a.x < b.x; });
        const auto [minY, maxY] = std::minmax_element(points.begin(), points.end(),
                                                      [](Point16 a, Point16 b) { return a.y < b.y; });
        add(minX->x, minY->y, maxX->x, maxY->y);
    }
    target_.polygon(points);
}

void SurfaceBounds::ellipse(int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    add(std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom));
    target_.ellipse(left, top, right, bottom);
}

void SurfaceBounds::setPenWidth(int width)
{
    penWidth_ = width;
    target_.setPenWidth(width);
}

void SurfaceBounds::add(int left, int top, int right, int bottom)
{
    // Corners are pixel positions, both inclusive; a wide pen reaches half its
    // width beyond them.
    const int grow = std::max(penWidth_, 1) / 2 + 1 + kMargin;
    // At pen width 1 grow is 0 + 1 + 3 = 4, so a line from (10, 10) to (20, 10) records x 6 to 24
    // and y 6 to 14.
    touched_ += QRect(QPoint(left - grow, top - grow), QPoint(right + grow, bottom + grow));
}

}  // namespace kuvelo
