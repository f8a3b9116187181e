#pragma once

#include <QDateTime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/Desktop.h"
#include "platform/desktop/AlternatingFile.h"

namespace kuvelo {

// The wallpaper keys of the GNOME family, Cinnamon and MATE, through GIO.
// Where the schema is not installed, the backend does nothing.
//
// While the clock is up it shows at its own size, centred, on a plain field
// of the desktop's own colour: install sets the picture style to centred and
// the shading to solid, and leaves the colour alone.
// The picture a GNOME background slideshow (its .xml file) shows at the
// moment: the static picture or the transition's first picture whose time
// it is, counted from the start time over the repeating whole; empty where
// the file cannot be read or names no picture.
std::string SlideshowPictureNow(const std::string& xmlFile, const QDateTime& now);

// A picture-options nick as a style; an unknown one is taken as zoom, the
// schemas' default.
WallpaperStyle StyleNamed(const std::string& nick);

class GSettingsDesktop final : public Desktop {
public:
    enum class Family { Gnome, Cinnamon, Mate };

    explicit GSettingsDesktop(Family family);

    // A JSON object of each wallpaper, style, shading and colour key the
    // schema has: its user value as a string, or null where the key holds no
    // value of the user's own.
    std::string currentWallpaper() override;
    // Writes the clock bitmap (under its alternating name) into every
    // wallpaper key, as a percent-encoded file URI or, for MATE, a plain path,
    // together with the centred style and solid shading. MATE's keys take
    // only UTF-8: a path that is none changes nothing there.
    void install(const ClockPicture& clock) override;
    // Puts back each key install writes as the text records it (null resets
    // the key); a key the text lacks (a record of the wallpaper alone, as
    // earlier versions wrote) gets the value found at start. A key the user
    // changed since (it no longer holds what Kuvelo wrote, or what was found)
    // keeps the user's new value, also after the next minute's install.
    // Removes the alternating names. A text that is no such object changes no
    // key.
    void restore(const std::string& wallpaper) override;
    // The picture the wallpaper key names as a local path (a GNOME slideshow:
    // its picture of the moment), in the user's picture-options, on their
    // primary-color: the values restore() would give back now. Not known
    // where the schema is missing or the key names Kuvelo's own clock.
    std::optional<UserWallpaper> usersWallpaper(const std::string& recorded) override;
    // The schema's "changed" signal for the keys usersWallpaper() reads.
    void watchUsersWallpaper(std::function<void()> changed) override;

private:
    using UserValue = std::optional<std::string>;  // nullopt: no value of the user's own

    Family family_;
    AlternatingFile shown_;
    std::map<std::string, UserValue> found_;    // what the keys held at start or at the last restore
    std::map<std::string, std::string> wrote_;  // what the last install wrote; empty while the clock is down
    std::map<std::string, UserValue> chosen_;   // values the user set while the clock was up
    std::shared_ptr<void> watch_;               // the settings watched while the backend lives
};

}  // namespace kuvelo
