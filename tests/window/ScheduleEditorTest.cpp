// The schedule page as the user edits it, and the ticks that follow the schedule.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "FakeEnvironment.h"
#include "KeyboardChain.h"
#include "app/window/MainWindow.h"
#include "platform/widgets/ComboBox.h"
#include "platform/widgets/Picture.h"
#include "platform/widgets/SpinEdit.h"

using namespace kuvelo;

namespace {

using Times = std::array<int16_t, 6>;

// The window is built before each test, on an environment whose clock, desktop, dialogs and help
// are fakes, so a test sets fake.time.time, calls Timer1Timer() itself and then reads what the
// fakes recorded. The form is made from fake.environment, so fake must stay declared above it:
// members are built in that order and destroyed in reverse.
class ScheduleEditorTest : public ::testing::Test {
protected:
    test::FakeEnvironment fake;
    TForm1 form{fake.environment};
    // These two strings are the entries expected in fake.desktop.calls, the first with the full
    // path of the bitmap installed.
    std::string install = "install " + fake.programDir() + "Kuvelo.bmp";
    std::string restore = "restore";

    void SetUp() override
    {
        form.show();
        form.Timer1Timer();  // the first tick: picture and setup arrangement
    }

    // The order is that of settings.ScheduleTimes: element 0 is shown in Edit4, element 5 in
    // Edit9. Tests that compare editTexts() with a list of times depend on it.
    std::vector<QLineEdit*> timeEdits() const
    {
        return {form.Edit4, form.Edit5, form.Edit6, form.Edit7, form.Edit8, form.Edit9};
    }
    std::vector<std::string> editTexts() const
    {
        std::vector<std::string> out;
        for (QLineEdit* e : timeEdits())
            out.push_back(e->text().toStdString());
        return out;
    }
    std::pair<int, int> hourAndMinute() const { return {form.SpinEdit5->value(), form.SpinEdit6->value()}; }
    bool modeItemsEnabled() const
    {
        return form.Normal->isEnabled() && form.Kuvelo->isEnabled() && form.Special->isEnabled();
    }
    // Not the opposite of modeItemsEnabled(): with only some of the three items disabled both
    // functions return false, so a half-done switch fails whichever one a test expects.
    bool modeItemsDisabled() const
    {
        return !form.Normal->isEnabled() && !form.Kuvelo->isEnabled() && !form.Special->isEnabled();
    }
    // Fills only the two spin edits. A time reaches one of the six edits when its set button is
    // clicked, and the settings when Button6 applies the page.
    void setTime(int hour, int minute)
    {
        form.SpinEdit5->setValue(hour);
        form.SpinEdit6->setValue(minute);
    }
    // The inner line edit holds the text as typed, which can differ from the finished value while
    // the field still has the focus.
    static QLineEdit* textField(SpinEdit* spin) { return spin->findChild<QLineEdit*>(); }
};

// A minute step past the hour's end also moves the hour, and an hour step past the day's end
// leaves the minute alone. From 23:59, Up on the minute gives minute 0 and hour 24, which in turn
// becomes 0; from 23:10, Up on the hour gives 0:10.
TEST_F(ScheduleEditorTest, ArrowsCarryOverTheEndsOfTheDay)
{
    form.Special->trigger();
    struct Row {
        int hour, minute;
        bool onMinute;
        Qt::Key key;
        int wantHour, wantMinute;
    };
    const Row rows[] = {
        {23, 59, true, Qt::Key_Up, 0, 0},
        {0, 0, true, Qt::Key_Down, 23, 59},
        {12, 59, true, Qt::Key_Up, 13, 0},
        {23, 10, false, Qt::Key_Up, 0, 10},
        {0, 10, false, Qt::Key_Down, 23, 10},
        {12, 30, true, Qt::Key_Up, 12, 31},
    };
    for (const Row& row : rows) {
        // Each row sets its own start, so no row depends on where the one before it ended.
        setTime(row.hour, row.minute);
        QTest::keyClick(row.onMinute ? form.SpinEdit6 : form.SpinEdit5, row.key);
        EXPECT_EQ(hourAndMinute(), std::make_pair(row.wantHour, row.wantMinute))
            << row.hour << ":" << row.minute << (row.onMinute ? " minute " : " hour ") << row.key;
    }
}

TEST_F(ScheduleEditorTest, TypedHoursCarryAtOnceOrWhenTheFieldIsLeft)
{
    // A widget has the focus only in an active window. Without the wait the field might never gain
    // it, and then could not lose it below, which is the event that corrects the 30.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.Special->trigger();
    setTime(5, 0);
    QLineEdit* hour = textField(form.SpinEdit5);
    form.SpinEdit5->setFocus();
    ASSERT_TRUE(form.SpinEdit5->hasFocus());

    // An empty field reads as -1, which carries to 23 as soon as it is typed.
    QTest::keyClick(hour, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(hour, Qt::Key_Backspace);
    EXPECT_EQ(hour->text(), "23");

    // 30 stands while the field is being typed in; leaving it gives 24 and so 0.
    QTest::keyClick(hour, Qt::Key_A, Qt::ControlModifier);
    // 30 is out of range at the upper end, unlike the -1 above, and is left standing until the
    // focus goes.
    QTest::keyClicks(hour, "30");
    EXPECT_EQ(hour->text(), "30");
    form.SpinEdit6->setFocus();
    ASSERT_FALSE(form.SpinEdit5->hasFocus());
    EXPECT_EQ(hour->text(), "0");
}

TEST_F(ScheduleEditorTest, OpeningThePageDisablesTheModeItemsOnly)
{
    // The values are minutes from midnight: 540 is 9 * 60 and shows as 09:00. 1500 is 25 * 60 and
    // shows as 25:00, so the page does not wrap a stored time into the day.
    form.settings.ScheduleTimes = {540, 1020, 1500, 600, 0, 0};
    const QSize size = form.clientSize();
    form.Special->trigger();
    EXPECT_TRUE(form.GroupBox5->isVisible());
    EXPECT_EQ(editTexts(), (std::vector<std::string>{"09:00", "17:00", "25:00", "10:00", "00:00", "00:00"}));
    EXPECT_TRUE(modeItemsDisabled());
    EXPECT_TRUE(form.EndApp->isEnabled());
    EXPECT_TRUE(form.Help->isEnabled());
    EXPECT_TRUE(form.Cont->isEnabled());
    EXPECT_TRUE(form.Ver->isEnabled());
    EXPECT_EQ(form.settings.ClockMode, ModeSetup);
    // In the setup arrangement the page fits into the window as it is; only from the clock alone
    // must the window grow.
    EXPECT_EQ(form.clientSize(), size);
    EXPECT_EQ(hourAndMinute(), std::make_pair(0, 0));
}

TEST_F(ScheduleEditorTest, ThePageHidesWhatItCovers)
{
    form.Special->trigger();
    const QRect page = form.GroupBox5->geometry();
    // Taken before the controls below are changed. Any difference in the second grab must come
    // from them, since nothing on the page itself changes in between.
    const QImage bare = form.centralWidget()->grab(page).toImage();
    // A theme with long paths fills the edits under the page with text.
    const QString longPath = QStringLiteral("/") + QString(200, QChar(u'x')) + QStringLiteral(".hnd");
    for (QLineEdit* e : {form.Edit1, form.Edit2, form.Edit3})
        e->setText(longPath);
    form.CheckBox1->setChecked(false);
    EXPECT_EQ(form.centralWidget()->grab(page).toImage(), bare) << "what lies under the page shows through";
    // Under Edit1, where the page has nothing of its own, none of its white.
    const QRgb editBase = form.Edit1->palette().color(QPalette::Active, QPalette::Base).rgb();
    // The limits are in the central widget's coordinates, while the picture starts at the page's
    // corner, hence the subtraction of page.x() and page.y().
    for (int y = 91 - page.y(); y < 100 - page.y(); ++y)
        for (int x = 16 - page.x(); x < 280 - page.x(); ++x)
            ASSERT_NE(bare.pixel(x, y), editBase) << x << "," << y;
}

TEST_F(ScheduleEditorTest, WhileThePageIsOpenOnlyThePageTakesTheKeyboard)
{
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // On a first start the theme list is empty. The extra entry gives the key and the wheel
    // something they could select; without it the text would stay "Default" even if the box took
    // them.
    form.ComboBox1->addSorted(QStringLiteral("Other"));
    // The focus starts on a control the page will cover, so opening the page has to move it.
    form.ComboBox1->setFocus();
    form.Special->trigger();
    // Button6 stands at both ends: after the 17 controls of the page the chain must return to its
    // start and not step out to a control underneath.
    const std::vector<QWidget*> page = {form.Button6, form.Button7, form.CheckBox4, form.SpinEdit5, form.SpinEdit6,
                                        form.Edit4,   form.Edit5,   form.Edit6,     form.Edit7,     form.Edit8,
                                        form.Edit9,   form.Button8, form.Button9,   form.Button10,  form.Button11,
                                        form.Button12, form.Button13, form.Button6};
    EXPECT_EQ(test::TabChain(form, page.size()), page);
    // The theme box under the page takes neither keys nor the wheel.
    QTest::keyClick(form.ComboBox1, Qt::Key_Down);
    // An angle of -120 is one notch of an ordinary wheel, turned towards the user.
    QWheelEvent wheel({10, 10}, form.ComboBox1->mapToGlobal(QPointF(10, 10)), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form.ComboBox1, &wheel);
    EXPECT_EQ(form.ComboBox1->text(), QStringLiteral("Default"));

    form.Button7->click();
    form.Edit1->setFocus();
    // The chain is taken from the focused edit, so Edit1 followed by Button1 shows that the
    // covered controls accept the keyboard again.
    EXPECT_EQ(test::TabChain(form, 2), (std::vector<QWidget*>{form.Edit1, form.Button1})) << "all back after cancel";
}

TEST_F(ScheduleEditorTest, FromTheClockAloneThePageComesInTheSetupArrangementAndGoesBackToIt)
{
    const QSize setup = form.clientSize();
    // Button6 applies and Button7 cancels; both must bring the clock alone back. Each pass enters
    // that arrangement anew through NormalClick().
    for (QPushButton* closing : {form.Button6, form.Button7}) {
        SCOPED_TRACE(closing->text().toStdString());
        form.NormalClick();
        const QSize alone = form.clientSize();
        form.Special->trigger();
        EXPECT_TRUE(form.GroupBox5->isVisible());
        EXPECT_EQ(form.borderStyle(), BorderStyle::Sizeable);
        EXPECT_EQ(form.formStyle(), FormStyle::Normal);
        EXPECT_EQ(form.clientSize(), setup);
        // The right window size does not prove that the closing buttons can be clicked, so each
        // button's whole rectangle is mapped into the central widget and must lie inside it.
        for (QWidget* b : {form.Button6, form.Button7})
            EXPECT_TRUE(
                form.centralWidget()->rect().contains(QRect(b->mapTo(form.centralWidget(), QPoint()), b->size())))
                << "out of reach: " << b->objectName().toStdString();
        // The window looks like setup at this moment, yet the tick must not store that look as the
        // mode.
        form.Timer1Timer();
        EXPECT_EQ(form.settings.ClockMode, ModeNormal) << "the page changes no mode";

        closing->click();
        EXPECT_FALSE(form.GroupBox5->isVisible());
        EXPECT_EQ(form.borderStyle(), BorderStyle::Dialog);
        EXPECT_EQ(form.formStyle(), FormStyle::StayOnTop);
        EXPECT_EQ(form.clientSize(), alone);
        form.Timer1Timer();
        EXPECT_EQ(form.settings.ClockMode, ModeNormal) << "what the close stores";
    }
}

// The window restored from the desktop shows the arrangement it had: from
// the clock alone the page still gets the room it needs, and the clock alone
// comes back when it closes.
TEST_F(ScheduleEditorTest, ThePageFromTheClockAloneRestoredFromTheDesktopHasRoomAndGoesBack)
{
    const QSize setup = form.clientSize();
    form.NormalClick();
    form.KuveloClick();
    // Showing the window by itself changes no mode: ClockMode is still ModeWallpaper while the
    // arrangement is that of the clock alone. The page has to go by the arrangement here, not by
    // the mode.
    form.showNormal();
    ASSERT_EQ(form.borderStyle(), BorderStyle::Dialog);
    form.Special->trigger();
    EXPECT_EQ(form.borderStyle(), BorderStyle::Sizeable);
    EXPECT_EQ(form.clientSize(), setup);
    for (QWidget* b : {form.Button6, form.Button7})
        EXPECT_TRUE(form.centralWidget()->rect().contains(QRect(b->mapTo(form.centralWidget(), QPoint()), b->size())))
            << "out of reach: " << b->accessibleName().toStdString();
    form.Button7->click();
    EXPECT_EQ(form.borderStyle(), BorderStyle::Dialog);
    // 128 x 128 is the size of the built-in picture, which is all the window holds with the clock
    // alone.
    EXPECT_EQ(form.clientSize(), QSize(128, 128));
    EXPECT_TRUE(modeItemsEnabled());
    EXPECT_EQ(form.settings.ClockMode, ModeWallpaper);
}

// A mode chosen while the page was open stands when it closes.
TEST_F(ScheduleEditorTest, ClosingThePageKeepsAModeChosenMeanwhile)
{
    form.NormalClick();
    form.Special->trigger();
    // The double click on the clock chooses setup while the page is open. Closing must then not go
    // back to the clock alone, although the page was opened from it.
    QTest::mouseDClick(form.Image1, Qt::LeftButton, {}, QPoint(20, 20));
    form.Button7->click();
    EXPECT_EQ(form.borderStyle(), BorderStyle::Sizeable);
    form.Timer1Timer();
    EXPECT_EQ(form.settings.ClockMode, ModeSetup);
}

// With the schedule on, the page opened from the clock alone leaves the
// switching to the schedule: a wallpaper period takes the clock to the desktop.
TEST_F(ScheduleEditorTest, TheScheduleKeepsSwitchingAfterThePageFromTheClockAlone)
{
    // 540 starts the window period at 9:00 and 1020 the wallpaper period at 17:00. 10:00 is minute
    // 600 and lies in the first, 18:00 is minute 1080 and lies in the second.
    form.settings.ScheduleTimes = {540, 1020, 0, 0, 0, 0};
    form.CheckBox4->setChecked(true);
    fake.time.time = {10, 0, 0};
    form.NormalClick();
    form.Special->trigger();
    // Applying reads the times back from the edits, so 09:00 and 17:00 must come out as 540 and
    // 1020 again for the ticks below.
    form.Button6->click();
    form.Timer1Timer();
    EXPECT_EQ(form.settings.ClockMode, ModeNormal);
    fake.time.time = {18, 0, 0};
    form.Timer1Timer();
    EXPECT_EQ(form.settings.ClockMode, ModeWallpaper);
    EXPECT_TRUE(form.isMinimized());
}

TEST_F(ScheduleEditorTest, SetThenApplyStoresTheTime)
{
    form.settings.ScheduleTimes = {0, 0, 1500, 600, 0, 0};
    form.Special->trigger();
    setTime(9, 5);
    form.Button8->click();
    EXPECT_EQ(form.Edit4->text(), "09:05");
    EXPECT_EQ(form.settings.ScheduleTimes[0], 0) << "nothing is taken before the apply";

    form.Button6->click();
    // 9:05 is 9 * 60 + 5 = 545. The untouched 1500 went out as 25:00 and is read back as 25 * 60,
    // so an apply does not alter times the user left alone.
    EXPECT_EQ(form.settings.ScheduleTimes, (Times{545, 0, 1500, 600, 0, 0})) << "a time of 1500 comes back as it was";
    EXPECT_FALSE(form.GroupBox5->isVisible());
    EXPECT_TRUE(modeItemsEnabled());
    EXPECT_TRUE(fake.dialogs.errors().empty());
}

TEST_F(ScheduleEditorTest, EverySetButtonFillsItsOwnEdit)
{
    form.Special->trigger();
    // The second row's buttons stand crosswise: Button11 is the normal start.
    const std::pair<QPushButton*, QLineEdit*> rows[] = {
        {form.Button8, form.Edit4},  {form.Button9, form.Edit5},  {form.Button11, form.Edit6},
        {form.Button10, form.Edit7}, {form.Button12, form.Edit8}, {form.Button13, form.Edit9},
    };
    // Hours 1 to 6 with minutes 11 to 16 make six different times, so a swapped pair of buttons
    // cannot go unnoticed. The first is 1:11, or 71, and the last 6:16, or 376.
    int hour = 1;
    for (const auto& [button, edit] : rows) {
        // All six texts are noted before the click and only the button's own edit is replaced, so
        // a button that also writes to a neighbour fails too.
        std::vector<std::string> want = editTexts();
        setTime(hour, 10 + hour);
        button->click();
        for (size_t i = 0; i < want.size(); ++i)
            if (timeEdits()[i] == edit)
                want[i] = "0" + std::to_string(hour) + ":" + std::to_string(10 + hour);
        EXPECT_EQ(editTexts(), want) << "hour " << hour;
        ++hour;
    }
    form.Button6->click();
    EXPECT_EQ(form.settings.ScheduleTimes, (Times{71, 132, 193, 254, 315, 376}));
}

TEST_F(ScheduleEditorTest, CancelKeepsTheTimesAndReopeningShowsThem)
{
    form.settings.ScheduleTimes = {540, 1020, 0, 0, 0, 0};
    form.Special->trigger();
    setTime(9, 5);
    form.Button8->click();
    // The last edit is filled as well, so the cancel has a change to drop at both ends of the
    // list.
    form.Button13->click();
    form.Button7->click();
    EXPECT_EQ(form.settings.ScheduleTimes, (Times{540, 1020, 0, 0, 0, 0}));
    EXPECT_FALSE(form.GroupBox5->isVisible());
    EXPECT_TRUE(modeItemsEnabled());

    // Opening fills the edits from the settings again; the 09:05 left in Edit4 by the cancelled
    // visit must not show.
    form.Special->trigger();
    EXPECT_EQ(editTexts(), (std::vector<std::string>{"09:00", "17:00", "00:00", "00:00", "00:00", "00:00"}));
}

TEST_F(ScheduleEditorTest, TheSwitchTakesEffectWithoutApply)
{
    form.CheckBox4->setChecked(true);
    form.Special->trigger();
    form.NormalClick();  // all times zero: with the schedule on, every tick would leave the window
    // The click takes the check off. Unlike the six times, which wait for Button6, the box counts
    // at once, so Button7 has nothing to undo and the next tick finds the schedule off.
    form.CheckBox4->click();
    form.Button7->click();
    EXPECT_FALSE(form.CheckBox4->isChecked()) << "cancel restores no check";
    form.Timer1Timer();
    EXPECT_EQ(form.settings.ClockMode, ModeNormal);
}

// The edits are read by position: the minute is the fourth and fifth character. -5 divides into
// hour 0 and minute -5, shown as 00:0-5, where those two characters are "0-"; 6000 is 100 hours,
// shown as 100:00, where they are ":0". Neither is a number, and the message names exactly these
// characters.
TEST_F(ScheduleEditorTest, ApplyOfAnUnreadableTimeStopsThereAndKeepsThePageOpen)
{
    struct Row {
        int16_t bad;
        const char* shown;
        const char* message;
    };
    for (const Row& row : {Row{-5, "00:0-5", "'0-' は整数ではありません"},
                           Row{6000, "100:00", "':0' は整数ではありません"}}) {
        fake.dialogs.shown.clear();
        // The bad value stands third, with good ones on both sides, to show how far the apply
        // gets.
        form.settings.ScheduleTimes = {100, 200, row.bad, 400, 500, 600};
        form.Special->trigger();
        EXPECT_EQ(form.Edit6->text(), row.shown);
        setTime(9, 5);
        form.Button8->click();   // before the bad edit: taken
        form.Button10->click();  // after it: not taken
        form.Button6->click();
        EXPECT_EQ(fake.dialogs.errors(), (std::vector<std::string>{row.message})) << row.bad;
        // Each time is stored as soon as it is read, and nothing is rolled back: the first is
        // already 545, while the fourth keeps 400 although its edit shows 09:05.
        EXPECT_EQ(form.settings.ScheduleTimes, (Times{545, 200, row.bad, 400, 500, 600})) << row.bad;
        EXPECT_TRUE(form.GroupBox5->isVisible());
        EXPECT_TRUE(modeItemsDisabled());

        form.Button7->click();
        EXPECT_FALSE(form.GroupBox5->isVisible());
        EXPECT_TRUE(modeItemsEnabled());
    }
}

TEST_F(ScheduleEditorTest, TicksMoveTheClockBetweenWindowAndDesktop)
{
    form.settings.ScheduleTimes = {540, 1020, 0, 0, 0, 0};
    form.CheckBox4->setChecked(true);
    // The ticks use the applied times, not what the open page shows.
    form.Special->trigger();
    form.NormalClick();
    // Drops whatever the steps so far recorded, so the lists below hold only what the ticks do.
    fake.desktop.calls.clear();
    // The first edit now shows 18:00 without being applied. The tick at 18:00 must still go by the
    // stored 540 and 1020, which make it wallpaper time.
    setTime(18, 0);
    form.Button8->click();

    fake.time.time = {18, 0, 0};
    form.Timer1Timer();
    EXPECT_EQ(form.settings.ClockMode, ModeWallpaper);
    EXPECT_TRUE(form.isMinimized());
    EXPECT_EQ(fake.desktop.calls, (std::vector<std::string>{install}));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(fake.programDir() + "Kuvelo.bmp")));

    // 9:00 is minute 540 itself: a period includes the minute it starts at.
    fake.time.time = {9, 0, 0};
    form.Timer1Timer();
    EXPECT_EQ(form.settings.ClockMode, ModeNormal);
    EXPECT_FALSE(form.isMinimized());
    EXPECT_EQ(fake.desktop.calls, (std::vector<std::string>{install, restore})) << "no bitmap in ModeNormal";
    // The page still open keeps the room it needs; the clock alone comes as it closes.
    EXPECT_EQ(form.borderStyle(), BorderStyle::Sizeable);
    EXPECT_TRUE(form.GroupBox5->isVisible());
    form.Button7->click();
    EXPECT_EQ(form.borderStyle(), BorderStyle::Dialog);
    EXPECT_EQ(form.clientSize(), QSize(128, 128));

    // Within a period the mode stays.
    form.Timer1Timer();
    EXPECT_EQ(form.settings.ClockMode, ModeNormal);
    // Still the one install and the one restore: a tick that finds the right mode leaves the
    // desktop alone.
    EXPECT_EQ(fake.desktop.calls.size(), 2u);
}

TEST_F(ScheduleEditorTest, TheScheduleNeverLeavesSetup)
{
    form.settings.ScheduleTimes = {540, 1020, 0, 0, 0, 0};
    form.CheckBox4->setChecked(true);
    // One time from each period, so both directions of the switch are tried. The form is still in
    // setup from its creation and has to stay there.
    for (const TimeOfDay time : {TimeOfDay{18, 0, 0}, TimeOfDay{9, 0, 0}}) {
        fake.time.time = time;
        form.Timer1Timer();
        EXPECT_EQ(form.settings.ClockMode, ModeSetup) << time.hour;
        EXPECT_FALSE(form.isMinimized());
    }
    EXPECT_TRUE(fake.desktop.calls.empty());
}

}  // namespace
