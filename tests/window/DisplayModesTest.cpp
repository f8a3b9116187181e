// The display modes as the user and the ticks move between them, against a recording desktop.
#include <QFile>
#include <QGroupBox>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "FakeEnvironment.h"
#include "TestFiles.h"
#include "app/window/MainWindow.h"
#include "platform/BitmapFile.h"
#include "platform/widgets/Picture.h"
#include "platform/process/Timer.h"

using namespace kuvelo;

namespace {

class DisplayModesTest : public ::testing::Test {
protected:
    test::FakeEnvironment fake;
    std::string dir = fake.programDir();
    std::string bitmap = dir + "Kuvelo.bmp";
    std::string install = "install " + dir + "Kuvelo.bmp";
    std::string restore = "restore";

    // The returned window uses fake.environment, so it must be destroyed before the fixture. A
    // local in the test body is.
    std::unique_ptr<TForm1> start(const std::string& envIni = {})
    {
        // The file has to be there before the window is built, because the constructor reads the
        // settings. An empty text writes no file.
        if (!envIni.empty()) {
            EXPECT_TRUE(test::WriteFile(dir + "Env.ini", envIni));
        }
        auto form = std::make_unique<TForm1>(fake.environment);
        form->show();
        form->Timer1->setEnabled(true);  // as the program start does
        return form;
    }
    // Runs the event loop until the next tick has come and gone.
    static bool nextTick(TForm1& form, int withinMs = 400)
    {
        // wait() returns true once the signal has come, and false when withinMs runs out. With 400
        // ms to wait, an interval of 23000 fails here, so a true result shows that a redraw was
        // pending.
        QSignalSpy tick(form.Timer1, &Timer::timeout);
        return tick.wait(withinMs);
    }
};

TEST_F(DisplayModesTest, NormalFromSetupShowsTheClockAloneAndPutsTheWallpaperBack)
{
    auto form = start();
    // Called directly, the tick happens now and does not depend on the timer's interval.
    form->Timer1Timer();
    form->NormalClick();
    EXPECT_EQ(form->settings.ClockMode, ModeNormal);
    EXPECT_EQ(form->borderStyle(), BorderStyle::Dialog);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    // The client area is just the built-in 128 x 128 picture, with no room left for the controls.
    EXPECT_EQ(form->clientSize(), QSize(128, 128));
    EXPECT_FALSE(form->GroupBox1->isVisible());
    // The whole list is compared: one restore and no install, although this run had put nothing on
    // the desktop.
    EXPECT_EQ(fake.desktop.calls, (std::vector<std::string>{restore}));
    EXPECT_NE(form->Timer1->interval(), kRedrawInterval) << "no redraw: the last tick's hands stay";
}

TEST_F(DisplayModesTest, KuveloMinimisesAtOnceAndPublishesTheClockAtTheNextTick)
{
    auto form = start();
    form->Timer1Timer();
    form->KuveloClick();
    EXPECT_TRUE(form->isMinimized());
    EXPECT_EQ(form->Timer1->interval(), kRedrawInterval);
    // The click by itself leaves desktop and disk alone. Publishing belongs to the tick, so these
    // two checks must come before the event loop runs.
    EXPECT_TRUE(fake.desktop.calls.empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(bitmap)));

    ASSERT_TRUE(nextTick(*form));
    EXPECT_EQ(fake.desktop.calls, (std::vector<std::string>{install}));
    // Read back from the disk, so the comparison covers the file that the install call names and
    // not just the picture in memory.
    const Bitmap written = LoadBitmapFile(bitmap);
    EXPECT_EQ(written.image(), form->Image1->bitmap().image()) << "the desktop shows exactly the clock";
    // Back at the long interval. Had it stayed at kRedrawInterval, the bitmap would be written and
    // installed again at each short tick.
    EXPECT_EQ(form->Timer1->interval(), 23000);
}

TEST_F(DisplayModesTest, AStartInWallpaperModePublishesTwiceThenWaitsForTheMinute)
{
    // ClockMode=2 is ModeWallpaper, the value that the session-end test below finds written after
    // KuveloClick().
    auto form = start("[Default]\r\nClockMode=2\r\n");
    form->Timer1Timer();  // the first tick: writes, installs, then minimises
    EXPECT_TRUE(form->isMinimized());
    EXPECT_EQ(fake.desktop.count("install"), 1);
    EXPECT_EQ(form->Timer1->interval(), kRedrawInterval) << "the minimising asks for another tick";
    // The window is already minimised when this tick comes, so nothing asks for a third: installs
    // go from 1 to 2 and the interval from kRedrawInterval to 23000.
    ASSERT_TRUE(nextTick(*form));
    EXPECT_EQ(fake.desktop.count("install"), 2);
    EXPECT_EQ(form->Timer1->interval(), 23000);
}

TEST_F(DisplayModesTest, ADoubleClickBringsSetupBackAtOnceAndTheModeAtTheNextTick)
{
    auto form = start();
    form->Timer1Timer();
    form->NormalClick();
    // Taken before the double click, which lands on 10,10, so a moved pivot would show up as a
    // difference.
    const QPoint pivot(form->settings.MX, form->settings.MY);
    // Sent as mouse events, so the picture also receives the plain press that comes before a
    // double click, not just the double click itself.
    QTest::mouseDClick(form->Image1, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(form->GroupBox1->isVisible());
    EXPECT_EQ(form->borderStyle(), BorderStyle::Sizeable);
    EXPECT_EQ(form->settings.ClockMode, ModeNormal) << "the mode changes with the next tick";
    EXPECT_EQ(QPoint(form->settings.MX, form->settings.MY), pivot) << "the double click moves no pivot in ModeNormal";
    ASSERT_TRUE(nextTick(*form));
    EXPECT_EQ(form->settings.ClockMode, ModeSetup);
    EXPECT_EQ(fake.desktop.calls, (std::vector<std::string>{restore})) << "only the Normal click restored";
}

TEST_F(DisplayModesTest, LeavingTheDesktopByDoubleClickKeepsTheLastClockThere)
{
    auto form = start();
    form->Timer1Timer();
    form->KuveloClick();
    ASSERT_TRUE(nextTick(*form));
    // KuveloClick() left the window minimised. It is brought back first, as a user would have to
    // do before reaching the picture.
    form->showNormal();
    form->Image1DblClick();
    ASSERT_TRUE(nextTick(*form));
    EXPECT_EQ(form->settings.ClockMode, ModeSetup);
    // The mode is setup again, yet the list still holds the single install: going back to setup
    // does not restore the wallpaper.
    EXPECT_EQ(fake.desktop.calls, (std::vector<std::string>{install}));
    form->close();
    EXPECT_EQ(fake.desktop.calls.back(), restore) << "closing puts the wallpaper back";
}

TEST_F(DisplayModesTest, AnOddModeFromTheFileArrangesNothingAndIsWrittenBack)
{
    // The known modes are 0, 1 and 2, so 3 is the first value past them.
    auto form = start("[Default]\r\nClockMode=3\r\n");
    form->Timer1Timer();
    EXPECT_EQ(form->clientSize(), QSize(501, 392)) << "the designed arrangement stays";
    EXPECT_FALSE(form->isMinimized());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(bitmap)));
    EXPECT_EQ(fake.desktop.count("install"), 0);
    form->close();
    // The line end is part of the search, so a longer number that merely starts with 3 would not
    // match. The odd value is kept and not brought into range.
    EXPECT_NE(test::ReadFile(dir + "Env.ini").find("ClockMode=3\r\n"), std::string::npos);
}

TEST_F(DisplayModesTest, AnUnwritableClockBitmapIsReportedOnceAndTriedAgain)
{
    auto form = start();
    form->Timer1Timer();
    // A directory of that name makes the write fail even for a superuser, whom a read-only file
    // would not stop.
    QDir().mkpath(QString::fromStdString(bitmap));  // a directory in the file's place
    form->settings.ClockMode = ModeWallpaper;
    // While the box is open the next minute fails the same way.
    fake.dialogs.whileOpen = [&] { form->dispatcher().run([&] { form->Timer1Timer(); }); };
    // Run through the dispatcher, which turns the failure into an error box. The tick nested in
    // whileOpen fails too while that box is up, and the list below still holds one error.
    form->dispatcher().run([&] { form->Timer1Timer(); });
    EXPECT_EQ(fake.dialogs.errors(), (std::vector<std::string>{bitmap + " に書き込めません"}));
    EXPECT_EQ(fake.desktop.count("install"), 0) << "nothing is installed";
    EXPECT_EQ(form->Timer1->interval(), 23000) << "the next minute tries again";

    // rmdir() removes just an empty directory, so a leftover inside it would keep the path blocked
    // and the install below would not come.
    QDir().rmdir(QString::fromStdString(bitmap));
    // Called without the dispatcher, since this tick is expected to succeed.
    form->Timer1Timer();
    EXPECT_EQ(fake.desktop.count("install"), 1);
}

TEST_F(DisplayModesTest, TheEndOfTheSessionRunsTheCloseStepsAndKeepsTheWindow)
{
    auto form = start();
    form->Timer1Timer();
    form->KuveloClick();
    ASSERT_TRUE(nextTick(*form));
    // The wallpaper, the settings and the help are dealt with as at a close, but the mode stays
    // ModeWallpaper. That is what lets a later tick publish again if the session goes on.
    form->QueryEndSession();
    EXPECT_EQ(fake.desktop.calls.back(), restore);
    EXPECT_NE(test::ReadFile(dir + "Env.ini").find("ClockMode=2\r\n"), std::string::npos);
    EXPECT_EQ(fake.help.quitCalls, 1);
    EXPECT_EQ(form->settings.ClockMode, ModeWallpaper);
    // Called off: the next tick puts the clock on the desktop again.
    form->RedrawRequest();
    ASSERT_TRUE(nextTick(*form));
    EXPECT_EQ(fake.desktop.calls.back(), install);
}

// What the start says of the first tick is what that tick does: a start
// that will not put the clock up gives a dead run's clock back at once.
// A theme's picture taller than the designed one, in each mode a start can
// show the window in: mapped at the size the first tick arranges, and the
// window restored from the desktop shows all of it.
TEST_F(DisplayModesTest, AStartShowsTheWholePictureFromTheFirstMapAndAfterARestore)
{
    test::PutPicture(dir + "tall.bmp", 160, 192);
    for (const int16_t mode : {ModeSetup, ModeWallpaper}) {
        SCOPED_TRACE(mode);
        auto form = start("[Default]\r\nClockMode=" + std::to_string(mode) + "\r\nPicPath=" + dir
                          + "\r\nPaName=tall.bmp\r\n");
        const QSize setup = form->SetupClientSize(192, kSetupMargin);
        EXPECT_EQ(form->clientSize(), setup) << "as mapped, before the first tick";
        form->Timer1Timer();
        EXPECT_EQ(form->isMinimized(), mode == ModeWallpaper);
        form->showNormal();  // as a taskbar or kuvelo --show restores it
        EXPECT_EQ(form->clientSize(), setup);
        EXPECT_EQ(form->borderStyle(), BorderStyle::Sizeable);
        EXPECT_TRUE(form->GroupBox4->isVisible());
        const QRect picture(form->Image1->pos(), form->Image1->size());
        EXPECT_EQ(picture.size(), QSize(160, 192));
        EXPECT_TRUE(form->centralWidget()->rect().contains(picture)) << "cut off at " << picture.bottom();
    }
}

// What the start says of the first tick is what that tick does: a start
// that will not put the clock up gives a dead run's clock back at once.
TEST_F(DisplayModesTest, TheStartKnowsWhetherItsFirstTickPutsTheClockUp)
{
    // up is both the answer expected before the first tick and, as one install or none, the result
    // expected after it.
    struct Row {
        const char* name;
        std::string envIni;
        bool up;
    };
    // The two periods differ in their CheckTime values alone. ClockMode=2 stays off the desktop in
    // this one, and ClockMode=1 goes up in the other.
    const std::string normalPeriod = "CheckOn=1\r\nCheckTime00=540\r\nCheckTime01=1020\r\n";
    const std::string desktopPeriod = "CheckOn=1\r\nCheckTime00=1200\r\nCheckTime01=1260\r\n";
    // A period overrides modes 1 and 2 but not setup: with 1200 to 1260, ClockMode=1 gives true
    // while ClockMode=0 still gives false.
    const Row rows[] = {
        {"setup", "ClockMode=0\r\n", false},
        {"clock alone", "ClockMode=1\r\n", false},
        {"wallpaper", "ClockMode=2\r\n", true},
        {"wallpaper in a normal period", "ClockMode=2\r\n" + normalPeriod, false},
        {"wallpaper in a desktop period", "ClockMode=2\r\n" + desktopPeriod, true},
        {"clock alone in a desktop period", "ClockMode=1\r\n" + desktopPeriod, true},
        {"setup in a desktop period", "ClockMode=0\r\n" + desktopPeriod, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one fixture. The window of the row before is already destroyed here, so
        // its calls are dropped along with it.
        fake.desktop.calls.clear();
        ASSERT_TRUE(test::WriteFile(dir + "Env.ini", "[Default]\r\n" + row.envIni));
        TForm1 form(fake.environment);
        // Asked before the tick, while the answer can come from the settings alone.
        EXPECT_EQ(form.ClockGoesUpAtStart(), row.up);
        form.Timer1Timer();
        EXPECT_EQ(fake.desktop.count("install"), row.up ? 1 : 0);
    }
}

}  // namespace

namespace {

// What the desktop's thread finds wrong reaches the user in the window, who
// may have started Kuvelo from a menu with no terminal to read; and a
// problem found before the window stood is told once it does.
TEST_F(DisplayModesTest, AProblemTheDesktopFindsIsShownInABox)
{
    fake.desktop.findProblem("the desktop did not answer before");
    TForm1 form(fake.environment);
    fake.desktop.findProblem("the desktop did not answer");
    EXPECT_EQ(fake.dialogs.errors(),
              (std::vector<std::string>{"the desktop did not answer before", "the desktop did not answer"}));
}

}  // namespace
