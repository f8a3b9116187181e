#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QRect>
#include <QRegion>

#include "platform/Bitmap.h"
#include "platform/Desktop.h"

namespace kuvelo {

// Where the clock stands on each monitor over the user's wallpaper.
enum class ClockCorner { Centre, TopLeft, TopRight, BottomLeft, BottomRight };

struct ClockPlace {
    ClockCorner corner = ClockCorner::Centre;
    int margin = 0;  // pixels from the monitor's edges; not used at the centre

    bool operator==(const ClockPlace&) const = default;
};

// Names for the command line and the help; nullopt for an unknown one.
std::optional<WallpaperStyle> WallpaperStyleNamed(const std::string& name);
std::optional<ClockCorner> ClockCornerNamed(const std::string& name);

// A picture with transparency at a clock's scale, sized as ScaledPicture
// sizes the opaque one.
QImage ScaledLayer(const QImage& layer, double scale);

// The monitors' rectangles moved so that their bounding box starts at 0,0,
// the way a whole-screen picture holds them.
std::vector<QRect> ScreenMonitors(const std::vector<QRect>& monitors);
// The bounding box of the monitors.
QRect ScreenBounds(const std::vector<QRect>& monitors);

// The user's wallpaper as their desktop shows it on a screen of the monitors
// (already moved to start at 0,0): their picture in their style on each
// monitor, their colour around or instead of it. A null picture gives the
// colour alone.
QImage RenderUserWallpaper(const UserWallpaper& wallpaper, const QImage& picture, const std::vector<QRect>& monitors);

// The clock's rectangle on a monitor, kept inside it where the clock fits.
QRect ClockRect(const QRect& monitor, QSize clock, ClockPlace place);

// Where on a monitor the clock may stand: its work area (what the panels
// leave; the monitor where the area is null or lies elsewhere), less, for
// a corner on the left, the columns of the desktop's icons where the clock
// still fits beside them.
QRect ClockArea(const QRect& monitor, const QRect& workArea, QSize clock, ClockPlace place,
                const UserWallpaper& wallpaper);

// The clock drawn over the user's wallpaper on every monitor. The base (their
// wallpaper rendered at the screen's size) is made once per change of the
// wallpaper or the monitors; each minute only the clock's rectangles are
// composed again.
class WallpaperComposer {
public:
    // Reads a wallpaper's picture; a null image when it cannot be read.
    using PictureReader = std::function<QImage(const std::string& path)>;
    // Draws the hands on a monitor's piece of the clock.
    using HandsPainter = std::function<void(Bitmap& piece)>;

    explicit WallpaperComposer(PictureReader read);

    // Makes the base again when the wallpaper or the monitors differ from the
    // last call's; returns whether it did. The desktop's icons are taken
    // each time.
    bool setBase(const UserWallpaper& wallpaper, const std::vector<QRect>& monitors);

    // Draws the theme's picture at the clock's scale (its transparency showing
    // the base behind) at the place on every monitor, then the hands over it,
    // and returns the part of the screen that differs from the previous
    // compose; empty when all of it may (a new base). workAreas, one for
    // each monitor as setBase() had them and in their pixels, keep the
    // clock clear of the panels (a corner is the work area's, the centre the
    // monitor's moved inside it); none: the whole monitors.
    QRegion compose(const QImage& picture, ClockPlace place, const HandsPainter& hands,
                    const std::vector<QRect>& workAreas = {});

    bool hasBase() const { return !screen_.isNull(); }
    const QImage& screen() const { return screen_; }
    const std::vector<QRect>& monitors() const { return monitors_; }

private:
    PictureReader read_;
    UserWallpaper wallpaper_;
    std::vector<QRect> given_;     // as setBase() had them
    std::vector<QRect> monitors_;  // in the screen picture's pixels
    // Only the base under the clocks is kept beside the screen: at 4K the
    // whole base would be another 33 MB.
    QImage screen_;
    std::vector<std::pair<QPoint, QImage>> under_;  // the base under each clock drawn last
    QRegion clocks_;                                // where the last compose drew
    bool fresh_ = true;
};

}  // namespace kuvelo
