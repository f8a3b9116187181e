#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "clock/ClockModes.h"
#include "platform/TIniFile.h"
#include "schedule/Schedule.h"

namespace kuvelo {

// "Env.ini": its key names and the defaults of its reads, declared once.
namespace envini {
// The section of the global settings, which is also the theme of a first start.
inline constexpr std::string_view kDefaultSection = "Default";

inline constexpr std::string_view kSectName = "SectName";
inline constexpr std::string_view kClockMode = "ClockMode";
inline constexpr std::string_view kCheckOn = "CheckOn";
inline constexpr std::array<std::string_view, kScheduleTimeCount> kCheckTime = {
    "CheckTime00", "CheckTime01", "CheckTime10", "CheckTime11", "CheckTime20", "CheckTime21"};

// Kuvelo's own keys of [Default], beyond the classic ones. An absent
// SmoothHands or 0 draws as ever; the window place is written once known.
inline constexpr std::string_view kSmoothHands = "SmoothHands";
inline constexpr std::string_view kWindowLeft = "WindowLeft";
inline constexpr std::string_view kWindowTop = "WindowTop";
// An absent OverWallpaper or 0 shows the clock alone on the desktop, as ever;
// 1 draws it over the user's own wallpaper, at OverPlace (0 the centre, 1 top
// left, 2 top right, 3 bottom left, 4 bottom right) OverMargin pixels from a
// corner's edges.
inline constexpr std::string_view kOverWallpaper = "OverWallpaper";
inline constexpr std::string_view kOverPlace = "OverPlace";
inline constexpr std::string_view kOverMargin = "OverMargin";
inline constexpr int32_t kDefaultOverMargin = 32;
inline constexpr int32_t kMaxOverMargin = 4096;

inline constexpr int32_t kDefaultClockMode = ModeSetup;
inline constexpr int32_t kDefaultCheckTime = 0;

// One theme file: the key of its directory, the key of its name and the name
// a theme switch takes when the key is missing (a start takes none).
struct ThemeFileKeys {
    std::string_view pathKey;
    std::string_view nameKey;
    std::string_view switchDefaultName;
};
inline constexpr ThemeFileKeys kPicture = {"PicPath", "PaName", "Clock.bmp"};
inline constexpr ThemeFileKeys kHourHand = {"HHPath", "HHName", "HHand.hnd"};
inline constexpr ThemeFileKeys kMinuteHand = {"MHPath", "MHName", "MHand.hnd"};

inline constexpr std::string_view kMX = "MX";
inline constexpr std::string_view kMY = "MY";
inline constexpr std::string_view kHX = "HX";
inline constexpr std::string_view kHY = "HY";
inline constexpr std::string_view kHHSize = "HHSize";
inline constexpr std::string_view kMHSize = "MHSize";
inline constexpr int32_t kDefaultHandSize = 100;
}  // namespace envini

// The current settings the main window owns. The values are those of a very
// first start, when there is no "Env.ini".
struct Settings {
    std::string SectName{envini::kDefaultSection};
    std::string PicPath, HHPath, MHPath;  // only used to build the full paths
    std::string PictureFile;              // empty: the built-in picture stays
    std::string HourHandFile;             // empty: the built-in figure stands in
    std::string MinuteHandFile;
    int16_t HX = 64, HY = 64;
    int16_t MX = 64, MY = 64;
    int16_t HHSize = envini::kDefaultHandSize, MHSize = envini::kDefaultHandSize;
    int16_t ClockMode = ModeSetup;
    // In the order of their keys CheckTime00, 01, 10, 11, 20, 21.
    kuvelo::ScheduleTimes ScheduleTimes{};
    bool CheckOn = false;  // where a read puts the schedule switch
    bool SmoothHands = false;  // antialiased hands
    bool OverWallpaper = false;  // the clock over the user's wallpaper on the desktop
    int16_t OverPlace = 0;       // as the key's values
    int16_t OverMargin = envini::kDefaultOverMargin;
    // Where the clock-alone window stood when the program last closed.
    bool HasWindowPlace = false;
    int16_t WindowLeft = 0, WindowTop = 0;
};

// The picture shown before a theme's own picture is loaded; the pivots
// default to half its size.
struct PictureSize {
    int width = 0;
    int height = 0;
};

// Start: a missing file name means none (empty path). Switch: a missing name
// takes its default name. In both, a name stored empty means none.
enum class ThemeRead { Start, Switch };

// dir when a regular file exists at dir + name, otherwise programDir; an empty
// name names no file.
std::string ResolveFileDir(const std::string& dir, const std::string& name, const std::string& programDir);

// Loads the theme of section s.SectName into the paths, full file paths,
// pivots and sizes of s. Integers keep their low 16 bits. Never raises.
void ReadTheme(const TIniFile& ini, Settings& s, ThemeRead variant, PictureSize pictureInUse,
               const std::string& programDir);

// Writes the twelve theme keys of s under s.SectName, the directories and
// names split from the three full paths. Raises the write error of TIniFile;
// the keys after a failed one are not written.
void WriteTheme(TIniFile& ini, const Settings& s);

// The settings read of the start, in its order: SectName, the theme (start
// variant), ClockMode, CheckOn (default checkOnDefault, the schedule switch's
// present state) into s.CheckOn, the six schedule times, then SmoothHands and
// the window place (both keys present and integers, else none). Never raises.
void ReadSettings(const TIniFile& ini, Settings& s, bool checkOnDefault, PictureSize pictureInUse,
                  const std::string& programDir);

// The settings write at close: SectName, the theme, ClockMode (2 when the
// schedule is on, so the next start begins on the desktop), CheckOn, the
// six schedule times, SmoothHands and the window place when there is one.
// checkOn is the schedule switch's present state.
// Raises the write error of TIniFile; the keys after a failed one are not written.
void WriteSettings(TIniFile& ini, const Settings& s, bool checkOn);

// The save of the theme in use before a theme switch, in one replace of the
// file: SectName, the theme, and ClockMode as it stands (not the desktop mode
// the close writes with the schedule on). Raises the write error; the file
// then stays as it was.
void WriteThemeInUse(TIniFile& ini, const Settings& s);

// The settings write at close to the file at path, all keys in one replace of
// the file: as atomic and durable as a single write, at a fraction of the
// cost of one replace a key. Raises the write error; the file then stays as
// it was. Returns whether the write converted the file to UTF-8.
bool WriteSettingsFile(const std::string& path, const Settings& s, bool checkOn);

}  // namespace kuvelo
