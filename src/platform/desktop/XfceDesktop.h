#pragma once

#include <QDBusConnection>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>
#include <optional>
#include <string>

#include "platform/Desktop.h"
#include "platform/desktop/BusSignal.h"
#include "platform/desktop/ScreenPieces.h"

namespace kuvelo {

// Xfce's wallpaper: the "last-image" properties of xfconf's xfce4-desktop
// channel, one per connected monitor and workspace, over D-Bus. While the
// clock is up each of them shows it at its own size, centred, on a plain
// field of that backdrop's own colour: its "image-style" is centred and its
// "color-style" solid (on xfdesktop 4.20, transparent where the backdrop
// shows that already, which is black); the colours themselves are left
// alone. Properties of monitors xfdesktop does not draw, such as a
// distribution's default profile's numbered ones, are never touched.
class XfceDesktop final : public Desktop {
public:
    // monitors names the connected monitors as xfdesktop does (their RandR
    // outputs), in their order; by default the names of the application's
    // screens. Where it names none, every monitor's properties count.
    explicit XfceDesktop(QDBusConnection bus = QDBusConnection::sessionBus(),
                         std::function<QStringList()> monitors = {});

    // A JSON object: "last-image" maps every last-image property of the
    // connected monitors (or, where a monitor has none yet, the one install
    // would create) to its value, and "style" each of their image and colour
    // styles to its typed value; null where the property does not exist.
    // Empty when xfconf does not answer.
    std::string currentWallpaper() override;
    // Sets those last-image properties to the clock bitmap (under its
    // alternating name), creating one for a monitor that has none, with the
    // clock's image and colour styles beside each. A whole-screen picture of
    // several monitors gives each monitor's backdrops its part
    // ("Kuvelo-N.bmp"), the monitors named by monitors.
    void install(const ClockPicture& clock) override;
    // The first monitor's picture and style as restore would give them
    // back, on its colour as xfdesktop draws it (4.20 draws a backdrop
    // without a colour style transparent, which is black; 4.18 solid); not
    // known where a gradient, 4.18's transparent or a colour xfconf does not
    // hold shows around the picture.
    std::optional<UserWallpaper> usersWallpaper(const std::string& recorded) override;
    // xfconf's PropertyChanged and PropertyRemoved of the desktop's backdrops.
    void watchUsersWallpaper(std::function<void()> changed) override;
    // Puts back each property install writes as the text records it (null:
    // removes it); where the text lacks one (a record of the images alone, as
    // earlier versions wrote), the value found at start. A property the user
    // changed since keeps the user's new value, also across the next
    // minute's install. Removes the alternating names.
    void restore(const std::string& wallpaper) override;

private:
    using Value = std::optional<QVariant>;  // nullopt: the property does not exist

    QDBusConnection bus_;
    std::function<QStringList()> monitors_;
    ScreenFiles pieces_;
    std::map<QString, Value> found_;    // at start, or at the last restore
    std::map<QString, QVariant> wrote_;  // by the last install; empty while the clock is down
    std::map<QString, Value> chosen_;   // by the user while the clock was up
    std::vector<std::unique_ptr<BusSignal>> watched_;
};

}  // namespace kuvelo
