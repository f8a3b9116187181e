#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/Desktop.h"

namespace kuvelo {

// Keeps the user's wallpaper safe across a crash. While the clock is on the
// desktop, the wallpaper found at start is recorded in "Kuvelo.restore" in
// the program directory; a start that finds the record and the desktop
// showing Kuvelo's own clock takes the recorded wallpaper as the one found
// at start. What the backend keeps running (a swaybg of Kuvelo's own) is
// recorded too, and the next start has the backend end it. Restoring removes
// the record. Only the instance that holds the lock recovers: reading the
// wallpaper changes nothing.
class CrashSafeDesktop final : public Desktop {
public:
    CrashSafeDesktop(std::unique_ptr<Desktop> inner, std::string programDir);

    // The wallpaper shown now, as the backend reads it.
    std::string currentWallpaper() override;

    // The start of the instance that holds the lock: the wallpaper to give
    // back at the close. Where a run that died left its record, what it left
    // running is ended, and the recorded wallpaper is the one to give back
    // while the desktop still shows that run's clock.
    std::string recover();
    void install(const ClockPicture& clock) override;
    void restore(const std::string& wallpaper) override;
    std::optional<UserWallpaper> usersWallpaper(const std::string& recorded) override
    {
        return inner_->usersWallpaper(recorded);
    }
    void watchUsersWallpaper(std::function<void()> changed) override { inner_->watchUsersWallpaper(std::move(changed)); }

    // Where the desktop showed a clock that a run which died left up, gives
    // the recorded wallpaper back now; does nothing otherwise. For a start
    // that does not put the clock up itself, which would otherwise leave a
    // clock showing the wrong time until it closes.
    void giveBackLeftClock();

    std::string recordFile() const { return programDir_ + "Kuvelo.restore"; }
    // Where a record that cannot be put back is kept for the user.
    std::string unreadableRecordFile() const { return recordFile() + ".bad"; }

    // What the start could not do with a record it found, for the user to
    // read; empty when nothing went wrong.
    const std::string& recoveryProblem() const { return recoveryProblem_; }
    // Why the last write of the record failed; empty once one succeeds.
    const std::string& recordProblem() const { return recordProblem_; }

private:
    void writeRecord();

    std::unique_ptr<Desktop> inner_;
    std::string programDir_;
    std::string startup_;
    bool recorded_ = false;
    bool leftClock_ = false;  // found at start, not given back yet
    std::string running_;  // as last recorded
    std::string recoveryProblem_;
    std::string recordProblem_;
};

}  // namespace kuvelo
