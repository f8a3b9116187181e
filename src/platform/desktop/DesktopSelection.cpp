/*
 * Decides from the session's environment which wallpaper backend to use, then builds it.
 * ChooseDesktopKind does the deciding and touches the system only through the functions in
 * DesktopContext, which fromSystem fills with the real ones. Its DesktopChoice pairs a kind with
 * one text whose meaning depends on that kind, and MakeDesktop passes this text to the backends
 * that need it. Where nothing fits, the result is a NoDesktop, not a null pointer.
 */
#include "platform/desktop/DesktopSelection.h"

#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdlib>

#include "platform/Codepage.h"
#include "platform/Error.h"
#include "platform/GraphicalSession.h"
#include "platform/desktop/GSettingsDesktop.h"
#include "platform/desktop/PlasmaDesktop.h"
#include "platform/desktop/SwayDesktop.h"
#include "platform/desktop/SwaybgDesktop.h"
#include "platform/desktop/X11RootDesktop.h"
#include "platform/desktop/XfceDesktop.h"

namespace kuvelo {

namespace {

struct NamedDesktop {
    const char* name;
    DesktopKind kind;
};

// Entries are matched whole, without regard to case: "GNOME" finds "gnome", while "gnome-classic"
// finds nothing.
constexpr std::array kKnownDesktops = {
    NamedDesktop{"gnome", DesktopKind::GnomeSettings},
    NamedDesktop{"unity", DesktopKind::GnomeSettings},
    NamedDesktop{"budgie", DesktopKind::GnomeSettings},
    NamedDesktop{"pantheon", DesktopKind::GnomeSettings},
    NamedDesktop{"x-cinnamon", DesktopKind::CinnamonSettings},
    NamedDesktop{"cinnamon", DesktopKind::CinnamonSettings},
    NamedDesktop{"mate", DesktopKind::MateSettings},
    NamedDesktop{"kde", DesktopKind::Plasma},
    NamedDesktop{"xfce", DesktopKind::Xfce},
};

constexpr const char* kSwaybg = "swaybg";

std::optional<DesktopKind> KnownDesktop(const QString& entry)
{
    for (const NamedDesktop& known : kKnownDesktops)
        if (entry.compare(QLatin1String(known.name), Qt::CaseInsensitive) == 0)
            return known.kind;
    return std::nullopt;
}

}  // namespace

DesktopContext DesktopContext::fromSystem()
{
    DesktopContext context;
    // A variable that is set but empty comes back as an empty string, not as nullopt, so callers
    // that need a value test for both.
    context.variable = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value)
            return std::nullopt;
        return std::string(value);
    };
    context.findProgram = [](const std::string& program, const std::string& path) {
        const QStringList dirs = QString::fromStdString(path).split(QLatin1Char(':'), Qt::SkipEmptyParts);
        // Gives an empty string when the program is not found. With no directories left in the
        // list, Qt searches the system's own paths instead.
        return QStandardPaths::findExecutable(QString::fromStdString(program), dirs).toStdString();
    };
    context.canConnectX11 = CanConnectX11;
    return context;
}

DesktopChoice ChooseDesktopKind(const DesktopContext& context)
{
    if (const auto current = context.variable("XDG_CURRENT_DESKTOP")) {
        // The variable is a colon-separated list and the first known entry wins: "ubuntu:GNOME"
        // skips "ubuntu" and gives GnomeSettings. If no entry is known, the checks below decide.
        for (const QString& entry : QString::fromStdString(*current).split(QLatin1Char(':')))
            if (const auto kind = KnownDesktop(entry.trimmed()))
                return {*kind, {}};
    }
    // Tested before WAYLAND_DISPLAY, because a Sway session sets that too and would otherwise be
    // taken for the general swaybg case. The choice carries the socket path here, not a program.
    if (const auto sock = context.variable("SWAYSOCK"); sock && !sock->empty())
        return {DesktopKind::Sway, *sock};
    // Comes before DISPLAY, which a Wayland session may also set for Xwayland. Without a swaybg on
    // the path, the choice falls through to the X11 check.
    if (const auto wayland = context.variable("WAYLAND_DISPLAY"); wayland && !wayland->empty()) {
        const std::string path = context.variable("PATH").value_or(std::string());
        const std::string program = context.findProgram(kSwaybg, path);
        if (!program.empty())
            return {DesktopKind::Swaybg, program};
    }
    if (const auto display = context.variable("DISPLAY"); display && !display->empty()) {
        // A DISPLAY that is set may name a server that is gone, so X11Root is chosen only once a
        // connection succeeds; the display name goes along as the choice's text.
        if (context.canConnectX11(*display))
            return {DesktopKind::X11Root, *display};
    }
    return {DesktopKind::None, {}};
}

std::unique_ptr<Desktop> ChooseDesktop(const DesktopContext& context)
{
    return MakeDesktop(ChooseDesktopKind(context));
}

std::string DesktopPathProblem(DesktopKind kind, const std::string& programDir)
{
    // Only these three kinds need the program directory to be valid UTF-8; for the others the
    // result is empty, meaning no problem, whatever the path holds.
    const bool textOnly = kind == DesktopKind::Plasma || kind == DesktopKind::Xfce || kind == DesktopKind::MateSettings;
    if (!textOnly || IsValidUtf8(programDir))
        return {};
    return Error::format(kProgramDirNotUtf8, programDir).what();
}

std::unique_ptr<Desktop> MakeDesktop(const DesktopChoice& choice)
{
    // A kind added to DesktopKind needs a case here, or it ends as NoDesktop like None.
    switch (choice.kind) {
    case DesktopKind::GnomeSettings:
        return std::make_unique<GSettingsDesktop>(GSettingsDesktop::Family::Gnome);
    case DesktopKind::CinnamonSettings:
        return std::make_unique<GSettingsDesktop>(GSettingsDesktop::Family::Cinnamon);
    case DesktopKind::MateSettings:
        return std::make_unique<GSettingsDesktop>(GSettingsDesktop::Family::Mate);
    case DesktopKind::Plasma:
        return std::make_unique<PlasmaDesktop>();
    case DesktopKind::Xfce:
        return std::make_unique<XfceDesktop>();
    case DesktopKind::Sway:
        // The field holds what ChooseDesktopKind stored for the kind: the socket for Sway, the
        // executable for Swaybg, the display name for X11Root.
        return std::make_unique<SwayDesktop>(choice.program);
    case DesktopKind::Swaybg:
        return std::make_unique<SwaybgDesktop>(choice.program);
    case DesktopKind::X11Root:
        return std::make_unique<X11RootDesktop>(choice.program);
    case DesktopKind::None:
        break;
    }
    return std::make_unique<NoDesktop>();
}

}  // namespace kuvelo
