#include "platform/GraphicalSession.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace kuvelo {

namespace {

std::optional<std::string> Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

bool Set(const std::optional<std::string>& value) { return value && !value->empty(); }

// The compositor's socket: the name itself where it is a path, else in the runtime folder.
bool CanConnectWayland(const std::string& name)
{
    if (name.empty())
        return false;
    std::string path = name;
    if (name.front() != '/') {
        const std::optional<std::string> runtime = Variable("XDG_RUNTIME_DIR");
        if (!Set(runtime))
            return false;
        path = *runtime + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// Whether Qt can start one of the platforms named ("wayland;xcb", "xcb:option=1").
bool CanStart(std::string_view platforms, const SessionEnvironment& environment)
{
    while (true) {
        const std::size_t end = platforms.find(';');
        const std::string_view entry = platforms.substr(0, end);
        const std::string_view name = entry.substr(0, entry.find(':'));
        if (name == "xcb") {
            if (Set(environment.display) && environment.canConnectX11(*environment.display))
                return true;
        } else if (name.starts_with("wayland")) {
            if (Set(environment.waylandDisplay) && environment.canConnectWayland(*environment.waylandDisplay))
                return true;
        } else if (!name.empty()) {
            return true;  // offscreen, vnc, eglfs …: not ours to judge
        }
        if (end == std::string_view::npos)
            return false;
        platforms.remove_prefix(end + 1);
    }
}

}  // namespace

bool CanConnectX11(const std::string& display)
{
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const bool ok = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return ok;
}

SessionEnvironment SessionEnvironment::fromSystem(int argc, char** argv)
{
    SessionEnvironment environment;
    environment.qtPlatform = Variable("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            environment.qtPlatform = argv[i + 1];
    environment.display = Variable("DISPLAY");
    environment.waylandDisplay = Variable("WAYLAND_DISPLAY");
    environment.canConnectX11 = CanConnectX11;
    environment.canConnectWayland = CanConnectWayland;
    return environment;
}

SessionChoice ChooseSession(const SessionEnvironment& environment)
{
    if (Set(environment.qtPlatform))
        return {CanStart(*environment.qtPlatform, environment), {}};
    if (CanStart("xcb", environment))
        return {true, "xcb"};
    if (CanStart("wayland", environment))
        return {true, "wayland"};
    return {};
}

}  // namespace kuvelo
