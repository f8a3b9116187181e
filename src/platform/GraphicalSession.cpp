#include "platform/GraphicalSession.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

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

// X connections closed when the last owner lets them go.
struct KeptX11Connections {
    std::vector<xcb_connection_t*> connections;
    ~KeptX11Connections()
    {
        for (xcb_connection_t* connection : connections)
            xcb_disconnect(connection);
    }
};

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
    auto kept = std::make_shared<KeptX11Connections>();
    environment.canConnectX11 = [kept](const std::string& display) {
        // A server whose last client has just left (an .xinitrc's xrdb) drops
        // a connection it took before its reset; the next one waits for the
        // reset to end. Where no server listens, each attempt fails at once.
        for (int attempt = 0; attempt < 3; ++attempt) {
            xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
            if (xcb_connection_has_error(connection) == 0) {
                kept->connections.push_back(connection);
                return true;
            }
            xcb_disconnect(connection);
        }
        return false;
    };
    environment.keptConnections = kept;
    environment.canConnectWayland = CanConnectWayland;
    return environment;
}

SessionChoice ChooseSession(const SessionEnvironment& environment)
{
    if (Set(environment.qtPlatform))
        return {CanStart(*environment.qtPlatform, environment), {}, environment.keptConnections};
    if (CanStart("xcb", environment))
        return {true, "xcb", environment.keptConnections};
    if (CanStart("wayland", environment))
        return {true, "wayland", environment.keptConnections};
    return {};
}

}  // namespace kuvelo
