#pragma once

#include <memory>
#include <string>

namespace kuvelo {

// The desktop's wallpaper setting. Results are not looked at: a desktop that
// refuses a wallpaper simply does not show it.
class Desktop {
public:
    virtual ~Desktop() = default;

    // The wallpaper shown now, as an opaque text that restore() can put back
    // exactly. Read once, at start.
    virtual std::string currentWallpaper() = 0;

    // Shows the clock bitmap on the desktop now.
    virtual void install(const std::string& bitmapFile) = 0;

    // Puts the wallpaper back, shown and lasting.
    virtual void restore(const std::string& wallpaper) = 0;

    // Whether a text from currentWallpaper() is Kuvelo's own clock, left on
    // the desktop by a run that did not end properly. By default: it names
    // one of the clock bitmap's files in programDir.
    virtual bool showsClock(const std::string& wallpaper, const std::string& programDir);
};

// Does nothing visible; "Kuvelo.bmp" is still written every minute.
class NoDesktop final : public Desktop {
public:
    std::string currentWallpaper() override { return {}; }
    void install(const std::string&) override {}
    void restore(const std::string&) override {}
};

}  // namespace kuvelo
