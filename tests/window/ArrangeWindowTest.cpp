// The window's arrangement for each display mode and the window rules it relies on.
#include <QGroupBox>
#include <QTest>
#include <gtest/gtest.h>

#include "FakeEnvironment.h"
#include "app/window/MainWindow.h"
#include "platform/widgets/Picture.h"
#include "platform/process/Timer.h"

using namespace kuvelo;

namespace {

// Drives a real main window through ArrangeWindow and reads back its frame, control groups,
// picture position, client size and window flags. The fixture shows the window on a fake
// environment and runs the first timer tick by hand, so a test body starts in the setup
// arrangement with no layout pending. From there the tests chain mode changes, because the result
// depends on the state before as well as on the mode asked for: a minimised window comes up or
// stays down according to the frame it already had.
class ArrangeWindowTest : public ::testing::Test {
protected:
    // Declared before the form, which is built from its environment, and so destroyed after it.
    test::FakeEnvironment fake;
    TForm1 form{fake.environment};

    void SetUp() override
    {
        form.show();
        form.Timer1Timer();  // the first tick: picture and setup arrangement
        ASSERT_FALSE(form.LayoutPending);
    }

    bool groupsVisible() const
    {
        return form.GroupBox1->isVisible() && form.GroupBox2->isVisible() && form.GroupBox3->isVisible()
               && form.GroupBox4->isVisible();
    }
    bool groupsHidden() const
    {
        // Not the negation of groupsVisible: with some groups shown and others hidden both helpers
        // return false, so a half-done switch fails either check.
        return !form.GroupBox1->isVisible() && !form.GroupBox2->isVisible() && !form.GroupBox3->isVisible()
               && !form.GroupBox4->isVisible();
    }
    bool onTop() const { return form.windowFlags() & Qt::WindowStaysOnTopHint; }
};

TEST_F(ArrangeWindowTest, SetupShowsTheControlsAboveThePicture)
{
    EXPECT_EQ(form.borderStyle(), BorderStyle::Sizeable);
    EXPECT_TRUE(groupsVisible());
    EXPECT_EQ(form.Image1->pos(), QPoint(8, 260));
    EXPECT_EQ(form.Image1->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(form.clientSize(), QSize(497, 395));
    EXPECT_FALSE(onTop());
}

TEST_F(ArrangeWindowTest, NormalShowsThePictureAloneAboveOtherWindows)
{
    form.ArrangeWindow(ModeNormal);
    EXPECT_EQ(form.borderStyle(), BorderStyle::Dialog);
    EXPECT_TRUE(groupsHidden());
    EXPECT_EQ(form.Image1->pos(), QPoint(0, 0));
    EXPECT_EQ(form.Image1->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(form.clientSize(), QSize(128, 128));
    EXPECT_TRUE(onTop());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "a dialog frame is not sizeable";
    EXPECT_TRUE(form.isVisible());

    // Going back to setup must undo the dialog's settings too, including the equal minimum and
    // maximum size that fixed the window.
    form.ArrangeWindow(ModeSetup);
    EXPECT_EQ(form.borderStyle(), BorderStyle::Sizeable);
    EXPECT_TRUE(groupsVisible());
    EXPECT_EQ(form.Image1->pos(), QPoint(8, 260));
    EXPECT_EQ(form.clientSize(), QSize(497, 395));
    EXPECT_FALSE(onTop());
    EXPECT_NE(form.minimumSize(), form.maximumSize());
}

// Each native window the arrangement makes is mapped anew: two in a row
// flicker, and the window manager may place the second where it likes.
TEST_F(ArrangeWindowTest, ASwitchBetweenSetupAndTheClockAloneMakesOneNewWindow)
{
    struct Counter : QObject {
        int windows = 0;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            // Sent when the old one goes too, with no id then.
            windows += e->type() == QEvent::WinIdChange && static_cast<QWidget*>(o)->internalWinId() != 0;
            // False lets the event go on to the form, so counting does not change what the switch
            // does.
            return false;
        }
    } counter;
    form.installEventFilter(&counter);
    // The fixture starts in setup, so Normal comes first to make both steps real switches.
    for (int16_t mode : {ModeNormal, ModeSetup}) {
        counter.windows = 0;
        form.ArrangeWindow(mode);
        EXPECT_EQ(counter.windows, 1) << "mode " << mode;
        EXPECT_TRUE(form.isVisible());
    }
}

TEST_F(ArrangeWindowTest, WallpaperOnlyMinimisesAndTheMinimisingAsksForATick)
{
    form.ArrangeWindow(ModeWallpaper);
    EXPECT_TRUE(form.isMinimized());
    // The wallpaper mode only minimises; the short interval follows from the window being
    // minimised. Frame, groups and picture stay as setup left them.
    EXPECT_EQ(form.Timer1->interval(), kRedrawInterval);
    EXPECT_EQ(form.borderStyle(), BorderStyle::Sizeable);
    EXPECT_TRUE(groupsVisible());
    EXPECT_EQ(form.Image1->pos(), QPoint(8, 260));
}

TEST_F(ArrangeWindowTest, NormalOnAMinimisedSizeableWindowComesUpRestored)
{
    form.ArrangeWindow(ModeWallpaper);
    ASSERT_TRUE(form.isMinimized());
    // The window still has the sizeable frame here, so Normal has to change it, and the new window
    // comes up restored.
    form.ArrangeWindow(ModeNormal);
    EXPECT_FALSE(form.isMinimized()) << "re-created with the dialog frame";
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(groupsHidden());
}

TEST_F(ArrangeWindowTest, NormalOnAMinimisedDialogWindowStaysMinimised)
{
    form.ArrangeWindow(ModeNormal);
    form.ArrangeWindow(ModeWallpaper);
    ASSERT_TRUE(form.isMinimized());
    // Wallpaper left the dialog frame in place, so this second Normal finds nothing to change and
    // the minimised state survives.
    form.ArrangeWindow(ModeNormal);
    EXPECT_TRUE(form.isMinimized()) << "neither frame nor style changed: not re-created";
}

TEST_F(ArrangeWindowTest, SetupOnAMinimisedDialogWindowKeepsItMinimised)
{
    form.ArrangeWindow(ModeNormal);
    form.ArrangeWindow(ModeWallpaper);
    form.ArrangeWindow(ModeSetup);
    EXPECT_TRUE(form.isMinimized()) << "re-created with the sizeable frame it keeps its state";
    EXPECT_EQ(form.borderStyle(), BorderStyle::Sizeable);
}

TEST_F(ArrangeWindowTest, AnyOtherModeChangesNothing)
{
    const QSize before = form.clientSize();
    // The value after the known modes, a negative one and the largest int16_t: none may be taken
    // for a mode.
    for (int16_t mode : {int16_t{3}, int16_t{-1}, int16_t{32767}}) {
        form.ArrangeWindow(mode);
        EXPECT_EQ(form.clientSize(), before);
        EXPECT_TRUE(groupsVisible());
        EXPECT_FALSE(form.isMinimized());
    }
}

TEST_F(ArrangeWindowTest, TheUserMinimisingInSetupGivesOneExtraTick)
{
    // A long interval first, so that the drop to kRedrawInterval can only come from the
    // minimising.
    form.Timer1->setInterval(60000);
    form.showMinimized();
    EXPECT_EQ(form.Timer1->interval(), kRedrawInterval);
    EXPECT_EQ(form.settings.ClockMode, ModeSetup);
    // Minimising by hand is not the wallpaper mode: the mode stays setup and the desktop is not
    // touched.
    EXPECT_TRUE(fake.desktop.calls.empty());
}

}  // namespace
