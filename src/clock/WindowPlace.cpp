/*
 * Chooses the monitor area for a window and moves the window into it by the shortest way, using
 * overlap first and the distance between centres when no area overlaps.
 */
#include "clock/WindowPlace.h"

#include <algorithm>
#include <cstdint>

namespace kuvelo {

namespace {

// The product is taken in 64 bits, so large areas do not overflow int.
int64_t Overlap(const QRect& a, const QRect& b)
{
    const QRect common = a & b;
    return common.isEmpty() ? 0 : int64_t{common.width()} * common.height();
}

int64_t DistanceSquared(QPoint a, QPoint b)
{
    const int64_t dx = a.x() - b.x();
    const int64_t dy = a.y() - b.y();
    return dx * dx + dy * dy;
}


}  // namespace

// Equal candidates keep the earlier area. In an area from x 0, 1920 wide, a 300 wide window wanted
// at 1800 is moved to 1620.
QPoint KeepInside(QPoint wanted, QSize size, const std::vector<QRect>& areas)
{
    if (areas.empty())
        return wanted;
    const QRect window(wanted, size);
    const QRect* best = &areas.front();
    for (const QRect& area : areas) {
        const int64_t overlap = Overlap(area, window);
        const int64_t bestOverlap = Overlap(*best, window);
        if (overlap > bestOverlap ||
            (overlap == 0 && bestOverlap == 0 &&
             DistanceSquared(area.center(), window.center()) < DistanceSquared(best->center(), window.center())))
            best = &area;
    }
    // The right and bottom limits first, so the top-left corner wins when the
    // window is larger than the area.
    const int x = std::max(best->left(), std::min(wanted.x(), best->right() + 1 - size.width()));
    const int y = std::max(best->top(), std::min(wanted.y(), best->bottom() + 1 - size.height()));
    return {x, y};
}

}  // namespace kuvelo
