#pragma once

#include <string>

#include "platform/Dialogs.h"
#include "platform/HelpViewer.h"
#include "platform/LocalTime.h"
#include "platform/Desktop.h"

namespace kuvelo {

// What the main window is given instead of reaching for the machine.
struct Environment {
    std::string programDir;  // ends with '/'
    LocalTime& localTime;
    Desktop& desktop;
    Dialogs& dialogs;
    HelpViewer& help;
    // The start-at-login entry and the program file it starts; no entry file:
    // the menu item is off and unavailable.
    std::string autostartFile = {};
    std::string programFile = {};
};

}  // namespace kuvelo
