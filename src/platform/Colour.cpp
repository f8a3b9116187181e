#include "platform/Colour.h"

#include <array>

namespace kuvelo {

namespace {

// There is no system palette to ask on Linux, so the system colours are the
// classic default scheme, in system-colour index order, as 0xRRGGBB.
constexpr std::array<QRgb, 21> kSystemColours = {
    0xC0C0C0,  //  0 scroll bar
    0x008080,  //  1 desktop background
    0x000080,  //  2 active caption
    0x808080,  //  3 inactive caption
    0xC0C0C0,  //  4 menu
    0xFFFFFF,  //  5 window
    0x000000,  //  6 window frame
    0x000000,  //  7 menu text
    0x000000,  //  8 window text
    0xFFFFFF,  //  9 caption text
    0xC0C0C0,  // 10 active border
    0xC0C0C0,  // 11 inactive border
    0x808080,  // 12 application workspace
    0x000080,  // 13 highlight
    0xFFFFFF,  // 14 highlight text
    0xC0C0C0,  // 15 button face
    0x808080,  // 16 button shadow
    0x808080,  // 17 grey text
    0x000000,  // 18 button text
    0xC0C0C0,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
};

}  // namespace

QColor ResolveColour(ColourValue value)
{
    if (value < 0) {
        const auto index = static_cast<uint32_t>(~value);
        if (index >= kSystemColours.size())
            return QColor(Qt::black);
        return QColor::fromRgb(kSystemColours[index]);
    }
    const auto bits = static_cast<uint32_t>(value);
    return QColor(bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF);
}

}  // namespace kuvelo
