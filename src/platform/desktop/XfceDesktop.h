#pragma once

#include <QDBusConnection>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/Desktop.h"
#include "platform/desktop/ScreenPieces.h"

namespace kuvelo {

// Xfce's wallpaper: the "last-image" properties of xfconf's xfce4-desktop
// channel, one per monitor and workspace, over D-Bus. While the clock is up
// each of them shows it at its own size, centred, on a plain field of that
// backdrop's own colour: its "image-style" is centred and its "color-style"
// solid; the colours themselves are left alone.
class XfceDesktop final : public Desktop {
public:
    // monitors names the connected monitors, for a desktop that has no
    // wallpaper property yet; by default the names of the application's screens.
    explicit XfceDesktop(QDBusConnection bus = QDBusConnection::sessionBus(),
                         std::function<QStringList()> monitors = {});

    // A JSON object: "last-image" maps every last-image property (or, where
    // none exists yet, the ones install would create) to its value, and
    // "style" each of their image and colour styles to its typed value; null
    // where the property does not exist. Empty when xfconf does not answer.
    std::string currentWallpaper() override;
    // Sets every last-image property to the clock bitmap (under its
    // alternating name), creating one per monitor where none exists, with
    // the centred image style and the solid colour style beside each. A
    // whole-screen picture of several monitors gives each monitor's
    // backdrops its part ("Kuvelo-N.bmp"), the monitors named by monitors.
    void install(const ClockPicture& clock) override;
    // The first monitor's picture and style as restore would give them
    // back, on its "rgba1" colour; not known where a gradient or a colour
    // xfconf does not hold shows around the picture.
    std::optional<UserWallpaper> usersWallpaper(const std::string& recorded) override;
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
};

}  // namespace kuvelo
