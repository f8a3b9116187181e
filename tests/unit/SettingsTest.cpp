/*
 * Checks how settings and themes pass between "Env.ini" and a Settings value: which default a
 * missing or unreadable key takes, where theme files are looked for, and which bytes are written.
 * The fixture gives each test a fresh temporary directory that plays the program directory. Tests
 * put text into the file and read it through the helpers, or fill a Settings, write it and compare
 * the bytes or read it back. The reading helpers open the file anew on each call, so their results
 * come from the disk and not from an earlier object.
 */
#include "TestFiles.h"
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "themes/Settings.h"

namespace kuvelo {
namespace {

namespace fs = std::filesystem;

// Stands in the tests for the size of the built-in picture. Pivots without a stored value default
// to half of it, 64 and 64.
constexpr PictureSize kBuiltinPicture = {128, 128};

// A scratch program directory holding "Env.ini", removed afterwards.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on an empty
        // directory path.
        ASSERT_TRUE(dir_.isValid());
        // The slash at the end is needed: the helpers and the expected values join paths by plain
        // concatenation.
        programDir_ = dir_.path().toStdString() + "/";
    }
    std::string envIni() const { return programDir_ + "Env.ini"; }
    void writeEnv(const std::string& bytes) const { test::WriteFile(envIni(), bytes); }
    // Creates the missing parent directories first, since opening a file for writing does not. One
    // byte is enough, as these tests depend on whether the file exists and not on what it holds.
    // The full path is returned for comparison.
    std::string touch(const std::string& relative) const
    {
        const fs::path file = programDir_ + relative;
        fs::create_directories(file.parent_path());
        test::WriteFile(file, "x");
        return file.string();
    }
    // checkOnDefault is the state CheckOn falls back to when its key cannot be read as a number.
    Settings readSettings(bool checkOnDefault = false) const
    {
        Settings s;
        ReadSettings(TIniFile(envIni()), s, checkOnDefault, kBuiltinPicture, programDir_);
        return s;
    }
    // SectName has to be set before the call, because it names the section to read. inUse supplies
    // the default pivots, which are half its width and height.
    Settings readTheme(const std::string& section, ThemeRead variant, PictureSize inUse = kBuiltinPicture) const
    {
        Settings s;
        s.SectName = section;
        ReadTheme(TIniFile(envIni()), s, variant, inUse, programDir_);
        return s;
    }

    QTemporaryDir dir_;
    std::string programDir_;
};

TEST_F(SettingsTest, FirstStartWritesTheDefaultsAndReadsThemBack)
{
    const Settings first = readSettings();
    EXPECT_EQ(first.SectName, "Default");
    EXPECT_EQ(first.PictureFile, "");
    EXPECT_EQ(first.HourHandFile, "");
    EXPECT_EQ(first.MinuteHandFile, "");
    EXPECT_EQ(first.PicPath, programDir_);
    // The four pivots are compared as one array, so a failure shows them together. Each is 128 /
    // 2.
    EXPECT_EQ((std::array<int16_t, 4>{first.MX, first.MY, first.HX, first.HY}), (std::array<int16_t, 4>{64, 64, 64, 64}));
    EXPECT_EQ(first.HHSize, 100);
    EXPECT_EQ(first.MHSize, 100);
    EXPECT_EQ(first.ClockMode, 0);
    EXPECT_FALSE(first.CheckOn);
    EXPECT_EQ(first.ScheduleTimes, (std::array<int16_t, 6>{}));
    // Reading must not create the file; it appears with the first write below.
    EXPECT_FALSE(fs::exists(envIni()));

    TIniFile ini(envIni());
    WriteSettings(ini, first, first.CheckOn);
    // Compared byte for byte, so the order of the keys, the line ends and the keys with empty
    // values are all part of the expectation.
    EXPECT_EQ(test::ReadFile(envIni()), test::ReadFile(fs::path(KUVELO_TEST_DATA) / "first-start-Env.ini"));

    // The empty paths and names read back as empty: built-in picture and figures again.
    const Settings next = readSettings();
    EXPECT_EQ(next.PictureFile, "");
    EXPECT_EQ(next.HourHandFile, "");
    EXPECT_EQ(next.MinuteHandFile, "");
    EXPECT_EQ(next.MX, 64);
}

TEST_F(SettingsTest, IntegersKeepTheirLow16BitsAndBadOnesTakeTheDefault)
{
    // The same text stored as a size (default 100) and as a pivot (default
    // half the picture's width, 64).
    const struct {
        // 65636 is 65536 + 100, so its low 16 bits are 100, and 32768 wraps to -32768. 4294967396
        // also has 100 in its low bits but does not fit 32 bits, so it counts as unreadable. The
        // size is 100 either way there; the pivot, 64 and not 100, shows that the default was
        // taken.
        const char* stored;
        int16_t size;
        int16_t pivot;
    } rows[] = {
        {"0x64", 100, 100},   {"0X64", 100, 100}, {"$64", 100, 100},     {"250", 250, 250},
        {"65636", 100, 100},  {"-1", -1, -1},     {"32768", -32768, -32768}, {"$FFFF", -1, -1},
        {"abc", 100, 64},     {"12abc", 100, 64}, {"4294967396", 100, 64}, {"", 100, 64},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        writeEnv(std::string("[T]\r\nHHSize=") + row.stored + "\r\nMX=" + row.stored + "\r\n");
        const Settings s = readTheme("T", ThemeRead::Start);
        EXPECT_EQ(s.HHSize, row.size);
        EXPECT_EQ(s.MX, row.pivot);
        // This key is not in the file, so a bad neighbour must not disturb its default.
        EXPECT_EQ(s.MHSize, 100);
    }
}

TEST_F(SettingsTest, MissingThemeKeysTakeTheDefaultsOfTheVariant)
{
    touch("HHand.hnd");  // present in the program directory; the others are not
    // Odd on both sides, so the halves round down: 201 / 2 is 100 and 151 / 2 is 75.
    const PictureSize previous = {201, 151};

    // At the start a missing name stays empty, even though "HHand.hnd" is there to be found.
    const Settings start = readTheme("None", ThemeRead::Start, previous);
    EXPECT_EQ(start.PictureFile, "");
    EXPECT_EQ(start.HourHandFile, "");
    EXPECT_EQ(start.MinuteHandFile, "");

    // On a switch a missing name becomes a fixed file name in the program directory, whether that
    // file exists or not.
    const Settings sw = readTheme("None", ThemeRead::Switch, previous);
    EXPECT_EQ(sw.PictureFile, programDir_ + "Clock.bmp");
    EXPECT_EQ(sw.HourHandFile, programDir_ + "HHand.hnd");
    EXPECT_EQ(sw.MinuteHandFile, programDir_ + "MHand.hnd");

    // The variant changes the file names alone; pivots and sizes default alike in both.
    for (const Settings& s : {start, sw}) {
        EXPECT_EQ(s.MX, 100);
        EXPECT_EQ(s.HX, 100);
        EXPECT_EQ(s.MY, 75);
        EXPECT_EQ(s.HY, 75);
        EXPECT_EQ(s.HHSize, 100);
        EXPECT_EQ(s.MHSize, 100);
    }
}

TEST_F(SettingsTest, ANameStoredEmptyMeansTheBuiltInPartInBothVariants)
{
    // Both keys are present with nothing after the "=", which must not be taken for a missing key.
    // MHName is left out for contrast.
    writeEnv("[T]\r\nPaName=\r\nHHName=\r\n");
    EXPECT_EQ(readTheme("T", ThemeRead::Switch).PictureFile, "");
    EXPECT_EQ(readTheme("T", ThemeRead::Switch).HourHandFile, "");
    EXPECT_EQ(readTheme("T", ThemeRead::Switch).MinuteHandFile, programDir_ + "MHand.hnd") << "a missing key";
    EXPECT_EQ(readTheme("T", ThemeRead::Start).PictureFile, "");
}

TEST_F(SettingsTest, ThemeFilesAreLookedForInTheProgramDirectoryWhenMoved)
{
    const std::string stored = touch("themes/Night/HH.hnd");  // still where the theme says
    touch("Moon.bmp");                                         // moved out of themes/Night/
    const std::string nightDir = programDir_ + "themes/Night/";
    // All three directories point to themes/Night/, but HH.hnd is the one file still there, so
    // each file has to be resolved by itself.
    writeEnv("[Default]\r\nSectName=Night\r\n[night]\r\nPicPath=" + nightDir + "\r\nHHPath=" + nightDir +
             "\r\nMHPath=" + nightDir + "\r\nPaName=Moon.bmp\r\nHHName=HH.hnd\r\nMHName=Gone.hnd\r\n");

    Settings s = readSettings();
    EXPECT_EQ(s.SectName, "Night");  // its section is "[night]": letter case does not matter
    EXPECT_EQ(s.PictureFile, programDir_ + "Moon.bmp");
    EXPECT_EQ(s.HourHandFile, stored);
    EXPECT_EQ(s.MinuteHandFile, programDir_ + "Gone.hnd");  // found nowhere: the program directory

    TIniFile ini(envIni());
    // What gets stored is the directory where the file was resolved. PicPath moves to the program
    // directory, while HHPath keeps themes/Night/ because its file was found there.
    WriteTheme(ini, s);
    EXPECT_EQ(ini.ReadString("Night", "PicPath", ""), programDir_);
    EXPECT_EQ(ini.ReadString("Night", "HHPath", ""), nightDir);
    // A second object reads from the disk, which shows that the write did not stay in memory.
    EXPECT_EQ(TIniFile(envIni()).ReadString("Night", "PaName", ""), "Moon.bmp");
}

TEST_F(SettingsTest, ResolveFileDirKeepsTheDirectoryOnlyForAnExistingFile)
{
    touch("sub/A.bmp");
    const std::string sub = programDir_ + "sub/";
    const struct {
        std::string dir, name;
        bool kept;
    } rows[] = {
        {sub, "A.bmp", true},
        {sub, "B.bmp", false},
        {sub, "", false},            // an empty name names no file
        {programDir_, "sub", false}, // a directory is no file
        {"/no/such/", "A.bmp", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dir + " + " + row.name);
        // The fallback directory is returned as given and need not exist.
        EXPECT_EQ(ResolveFileDir(row.dir, row.name, "/program/"), row.kept ? row.dir : "/program/");
    }
}

TEST_F(SettingsTest, WriteThemeWritesTheTwelveKeysInOrderFromTheFullPaths)
{
    Settings s;
    s.SectName = "夜";
    s.PictureFile = "/pics/夜 空.bmp";
    s.HourHandFile = "/hands/H.hnd";
    s.MinuteHandFile = "";
    s.PicPath = "/ignored/";  // the directories written come from the full paths
    s.MX = 1, s.MY = 2, s.HX = -3, s.HY = 4, s.HHSize = 500, s.MHSize = 10;
    // Another section stands first, so the test also shows that it is kept and that the new one is
    // added after it.
    writeEnv("[Default]\r\nSectName=Default\r\n");
    TIniFile ini(envIni());
    WriteTheme(ini, s);
    // The empty minute hand still gets both keys, MHPath and MHName, with nothing after the "=".
    // Left out, they would read back as missing, and a switch would put "MHand.hnd" in their
    // place.
    EXPECT_EQ(test::ReadFile(envIni()),
              "[Default]\r\nSectName=Default\r\n[夜]\r\nPicPath=/pics/\r\nHHPath=/hands/\r\nMHPath=\r\n"
              "PaName=夜 空.bmp\r\nHHName=H.hnd\r\nMHName=\r\nMX=1\r\nMY=2\r\nHX=-3\r\nHY=4\r\n"
              "HHSize=500\r\nMHSize=10\r\n");
}

TEST_F(SettingsTest, ScheduleSwitchReadsAnyNonZeroAsOnAndForcesWallpaperModeAtClose)
{
    // Each time is read by itself: 0x3C is 60, "bad" becomes 0 without affecting its partner, and
    // -1 is kept although it is no time of day.
    writeEnv("[Default]\r\nClockMode=1\r\nCheckOn=2\r\nCheckTime00=480\r\nCheckTime01=540\r\n"
             "CheckTime10=0x3C\r\nCheckTime11=bad\r\nCheckTime20=-1\r\nCheckTime21=1439\r\n");
    Settings s = readSettings();
    EXPECT_TRUE(s.CheckOn);
    EXPECT_EQ(s.ClockMode, 1);
    EXPECT_EQ(s.ScheduleTimes, (std::array<int16_t, 6>{480, 540, 60, 0, -1, 1439}));

    {
        TIniFile ini(envIni());
        // With the switch on, mode 2 is written although s holds 1, and the flag is written as 1
        // whatever number was stored before.
        WriteSettings(ini, s, true);
        EXPECT_EQ(ini.ReadString("Default", "CheckOn", ""), "1");
        EXPECT_EQ(ini.ReadString("Default", "ClockMode", ""), "2");
        EXPECT_EQ(ini.ReadString("Default", "CheckTime10", ""), "60");
        EXPECT_EQ(ini.ReadString("Default", "CheckTime11", ""), "0");
    }
    {
        TIniFile ini(envIni());
        // The same s now writes mode 1, so the forced 2 went to the file and not into s.
        WriteSettings(ini, s, false);
        EXPECT_EQ(ini.ReadString("Default", "CheckOn", ""), "0");
        EXPECT_EQ(ini.ReadString("Default", "ClockMode", ""), "1");
    }

    writeEnv("[Default]\r\nCheckOn=maybe\r\n");
    EXPECT_TRUE(readSettings(true).CheckOn) << "a flag that cannot be read keeps the switch's state";
    EXPECT_FALSE(readSettings(false).CheckOn);
}

}  // namespace
}  // namespace kuvelo

namespace kuvelo {
namespace {

TEST_F(SettingsTest, SmoothHandsAndTheWindowPlaceAreReadOnlyWhenStoredWell)
{
    struct Row {
        const char* keys;
        bool smooth;
        bool hasPlace;
        int16_t left, top;
    };
    // The place counts only when both coordinates can be read. A missing top, or a left written
    // with the letter O, drops the other one too, and both stay 0. $12C is 300.
    for (const Row& row : {Row{"", false, false, 0, 0},
                           Row{"SmoothHands=1\r\nWindowLeft=-20\r\nWindowTop=$12C\r\n", true, true, -20, 300},
                           Row{"SmoothHands=0\r\nWindowLeft=40\r\n", false, false, 0, 0},
                           Row{"SmoothHands=x\r\nWindowLeft=4O\r\nWindowTop=50\r\n", false, false, 0, 0}}) {
        writeEnv(std::string("[Default]\r\nSectName=Default\r\n") + row.keys);
        const Settings s = readSettings();
        EXPECT_EQ(s.SmoothHands, row.smooth) << row.keys;
        EXPECT_EQ(s.HasWindowPlace, row.hasPlace) << row.keys;
        EXPECT_EQ(s.WindowLeft, row.left) << row.keys;
        EXPECT_EQ(s.WindowTop, row.top) << row.keys;
    }
}

TEST_F(SettingsTest, TheOverWallpaperKeysOutOfRangeTakeTheirDefaults)
{
    struct Row {
        const char* keys;
        bool over;
        int16_t place, margin;
    };
    // A value out of range goes to the default and not to the nearest limit: place 5 becomes 0,
    // not 4, and a margin of 4097 or -1 becomes 32. A margin of 0 is in range and must not be
    // taken for missing.
    for (const Row& row : {Row{"", false, 0, 32}, Row{"OverWallpaper=1\r\nOverPlace=4\r\nOverMargin=0\r\n", true, 4, 0},
                           Row{"OverPlace=5\r\nOverMargin=4097\r\n", false, 0, 32},
                           Row{"OverPlace=-1\r\nOverMargin=-1\r\n", false, 0, 32}}) {
        writeEnv(std::string("[Default]\r\nSectName=Default\r\n") + row.keys);
        const Settings s = readSettings();
        EXPECT_EQ(s.OverWallpaper, row.over) << row.keys;
        EXPECT_EQ(s.OverPlace, row.place) << row.keys;
        EXPECT_EQ(s.OverMargin, row.margin) << row.keys;
    }
}

TEST_F(SettingsTest, TheWindowPlaceIsWrittenOnceKnownAndReadBack)
{
    Settings s;
    s.SmoothHands = true;
    WriteSettingsFile(envIni(), s, false);
    // While no place is known the keys are left out. Written as zeros, they would read back as a
    // real place in the corner.
    EXPECT_EQ(test::ReadFile(envIni()).find("Window"), std::string::npos);
    s.HasWindowPlace = true;
    s.WindowLeft = 1700;
    s.WindowTop = -3;
    WriteSettingsFile(envIni(), s, false);
    const Settings back = readSettings();
    EXPECT_TRUE(back.SmoothHands);
    EXPECT_TRUE(back.HasWindowPlace);
    EXPECT_EQ(back.WindowLeft, 1700);
    // A negative coordinate is a real place and must survive the round trip.
    EXPECT_EQ(back.WindowTop, -3);
}

}  // namespace
}  // namespace kuvelo
