#pragma once

#include <cstdint>

#include "clock/HandFigure.h"

namespace kuvelo {

// Where and how a hand is drawn: its angle (radians, 0 = 3 o'clock, clockwise),
// its scale (size in percent / 100) and its pivot on the picture.
struct HandPlacement {
    double angle;
    double scale;
    int16_t pivotX;
    int16_t pivotY;
};

// Angle of the minute hand at minute m (0 to 59): 12 o'clock is 3π/2.
double MinuteHandAngle(int32_t minute);
// Angle of the hour hand at hour h (12- or 24-hour) and minute m; it moves on
// half a degree a minute.
double HourHandAngle(int32_t hour, int32_t minute);
// Scale of a hand of the given size in percent.
double HandScale(int16_t sizePercent);

// Draws the clock's hands on a fresh picture's surface: the minute figure
// twice, the brush made hollow after each pass, then the hour figure. The
// drawing state flows from each figure into the next. Raises what the
// surface raises; what was drawn before stays.
void DrawClockHands(Surface& surface,
                    const HandFigure& minuteFigure, const HandPlacement& minute,
                    const HandFigure& hourFigure, const HandPlacement& hour);

}  // namespace kuvelo
