#include "platform/desktop/SwaybgDesktop.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <unistd.h>
#include <filesystem>

#include "DesktopTestSupport.h"
#include "platform/desktop/CrashSafeDesktop.h"
#include "platform/desktop/DesktopSelection.h"
#include "MachineDeadline.h"

namespace kuvelo {
namespace {

namespace fs = std::filesystem;

// Stands in for swaybg: records its arguments, NUL-separated, in a file named
// after its process id, then waits to be ended, keeping its arguments on its
// command line as swaybg does.
const char* const kStandIn = R"(#!/bin/sh
for a in "$@"; do printf '%s\0' "$a"; done > "$KUVELO_SWAYBG_RECORD/$$.tmp"
mv "$KUVELO_SWAYBG_RECORD/$$.tmp" "$KUVELO_SWAYBG_RECORD/$$"
sleep 60 &
trap 'kill $!; exit 0' TERM
wait
)";
// Bounds the waits for something that should happen, which return as soon as it does. Checks that
// a process is left alone use 200 ms instead, because when they pass they last their full length.
const int kWaitMs = kuvelo::test::MachineDeadlineMs(5000);

// A child that has ended but is not yet reaped counts as ended.
bool Alive(qint64 pid)
{
    // The text has the form "pid (name) state ...". A pid without an entry gives no closing
    // parenthesis, so end is -1 and the answer false.
    const QByteArray stat = QByteArray::fromStdString(test::ReadFile("/proc/" + std::to_string(pid) + "/stat"));
    // The name may itself contain parentheses, so only the last one is sure to close it. In "123
    // (a) b) S 1" that is index 9, and the state letter stands two further on, at 11.
    const qsizetype end = stat.lastIndexOf(')');
    // Signal 0 delivers nothing and only asks whether the pid exists. An unreaped child still
    // passes that test, so the state letter Z has to rule it out.
    return ::kill(pid_t(pid), 0) == 0 && end > 0 && stat.mid(end + 2, 1) != "Z";
}

class SwaybgDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }

    void SetUp() override
    {
        fs::create_directories(bin);
        fs::create_directories(record);
        test::WriteFile(program, kStandIn);
        fs::permissions(program, fs::perms::owner_all);
        qputenv("KUVELO_SWAYBG_RECORD", QByteArray::fromStdString(record));
        test::WriteFile(bitmap, "BM");
    }

    // The pids of the stand-ins started so far, waiting for count of them.
    std::vector<qint64> Started(std::size_t count)
    {
        // May return more or fewer pids than count: fewer once the deadline has passed, so callers
        // check the size before they index. The order is that of the directory, which is
        // unspecified, so callers tell the pids apart by value and not by position.
        const QDeadlineTimer deadline(kWaitMs);
        std::vector<qint64> pids;
        do {
            // Each pass reads the folder afresh; without this a pid seen in one pass would be
            // listed again in the next.
            pids.clear();
            // The script renames its record from .tmp only when it is complete, so skipping that
            // extension means that a pid listed here already has all its arguments on disk.
            for (const auto& entry : fs::directory_iterator(record))
                if (entry.path().extension() != ".tmp")
                    pids.push_back(std::stoll(entry.path().filename().string()));
            if (pids.size() >= count)
                break;
            QThread::msleep(10);
        } while (!deadline.hasExpired());
        return pids;
    }

    QList<QByteArray> Arguments(qint64 pid)
    {
        // Each argument is followed by a NUL, so the split yields one empty piece too many: "-i",
        // NUL, "x", NUL gives three pieces, and the last is dropped.
        QList<QByteArray> arguments = QByteArray::fromStdString(test::ReadFile(record + "/" + std::to_string(pid))).split('\0');
        arguments.removeLast();
        return arguments;
    }

    // Must stay the first member: the paths below are initialised from it in the order of
    // declaration.
    test::Scratch scratch;
    const std::string bin = scratch.path() + "/bin";
    const std::string record = scratch.path() + "/record";
    const std::string program = bin + "/swaybg";
    const std::string bitmap = scratch.programDir() + "Kuvelo.bmp";
};

TEST_F(SwaybgDesktopTest, FoundOnThePathUnderAWaylandCompositor)
{
    DesktopContext context = DesktopContext::fromSystem();
    context.variable = [this](const std::string& name) -> std::optional<std::string> {
        if (name == "WAYLAND_DISPLAY")
            return "wayland-1";
        // The first folder does not exist, so the program is found only if the search goes on to
        // the next entry.
        if (name == "PATH")
            return "/nonexistent:" + bin;
        // Other variables read as unset, which keeps the session the tests run in from steering
        // the choice through its environment.
        return std::nullopt;
    };
    const DesktopChoice choice = ChooseDesktopKind(context);
    EXPECT_EQ(choice.kind, DesktopKind::Swaybg);
    EXPECT_EQ(choice.program, program);
}

TEST_F(SwaybgDesktopTest, StartsWithAnArgumentVectorAndEndsOnlyItsOwn)
{
    // The user's own swaybg, which Kuvelo must never end.
    QProcess users;
    users.start(QString::fromStdString(program), {QStringLiteral("-c"), QStringLiteral("#000000")});
    ASSERT_TRUE(users.waitForStarted(kWaitMs));
    ASSERT_EQ(Started(1).size(), 1u);

    SwaybgDesktop desktop(program);
    EXPECT_EQ(desktop.currentWallpaper(), "");
    desktop.install(bitmap);
    std::vector<qint64> pids = Started(2);
    ASSERT_EQ(pids.size(), 2u);
    // Two records exist by now, the user's and Kuvelo's, in either order; the one that is not the
    // user's is Kuvelo's.
    const qint64 first = pids[0] == users.processId() ? pids[1] : pids[0];
    const QList<QByteArray> expected{"-i", QByteArray::fromStdString(scratch.programDir() + "Kuvelo-a.bmp"), "-m",
                                     "center", "-c", "#000000"};
    EXPECT_EQ(Arguments(first), expected);

    test::WriteFile(bitmap, "BM next minute");
    desktop.install(bitmap);
    pids = Started(3);
    ASSERT_EQ(pids.size(), 3u);
    // Records outlive their processes, so the count goes on to three although one process should
    // have ended. The new pid is the one that is neither of the two known.
    const qint64 second = *std::find_if(pids.begin(), pids.end(),
                                        [&](qint64 pid) { return pid != first && pid != users.processId(); });
    EXPECT_EQ(Arguments(second)[1].toStdString(), scratch.programDir() + "Kuvelo-b.bmp");
    EXPECT_FALSE(Alive(first)) << "the swaybg before was not ended";
    EXPECT_TRUE(Alive(second));

    desktop.restore("");
    // Asked without any wait, so restore has to have ended the process by the time it returns.
    EXPECT_FALSE(Alive(second));
    EXPECT_TRUE(Alive(users.processId()));
    EXPECT_FALSE(fs::exists(scratch.programDir() + "Kuvelo-b.bmp"));
    users.kill();
    users.waitForFinished(kWaitMs);
}

TEST_F(SwaybgDesktopTest, AFolderNamedInAnotherEncodingIsPassedAsItsBytes)
{
    // The byte e9 is an accented letter in Latin-1 but not valid UTF-8 before a slash. A path
    // taken through a UTF-8 QString would lose it, so the argument is compared byte by byte.
    const test::BytesFolder latin1(scratch.path() + "/caf\xe9/");
    fs::copy_file(bitmap, latin1.path + "Kuvelo.bmp");
    SwaybgDesktop desktop(program);
    desktop.install(latin1.path + "Kuvelo.bmp");
    const std::vector<qint64> pids = Started(1);
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_EQ(Arguments(pids[0])[1].toStdString(), latin1.path + "Kuvelo-a.bmp");
    desktop.restore("");
}

TEST_F(SwaybgDesktopTest, OneThatDoesNotStartLeavesThePreviousOne)
{
    SwaybgDesktop desktop(program);
    desktop.install(bitmap);
    const std::vector<qint64> pids = Started(1);
    ASSERT_EQ(pids.size(), 1u);

    fs::remove(program);
    desktop.install(bitmap);
    EXPECT_TRUE(Alive(pids[0]));

    // The desktop must still know the old process after the failed start, or it could not end it
    // here.
    desktop.restore("");
    EXPECT_FALSE(Alive(pids[0]));
}

bool EndsWithin(qint64 pid, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (Alive(pid) && !deadline.hasExpired())
        QThread::msleep(10);
    // Asked once more after the loop, so a process that ended during the last sleep still counts.
    return !Alive(pid);
}

TEST_F(SwaybgDesktopTest, TheNextStartEndsTheOrphanOfAKuveloThatDiedAndNoOtherProcess)
{
    // A Kuvelo that dies runs no destructor: its desktop is never destroyed
    // (and, held here, not counted as a leak).
    static auto* died = new CrashSafeDesktop(std::make_unique<SwaybgDesktop>(program), scratch.programDir());
    died->currentWallpaper();
    died->install(bitmap);
    const std::vector<qint64> pids = Started(1);
    ASSERT_EQ(pids.size(), 1u);
    const qint64 orphan = pids[0];
    const QByteArray recorded = QByteArray::fromStdString(test::ReadFile(scratch.programDir() + "Kuvelo.restore"));
    EXPECT_TRUE(recorded.contains(QByteArray::number(orphan))) << recorded.toStdString();

    // A second object on the same program folder: it shares no memory with the first and can learn
    // of the orphan only from what was left behind.
    CrashSafeDesktop next(std::make_unique<SwaybgDesktop>(program), scratch.programDir());
    next.recover();
    EXPECT_TRUE(EndsWithin(orphan, kWaitMs));

    // Another program's process under the recorded id, or any process with
    // another start time, is left alone.
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(other.waitForStarted(kWaitMs));
    const qulonglong start = ProcessStartTime(other.processId()).value_or(0);
    ASSERT_NE(start, 0u);
    // Each row is a record that must not lead to an ended process, although two of them name a pid
    // that is running. The first differs from the truth by a single tick of the start time.
    const struct {
        const char* name;
        std::string running;
    } rows[] = {
        {"another start time", R"({"swaybg":)" + std::to_string(other.processId()) + R"(,"start":")" +
                                   std::to_string(start + 1) + R"("})"},
        {"no start time", R"({"swaybg":)" + std::to_string(other.processId()) + "}"},
        {"not a record", "nonsense"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SwaybgDesktop(program).endLeftOver(row.running);
        EXPECT_FALSE(EndsWithin(other.processId(), 200));
    }
    other.kill();
    other.waitForFinished(kWaitMs);
}

// Killed during a minute's change: the new swaybg runs, the old one is not
// ended yet, and the record names only the old one. The next start ends both,
// and leaves alone what only looks like them.
TEST_F(SwaybgDesktopTest, TheNextStartEndsBothSwaybgsOfAKuveloKilledDuringAMinutesChange)
{
    static auto* died = new CrashSafeDesktop(std::make_unique<SwaybgDesktop>(program), scratch.programDir());
    died->currentWallpaper();
    died->install(bitmap);
    const std::vector<qint64> first = Started(1);
    ASSERT_EQ(first.size(), 1u);
    const qint64 old = first[0];
    // The next minute's swaybg, started as the dying run started it.
    static auto* changing = new SwaybgDesktop(program);
    // Installed without the CrashSafeDesktop wrapper, so the record goes on naming only the old
    // process.
    changing->install(bitmap);
    const std::vector<qint64> both = Started(2);
    ASSERT_EQ(both.size(), 2u);
    const qint64 next = both[0] == old ? both[1] : both[0];
    ASSERT_EQ(Arguments(next)[1].toStdString(), AlternateFile(bitmap, 'b'));
    // The scene needs this: with the new pid in the record, recovery would not have to find the
    // process by any other means.
    ASSERT_EQ(test::ReadFile(scratch.programDir() + "Kuvelo.restore").find(std::to_string(next)), std::string::npos);

    const auto standIn = [this](const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        process->start(QString::fromStdString(program), arguments);
        EXPECT_TRUE(process->waitForStarted(kWaitMs));
        return process;
    };
    const QString a = QString::fromStdString(AlternateFile(bitmap, 'a'));
    const QString elsewhere = QString::fromStdString(scratch.path() + "/elsewhere/Kuvelo-a.bmp");
    // Each of these resembles a leftover in part: the same file name in another folder, the right
    // file with an extra output option, or the right folder with the plain bitmap.
    const struct {
        const char* name;
        std::unique_ptr<QProcess> process;
    } others[] = {
        {"another folder's clock", standIn({"-i", elsewhere, "-m", "center", "-c", "#000000"})},
        {"sway's own swaybg on this clock", standIn({"-o", "*", "-i", a, "-m", "center", "-c", "#000000"})},
        {"the user's own swaybg on Kuvelo.bmp", standIn({"-i", QString::fromStdString(bitmap), "-m", "fill"})},
    };
    QProcess notSwaybg;
    // Words after the command string of sh -c become its positional parameters, so this command
    // line carries the clock's arguments although the program is a shell.
    notSwaybg.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 60"), QStringLiteral("-i"), a,
                                           QStringLiteral("-m"), QStringLiteral("center")});
    ASSERT_TRUE(notSwaybg.waitForStarted(kWaitMs));
    // Old, next and the three rows above make five; the plain shell writes no record.
    ASSERT_EQ(Started(5).size(), 5u);

    CrashSafeDesktop start(std::make_unique<SwaybgDesktop>(program), scratch.programDir());
    start.recover();
    EXPECT_TRUE(EndsWithin(old, kWaitMs)) << "the recorded swaybg runs on";
    EXPECT_TRUE(EndsWithin(next, kWaitMs)) << "the swaybg of the change runs on";
    for (const auto& other : others) {
        // waitForFinished gives false when time runs out, so false here means that the process was
        // still running after 200 ms.
        EXPECT_FALSE(other.process->waitForFinished(200)) << other.name << " was ended";
        test::Stop(*other.process);
    }
    EXPECT_FALSE(notSwaybg.waitForFinished(200)) << "a program that is not swaybg was ended";
    test::Stop(notSwaybg);
}

TEST(ProcessStartTime, ReadsTheFieldAfterANameWithSpacesAndParentheses)
{
    test::EnsureApplication();
    test::Scratch scratch;
    // A program whose name would shift the fields of a naive split.
    const std::string odd = scratch.path() + "/a) b (c";
    fs::copy_file("/bin/sleep", odd);
    QProcess process;
    process.start(QString::fromStdString(odd), {QStringLiteral("60")});
    ASSERT_TRUE(process.waitForStarted(kWaitMs));
    const std::optional<qulonglong> start = ProcessStartTime(process.processId());
    const std::optional<qulonglong> own = ProcessStartTime(::getpid());
    ASSERT_TRUE(start && own);
    // The child started later, but start times are counted in coarse ticks, so the two may be
    // equal.
    EXPECT_GE(*start, *own);
    EXPECT_EQ(ProcessStartTime(-1), std::nullopt);
    process.kill();
    process.waitForFinished(kWaitMs);
}

}  // namespace
}  // namespace kuvelo
