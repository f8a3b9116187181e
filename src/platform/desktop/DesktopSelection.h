#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Desktop.h"

namespace kuvelo {

// What the choice of a wallpaper backend looks at, passed in so that the
// choice can be made from a table of cases.
struct DesktopContext {
    // The value of an environment variable; nullopt when it is unset.
    std::function<std::optional<std::string>(const std::string& name)> variable;
    // The full path of a program found on the given PATH; empty when none.
    std::function<std::string(const std::string& program, const std::string& path)> findProgram;
    // Whether an X server answers on the given display name.
    std::function<bool(const std::string& display)> canConnectX11;

    // The context of this process: its environment, its file system, its X server.
    static DesktopContext fromSystem();
};

enum class DesktopKind { GnomeSettings, CinnamonSettings, MateSettings, Plasma, Xfce, Sway, Swaybg, X11Root, None };

struct DesktopChoice {
    DesktopKind kind = DesktopKind::None;
    std::string program;  // sway: its socket; swaybg: its full path; X11 root: the display name
};

// Picks the backend: a known desktop named in XDG_CURRENT_DESKTOP first (the
// first recognised entry wins), then sway's own IPC where SWAYSOCK is set,
// then swaybg under another Wayland compositor, then a reachable X11 display,
// else none.
DesktopChoice ChooseDesktopKind(const DesktopContext& context);

// The backend for a choice; never null.
std::unique_ptr<Desktop> MakeDesktop(const DesktopChoice& choice);

// The backend for ChooseDesktopKind's choice; never null.
std::unique_ptr<Desktop> ChooseDesktop(const DesktopContext& context);

inline constexpr std::string_view kProgramDirNotUtf8 =
    "プログラムのフォルダ %s の名前は UTF-8 ではないため、このデスクトップには時計を表示できません"
    " (Kuvelo.bmp は毎分書き込まれます)";

// The message for a program folder the chosen desktop cannot be told of:
// Plasma, Xfce and MATE take a path only as UTF-8 text. Empty where there is
// nothing to say.
std::string DesktopPathProblem(DesktopKind kind, const std::string& programDir);

}  // namespace kuvelo
