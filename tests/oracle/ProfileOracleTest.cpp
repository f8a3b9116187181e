// Kuvelo's profile reader and writer held to the Windows profile functions as
// Wine gives them: each row's file read (and written) by both, the answers
// compared. Needs Wine and a Windows build of profile_oracle.c; skips without.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "MachineDeadline.h"
#include "TestFiles.h"
#include "platform/Codepage.h"
#include "platform/TIniFile.h"

using namespace kuvelo;

namespace {

// The oracle's escapes: bytes below 0x20, above 0x7E and the backslash as \xHH.
std::string escaped(const std::string& bytes)
{
    // The unsigned value matters: where plain char is signed, 0xEF would print as ffffffef instead
    // of ef. Tabs and line ends are escaped too, which keeps a value inside its field and its
    // line: a tab between a and b comes out as a\x09b.
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b > 0x7E || b == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// The "=" in front keeps an empty value ("=") apart from a missing key ("-"), and a value that is
// itself a dash gives "=-". The oracle prints the same form, so the two answers compare as plain
// strings.
std::string answer(const std::optional<std::string>& value)
{
    return value ? "=" + escaped(*value) : "-";
}

struct Row {
    const char* name;
    std::string file;
    std::string section, key;
    // A write before the read, of this key and value in the same section.
    std::optional<std::pair<std::string, std::string>> write = std::nullopt;
};

// 200 bytes lie well past the 127 that the second long-name row asks for, so a reader that cut
// names there would find a key under the short name.
std::string longName(char c)
{
    return std::string(200, c);
}

// No row states an expected value: Wine's answer is what Kuvelo's must equal, and the name only
// labels a failure. The index of a row names its files, case0.ini for the first.
const Row kRows[] = {
    {"a ';' line is a key", "[S]\r\n;c=1\r\n", "S", ";c"},
    {"VT and FF are blanks", "[S]\r\n k\v\f= \v\fv \f\v\r\n", "S", "k"},
    {"Ctrl-Z is a blank", "[S]\r\nk=\x1av\x1a\r\n", "S", "k"},
    {"a lone CR ends a line", "[S]\rk=1\rj=2\r", "S", "j"},
    {"a lone CR ends a header", "[S]\rk=1\r", "S", "k"},
    {"[] is never found", "top=1\r\n[]\r\ne=1\r\n", "", "e"},
    {"the empty name is before the first header", "top=1\r\n[]\r\ne=1\r\n", "", "top"},
    {"a bare word reads as missing", "[S]\r\nbare\r\n", "S", "bare"},
    {"a bare word hides the key after it", "[S]\r\nk\r\nk=2\r\n", "S", "k"},
    {"a bare word becomes the key written", "[S]\r\nbare\r\nz=1\r\n", "S", "bare", {{"bare", "v"}}},
    {"a header without ']' is a key", "[S]\r\n[abc\r\nx=1\r\n", "S", "x"},
    {"the name runs to the last ']'", "[A]b] x\r\nq=1\r\n", "A]b", "q"},
    {"blanks inside the brackets", "[ Spaced ]\r\nk=v\r\n", "Spaced", "k"},
    {"letter case", "[Sea]\r\nKey=v\r\n", "sEA", "kEY"},
    {"quotes", "[S]\r\nq=\"  a \"\r\n", "S", "q"},
    {"long names by their full name", "[" + longName('s') + "]\r\n" + longName('k') + "=long\r\n", longName('s'),
     longName('k')},
    {"long names not by their first 127 bytes", "[" + longName('s') + "]\r\n" + longName('k') + "=long\r\n",
     std::string(127, 's'), std::string(127, 'k')},
    {"a write into the empty name", "top=1\r\n[S]\r\nk=1\r\n", "", "new", {{"new", "2"}}},
    {"a write after a lone CR", "[S]\rk=1\r[T]\r", "S", "n", {{"n", "2"}}},
    {"a UTF-8 mark", "\xef\xbb\xbf[S]\r\nk=v\r\n", "S", "k"},
    {"a UTF-16 file", "\xff\xfe" + Utf8ToUtf16("[S]\r\nk=v\r\n", false), "S", "k"},
    {"a write into a UTF-16 file", "\xff\xfe" + Utf8ToUtf16("[S]\r\nk=v\r\n", false), "S", "k", {{"k", "w"}}},
};

class ProfileOracleTest : public ::testing::Test {
protected:
    // A skip or a failed assertion returns at once, before environment_ is filled. The test body
    // is then not run, but TearDown still is.
    void SetUp() override
    {
        if (std::string(KUVELO_PROFILE_ORACLE).empty())
            GTEST_SKIP() << "no Windows C compiler (x86_64-w64-mingw32-gcc) built the oracle";
        if (QStandardPaths::findExecutable("wine").isEmpty() || QStandardPaths::findExecutable("wineserver").isEmpty())
            GTEST_SKIP() << "no Wine";
        ASSERT_TRUE(dir_.isValid());
        environment_ = QProcessEnvironment::systemEnvironment();
        // A prefix inside the scratch folder leaves the user's own Wine setup alone and gives this
        // run a server that TearDown can end by itself.
        environment_.insert("WINEPREFIX", dir_.filePath("prefix"));
        environment_.insert("HOME", dir_.path());
        environment_.insert("WINEDEBUG", "-all");
        // The empty load order turns these two off, so making the prefix does not stop to offer
        // Mono or Gecko.
        environment_.insert("WINEDLLOVERRIDES", "mscoree,mshtml=");
        environment_.remove("DISPLAY");
        environment_.remove("WAYLAND_DISPLAY");
    }

    void TearDown() override
    {
        // The server of this prefix, with what it started: no other's.
        if (environment_.contains("WINEPREFIX")) {
            // The server has to end here, while dir_ still exists: members are destroyed after
            // TearDown, and a live server would still be using the prefix as it is deleted.
            QProcess kill;
            kill.setProcessEnvironment(environment_);
            kill.start("wineserver", {"-k"});
            kill.waitForFinished(test::MachineDeadlineMs(30'000));
        }
    }

    std::string windowsPath(const std::string& name) const
    {
        // Wine maps Z: to the Unix root, so /tmp/a/case0.ini becomes Z:\tmp\a\case0.ini. The full
        // path is needed because the profile functions look for a bare file name in the Windows
        // folder.
        std::string path = "Z:" + dir_.filePath(QString::fromStdString(name)).toStdString();
        for (char& c : path)
            if (c == '/')
                c = '\\';
        return path;
    }

    // The oracle's answers, one a request.
    std::vector<std::string> ask(const std::string& script)
    {
        test::WriteFile(dir_.filePath("script").toStdString(), script);
        QProcess wine;
        wine.setProcessEnvironment(environment_);
        wine.start("wine", {QString::fromUtf8(KUVELO_PROFILE_ORACLE), QString::fromStdString(windowsPath("script"))});
        // The first run makes the prefix, which takes a while.
        EXPECT_TRUE(wine.waitForFinished(test::MachineDeadlineMs(180'000))) << "wine did not end";
        // After a timeout this still takes what has arrived so far; if lines are lacking, the
        // caller's count check stops the test.
        std::istringstream out(wine.readAllStandardOutput().toStdString());
        std::vector<std::string> lines;
        for (std::string line; std::getline(out, line);) {
            if (!line.empty() && line.back() == '\r')  // a Windows program's text output
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    test::ScratchDir dir_;
    QProcessEnvironment environment_;
};

TEST_F(ProfileOracleTest, KuveloReadsAndWritesAsWindowsDoes)
{
    // All requests go into one script, so Wine starts once. The script and the expected answers
    // grow in step, one entry for one line, and must keep the same order.
    std::string script;
    std::vector<std::string> expected;
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const Row& row = kRows[i];
        const std::string name = "case" + std::to_string(i) + ".ini";
        test::WriteFile(dir_.filePath(QString::fromStdString(name)).toStdString(), row.file);
        // Parsed from the table's bytes and not from the disk, since the oracle's set will change
        // caseN.ini.
        ProfileText text = ProfileText::FromFileBytes(row.file);
        if (row.write) {
            script += "set\t" + windowsPath(name) + "\t" + escaped(row.section) + "\t" + escaped(row.write->first) +
                      "\t" + escaped(row.write->second) + "\n";
            // From here on text holds the write, so both Find calls below answer as after it, just
            // as the oracle's get follows its set.
            text.Set(row.section, row.write->first, row.write->second);
            expected.push_back("ok");
            // What Kuvelo wrote reads so through Windows too.
            const std::string written = "case" + std::to_string(i) + "-kuvelo.ini";
            // A second file keeps Kuvelo's output apart from the one Wine writes: for row 9,
            // case9-kuvelo.ini beside case9.ini.
            test::WriteFile(dir_.filePath(QString::fromStdString(written)).toStdString(), text.Bytes());
            script += "get\t" + windowsPath(written) + "\t" + escaped(row.section) + "\t" + escaped(row.key) + "\n";
            expected.push_back(answer(text.Find(row.section, row.key)));
        }
        script += "get\t" + windowsPath(name) + "\t" + escaped(row.section) + "\t" + escaped(row.key) + "\n";
        expected.push_back(answer(text.Find(row.section, row.key)));
    }
    const std::vector<std::string> answers = ask(script);
    // Fatal, because the loop below indexes the answers by position and would run past the end of
    // a short list.
    ASSERT_EQ(answers.size(), expected.size()) << "the oracle answered every request";
    // A row without a write takes one answer, a row with one takes three: "ok", Kuvelo's file,
    // Wine's file. Rows 0 to 8 use answers 0 to 8, row 9 uses 9 to 11, and row 10 starts at 12.
    size_t at = 0;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        if (row.write) {
            EXPECT_EQ(answers[at], "ok");
            EXPECT_EQ(expected[at + 1], answers[at + 1]) << "Kuvelo's file through Windows";
            at += 2;
        }
        EXPECT_EQ(expected[at], answers[at]);
        ++at;
    }
}

}  // namespace
