#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

#include <functional>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/desktop/AlternatingFile.h"

namespace kuvelo {

// The clock's pixels: those the tick handed over, or else read from its file.
QImage ClockPixels(const ClockPicture& clock);

// The picture of each screen for a desktop that shows one picture per screen
// at its own size (screens in the desktop's own coordinates): with a
// whole-screen picture the screen's part of it (the picture's top-left is the
// screens' bounding box's), otherwise the clock centred and cut at the edges
// where it is larger than the screen. A null image where the screen can show
// the clock bitmap as it is.
std::vector<QImage> ScreenPieces(const ClockPicture& clock, const QImage& pixels, const std::vector<QRect>& screens);

// The clock centred on a field of the given size and colour, cut at the edges.
QImage CentredOn(const QImage& clock, QSize size, QRgb field);

// One picture file per screen beside the clock bitmap ("Kuvelo-1.bmp", ...),
// each shown under its alternating names as the bitmap itself is.
class ScreenFiles {
public:
    // Writes each piece and hands show() the name to show it under; a piece
    // that cannot be written gets an empty name.
    void install(const std::string& bitmapFile, const std::vector<QImage>& pieces,
                 const std::function<void(std::size_t screen, const std::string& shownFile)>& show);
    // Removes every file install made.
    void remove();
    bool installed() const { return !files_.empty(); }

private:
    std::vector<std::string> files_;
    std::vector<AlternatingFile> shown_;
};

// "dir/Kuvelo-N.bmp" for the screen at index (N = index + 1) beside bitmapFile.
std::string ScreenFile(const std::string& bitmapFile, std::size_t index);

}  // namespace kuvelo
