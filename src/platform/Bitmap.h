#pragma once

#include <QImage>
#include <cstdint>
#include <string>

#include "platform/Colour.h"

namespace kuvelo {

enum class BrushStyle { Solid, Hollow };

// The drawing state that belongs to a picture's surface and outlives any
// single drawing on it.
struct DrawingState {
    ColourValue penColour = kBlack;
    int penWidth = 1;
    ColourValue brushColour = kWhite;
    BrushStyle brushStyle = BrushStyle::Solid;
    int16_t x = 0;  // current position
    int16_t y = 0;
};

// A picture with a drawing surface: pixels (Format_RGB32) and their drawing state.
class Bitmap {
public:
    Bitmap() = default;
    // Takes the image's pixels as Format_RGB32; a null image gives a null bitmap.
    explicit Bitmap(QImage image);

    // A new bitmap with the same pixels, in the initial drawing state. Drawing
    // on either never shows in the other (QImage detaches, even mid-painting).
    Bitmap copy() const { return Bitmap(image_); }

    bool isNull() const { return image_.isNull(); }
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    QSize size() const { return image_.size(); }

    const QImage& image() const { return image_; }
    QImage& image() { return image_; }
    DrawingState& state() { return state_; }
    const DrawingState& state() const { return state_; }

private:
    QImage image_;
    DrawingState state_;
};

}  // namespace kuvelo
