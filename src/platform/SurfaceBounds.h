#pragma once

#include <QRegion>
#include <span>

#include "platform/Canvas.h"

namespace kuvelo {

// A Surface that hands every operation on to another one and records the
// rectangles its pixels may touch: each line, polygon and ellipse grown by half
// the pen width (round caps and joins) and a margin, so smooth edges stay
// inside too. It follows the pen width from `penWidth` on, the width the
// surface drawn on starts with.
class SurfaceBounds final : public Surface {
public:
    static constexpr int kMargin = 3;

    explicit SurfaceBounds(Surface& target, int penWidth = 1) : target_(target), penWidth_(penWidth) {}

    // Everything drawn so far; empty when nothing was.
    const QRegion& touched() const { return touched_; }

    void moveTo(Point16 p) override;
    void lineTo(Point16 p) override;
    void polygon(std::span<const Point16> points) override;
    void ellipse(int16_t left, int16_t top, int16_t right, int16_t bottom) override;

    void setPenWidth(int width) override;
    void setPenColour(ColourValue colour) override { target_.setPenColour(colour); }
    void setBrushColour(ColourValue colour) override { target_.setBrushColour(colour); }
    void setBrushStyle(BrushStyle style) override { target_.setBrushStyle(style); }

private:
    void add(int left, int top, int right, int bottom);

    Surface& target_;
    int penWidth_;
    Point16 position_{0, 0};
    QRegion touched_;
};

}  // namespace kuvelo
