#pragma once

#include <array>
#include <cstdint>

#include "platform/Canvas.h"

namespace kuvelo {

inline constexpr int kFigureSize = 1024;
inline constexpr int8_t kEndCode = 127;

// One hand's drawing program: command bytes, each followed by its operands.
using HandFigure = std::array<int8_t, kFigureSize>;

inline constexpr std::array<int8_t, 6> kBuiltinHourFigure = {66, 0, 0, 43, 0, 127};
inline constexpr std::array<int8_t, 6> kBuiltinMinuteFigure = {66, 0, 0, 53, 0, 127};

// Runs the figure on the surface: every point turned by the angle (radians,
// clockwise on screen, 0 = 3 o'clock), scaled and placed at the pivot, the
// results wrapped to signed 16 bits. The surface's drawing state is neither
// set at the start nor restored at the end. A byte that is no command ends the
// figure quietly, and so does a command whose operands would reach past the
// last byte; nothing at or past index 1024 is read. Raises only what the
// surface raises.
// Returns where the figure ended: the index of the byte that is no command or
// of the command whose operands were cut off (cutOff), or kFigureSize when
// the commands ran to the last byte.
struct FigureEnd {
    int index = 0;
    bool cutOff = false;
};
FigureEnd DrawHandFigure(double angle, double scale, int16_t pivotX, int16_t pivotY,
                    const HandFigure& figure, Surface& surface);

}  // namespace kuvelo
