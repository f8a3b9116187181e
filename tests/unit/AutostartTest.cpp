// The start-at-login entry: a valid desktop entry that starts this program,
// written and removed without touching anything else.
#include "platform/Autostart.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "TestFiles.h"
#include "platform/Error.h"

namespace kuvelo {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

class AutostartTest : public ::testing::Test {
protected:
    kuvelo::test::ScratchDir dir;
    std::string entry = dir.filePath("config/autostart/kuvelo.desktop").toStdString();
};

TEST_F(AutostartTest, TheEntryIsValidAndNamesTheProgramWhateverItsPath)
{
    struct Row {
        std::string program;
        std::string exec;
    };
    for (const Row& row : {Row{"/usr/bin/kuvelo", R"(Exec="/usr/bin/kuvelo")"},
                           Row{"/home/a b/時計/kuvelo", R"(Exec="/home/a b/時計/kuvelo")"},
                           Row{R"p(/opt/it's "$(x)" `y` 100%\z/kuvelo)p",
                               R"p(Exec=/usr/bin/env "/opt/it's \\"\\$(x)\\" \\`y\\` 100%%\\\\z/kuvelo")p"}}) {
        WriteAutostartEntry(entry, row.program);
        const std::string text = test::ReadFile(entry);
        EXPECT_NE(text.find("\n" + row.exec + "\n"), std::string::npos) << text;
        EXPECT_EQ(Output("desktop-file-validate '" + entry + "'"), "") << row.program;
    }
}

TEST_F(AutostartTest, GLibStartsTheProgramTheEntryNamesWhateverItsPath)
{
    // Each program writes the name it was started by; GLib (as GNOME, MATE,
    // Cinnamon and Xfce sessions use it) must load the entry and start it.
    const std::string launched = dir.filePath("launched").toStdString();
    for (const std::string folder : {"plain", "a b/時計", R"p(it's "$(x)" `y` \z)p", "100%", "%f %u"}) {
        const std::string program = dir.filePath(QString::fromStdString(folder)).toStdString() + "/kuvelo";
        SCOPED_TRACE(program);
        fs::create_directories(fs::path(program).parent_path());
        test::WriteFile(program, "#!/bin/sh\nprintf %s \"$0\" >'" + launched + ".new' && mv '" + launched +
                                     ".new' '" + launched + "'\n");
        fs::permissions(program, fs::perms::owner_all);
        fs::remove(launched);

        WriteAutostartEntry(entry, program);
        EXPECT_EQ(Output("desktop-file-validate '" + entry + "'"), "");
        EXPECT_EQ(Output("gio launch '" + entry + "'"), "");
        // gio returns once the program is started, not when it has written.
        for (int i = 0; i < 600 && !fs::exists(launched); ++i)
            ::usleep(50 * 1000);
        EXPECT_EQ(fs::exists(launched) ? test::ReadFile(launched) : "<not started>", program);
    }
}

TEST_F(AutostartTest, AProgramPathWithPercentAndEqualsIsRefusedAndTheOldEntryStays)
{
    WriteAutostartEntry(entry, "/usr/bin/kuvelo");
    const std::string before = test::ReadFile(entry);
    EXPECT_THAT([&] { WriteAutostartEntry(entry, "/opt/50%=half/kuvelo"); },
                ThrowsMessage<Error>(HasSubstr("ログイン時に起動するよう登録できません")));
    EXPECT_EQ(test::ReadFile(entry), before);
}

TEST_F(AutostartTest, WritingReplacesALinkAndRemovingLeavesNoEntry)
{
    const fs::path folder = fs::path(entry).parent_path();
    const std::string elsewhere = dir.filePath("someone-elses.desktop").toStdString();
    test::WriteFile(elsewhere, "keep me");
    fs::create_directories(folder);
    fs::create_symlink(elsewhere, entry);
    // Links at the names a writer might use for its temporary file (one
    // named after the process is easy to guess).
    const std::string guessable = (folder / (".kuvelo.desktop." + std::to_string(::getpid()))).string();
    fs::create_symlink(elsewhere, guessable);

    WriteAutostartEntry(entry, "/usr/bin/kuvelo");
    EXPECT_TRUE(HasAutostartEntry(entry));
    EXPECT_FALSE(fs::is_symlink(entry));
    EXPECT_EQ(test::ReadFile(elsewhere), "keep me");
    fs::remove(guessable);
    EXPECT_EQ(test::FilesIn(folder), std::set<std::string>{"kuvelo.desktop"}) << "a temporary was left";

    RemoveAutostartEntry(entry);
    EXPECT_FALSE(HasAutostartEntry(entry));
    RemoveAutostartEntry(entry);  // a missing entry is no error
}

TEST_F(AutostartTest, AProgramPathThatIsNoUtf8IsRefusedAndTheOldEntryStays)
{
    WriteAutostartEntry(entry, "/usr/bin/kuvelo");
    const std::string before = test::ReadFile(entry);
    // 表示 in code page 932, as an old archive unpacks it.
    EXPECT_THAT([&] { WriteAutostartEntry(entry, "/opt/\x95\x5c\x8e\xa6/kuvelo"); },
                ThrowsMessage<Error>(HasSubstr("UTF-8")));
    EXPECT_EQ(test::ReadFile(entry), before);
}

TEST_F(AutostartTest, AnUnwritableFolderRaisesAndLeavesNoEntry)
{
    const std::string blocked = dir.filePath("file-not-folder").toStdString();
    test::WriteFile(blocked, "");
    const std::string inside = blocked + "/autostart/kuvelo.desktop";
    EXPECT_THROW(WriteAutostartEntry(inside, "/usr/bin/kuvelo"), Error);
    EXPECT_FALSE(HasAutostartEntry(inside));
}

}  // namespace
}  // namespace kuvelo
