// The designed main window: controls, captions, places, menu, start state.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "FakeEnvironment.h"
#include "KeyboardChain.h"
#include "app/AboutBox.h"
#include "app/window/MainWindow.h"
#include "data/BuiltinPictures.h"
#include "platform/widgets/ComboBox.h"
#include "platform/widgets/Picture.h"
#include "platform/widgets/SpinEdit.h"
#include "platform/process/Timer.h"

using namespace kuvelo;

namespace {


// QAbstractButton covers push buttons and check boxes alike. Any other control, such as an edit or
// a picture, gives a null QString, which compares equal to the empty caption in the table.
QString captionOf(QWidget* w)
{
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    return {};
}

class MainWindowTest : public ::testing::Test {
protected:
    test::FakeEnvironment fake;
    // Declared after the fake it is built on, so it is also destroyed first and its environment is
    // still there while it closes down.
    TForm1 form{fake.environment};
};

TEST_F(MainWindowTest, ControlsStandWhereTheyWereDesigned)
{
    struct Row {
        QWidget* control;
        QWidget* parent;
        const char* caption;
        // Relative to the parent, as QWidget::geometry() gives it, not to the window.
        QRect geometry;
        // Asked relative to the parent, so a control in a hidden box can still be true here.
        bool visible;
    };
    QWidget* client = form.centralWidget();
    // GroupBox5 is placed over the four other boxes: it starts at 8,8 like GroupBox4 and ends at y
    // 254, just above the pictures at 256. It is hidden at the start, while its own controls are
    // marked visible because they appear as soon as the box does.
    const std::vector<Row> rows = {
        {form.Image1, client, "", {8, 256, 177, 129}, true},
        {form.Image2, client, "", {208, 256, 128, 128}, false},
        {form.Label5, client, "時", {304, 232, 16, 16}, false},
        {form.Label6, client, "分", {384, 232, 16, 16}, false},
        {form.GroupBox1, client, "短針", {8, 64, 481, 49}, true},
        {form.Label3, form.GroupBox1, "％", {449, 24, 16, 16}, true},
        {form.Label1, form.GroupBox1, "サイズ", {336, 25, 48, 16}, true},
        {form.Edit1, form.GroupBox1, "", {8, 16, 265, 24}, true},
        {form.Button1, form.GroupBox1, "参照", {280, 16, 49, 25}, true},
        {form.SpinEdit1, form.GroupBox1, "", {392, 16, 49, 26}, true},
        {form.GroupBox2, client, "長針", {8, 120, 481, 49}, true},
        {form.Label4, form.GroupBox2, "サイズ", {336, 25, 48, 16}, true},
        {form.Label2, form.GroupBox2, "％", {449, 24, 16, 16}, true},
        {form.Edit2, form.GroupBox2, "", {8, 17, 265, 24}, true},
        {form.Button2, form.GroupBox2, "参照", {280, 16, 49, 25}, true},
        {form.SpinEdit2, form.GroupBox2, "", {392, 15, 49, 26}, true},
        {form.GroupBox3, client, "壁紙", {8, 176, 481, 49}, true},
        {form.Edit3, form.GroupBox3, "", {8, 17, 409, 24}, true},
        {form.Button3, form.GroupBox3, "参照", {424, 16, 49, 25}, true},
        {form.GroupBox4, client, "テーマ", {8, 8, 481, 49}, true},
        {form.ComboBox1, form.GroupBox4, "", {8, 16, 353, 24}, true},
        {form.Button4, form.GroupBox4, "作成", {368, 16, 49, 25}, true},
        {form.Button5, form.GroupBox4, "削除", {424, 16, 49, 25}, true},
        {form.CheckBox1, client, "短針中心", {8, 232, 89, 17}, true},
        {form.CheckBox2, client, "長針中心", {96, 232, 81, 17}, true},
        {form.CheckBox3, client, "テスト", {184, 232, 65, 17}, true},
        {form.SpinEdit3, client, "", {256, 228, 41, 26}, false},
        {form.SpinEdit4, client, "", {336, 228, 41, 26}, false},
        {form.GroupBox5, client, "スペシャル", {8, 8, 481, 247}, false},
        {form.Label7, form.GroupBox5, "通常時計開始時刻   Kuvelo開始時刻", {48, 96, 280, 16}, true},
        {form.Label8, form.GroupBox5, "時", {104, 63, 16, 16}, true},
        {form.Label9, form.GroupBox5, "分", {176, 63, 16, 16}, true},
        {form.Button6, form.GroupBox5, "設定", {368, 24, 97, 25}, true},
        {form.Button7, form.GroupBox5, "取り消し", {368, 56, 97, 25}, true},
        {form.CheckBox4, form.GroupBox5, "スペシャル設定を使う", {32, 24, 177, 25}, true},
        {form.SpinEdit5, form.GroupBox5, "", {56, 56, 41, 26}, true},
        {form.SpinEdit6, form.GroupBox5, "", {128, 56, 41, 26}, true},
        {form.Edit4, form.GroupBox5, "", {104, 120, 65, 24}, true},
        {form.Edit5, form.GroupBox5, "", {256, 120, 57, 24}, true},
        {form.Edit6, form.GroupBox5, "", {104, 160, 65, 24}, true},
        {form.Edit7, form.GroupBox5, "", {256, 160, 57, 24}, true},
        {form.Edit8, form.GroupBox5, "", {104, 200, 65, 24}, true},
        {form.Edit9, form.GroupBox5, "", {256, 200, 57, 24}, true},
        {form.Button8, form.GroupBox5, "Set", {56, 120, 33, 25}, true},
        {form.Button9, form.GroupBox5, "Set", {208, 120, 33, 25}, true},
        {form.Button10, form.GroupBox5, "Set", {208, 160, 33, 25}, true},
        {form.Button11, form.GroupBox5, "Set", {56, 160, 33, 25}, true},
        {form.Button12, form.GroupBox5, "Set", {56, 200, 33, 25}, true},
        {form.Button13, form.GroupBox5, "Set", {208, 200, 33, 25}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.caption);
        // An ASSERT, because the lines below use the pointer.
        ASSERT_NE(row.control, nullptr);
        EXPECT_EQ(row.control->parentWidget(), row.parent);
        EXPECT_EQ(captionOf(row.control), QString::fromUtf8(row.caption));
        EXPECT_EQ(row.control->geometry(), row.geometry);
        // isVisible() would be false for every control here, since the window is never shown in
        // this test. isVisibleTo asks whether the control would appear if its parent did.
        EXPECT_EQ(row.control->isVisibleTo(row.parent), row.visible);
    }
}

// The frame's lines as drawn: the top line through the caption's middle and
// every control placed in the box inside all four lines.
TEST_F(MainWindowTest, GroupBoxFramesHoldTheirControlsWithTheCaptionOnTheTopLine)
{
    form.show();
    for (QGroupBox* box : {form.GroupBox1, form.GroupBox2, form.GroupBox3, form.GroupBox4, form.GroupBox5}) {
        SCOPED_TRACE(box->title().toStdString());
        // grab() also draws a widget that is hidden, so GroupBox5 is measured like the others
        // without being switched on.
        const QImage shot = box->grab().toImage();
        // Saves the pictures for a person to look at when the variable is set. The checks do not
        // depend on it.
        if (const QString dir = qEnvironmentVariable("KUVELO_DUMP_DIR"); !dir.isEmpty())
            shot.save(dir + "/" + box->objectName() + box->title() + ".png");
        // A point 6 pixels in from the bottom right corner is taken as the plain background, so no
        // control or frame line may be placed there.
        const int background = QColor(shot.pixel(shot.width() - 6, shot.height() - 6)).lightness();
        // Lightness runs from 0 to 255. With a background of 240, a pixel counts as dark below
        // 210, which makes the test independent of the style's exact colours.
        auto dark = [&](int x, int y) { return QColor(shot.pixel(x, y)).lightness() < background - 30; };
        // A line is a row (or column) dark over most of the box's length,
        // away from the caption.
        auto rowIsLine = [&](int y) {
            // Only the right half is looked at, as the caption is on the left. For a box 481 wide,
            // x runs from 240 to 476, which is 237 pixels, and more than 236 * 9 / 10 = 212 of
            // them must be dark.
            int n = 0;
            for (int x = shot.width() / 2; x < shot.width() - 4; ++x)
                n += dark(x, y);
            return n > (shot.width() / 2 - 4) * 9 / 10;
        };
        // Only the lower half is looked at, clear of the caption. For a box 49 high, y runs from
        // 24 to 44, which is 21 pixels, and more than 20 * 9 / 10 = 18 of them must be dark.
        auto columnIsLine = [&](int x) {
            int n = 0;
            for (int y = shot.height() / 2; y < shot.height() - 4; ++y)
                n += dark(x, y);
            return n > (shot.height() / 2 - 4) * 9 / 10;
        };
        // -1 stands for not found. The first and last hits are kept, so a line several pixels
        // thick counts from its outer edge. If only one line is drawn, both ends get nearly the
        // same value and the containment check at the end fails.
        int top = -1, bottom = -1, left = -1, right = -1;
        for (int y = 0; y < shot.height(); ++y)
            if (rowIsLine(y)) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        for (int x = 0; x < shot.width(); ++x)
            if (columnIsLine(x)) {
                if (left < 0)
                    left = x;
                right = x;
            }
        // Checking top and left is enough, as bottom and right are set whenever these are.
        ASSERT_GE(top, 0) << "no top line";
        ASSERT_GE(left, 0) << "no left line";

        // The caption is searched only above the highest control, so that the text and borders of
        // the controls are not taken for it.
        int firstControl = shot.height();
        for (QWidget* control : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            firstControl = std::min(firstControl, control->y());
        // The start values are the wrong way round on purpose: the first dark pixel replaces both,
        // and a bottom still at -1 means that none was found.
        int captionTop = shot.height(), captionBottom = -1;
        // The search begins two pixels right of the left line and skips the rows of the frame's
        // own line; otherwise the line itself would be measured as part of the caption.
        for (int y = 0; y < firstControl; ++y)
            for (int x = left + 2; x < shot.width() / 2; ++x)
                if (dark(x, y) && !rowIsLine(y)) {
                    captionTop = std::min(captionTop, y);
                    captionBottom = std::max(captionBottom, y);
                }
        ASSERT_GE(captionBottom, 0) << "no caption";
        // If the caption runs from row 2 to row 15, its middle is (2 + 15) / 2 = 8, and a line
        // anywhere from row 5 to row 11 passes.
        EXPECT_NEAR(top, (captionTop + captionBottom) / 2, 3) << "caption " << captionTop << ".." << captionBottom;

        for (QWidget* control : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            const QRect r = control->geometry();
            // QRect::right() and bottom() name the last pixel inside, so Edit1 at 8,16 with 265 x
            // 24 ends at 272,39. The geometry is in widget units and the lines are in picture
            // pixels, so the comparison needs a device pixel ratio of 1.
            EXPECT_TRUE(r.top() > top && r.left() > left && r.right() < right && r.bottom() < bottom)
                << control->metaObject()->className() << " at " << r.left() << "," << r.top() << " "
                << r.width() << "x" << r.height() << " against the frame " << left << "," << top << " to "
                << right << "," << bottom;
        }
    }
}

TEST_F(MainWindowTest, SettingsOfTheControlsAreAsDesigned)
{
    for (QLineEdit* e : {form.Edit1, form.Edit2, form.Edit3, form.Edit4, form.Edit5, form.Edit6, form.Edit7,
                         form.Edit8, form.Edit9})
        EXPECT_TRUE(e->isReadOnly());

    struct Spin {
        SpinEdit* spin;
        int minimum, maximum, value;
    };
    // The ranges reach one step past the clock's values: -1 and 60 around the minutes 0 to 59, 0
    // and 13 around the hours 1 to 12, and -1 and 24 around the hours 0 to 23. Narrowing a range
    // to the plain values fails here.
    for (const Spin& s : {Spin{form.SpinEdit1, 10, 500, 100}, Spin{form.SpinEdit2, 10, 500, 100},
                          Spin{form.SpinEdit3, 0, 13, 12}, Spin{form.SpinEdit4, -1, 60, 0},
                          Spin{form.SpinEdit5, -1, 24, 0}, Spin{form.SpinEdit6, -1, 60, 0}}) {
        EXPECT_EQ(s.spin->minimum(), s.minimum);
        EXPECT_EQ(s.spin->maximum(), s.maximum);
        EXPECT_EQ(s.spin->value(), s.value);
    }
    EXPECT_TRUE(form.CheckBox1->isChecked());
    EXPECT_TRUE(form.CheckBox2->isChecked());
    EXPECT_FALSE(form.CheckBox3->isChecked());
    EXPECT_FALSE(form.CheckBox4->isChecked());
    EXPECT_EQ(form.Image1->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(form.Image2->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(form.Timer1->interval(), 1000);
    EXPECT_EQ(form.windowTitle(), "Kuvelo");
    // pixelSize() is -1 for a font set in points, so this also proves that the size was given in
    // pixels.
    EXPECT_EQ(form.font().pixelSize(), 16);
    // family() returns the name that was asked for, so the check holds even on a machine without
    // that font.
    EXPECT_EQ(form.font().family(), QString::fromUtf8("ＭＳ ゴシック"));
    EXPECT_EQ(form.clientSize(), QSize(501, 392));
    EXPECT_EQ(form.borderStyle(), BorderStyle::Sizeable);
    EXPECT_EQ(form.formStyle(), FormStyle::Normal);
    // The border can be dragged to resize the window, yet there is no maximize button; these are
    // separate settings and each is checked.
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST_F(MainWindowTest, MenuHoldsItsItemsInOrderWithoutShortcuts)
{
    const auto menus = form.menuBar()->actions();
    // An ASSERT, because the next lines index both menus.
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), "設定");
    EXPECT_EQ(menus[1]->text(), "ヘルプ");
    QStringList func, help;
    for (QAction* a : form.Func->actions()) {
        func << a->text();
        EXPECT_TRUE(a->shortcut().isEmpty());
    }
    for (QAction* a : form.Help->actions())
        help << a->text();
    // Compared as whole lists, so an item that is added, dropped or moved fails the test.
    EXPECT_EQ(func, (QStringList{"通常時計", "Kuvelo", "スペシャル", "なめらかな針", "壁紙に重ねる", "ログイン時に起動", "終了"}));
    EXPECT_TRUE(form.Smooth->isCheckable());
    EXPECT_TRUE(form.OverWallpaperItem->isCheckable());
    EXPECT_TRUE(form.StartAtLogin->isCheckable());
    EXPECT_EQ(help, (QStringList{"目次", "バージョン情報"}));
}

TEST_F(MainWindowTest, TabWalksTheDesignedOrderAndComesRound)
{
    form.show();
    form.activateWindow();
    // Keyboard focus works only in the active window, so the test has to wait until the window
    // system has activated it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Sets the starting point, so the result does not depend on which control gets the focus
    // first.
    form.Edit1->setFocus();
    // Fifteen controls and then Edit1 again, which shows that the chain closes. The theme box at
    // the top of the window comes after the wallpaper box. Controls hidden at the start, such as
    // SpinEdit3, have no place in the chain.
    const std::vector<QWidget*> expected = {
        form.Edit1, form.Button1, form.SpinEdit1, form.Edit2, form.Button2, form.SpinEdit2,
        form.Edit3, form.Button3, form.ComboBox1, form.Button4, form.Button5, form.CheckBox1,
        form.CheckBox2, form.CheckBox3, form.Image1, form.Edit1};
    EXPECT_EQ(test::TabChain(form, expected.size()), expected);
}

TEST_F(MainWindowTest, EnterPressesTheFocusedButtonAsSpaceDoes)
{
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        // A new spy for each key starts its count at zero.
        QSignalSpy clicks(form.Button4, &QPushButton::clicked);
        form.Button4->setFocus();
        // Qt names the key of the main block Key_Return and that of the number pad Key_Enter, so
        // the latter is sent with the keypad modifier as a real keyboard would.
        QTest::keyClick(form.Button4, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // keyClick sends a press and a release; exactly one click shows that the button does not
        // react to both.
        EXPECT_EQ(clicks.count(), 1) << key;
    }
    // Every button of the window is one that Enter presses.
    for (QPushButton* b : form.findChildren<QPushButton*>()) {
        QSignalSpy clicks(b, &QPushButton::clicked);
        // findChildren also finds the buttons in the hidden GroupBox5. The key is sent straight to
        // each button, so none of them needs the focus. Each click runs the button's real handler
        // as well.
        QTest::keyClick(b, Qt::Key_Return);
        EXPECT_EQ(clicks.count(), 1) << b->text().toStdString();
    }
}

TEST_F(MainWindowTest, TheDropDownMenusUseTheWindowsFont)
{
    // A menu opens as a window of its own, and Qt does not hand a parent's font down to windows by
    // default, so the font has to be set on each menu.
    for (QMenu* menu : {form.Func, form.Help}) {
        EXPECT_EQ(menu->font().family(), form.font().family()) << menu->title().toStdString();
        EXPECT_EQ(menu->font().pixelSize(), form.font().pixelSize()) << menu->title().toStdString();
    }
}

TEST_F(MainWindowTest, EveryWindowCarriesTheOneIconAtEverySize)
{
    // The about box has the form as its parent, while the plain QWidget below has none. That one
    // can get the icon only from the application, so setting it on the form alone would not pass.
    TAboutBox about(&form);
    QWidget box;  // a window of its own, as each box is
    for (QWidget* window : {static_cast<QWidget*>(&form), static_cast<QWidget*>(&about), &box})
        for (const int size : {32, 48, 128})
            EXPECT_EQ(window->windowIcon().pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                      ProgramIconImage(size).convertToFormat(QImage::Format_ARGB32_Premultiplied))
                << window->metaObject()->className() << " " << size;
}

TEST_F(MainWindowTest, CreationLoadsTheBuiltInFiguresAndAsksForALayout)
{
    // Construction only leaves the request for a layout standing; no tick has run yet in this
    // test.
    EXPECT_TRUE(form.LayoutPending);
    EXPECT_FALSE(form.ThemeClickPending);
    // Compares the first seven numbers of each figure. The two differ only in the fourth, 43
    // against 53, so hour and minute figures that were swapped would fail. Both figures need at
    // least seven entries for the iterators to be valid.
    const std::vector<int8_t> hour(form.HourFigure.begin(), form.HourFigure.begin() + 7);
    const std::vector<int8_t> minute(form.MinuteFigure.begin(), form.MinuteFigure.begin() + 7);
    EXPECT_EQ(hour, (std::vector<int8_t>{66, 0, 0, 43, 0, 127, 0}));
    EXPECT_EQ(minute, (std::vector<int8_t>{66, 0, 0, 53, 0, 127, 0}));
    // The picture is loaded although Image2 is hidden at the start.
    EXPECT_EQ(form.Image2->bitmap().size(), QSize(128, 128));
}

}  // namespace
