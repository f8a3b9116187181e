#pragma once

#include <QColor>
#include <cstdint>

namespace kuvelo {

// A colour value: 0x00BBGGRR. A value with the top bit set names a system
// colour whose index is the ones' complement of the value; other flag bytes
// are ignored and the low 24 bits are the colour.
using ColourValue = int32_t;

inline constexpr ColourValue kBlack = 0x00000000;
inline constexpr ColourValue kWhite = 0x00FFFFFF;

// The colour to paint with. System colours come from a fixed table of the
// classic default scheme (index 0 scroll bar to 20 button highlight); an
// index beyond it gives black.
QColor ResolveColour(ColourValue value);

}  // namespace kuvelo
