#pragma once

#include <QRegion>
#include <cstdint>

#include "clock/ClockHands.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"

namespace kuvelo {

// The shown clock kept from one tick to the next, so that a tick costs what
// the hands cover rather than what the picture holds. The result is always
// the one a fresh copy of the clean picture drawn in full would give.
class ClockFace {
public:
    // Makes `shown` the clean picture in a new picture's drawing state. When
    // `shown` still holds what the last drawHands() left on this same clean
    // picture, only the pixels under those hands are put back; otherwise it
    // becomes a fresh copy. Returns what was put back; empty for all of it.
    QRegion clear(const Bitmap& clean, Bitmap& shown);

    // Draws the hands on `shown` as DrawClockHands does, and returns the part
    // of `shown` that differs from what it held before clear(); empty when
    // that is all of it. Raises what the surface raises; the next clear() then
    // makes a fresh copy.
    // The options are the Canvas's (smooth, pen scale), as DrawClock uses them.
    QRegion drawHands(Bitmap& shown, const HandFigure& minuteFigure, const HandPlacement& minute,
                      const HandFigure& hourFigure, const HandPlacement& hour, CanvasOptions options = {});

    // What changed since the last call, for a desktop that shows the picture
    // of that call; empty when all of it may have (the first install, or after
    // forgetInstall()).
    QRegion takeChangesSinceInstall();
    // The desktop no longer shows the last install.
    void forgetInstall() { installAll_ = true; }

private:
    void startOver();

    int64_t cleanKey_ = 0;  // QImage::cacheKey() of the clean picture drawn on
    int64_t shownKey_ = 0;  // and of the shown one as drawHands() left it
    QRegion hands_;         // where its hands lie
    QRegion cleared_;       // what clear() put back; empty after a fresh copy
    bool fresh_ = true;
    QRegion sinceInstall_;
    bool installAll_ = true;
};

}  // namespace kuvelo
