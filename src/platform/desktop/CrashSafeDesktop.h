#pragma once

#include <memory>
#include <string>

#include "platform/Desktop.h"

namespace kuvelo {

// Keeps the user's wallpaper safe across a crash. While the clock is on the
// desktop, the wallpaper found at start is recorded in "Kuvelo.restore" in
// the program directory; a start that finds the record and the desktop
// showing Kuvelo's own clock takes the recorded wallpaper as the one found
// at start. Restoring removes the record.
class CrashSafeDesktop final : public Desktop {
public:
    CrashSafeDesktop(std::unique_ptr<Desktop> inner, std::string programDir);

    std::string currentWallpaper() override;
    void install(const ClockPicture& clock) override;
    void restore(const std::string& wallpaper) override;

    std::string recordFile() const { return programDir_ + "Kuvelo.restore"; }

private:
    std::unique_ptr<Desktop> inner_;
    std::string programDir_;
    std::string startup_;
    bool recorded_ = false;
};

}  // namespace kuvelo
