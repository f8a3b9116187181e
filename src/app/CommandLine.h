#pragma once

#include <optional>
#include <string>
#include <vector>

#include "clock/ClockHands.h"
#include "clock/WallpaperComposer.h"
#include "platform/Bitmap.h"

namespace kuvelo {

// What the command line asks for, once its words are checked.
struct RenderRequest {
    std::string file;
    std::string theme;                 // empty: the theme in use
    std::optional<int> hour, minute;   // none: now
    ClockStyle style;
    // Over a picture: the clock drawn on it as the desktop would show it on
    // one monitor of the size. Empty: the clock alone.
    std::string over;
    QSize size;
    WallpaperStyle overStyle = WallpaperStyle::Zoom;
    std::optional<ClockCorner> corner;  // none: the theme's settings
    std::optional<int> margin;
};

struct CommandLine {
    enum class Action { Window, Render, Check, Help, Version, Usage };
    Action action = Action::Window;
    RenderRequest render;
    std::vector<std::string> files;  // to check
    std::string error;               // Usage: what was wrong
};

// Whether the program was started with words of its own rather than as the
// clock: Qt's own words alone ("-session ID" from a session manager, "-style
// NAME", "-stylesheet FILE", "-reverse" and the like) still start the clock,
// and Qt takes them.
bool IsCommandLine(const std::vector<std::string>& arguments);

// Whether the words ask the running clock to show its window ("--show"
// alone): that start needs the display, since with no clock running it
// becomes the clock.
bool IsShowRequest(const std::vector<std::string>& arguments);

// Reads the words after the program's name. Never raises: a mistake gives
// Action::Usage with its message.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The clock that the tick would show for the request, drawn from the theme
// of the profile file in programDir. Raises Error when the theme is not
// there or one of its files does not load.
Bitmap RenderTheme(const std::string& programDir, const RenderRequest& request, int nowHour, int nowMinute);

// Writes the clock as a 24-bit bitmap or a PNG by the name's ending,
// through a temporary file renamed over the name (a link there is replaced,
// its target untouched). Raises "%s に書き込めません".
void SaveClockPicture(const Bitmap& clock, const std::string& file);

// Runs the program as a command: no window, no display, no single-instance
// lock. Returns the exit status: 0 done, 1 failed, 2 a mistake in the words.
int RunCommandLine(int argc, char* argv[]);

}  // namespace kuvelo
