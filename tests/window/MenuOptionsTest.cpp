// The 設定 menu's own choices: smooth hands, start at login, and the place
// the clock-alone window comes back to.
#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <filesystem>
#include <gtest/gtest.h>

#include "FakeEnvironment.h"
#include "TestFiles.h"
#include "app/window/MainWindow.h"
#include "platform/Autostart.h"
#include "platform/widgets/Picture.h"
#include "platform/process/Timer.h"

using namespace kuvelo;

namespace {

// Drives the menu's stored choices through whole lives of the form: a test writes Env.ini, builds
// a form that reads it, ticks or triggers items by hand, closes the form and reads the file back.
// The settings must be on disk before the form is built, and they are written back at close. The
// first tick matters for the window's place, since only then does the clock stand alone and have a
// place to keep.
class MenuOptionsTest : public ::testing::Test {
protected:
    test::FakeEnvironment fake;
    // Joined without a separator, so programDir() has to end in one.
    std::string envIni() const { return fake.programDir() + "Env.ini"; }
    // Replaces the whole file. Each key passed in must bring its own "\r\n".
    void putSettings(const std::string& defaultKeys) const
    {
        test::WriteFile(envIni(), "[Default]\r\nSectName=Default\r\n" + defaultKeys);
    }
};

TEST_F(MenuOptionsTest, SmoothHandsFollowTheItemAndAreStoredAtClose)
{
    putSettings("SmoothHands=1\r\n");
    // Declared outside the block so that both pictures outlive the form.
    QImage smooth, plain;
    {
        TForm1 form(fake.environment);
        EXPECT_TRUE(form.Smooth->isChecked());
        // The tick is called directly, so the test does not wait for the timer.
        form.Timer1Timer();
        smooth = form.Image1->bitmap().image();

        // trigger() flips a checkable item as a click does, here from on to off.
        form.Smooth->trigger();
        EXPECT_FALSE(form.settings.SmoothHands);
        EXPECT_EQ(form.Timer1->interval(), kRedrawInterval);
        form.Timer1Timer();
        plain = form.Image1->bitmap().image();
        form.close();
    }
    // The fake time is not changed between the two ticks, so the difference comes from the
    // smoothing and not from moved hands.
    EXPECT_NE(smooth, plain);
    EXPECT_NE(test::ReadFile(envIni()).find("SmoothHands=0\r\n"), std::string::npos);
}

TEST_F(MenuOptionsTest, StartAtLoginWritesAndRemovesTheEntryAndShowsWhatIsOnDisk)
{
    const std::string entry = fake.programDir() + "config/autostart/kuvelo.desktop";
    // Set before the form is built, because the item's enabled and checked states are already
    // there after construction.
    fake.environment.autostartFile = entry;
    fake.environment.programFile = "/opt/kuvelo/bin/kuvelo";
    {
        TForm1 form(fake.environment);
        EXPECT_TRUE(form.StartAtLogin->isEnabled());
        EXPECT_FALSE(form.StartAtLogin->isChecked());
        form.StartAtLogin->trigger();
        EXPECT_TRUE(form.StartAtLogin->isChecked());
        EXPECT_EQ(test::ReadFile(entry), AutostartEntryText("/opt/kuvelo/bin/kuvelo"));
    }
    {
        // A second form knows nothing of the first, so its check mark has to come from the entry
        // on disk.
        TForm1 form(fake.environment);
        EXPECT_TRUE(form.StartAtLogin->isChecked());
        form.StartAtLogin->trigger();
        EXPECT_FALSE(form.StartAtLogin->isChecked());
        EXPECT_FALSE(std::filesystem::exists(entry));
    }
    // A folder that cannot be made: the error box, and the item stays off.
    test::WriteFile(fake.programDir() + "blocked", "");
    // "blocked" is a plain file, so no folder can be made beneath it and the write must fail.
    fake.environment.autostartFile = fake.programDir() + "blocked/autostart/kuvelo.desktop";
    TForm1 form(fake.environment);
    form.StartAtLogin->trigger();
    EXPECT_FALSE(form.StartAtLogin->isChecked());
    // Exactly one error also shows that the two successful switches above raised none. The assert
    // guards the index below.
    ASSERT_EQ(fake.dialogs.errors().size(), 1u);
    EXPECT_NE(fake.dialogs.errors()[0].find("に書き込めません"), std::string::npos);
}

TEST_F(MenuOptionsTest, WithoutAnEntryFileTheItemIsUnavailable)
{
    // The environment is used as it comes, with no autostartFile set.
    TForm1 form(fake.environment);
    EXPECT_FALSE(form.StartAtLogin->isEnabled());
    EXPECT_FALSE(form.StartAtLogin->isChecked());
}

TEST_F(MenuOptionsTest, TheClockAloneWindowComesBackWhereItWasKeptOnScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Row {
        QPoint stored;
        QPoint shown;
    };
    // The second place lies far right of and above the screen. Its -1 only marks that the expected
    // x is worked out below, once the frame's width is known.
    for (const Row& row : {Row{{100, 50}, {100, 50}}, Row{{30000, -900}, {-1, screen.top()}}}) {
        putSettings("ClockMode=1\r\nWindowLeft=" + std::to_string(row.stored.x()) +
                    "\r\nWindowTop=" + std::to_string(row.stored.y()) + "\r\n");
        TForm1 form(fake.environment);
        form.show();
        form.Timer1Timer();
        // right() is the last pixel inside, hence the + 1: on a screen 1920 wide starting at 0, a
        // frame 140 wide is expected at 1780.
        const QPoint expected =
            row.shown.x() < 0 ? QPoint(screen.right() + 1 - form.frameGeometry().width(), screen.top()) : row.shown;
        EXPECT_EQ(form.pos(), expected);
        // Moved by the user, then closed: the new place is stored.
        form.move(expected + QPoint(7, 9));
        form.close();
        const std::string written = test::ReadFile(envIni());
        // The first row gives WindowLeft=107 and WindowTop=59.
        EXPECT_NE(written.find("WindowLeft=" + std::to_string(expected.x() + 7) + "\r\n"), std::string::npos) << written;
        EXPECT_NE(written.find("WindowTop=" + std::to_string(expected.y() + 9) + "\r\n"), std::string::npos) << written;
    }
}

TEST_F(MenuOptionsTest, TheSetupWindowStillComesUpCentredAndStoresNoPlace)
{
    putSettings("ClockMode=0\r\nWindowLeft=3\r\nWindowTop=4\r\n");
    TForm1 form(fake.environment);
    form.show();
    // This tick would move the window to the stored place if ClockMode were ignored.
    form.Timer1Timer();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A loose check: the centres may differ by up to half the window's width, which still rules
    // out the stored left edge of 3 on an ordinary screen.
    EXPECT_LE(std::abs(form.geometry().center().x() - screen.center().x()), form.width() / 2);
    form.move(500, 400);
    form.close();
    // The stored place stays as it was: it is the clock-alone window's.
    EXPECT_NE(test::ReadFile(envIni()).find("WindowLeft=3\r\nWindowTop=4\r\n"), std::string::npos);
}

// The place stored is the clock-alone window's: not the designed window's
// before the first tick, nor the setup window's while the schedule page
// opened from the clock alone is open.
TEST_F(MenuOptionsTest, ClosedWhileTheClockIsNotAloneStoresNoPlace)
{
    // Both cases start in clock-alone mode with a stored place, and differ only in what is on show
    // at close.
    for (const bool openPage : {false, true}) {
        SCOPED_TRACE(openPage ? "schedule page open" : "before the first tick");
        putSettings("ClockMode=1\r\nWindowLeft=3\r\nWindowTop=4\r\n");
        TForm1 form(fake.environment);
        form.show();
        if (openPage) {
            // The tick has to come first, so that the page is opened from the clock alone.
            form.Timer1Timer();
            form.SpecialClick();
            // Makes sure the setup window's border is back; otherwise the case would not test what
            // it names.
            ASSERT_EQ(form.borderStyle(), BorderStyle::Sizeable);
        }
        // A place unlike the stored one, so that storing it by mistake would show in the file.
        form.move(500, 400);
        form.close();
        EXPECT_NE(test::ReadFile(envIni()).find("WindowLeft=3\r\nWindowTop=4\r\n"), std::string::npos);
    }
}

}  // namespace
