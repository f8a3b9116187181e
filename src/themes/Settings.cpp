/*
 * Moves the clock's settings between a TIniFile and a Settings struct, in a reading and a writing
 * half that use the same keys. SectName comes first in both directions, because it names the
 * section the theme keys live in, while the global keys stay in [Default]. Reading joins a
 * directory and a name into one full path and writing splits that path again, so PicPath, HHPath
 * and MHPath serve the read alone. Two of the writers gather their keys in a TIniFile::Batch, and
 * nothing counts as saved there until commit().
 */
#include "themes/Settings.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/PathSplit.h"
#include "platform/StrToInt.h"

namespace kuvelo {

namespace {

// With the schedule on, the next start always begins on the desktop and the
// schedule decides from there.
constexpr int16_t kClockModeWhenScheduled = ModeWallpaper;

// The step through uint16_t makes the cut a plain modulo 65536: 65636 gives 100, 65535 gives -1
// and 40000 gives -25536.
int16_t low16(int32_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// The fallback passes through the same cut as a stored number, so it should fit 16 bits as well.
int16_t readInt16(const TIniFile& ini, std::string_view section, std::string_view key, int32_t fallback)
{
    return low16(ini.ReadInteger(section, key, fallback));
}

// Reads the theme file's directory and name; the directory may be replaced
// by programDir. Returns the full path as the variant builds it. A name stored
// empty means the built-in part in both variants: a theme saved while it
// showed the built-in picture or hands must switch back without an error.
std::string readThemeFile(const TIniFile& ini, std::string_view section, const envini::ThemeFileKeys& keys,
                          std::string& dir, ThemeRead variant, const std::string& programDir)
{
    // At a start a missing key and a name stored empty come out alike. At a switch the default
    // name, such as Clock.bmp, stands in for the missing key alone.
    const std::string name =
        ini.ReadString(section, keys.nameKey, variant == ThemeRead::Start ? "" : keys.switchDefaultName);
    // dir goes in as the stored directory and comes out as the one used. This runs before the test
    // for an empty name, so a built-in part leaves dir at programDir.
    dir = ResolveFileDir(dir, name, programDir);
    if (name.empty())
        return {};
    // No separator is put in, so both directories have to end with one: "/a" and "x.bmp" would
    // give "/ax.bmp".
    return dir + name;
}

void writeThemeDirectory(TIniFile& ini, std::string_view section, std::string_view key, const std::string& path)
{
    ini.WriteString(section, key, DirectoryPart(path));
}

void writeThemeName(TIniFile& ini, std::string_view section, std::string_view key, const std::string& path)
{
    ini.WriteString(section, key, NamePart(path));
}

}  // namespace

std::string ResolveFileDir(const std::string& dir, const std::string& name, const std::string& programDir)
{
    if (name.empty())
        return programDir;
    // The overload with an error code does not throw when the lookup fails. A folder that cannot
    // be read then counts as having no such file, and programDir is taken without a look whether
    // the file is there.
    std::error_code error;
    return std::filesystem::is_regular_file(dir + name, error) ? dir : programDir;
}

void ReadTheme(const TIniFile& ini, Settings& s, ThemeRead variant, PictureSize pictureInUse,
               const std::string& programDir)
{
    const std::string& section = s.SectName;
    // The three directories are read up front because readThemeFile takes each as input and may
    // replace it.
    s.PicPath = ini.ReadString(section, envini::kPicture.pathKey, programDir);
    s.HHPath = ini.ReadString(section, envini::kHourHand.pathKey, programDir);
    s.MHPath = ini.ReadString(section, envini::kMinuteHand.pathKey, programDir);

    s.PictureFile = readThemeFile(ini, section, envini::kPicture, s.PicPath, variant, programDir);

    // Half of the picture shown until now, since the theme's own is only named here and not
    // opened. The division drops the remainder: a width of 129 gives 64.
    const int32_t halfWidth = pictureInUse.width / 2;
    const int32_t halfHeight = pictureInUse.height / 2;
    s.MX = readInt16(ini, section, envini::kMX, halfWidth);
    s.MY = readInt16(ini, section, envini::kMY, halfHeight);
    s.HX = readInt16(ini, section, envini::kHX, halfWidth);
    s.HY = readInt16(ini, section, envini::kHY, halfHeight);

    s.MinuteHandFile = readThemeFile(ini, section, envini::kMinuteHand, s.MHPath, variant, programDir);
    s.HourHandFile = readThemeFile(ini, section, envini::kHourHand, s.HHPath, variant, programDir);

    s.HHSize = readInt16(ini, section, envini::kHHSize, envini::kDefaultHandSize);
    s.MHSize = readInt16(ini, section, envini::kMHSize, envini::kDefaultHandSize);
}

void WriteTheme(TIniFile& ini, const Settings& s)
{
    const std::string& section = s.SectName;
    // Both halves come from the full path, not from PicPath and its like, so changing PictureFile
    // alone is enough to save another picture.
    writeThemeDirectory(ini, section, envini::kPicture.pathKey, s.PictureFile);
    writeThemeDirectory(ini, section, envini::kHourHand.pathKey, s.HourHandFile);
    writeThemeDirectory(ini, section, envini::kMinuteHand.pathKey, s.MinuteHandFile);
    writeThemeName(ini, section, envini::kPicture.nameKey, s.PictureFile);
    writeThemeName(ini, section, envini::kHourHand.nameKey, s.HourHandFile);
    writeThemeName(ini, section, envini::kMinuteHand.nameKey, s.MinuteHandFile);
    ini.WriteInteger(section, envini::kMX, s.MX);
    ini.WriteInteger(section, envini::kMY, s.MY);
    ini.WriteInteger(section, envini::kHX, s.HX);
    ini.WriteInteger(section, envini::kHY, s.HY);
    ini.WriteInteger(section, envini::kHHSize, s.HHSize);
    ini.WriteInteger(section, envini::kMHSize, s.MHSize);
}

void ReadSettings(const TIniFile& ini, Settings& s, bool checkOnDefault, PictureSize pictureInUse,
                  const std::string& programDir)
{
    // Without the key the theme is read from [Default] too, next to the global settings.
    s.SectName = ini.ReadString(envini::kDefaultSection, envini::kSectName, envini::kDefaultSection);
    ReadTheme(ini, s, ThemeRead::Start, pictureInUse, programDir);
    s.ClockMode = readInt16(ini, envini::kDefaultSection, envini::kClockMode, envini::kDefaultClockMode);
    s.CheckOn = ini.ReadBool(envini::kDefaultSection, envini::kCheckOn, checkOnDefault);
    // One index serves both arrays, so the order of kCheckTime decides the slot: CheckTime11 is i
    // = 3.
    for (int i = 0; i < kScheduleTimeCount; ++i)
        s.ScheduleTimes[i] = readInt16(ini, envini::kDefaultSection, envini::kCheckTime[i], envini::kDefaultCheckTime);
    s.SmoothHands = ini.ReadBool(envini::kDefaultSection, envini::kSmoothHands, false);
    s.OverWallpaper = ini.ReadBool(envini::kDefaultSection, envini::kOverWallpaper, false);
    // A place or margin out of range is taken as the default, not clamped
    // into a corner the user never chose.
    const int32_t place = ini.ReadInteger(envini::kDefaultSection, envini::kOverPlace, 0);
    // The range is tested on the full 32 bits before narrowing. Cut first, 65537 would pass as
    // place 1; here it gives 0.
    s.OverPlace = static_cast<int16_t>(place >= 0 && place <= 4 ? place : 0);
    const int32_t margin = ini.ReadInteger(envini::kDefaultSection, envini::kOverMargin, envini::kDefaultOverMargin);
    // Both ends belong to the range: 0 and 4096 are kept, -1 and 4097 give 32.
    s.OverMargin = static_cast<int16_t>(margin >= 0 && margin <= envini::kMaxOverMargin ? margin
                                                                                          : envini::kDefaultOverMargin);
    // Read as text because no number could stand for a missing key: 0 and negative values are
    // places a window can have.
    const std::optional<int32_t> left = ParseInteger(ini.ReadString(envini::kDefaultSection, envini::kWindowLeft, ""));
    const std::optional<int32_t> top = ParseInteger(ini.ReadString(envini::kDefaultSection, envini::kWindowTop, ""));
    // One coordinate without the other is worth nothing, so both are dropped and set to 0.
    s.HasWindowPlace = left && top;
    s.WindowLeft = s.HasWindowPlace ? low16(*left) : int16_t{0};
    s.WindowTop = s.HasWindowPlace ? low16(*top) : int16_t{0};
}

void WriteSettings(TIniFile& ini, const Settings& s, bool checkOn)
{
    ini.WriteString(envini::kDefaultSection, envini::kSectName, s.SectName);
    WriteTheme(ini, s);
    // Only the file gets the desktop mode; s.ClockMode keeps its value. The switch is taken from
    // the parameter, and s.CheckOn is not looked at.
    ini.WriteInteger(envini::kDefaultSection, envini::kClockMode, checkOn ? kClockModeWhenScheduled : s.ClockMode);
    ini.WriteBool(envini::kDefaultSection, envini::kCheckOn, checkOn);
    for (int i = 0; i < kScheduleTimeCount; ++i)
        ini.WriteInteger(envini::kDefaultSection, envini::kCheckTime[i], s.ScheduleTimes[i]);
    ini.WriteBool(envini::kDefaultSection, envini::kSmoothHands, s.SmoothHands);
    ini.WriteBool(envini::kDefaultSection, envini::kOverWallpaper, s.OverWallpaper);
    ini.WriteInteger(envini::kDefaultSection, envini::kOverPlace, s.OverPlace);
    ini.WriteInteger(envini::kDefaultSection, envini::kOverMargin, s.OverMargin);
    // With no place known the two keys are not touched, so a pair already in the file stays.
    if (s.HasWindowPlace) {
        ini.WriteInteger(envini::kDefaultSection, envini::kWindowLeft, s.WindowLeft);
        ini.WriteInteger(envini::kDefaultSection, envini::kWindowTop, s.WindowTop);
    }
}

void WriteThemeInUse(TIniFile& ini, const Settings& s)
{
    // Has to be open before the first write, or that key would go to the file by itself.
    TIniFile::Batch batch(ini);
    ini.WriteString(envini::kDefaultSection, envini::kSectName, s.SectName);
    WriteTheme(ini, s);
    ini.WriteInteger(envini::kDefaultSection, envini::kClockMode, s.ClockMode);
    batch.commit();
}

bool WriteSettingsFile(const std::string& path, const Settings& s, bool checkOn)
{
    TIniFile ini(path);
    TIniFile::Batch batch(ini);
    WriteSettings(ini, s, checkOn);
    batch.commit();
    // Asked after commit(), since it is the write that may convert the file.
    return ini.ConvertedToUtf8();
}

}  // namespace kuvelo
