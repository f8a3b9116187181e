// What a screen reader is told of the window (names, values, the clock's
// time) and what the keyboard alone reaches: the way back from the clock
// alone, the pivots, the menus, and where the focus lands.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <map>
#include <gtest/gtest.h>

#include "FakeEnvironment.h"
#include "app/AboutBox.h"
#include "app/window/MainWindow.h"
#include "clock/ClockModes.h"
#include "platform/widgets/ComboBox.h"
#include "platform/widgets/IconStyle.h"
#include "platform/widgets/Picture.h"
#include "platform/widgets/SpinEdit.h"

using namespace kuvelo;

namespace {

// Drives a real TForm1 over a FakeEnvironment and asks Qt's accessibility layer what a screen
// reader would be told. The constructor fixes the time, shows and activates the window and runs
// one timer tick by hand, so a test starts from the setup arrangement at 10:08. From there the
// tests send keys, call the form's handlers or set its settings, tick again where the picture has
// to catch up, and read back names, focus and settings. clockAlone() takes the window to its other
// arrangement.
class AccessibilityTest : public ::testing::Test {
protected:
    AccessibilityTest()
    {
        // The members are built before this body runs, so the window already exists. The time has
        // to be in place before the tick below, which makes the picture name it.
        fake.time.time = TimeOfDay{10, 8, 0};
        form.show();
        form.activateWindow();
        // The focus checks need an active window, as QApplication::focusWidget() is null without
        // one. EXPECT is used because gtest's fatal assertions return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        form.Timer1Timer();  // the first tick arranges the setup controls
    }

    // Qt caches the interface and owns it, so a caller must not delete it. It is null for an
    // object Qt has no interface for, and the tests use the result without asking.
    QAccessibleInterface* accessible(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

    // Activation is waited for again because the callers go on to read the focus or send keys. A
    // failed ASSERT here leaves this helper and not the test that called it.
    void clockAlone()
    {
        form.NormalClick();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    // The order of these two members matters: the form takes its environment from fake, so fake
    // must be built before it and outlive it.
    test::FakeEnvironment fake;
    TForm1 form{fake.environment};
};

// The controls a user works, as a screen reader walks them: the line edit
// inside a spin edit or a combo box is a part of it.
std::vector<QWidget*> Controls(QWidget& window)
{
    // Hidden controls are collected too. The name test wants them all, while the test of the clock
    // alone sorts out the visible ones itself with isVisibleTo().
    std::vector<QWidget*> controls;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        QWidget* parent = w->parentWidget();
        if (w->focusPolicy() == Qt::NoFocus || qobject_cast<QMenuBar*>(w) || qobject_cast<QMenu*>(w)
            || (parent && (qobject_cast<QAbstractSpinBox*>(parent) || qobject_cast<QComboBox*>(parent))))
            continue;
        if (w->window() != &window)  // a combo box's drop-down list, a window of its own
            continue;
        controls.push_back(w);
    }
    return controls;
}

TEST_F(AccessibilityTest, EveryControlHasANameOfItsOwnAndTheCaptionsStay)
{
    // A name is looked up before it is added, so the second of two controls that share a name
    // fails and prints it.
    QSet<QString> names;
    for (QWidget* w : Controls(form)) {
        if (qobject_cast<QComboBox*>(w))
            continue;  // Qt names a combo box by its text on Linux, and ties it to its group
        const QString name = accessible(w)->text(QAccessible::Name);
        EXPECT_FALSE(name.isEmpty()) << w->metaObject()->className() << " " << w->objectName().toStdString();
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names.insert(name);
    }
    // Names beside the captions, which stay as designed.
    const std::vector<std::pair<QWidget*, const char*>> named{
        {static_cast<QWidget*>(form.SpinEdit1), "短針のサイズ（％）"}, {form.SpinEdit2, "長針のサイズ（％）"},
        {form.Button1, "短針のファイルを参照"},  {form.SpinEdit3, "テストの時"},
        {form.Edit4, "1 組目 通常時計開始時刻"},  {form.Edit7, "2 組目 Kuvelo開始時刻"},
        {form.Button10, "2 組目 Kuvelo開始時刻 Set"}, {form.Button11, "2 組目 通常時計開始時刻 Set"},
    };
    // The accessible name and the text on the button are separate: Button10 is announced with its
    // pair and its kind of time, while its face still reads "Set".
    for (const auto& [w, name] : named)
        EXPECT_EQ(accessible(w)->text(QAccessible::Name), QString::fromUtf8(name));
    EXPECT_EQ(form.Button1->text(), QStringLiteral("参照"));
    EXPECT_EQ(form.Button10->text(), QStringLiteral("Set"));
    // A label's buddy is the control its mnemonic sends the focus to, and the one Qt relates the
    // label to for a screen reader.
    EXPECT_EQ(form.Label1->buddy(), form.SpinEdit1);
    EXPECT_EQ(form.Label8->buddy(), form.SpinEdit5);
}

TEST_F(AccessibilityTest, ASpinEditGivesItsValueRangeAndSteps)
{
    struct Case {
        SpinEdit* spin;
        int value, minimum, maximum;
    };
    // The two spin edits differ in start and range, and the second reaches below zero. Start plus
    // 3 stays inside both ranges, 103 of 10 to 500 and 3 of -1 to 24, so no clamping hides a wrong
    // step.
    for (const Case& c : {Case{form.SpinEdit1, 100, 10, 500}, Case{form.SpinEdit5, 0, -1, 24}}) {
        SCOPED_TRACE(c.spin->accessibleName().toStdString());
        QAccessibleInterface* spin = accessible(c.spin);
        QAccessibleValueInterface* value = spin->valueInterface();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->currentValue().toInt(), c.value);
        EXPECT_EQ(value->minimumValue().toInt(), c.minimum);
        EXPECT_EQ(value->maximumValue().toInt(), c.maximum);
        // Writes go through the interface and are read from the widget, and the other way round,
        // so both must share one value. For SpinEdit1 it runs 103, then 102 after the decrease,
        // then 103 again.
        value->setCurrentValue(c.value + 3);
        EXPECT_EQ(c.spin->value(), c.value + 3);
        QAccessibleActionInterface* actions = spin->actionInterface();
        ASSERT_NE(actions, nullptr);
        actions->doAction(QAccessibleActionInterface::decreaseAction());
        EXPECT_EQ(value->currentValue().toInt(), c.value + 2);
        actions->doAction(QAccessibleActionInterface::increaseAction());
        EXPECT_EQ(c.spin->value(), c.value + 3);
    }
}

TEST_F(AccessibilityTest, TheClockIsAnImageNamedByTheTimeItShows)
{
    // The interface is fetched once and asked again after later ticks, so the name has to follow
    // the time and not be fixed when the interface is made.
    QAccessibleInterface* clock = accessible(form.Image1);
    EXPECT_EQ(clock->role(), QAccessible::Graphic);
    EXPECT_EQ(clock->text(QAccessible::Name), QStringLiteral("10時08分"));
    fake.time.time = TimeOfDay{23, 59, 0};
    form.Timer1Timer();
    EXPECT_EQ(clock->text(QAccessible::Name), QStringLiteral("23時59分"));
    // The test mode names the time it shows.
    QTest::mouseClick(form.CheckBox3, Qt::LeftButton, {}, QPoint(4, 8));
    // The fake clock still says 23:59 here, so 12:00 can come from the test mode alone.
    form.Timer1Timer();
    EXPECT_EQ(clock->text(QAccessible::Name), QStringLiteral("12時00分"));
    // One step down from 12:00 crosses the hour, so the name has to become 11:59 and not 12:59.
    form.SpinEdit4->stepBy(-1);
    form.Timer1Timer();
    EXPECT_EQ(clock->text(QAccessible::Name), QStringLiteral("11時59分"));
}

TEST_F(AccessibilityTest, AKeyBringsTheSetupControlsBackFromTheClockAlone)
{
    // Return on the main block and Enter on the keypad are different keys to Qt. Menu and
    // Shift+F10 are the usual keyboard ways to a context menu.
    const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys = {
        {Qt::Key_Return, {}}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Menu, {}}, {Qt::Key_F10, Qt::ShiftModifier}};
    for (const auto& [key, modifiers] : keys) {
        SCOPED_TRACE(key);
        // A pass ends in the setup arrangement, so the clock alone has to be entered afresh for
        // the next key.
        clockAlone();
        // The border tells the two arrangements apart: Dialog for the clock alone, Sizeable for
        // setup. Without this the key below might be tried in the wrong one.
        ASSERT_EQ(form.borderStyle(), BorderStyle::Dialog);
        EXPECT_EQ(QApplication::focusWidget(), form.Image1);
        // Nothing the clock alone leaves outside its window takes a key.
        for (QWidget* w : Controls(form)) {
            // isVisibleTo() asks whether a control would show with the form. One that would, but
            // lies beyond the central widget's edge, could still be reached by Tab without being
            // seen.
            if (w->isVisibleTo(&form)) {
                EXPECT_TRUE(form.centralWidget()->rect().contains(w->geometry())) << w->metaObject()->className();
            }
        }
        QTest::keyClick(form.Image1, key, modifiers);
        EXPECT_EQ(form.borderStyle(), BorderStyle::Sizeable);
        EXPECT_TRUE(form.CheckBox1->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), form.ComboBox1) << "the focus lands on the first control";
        // The mode is read after a tick, so a tick that undid the return to setup would be
        // noticed.
        form.Timer1Timer();
        EXPECT_EQ(form.settings.ClockMode, ModeSetup);
    }
    // The test mode's controls come back with the setup arrangement.
    QTest::mouseClick(form.CheckBox3, Qt::LeftButton, {}, QPoint(4, 8));
    clockAlone();
    EXPECT_FALSE(form.SpinEdit3->isVisible());
    // No tick follows this key: the test mode's controls have to be back at once.
    QTest::keyClick(form.Image1, Qt::Key_Return);
    EXPECT_TRUE(form.SpinEdit3->isVisible());
}

TEST_F(AccessibilityTest, TheArrowKeysMoveThePivotsOfTheCheckedBoxes)
{
    struct Case {
        bool hour, minute;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QPoint hourAt, minuteAt;
    };
    // All pivots start at (64, 64). A plain arrow moves by 1, so Right gives 65; with Shift it
    // moves by 10, so Up gives 54. CheckBox1 frees the hour hand's pivot and CheckBox2 the minute
    // hand's, both together or neither.
    const Case cases[] = {
        {true, true, Qt::Key_Right, {}, {65, 64}, {65, 64}},
        {true, true, Qt::Key_Up, Qt::ShiftModifier, {64, 54}, {64, 54}},
        {true, false, Qt::Key_Left, {}, {63, 64}, {64, 64}},
        {false, true, Qt::Key_Down, {}, {64, 64}, {64, 65}},
        {false, false, Qt::Key_Down, {}, {64, 64}, {64, 64}},
    };
    form.Image1->setFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hour << c.minute << " " << c.key);
        // The pivots are reset for each case, or the moves of one case would carry into the next.
        form.settings.HX = form.settings.HY = form.settings.MX = form.settings.MY = 64;
        form.CheckBox1->setChecked(c.hour);
        form.CheckBox2->setChecked(c.minute);
        QTest::keyClick(form.Image1, c.key, c.modifiers);
        EXPECT_EQ(QPoint(form.settings.HX, form.settings.HY), c.hourAt);
        EXPECT_EQ(QPoint(form.settings.MX, form.settings.MY), c.minuteAt);
    }
    // As far as a click reaches: the picture's edge, and no further.
    form.CheckBox1->setChecked(true);
    // From 2 a step of 10 to the left would give -8, and the pivot has to stop at 0. Below, height
    // - 3 plus 10 has to stop at the last row, height - 1.
    form.settings.HX = 2;
    QTest::keyClick(form.Image1, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(form.settings.HX, 0);
    form.settings.HY = static_cast<int16_t>(form.Image1->height() - 3);
    QTest::keyClick(form.Image1, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(form.settings.HY, form.Image1->height() - 1);
    // A screen reader hears where they are.
    EXPECT_TRUE(form.Image1->accessibleDescription().contains(
        QStringLiteral("短針中心 (0, %1)").arg(form.Image1->height() - 1)))
        << form.Image1->accessibleDescription().toStdString();
    // The clock alone places no pivot, by the keys as by the mouse.
    clockAlone();
    // CheckBox1 is still checked and there is room to the right, so it is the arrangement that
    // keeps HX at 0.
    QTest::keyClick(form.Image1, Qt::Key_Right);
    EXPECT_EQ(form.settings.HX, 0);
}

TEST_F(AccessibilityTest, F10OpensTheMenuWithItsFirstItemAndTheFocusShows)
{
    for (const bool alone : {false, true}) {
        SCOPED_TRACE(alone);
        if (alone)
            clockAlone();
        QTest::keyClick(&form, Qt::Key_F10);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.Func->isVisible(); }));
        EXPECT_EQ(form.Func->activeAction(), form.Normal);
        // A menu left open would satisfy the next wait at once, and the second pass would test
        // nothing.
        form.Func->close();
    }
    // The loop ended with the clock alone, so Alt+H is tried in that arrangement.
    QTest::keyClick(&form, Qt::Key_H, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Help->isVisible(); }));
    EXPECT_EQ(form.Help->activeAction(), form.Cont);
    form.Help->close();
}

// Alt chooses 設定 without opening it: the item shows in the palette's
// highlight, as it does with its menu open.
TEST(MenuBarFocusTest, AltShowsTheChosenMenu)
{
    // The style is kept by name because setStyle() takes ownership and deletes the style it
    // replaces, so a pointer to it would dangle.
    const QString before = QApplication::style()->name();
    QApplication::setStyle(new IconStyle);
    {
        // The inner block ends the window's life before the old style is put back.
        test::FakeEnvironment fake;
        TForm1 form{fake.environment};
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        QMenuBar* bar = form.menuBar();
        const QRect item = bar->actionGeometry(form.Func->menuAction());
        // One pixel of exactly the highlight colour inside the item is enough. Both sides get a
        // full alpha, so the comparison rests on red, green and blue.
        const auto highlighted = [&] {
            const QImage shot = bar->grab().toImage();
            const QRgb highlight = bar->palette().color(QPalette::Highlight).rgb();
            for (int y = item.top(); y <= item.bottom(); ++y)
                for (int x = item.left(); x <= item.right(); ++x)
                    if ((shot.pixel(x, y) | 0xFF000000) == (highlight | 0xFF000000))
                        return true;
            return false;
        };
        // Checked before the key as well, to show that the colour is not part of the item's normal
        // look.
        EXPECT_FALSE(highlighted());
        QTest::keyClick(&form, Qt::Key_Alt);
        ASSERT_TRUE(bar->hasFocus());
        ASSERT_EQ(bar->activeAction(), form.Func->menuAction());
        EXPECT_FALSE(form.Func->isVisible());
        EXPECT_TRUE(highlighted());
    }
    QApplication::setStyle(before);
}

TEST_F(AccessibilityTest, TheFocusComesBackAfterTheSchedulePageFromTheClockAlone)
{
    clockAlone();
    form.SpecialClick();
    EXPECT_EQ(QApplication::focusWidget(), form.Button6);
    // The picture stays outside the page's keyboard.
    EXPECT_EQ(form.Image1->focusPolicy(), Qt::NoFocus);
    // Button7 is worked by the keyboard, and leaving the page has to restore both the dialog
    // border and the picture's focus, which the page had taken away.
    QTest::keyClick(form.Button7, Qt::Key_Space);
    EXPECT_EQ(form.borderStyle(), BorderStyle::Dialog);
    EXPECT_EQ(QApplication::focusWidget(), form.Image1);
}

// The contrast of two colours as WCAG measures it.
double Contrast(QRgb a, QRgb b)
{
    const auto luminance = [](QRgb c) {
        const auto channel = [](int v) {
            const double s = v / 255.0;
            // Turns a channel from its stored sRGB value into linear light, which the weighted sum
            // below needs.
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a text on a screenshot: its commonest colour is the
// ground, the colour farthest from it the ink.
double TextContrast(const QImage& shot, const QRect& area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[shot.pixel(x, y) | 0xFF000000];
    // The area must hold at least one pixel: with no colours counted there is no element to take.
    const QRgb ground = std::max_element(counts.begin(), counts.end(),
                                         [](auto& a, auto& b) { return a.second < b.second; })->first;
    // 1 is the contrast of equal colours, so an area where no text was drawn gives 1 and fails the
    // callers' limit. Blended edge pixels lie between ink and ground and do not win the maximum.
    double best = 1;
    for (const auto& [colour, n] : counts)
        best = std::max(best, Contrast(colour, ground));
    return best;
}

TEST(AboutBoxPaletteTest, UnderADarkPaletteEveryTextStaysReadable)
{
    const QPalette before = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Button, QColor(0x40, 0x40, 0x40));
    dark.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    // The palette is set for the whole application, so it is restored at the end, after the box is
    // gone.
    QApplication::setPalette(dark);
    {
        TAboutBox box;
        box.show();
        const QImage shot = box.grab().toImage();
        for (QLabel* l : {box.ProductName, box.Version, box.Comments, box.AuthorLabel}) {
            // The screenshot is of the whole box, so the label's rectangle is mapped into the
            // box's coordinates. 4.5 is the contrast WCAG asks of normal text at level AA.
            const QRect place(l->mapTo(&box, QPoint(0, 0)), l->size());
            EXPECT_GE(TextContrast(shot, place), 4.5) << l->text().toStdString();
        }
        const QRect list(box.ListBox1->viewport()->mapTo(&box, QPoint(0, 0)), box.ListBox1->viewport()->size());
        EXPECT_GE(TextContrast(shot, list), 4.5) << "the list";
        // Trims 20 pixels from the left of the button and 4 from the other sides, so that the
        // count is taken from its inside and not from its frame.
        EXPECT_GE(TextContrast(shot, box.OKButton->geometry().adjusted(20, 4, -4, -4)), 4.5) << "OK";
        EXPECT_EQ(box.ListBox1->accessibleName(), QStringLiteral("サンプルデータ一覧"));
    }
    QApplication::setPalette(before);
}

}  // namespace

// Run again with the screen set to large fonts and no scaling (CMakeLists):
// the window's pixel sizes stand, and no caption or number is cut.
TEST(LargeFontsTest, CaptionsAndNumbersShowWhole)
{
    const QString before = QApplication::style()->name();
    QApplication::setStyle(new IconStyle);
    {
        test::FakeEnvironment fake;
        TForm1 form{fake.environment};
        form.show();
        for (QCheckBox* box : {form.CheckBox1, form.CheckBox2, form.CheckBox3, form.CheckBox4}) {
            // initFrom() fills in what any widget has, such as state, rectangle and font metrics,
            // but not the caption, which is set separately. The style is then asked for the room
            // it would really give the text.
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            const QRect caption = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            // The design leaves the last glyph's blank right edge outside, as on
            // any screen: a quarter of a glyph at most.
            const int glyph = box->font().pixelSize();
            // With a font of 12 pixels the caption may be 3 pixels short. For a font set in points
            // pixelSize() is -1, and -1 / 4 is 0, so nothing is allowed.
            EXPECT_GE(caption.width(), box->fontMetrics().horizontalAdvance(box->text()) - glyph / 4)
                << box->text().toStdString() << " at " << box->logicalDpiX() << " dpi: " << caption.width();
        }
        for (SpinEdit* spin : {form.SpinEdit1, form.SpinEdit2}) {
            // 500 is the top of SpinEdit1's range, so three digits are the most the field has to
            // show.
            spin->setValue(500);
            QLineEdit* field = spin->findChild<QLineEdit*>();
            // The text margins are taken off because the field does not draw its number there;
            // what is left must hold the digits and 2 pixels more.
            const int room = field->contentsRect().width() - field->textMargins().left() - field->textMargins().right();
            EXPECT_GE(room, field->fontMetrics().horizontalAdvance(QStringLiteral("500")) + 2)
                << "at " << spin->logicalDpiX() << " dpi";
        }
    }
    QApplication::setStyle(before);
}
