#pragma once

#include <QImage>
#include <QRgb>
#include <string>

#include "platform/Bitmap.h"

namespace kuvelo {

// A theme picture as read from its file.
struct LoadedPicture {
    Bitmap bitmap;   // its pixels, transparency flattened onto black
    QImage layer;    // with its transparency (premultiplied ARGB); null when it has none
};

// The file types a theme picture may be, for the picture dialog's filter.
inline constexpr const char* kPictureFilePatterns = "*.bmp *.png *.jpg *.jpeg *.gif *.webp *.tif *.tiff";

// Reads a theme picture: a Windows bitmap as LoadBitmapFile does, any other
// picture (PNG, JPEG, GIF's first frame, WebP, TIFF) through Qt's image
// readers, told apart by their bytes, not their name. Raises as
// LoadBitmapFile does: "ファイル %s は開けません" when it cannot be opened,
// "ビットマップイメージが不正です" when no reader takes it, the error of
// CheckBitmapFits from the size it declares, before any pixels are decoded.
LoadedPicture LoadPictureFile(const std::string& path);

// The user's wallpaper picture for the clock over it, in any format Qt
// reads, its declared size checked as a theme picture's; null when it cannot
// be read. Never raises: the clock then shows on the user's colour.
QImage ReadWallpaperPicture(const std::string& path);

// The picture with its transparency on a background colour, opaque.
QImage FlattenPicture(const QImage& layer, QRgb background);

}  // namespace kuvelo
