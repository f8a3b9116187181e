/*
 * Runs ChooseSession over a table of desktop situations and checks the pair it returns: whether a
 * window can be shown, and which Qt platform to use. Each Row becomes a SessionEnvironment whose
 * two probe callbacks answer from the row's flags, so the probes contact no real display server.
 * gtest turns each row into its own test, named after the row.
 */
#include "platform/GraphicalSession.h"

#include <gtest/gtest.h>

namespace kuvelo {
namespace {

struct Row {
    const char* name;
    std::optional<std::string> qtPlatform, display, waylandDisplay;
    bool xAnswers, waylandAnswers;
    bool reachable;
    std::string chosen;
};

// gtest finds this by argument-dependent lookup and prints the row's name in failures instead of
// its raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class ChooseSessionTest : public ::testing::TestWithParam<Row> {};

TEST_P(ChooseSessionTest, PicksTheServerTheWindowCanUse)
{
    const Row& row = GetParam();
    // The probes accept one name each, so a server counts as answering only if ChooseSession
    // passes on the name from the environment.
    SessionEnvironment environment{row.qtPlatform, row.display, row.waylandDisplay,
                                   [&row](const std::string& display) { return row.xAnswers && display == ":1"; },
                                   [&row](const std::string& name) { return row.waylandAnswers && name == "wayland-1"; },
                                   {}};
    const SessionChoice choice = ChooseSession(environment);
    EXPECT_EQ(choice.reachable, row.reachable);
    // An empty name does not mean failure: with the platform set to "wayland" the row is reachable
    // and still expects "", since the user's setting is left alone.
    EXPECT_EQ(choice.qtPlatform, row.chosen);
}

const std::optional<std::string> kUnset;

INSTANTIATE_TEST_SUITE_P(
    Sessions, ChooseSessionTest,
    ::testing::Values(
        Row{"X11", kUnset, ":1", kUnset, true, false, true, "xcb"},
        Row{"XwaylandBesideWayland", kUnset, ":1", "wayland-1", true, true, true, "xcb"},
        Row{"WaylandOnly", kUnset, kUnset, "wayland-1", false, true, true, "wayland"},
        Row{"DeadXBesideWayland", kUnset, ":1", "wayland-1", false, true, true, "wayland"},
        Row{"NothingSet", kUnset, kUnset, kUnset, false, false, false, ""},
        Row{"EmptyValues", kUnset, "", "", true, true, false, ""},
        Row{"DeadX", kUnset, ":1", kUnset, false, false, false, ""},
        Row{"DeadWayland", kUnset, kUnset, "wayland-1", false, false, false, ""},
        // The user's own choice stands, checked where it needs a server.
        Row{"UserChoseWayland", "wayland", ":1", "wayland-1", true, true, true, ""},
        Row{"UserChoseXcbWithoutX", "xcb", kUnset, "wayland-1", false, true, false, ""},
        Row{"UserFallbackList", "wayland;xcb:nograb", ":1", kUnset, true, false, true, ""},
        Row{"UserChoseWaylandEgl", "wayland-egl", kUnset, "wayland-1", false, true, true, ""},
        Row{"OffscreenNeedsNoServer", "offscreen", kUnset, kUnset, false, false, true, ""},
        Row{"EmptyUserChoiceIsNoChoice", "", ":1", kUnset, true, false, true, "xcb"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kuvelo
