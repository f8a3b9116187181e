#pragma once

#include <string>

#include "platform/Desktop.h"

namespace kuvelo {

// The wallpaper keys of the GNOME family, Cinnamon and MATE, through GIO.
// Where the schema is not installed, the backend does nothing.
class GSettingsDesktop final : public Desktop {
public:
    enum class Family { Gnome, Cinnamon, Mate };

    explicit GSettingsDesktop(Family family);

    // A JSON object of each wallpaper key the schema has: its user value as
    // a string, or null where the key holds no value of the user's own.
    std::string currentWallpaper() override;
    // Writes the clock bitmap (under its alternating name) into every
    // wallpaper key, as a percent-encoded file URI or, for MATE, a plain path.
    void install(const ClockPicture& clock) override;
    // Writes back each key of a currentWallpaper() text exactly (null resets
    // the key); removes the alternating names. A text that is no such object
    // changes no key.
    void restore(const std::string& wallpaper) override;

private:
    Family family_;
    std::string lastBitmap_;
};

}  // namespace kuvelo
