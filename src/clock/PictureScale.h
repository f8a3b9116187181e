#pragma once

#include <QImage>
#include <QSize>

namespace kuvelo {

// The picture at size, filtered as a photo editor resizes it: a separable
// Lanczos-3 window, widened by the reduction when shrinking so that every
// source pixel counts (area averaging would let fine patterns through as
// moiré; the painter's bilinear sampling skips pixels altogether). Works on
// the stored sRGB values, as the desktops and ImageMagick's -resize do. An
// opaque picture gives an RGB32 one; a picture with transparency is
// filtered premultiplied and gives ARGB32_Premultiplied. The picture itself
// at its own size; null for a null picture or an empty size.
QImage ResampledPicture(const QImage& picture, QSize size);

}  // namespace kuvelo
