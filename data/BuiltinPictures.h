#pragma once

#include <QImage>

namespace kuvelo {

// The clock picture used while no theme picture is loaded: 128 × 128, Format_RGB32,
// an alarm clock without hands on white. Its dial is centred on pixel (64, 64), the
// default pivot, inside a small black ring, and is large enough for the default hands.
QImage BuiltinClockPicture();

// The About box's picture: 160 × 160, Format_Indexed8 with at most 256 colours; the
// alarm clock with its hands.
QImage AboutPicture();

// The program's icon at size × size pixels, Format_ARGB32: a clock face whose
// corner curls away from a brick wall, transparent at its rounded corners.
// At 32 × 32, the window's own size, it is drawn in colours of the classic
// 16-colour palette, each pixel opaque or clear.
QImage ProgramIconImage(int size);

}  // namespace kuvelo
