/*
 * Checks the settings file at two levels: ProfileText, which finds, sets and erases keys in a text
 * held in memory, and TIniFile, which reads and writes such a text as a file. The text tests
 * compare whole byte strings, because a change must leave other lines as they were. The file tests
 * compare the disk with what the object itself reads, since a failed write must leave both
 * unchanged. They also cover files that are not UTF-8 and batches, whose changes reach the disk
 * together on commit.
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
using ::testing::ThrowsMessage;

namespace fs = std::filesystem;

std::string fixture(const std::string& name)
{
    return test::ReadFile(fs::path(KUVELO_TEST_DATA) / "ini" / name);
}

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
    // One text holds all the odd lines, so a line that is misread can also upset its neighbours.
    // It mixes both kinds of line end, and its last line has none.
    const ProfileText text(
        "; a comment before any section\r\n"
        "orphan=before\r\n"
        "[Default]\r\n"
        "SectName=Tokei\r\n"
        "  PaName  =  A.bmp  \r\n"
        "Empty=\r\n"
        "Bare\r\n"
        ";Hidden=1\r\n"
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
        "x=1");
    const struct {
        const char* section;
        const char* key;
        // Nothing means that the key was not found; an empty string means that it was found with
        // an empty value. Callers use a default only in the first case.
        std::optional<std::string> value;
    } rows[] = {
        {"Default", "SectName", "Tokei"},
        {"DEFAULT", "sectname", "Tokei"},       // letter case does not matter
        {" Default ", " SectName ", "Tokei"},   // nor blanks around names
        {"Default", "PaName", "A.bmp"},         // blanks around "=" and the value
        {"Default", "Empty", ""},               // present but empty: not the default
        {"Default", "Missing", std::nullopt},
        {"Default", "Bare", std::nullopt},      // no "=": no key
        {"Default", ";Hidden", std::nullopt},   // a comment is no key
        {"Default", "HHName", "first"},         // duplicate keys: the first
        {"Default", "ClockMode", std::nullopt}, // duplicate sections: only the first
        {"Default", "Eq", "a=b"},               // the first "=" splits
        {"Default", "orphan", std::nullopt},    // keys before any section belong to none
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
        // A pair needs the same quote character at both ends and at least two characters. In a"b"
        // the first character is no quote, so the last one stays as well.
        EXPECT_EQ(ProfileText(std::string("[S]\r\n") + row.line + "\r\n").Find("S", "k"), row.value);
    }
}

TEST(ProfileTextTest, AQuotedValueIsKeptWhileItReadsAsTheValueWritten)
{
    const std::string quoted = "[Default]\r\nPaName = \"white.bmp\"\r\n";
    ProfileText text(quoted);
    // The new value is compared with the value as read, that is without its quotes. Nothing
    // differs, so Set returns false and the blanks and quotes of the line survive. A real change,
    // as below, rewrites the whole line in the plain form.
    EXPECT_FALSE(text.Set("Default", "PaName", "white.bmp"));
    EXPECT_EQ(text.Bytes(), quoted);
    EXPECT_TRUE(text.Set("Default", "PaName", "black.bmp"));
    EXPECT_EQ(text.Bytes(), "[Default]\r\nPaName=black.bmp\r\n");
    EXPECT_TRUE(text.Set("Default", "PaName", "'q'"));
    EXPECT_EQ(text.Bytes(), "[Default]\r\nPaName='q'\r\n") << "a value is written as given";
    EXPECT_EQ(text.Find("Default", "PaName"), "q");
}

TEST(ProfileTextTest, LongNamesAndValuesAreCutNeverInsideACharacter)
{
    const std::string longKey = repeated("k", 130);
    // Each of the two characters takes three bytes. The first ends at byte 253; the second would
    // end at 256, past the limit of 255, so it is dropped whole and 253 bytes remain.
    const std::string longValue = repeated("v", 250) + "時計";  // 256 bytes
    const ProfileText text("[S]\r\n" + longKey + "=" + longValue + "\r\n");

    // The names asked for are cut to 127 bytes too, so the 130-byte key of the
    // file is not the one found by its own name.
    EXPECT_EQ(text.Find("S", longKey), std::nullopt);

    ProfileText written;
    // The section name is 129 bytes long. A cut at 127 would keep one byte of the last character,
    // so the cut moves back to 126. The key is plain ASCII and keeps the full 127.
    ASSERT_TRUE(written.Set(repeated("s", 126) + "時", longKey, longValue));
    EXPECT_EQ(written.Bytes(), "[" + repeated("s", 126) + "]\r\n" + repeated("k", 127) + "=" +
                                   repeated("v", 250) + "時\r\n");
    // This lookup succeeds because the key was cut on writing to the same 127 bytes that it is cut
    // to on asking.
    EXPECT_EQ(written.Find(repeated("s", 126), longKey), repeated("v", 250) + "時");

    // The limit holds for reading too: 254 + 3 bytes is past 255, so the last character goes,
    // though the file still contains it.
    const ProfileText handWritten("[S]\r\nk=" + repeated("x", 254) + "時\r\n");
    EXPECT_EQ(handWritten.Find("S", "k"), repeated("x", 254));
}

// --- Writing ---------------------------------------------------------------

TEST(ProfileTextTest, WritesReplaceInPlaceOrAppend)
{
    // A line that is written ends in CR LF even where it had LF before, and the lines around it
    // keep their own ends. Names and values are cut at the first line break, so "A\n[B]" writes
    // the section "A" and no second header.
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
        {"a bare word is no key", "[A]\r\nk\r\n", "A", "k", "1", "[A]\r\nk\r\nk=1\r\n"},
        {"a comment is no key", "[A]\r\n;k=1\r\n", "A", "k", "2", "[A]\r\n;k=1\r\nk=2\r\n"},
        {"a line break cannot make a line of its own", "[A]\r\n", "A", "k", "x\r\n[Default]\nSectName=y",
         "[A]\r\nk=x\r\n"},
        {"a line break in a name neither", "", "A\n[B]", "k\nj", "1", "[A]\r\nk=1\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ProfileText text(row.before);
        // Each row changes the text, so Set has to report true.
        EXPECT_TRUE(text.Set(row.section, row.key, row.value));
        EXPECT_EQ(text.Bytes(), row.after);
    }
}

TEST(ProfileTextTest, WritingTheValueThatIsThereChangesNothing)
{
    // The line is padded, ends in LF and is asked for in other letter case. None of that counts as
    // a difference, so the line is not brought into the plain form.
    ProfileText text("[A]\n k = 1 \n");
    EXPECT_FALSE(text.Set("a", "K", "1"));
    EXPECT_EQ(text.Bytes(), "[A]\n k = 1 \n");
}

// Find and Set stop at the first section of a name, but an erase has to take them all. If the
// first one alone went, the next duplicate would become the section that is read.
TEST(ProfileTextTest, EraseRemovesEveryHeaderOfTheNameWithItsLines)
{
    const struct {
        const char* name;
        std::string before;
        std::string section;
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
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // The file name defaults to the one most tests use; others pass a name to get a second path in
    // the same directory.
    fs::path path(const std::string& name = "Env.ini") const { return fs::path(dir_.path().toStdString()) / name; }

    kuvelo::test::ScratchDir dir_;
};

TEST_F(TIniFileTest, MissingFileReadsDefaultsAndIsCreatedByTheFirstWrite)
{
    // Opening a file that does not exist is no error; the object starts out empty.
    TIniFile ini(path().string());
    EXPECT_EQ(ini.ReadString("Default", "SectName", "Default"), "Default");
    EXPECT_EQ(ini.ReadInteger("Default", "ClockMode", 7), 7);
    EXPECT_TRUE(ini.ReadBool("Default", "CheckOn", true));
    ini.EraseSection("Default");
    EXPECT_FALSE(fs::exists(path())) << "reads and an erase of nothing do not create the file";

    ini.WriteString("Default", "SectName", "時計");
    EXPECT_EQ(test::ReadFile(path()), "[Default]\r\nSectName=時計\r\n") << "the write has reached the file";
    // Without a batch each write goes to the disk at once, so there is nothing to flush or close
    // before the file is compared.
    ini.WriteInteger("Default", "ClockMode", -5);
    ini.WriteBool("Default", "CheckOn", true);
    ini.WriteBool("Default", "Other", false);
    EXPECT_EQ(test::ReadFile(path()), "[Default]\r\nSectName=時計\r\nClockMode=-5\r\nCheckOn=1\r\nOther=0\r\n");
    // Counts what lies in the directory; the settings file itself is the one entry expected.
    const auto entries = std::distance(fs::directory_iterator(path().parent_path()), fs::directory_iterator());
    EXPECT_EQ(entries, 1) << "no temporary file is left behind";

    ini.EraseSection("DEFAULT");
    EXPECT_EQ(test::ReadFile(path()), "");
}

TEST_F(TIniFileTest, IntegersAndFlagsReadByTheSettingsRule)
{
    test::WriteFile(path(), "[S]\r\nHex=0x64\r\nDollar=$64\r\nBig=65636\r\nBad=12abc\r\nEmpty=\r\nFlag=2\r\nOff=0\r\n");
    const TIniFile ini(path().string());
    EXPECT_EQ(ini.ReadInteger("S", "Hex", 0), 100);
    EXPECT_EQ(ini.ReadInteger("S", "Dollar", 0), 100);
    // The full 32-bit value comes back here. The cut to 16 bits that turns 65636 into 100 belongs
    // to the reading of Settings, not to this class.
    EXPECT_EQ(ini.ReadInteger("S", "Big", 0), 65636);
    EXPECT_EQ(ini.ReadInteger("S", "Bad", 42), 42);
    EXPECT_EQ(ini.ReadInteger("S", "Empty", 42), 42);
    EXPECT_TRUE(ini.ReadBool("S", "Flag", false));
    EXPECT_FALSE(ini.ReadBool("S", "Off", true));
    // Tried with both defaults, so that a fixed answer for an unreadable flag could not pass.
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
    // 19 is the length of the old line with both its tabs and the line feed. The key keeps the
    // file's spelling "PaName", although the write asked for "paname".
    expected.replace(expected.find("\tPaName = old.bmp\t\n"), 19, "PaName=new.bmp\r\n");
    EXPECT_EQ(test::ReadFile(path()), expected);

    ini.WriteInteger("Tokei", "HX", 5);
    // The last line of the fixture has no line end, so one is put in before the new key; otherwise
    // "HX=5" would run on in that line.
    expected += "\r\nHX=5\r\n";
    EXPECT_EQ(test::ReadFile(path()), expected);
    EXPECT_EQ(TIniFile(path().string()).ReadString("Tokei", "PaName", "none"), "none");
}

TEST_F(TIniFileTest, Codepage932FileReadsConvertedAndIsWrittenBackAsUtf8)
{
    const std::string original = fixture("cp932-Env.ini");
    // Guards the test itself: if the fixture were valid UTF-8, no conversion would take place and
    // the checks below would show nothing.
    ASSERT_FALSE(IsValidUtf8(original));
    test::WriteFile(path(), original);
    TIniFile ini(path().string());
    EXPECT_EQ(ini.ReadString("Default", "SectName", ""), "時計");
    EXPECT_EQ(ini.ReadString("時計", "PaName", ""), "表.bmp");
    // In code page 932 the second byte of 表 is 0x5C, the code of the backslash. The text has to be
    // converted by whole characters, or this path would gain a separator.
    EXPECT_EQ(ini.ReadString("時計", "PicPath", ""), "C:\\表\\");

    // Changing one number converts the whole file, since all of it can be read as code page 932.
    // The next test has a file where that is impossible.
    ini.WriteInteger("Default", "ClockMode", 2);
    EXPECT_EQ(test::ReadFile(path()),
              "[Default]\r\nSectName=時計\r\nClockMode=2\r\n[時計]\r\nPicPath=C:\\表\\\r\nPaName=表.bmp\r\n");
}

TEST_F(TIniFileTest, AFileInNeitherCodePageKeepsTheBytesOfEveryLineAWriteDoesNotChange)
{
    // Code page 932 theme names beside bytes that are no character of it.
    const std::string original =
        "; caf\xe9\r\n"
        "[Default]\r\nSectName=\x8e\x9e\x8c\x76\r\nClockMode=0\r\n"
        "[\x8e\x9e\x8c\x76]\r\nPaName=\x95\x5c.bmp\r\nNote=\x81\x7f\xff\n";
    // The text must not pass as UTF-8, or the lines would not be read as code page 932 at all.
    ASSERT_FALSE(IsValidUtf8(original));
    test::WriteFile(path(), original);
    TIniFile ini(path().string());
    EXPECT_EQ(ini.ReadString("Default", "SectName", ""), "時計");
    EXPECT_EQ(ini.ReadString("時計", "PaName", ""), "表.bmp");

    ini.WriteInteger("Default", "ClockMode", 2);
    // The new line is written as UTF-8 below a header that keeps its code page 932 bytes. From
    // then on the file holds both encodings, and reading it with a single one for the whole file
    // would garble one of the names checked below.
    ini.WriteString("時計", "HHName", "猫.hnd");
    std::string expected = original;
    expected.replace(expected.find("ClockMode=0"), 11, "ClockMode=2");
    expected += "HHName=猫.hnd\r\n";
    EXPECT_EQ(test::ReadFile(path()), expected);
    const TIniFile again(path().string());
    EXPECT_EQ(again.ReadString("時計", "HHName", ""), "猫.hnd") << "a written line reads back";
    EXPECT_EQ(again.ReadString("時計", "PaName", ""), "表.bmp");
}

// Takes the write as a function, because the matcher has to make the call itself to catch the
// error. The message must match in full, with the path as it was given to the object.
void expectCannotWrite(const std::function<void()>& operation, const std::string& fullPath)
{
    EXPECT_THAT(operation, ThrowsMessage<Error>(Eq(fullPath + " に書き込めません")));
}

TEST_F(TIniFileTest, WriteIntoAMissingDirectoryRaisesAndCreatesNothing)
{
    const std::string file = (path("no-such-dir") / "Env.ini").string();
    TIniFile ini(file);
    expectCannotWrite([&] { ini.WriteString("Default", "SectName", "x"); }, file);
    EXPECT_FALSE(fs::exists(path("no-such-dir")));
    // A write that fails is undone in memory too. Otherwise the object would go on reporting a
    // value that the disk does not have.
    EXPECT_EQ(ini.ReadString("Default", "SectName", "none"), "none") << "the object is unchanged too";
}

TEST_F(TIniFileTest, WriteIntoAReadOnlyPlaceRaisesAndLeavesTheFileAsItWas)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root: file permissions do not stop the write";
    const std::string original = "[Default]\r\nSectName=Tokei\r\n";
    test::WriteFile(path(), original);
    TIniFile ini(path().string());
    // Read before the permissions change, so the checks at the end compare with a state known to
    // be loaded.
    ASSERT_EQ(ini.ReadString("Default", "SectName", ""), "Tokei");

    // A read-only file in a writable directory must not be replaced either.
    fs::permissions(path(), fs::perms::owner_write, fs::perm_options::remove);
    // Renaming a new file over an old one needs write permission on the directory and not on the
    // file. The file's own permission therefore has to be respected separately.
    expectCannotWrite([&] { ini.WriteString("Default", "SectName", "x"); }, path().string());
    // Given back before the next step, so that the directory alone is what stops the writes there.
    fs::permissions(path(), fs::perms::owner_write, fs::perm_options::add);

    fs::permissions(path().parent_path(), fs::perms::owner_write, fs::perm_options::remove);
    expectCannotWrite([&] { ini.WriteString("Default", "SectName", "x"); }, path().string());
    expectCannotWrite([&] { ini.EraseSection("Default"); }, path().string());
    // Needed for cleaning up as well: files cannot be removed from a directory without write
    // permission.
    fs::permissions(path().parent_path(), fs::perms::owner_write, fs::perm_options::add);

    EXPECT_EQ(test::ReadFile(path()), original);
    EXPECT_EQ(ini.ReadString("Default", "SectName", ""), "Tokei");
}

TEST_F(TIniFileTest, AFileThatCannotBeReadIsNeverReplaced)
{
    // A directory in the file's place cannot be read, whoever runs the test.
    fs::create_directory(path());
    TIniFile ini(path().string());
    // Reading stays quiet and gives the default, as for a missing file. The difference shows on
    // writing.
    EXPECT_EQ(ini.ReadString("Default", "SectName", "Default"), "Default");
    expectCannotWrite([&] { ini.WriteString("Default", "SectName", "x"); }, path().string());
    // Erasing raises as well, though the object sees no such section. With a missing file the same
    // call does nothing, but here the contents are unknown, and treating them as empty could lose
    // them.
    expectCannotWrite([&] { ini.EraseSection("Default"); }, path().string());
    EXPECT_TRUE(fs::is_directory(path()));
}

TEST_F(TIniFileTest, ABatchReachesTheFileAllTogetherWhenCommitted)
{
    test::WriteFile(path(), "; mine\r\n[Default]\r\nSectName=Old\r\n");
    TIniFile ini(path().string());
    {
        // While the batch lives, writes through ini change its text in memory and leave the file
        // alone. The calls are the same as outside a batch.
        TIniFile::Batch batch(ini);
        ini.WriteString("Default", "SectName", "New");
        ini.WriteInteger("Sea", "MX", 5);
        // Erasing a section that is not there does no harm to the other changes of the batch.
        ini.EraseSection("Gone");
        EXPECT_EQ(ini.ReadString("Default", "SectName", ""), "New") << "the batch's own reads see it";
        EXPECT_EQ(test::ReadFile(path()), "; mine\r\n[Default]\r\nSectName=Old\r\n") << "nothing on disk yet";
        batch.commit();
    }
    EXPECT_EQ(test::ReadFile(path()), "; mine\r\n[Default]\r\nSectName=New\r\n[Sea]\r\nMX=5\r\n");

    {
        // Going out of scope without a commit puts the object back to the state before the batch,
        // so the read below gives "New" again.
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
    ini.WriteString("Default", "SectName", "x");
    // The write inside the batch raised nothing, because the disk is first touched here. The error
    // comes from commit, so a caller has to expect it there.
    expectCannotWrite([&] { batch.commit(); }, file);
    EXPECT_FALSE(fs::exists(path("no-such-dir")));
    // The batch object is still alive at this point, yet the value is gone: the failed commit
    // itself undoes the changes, without waiting for the end of the scope.
    EXPECT_EQ(ini.ReadString("Default", "SectName", "none"), "none");
}

}  // namespace
}  // namespace kuvelo
