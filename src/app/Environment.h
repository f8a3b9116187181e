#pragma once

#include <QRect>
#include <functional>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/HelpViewer.h"
#include "platform/LocalTime.h"
#include "platform/Desktop.h"

namespace kuvelo {

// What the main window is given instead of reaching for the machine.
struct Environment {
    std::string programDir;  // ends with '/'
    LocalTime& localTime;
    DesktopClock& desktop;
    Dialogs& dialogs;
    HelpViewer& help;
    // The start-at-login entry and the program file it starts; no entry file:
    // the menu item is off and unavailable.
    std::string autostartFile = {};
    std::string programFile = {};
    // The monitors in device pixels, for the clock over the wallpaper; none
    // given: the screens Qt knows.
    std::function<std::vector<QRect>()> monitors = {};
    // What the panels leave of each of those monitors, in the same pixels;
    // none given: the screens' available areas Qt knows, or with monitors
    // given, the whole monitors.
    std::function<std::vector<QRect>()> workAreas = {};
};

}  // namespace kuvelo
