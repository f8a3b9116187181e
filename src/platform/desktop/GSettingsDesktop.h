#pragma once

#include <map>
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

private:
    using UserValue = std::optional<std::string>;  // nullopt: no value of the user's own

    Family family_;
    AlternatingFile shown_;
    std::map<std::string, UserValue> found_;    // what the keys held at start or at the last restore
    std::map<std::string, std::string> wrote_;  // what the last install wrote; empty while the clock is down
    std::map<std::string, UserValue> chosen_;   // values the user set while the clock was up
};

}  // namespace kuvelo
