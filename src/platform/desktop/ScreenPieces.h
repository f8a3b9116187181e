#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

#include <string>
#include <utility>
#include <vector>

#include "platform/Desktop.h"

namespace kuvelo {

// The clock's pixels: those the tick handed over, or else read from its file.
QImage ClockPixels(const ClockPicture& clock);

// The picture of each screen for a desktop that shows one picture per screen
// at its own size (screens in the desktop's own coordinates): with a
// whole-screen picture the screen's part of it (the picture's top-left is the
// screens' bounding box's), otherwise the clock centred and cut at the edges
// where it is larger than the screen. A null image where the screen can show
// the clock bitmap as it is (a whole-screen picture of this one screen too).
std::vector<QImage> ScreenPieces(const ClockPicture& clock, const QImage& pixels, const std::vector<QRect>& screens);

// The clock centred on a field of the given size and colour, cut at the edges.
QImage CentredOn(const QImage& clock, QSize size, QRgb field);

// One picture file per screen beside the clock bitmap ("Kuvelo-1.bmp", ...),
// each shown under its alternating names as the bitmap itself is.
class ScreenFiles {
public:
    // Writes each piece and links it under its next alternating name; a
    // null piece is the clock bitmap itself, under its own. Returns the name
    // to show for each piece (the bitmap's own where a piece cannot be written).
    std::vector<std::string> prepare(const std::string& bitmapFile, const std::vector<QImage>& pieces);
    // Once the desktop shows the names prepare gave, removes those shown before.
    void finish();
    // Removes every file and name made.
    void remove();
    bool installed() const { return !shown_.empty(); }

private:
    std::vector<std::string> written_;                         // the pieces' files
    std::vector<std::pair<std::string, std::string>> shown_;   // each file and its name shown
    std::vector<std::pair<std::string, std::string>> pending_;  // by prepare, until finish
};

// "dir/Kuvelo-N.bmp" for the screen at index (N = index + 1) beside bitmapFile.
std::string ScreenFile(const std::string& bitmapFile, std::size_t index);

}  // namespace kuvelo
