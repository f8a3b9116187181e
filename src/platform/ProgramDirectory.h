#pragma once

#include <optional>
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

// The program file, from the raw bytes of the link given (/proc/self/exe):
// a folder named in another code page is still the folder it is. None when
// it cannot be read.
std::optional<std::string> ExecutableFile(const std::string& link = "/proc/self/exe");

// The folder of that file, with '/' at its end.
std::optional<std::string> ExecutableDirectory(const std::string& link = "/proc/self/exe");

// The user's data home from XDG_DATA_HOME and HOME (either may be null):
// empty when neither names an absolute folder.
std::string DataHome(const char* xdgDataHome, const char* home);

// Whether Kuvelo can make files in the folder.
bool IsWritableDirectory(const std::string& dir);

// The program directory. A copy that stands alone (sharedDataDir is its own
// directory) keeps its settings beside itself while that directory is
// writable. An installed copy, or one in a directory it cannot write, keeps
// them in dataHome + "/Kuvelo/", which is created; with no data home, or,
// for a copy that stands alone, one that cannot be made, the program's own
// folder it is. Ends with '/'. The caller tells the user when
// the folder chosen cannot be written.
std::string ChooseProgramDir(const std::string& executableDir, const std::string& dataHome,
                             const std::string& sharedDataDir);

// On a start where programDir holds no "Env.ini" yet, copies the pictures
// (*.bmp) and hand figure files (*.hnd) of sharedDataDir there, then the
// settings: sharedDataDir's own "Env.ini" where it has one (a folder of its
// own Kuvelo cannot write), otherwise the starting settings, as "Env.ini". A
// file that exists is never replaced. All or nothing: every file is copied
// into a folder of its own first and only then moved into place, so a full
// disk leaves none of them. Returns why nothing was copied, for the user to be
// told at once ("最初の起動のファイルを %s に用意できません: ..."), or empty
// when it was done or there was nothing to do; a program folder Kuvelo cannot
// write is no problem to tell (it starts as on a first start). Never raises.
[[nodiscard]] std::string ProvideStartingFiles(const std::string& programDir, const std::string& sharedDataDir);

// The directories of this run, chosen as above for the running program file
// and the user's data home; none when the program file cannot be found.
struct ProgramDirs {
    std::string sharedData;
    std::string program;
};
std::optional<ProgramDirs> ProgramDirsOfThisRun();

// What a run that cannot find its program file says, on a line of its own.
inline constexpr const char* kNoProgramFolderMessage =
    "Kuvelo: cannot find the folder of the program file (/proc/self/exe)\n";

}  // namespace kuvelo
