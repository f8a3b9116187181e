// The minute tick as the window runs it: timing, the picture, test mode.
#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "FakeEnvironment.h"
#include "app/window/MainWindow.h"
#include "platform/Error.h"
#include "platform/widgets/Picture.h"
#include "platform/widgets/SpinEdit.h"
#include "platform/process/Timer.h"

using namespace kuvelo;

namespace {

class TickTest : public ::testing::Test {
protected:
    test::FakeEnvironment fake;
    TForm1 form{fake.environment};

    QRgb pixel(int x, int y) const { return form.Image1->bitmap().image().pixel(x, y) & 0xFFFFFF; }
    bool isBlack(int x, int y) const { return pixel(x, y) == 0; }
};

TEST_F(TickTest, IntervalRunsToTheNextFullMinute)
{
    struct Row {
        TimeOfDay time;
        int interval;
    };
    // To the millisecond: a tick that lands late, or a start at any fraction
    // of a second, still has the next one on the mark.
    for (const Row& row : {Row{{10, 8, 37}, 23000}, Row{{10, 8, 0}, 60000}, Row{{10, 8, 59}, 1000},
                           Row{{0, 0, 1}, 59000}, Row{{10, 8, 37, 250}, 22750}, Row{{10, 8, 0, 43}, 59957},
                           Row{{10, 8, 59, 999}, 1}}) {
        fake.time.time = row.time;
        form.Timer1Timer();
        EXPECT_EQ(form.Timer1->interval(), row.interval) << row.time.second << "." << row.time.millisecond;
    }
}

TEST_F(TickTest, AClockStepWithinTheMinuteMovesOnlyTheNextMark)
{
    struct Row {
        TimeOfDay steppedTo;
        int interval;  // what the timer waits for after the step
    };
    // The last tick saw 10:08:37.
    for (const Row& row : {Row{{10, 8, 37}, 23000}, Row{{10, 8, 50}, 10000}, Row{{10, 8, 2}, 58000},
                           Row{{10, 8, 37, 600}, 22400}, Row{{10, 9, 1}, kRedrawInterval},
                           Row{{9, 8, 37}, kRedrawInterval}}) {
        fake.time.time = {10, 8, 37};
        form.Timer1Timer();
        fake.time.time = row.steppedTo;
        form.ClockStepped();
        EXPECT_EQ(form.Timer1->interval(), row.interval) << row.steppedTo.hour << ":" << row.steppedTo.minute
                                                         << ":" << row.steppedTo.second;
    }
    // A redraw already asked for is not put off by a step.
    form.RedrawRequest();
    fake.time.time = {10, 8, 40};
    form.ClockStepped();
    EXPECT_EQ(form.Timer1->interval(), kRedrawInterval);
}

TEST_F(TickTest, FirstTickDrawsTheBuiltInClockAndArrangesForSetup)
{
    fake.time.time = {3, 0, 0};  // minute hand up, hour hand right
    form.show();
    form.Timer1Timer();

    EXPECT_FALSE(form.LayoutPending);
    EXPECT_EQ(form.Image1->size(), QSize(128, 128));
    EXPECT_EQ(form.Image1->pos(), QPoint(8, 260));
    EXPECT_EQ(form.clientSize(), QSize(497, 128 + 267));
    EXPECT_FALSE(form.isMinimized());
    // The minute hand runs 53 pixels up from the pivot, the hour hand 43 to the right.
    EXPECT_TRUE(isBlack(64, 64 - 30));
    EXPECT_TRUE(isBlack(64, 64 - 52));
    EXPECT_TRUE(isBlack(64 + 30, 64));
    EXPECT_TRUE(isBlack(64 + 42, 64));
    EXPECT_FALSE(isBlack(64 - 30, 64));
    EXPECT_FALSE(isBlack(64, 64 + 30));
    // The clean picture stays clean.
    EXPECT_NE(form.Image2->bitmap().image().pixel(64, 64 - 30) & 0xFFFFFF, 0u);
}

TEST_F(TickTest, EveryTickStartsFromACleanCopy)
{
    fake.time.time = {3, 0, 0};
    form.Timer1Timer();
    fake.time.time = {9, 30, 0};  // minute hand down, hour hand between 9 and 10
    form.Timer1Timer();
    EXPECT_FALSE(isBlack(64, 64 - 30)) << "the old minute hand is gone";
    EXPECT_TRUE(isBlack(64, 64 + 30));
}

TEST_F(TickTest, TheTimerWaitsUntilTheProgramLetsItRun)
{
    // A second start that gives way never enables it, so it never draws,
    // writes or installs, even while a box of its creation runs the event loop.
    form.show();
    QSignalSpy ticks(form.Timer1, &Timer::timeout);
    form.RedrawRequest();
    QTest::qWait(300);
    EXPECT_EQ(ticks.count(), 0);
    form.Timer1->setEnabled(true);
    EXPECT_TRUE(ticks.wait(10000)) << "the redraw asked for before comes once it runs";
}

TEST_F(TickTest, TheDesktopGetsOnlyWhatChangedSinceItsLastInstall)
{
    fake.time.time = {10, 8, 0};
    form.KuveloClick();
    form.Timer1Timer();
    fake.time.time = {10, 9, 0};
    form.Timer1Timer();
    form.NormalClick();  // the user's wallpaper is back
    form.KuveloClick();
    form.Timer1Timer();

    const auto& installed = fake.desktop.installed;
    ASSERT_EQ(installed.size(), 3u);
    EXPECT_TRUE(installed[0].changed.isEmpty()) << "the first install is all new";
    const QRegion changed = installed[1].changed;
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_TRUE(QRect(0, 0, 128, 128).contains(changed.boundingRect()));
    EXPECT_LT(changed.boundingRect().height(), 128) << "the hands of 10:08 and 10:09 lie in the upper half";
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            if (installed[0].pixels.pixel(x, y) != installed[1].pixels.pixel(x, y)) {
                ASSERT_TRUE(changed.contains(QPoint(x, y))) << x << ", " << y;
            }
        }
    }
    EXPECT_TRUE(installed[2].changed.isEmpty()) << "after a restore the desktop gets everything";
}

TEST_F(TickTest, ABurstOfRedrawRequestsGivesOneTick)
{
    form.show();
    form.Timer1->setEnabled(true);
    QSignalSpy ticks(form.Timer1, &Timer::timeout);
    form.RedrawRequest();
    QCoreApplication::processEvents();
    form.RedrawRequest();
    form.RedrawRequest();
    QTRY_COMPARE_WITH_TIMEOUT(ticks.count(), 1, 10000);
    // The one timer now waits for the next minute: nothing else of the burst is left to come.
    EXPECT_TRUE(form.Timer1->enabled());
    EXPECT_EQ(form.Timer1->interval(), 23000);
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks.count(), 1);
}

TEST_F(TickTest, TestModeShowsTheChosenTimeAndWraps)
{
    form.CheckBox3->click();
    EXPECT_TRUE(form.SpinEdit3->isVisibleTo(&form));
    EXPECT_TRUE(form.SpinEdit4->isVisibleTo(&form));
    EXPECT_EQ(form.Timer1->interval(), kRedrawInterval);

    struct Row {
        int hour, minute, steps;
        int wantHour, wantMinute;
    };
    for (const Row& row : {Row{12, 59, +1, 1, 0}, Row{1, 0, -1, 12, 59}, Row{12, 0, 0, 12, 0}}) {
        form.SpinEdit3->setValue(row.hour);
        form.SpinEdit4->setValue(row.minute);
        form.SpinEdit4->stepBy(row.steps);
        EXPECT_EQ(form.SpinEdit3->value(), row.wantHour);
        EXPECT_EQ(form.SpinEdit4->value(), row.wantMinute);
    }
    // The hour arrows wrap within 1 to 12.
    form.SpinEdit3->setValue(12);
    form.SpinEdit3->stepBy(1);
    EXPECT_EQ(form.SpinEdit3->value(), 1);
    form.SpinEdit3->stepBy(-1);
    EXPECT_EQ(form.SpinEdit3->value(), 12);

    // 6:00 in test mode while the real time says 10:08:37.
    form.SpinEdit3->setValue(6);
    form.SpinEdit4->setValue(0);
    form.Timer1Timer();
    EXPECT_EQ(form.Timer1->interval(), 23000) << "the seconds keep the real time";
    EXPECT_TRUE(isBlack(64, 64 - 40));   // minute hand up
    EXPECT_TRUE(isBlack(64, 64 + 40));   // hour hand down
    EXPECT_FALSE(isBlack(64 + 40, 64));

    form.CheckBox3->click();
    EXPECT_FALSE(form.SpinEdit3->isVisibleTo(&form));
    EXPECT_EQ(form.Timer1->interval(), kRedrawInterval);
}

TEST_F(TickTest, AFailingHandlerShowsItsBoxOnceWhileItIsOpen)
{
    const auto failing = [] { throw Error::format(msg::kCannotWrite, "/ro/Kuvelo.bmp"); };
    // While the first box is open, the next minute fails the same way, and
    // then a different error comes.
    fake.dialogs.whileOpen = [&] {
        form.dispatcher().run(failing);
        form.dispatcher().run([] { throw Error("other"); });
    };
    form.dispatcher().run(failing);
    EXPECT_EQ(fake.dialogs.errors(), (std::vector<std::string>{"/ro/Kuvelo.bmp に書き込めません", "other"}));
    // Once closed, the same error is shown again.
    form.dispatcher().run(failing);
    EXPECT_EQ(fake.dialogs.errors().size(), 3u);
}

}  // namespace
