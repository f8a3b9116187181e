#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "platform/Desktop.h"

namespace kuvelo {

// The background of the X11 root window, for sessions without a desktop of
// their own (a bare window manager). The clock is a pixmap of the screen's
// size, the bitmap centred on black, kept by the server after Kuvelo's
// connection ends (close-down mode retain-permanent), and announced through
// _XROOTPMAP_ID and ESETROOT_PMAP_ID as other root-setting tools do.
class X11RootDesktop final : public Desktop {
public:
    // display: an X display name; empty takes $DISPLAY.
    explicit X11RootDesktop(std::string display = {});

    // {"pixmap": id} for the root pixmap shown now, which is then never freed;
    // {"pixmap": id, "clock": file} where it is a clock pixmap a Kuvelo left
    // (after a crash); empty where the root has none.
    std::string currentWallpaper() override;
    // Shows the bitmap file centred on black. Frees the clock pixmap Kuvelo
    // showed before, and never a pixmap of another client. Where the file
    // cannot be read or the screen's format is not 24/32-bit, nothing changes.
    void install(const ClockPicture& clock) override;
    // Points the root and both atoms back at the recorded pixmap; where there
    // was none (or it has gone), sets the background to none and removes the
    // atoms, which gives the root its default back.
    void restore(const std::string& wallpaper) override;

private:
    std::string display_;
    std::uint32_t startup_ = 0;            // the pixmap found at start: never freed
    std::set<std::uint32_t> owned_;        // clock pixmaps of Kuvelo's that may be freed
};

}  // namespace kuvelo
