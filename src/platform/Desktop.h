#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QRect>
#include <QSize>
#include <QRegion>
#include <QRgb>

namespace kuvelo {

// The clock as the tick has just drawn it: the file it wrote and the same
// pixels, so that no backend reads back what was just written. `changed` is
// the part of the picture that differs from the previous install; empty means
// not known, and the whole picture counts as changed. A picture given by its
// file alone (null pixels) is read from the file by a backend that needs it.
struct ClockPicture {
    ClockPicture(std::string path, QImage image = {}, QRegion changes = {})  // NOLINT: a file alone is a picture
        : file(std::move(path)), pixels(std::move(image)), changed(std::move(changes))
    {
    }

    std::string file;
    QImage pixels;
    QRegion changed;
    // The pixels are the whole screen (the bounding box of the monitors, its
    // top-left at 0,0), composed by Kuvelo: shown exactly 1:1, never scaled.
    bool wholeScreen = false;
    // The monitors' rectangles in the picture's pixels, for a backend that
    // shows one picture per monitor and cuts its piece.
    std::vector<QRect> monitors;
};

// How a desktop shows a picture on a monitor.
enum class WallpaperStyle {
    None,       // the colour only
    Centred,    // 1:1 at the centre, the colour around
    Tiled,      // 1:1 repeated from the monitor's top-left
    Stretched,  // fills the monitor, the aspect ignored
    Scaled,     // fits inside keeping the aspect, the colour around
    Zoom,       // fills keeping the aspect, the overflow cut
    Spanned,    // one picture zoomed across the bounding box of all monitors
};

// How the colour fills a monitor: one colour, or a gradient from the colour
// (left, or top) to the end colour (right, or bottom).
enum class Shading { Solid, Horizontal, Vertical };

// The user's own wallpaper as their desktop shows it.
struct UserWallpaper {
    std::string picture;  // a local picture file, its path as bytes; empty for none
    WallpaperStyle style = WallpaperStyle::Zoom;
    QRgb colour = qRgb(0, 0, 0);  // around the picture, or instead of it
    // The picture itself where the desktop holds it only as pixels (the X11
    // root's pixmap); null: the picture is read from its file.
    QImage pixels = {};
    Shading shading = Shading::Solid;
    QRgb endColour = qRgb(0, 0, 0);  // a gradient's; not looked at for a solid colour
    // The icons the desktop shows over it, in columns down from each
    // monitor's top-left corner, each in a cell of iconCell device pixels;
    // none: 0. Not part of the wallpaper's identity: the clock's place
    // follows them at the next minute, and nothing needs drawing again.
    int icons = 0;
    QSize iconCell = {};

    // The same pixels by identity, not compared pixel for pixel each minute.
    bool operator==(const UserWallpaper& o) const
    {
        return picture == o.picture && style == o.style && colour == o.colour &&
               pixels.cacheKey() == o.pixels.cacheKey() && shading == o.shading &&
               (shading == Shading::Solid || endColour == o.endColour);
    }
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

    // Whether restore() can put back a recorded text of currentWallpaper():
    // false for one it cannot read (torn, of another version, of another
    // desktop), which a start after a crash then leaves alone.
    virtual bool canRestore(const std::string& /*wallpaper*/) { return true; }

    // What the backend keeps running while the clock is up that would
    // outlive a Kuvelo that dies (a process of its own), as a text for
    // endLeftOver(); empty when nothing runs. Asked after every install.
    virtual std::string leftRunning() { return {}; }

    // Ends what a Kuvelo that died left running, as its leftRunning() told,
    // and never anything else.
    virtual void endLeftOver(const std::string& /*running*/) {}

    // Ends what a Kuvelo that died before its leftRunning() was recorded
    // left showing bitmapFile (under any of its names), and nothing else.
    virtual void endOrphansShowing(const std::string& /*bitmapFile*/) {}

    // The user's wallpaper as it would be given back now: the recorded text
    // of currentWallpaper() with whatever the user has chosen since while the
    // clock was up. Not known (nullopt) where the backend cannot tell; the
    // clock then shows on the plain field.
    virtual std::optional<UserWallpaper> usersWallpaper(const std::string& /*recorded*/) { return std::nullopt; }

    // Has changed called, on the backend's thread from its event loop, each
    // time the user may have chosen another wallpaper, style or colour (the
    // store's change signal, its file rewritten), so that the clock over it
    // follows at once; Kuvelo's own writes may call it too. A backend that
    // cannot tell never calls it: the clock follows at the next minute.
    virtual void watchUsersWallpaper(std::function<void()> /*changed*/) {}
};

// Does nothing visible; "Kuvelo.bmp" is still written every minute.
class NoDesktop final : public Desktop {
public:
    std::string currentWallpaper() override { return {}; }
    void install(const ClockPicture&) override {}
    void restore(const std::string&) override {}
};

// The desktop as the window uses it: every call returns at once, the work is
// done in order elsewhere, each piece within a deadline, and its answers come
// back through the handlers on the window's thread.
class DesktopClock {
public:
    virtual ~DesktopClock() = default;

    // Shows the clock on the desktop; a picture not yet shown when a newer
    // one comes is dropped for it.
    virtual void show(ClockPicture clock) = 0;

    // Gives the wallpaper found at start back, shown and lasting.
    virtual void giveBack() = 0;

    // The user's wallpaper as last read, for the clock over it, and asks for
    // it afresh: an answer that differs calls usersWallpaperChanged.
    struct UsersWallpaper {
        bool known = false;  // false: not read yet
        std::optional<UserWallpaper> wallpaper;  // nullopt: the backend cannot tell
    };
    virtual UsersWallpaper usersWallpaper() = 0;

    // Who hears of a changed answer of usersWallpaper(), and of a problem the
    // user should know of (said once, and again only after it went away and
    // came back). A problem found before anyone listens is told once one does.
    void listen(std::function<void()> usersWallpaperChanged, std::function<void(const std::string&)> problemFound)
    {
        usersWallpaperChanged_ = std::move(usersWallpaperChanged);
        problemFound_ = std::move(problemFound);
        for (const std::string& problem : std::exchange(heldProblems_, {}))
            tellProblem(problem);
    }

protected:
    void tellUsersWallpaperChanged()
    {
        if (usersWallpaperChanged_)
            usersWallpaperChanged_();
    }
    void tellProblem(const std::string& problem)
    {
        if (problemFound_)
            problemFound_(problem);
        else
            heldProblems_.push_back(problem);
    }

private:
    std::function<void()> usersWallpaperChanged_;
    std::function<void(const std::string&)> problemFound_;
    std::vector<std::string> heldProblems_;
};

}  // namespace kuvelo
