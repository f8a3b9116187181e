#include "clock/ClockHands.h"

#include <numbers>

namespace kuvelo {

namespace {

constexpr double kPiBy30 = std::numbers::pi / 30;
constexpr double kPiBy6 = std::numbers::pi / 6;
constexpr double kPiBy360 = std::numbers::pi / 360;
// Turn the clock's zero (12 o'clock) into the figure's angle zero (3 o'clock).
constexpr int32_t kMinuteOffset = 45;
constexpr int32_t kHourOffset = 9;
constexpr double kPercent = 100.0;

void Draw(Surface& surface, const HandFigure& figure, const HandPlacement& at)
{
    DrawHandFigure(at.angle, at.scale, at.pivotX, at.pivotY, figure, surface);
}

}  // namespace

double MinuteHandAngle(int32_t minute)
{
    return ((minute + kMinuteOffset) % 60) * kPiBy30;
}

double HourHandAngle(int32_t hour, int32_t minute)
{
    return ((hour + kHourOffset) % 12) * kPiBy6 + (minute % 60) * kPiBy360;
}

double HandScale(int16_t sizePercent)
{
    return sizePercent / kPercent;
}

void DrawClockHands(Surface& surface,
                    const HandFigure& minuteFigure, const HandPlacement& minute,
                    const HandFigure& hourFigure, const HandPlacement& hour)
{
    // The second pass starts with the pen the first one left and a hollow
    // brush, so a late pen colour governs it and its shapes are only outlined.
    Draw(surface, minuteFigure, minute);
    surface.setBrushStyle(BrushStyle::Hollow);
    Draw(surface, minuteFigure, minute);
    surface.setBrushStyle(BrushStyle::Hollow);
    Draw(surface, hourFigure, hour);
}

}  // namespace kuvelo
