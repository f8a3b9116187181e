/*
 * Redraws the clock by touching only what the hands covered, as long as both pictures are
 * unchanged since the last drawing. A tick calls clear() and then drawHands() on the same bitmap:
 * the region and cache keys that drawing leaves decide how much the next clear() must restore.
 * Meanwhile the changes gather in sinceInstall_ until takeChangesSinceInstall() hands them over
 * and starts again.
 */
#include "clock/ClockFace.h"

#include <cstring>

#include "platform/Canvas.h"
#include "platform/SurfaceBounds.h"

namespace kuvelo {

namespace {

// Both images RGB32 of the same size; the region lies inside them.
void CopyPixels(const QImage& from, QImage& to, const QRegion& region)
{
    for (const QRect& r : region) {
        const size_t bytes = static_cast<size_t>(r.width()) * sizeof(QRgb);
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memcpy(to.scanLine(y) + r.left() * sizeof(QRgb), from.constScanLine(y) + r.left() * sizeof(QRgb),
                        bytes);
    }
}

}  // namespace

QRegion ClockFace::clear(const Bitmap& clean, Bitmap& shown)
{
    // A cache key changes when its image is written to, so drawing done elsewhere on either
    // picture forces a full copy.
    const bool keeps = !clean.isNull() && cleanKey_ == clean.image().cacheKey() &&
                       shownKey_ == shown.image().cacheKey() && shown.size() == clean.size() &&
                       shown.image().format() == clean.image().format();
    // Saved first, because startOver() empties hands_.
    const QRegion oldHands = hands_;
    startOver();
    cleanKey_ = clean.isNull() ? 0 : clean.image().cacheKey();
    if (!keeps) {
        shown = clean.copy();
        installAll_ = true;
        return {};
    }
    CopyPixels(clean.image(), shown.image(), oldHands);
    // The last hands' pen and brush would otherwise carry over into the next drawing.
    shown.state() = DrawingState{};
    cleared_ = oldHands;
    sinceInstall_ += oldHands;
    fresh_ = false;
    return cleared_;
}

QRegion ClockFace::drawHands(Bitmap& shown, const HandFigure& minuteFigure, const HandPlacement& minute,
                             const HandFigure& hourFigure, const HandPlacement& hour, CanvasOptions options)
{
    const int64_t clean = cleanKey_;
    // If drawing throws, the key stays 0 and the next clear() takes a full copy instead of
    // trusting half-drawn hands.
    cleanKey_ = 0;  // until the hands are all drawn
    QRegion hands;
    {
        Canvas canvas(shown, options);
        SurfaceBounds bounds(canvas, shown.state().penWidth);
        DrawClockHands(bounds, minuteFigure, minute, hourFigure, hour);
        // The canvas knows its pens as scaled, so a scaled pen's reach is in too.
        hands = (bounds.touched() | canvas.drawnBounds()) & QRect(QPoint(0, 0), shown.size());
    }
    hands_ = hands;
    cleanKey_ = clean;
    // Read after the drawing, which itself changes the key.
    shownKey_ = shown.image().cacheKey();
    sinceInstall_ += hands;
    // Both the old hands' pixels and the new ones' differ from the previous minute's picture.
    return fresh_ ? QRegion() : cleared_ | hands;
}

QRegion ClockFace::takeChangesSinceInstall()
{
    const QRegion changes = installAll_ ? QRegion() : sinceInstall_;
    sinceInstall_ = {};
    installAll_ = false;
    return changes;
}

void ClockFace::startOver()
{
    cleanKey_ = shownKey_ = 0;
    hands_ = cleared_ = {};
    fresh_ = true;
}

}  // namespace kuvelo
