#pragma once

#include <QImage>
#include <span>

namespace kuvelo {

// One sample theme's picture: the file it is saved as and how it is drawn.
// Each is Format_RGB32, its dial centred on the pixel its theme names as pivot.
struct SamplePicture {
    const char* fileName;
    QImage (*draw)();
};

std::span<const SamplePicture> SamplePictures();

}  // namespace kuvelo
