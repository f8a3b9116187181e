#pragma once

#include <cstdint>
#include <string>

#include <QRect>

#include "clock/HandFigure.h"
#include "platform/Bitmap.h"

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
// The time the hands show, as a screen reader says it: "10時08分", the
// minute always in two digits. The hour is as given (1 to 12 in the test
// mode, 0 to 23 from the clock).
std::string ClockTimeText(int32_t hour, int32_t minute);
// Scale of a hand of the given size in percent.
double HandScale(int16_t sizePercent);

// Draws the clock's hands on a fresh picture's surface: the minute figure
// twice, the brush made hollow after each pass, then the hour figure. The
// drawing state flows from each figure into the next. Raises what the
// surface raises; what was drawn before stays.
void DrawClockHands(Surface& surface,
                    const HandFigure& minuteFigure, const HandPlacement& minute,
                    const HandFigure& hourFigure, const HandPlacement& hour);

// What a clock is drawn from: the theme's clean picture, its two figures,
// pivots and sizes in percent.
struct ClockTheme {
    const Bitmap& picture;
    const HandFigure& hourFigure;
    const HandFigure& minuteFigure;
    int16_t HX, HY, MX, MY;
    int16_t HHSize, MHSize;
};

// How a clock is drawn. The defaults give the picture pixel for pixel.
struct ClockStyle {
    bool smooth = false;  // antialiased hands on the same geometry
    // Device pixels a picture pixel: the picture is scaled smoothly, the hands
    // drawn at the scale with pivots, sizes and pen widths multiplied.
    double scale = 1.0;
};

inline constexpr double kMinClockScale = 1.0;
inline constexpr double kMaxClockScale = 8.0;

// The scale a style draws at, brought into kMinClockScale..kMaxClockScale.
double ClockScale(const ClockStyle& style);

// The clean picture at the scale: the picture itself at 1, otherwise a
// smoothly scaled copy. In the initial drawing state.
Bitmap ScaledPicture(const Bitmap& picture, double scale);

// Where the theme's hands stand at hour:minute (12- or 24-hour, minute 0 to
// 59) on its picture drawn at the scale.
struct HandPlacements {
    HandPlacement minute;
    HandPlacement hour;
};
HandPlacements PlaceHands(const ClockTheme& theme, int32_t hour, int32_t minute, double scale);

// The clock at hour:minute: the scaled picture with the hands drawn on it
// (DrawClockHands on a Canvas with the style's smoothness and pen scale), in
// the initial drawing state. The tick draws the same, keeping its picture
// from one minute to the next. When drawn is given, it receives the pixels
// the hands may have changed (pen width and antialiasing included). Raises
// what the surface raises.
Bitmap DrawClock(const ClockTheme& theme, int32_t hour, int32_t minute, ClockStyle style = {},
                 QRect* drawn = nullptr);

}  // namespace kuvelo
