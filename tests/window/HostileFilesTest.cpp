// Hostile files named by "Env.ini": the window shows the one error of the
// first bad file, then runs; a huge "Env.ini" starts and closes like any
// other, and the settings write at close loses none of it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPushButton>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "FakeEnvironment.h"
#include "TestBitmaps.h"
#include "TestFiles.h"
#include "app/window/MainWindow.h"
#include "platform/TIniFile.h"
#include "platform/desktop/DesktopThread.h"
#include "platform/widgets/Picture.h"

using namespace kuvelo;

namespace {

using test::BitmapClaiming;

// Ends the test program when a step hangs (a FIFO read blocks for ever), so
// the hang is reported as the step's and not as the suite's timeout.
class Deadline {
public:
    // The thread starts while the members are being initialised and uses the mutex, the condition
    // variable and the flag at once. It can do so only because watcher_ is declared last. The text
    // is moved into the lambda, so the watcher holds its own copy.
    Deadline(std::string what, std::chrono::seconds limit)
        : watcher_([this, what = std::move(what), limit] {
              std::unique_lock lock(mutex_);
              // wait_for returns the value of the predicate, so a step that ended just before the
              // limit, or even before the watcher began to wait, is not reported as hung.
              if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "deadline passed: %s\n", what.c_str());
                  // _Exit runs no destructors and no exit handlers, which might themselves wait
                  // for the step that hangs. The whole test program ends here with status 1, so no
                  // later test runs.
                  std::_Exit(1);
              }
          })
    {
    }
    // Reaching the end of the scope is what counts as being in time. The join has to come before
    // the members go, because the watcher still uses them until it returns.
    ~Deadline()
    {
        {
            std::lock_guard lock(mutex_);
            // Set under the mutex, so the change cannot fall between the watcher's look at the
            // flag and its going to sleep, where the notify would be lost.
            done_ = true;
        }
        done_cv_.notify_one();
        watcher_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    // Keep this the last member: members are initialised in the order of declaration, and the
    // thread needs those above it ready.
    std::thread watcher_;
};

// lstat looks at the link itself, where stat would follow it and describe the target. A path that
// does not exist gives false.
bool isLink(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Because of lstat, a link that points to a FIFO does not count as one. A FIFO that was replaced
// by a regular file gives false as well.
bool isFifo(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// The names in a folder, but for those given.
std::vector<std::string> othersIn(const std::string& dir, std::initializer_list<std::string> known)
{
    // The order of the names is whatever the directory iterator yields, so compare the result with
    // an empty list or sort it first. Hidden files are listed too, but "." and ".." are not.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end())
            names.push_back(name);
    }
    return names;
}

class HostileFilesTest : public ::testing::Test {
protected:
    // Has to stand first, as the initialisers of the two paths below read it.
    test::FakeEnvironment fake;
    std::string dir = fake.programDir();
    std::string envIni = dir + "Env.ini";
};

TEST_F(HostileFilesTest, ABadFileGivesOneErrorAndTheWindowRuns)
{
    // Each row fills either picture or hand, and the last check of the loop relies on that to
    // choose the file it reads back. In the UTF-8 row, \xc3 opens a two-byte character but \x28
    // cannot continue it; the message is expected to carry both bytes unchanged.
    const struct {
        const char* name;
        std::string picture;  // empty: the theme names none
        std::string hand;     // empty: the theme names none
        std::string error;
    } rows[] = {
        {"a picture claiming 65535 x 65535", BitmapClaiming(65535, 65535, 100), "", "ビットマップイメージが大きすぎます (65535 × 65535)"},
        {"a picture cut short", BitmapClaiming(64, 64, 1000), "", "ビットマップイメージが不正です"},
        {"a picture of NUL bytes", std::string(10000, '\0'), "", "ビットマップイメージが不正です"},
        {"a hand of a million commas", "", std::string(1'000'000, ','), "'' は整数ではありません"},
        {"a hand of invalid UTF-8", "", "66,\xc3\x28,127", "'\xc3\x28' は整数ではありません"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh environment for each row keeps the errors and files of one row out of the next.
        test::FakeEnvironment own;
        const std::string ownDir = own.programDir();
        std::string theme = "[Default]\r\nSectName=Bad\r\n[Bad]\r\n";
        if (!row.picture.empty()) {
            ASSERT_TRUE(test::WriteFile(ownDir + "bad.bmp", row.picture));
            theme += "PicPath=" + ownDir + "\r\nPaName=bad.bmp\r\n";
        }
        if (!row.hand.empty()) {
            ASSERT_TRUE(test::WriteFile(ownDir + "bad.hnd", row.hand));
            theme += "HHPath=" + ownDir + "\r\nHHName=bad.hnd\r\n";
        }
        ASSERT_TRUE(test::WriteFile(ownDir + "Env.ini", theme));

        // Env.ini and the bad file have to be in place by now, because the constructor reads them:
        // the error is expected before the window is even shown.
        TForm1 form(own.environment);
        // Comparing the whole list also catches a second error about the same file.
        EXPECT_EQ(own.dialogs.errors(), std::vector<std::string>{row.error});
        form.show();
        form.Timer1Timer();
        EXPECT_EQ(form.Image1->bitmap().size(), QSize(128, 128)) << "the built-in picture stays";
        form.close();
        EXPECT_EQ(own.dialogs.errors().size(), 1u) << "nothing else failed";
        // The close writes the settings, and the theme the user chose must survive that although
        // its file was refused. The default "-" would show that the key had been lost.
        EXPECT_EQ(TIniFile(ownDir + "Env.ini").ReadString("Default", "SectName", "-"), "Bad");
        // The refused file must still hold the same bytes as before the start.
        EXPECT_EQ(test::ReadFile(ownDir + (row.picture.empty() ? "bad.hnd" : "bad.bmp")),
                  row.picture.empty() ? row.hand : row.picture);
    }
}

TEST_F(HostileFilesTest, AHugeSettingsFileStartsAndLosesNothingAtClose)
{
    // 50 MB of themes and long lines; the one that is current stands last.
    std::string bytes = "[Default]\r\nSectName=Last\r\n[" + std::string(10'000, 'N') + "]\r\n";
    // One such line takes 2 + 2000 + 2 = 2004 bytes, so the loop below needs about 25,000 passes
    // to reach 50,000,000 bytes. Every thousandth pass writes a section header instead, from
    // Theme0 to Theme24000.
    const std::string line = "; " + std::string(2000, 'x') + "\r\n";
    for (int i = 0; bytes.size() < 50'000'000; ++i)
        bytes += (i % 1000 == 0 ? "[Theme" + std::to_string(i) + "]\r\nHHSize=120\r\n" : line);
    // Added after the size is reached, so a reader that stops early misses this section. Its 250
    // also differs from the 120 of the other themes, so a value taken from the wrong section
    // shows.
    bytes += "[Last]\r\nHHSize=250\r\n";
    ASSERT_TRUE(test::WriteFile(envIni, bytes));

    TForm1 form(fake.environment);
    EXPECT_TRUE(fake.dialogs.errors().empty());
    EXPECT_EQ(form.settings.HHSize, 250);
    form.show();
    form.Timer1Timer();
    form.close();
    EXPECT_TRUE(fake.dialogs.errors().empty());

    // Every line of the old file is still there, in its place.
    const std::string after = test::ReadFile(envIni);
    ASSERT_GE(after.size(), bytes.size());
    // The comparison starts behind the keys of [Default], since the close may add or change some
    // there. That can shift all that follows, so the start is searched anew in the file as
    // written, while the length comes from the old bytes.
    const size_t from = bytes.find("\r\n[" + std::string(10'000, 'N'));
    const size_t to = bytes.rfind("[Last]");
    EXPECT_EQ(after.substr(after.find("\r\n[" + std::string(10'000, 'N')), to - from), bytes.substr(from, to - from));
    EXPECT_EQ(TIniFile(envIni).ReadInteger("Last", "HHSize", 0), 250);
    EXPECT_EQ(TIniFile(envIni).ReadInteger("Theme1000", "HHSize", 0), 120);
}

// Files in the program folder that stand for something else. Each row runs a
// start, a tick in wallpaper mode (or a pick in a dialog) and a close within
// its deadline; a file elsewhere that a link names is never written by
// Kuvelo (but for "Env.ini", the user's own), and what Kuvelo refuses to read
// it says, naming the file.
TEST(HostileProgramFolderTest, NothingOutsideKuvelosOwnFilesIsWrittenAndRefusalsAreTold)
{
    const std::string precious = "the user's own words\n";
    struct Row {
        const char* name;
        // Runs before the window exists and before envIni is written.
        std::function<void(const std::string& dir, const std::string& elsewhere)> prepare;
        std::string envIni;  // "" leaves "Env.ini" to prepare
        std::optional<std::string> pick;  // a picture chosen in the dialog, relative to dir
        // Takes the folder because the messages name full paths, and each row runs in a folder of
        // its own.
        std::function<std::vector<std::string>(const std::string& dir)> errors;
        std::function<void(const std::string& dir, const std::string& elsewhere)> check;
    };
    const std::string wallpaperMode = "[Default]\r\nClockMode=2\r\n";
    auto none = [](const std::string&) { return std::vector<std::string>{}; };
    auto cannotOpen = [](const std::string& file) {
        // The name is captured by value, as the returned lambda is called long after this call has
        // ended.
        return [file](const std::string& dir) { return std::vector<std::string>{"ファイル " + dir + file + " は開けません"}; };
    };
    // The start's box says why, as the command line does.
    auto cannotOpenNorWrite = [](const std::string& reason) {
        // Two errors in this order: the first from the start, which cannot read the file, the
        // second from the close, which cannot write it.
        return [reason](const std::string& dir) {
            return std::vector<std::string>{"ファイル " + dir + "Env.ini は開けません: " + reason,
                                            dir + "Env.ini に書き込めません: " + reason};
        };
    };
    auto linkTo = [&](const std::string& name) {
        // precious is captured by reference and outlives the rows; name is a copy, since the
        // parameter is gone by the time the lambda runs. A failing ASSERT ends only this lambda,
        // not the test.
        return [&precious, name](const std::string& dir, const std::string& elsewhere) {
            test::WriteFile(elsewhere + "precious.txt", precious);
            ASSERT_EQ(symlink((elsewhere + "precious.txt").c_str(), (dir + name).c_str()), 0);
        };
    };
    auto replacedNotFollowed = [&](const std::string& name) {
        // Writing through a link changes its target and keeps the link, while putting a new file
        // in its place does the reverse. The two checks together tell these apart.
        return [&precious, name](const std::string& dir, const std::string& elsewhere) {
            EXPECT_TRUE(test::ReadFile(elsewhere + "precious.txt") == precious) << "the file the link named was written";
            EXPECT_FALSE(isLink(dir + name)) << "the link itself was replaced";
        };
    };
    auto fifo = [](const std::string& name) {
        return [name](const std::string& dir, const std::string&) {
            // Opening a FIFO for reading blocks until someone opens it for writing, and here
            // nobody does. A plain open would therefore hang until the deadline.
            ASSERT_EQ(mkfifo((dir + name).c_str(), 0600), 0);
        };
    };
    auto stillFifo = [](const std::string& name) {
        return [name](const std::string& dir, const std::string&) { EXPECT_TRUE(isFifo(dir + name)); };
    };
    auto handNamed = [&](const std::string& name) {
        return wallpaperMode + "HHPath=\r\nHHName=" + name + "\r\n";
    };
    // The shift is done in off_t because 2 << 30 is 2147483648, one more than a 32-bit int can
    // hold. The same number appears in the expected message.
    constexpr off_t kTwoGigabytes = off_t{2} << 30;

    const Row rows[] = {
        {"Kuvelo.bmp a link to a file elsewhere", linkTo("Kuvelo.bmp"), wallpaperMode, {}, none,
         replacedNotFollowed("Kuvelo.bmp")},
        {"Kuvelo.restore a link to a file elsewhere", linkTo("Kuvelo.restore"), wallpaperMode, {}, none,
         replacedNotFollowed("Kuvelo.restore")},
        {"Env.ini a link to the user's own file elsewhere",
         [](const std::string& dir, const std::string& elsewhere) {
             test::WriteFile(elsewhere + "Env.ini", "[Default]\r\nClockMode=2\r\n; kept\r\n");
             ASSERT_EQ(symlink((elsewhere + "Env.ini").c_str(), (dir + "Env.ini").c_str()), 0);
         },
         "", {}, none,
         [](const std::string& dir, const std::string& elsewhere) {
             EXPECT_TRUE(isLink(dir + "Env.ini")) << "the link stays";
             const std::string written = test::ReadFile(elsewhere + "Env.ini");
             EXPECT_NE(written.find("; kept\r\n"), std::string::npos);
             // The prepared text has no SectName key, so finding one proves that the close wrote
             // to the target.
             EXPECT_NE(written.find("SectName="), std::string::npos) << "the close wrote through the link";
             EXPECT_EQ(othersIn(elsewhere, {"Env.ini"}), std::vector<std::string>{}) << "no temporary left";
         }},
        {"Env.ini a FIFO", fifo("Env.ini"), "", {}, cannotOpenNorWrite("普通のファイルではありません"),
         stillFifo("Env.ini")},
        {"a hand file a FIFO", fifo("fifo.hnd"), handNamed("fifo.hnd"), {}, cannotOpen("fifo.hnd"),
         stillFifo("fifo.hnd")},
        {"a picture a FIFO", fifo("fifo.bmp"), wallpaperMode, "fifo.bmp", cannotOpen("fifo.bmp"),
         stillFifo("fifo.bmp")},
        {"a hand file a link to /dev/zero",
         [](const std::string& dir, const std::string&) {
             // /dev/zero never reports an end of file, so reading it to the end would not finish.
             ASSERT_EQ(symlink("/dev/zero", (dir + "zero.hnd").c_str()), 0);
         },
         handNamed("zero.hnd"), {}, cannotOpen("zero.hnd"), [](const std::string&, const std::string&) {}},
        {"a sparse 2 GB Env.ini",
         [&](const std::string& dir, const std::string&) {
             test::WriteFile(dir + "Env.ini", "[Default]\r\nClockMode=2\r\n");
             // truncate lengthens the file without writing data: after the two lines of settings
             // it reads as NUL bytes that take up no blocks.
             ASSERT_EQ(truncate((dir + "Env.ini").c_str(), kTwoGigabytes), 0);
         },
         "", {}, cannotOpenNorWrite("大きすぎます (2147483648 バイト、上限 67108864 バイト)"),
         [&](const std::string& dir, const std::string&) {
             struct stat st;
             ASSERT_EQ(stat((dir + "Env.ini").c_str(), &st), 0);
             EXPECT_EQ(st.st_size, kTwoGigabytes);
             // st_blocks counts units of 512 bytes on Linux, so 1024 of them are 512 KiB, far
             // below the 2 GB of the file's length.
             EXPECT_LT(st.st_blocks, 1024) << "still sparse: nothing was written into it";
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Declared before the other objects of the row, so it is destroyed last and the limit
        // covers their destructors too.
        const Deadline deadline(row.name, std::chrono::seconds(20));
        test::FakeEnvironment fake;
        kuvelo::test::ScratchDir elsewhereDir;
        const std::string dir = fake.programDir();
        const std::string elsewhere = elsewhereDir.path().toStdString() + "/";
        // Comes before the write of Env.ini, so that a row with an empty envIni keeps the file,
        // link or FIFO made here.
        row.prepare(dir, elsewhere);
        if (!row.envIni.empty())
            test::WriteFile(dir + "Env.ini", row.envIni);
        // DesktopThread itself takes the place of the fake's desktop, with NoDesktop behind it. It
        // is declared outside the form's scope because it must outlive the form.
        DesktopThread desktop([] { return std::make_unique<NoDesktop>(); }, dir);
        Environment environment{dir, fake.time, desktop, fake.dialogs, fake.help};
        {
            TForm1 form(environment);
            form.show();
            if (row.pick) {
                // The answer has to be ready before the click, which asks for the file.
                fake.dialogs.fileAnswers = {dir + *row.pick};
                form.Button3->click();
            }
            form.Timer1Timer();
            form.close();
        }
        // The thread must have finished before the files are examined, as work still running could
        // change them afterwards.
        ASSERT_TRUE(desktop.finish(QDeadlineTimer(DesktopThread::kStartMs + DesktopThread::kGiveBackMs)));
        EXPECT_EQ(fake.dialogs.errors(), row.errors(dir));
        row.check(dir, elsewhere);
    }
}

}  // namespace
