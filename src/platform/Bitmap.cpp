/*
 * Settles every wrapped image on one pixel layout.
 */
#include "platform/Bitmap.h"

namespace kuvelo {

// An image already in Format_RGB32 is moved in, without converting pixels.
Bitmap::Bitmap(QImage image)
    : image_(image.format() == QImage::Format_RGB32
                 ? std::move(image)
                 : image.convertToFormat(QImage::Format_RGB32))
{
}

}  // namespace kuvelo
