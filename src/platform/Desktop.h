#pragma once

#include <string>
#include <utility>

#include <QImage>
#include <QRegion>

namespace kuvelo {

// The clock as the tick has just drawn it: the file it wrote and the same
// pixels, so that no backend reads back what was just written. `changed` is
// the part of the picture that differs from the previous install; empty means
// not known, and the whole picture counts as changed. A picture given by its
// file alone (null pixels) is read from the file by a backend that needs it.
struct ClockPicture {
    ClockPicture(std::string file, QImage pixels = {}, QRegion changed = {})  // NOLINT: a file alone is a picture
        : file(std::move(file)), pixels(std::move(pixels)), changed(std::move(changed))
    {
    }

    std::string file;
    QImage pixels;
    QRegion changed;
};

// The desktop's wallpaper setting. Results are not looked at: a desktop that
// refuses a wallpaper simply does not show it.
class Desktop {
public:
    virtual ~Desktop() = default;

    // The wallpaper shown now, as an opaque text that restore() can put back
    // exactly. Read once, at start.
    virtual std::string currentWallpaper() = 0;

    // Shows the clock on the desktop now.
    virtual void install(const ClockPicture& clock) = 0;

    // Puts the wallpaper back, shown and lasting.
    virtual void restore(const std::string& wallpaper) = 0;

    // What the backend keeps running while the clock is up that would
    // outlive a Kuvelo that dies (a process of its own), as a text for
    // endLeftOver(); empty when nothing runs. Asked after every install.
    virtual std::string leftRunning() { return {}; }

    // Ends what a Kuvelo that died left running, as its leftRunning() told,
    // and never anything else.
    virtual void endLeftOver(const std::string& /*running*/) {}
};

// Does nothing visible; "Kuvelo.bmp" is still written every minute.
class NoDesktop final : public Desktop {
public:
    std::string currentWallpaper() override { return {}; }
    void install(const ClockPicture&) override {}
    void restore(const std::string&) override {}
};

}  // namespace kuvelo
