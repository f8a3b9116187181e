#pragma once

#include <cstdint>

namespace kuvelo {

// The values of ClockMode: the arrangement the window shows.
inline constexpr int16_t ModeSetup = 0;
inline constexpr int16_t ModeNormal = 1;
inline constexpr int16_t ModeWallpaper = 2;

}  // namespace kuvelo
