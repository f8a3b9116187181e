/*
 * Turns a time and a theme into a clock picture. DrawClock clamps the style's scale, makes a
 * scaled copy of the clean picture, has PlaceHands work out angles, sizes and pivots at that same
 * scale, and passes them to DrawClockHands. Picture and placements must share one scale, or the
 * hands would miss their pivots.
 */
#include "clock/ClockHands.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Canvas.h"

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
    // The remainder folds 24-hour input onto the dial: 15:30 gives (15 + 9) % 12 = 0 plus 30 *
    // π/360 = π/12, halfway from 3 to 4.
    return ((hour + kHourOffset) % 12) * kPiBy6 + (minute % 60) * kPiBy360;
}

std::string ClockTimeText(int32_t hour, int32_t minute)
{
    const std::string digits = std::to_string(minute);
    // Only 0 to 9 get the extra zero; a negative minute is written as it is.
    return std::to_string(hour) + "時" + (minute >= 0 && minute < 10 ? "0" : "") + digits + "分";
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
    // The minute figure may have switched to a solid brush; pen width and colour still carry over
    // into the hour figure.
    surface.setBrushStyle(BrushStyle::Hollow);
    Draw(surface, hourFigure, hour);
}

namespace {

int16_t Scaled(int16_t value, double scale)
{
    // Rounds to the nearest pixel, then wraps to 16 bits instead of saturating: 20000 at scale 2
    // becomes -25536.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(std::lround(value * scale))));
}

}  // namespace

double ClockScale(const ClockStyle& style)
{
    return std::clamp(style.scale, kMinClockScale, kMaxClockScale);
}

Bitmap ScaledPicture(const Bitmap& picture, double scale)
{
    // A null picture also leaves here, before any size is computed from it.
    if (scale == 1.0 || picture.isNull())
        return picture.copy();
    const QSize size(static_cast<int>(std::lround(picture.width() * scale)),
                     static_cast<int>(std::lround(picture.height() * scale)));
    return Bitmap(picture.image().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

HandPlacements PlaceHands(const ClockTheme& theme, int32_t hour, int32_t minute, double scale)
{
    return {{MinuteHandAngle(minute), HandScale(theme.MHSize) * scale, Scaled(theme.MX, scale),
             Scaled(theme.MY, scale)},
            {HourHandAngle(hour, minute), HandScale(theme.HHSize) * scale, Scaled(theme.HX, scale),
             Scaled(theme.HY, scale)}};
}

Bitmap DrawClock(const ClockTheme& theme, int32_t hour, int32_t minute, ClockStyle style, QRect* drawn)
{
    const double scale = ClockScale(style);
    Bitmap clock = ScaledPicture(theme.picture, scale);
    const HandPlacements at = PlaceHands(theme, hour, minute, scale);
    {
        Canvas canvas(clock, {style.smooth, scale});
        DrawClockHands(canvas, theme.minuteFigure, at.minute, theme.hourFigure, at.hour);
        // Read while the canvas still exists; if drawing raises, the caller's rectangle stays
        // untouched.
        if (drawn)
            *drawn = canvas.drawnBounds();
    }
    return clock;
}

}  // namespace kuvelo
