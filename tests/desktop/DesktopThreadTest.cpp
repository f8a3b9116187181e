// The desktop's own thread: the window's calls return at once, a newer
// clock replaces one not shown yet, every job has its deadline, a problem
// is said once, and the crash record stays while the desktop does not answer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "DesktopTestSupport.h"
#include "MachineDeadline.h"
#include "platform/desktop/DesktopJob.h"
#include "platform/desktop/DesktopThread.h"

using namespace kuvelo;

namespace {

// What a backend on the desktop's thread saw; shared with the test's thread.
struct Seen {
    // Guards installs, timeouts and restores. The atomics are used without it, so the test can
    // steer an install that hangs.
    std::mutex mutex;
    std::vector<ClockPicture> installs;
    std::vector<int> timeouts;  // what a call would be given, per install
    int restores = 0;
    std::atomic<bool> hold{false};  // an install waits while it is set
    std::atomic<int> entered{0};    // installs begun
    std::atomic<bool> unanswered{false};  // the service does not answer
    std::atomic<bool> refuses{false};     // the desktop answers no to a clock
};

// Plays the desktop by the flags in Seen: an install is first refused if so set, then held, then
// reported as unanswered. What reaches the end is recorded.
class ScriptedDesktop final : public Desktop {
public:
    explicit ScriptedDesktop(Seen& seen) : seen_(seen) {}
    std::string currentWallpaper() override { return R"({"picture":"/home/u/sea.png"})"; }
    void install(const ClockPicture& clock) override
    {
        // Counted before the hold, so firstInstallBegun() can see an install that is still
        // hanging.
        ++seen_.entered;
        if (seen_.refuses)
            DesktopJob::refused(QStringLiteral("no wallpapers today"));
        // Bounds the hold, so a test that fails before it clears the flag does not leave this
        // thread waiting for good.
        const QDeadlineTimer limit(test::MachineDeadlineMs(10000));
        while (seen_.hold && !limit.hasExpired())
            QThread::msleep(5);
        answer();
        // Locked only after the wait; taken earlier, a held install would block a test that reads
        // the records.
        std::lock_guard lock(seen_.mutex);
        seen_.installs.push_back(clock);
        // Asks for a full minute from inside the job, so the recorded number shows what the job's
        // deadline leaves of it.
        seen_.timeouts.push_back(DesktopJob::callTimeout(60000));
    }
    void restore(const std::string&) override
    {
        answer();
        std::lock_guard lock(seen_.mutex);
        ++seen_.restores;
    }

private:
    void answer()
    {
        if (seen_.unanswered)
            DesktopJob::serviceDidNotAnswer(QStringLiteral("org.example.Desktop"));
    }
    Seen& seen_;
};

// file serves as a label the tests recognise a clock by. The pixels are never filled in, as no
// test looks at them.
ClockPicture Picture(const char* file, QRegion changed)
{
    return ClockPicture(file, QImage(8, 8, QImage::Format_RGB32), changed);
}

class DesktopThreadTest : public ::testing::Test {
protected:
    // Queued answers need an application object before processEvents() can deliver them.
    void SetUp() override { test::EnsureApplication(); }

    // Until the desktop's thread is inside the first install.
    void firstInstallBegun()
    {
        const QDeadlineTimer limit(test::MachineDeadlineMs(10000));
        while (seen.entered == 0 && !limit.hasExpired())
            QThread::msleep(1);
        // A failed ASSERT leaves only this helper, and the test that called it goes on.
        ASSERT_EQ(seen.entered, 1);
    }
    bool finish(DesktopThread& desktop)
    {
        return desktop.finish(QDeadlineTimer(test::MachineDeadlineMs(10000)));
    }
    // Runs the window's thread's queued answers.
    void answersArrive(DesktopThread& desktop)
    {
        // The order matters: once the jobs are done their answers are queued, and only then can
        // one round of events deliver them.
        ASSERT_TRUE(finish(desktop));
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    // A member of the fixture, so it outlives the DesktopThread local to each test, whose backend
    // keeps a reference to it.
    Seen seen;
};

TEST_F(DesktopThreadTest, ANewerClockReplacesOneNotShownYetWithBothChanges)
{
    DesktopThread desktop([this] { return std::make_unique<ScriptedDesktop>(seen); }, dir.path().toStdString() + "/");
    // Set before the first show(), or that install could be over before the newer clocks arrive
    // and nothing would be replaced.
    seen.hold = true;
    desktop.show(Picture("10:08", QRect(0, 0, 2, 2)));
    firstInstallBegun();
    // While that one hangs, the window goes on: these return at once.
    desktop.show(Picture("10:09", QRect(4, 4, 2, 2)));
    desktop.show(Picture("10:10", QRect(6, 0, 2, 2)));
    EXPECT_FALSE(desktop.finish(QDeadlineTimer(50))) << "finish() did not wait for the hanging job";
    seen.hold = false;
    ASSERT_TRUE(finish(desktop));
    std::lock_guard lock(seen.mutex);
    // Three clocks, two installs: 10:08 was already under way, and 10:10 took the place of 10:09.
    ASSERT_EQ(seen.installs.size(), 2u) << "a clock not shown yet was shown all the same";
    EXPECT_EQ(seen.installs[1].file, "10:10");
    // The desktop goes from 10:08 straight to 10:10, so the region must also hold the square that
    // changed with the dropped 10:09.
    EXPECT_EQ(seen.installs[1].changed, QRegion(QRect(4, 4, 2, 2)).united(QRect(6, 0, 2, 2)));
}

TEST_F(DesktopThreadTest, AWholePictureDroppedMakesTheNextWhole)
{
    DesktopThread desktop([this] { return std::make_unique<ScriptedDesktop>(seen); }, dir.path().toStdString() + "/");
    seen.hold = true;
    desktop.show(Picture("first", QRect(0, 0, 2, 2)));
    firstInstallBegun();
    // An empty region means the whole picture. A plain union would lose that: nothing united with
    // the 2 by 2 square at (6, 0) is just the square, and the rest would stay old.
    desktop.show(Picture("whole", QRegion()));
    desktop.show(Picture("part", QRect(6, 0, 2, 2)));
    seen.hold = false;
    ASSERT_TRUE(finish(desktop));
    std::lock_guard lock(seen.mutex);
    ASSERT_EQ(seen.installs.size(), 2u);
    EXPECT_TRUE(seen.installs[1].changed.isEmpty()) << "the part of a whole picture dropped was taken for all";
}

TEST_F(DesktopThreadTest, EveryCallOfAJobIsCutToTheJobsDeadline)
{
    DesktopThread desktop([this] { return std::make_unique<ScriptedDesktop>(seen); }, dir.path().toStdString() + "/");
    desktop.show(Picture("10:08", {}));
    ASSERT_TRUE(finish(desktop));
    std::lock_guard lock(seen.mutex);
    ASSERT_EQ(seen.timeouts.size(), 1u);
    // Zero is ruled out too, since a job that has just begun must have time left for its calls.
    EXPECT_GT(seen.timeouts[0], 0);
    EXPECT_LE(seen.timeouts[0], DesktopThread::kShowMs);
}

TEST_F(DesktopThreadTest, ADesktopThatDoesNotAnswerIsSaidOnceAndAgainOnlyOnceItCameBack)
{
    DesktopThread desktop([this] { return std::make_unique<ScriptedDesktop>(seen); }, dir.path().toStdString() + "/");
    std::vector<std::string> said;
    desktop.listen([] {}, [&](const std::string& problem) { said.push_back(problem); });
    // One minute of the clock: set how the desktop behaves, show a clock, and let the answer reach
    // the listener on this thread. That is why said needs no lock.
    const auto minute = [&](bool unanswered) {
        seen.unanswered = unanswered;
        desktop.show(Picture("clock", {}));
        answersArrive(desktop);
    };
    minute(true);
    minute(true);
    ASSERT_EQ(said.size(), 1u) << "said every minute";
    EXPECT_NE(said[0].find("org.example.Desktop"), std::string::npos) << said[0];
    // An answered clock ends the first outage, so the next failure is news again and brings the
    // count to 2.
    minute(false);
    minute(true);
    EXPECT_EQ(said.size(), 2u) << "not said again once it came back and went";
}

TEST_F(DesktopThreadTest, AClockTheDesktopRefusesIsSaidOnceUntilOneIsTaken)
{
    DesktopThread desktop([this] { return std::make_unique<ScriptedDesktop>(seen); }, dir.path().toStdString() + "/");
    std::vector<std::string> said;
    desktop.listen([] {}, [&](const std::string& problem) { said.push_back(problem); });
    // The wallpaper read after each clock is a job that is not refused. It must not pass for a
    // clock taken, or the second refusal would be said again.
    const auto minute = [&](bool refuses) {
        seen.refuses = refuses;
        desktop.show(Picture("clock", {}));
        // The clock over the wallpaper reads the user's between minutes.
        desktop.usersWallpaper();
        answersArrive(desktop);
    };
    minute(true);
    minute(true);
    ASSERT_EQ(said.size(), 1u) << "said every minute, or never";
    EXPECT_NE(said[0].find("no wallpapers today"), std::string::npos) << said[0];
    minute(false);
    minute(true);
    EXPECT_EQ(said.size(), 2u);
}

TEST_F(DesktopThreadTest, AProblemFoundBeforeAnyoneListensIsToldOnceOneDoes)
{
    DesktopThread desktop([this] { return std::make_unique<ScriptedDesktop>(seen); }, dir.path().toStdString() + "/");
    seen.unanswered = true;
    desktop.show(Picture("clock", {}));
    answersArrive(desktop);
    std::vector<std::string> said;
    desktop.listen([] {}, [&](const std::string& problem) { said.push_back(problem); });
    // No events are run after listen(), so the kept problem has to be handed over within that
    // call.
    EXPECT_EQ(said.size(), 1u);
}

TEST_F(DesktopThreadTest, TheCrashRecordStaysWhenTheDesktopDidNotTakeTheWallpaperBack)
{
    const std::string record = dir.path().toStdString() + "/Kuvelo.restore";
    DesktopThread desktop([this] { return std::make_unique<ScriptedDesktop>(seen); }, dir.path().toStdString() + "/");
    desktop.show(Picture("clock", {}));
    ASSERT_TRUE(finish(desktop));
    // Makes sure the first install left a record; without it the checks below would prove nothing.
    ASSERT_TRUE(std::filesystem::exists(record));
    seen.unanswered = true;
    desktop.giveBack();
    ASSERT_TRUE(finish(desktop));
    EXPECT_TRUE(std::filesystem::exists(record)) << "the record went with a desktop that did not answer";
    seen.unanswered = false;
    // The second try is answered, and only this one may remove the record.
    desktop.giveBack();
    ASSERT_TRUE(finish(desktop));
    EXPECT_FALSE(std::filesystem::exists(record));
    std::lock_guard lock(seen.mutex);
    // The try without an answer is expected in the count as well, as restore() adds to it after
    // answer() has made its report.
    EXPECT_EQ(seen.restores, 2);
}

}  // namespace

namespace {

// A backend that tells of the user's changes, its reads held on request and
// answering what the user had chosen when the read began.
struct Watched {
    // Guards picture and changed, which the test and the backend both use.
    std::mutex mutex;
    std::string picture = "/home/u/a.png";
    std::function<void()> changed;
    std::atomic<bool> hold{false};
    std::atomic<int> reads{0};
};

class WatchedDesktop final : public Desktop {
public:
    explicit WatchedDesktop(Watched& watched) : watched_(watched) {}
    std::string currentWallpaper() override { return {}; }
    void install(const ClockPicture&) override {}
    void restore(const std::string&) override {}
    std::optional<UserWallpaper> usersWallpaper(const std::string&) override
    {
        // Copied before the hold, so a held read answers with the old choice even if the test
        // changes it meanwhile.
        std::string picture;
        {
            std::lock_guard lock(watched_.mutex);
            picture = watched_.picture;
        }
        // Raised after the copy: once the test sees the new count, the old picture has surely been
        // taken and a change comes too late for this read.
        ++watched_.reads;
        const QDeadlineTimer limit(test::MachineDeadlineMs(10000));
        while (watched_.hold && !limit.hasExpired())
            QThread::msleep(5);
        return UserWallpaper{picture, WallpaperStyle::Zoom, qRgb(0, 0, 0)};
    }
    void watchUsersWallpaper(std::function<void()> changed) override
    {
        std::lock_guard lock(watched_.mutex);
        watched_.changed = std::move(changed);
    }

private:
    Watched& watched_;
};

// Runs this thread's events until done() holds or the time is up. done() is called again for the
// result, so it must bear being repeated.
bool Until(const std::function<bool()>& done)
{
    const QDeadlineTimer limit(test::MachineDeadlineMs(10000));
    while (!done() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

}  // namespace

TEST_F(DesktopThreadTest, AChangeTheBackendHearsIsReadAndToldEvenWhileAReadIsOnItsWay)
{
    // Declared before desktop, so it is destroyed after the backend that refers to it.
    Watched watched;
    DesktopThread desktop([&] { return std::make_unique<WatchedDesktop>(watched); }, dir.path().toStdString() + "/");
    int told = 0;
    desktop.listen([&] { ++told; }, [](const std::string&) {});
    // Gives an empty string as long as the wallpaper is not known. The call also asks for it,
    // which sets off the first read.
    const auto picture = [&] {
        const DesktopClock::UsersWallpaper users = desktop.usersWallpaper();
        return users.known && users.wallpaper ? users.wallpaper->picture : std::string();
    };
    ASSERT_TRUE(Until([&] { return picture() == "/home/u/a.png"; }));
    // Calls the backend's callback on this thread with the mutex held, so the callback may not
    // read the wallpaper on the spot: usersWallpaper() locks the same mutex.
    const auto change = [&](const char* to) {
        std::lock_guard lock(watched.mutex);
        watched.picture = to;
        watched.changed();
    };

    // Heard and told without the window asking.
    change("/home/u/b.png");
    // The condition looks at told alone and never asks for the picture, so only the callback can
    // have caused the read. The first picture made it 1, this one makes it 2.
    EXPECT_TRUE(Until([&] { return told == 2; }));
    EXPECT_EQ(picture(), "/home/u/b.png");

    // A change while a read of the old choice is on its way: read once more.
    ASSERT_TRUE(finish(desktop));
    QCoreApplication::processEvents();
    // Taken after all jobs and answers have settled; a read still under way would spoil the
    // comparison with readsBefore + 1.
    const int readsBefore = watched.reads;
    watched.hold = true;
    desktop.usersWallpaper();
    ASSERT_TRUE(Until([&] { return watched.reads == readsBefore + 1; }));
    // The held read already carries b.png, so c.png can only come from a second read.
    change("/home/u/c.png");
    QCoreApplication::processEvents();
    watched.hold = false;
    // The held read brings b.png again, which is no news; c.png raises the count from 2 to 3.
    EXPECT_TRUE(Until([&] { return told == 3; }));
    EXPECT_EQ(picture(), "/home/u/c.png");
    EXPECT_TRUE(desktop.end(QDeadlineTimer(test::MachineDeadlineMs(10000))));
}
