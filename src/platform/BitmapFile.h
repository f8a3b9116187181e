#pragma once

#include <QImage>
#include <cstdint>
#include <string>

#include "platform/Bitmap.h"

namespace kuvelo {

// The largest picture a bitmap file may claim: the 128 MiB of 32-bit pixels
// that Qt's image reader allows by default (room for 7680×4320), so a hostile
// header cannot make us allocate more.
inline constexpr int64_t kMaxBitmapBytes = int64_t{128} * 1024 * 1024;
inline constexpr int64_t kMaxBitmapPixels = kMaxBitmapBytes / 4;

// Reads a Windows bitmap file: 1, 4, 8, 16 (555 or bit fields), 24 and 32 bits
// per pixel, RLE8 and RLE4, OS/2 1.x, Windows 3 and V2 to V5 headers,
// bottom-up or top-down. Pixels an RLE stream skips take palette colour 0.
// Raises "ファイル %s は開けません" with the path when the file cannot be opened,
// "ビットマップイメージが不正です" when it is no valid bitmap, claims more than
// kMaxBitmapPixels, or holds less pixel data than its header claims.
Bitmap LoadBitmapFile(const std::string& path);

// The same over a file's bytes.
Bitmap DecodeBitmap(const uchar* data, size_t size);

// Writes the image as a 24-bit Windows bitmap (bottom-up, rows padded to four
// bytes), through a temporary file in the same directory renamed over the
// target. Raises "%s に書き込めません" with the path when the file cannot be
// written or the image is null or too large for the format; the old file then
// stays as it was.
void SaveBitmapFile(const QImage& image, const std::string& path);

}  // namespace kuvelo
