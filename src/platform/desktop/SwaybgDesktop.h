#pragma once

#include <QProcess>

#include <memory>
#include <optional>
#include <string>

#include "platform/Desktop.h"
#include "platform/desktop/AlternatingFile.h"

namespace kuvelo {

// The wallpaper of wlroots compositors: a swaybg of Kuvelo's own shows the
// clock above the user's; ending it uncovers the user's wallpaper again.
class SwaybgDesktop final : public Desktop {
public:
    explicit SwaybgDesktop(std::string program);
    ~SwaybgDesktop() override;

    // Always empty: the user's own swaybg is never touched.
    std::string currentWallpaper() override;
    // Starts "swaybg -i FILE -m center -c #000000" on the clock bitmap (under its
    // alternating name); once it runs, ends the swaybg Kuvelo started before.
    // Where it does not start, the one before stays.
    void install(const ClockPicture& clock) override;
    // Ends Kuvelo's own swaybg and removes the alternating names.
    void restore(const std::string& wallpaper) override;
    // The running swaybg's process id and start time, as JSON.
    std::string leftRunning() override;
    // Ends the process recorded, where one with that id and start time runs.
    void endLeftOver(const std::string& running) override;
    // Ends every process of this user whose command line is the one this
    // backend starts swaybg with, on bitmapFile or one of its alternating
    // names: also the one a Kuvelo killed during a minute's change started.
    // sway's own swaybg, which names its outputs, never matches.
    void endOrphansShowing(const std::string& bitmapFile) override;

private:
    std::string program_;
    // Only a child of ours is ever ended: QProcess knows when it has gone, so
    // its id cannot have passed to another process.
    std::unique_ptr<QProcess> running_;
    AlternatingFile shown_;
};

// The start time of a process (field 22 of /proc/PID/stat, in clock ticks
// since boot); nullopt where no such process can be read.
std::optional<qulonglong> ProcessStartTime(qint64 pid);

}  // namespace kuvelo
