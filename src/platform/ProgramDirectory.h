#pragma once

#include <string>
#include <string_view>

namespace kuvelo {

// The files Kuvelo keeps in the program directory: its settings, and the
// clock bitmap written every minute.
inline constexpr std::string_view kSettingsFileName = "Env.ini";
inline constexpr std::string_view kClockBitmapName = "Kuvelo.bmp";

// The name the starting settings go by wherever they lie, so that they never
// stand in for the live "Env.ini" of a build directory.
inline constexpr const char* kStartingSettingsName = "Env.ini.start";

// Where the program's shared data lies: <executableDir>/../share/kuvelo/ for an
// installed copy (when that directory exists), otherwise executableDir itself.
// Ends with '/'.
std::string SharedDataDir(const std::string& executableDir);

// The program directory. A copy that stands alone (sharedDataDir is its own
// directory) keeps its settings beside itself while that directory is
// writable. An installed copy, or one in a directory it cannot write, keeps
// them in dataHome + "/Kuvelo/", which is created (a failure shows later, as
// the error of the first write). Ends with '/'.
std::string ChooseProgramDir(const std::string& executableDir, const std::string& dataHome,
                             const std::string& sharedDataDir);

// On a start where programDir holds no "Env.ini" yet, copies the pictures
// (*.bmp) and hand figure files (*.hnd) of sharedDataDir there, then the
// starting settings as "Env.ini". A file that exists is never replaced, and
// every file appears whole or not at all. Best effort: what cannot be copied
// is left out, and the program starts as on a first start. Never raises.
void ProvideStartingFiles(const std::string& programDir, const std::string& sharedDataDir);

// The directories of this run, chosen as above for the running program file
// and the user's data home. Needs the application object.
struct ProgramDirs {
    std::string sharedData;
    std::string program;
};
ProgramDirs ProgramDirsOfThisRun();

}  // namespace kuvelo
