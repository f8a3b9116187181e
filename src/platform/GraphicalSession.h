#pragma once

#include <functional>
#include <memory>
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
    // What the connection attempts keep open until the window's own
    // connection is made; passed on in the choice.
    std::shared_ptr<void> keptConnections;

    // The process's environment and argument vector, with real connection
    // attempts; an X connection that succeeds is kept (see SessionChoice).
    static SessionEnvironment fromSystem(int argc, char** argv);
};

struct SessionChoice {
    bool reachable = false;  // false: there is nowhere to show a window
    std::string qtPlatform;  // the Qt platform to ask for; empty: the user's own choice stands
    // The check's X connection, to be let go once Qt has its own: an X server
    // whose last client leaves resets (Xvfb, an xinit session whose first
    // client is Kuvelo), and a connection that arrives in the reset fails.
    std::shared_ptr<void> keptConnections;
};

// An X server, where there is one (also Xwayland beside a Wayland
// compositor, where the window can stay on top and be placed and minimised);
// else Wayland. A platform the user named is kept, and checked only where it
// needs one of these two servers.
SessionChoice ChooseSession(const SessionEnvironment& environment);

// Whether an X server answers at the display name (a connection is made and closed).
bool CanConnectX11(const std::string& display);

}  // namespace kuvelo
