// The system's time zone file changed in each way the system changes it, on
// real files in a scratch folder standing in for /etc.
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "DesktopTestSupport.h"
#include "platform/wake/TimeZoneWatcher.h"

using namespace kuvelo;
namespace fs = std::filesystem;

namespace {

void Write(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

class TimeZoneWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureApplication();
        fs::create_directories(etc);
        fs::create_directories(zones);
        Write(zones / "Berlin", "TZif Berlin");
        Write(zones / "Tokyo", "TZif Tokyo");
        fs::create_symlink(zones / "Berlin", localtime);
    }

    // How many reports the watcher gives for what `change` does, waiting a
    // machine's deadline for the first and a short while for any after it.
    int ReportsFor(TimeZoneWatcher& watcher, const std::function<void()>& change)
    {
        int reports = 0;
        QEventLoop loop;
        QTimer settle;
        settle.setSingleShot(true);
        QObject::connect(&settle, &QTimer::timeout, &loop, &QEventLoop::quit);
        const auto connection = QObject::connect(&watcher, &TimeZoneWatcher::changed, [&] {
            ++reports;
            settle.start(200);
        });
        change();
        QTimer::singleShot(test::MachineDeadlineMs(2000), &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(connection);
        return reports;
    }

    test::ScratchDir scratch;
    const fs::path etc = fs::path(scratch.path().toStdString()) / "etc";
    const fs::path zones = fs::path(scratch.path().toStdString()) / "zoneinfo";
    const fs::path localtime = etc / "localtime";
};

TEST_F(TimeZoneWatcherTest, EachWayOfChangingTheZoneIsReported)
{
    TimeZoneWatcher watcher(localtime.string());
    struct Row {
        const char* how;
        std::function<void()> change;
    };
    const Row rows[] = {
        // timedated and the desktops' settings: a new link renamed over the old.
        {"a new link put in its place",
         [&] {
             fs::create_symlink(zones / "Tokyo", etc / ".localtime.new");
             fs::rename(etc / ".localtime.new", localtime);
         }},
        // tzdata's upgrade rewrites the zone file the link names.
        {"the zone file it names rewritten", [&] { Write(zones / "Tokyo", "TZif Tokyo, new rules"); }},
        {"removed and linked again",
         [&] {
             fs::remove(localtime);
             fs::create_symlink(zones / "Berlin", localtime);
         }},
        // A system without links keeps a copy of the zone there.
        {"a copy in place of the link",
         [&] {
             fs::remove(localtime);
             fs::copy_file(zones / "Tokyo", localtime);
         }},
        {"the copy rewritten in place", [&] { Write(localtime, "TZif Berlin"); }},
    };
    for (const Row& row : rows)
        EXPECT_GE(ReportsFor(watcher, row.change), 1) << row.how;
}

TEST_F(TimeZoneWatcherTest, OtherFilesAndTheZoneLeftBehindAreNotReported)
{
    TimeZoneWatcher watcher(localtime.string());
    EXPECT_EQ(ReportsFor(watcher, [&] { Write(etc / "hostname", "clock"); }), 0) << "another file of the folder";
    ASSERT_GE(ReportsFor(watcher,
                         [&] {
                             fs::remove(localtime);
                             fs::create_symlink(zones / "Tokyo", localtime);
                         }),
              1);
    EXPECT_EQ(ReportsFor(watcher, [&] { Write(zones / "Berlin", "TZif Berlin, new rules"); }), 0)
        << "the zone the link named before";
}

}  // namespace
