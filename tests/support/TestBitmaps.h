#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kuvelo::test {

// Writes v little-endian into the four bytes from `at`.
inline void PutLe32(std::string& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(v >> (8 * i));
}

// A 24-bit Windows bitmap whose header claims width x height, with `pixels`
// bytes of pixel data behind it, whatever that size needs.
inline std::string BitmapClaiming(int32_t width, int32_t height, size_t pixels)
{
    constexpr size_t kHeaders = 14 + 40;
    std::string b(kHeaders, '\0');
    b[0] = 'B', b[1] = 'M';
    PutLe32(b, 2, static_cast<uint32_t>(kHeaders + pixels));
    PutLe32(b, 10, kHeaders);
    PutLe32(b, 14, 40);
    PutLe32(b, 18, static_cast<uint32_t>(width));
    PutLe32(b, 22, static_cast<uint32_t>(height));
    b[26] = 1;   // planes
    b[28] = 24;  // bits per pixel
    return b + std::string(pixels, '\x7f');
}

}  // namespace kuvelo::test
