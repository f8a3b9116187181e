#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QRect>
#include <QSize>

#include "platform/Desktop.h"

namespace kuvelo {

// The background of the X11 root window, for sessions without a desktop of
// their own (a bare window manager). The clock is a pixmap of the screen's
// size with one copy of the bitmap centred on each RandR monitor (on the
// whole screen where RandR names none), on black. The pixmap is made on a
// connection of its own that ends at once, and kept by the server (close-down
// mode retain-permanent), so that it outlives Kuvelo and goes when another
// root-setting tool kills its client; every other request, each minute's
// drawing included, goes through one kept connection. The pixmap is
// announced through _XROOTPMAP_ID and ESETROOT_PMAP_ID as other root-setting
// tools do; _KUVELO_PMAP_ID marks it as a clock, so no copy of Kuvelo ever
// takes a clock for the user's wallpaper, and _KUVELO_USER_PMAP_ID or
// _KUVELO_USER_PIXEL names what the user has put beneath or over it.
class X11RootDesktop final : public Desktop {
public:
    // display: an X display name; empty takes $DISPLAY.
    explicit X11RootDesktop(std::string display = {});
    ~X11RootDesktop() override;

    // {"pixmap": id} for the user's root pixmap shown now; {"pixmap": id,
    // "clock": file[, "user": id | "pixel": value]} where it is a clock a
    // Kuvelo left or still shows; empty where the root has no pixmap (a solid
    // colour or the default).
    std::string currentWallpaper() override;
    // Shows the bitmap centred on each monitor. While the root still shows
    // the clock this desktop put up, with the same screen, monitors and
    // picture size, only the changed part is drawn into that same pixmap;
    // otherwise a new pixmap replaces it and the clock shown before (a clock
    // of any Kuvelo, never a pixmap of another client) is freed. A colour set
    // as the background over the clock (xsetroot -solid), which leaves the
    // atoms naming it, is seen in the root's pixels, noted as the user's, and
    // the clock is shown again. Where the
    // picture cannot be read or the screen's pixels are not true colour of
    // 16, 24 or 32 bits, nothing changes.
    void install(const ClockPicture& clock) override;
    // Only while the root shows a clock: points the root and both atoms at
    // the user's pixmap (the one noted beneath the clock, else the recorded
    // one), or gives the root the colour noted over it, or where there is
    // neither sets the background to none, which gives the root its default
    // back; then frees the clock. A root that shows
    // anything else is left exactly as it is.
    void restore(const std::string& wallpaper) override;
    // The user's root pixmap (the one noted beneath the clock, else the
    // recorded one) as pixels, read once for each pixmap and shown 1:1 over
    // the screen; black where the root has none; the colour alone where one
    // was noted over the clock, as restore() gives it back.
    std::optional<UserWallpaper> usersWallpaper(const std::string& recorded) override;
    // _XROOTPMAP_ID and ESETROOT_PMAP_ID set (a root-setting tool's new
    // picture), on a connection of its own; and a colour set over the clock,
    // which no property tells of, once install() has seen it.
    void watchUsersWallpaper(std::function<void()> changed) override;

    struct Server;

private:
    struct Disconnect;
    // The clock pixmap this desktop put up last and what it was made for.
    struct Shown {
        std::uint32_t pixmap = 0;
        QSize screen, picture;
        std::vector<QRect> monitors;
    };

    // The one connection, kept while it lasts; made again where it has gone.
    Server* server();

    std::string display_;
    std::unique_ptr<Server> server_;
    Shown shown_;
    // The user's pixmap as last read.
    std::uint32_t userPixmap_ = 0;
    QImage userPixels_;

    struct Watch;
    std::unique_ptr<Watch> watch_;
    std::function<void()> changed_;
};

}  // namespace kuvelo
