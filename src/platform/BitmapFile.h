#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <string>

#include "platform/Bitmap.h"

namespace kuvelo {

// The most pixels a picture may claim: 2^28, the desktop of eight 8K monitors
// side by side (8 × 7680 × 4320 = 265 million), larger than any screen Kuvelo
// can show and as large as the clock picture it writes (kMaxClockFileBytes);
// no side may pass the 32767 pixels of the drawing's coordinates. A picture
// must also fit the memory the process may still take.
inline constexpr int64_t kMaxBitmapPixels = int64_t{1} << 28;
inline constexpr int64_t kMaxBitmapSide = 32767;

// Raises "ビットマップイメージが大きすぎます (%s)" with the size when a picture of
// width × height pixels is more than kMaxBitmapPixels or wider or higher than
// kMaxBitmapSide, or when it and its copies would not fit the memory the
// process may still take: the system's available memory, the address space
// left under its RLIMIT_AS, and what its cgroup's memory.max leaves.
void CheckBitmapFits(int64_t width, int64_t height);

// The most bytes a bitmap file can need, from its first bytes (its headers):
// what its header declares the pixels take, as plain rows or as RLE. Raises
// as LoadBitmapFile does when the header is no bitmap's or too large.
int64_t DeclaredBitmapFileBytes(const uchar* head, size_t size);

// Reads a Windows bitmap file: 1, 4, 8, 16 (555 or bit fields), 24 and 32 bits
// per pixel, RLE8 and RLE4, OS/2 1.x, Windows 3 and V2 to V5 headers,
// bottom-up or top-down. Pixels an RLE stream skips take palette colour 0.
// Raises "ファイル %s は開けません" with the path when the file cannot be opened,
// "ビットマップイメージが不正です" when it is no valid bitmap or holds less pixel
// data than its header claims, and the error of CheckBitmapFits when it is
// too large. Only a regular file is opened, and only as much of it is read as
// its header declares.
Bitmap LoadBitmapFile(const std::string& path);

// The same over a file's bytes.
Bitmap DecodeBitmap(const uchar* data, size_t size);

// Writes the image as a 24-bit Windows bitmap (bottom-up, rows padded to four
// bytes), through a temporary file in the same directory renamed over the
// target. Raises "%s に書き込めません" with the path when the file cannot be
// written or the image is null or too large for the format; the old file then
// stays as it was.
void SaveBitmapFile(const QImage& image, const std::string& path);

// The pieces of the file SaveBitmapFile writes, for writers that keep it.
inline constexpr uint32_t kBitmapHeadersSize = 14 + 40;
// Bytes of one 24-bit row: whole 32-bit words.
constexpr uint64_t BitmapRowBytes(int width) { return (uint64_t(width) * 3 + 3) & ~uint64_t{3}; }
// Whether a width × height picture fits the format (its size in 32 bits).
bool FitsBitmapFile(int width, int height);
// The file and info headers of a 24-bit bottom-up bitmap of that size.
std::array<uchar, kBitmapHeadersSize> BitmapFileHeaders(int width, int height);
// count pixels as the file's blue, green, red bytes.
void PackBitmapRow(const QRgb* from, int count, uchar* to);

}  // namespace kuvelo
