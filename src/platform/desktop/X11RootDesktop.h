#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QRect>
#include <QSize>

#include "platform/Desktop.h"

namespace kuvelo {

// The background of the X11 root window, for sessions without a desktop of
// their own (a bare window manager). The clock is a pixmap of the screen's
// size with one copy of the bitmap centred on each RandR monitor (on the
// whole screen where RandR names none), on black. The pixmap is kept by the
// server after Kuvelo's connection ends (close-down mode retain-permanent)
// and announced through _XROOTPMAP_ID and ESETROOT_PMAP_ID as other
// root-setting tools do; _KUVELO_PMAP_ID marks it as a clock, so no copy of
// Kuvelo ever takes a clock for the user's wallpaper, and
// _KUVELO_USER_PMAP_ID names the user's pixmap beneath it.
class X11RootDesktop final : public Desktop {
public:
    // display: an X display name; empty takes $DISPLAY.
    explicit X11RootDesktop(std::string display = {});

    // {"pixmap": id} for the user's root pixmap shown now; {"pixmap": id,
    // "clock": file[, "user": id]} where it is a clock a Kuvelo left or still
    // shows; empty where the root has no pixmap (a solid colour or the default).
    std::string currentWallpaper() override;
    // Shows the bitmap centred on each monitor. While the root still shows
    // the clock this desktop put up, with the same screen, monitors and
    // picture size, only the changed part is drawn into that same pixmap;
    // otherwise a new pixmap replaces it and the clock shown before (a clock
    // of any Kuvelo, never a pixmap of another client) is freed. Where the
    // picture cannot be read or the screen's pixels are not true colour of
    // 16, 24 or 32 bits, nothing changes.
    void install(const ClockPicture& clock) override;
    // Only while the root shows a clock: points the root and both atoms at
    // the user's pixmap (the one noted beneath the clock, else the recorded
    // one), or where there is none sets the background to none, which gives
    // the root its default back; then frees the clock. A root that shows
    // anything else is left exactly as it is.
    void restore(const std::string& wallpaper) override;
    // The user's root pixmap (the one noted beneath the clock, else the
    // recorded one) as pixels, read once for each pixmap and shown 1:1 over
    // the screen; black where the root has none.
    std::optional<UserWallpaper> usersWallpaper(const std::string& recorded) override;

private:
    // The clock pixmap this desktop put up last and what it was made for.
    struct Shown {
        std::uint32_t pixmap = 0;
        QSize screen, picture;
        std::vector<QRect> monitors;
    };

    std::string display_;
    Shown shown_;
    // The user's pixmap as last read.
    std::uint32_t userPixmap_ = 0;
    QImage userPixels_;
};

}  // namespace kuvelo
