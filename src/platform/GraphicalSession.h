#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kuvelo {

// Said on stderr, with exit status 1, where no window can be shown.
inline constexpr const char* kNoGraphicalSession =
    "Kuvelo needs a graphical session: DISPLAY or WAYLAND_DISPLAY is not set or not reachable";

// What decides which display server Kuvelo's window goes to.
struct SessionEnvironment {
    std::optional<std::string> qtPlatform;      // QT_QPA_PLATFORM, or Qt's -platform argument
    std::optional<std::string> display;         // DISPLAY
    std::optional<std::string> waylandDisplay;  // WAYLAND_DISPLAY
    std::function<bool(const std::string&)> canConnectX11;
    std::function<bool(const std::string&)> canConnectWayland;

    // The process's environment and argument vector, with real connection attempts.
    static SessionEnvironment fromSystem(int argc, char** argv);
};

struct SessionChoice {
    bool reachable = false;  // false: there is nowhere to show a window
    std::string qtPlatform;  // the Qt platform to ask for; empty: the user's own choice stands
};

// An X server, where there is one (also Xwayland beside a Wayland
// compositor, where the window can stay on top and be placed and minimised);
// else Wayland. A platform the user named is kept, and checked only where it
// needs one of these two servers.
SessionChoice ChooseSession(const SessionEnvironment& environment);

// Whether an X server answers at the display name (a connection is made and closed).
bool CanConnectX11(const std::string& display);

}  // namespace kuvelo
