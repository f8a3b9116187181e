#pragma once

#include <QPainter>
#include <cstdint>
#include <span>

#include "platform/Bitmap.h"

namespace kuvelo {

struct Point16 {
    int16_t x;
    int16_t y;
    friend bool operator==(Point16, Point16) = default;
};

// The drawing operations a hand figure needs. Canvas is the one that paints;
// the interface lets the figure interpreter be watched point by point.
class Surface {
public:
    virtual ~Surface() = default;

    virtual void moveTo(Point16 p) = 0;
    virtual void lineTo(Point16 p) = 0;  // the end becomes the current position
    // Closed, outlined with the pen and filled odd-even with the brush; the
    // current position stays.
    virtual void polygon(std::span<const Point16> points) = 0;
    // Inscribed in the rectangle (corners in either order), right and bottom
    // exclusive; the current position stays.
    virtual void ellipse(int16_t left, int16_t top, int16_t right, int16_t bottom) = 0;

    virtual void setPenWidth(int width) = 0;  // 0 draws one pixel wide, like 1
    virtual void setPenColour(ColourValue colour) = 0;
    // Setting a colour makes a hollow brush solid.
    virtual void setBrushColour(ColourValue colour) = 0;
    // Making the brush hollow also makes its colour white; making it solid
    // keeps the colour.
    virtual void setBrushStyle(BrushStyle style) = 0;
};

// How a Canvas paints. The defaults draw pixel for pixel as the classic
// surface does: no antialiasing, pen widths as given.
struct CanvasOptions {
    // Lines, polygons and ellipses antialiased on the same geometry: the
    // outlines run through the same pixel centres, with shades at their edges.
    bool smooth = false;
    // Pen widths are multiplied by this (a picture drawn at a larger scale);
    // a one-pixel pen becomes this wide.
    double penScale = 1.0;
};

// The drawing surface of a Bitmap. The state it reads and changes lives in
// the bitmap, so it carries over from one Canvas on the same bitmap to the
// next. The pen is solid and paints by plain copy.
// The constructor raises Error "ビットマップを持っている時のみイメージの変更が可能です"
// when the bitmap holds no picture. The bitmap must outlive the Canvas, and its
// pixels are complete once the Canvas is gone.
class Canvas final : public Surface {
public:
    explicit Canvas(Bitmap& bitmap, CanvasOptions options = {});
    ~Canvas() override;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void moveTo(Point16 p) override;
    void lineTo(Point16 p) override;
    void polygon(std::span<const Point16> points) override;
    void ellipse(int16_t left, int16_t top, int16_t right, int16_t bottom) override;

    void setPenWidth(int width) override;
    void setPenColour(ColourValue colour) override;
    void setBrushColour(ColourValue colour) override;
    void setBrushStyle(BrushStyle style) override;

    DrawingState& state() { return bitmap_.state(); }

    // The pixels drawn on so far, pen width and antialiasing margin included,
    // clipped to the picture; empty when nothing was drawn.
    QRect drawnBounds() const { return drawn_ ? QRect(QPoint(left_, top_), QPoint(right_, bottom_)) : QRect(); }

private:
    QPen penInUse();
    void applyPen();
    void applyBrush();
    // A shape's corners, both inclusive, and how far the pen reaches beyond
    // them. Called for every primitive, so kept to a few integer comparisons.
    void noteDrawn(int left, int top, int right, int bottom, int margin);

    Bitmap& bitmap_;
    CanvasOptions options_;
    QPainter painter_;
    int width_, height_;  // the picture's, kept: QImage asks out of line
    // How far the pen in use reaches beyond a line's two ends, and beyond the
    // joined outline of a polygon or an ellipse (drawn as short curves).
    int endsMargin_ = 0, joinedMargin_ = 0;
    bool drawn_ = false;
    int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

}  // namespace kuvelo
