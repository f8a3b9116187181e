#pragma once

#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonObject>
#include <QRect>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/desktop/AlternatingFile.h"
#include "platform/desktop/ScreenPieces.h"

namespace kuvelo {

// KDE Plasma's wallpaper over D-Bus: Plasma 6's per-screen wallpaper calls,
// or, where the shell lacks them (Plasma 5), a desktop script.
class PlasmaDesktop final : public Desktop {
public:
    // screens gives Plasma 6's screens in its order, in device pixels; by
    // default the application's. Plasma 5 is asked for each desktop's.
    explicit PlasmaDesktop(QDBusConnection bus = QDBusConnection::sessionBus(),
                           std::function<std::vector<QRect>()> screens = {});
    ~PlasmaDesktop() override;

    // A JSON object with the wallpaper plugin and its parameters of every
    // screen (Plasma 6) or desktop (Plasma 5), on Plasma 5 also the image
    // plugin's own; empty when no shell answers.
    std::string currentWallpaper() override;
    // Shows the clock bitmap (under its alternating name) with the image
    // plugin on every screen or desktop, at its own size and centred on the
    // image plugin's Color, which is left as it is; where the clock is larger
    // than a screen, or is the whole screen, each screen gets its own piece
    // ("Kuvelo-N.bmp", alternating too) at exactly its size or less. A screen
    // or desktop that no longer shows the clock when the next minute comes
    // has had a new wallpaper chosen by the user, one that shows it in
    // another positioning a new FillMode: that is what restore gives back.
    void install(const ClockPicture& clock) override;
    // Puts back each recorded plugin with its parameters, and the image
    // plugin's Image and FillMode as they were (Plasma's defaults where they
    // had no value); removes the alternating names. A text that is no such
    // object changes nothing.
    void restore(const std::string& wallpaper) override;
    // An object of a known Plasma version with a plugin for each screen or
    // desktop; a value in it that names nothing (an older record's null for
    // Plasma 6's colours) is not sent, and does not make it unreadable.
    bool canRestore(const std::string& wallpaper) override;
    // The first screen's or desktop's wallpaper as restore would give it
    // back: the image plugin's picture file in its FillMode on its Color, or
    // the colour plugin's Color; not known for other plugins, Plasma's own
    // default, a wallpaper package, the one-way tilings and Blur.
    std::optional<UserWallpaper> usersWallpaper(const std::string& recorded) override;
    // Plasma's configuration of the desktops rewritten (Plasma 5 and 6),
    // and Plasma 6's wallpaperChanged signal.
    void watchUsersWallpaper(std::function<void()> changed) override;

private:
    int Version() const;
    std::vector<QRect> DesktopScreens();
    void noteUsersChoice(const std::string& programDir);
    QJsonArray withUsersChoice(QJsonArray wallpapers) const;

    QDBusConnection bus_;
    std::function<std::vector<QRect>()> screens_;
    int version_ = 0;  // not known yet
    std::vector<QRect> knownScreens_;  // the desktops' screens as Plasma last told them
    std::string programDir_;  // of the clock bitmap last installed
    ScreenFiles pieces_;
    std::map<qsizetype, QJsonObject> chosen_;  // by screen or desktop
    std::map<qsizetype, QJsonValue> chosenFillMode_;

    // Watched while the backend lives.
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

// The text as a double-quoted JSON string literal that every script engine
// reads back exactly: quotes, backslashes, control characters and the two
// line separators U+2028/U+2029 are escaped.
QString JsonStringLiteral(const QString& text);

}  // namespace kuvelo
