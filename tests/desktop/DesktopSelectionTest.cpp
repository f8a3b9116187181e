/*
 * Checks how a desktop is picked from environment variables, a program lookup and an X11 probe,
 * all three faked from a table. Each row describes one imagined session; ContextOf turns it into
 * the context that ChooseDesktopKind questions, and the answer must match the row's kind and
 * program string. Two smaller tests cover the object built when nothing fits and the message for a
 * program folder whose name is not UTF-8.
 */
#include "platform/desktop/DesktopSelection.h"

#include <gtest/gtest.h>

#include <map>

namespace kuvelo {
namespace {

struct Row {
    const char* name;
    // A variable missing here is unset, which is not the same as one present with an empty value.
    std::map<std::string, std::string> environment;
    bool swaybgOnPath;
    bool x11Answers;
    DesktopKind expected;
    // The detail that goes with the kind: the Sway socket, the path of swaybg or the X display. It
    // is empty for desktops chosen by name and for None.
    std::string program;
};

// The lambdas hold the row by reference, so the row must outlive the context made from it.
DesktopContext ContextOf(const Row& row)
{
    DesktopContext context;
    context.variable = [&row](const std::string& name) -> std::optional<std::string> {
        const auto it = row.environment.find(name);
        if (it == row.environment.end())
            return std::nullopt;
        return it->second;
    };
    context.findProgram = [&row](const std::string& program, const std::string& path) -> std::string {
        // Answers only for the exact search path /scratch/bin, so the Swaybg row passes only if
        // PATH was taken from the faked environment and handed on.
        if (!row.swaybgOnPath || program != "swaybg" || path != "/scratch/bin")
            return {};
        return "/scratch/bin/swaybg";
    };
    context.canConnectX11 = [&row](const std::string& display) { return row.x11Answers && display == ":7"; };
    return context;
}

using Env = std::map<std::string, std::string>;
const Env kSway = {{"SWAYSOCK", "/run/sway.sock"}, {"PATH", "/scratch/bin"}};
const Env kWayland = {{"WAYLAND_DISPLAY", "wayland-1"}, {"PATH", "/scratch/bin"}};
const Env kX11 = {{"DISPLAY", ":7"}};

TEST(DesktopSelection, ChoosesByDesktopThenSwaybgThenX11)
{
    // The rows fix the precedence as well as the names. "Foo:kde" is split at the colon, Foo is
    // unknown and kde matches whatever its case, giving Plasma; "xfce4" equals no known name as a
    // whole entry, giving None.
    const Row rows[] = {
        {"gnome", {{"XDG_CURRENT_DESKTOP", "GNOME"}}, false, false, DesktopKind::GnomeSettings, ""},
        {"ubuntu", {{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}, false, false, DesktopKind::GnomeSettings, ""},
        {"flashback", {{"XDG_CURRENT_DESKTOP", "GNOME-Flashback:GNOME"}}, false, false, DesktopKind::GnomeSettings, ""},
        {"unity", {{"XDG_CURRENT_DESKTOP", "Unity:Unity7:ubuntu"}}, false, false, DesktopKind::GnomeSettings, ""},
        {"budgie", {{"XDG_CURRENT_DESKTOP", "Budgie"}}, false, false, DesktopKind::GnomeSettings, ""},
        {"pantheon", {{"XDG_CURRENT_DESKTOP", "Pantheon"}}, false, false, DesktopKind::GnomeSettings, ""},
        {"x-cinnamon", {{"XDG_CURRENT_DESKTOP", "X-Cinnamon"}}, false, false, DesktopKind::CinnamonSettings, ""},
        {"cinnamon", {{"XDG_CURRENT_DESKTOP", "cinnamon"}}, false, false, DesktopKind::CinnamonSettings, ""},
        {"mate", {{"XDG_CURRENT_DESKTOP", "MATE"}}, false, false, DesktopKind::MateSettings, ""},
        {"kde", {{"XDG_CURRENT_DESKTOP", "KDE"}}, false, false, DesktopKind::Plasma, ""},
        {"xfce", {{"XDG_CURRENT_DESKTOP", "XFCE"}}, false, false, DesktopKind::Xfce, ""},
        {"unknown first entry", {{"XDG_CURRENT_DESKTOP", "Foo:kde"}}, false, false, DesktopKind::Plasma, ""},
        {"desktop beats sway", {{"XDG_CURRENT_DESKTOP", "GNOME"}, {"SWAYSOCK", "/s"}, {"PATH", "/scratch/bin"}},
         true, true, DesktopKind::GnomeSettings, ""},
        {"no substring match", {{"XDG_CURRENT_DESKTOP", "xfce4"}}, false, false, DesktopKind::None, ""},
        {"sway", kSway, true, false, DesktopKind::Sway, "/run/sway.sock"},
        {"sway without swaybg on the path", kSway, false, false, DesktopKind::Sway, "/run/sway.sock"},
        {"sway beats x11", {{"SWAYSOCK", "/s"}, {"DISPLAY", ":7"}}, false, true, DesktopKind::Sway, "/s"},
        {"other wayland compositor", kWayland, true, true, DesktopKind::Swaybg, "/scratch/bin/swaybg"},
        {"wayland without swaybg, x11", {{"WAYLAND_DISPLAY", "w"}, {"PATH", "/scratch/bin"}, {"DISPLAY", ":7"}},
         false, true, DesktopKind::X11Root, ":7"},
        {"empty SWAYSOCK", {{"SWAYSOCK", ""}, {"PATH", "/scratch/bin"}}, true, false, DesktopKind::None, ""},
        {"x11", kX11, false, true, DesktopKind::X11Root, ":7"},
        {"x11 not answering", kX11, false, false, DesktopKind::None, ""},
        {"nothing", {}, true, true, DesktopKind::None, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const DesktopChoice choice = ChooseDesktopKind(ContextOf(row));
        EXPECT_EQ(choice.kind, row.expected);
        EXPECT_EQ(choice.program, row.program);
    }
}

TEST(DesktopSelection, NoDesktopWhenNothingFits)
{
    const Row row{"nothing", {}, false, false, DesktopKind::None, ""};
    const std::unique_ptr<Desktop> desktop = ChooseDesktop(ContextOf(row));
    // A null pointer would fail here too, since dynamic_cast turns null into null: an object must
    // exist even when no desktop fits.
    EXPECT_NE(dynamic_cast<NoDesktop*>(desktop.get()), nullptr);
}

TEST(DesktopSelection, AFolderNameThatIsNoUtf8IsSaidOfTheDesktopsThatTakeOnlyText)
{
    // In UTF-8 the byte 0xE9 must be followed by continuation bytes, and a slash is none, so this
    // path cannot be decoded.
    const std::string latin1 = "/home/u/caf\xe9/";
    const std::string said =
        "プログラムのフォルダ " + latin1 + " の名前は UTF-8 ではないため、このデスクトップには時計を表示できません"
        " (Kuvelo.bmp は毎分書き込まれます)";
    const struct {
        DesktopKind kind;
        bool textOnly;
    } rows[] = {{DesktopKind::Plasma, true},           {DesktopKind::Xfce, true},
                {DesktopKind::MateSettings, true},     {DesktopKind::GnomeSettings, false},
                {DesktopKind::CinnamonSettings, false}, {DesktopKind::Sway, false},
                {DesktopKind::Swaybg, false},          {DesktopKind::X11Root, false},
                {DesktopKind::None, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.kind));
        EXPECT_EQ(DesktopPathProblem(row.kind, latin1), row.textOnly ? said : "");
        // Non-ASCII letters alone are no problem: a valid UTF-8 name gives an empty message for
        // every kind in the table.
        EXPECT_EQ(DesktopPathProblem(row.kind, "/home/u/時計/"), "");
    }
}

}  // namespace
}  // namespace kuvelo
