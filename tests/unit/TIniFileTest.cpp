/*
 * Checks the settings reader and writer at two levels. ProfileText is given text in memory, and
 * its answers and its complete bytes after a change are compared. TIniFile is given a file in a
 * scratch directory, and what a read returns is compared together with the bytes then on disk.
 * Bytes are compared exactly, so blanks, line ends, letter case and encoding of untouched lines
 * are part of what is promised. The later tests cover code page 932, UTF-16 and UTF-8 files,
 * writes that fail and batches, where both the file and the object's own view must stay as they
 * were.
 */
#include "TestFiles.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "platform/Codepage.h"
#include "platform/Error.h"
#include "platform/TIniFile.h"

namespace kuvelo {
namespace {

using ::testing::Eq;
using ::testing::StartsWith;
using ::testing::ThrowsMessage;

namespace fs = std::filesystem;

// The bytes come back as they lie in the file, in whatever encoding that is. KUVELO_TEST_DATA has
// to be defined by the build as the test data directory.
std::string fixture(const std::string& name)
{
    return test::ReadFile(fs::path(KUVELO_TEST_DATA) / "ini" / name);
}

// The count is of units, not bytes, so a multi-byte unit makes a longer text. A count of zero or
// less gives an empty string.
std::string repeated(const std::string& unit, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

// --- Reading ---------------------------------------------------------------

TEST(ProfileTextTest, FindsKeysByTheWindowsProfileRules)
{
    // One text holds all the odd cases, and their order matters: the second [default] and the
    // second hhname have to follow the first ones to show that the first wins. The last line has
    // no line end on purpose.
    const ProfileText text(
        "; a comment before any section\r\n"
        "orphan=before\r\n"
        "[Default]\r\n"
        "SectName=Tokei\r\n"
        "  PaName  =  A.bmp  \r\n"
        "Empty=\r\n"
        "Bare\r\n"
        ";Shown=1\r\n"
        "Later\r\n"
        "Later=1\r\n"
        "Blanks\v\f\x1a=\v value\f\x1a\r\n"
        "Lone=cr\rAfter=cr\r\n"
        "HHName=first\r\n"
        "hhname=second\r\n"
        "Eq=a=b\r\n"
        "[default]\r\n"
        "ClockMode=1\r\n"
        "SectName=second section\r\n"
        "[ Spaced ] trailing\r\n"
        "k=v\n"
        "[\xc3\x84pfel]\r\n"
        "k=upper\r\n"
        "[時計]\r\n"
        "Key=和\r\n"
        "[A]b]\r\n"
        "x=1\r\n"
        "[]\r\n"
        "hidden=1");
    const struct {
        const char* section;
        const char* key;
        // nullopt means that there is no value, so a caller's default would apply; an empty string
        // is a value that was found. The rows for "Empty" and "Bare" differ in just this.
        std::optional<std::string> value;
    } rows[] = {
        {"Default", "SectName", "Tokei"},
        {"DEFAULT", "sectname", "Tokei"},       // letter case does not matter
        {" Default ", " SectName ", "Tokei"},   // nor blanks around names
        {"Default", "PaName", "A.bmp"},         // blanks around "=" and the value
        {"Default", "Empty", ""},               // present but empty: not the default
        {"Default", "Missing", std::nullopt},
        {"Default", "Bare", std::nullopt},      // no "=": a key without a value
        {"Default", ";Shown", "1"},             // ';' starts no comment
        {"Default", "Later", std::nullopt},     // the bare word comes first and hides it
        {"Default", "Blanks", "value"},         // VT, FF and Ctrl-Z are blanks too
        {"Default", "Lone", "cr"},              // a lone CR ends a line
        {"Default", "After", "cr"},
        {"Default", "HHName", "first"},         // duplicate keys: the first
        {"Default", "ClockMode", std::nullopt}, // duplicate sections: only the first
        {"Default", "Eq", "a=b"},               // the first "=" splits
        {"Default", "orphan", std::nullopt},    // keys before any header belong to the empty name
        {"", "orphan", "before"},
        {"", "hidden", std::nullopt},           // a "[]" further down is never found
        {"Spaced", "k", "v"},
        {"\xc3\x84pfel", "k", "upper"},
        {"\xc3\xa4pfel", "k", std::nullopt},    // only ASCII letters fold
        {"時計", "Key", "和"},
        {"A]b", "x", "1"},                      // the name runs to the last ']'
        {"Nowhere", "k", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.section) + " / " + row.key);
        EXPECT_EQ(text.Find(row.section, row.key), row.value);
    }
}

TEST(ProfileTextTest, AMatchingPairOfQuotesAroundAValueIsDropped)
{
    // Blanks around the value are removed first, then one pair of equal quotes at its two ends.
    // For k='''' the value is four quotes; the outer two go and two are left. With a single quote
    // the first and last character are the same one, so it stays.
    const struct {
        const char* line;
        const char* value;
    } rows[] = {
        {"k=\"Neko\"", "Neko"},
        {"k='single'", "single"},
        {"k = \"spaced\"  ", "spaced"},  // blanks around the value go first
        {"k=\" inner \"", " inner "},    // blanks inside the quotes stay
        {"k=\"unbalanced", "\"unbalanced"},
        {"k=unbalanced'", "unbalanced'"},
        {"k=\"mixed'", "\"mixed'"},
        {"k=\"\"", ""},
        {"k=\"", "\""},  // one quote is no pair
        {"k=\"a\"b\"", "a\"b"},
        {"k=''''", "''"},  // one pair only
        {"k=a\"b\"", "a\"b\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        // Each row becomes a text of one section and one key, so no other line can influence the
        // result.
        EXPECT_EQ(ProfileText(std::string("[S]\r\n") + row.line + "\r\n").Find("S", "k"), row.value);
    }
}

TEST(ProfileTextTest, AQuotedValueIsKeptWhileItReadsAsTheValueWritten)
{
    const std::string quoted = "[Default]\r\nPaName = \"white.bmp\"\r\n";
    ProfileText text(quoted);
    // Set compares with the value as Find reads it, without the quotes. The two are equal here, so
    // it returns false and even the blanks around "=" survive.
    EXPECT_FALSE(text.Set("Default", "PaName", "white.bmp"));
    EXPECT_EQ(text.Bytes(), quoted);
    // A different value rewrites the whole line as key=value, so the old quotes and blanks go with
    // the old value.
    EXPECT_TRUE(text.Set("Default", "PaName", "black.bmp"));
    EXPECT_EQ(text.Bytes(), "[Default]\r\nPaName=black.bmp\r\n");
    // Set adds and removes no quotes, but Find drops a pair. A value that itself begins and ends
    // with the same quote therefore does not read back as it was written: 'q' comes back as q.
    EXPECT_TRUE(text.Set("Default", "PaName", "'q'"));
    EXPECT_EQ(text.Bytes(), "[Default]\r\nPaName='q'\r\n") << "a value is written as given";
    EXPECT_EQ(text.Find("Default", "PaName"), "q");
}

TEST(ProfileTextTest, NamesMatchByAllTheirBytesAndValuesAreCutNeverInsideACharacter)
{
    const std::string longSection = repeated("s", 200);
    const std::string longKey = repeated("k", 130);
    // 250 single bytes and two characters of three bytes each make 256. The first character ends
    // at byte 253 and fits; the second would end at byte 256 and is dropped as a whole.
    const std::string longValue = repeated("v", 250) + "時計";  // 256 bytes
    const ProfileText text("[" + longSection + "]\r\n" + longKey + "=" + longValue + "\r\n");

    EXPECT_EQ(text.Find(longSection, longKey), repeated("v", 250) + "時");
    // The first 127 bytes of both names agree with the ones in the text. A lookup that shortened
    // names before comparing would wrongly find the key.
    EXPECT_EQ(text.Find(repeated("s", 127), repeated("k", 127)), std::nullopt) << "no name is cut";

    ProfileText written;
    // Writing cuts the value at the same place as reading does, so the line on disk holds nothing
    // that a later read would not return. Section and key are written in full.
    ASSERT_TRUE(written.Set(longSection, longKey, longValue));
    EXPECT_EQ(written.Bytes(), "[" + longSection + "]\r\n" + longKey + "=" + repeated("v", 250) + "時\r\n");

    // 254 bytes and a character of three make 257. Cutting by bytes alone could leave the start of
    // that character behind; instead all of it goes and 254 bytes remain.
    const ProfileText handWritten("[S]\r\nk=" + repeated("x", 254) + "時\r\n");
    EXPECT_EQ(handWritten.Find("S", "k"), repeated("x", 254));
}

// --- Writing ---------------------------------------------------------------

TEST(ProfileTextTest, WritesReplaceInPlaceOrAppend)
{
    // A line that is written ends in CR LF whatever the file used before, while its neighbours
    // keep their own ends. A rewritten line also loses its blanks, but keeps the file's spelling
    // of the key. The row with the byte-order mark is the exception: its leading 0x1A stays,
    // because without it the file would begin with EF BB BF and those bytes would be taken for a
    // mark instead of the key. Names and values stop at their first line break, so "A\n[B]" writes
    // the section A.
    const struct {
        const char* name;
        std::string before;
        std::string section, key, value;
        std::string after;
    } rows[] = {
        {"into an empty file", "", "Default", "SectName", "Default", "[Default]\r\nSectName=Default\r\n"},
        {"replace in place, keeping the file's spelling", "[A]\r\nkey=1\r\nz=2\r\n", "a", "KEY", "9",
         "[A]\r\nkey=9\r\nz=2\r\n"},
        {"replace a blank-padded LF line", "[A]\n  k = 1 \nz=2\n", "A", "k", "9", "[A]\nk=9\r\nz=2\n"},
        {"empty value", "[A]\r\nk=1\r\n", "A", "k", "", "[A]\r\nk=\r\n"},
        {"append after the last key, before blank lines", "[A]\r\nk=1\r\n\r\n[B]\r\nm=1\r\n", "A", "n", "2",
         "[A]\r\nk=1\r\nn=2\r\n\r\n[B]\r\nm=1\r\n"},
        {"append to a section with no keys", "[A]\r\n[B]\r\n", "A", "n", "2", "[A]\r\nn=2\r\n[B]\r\n"},
        {"append after a last line without a line end", "[A]\r\nk=1", "A", "n", "2", "[A]\r\nk=1\r\nn=2\r\n"},
        {"new section at the end", "[A]\r\nk=1\r\n\r\n", "B", "n", "2", "[A]\r\nk=1\r\n\r\n[B]\r\nn=2\r\n"},
        {"new section after a last line without a line end", "[A]\r\nk=1", "B", "n", "2",
         "[A]\r\nk=1\r\n[B]\r\nn=2\r\n"},
        {"duplicate sections: the first is written", "[A]\r\nk=1\r\n[a]\r\nk=2\r\n", "A", "k", "3",
         "[A]\r\nk=3\r\n[a]\r\nk=2\r\n"},
        {"duplicate sections: a new key joins the first", "[A]\r\nk=1\r\n[a]\r\nk=2\r\n", "A", "n", "3",
         "[A]\r\nk=1\r\nn=3\r\n[a]\r\nk=2\r\n"},
        {"duplicate keys: the first is written", "[A]\r\nk=1\r\nK=2\r\n", "A", "k", "3", "[A]\r\nk=3\r\nK=2\r\n"},
        {"a bare word becomes the key", "[A]\r\n  k \r\nz\r\n", "A", "k", "1", "[A]\r\nk=1\r\nz\r\n"},
        {"a ';' line is another key", "[A]\r\n;k=1\r\n", "A", "k", "2", "[A]\r\n;k=1\r\nk=2\r\n"},
        {"a lone CR ends a line", "[A]\rk=1\r[B]\r", "A", "k", "2", "[A]\rk=2\r\n[B]\r"},
        {"the empty name: before the first header", "top=1\r\n[A]\r\n", "", "k", "2",
         "top=1\r\nk=2\r\n[A]\r\n"},
        {"the empty name in a file that starts with a header", "[A]\r\n", "", "k", "2", "k=2\r\n[A]\r\n"},
        {"a file's first line never begins like a byte-order mark", "\x1a\xef\xbb\xbfk=1\r\n", "",
         "\xef\xbb\xbfk", "2", "\x1a\xef\xbb\xbfk=2\r\n"},
        {"a line break cannot make a line of its own", "[A]\r\n", "A", "k", "x\r\n[Default]\nSectName=y",
         "[A]\r\nk=x\r\n"},
        {"a line break in a name neither", "", "A\n[B]", "k\nj", "1", "[A]\r\nk=1\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ProfileText text(row.before);
        // Set has to report a change in each row, so a row whose value is already there does not
        // belong in this table; the next test covers that.
        EXPECT_TRUE(text.Set(row.section, row.key, row.value));
        EXPECT_EQ(text.Bytes(), row.after);
    }
}

TEST(ProfileTextTest, WritingTheValueThatIsThereChangesNothing)
{
    ProfileText text("[A]\n k = 1 \n");
    // Section and key match in other letter case and the value matches without its blanks.
    // Rewriting the line would have made it "k=1\r\n", so the unchanged bytes show that nothing
    // was touched.
    EXPECT_FALSE(text.Set("a", "K", "1"));
    EXPECT_EQ(text.Bytes(), "[A]\n k = 1 \n");
}

TEST(ProfileTextTest, EraseRemovesEveryHeaderOfTheNameWithItsLines)
{
    // A section runs from its header to the next header or the end of the text, so comments and
    // blank lines in between go with it. Lines before the first header belong to no named section
    // and stay, as "top" does.
    const struct {
        const char* name;
        std::string before;
        std::string section;
        // What Erase returns: true if at least one header of the name was removed. It is false for
        // a missing name, and the text is then unchanged.
        bool erased;
        std::string after;
    } rows[] = {
        {"a middle section", "top\r\n[A]\r\nk=1\r\n; note\r\n\r\n[B]\r\nm=1\r\n", "a", true, "top\r\n[B]\r\nm=1\r\n"},
        {"the last section", "[A]\r\nk=1\r\n[B]\r\nm=1", "B", true, "[A]\r\nk=1\r\n"},
        {"every duplicate", "[B]\r\nx=1\r\n[A]\r\n[b]\r\ny=1\r\n", "B", true, "[A]\r\n"},
        {"a missing section", "[A]\r\nk=1\r\n", "Z", false, "[A]\r\nk=1\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ProfileText text(row.before);
        EXPECT_EQ(text.Erase(row.section), row.erased);
        EXPECT_EQ(text.Bytes(), row.after);
    }
}

// --- The file ----------------------------------------------------------------

class TIniFileTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
    // unusable path.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // Only builds the path and creates nothing, so tests can use it for files and directories that
    // are meant to be missing.
    fs::path path(const std::string& name = "Env.ini") const { return fs::path(dir_.path().toStdString()) / name; }

    // GoogleTest makes a new fixture object for each test, so each one starts with its own
    // directory.
    kuvelo::test::ScratchDir dir_;
};

TEST_F(TIniFileTest, MissingFileReadsDefaultsAndIsCreatedByTheFirstWrite)
{
    TIniFile ini(path().string());
    EXPECT_EQ(ini.ReadString("Default", "SectName", "Default"), "Default");
    EXPECT_EQ(ini.ReadInteger("Default", "ClockMode", 7), 7);
    EXPECT_TRUE(ini.ReadBool("Default", "CheckOn", true));
    // The file does not exist, so there is no section to remove. The erase must neither raise nor
    // write an empty file.
    ini.EraseSection("Default");
    EXPECT_FALSE(fs::exists(path())) << "reads and an erase of nothing do not create the file";

    ini.WriteString("Default", "SectName", "時計");
    // The file is read while ini is still alive: a write outside a batch is on disk when the call
    // returns, without a flush or a destructor.
    EXPECT_EQ(test::ReadFile(path()), "[Default]\r\nSectName=時計\r\n") << "the write has reached the file";
    ini.WriteInteger("Default", "ClockMode", -5);
    ini.WriteBool("Default", "CheckOn", true);
    ini.WriteBool("Default", "Other", false);
    EXPECT_EQ(test::ReadFile(path()), "[Default]\r\nSectName=時計\r\nClockMode=-5\r\nCheckOn=1\r\nOther=0\r\n");
    // Counts the entries of the scratch directory. Env.ini is the only one allowed, so a leftover
    // from saving would make it two.
    const auto entries = std::distance(fs::directory_iterator(path().parent_path()), fs::directory_iterator());
    EXPECT_EQ(entries, 1) << "no temporary file is left behind";

    ini.EraseSection("DEFAULT");
    EXPECT_EQ(test::ReadFile(path()), "");
}

TEST_F(TIniFileTest, IntegersAndFlagsReadByTheSettingsRule)
{
    // Both 0x and $ introduce hexadecimal, so 0x64 and $64 are 100. 65636 has to come back whole:
    // cut to 16 bits it would be 65636 - 65536 = 100. "12abc" is no number at all, so the default
    // is returned and not 12.
    test::WriteFile(path(), "[S]\r\nHex=0x64\r\nDollar=$64\r\nBig=65636\r\nBad=12abc\r\nEmpty=\r\nFlag=2\r\nOff=0\r\n");
    const TIniFile ini(path().string());
    EXPECT_EQ(ini.ReadInteger("S", "Hex", 0), 100);
    EXPECT_EQ(ini.ReadInteger("S", "Dollar", 0), 100);
    EXPECT_EQ(ini.ReadInteger("S", "Big", 0), 65636);
    EXPECT_EQ(ini.ReadInteger("S", "Bad", 42), 42);
    EXPECT_EQ(ini.ReadInteger("S", "Empty", 42), 42);
    // Any number but zero is true, not just the 1 that WriteBool writes.
    EXPECT_TRUE(ini.ReadBool("S", "Flag", false));
    EXPECT_FALSE(ini.ReadBool("S", "Off", true));
    // Text that is no number gives the caller's default. Both defaults are tried, since one alone
    // could pass by chance.
    EXPECT_TRUE(ini.ReadBool("S", "Bad", true));
    EXPECT_FALSE(ini.ReadBool("S", "Bad", false));
}

TEST_F(TIniFileTest, LinesAWriteDoesNotChangeKeepTheirBytes)
{
    const std::string original = fixture("odd-lines.ini");
    test::WriteFile(path(), original);
    TIniFile ini(path().string());

    ini.WriteString("default", "paname", "new.bmp");
    std::string expected = original;
    // The old line is 19 bytes long, with its tabs, blanks and LF. The replacement has none of the
    // blanks and ends in CR LF. If the fixture lost this line, find would return npos and replace
    // would throw std::out_of_range.
    expected.replace(expected.find("\tPaName = old.bmp\t\n"), 19, "PaName=new.bmp\r\n");
    EXPECT_EQ(test::ReadFile(path()), expected);

    ini.WriteInteger("Tokei", "HX", 5);
    // The fixture ends inside [Tokei] without a line end. The write has to finish that last line
    // first, or HX=5 would be joined to it.
    expected += "\r\nHX=5\r\n";
    EXPECT_EQ(test::ReadFile(path()), expected);
    // A new object reads the saved bytes, so the answer does not come from what ini holds in
    // memory.
    EXPECT_EQ(TIniFile(path().string()).ReadString("Tokei", "PaName", "none"), "none");
}

TEST_F(TIniFileTest, Codepage932FileReadsConvertedAndIsWrittenBackInCodePage932)
{
    const std::string original = fixture("cp932-Env.ini");
    // The rest of the test depends on this: a fixture that was valid UTF-8 would not go through
    // the conversion at all.
    ASSERT_FALSE(IsValidUtf8(original));
    test::WriteFile(path(), original);
    TIniFile ini(path().string());
    EXPECT_EQ(ini.ReadString("Default", "SectName", ""), "時計");
    // In code page 932 表 is 95 5C, and its second byte is also the code of a backslash. The next
    // value has it beside real backslashes, so bytes and characters must not be confused.
    EXPECT_EQ(ini.ReadString("時計", "PaName", ""), "表.bmp");
    EXPECT_EQ(ini.ReadString("時計", "PicPath", ""), "C:\\表\\");

    ini.WriteInteger("Default", "ClockMode", 2);
    std::string expected = original;
    expected.replace(expected.find("ClockMode=1"), 11, "ClockMode=2");
    EXPECT_EQ(test::ReadFile(path()), expected);
    ini.WriteString("時計", "HHName", "猫.hnd");
    // 94 4C is 猫 in code page 932. The line is simply appended because [時計] is the last section of
    // the fixture and its last line is already ended.
    expected += "HHName=\x94\x4c.hnd\r\n";
    EXPECT_EQ(test::ReadFile(path()), expected) << "written in code page 932, as the file is";
}

TEST_F(TIniFileTest, AFileInNeitherCodePageKeepsTheBytesOfEveryLineAWriteDoesNotChange)
{
    // Code page 932 theme names beside bytes that are no character of it.
    const std::string original =
        "; caf\xe9\r\n"
        "[Default]\r\nSectName=\x8e\x9e\x8c\x76\r\nClockMode=0\r\n"
        "[\x8e\x9e\x8c\x76]\r\nPaName=\x95\x5c.bmp\r\nNote=\x81\x7f\xff\n";
    // The stray bytes also keep the text from being exact code page 932, so the file fits neither
    // encoding as a whole.
    ASSERT_FALSE(IsValidUtf8(original));
    test::WriteFile(path(), original);
    TIniFile ini(path().string());
    EXPECT_EQ(ini.ReadString("Default", "SectName", ""), "時計");
    EXPECT_EQ(ini.ReadString("時計", "PaName", ""), "表.bmp");

    ini.WriteInteger("Default", "ClockMode", 2);
    ini.WriteString("時計", "HHName", "猫.hnd");
    // Of two writes, one changes a single digit and one adds a line. Everything else stays,
    // including the stray bytes and the lone LF after Note.
    std::string expected = original;
    expected.replace(expected.find("ClockMode=0"), 11, "ClockMode=2");
    expected += "HHName=\x94\x4c.hnd\r\n";
    EXPECT_EQ(test::ReadFile(path()), expected) << "a write in the file's own code page";
    // The new object has to work out the encoding again from the mixed bytes on disk and arrive at
    // the same one.
    const TIniFile again(path().string());
    EXPECT_EQ(again.ReadString("時計", "HHName", ""), "猫.hnd") << "a written line reads back";
    EXPECT_EQ(again.ReadString("時計", "PaName", ""), "表.bmp");
}

TEST_F(TIniFileTest, ACodePage932FileStaysCodePage932WhenItsOneStrayByteGoes)
{
    // A code page 932 file with one byte that is no character of it: a theme
    // switch writes the new name in code page 932 too, so once the user
    // deletes the stray line the file still reads the same.
    const std::string original = "[Default]\r\nSectName=\x8e\x9e\x8c\x76\r\nPaName=caf\xe9.bmp\r\n"
                                 "[\x8e\x9e\x8c\x76]\r\nHX=1\r\n[\x92\x6a\x8f\x97]\r\nHX=2\r\n";
    test::WriteFile(path(), original);
    {
        // The block ends the life of this object before the file is edited below, so the later
        // reads start from the disk.
        TIniFile ini(path().string());
        TIniFile::Batch batch(ini);
        ini.WriteString("Default", "SectName", "男女");
        ini.WriteInteger("男女", "HY", 3);
        batch.commit();
    }
    std::string written = test::ReadFile(path());
    // Joins the text before the PaName line to the text from the [時計] header on, leaving out the
    // one line with the stray byte. What remains must convert exactly, which fails if the batch
    // wrote 男女 in UTF-8.
    ASSERT_TRUE(Cp932ToUtf8Exactly(written.substr(0, written.find("PaName")) +
                                   written.substr(written.find("[\x8e")))) << "valid code page 932 but the stray byte";
    // Removes the PaName line up to the next header, as a user would in an editor. The length is
    // the distance between the two positions.
    written.erase(written.find("PaName"), written.find("[\x8e") - written.find("PaName"));
    test::WriteFile(path(), written);

    TIniFile ini(path().string());
    EXPECT_EQ(ini.ReadString("Default", "SectName", ""), "男女");
    // HX=2 was under the header's original bytes and HY=3 was added by the batch. Finding both
    // under one name shows that the write joined the existing section instead of adding a second
    // one in another encoding.
    EXPECT_EQ(ini.ReadInteger("男女", "HX", 0), 2);
    EXPECT_EQ(ini.ReadInteger("男女", "HY", 0), 3);
    ini.WriteInteger("Default", "ClockMode", 1);
    EXPECT_EQ(TIniFile(path().string()).ReadString("Default", "SectName", ""), "男女");
    // The new name and the section name have to survive one more write, now that no stray byte is
    // left in the file.
    EXPECT_TRUE(Cp932ToUtf8Exactly(test::ReadFile(path())).has_value()) << "still valid code page 932";
}

TEST_F(TIniFileTest, TheControlCodesOfCodePage932AreWindowsOwn)
{
    // Qt's table reads 0x1A, 0x1C and 0x7F as one another; Windows reads
    // each as itself.
    for (const char code : {'\x1a', '\x1c', '\x7f'}) {
        SCOPED_TRACE(static_cast<int>(code));
        // B6 alone is the half-width ｶ and is not valid UTF-8, so the file is read as code page
        // 932. The byte FF reads as U+F8F3, which is why the lookup below spells the key that way.
        test::WriteFile(path(), "[\xb6]\r\nk\xff\x7f=x\r\n");
        // The code stands between two letters because at the end of a name or value 0x1A counts as
        // a blank and would be trimmed.
        const std::string key = std::string("k") + code + "z";
        const std::string value = std::string("v") + code + "w";
        {
            TIniFile ini(path().string());
            EXPECT_EQ(ini.ReadString("ｶ", "k\uf8f3\x7f", ""), "x");
            ini.WriteString("ｶ", key, value);
        }
        // Key and value are compared as the same single bytes that were given. If one control code
        // were exchanged for another, the new line would differ here.
        EXPECT_EQ(test::ReadFile(path()), "[\xb6]\r\nk\xff\x7f=x\r\n" + key + "=" + value + "\r\n");
        EXPECT_EQ(TIniFile(path().string()).ReadString("ｶ", key, "default"), value);
    }
}

TEST_F(TIniFileTest, AUtf16FileIsReadAndWrittenInUtf16)
{
    const struct {
        const char* name;
        bool bigEndian;
    } rows[] = {{"little endian", false}, {"big endian", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The mark is put in front by hand, before the input as well as the expected bytes, so the
        // test also requires that a write keeps it.
        const std::string mark = row.bigEndian ? "\xfe\xff" : "\xff\xfe";
        // 🕐 lies outside the 16-bit range and takes two UTF-16 units, so the pair has to survive
        // both reading and writing.
        const std::string text = "[Default]\r\nSectName=時計\r\n[時計]\r\nPaName=🕐.bmp\r\n";
        test::WriteFile(path(), mark + Utf8ToUtf16(text, row.bigEndian));
        TIniFile ini(path().string());
        EXPECT_EQ(ini.ReadString("Default", "SectName", ""), "時計");
        EXPECT_EQ(ini.ReadString("時計", "PaName", ""), "🕐.bmp");
        ini.WriteInteger("Default", "ClockMode", 2);
        // The new key goes after the last key of [Default] and before the next header, in the byte
        // order the file already had.
        EXPECT_EQ(test::ReadFile(path()),
                  mark + Utf8ToUtf16("[Default]\r\nSectName=時計\r\nClockMode=2\r\n[時計]\r\nPaName=🕐.bmp\r\n",
                                     row.bigEndian));
    }
}

TEST_F(TIniFileTest, TextCodePage932CannotHoldConvertsTheWholeFileOnce)
{
    const std::string original = "; caf\xe9\r\n[Default]\r\nSectName=\x8e\x9e\x8c\x76\r\n[\x8e\x9e\x8c\x76]\r\nHX=1\r\n";
    test::WriteFile(path(), original);
    TIniFile ini(path().string());
    // é has no code in code page 932. One file cannot hold lines in two encodings, so this write
    // changes the header 時計 to UTF-8 along with its own line.
    ini.WriteString("Default", "SectName", "Café");
    EXPECT_TRUE(ini.ConvertedToUtf8());
    EXPECT_EQ(test::ReadFile(path()), "; caf\xe9\r\n[Default]\r\nSectName=Café\r\n[時計]\r\nHX=1\r\n")
        << "every line in UTF-8, the stray byte as it was";
    TIniFile again(path().string());
    // 猫 would fit code page 932, but is written in UTF-8 because that is now the file's encoding.
    // The stray E9 still in the comment must not make the file look like code page 932 again.
    again.WriteString("Default", "SectName", "猫");
    EXPECT_FALSE(again.ConvertedToUtf8()) << "the file is UTF-8 from then on";
    EXPECT_EQ(test::ReadFile(path()), "; caf\xe9\r\n[Default]\r\nSectName=猫\r\n[時計]\r\nHX=1\r\n");
}

TEST_F(TIniFileTest, AUtf8FileKeepsItsByteOrderMark)
{
    test::WriteFile(path(), "\xef\xbb\xbf[Default]\r\nSectName=時計\r\n");
    TIniFile ini(path().string());
    // The mark comes directly before the first header. Taken as part of that line it would hide
    // [Default], and the read would return the empty default.
    EXPECT_EQ(ini.ReadString("Default", "SectName", ""), "時計");
    ini.WriteString("Default", "SectName", "猫");
    EXPECT_EQ(test::ReadFile(path()), "\xef\xbb\xbf[Default]\r\nSectName=猫\r\n");
}

// Compares only the start of the message, so the reason after it may vary with the system. The
// path must be the same string the TIniFile was made with. The check is not fatal, so a test that
// fails here still goes on to put its permissions back.
void expectCannotWrite(const std::function<void()>& operation, const std::string& fullPath)
{
    EXPECT_THAT(operation, ThrowsMessage<Error>(StartsWith(fullPath + " に書き込めません")));
}

TEST_F(TIniFileTest, WriteIntoAMissingDirectoryRaisesAndCreatesNothing)
{
    const std::string file = (path("no-such-dir") / "Env.ini").string();
    TIniFile ini(file);
    expectCannotWrite([&] { ini.WriteString("Default", "SectName", "x"); }, file);
    EXPECT_FALSE(fs::exists(path("no-such-dir")));
    // A failed write must also be undone in memory. Otherwise the object would go on returning
    // "x", a value that is in no file.
    EXPECT_EQ(ini.ReadString("Default", "SectName", "none"), "none") << "the object is unchanged too";
}

// The file a write through a link cannot make is the link's target: the
// message names it beside the link, with why.
TEST_F(TIniFileTest, AWriteThroughALinkThatFailsNamesItsTargetAndWhy)
{
    // A folder where the link points: what a write would replace is not a file.
    const std::string target = path("elsewhere").string();
    fs::create_directory(target);
    // The link itself has the name Env.ini and leads to the folder, so the object is opened by the
    // link's path.
    fs::create_symlink(target, path());
    TIniFile ini(path().string());
    // Compares the complete message: the link, the target and the reason, which says that it is a
    // folder.
    EXPECT_THAT([&] { ini.WriteString("Default", "SectName", "x"); },
                ThrowsMessage<Error>(Eq(path().string() + " → " + target + " に書き込めません: フォルダーです")));
}

TEST_F(TIniFileTest, WriteIntoAReadOnlyPlaceRaisesAndLeavesTheFileAsItWas)
{
    // Root may write regardless of the permission bits, so the failures expected below would not
    // happen.
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root: file permissions do not stop the write";
    const std::string original = "[Default]\r\nSectName=Tokei\r\n";
    test::WriteFile(path(), original);
    TIniFile ini(path().string());
    // This fatal check comes before any permission is taken away, so leaving the test here cannot
    // leave the directory locked.
    ASSERT_EQ(ini.ReadString("Default", "SectName", ""), "Tokei");

    // A read-only file in a writable directory must not be replaced either.
    fs::permissions(path(), fs::perms::owner_write, fs::perm_options::remove);
    // The directory would allow a new file to be put in this one's place, so the file's own write
    // permission has to be respected separately.
    expectCannotWrite([&] { ini.WriteString("Default", "SectName", "x"); }, path().string());
    // Given back so that the next failures are due to the directory alone.
    fs::permissions(path(), fs::perms::owner_write, fs::perm_options::add);

    fs::permissions(path().parent_path(), fs::perms::owner_write, fs::perm_options::remove);
    // The reverse case: the file may be written but its directory may not. The save has to fail as
    // a whole rather than leave a partly written file.
    expectCannotWrite([&] { ini.WriteString("Default", "SectName", "x"); }, path().string());
    expectCannotWrite([&] { ini.EraseSection("Default"); }, path().string());
    // Without write permission on the directory its entries could not be deleted afterwards.
    fs::permissions(path().parent_path(), fs::perms::owner_write, fs::perm_options::add);

    EXPECT_EQ(test::ReadFile(path()), original);
    // Neither the refused writes nor the refused erase may be visible in the object.
    EXPECT_EQ(ini.ReadString("Default", "SectName", ""), "Tokei");
}

TEST_F(TIniFileTest, AFileThatCannotBeReadIsNeverReplaced)
{
    // A directory in the file's place cannot be read, whoever runs the test.
    fs::create_directory(path());
    TIniFile ini(path().string());
    // Reading does not raise; it gives the default, just as for a missing file. The difference
    // shows only when something is to be written.
    EXPECT_EQ(ini.ReadString("Default", "SectName", "Default"), "Default");
    expectCannotWrite([&] { ini.WriteString("Default", "SectName", "x"); }, path().string());
    // With a missing file an erase of nothing passes quietly. Here the contents are unknown, so
    // the erase has to raise instead of treating the file as empty.
    expectCannotWrite([&] { ini.EraseSection("Default"); }, path().string());
    EXPECT_TRUE(fs::is_directory(path()));
}

TEST_F(TIniFileTest, ABatchReachesTheFileAllTogetherWhenCommitted)
{
    test::WriteFile(path(), "; mine\r\n[Default]\r\nSectName=Old\r\n");
    TIniFile ini(path().string());
    {
        TIniFile::Batch batch(ini);
        ini.WriteString("Default", "SectName", "New");
        // There is no [Sea] yet, so the batch adds it at the end of the text.
        ini.WriteInteger("Sea", "MX", 5);
        // An erase of a missing section inside a batch has no effect and must not spoil the other
        // changes.
        ini.EraseSection("Gone");
        EXPECT_EQ(ini.ReadString("Default", "SectName", ""), "New") << "the batch's own reads see it";
        EXPECT_EQ(test::ReadFile(path()), "; mine\r\n[Default]\r\nSectName=Old\r\n") << "nothing on disk yet";
        batch.commit();
    }
    EXPECT_EQ(test::ReadFile(path()), "; mine\r\n[Default]\r\nSectName=New\r\n[Sea]\r\nMX=5\r\n");

    {
        // Leaving the block without commit() drops the changes, in the object as well as on disk.
        // Code that returns early or throws therefore abandons its batch.
        TIniFile::Batch abandoned(ini);
        ini.WriteString("Default", "SectName", "Never");
    }
    EXPECT_EQ(ini.ReadString("Default", "SectName", ""), "New") << "a batch not committed changes nothing";
    EXPECT_EQ(test::ReadFile(path()), "; mine\r\n[Default]\r\nSectName=New\r\n[Sea]\r\nMX=5\r\n");
}

TEST_F(TIniFileTest, ABatchThatCannotBeWrittenRaisesAndLeavesEverythingAsItWas)
{
    const std::string file = (path("no-such-dir") / "Env.ini").string();
    TIniFile ini(file);
    TIniFile::Batch batch(ini);
    // Inside the batch the write only changes the object, so the missing directory is not noticed
    // until commit().
    ini.WriteString("Default", "SectName", "x");
    expectCannotWrite([&] { batch.commit(); }, file);
    EXPECT_FALSE(fs::exists(path("no-such-dir")));
    // The batch is still in scope here, so it is the failed commit() itself that takes the change
    // back, not the end of the batch's life.
    EXPECT_EQ(ini.ReadString("Default", "SectName", "none"), "none");
}

}  // namespace
}  // namespace kuvelo
