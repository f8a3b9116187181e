#pragma once

#include <QDBusConnection>
#include <QStringList>

#include <functional>
#include <set>
#include <string>

#include "platform/Desktop.h"

namespace kuvelo {

// Xfce's wallpaper: the "last-image" properties of xfconf's xfce4-desktop
// channel, one per monitor and workspace, over D-Bus.
class XfceDesktop final : public Desktop {
public:
    // monitors names the connected monitors, for a desktop that has no
    // wallpaper property yet; by default the names of the application's screens.
    explicit XfceDesktop(QDBusConnection bus = QDBusConnection::sessionBus(),
                         std::function<QStringList()> monitors = {});

    // A JSON object of every last-image property with its value; empty when
    // xfconf does not answer.
    std::string currentWallpaper() override;
    // Sets every last-image property to the clock bitmap (under its
    // alternating name), creating one per monitor where none exists.
    void install(const ClockPicture& clock) override;
    // Sets each recorded property back, removes the ones install created, and
    // removes the alternating names.
    void restore(const std::string& wallpaper) override;

private:
    QDBusConnection bus_;
    std::function<QStringList()> monitors_;
    std::set<QString> created_;  // properties that only exist because install made them
    std::string lastBitmap_;
};

}  // namespace kuvelo
