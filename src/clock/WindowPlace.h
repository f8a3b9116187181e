#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

namespace kuvelo {

// Where a window of the given size that wants to stand at `wanted` (its
// top-left corner) is placed so it lies inside the visible area: on the area
// (a monitor's available part) that holds most of it, or the nearest one when
// it lies on none, moved in just far enough; its top-left corner stays in
// view when it is larger than the area. No areas: wanted as it is.
QPoint KeepInside(QPoint wanted, QSize size, const std::vector<QRect>& areas);

}  // namespace kuvelo
