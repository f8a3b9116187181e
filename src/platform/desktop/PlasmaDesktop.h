#pragma once

#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonObject>

#include <map>
#include <string>

#include "platform/Desktop.h"
#include "platform/desktop/AlternatingFile.h"

namespace kuvelo {

// KDE Plasma's wallpaper over D-Bus: Plasma 6's per-screen wallpaper calls,
// or, where the shell lacks them (Plasma 5), a desktop script.
class PlasmaDesktop final : public Desktop {
public:
    explicit PlasmaDesktop(QDBusConnection bus = QDBusConnection::sessionBus());

    // A JSON object with the wallpaper plugin and its parameters of every
    // screen (Plasma 6) or desktop (Plasma 5), on Plasma 5 also the image
    // plugin's own; empty when no shell answers.
    std::string currentWallpaper() override;
    // Shows the clock bitmap (under its alternating name) with the image
    // plugin on every screen or desktop, at its own size and centred on the
    // image plugin's Color, which is left as it is. A screen or desktop that
    // no longer shows the clock when the next minute comes has had a new
    // wallpaper chosen by the user: that one is what restore gives back.
    void install(const ClockPicture& clock) override;
    // Puts back each recorded plugin with its parameters, and the image
    // plugin's Image and FillMode as they were (Plasma's defaults where they
    // had no value); removes the alternating names. A text that is no such
    // object changes nothing.
    void restore(const std::string& wallpaper) override;

private:
    void noteUsersChoice(const std::string& programDir);
    QJsonArray withUsersChoice(QJsonArray wallpapers) const;

    QDBusConnection bus_;
    AlternatingFile shown_;
    std::map<qsizetype, QJsonObject> chosen_;  // by screen or desktop
};

// The text as a double-quoted JSON string literal that every script engine
// reads back exactly: quotes, backslashes, control characters and the two
// line separators U+2028/U+2029 are escaped.
QString JsonStringLiteral(const QString& text);

}  // namespace kuvelo
