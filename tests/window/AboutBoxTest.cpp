// The About box: its controls as designed, how it is shown from the menu and
// closed, where it comes back, and that the window waits while it is open.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

#include "FakeEnvironment.h"
#include "MachineDeadline.h"
#include "app/AboutBox.h"
#include "app/window/MainWindow.h"
#include "data/BuiltinPictures.h"
#include "platform/process/Timer.h"

using namespace kuvelo;

namespace {

// A result no way of closing gives, so a box that failed to close is told
// apart from one that closed.
constexpr int kForcedClose = 99;

// Gives each test a shown main window and an About box that is attached to it but still hidden.
// Most tests open the box through VerClick, which returns only when the box has closed, so
// whatever must happen meanwhile is queued beforehand.
class AboutBoxTest : public ::testing::Test {
protected:
    AboutBoxTest()
    {
        form.AboutBox = &box;
        form.show();
        form.move(10, 10);
    }

    // Runs inside the box while VerClick waits for it, then VerClick returns.
    // A box that does not close is closed after a while, so the test fails
    // instead of hanging.
    void verClickWhileOpen(const std::function<void()>& inside)
    {
        // The zero timer fires once VerClick has started the box's event loop. Capturing by
        // reference works because this function does not return before VerClick does. A failed
        // ASSERT leaves only the lambda, and the guard then has to end the box.
        QTimer::singleShot(0, &box, [&] {
            ASSERT_TRUE(box.isVisible());
            inside();
        });
        // The guard lives on the stack, so it is gone when the box has closed and cannot end a
        // later showing.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &box, [this] { box.done(kForcedClose); });
        guard.start(3000);
        form.VerClick();
    }

    // The centre of a control in the main window's coordinates, as needed for a click sent to the
    // window instead of the control.
    QPoint centreOf(QWidget* w) { return w->mapTo(&form, w->rect().center()); }

    // The order of these members matters: the form uses the environment, and the box has the form
    // as its parent. Destruction runs in reverse, so the box leaves its parent before the form
    // would delete its remaining children.
    test::FakeEnvironment fake;
    TForm1 form{fake.environment};
    TAboutBox box{&form};
};

// Green must be over 80 and lead both red and blue by more than 40, so greys, black and white do
// not count: (0, 128, 0) passes, (200, 200, 200) does not.
bool isGreen(QRgb c)
{
    return qGreen(c) > 80 && qGreen(c) > qRed(c) + 40 && qGreen(c) > qBlue(c) + 40;
}

TEST_F(AboutBoxTest, ControlsStandWhereTheyWereDesigned)
{
    struct Row {
        QWidget* control;
        QWidget* parent;
        const char* text;
        // Relative to the parent, so the controls on Panel1 are offset by its (10, 11): the icon
        // at (11, 11) stands at (21, 22) in the box.
        QRect geometry;
    };
    const std::vector<Row> rows = {
        {box.Panel1, &box, "", {10, 11, 358, 182}},
        {box.ProgramIcon, box.Panel1, "", {11, 11, 160, 160}},
        {box.ProductName, box.Panel1, "Kuvelo", {194, 14, 64, 16}},
        {box.Version, box.Panel1, "Ver 1.00", {282, 12, 64, 16}},
        {box.Comments, box.Panel1, "1997.1", {235, 40, 48, 16}},
        {box.AuthorLabel, box.Panel1, "Kuvelo開発者", {211, 63, 104, 16}},
        {box.ListBox1, box.Panel1, "", {184, 90, 161, 80}},
        {box.OKButton, &box, "OK", {144, 200, 81, 25}},
    };
    for (const Row& row : rows) {
        // The x values all differ, so x alone tells which row failed.
        SCOPED_TRACE(row.geometry.x());
        ASSERT_NE(row.control, nullptr);
        EXPECT_EQ(row.control->parentWidget(), row.parent);
        EXPECT_EQ(row.control->geometry(), row.geometry);
        // Only labels with a caption are compared here. ProgramIcon is left out as it shows a
        // picture, and the button's caption is checked after the loop.
        if (auto* l = qobject_cast<QLabel*>(row.control); l && l != box.ProgramIcon) {
            EXPECT_EQ(l->text(), QString::fromUtf8(row.text));
        }
    }
    EXPECT_EQ(box.OKButton->text(), "OK");

    EXPECT_EQ(box.windowTitle(), "バージョン情報");
    EXPECT_EQ(box.size(), QSize(382, 231));
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    const Qt::WindowFlags flags = box.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(box.OKButton->isDefault());
}

// Their colours are the palette's (AccessibilityTest reads them under a dark one).
TEST_F(AboutBoxTest, TextsUseTheDesignedFonts)
{
    for (QLabel* l : {box.ProductName, box.Version, box.Comments, box.AuthorLabel}) {
        SCOPED_TRACE(l->text().toStdString());
        EXPECT_EQ(l->font().family(), QString::fromUtf8("ＭＳ ゴシック"));
        EXPECT_EQ(l->font().pixelSize(), 16);
        // Nothing of the 16 pixels goes to margins.
        EXPECT_EQ(l->contentsRect(), l->rect());
        EXPECT_EQ(l->indent(), 0);
    }
    EXPECT_TRUE(box.Comments->wordWrap());
    EXPECT_EQ(box.ListBox1->font().family(), QString::fromUtf8("ＭＳ ゴシック"));
    EXPECT_EQ(box.ListBox1->font().pixelSize(), 13);
}

TEST_F(AboutBoxTest, ListHoldsTheNineLinesInOrderWithRowsThirteenPixelsHigh)
{
    const char* const expected[] = {"サンプルデータ一覧", "①うさぎ", "②カンフー", "③スタンダード", "④ミニ",
                                    "⑤牛",               "⑥雪",     "⑦男女",     "⑧猫"};
    ASSERT_EQ(box.ListBox1->count(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(box.ListBox1->item(i)->text(), QString::fromUtf8(expected[i])) << i;
    EXPECT_FALSE(box.ListBox1->isSortingEnabled());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(box.ListBox1->sizeHintForRow(i), 13) << i;
}

// The rows are a pixel shorter than the font's line: every glyph of a line
// must still show whole, which the same text drawn with room to spare shows.
TEST_F(AboutBoxTest, ListRowsShowTheirGlyphsWhole)
{
    box.show();
    const QImage shot = box.ListBox1->viewport()->grab().toImage();
    const QFontMetrics metrics(box.ListBox1->font());
    // Height from the topmost to the lowest dark pixel row inside the area. Without any dark pixel
    // the start values give minus the area's height, so a blank list row of 13 yields -13 and
    // cannot pass for text.
    auto inkRows = [](const QImage& image, QRect area) {
        int top = area.bottom() + 1, bottom = area.top() - 1;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (QColor(image.pixel(x, y)).lightness() < 160) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return bottom - top + 1;
    };
    // Both rows are in view without scrolling: row 3 ends 52 pixels down in a list 80 high.
    for (const int row : {0, 3}) {
        const QString text = box.ListBox1->item(row)->text();
        // Four pixels are left free on every side, so no glyph is cut in the reference picture.
        QImage alone(metrics.horizontalAdvance(text) + 8, metrics.height() + 8, QImage::Format_RGB32);
        alone.fill(Qt::white);
        QPainter painter(&alone);
        painter.setFont(box.ListBox1->font());
        painter.setPen(Qt::black);
        painter.drawText(QPoint(4, 4 + metrics.ascent()), text);
        painter.end();
        const QRect rowRect = box.ListBox1->visualItemRect(box.ListBox1->item(row));
        // The row is clipped to the grabbed viewport, so no pixel outside the image is read. Ink
        // taller than 13 rows could not fit, hence the cap on the expected height.
        EXPECT_EQ(inkRows(shot, rowRect.intersected(shot.rect())), std::min(inkRows(alone, alone.rect()), 13))
            << text.toStdString();
    }
}

TEST_F(AboutBoxTest, LooksAsDesigned)
{
    box.show();
    const QImage shot = box.grab().toImage();
    if (const QString dir = qEnvironmentVariable("KUVELO_DUMP_DIR"); !dir.isEmpty())
        shot.save(dir + "/AboutBox.png");

    // The picture, stretched to its control.
    const QImage picture = AboutPicture().convertToFormat(QImage::Format_RGB32);
    // QImage equality needs the same format and size as well as the same pixels, hence both
    // conversions to RGB32.
    const QImage shown = box.ProgramIcon->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(160, 160));
    EXPECT_EQ(shown, picture);

    // A lowered outer edge around a raised inner one.
    const QImage panel = box.Panel1->grab().toImage();
    const int r = panel.width() - 1, b = panel.height() - 1;
    auto lightness = [&](int x, int y) { return QColor(panel.pixel(x, y)).lightness(); };
    // A lowered edge is dark at the top and left and light at the bottom and right; a raised one
    // is the reverse. So the outermost pixel must be darker than its inner neighbour on one side
    // and lighter on the other.
    EXPECT_LT(lightness(0, 0), lightness(1, 1));
    EXPECT_LT(lightness(0, b / 2), lightness(1, b / 2));
    EXPECT_GT(lightness(r, b), lightness(r - 1, b - 1));
    EXPECT_GT(lightness(r / 2, b), lightness(r / 2, b - 1));

    // The glyph stands 2 pixels from the left edge, the caption beside it.
    const QImage button = box.OKButton->grab().toImage();
    // Starting from these impossible values, a button without any green fails: firstGreen stays at
    // the width, 81, which is over 5.
    int firstGreen = button.width(), lastGreen = -1;
    for (int y = 0; y < button.height(); ++y)
        for (int x = 0; x < button.width(); ++x)
            if (isGreen(button.pixel(x, y))) {
                firstGreen = std::min(firstGreen, x);
                lastGreen = std::max(lastGreen, x);
            }
    EXPECT_GE(firstGreen, 2);
    EXPECT_LE(firstGreen, 5);
    EXPECT_LE(lastGreen, 2 + 16);
    int firstInk = button.width(), lastInk = -1;
    // The scan leaves out the button's borders and the glyph's columns, so only caption pixels can
    // count as ink.
    for (int y = 6; y < 19; ++y)
        for (int x = 2 + 16 + 1; x < button.width() - 3; ++x)
            if (QColor(button.pixel(x, y)).lightness() < 90) {
                firstInk = std::min(firstInk, x);
                lastInk = std::max(lastInk, x);
            }
    ASSERT_GE(lastInk, firstInk) << "no caption drawn";
    const int captionCentre = (firstInk + lastInk) / 2;
    // The caption is centred in the space right of the glyph: (18 + 81) / 2 is 49, so 46 to 52 is
    // accepted.
    EXPECT_NEAR(captionCentre, (2 + 16 + button.width()) / 2, 3);
}

TEST_F(AboutBoxTest, VerClickShowsItModallyAndEveryWayOfClosingEndsIt)
{
    struct Way {
        const char* name;
        std::function<void(TAboutBox&)> close;
        int result;
    };
    // The same box is reopened for every way. The second one moves the focus into the list, so the
    // third also shows that each opening puts the focus back on the OK button.
    const std::vector<Way> ways = {
        {"Enter on the OK button", [](TAboutBox& b) { QTest::keyClick(b.OKButton, Qt::Key_Return); },
         QDialog::Accepted},
        {"Enter in the list presses the default button",
         [](TAboutBox& b) {
             b.ListBox1->setFocus();
             b.ListBox1->setCurrentRow(3);
             QTest::keyClick(b.ListBox1, Qt::Key_Return);
         },
         QDialog::Accepted},
        {"OK button", [](TAboutBox& b) { QTest::mouseClick(b.OKButton, Qt::LeftButton); }, QDialog::Accepted},
        {"Esc", [](TAboutBox& b) { QTest::keyClick(b.OKButton, Qt::Key_Escape); }, QDialog::Rejected},
        {"close command", [](TAboutBox& b) { b.close(); }, QDialog::Rejected},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        QWidget* modal = nullptr;
        QWidget* focus = nullptr;
        // Modal widget and focus are noted before closing, since the modal state ends with the
        // box.
        verClickWhileOpen([&] {
            modal = QApplication::activeModalWidget();
            focus = box.focusWidget();
            way.close(box);
        });
        EXPECT_EQ(modal, &box);
        EXPECT_EQ(focus, box.OKButton);
        EXPECT_FALSE(box.isVisible());
        EXPECT_EQ(box.result(), way.result);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // Still nine, so reopening the box does not add the lines again.
        EXPECT_EQ(box.ListBox1->count(), 9);
    }
}

// A window manager may offer to minimise any window; with no taskbar the box
// would be out of reach, and the window with it while the box is modal.
TEST_F(AboutBoxTest, AMinimisedBoxComesBackWhenTheWindowIsRestored)
{
    EXPECT_EQ(box.windowType(), Qt::Dialog);
    EXPECT_EQ(box.parentWidget(), &form);
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    bool restored = false;
    verClickWhileOpen([&] {
        box.showMinimized();
        form.showMinimized();
        form.showNormal();
        // Read before accept(), which hides the box and would make it false.
        restored = !box.isMinimized() && box.isVisible();
        box.accept();
    });
    EXPECT_TRUE(restored);
}

TEST_F(AboutBoxTest, MainWindowTakesNoInputWhileItIsOpen)
{
    const QPoint onCheckBox = centreOf(form.CheckBox1);
    ASSERT_TRUE(form.CheckBox1->isChecked());
    verClickWhileOpen([&] {
        // Sent to the native window, not to the check box, so that the click takes the route on
        // which Qt blocks input for a modal dialog. A click given straight to the widget could get
        // past that.
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, onCheckBox);
        EXPECT_TRUE(form.CheckBox1->isChecked()) << "the click reached the blocked window";
        box.accept();
    });
    // The same click counts once the box has closed.
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, onCheckBox);
    EXPECT_FALSE(form.CheckBox1->isChecked());
}

TEST_F(AboutBoxTest, ClockTicksWhileItIsOpen)
{
    bool ticked = false;
    form.Timer1->setEnabled(true);
    verClickWhileOpen([&] {
        // Waiting here keeps events running inside the open box, so the main window's timer can
        // fire while VerClick has not yet returned.
        form.RedrawRequest();
        // The tick sets the next full minute in place of the redraw interval.
        ticked = QTest::qWaitFor([&] { return form.Timer1->interval() != kRedrawInterval; },
                                  test::MachineDeadlineMs(2000));
        box.accept();
    });
    EXPECT_TRUE(ticked);
}

TEST_F(AboutBoxTest, FirstShownCentredOnTheScreenThenWhereItWasLeft)
{
    const QRect screen = form.screen()->availableGeometry();
    QPoint firstCentre, left;
    verClickWhileOpen([&] {
        firstCentre = box.frameGeometry().center();
        // As the window manager moves it when the user drags the title bar.
        const QPoint before = box.geometry().topLeft();
        // The move may take effect later and the window manager may adjust it, so the test waits
        // for a change and remembers the position reached, not the one asked for.
        box.windowHandle()->setPosition(screen.topLeft() + QPoint(37, 53));
        (void)QTest::qWaitFor([&] { return box.geometry().topLeft() != before; },
                               test::MachineDeadlineMs(2000));
        left = box.geometry().topLeft();
        box.accept();
    });
    // Within the frame, which is not known before the first showing.
    EXPECT_LE((firstCentre - screen.center()).manhattanLength(), 4);
    ASSERT_GT((left - firstCentre).manhattanLength(), 100) << "the box was not moved";

    // Shown again, then again left alone.
    for (int showing = 2; showing <= 3; ++showing) {
        SCOPED_TRACE(showing);
        bool there = false;
        verClickWhileOpen([&] {
            there = QTest::qWaitFor([&] { return box.geometry().topLeft() == left; },
                                     test::MachineDeadlineMs(1000));
            box.reject();
        });
        EXPECT_TRUE(there) << "shown at " << box.geometry().x() << "," << box.geometry().y();
    }
}

TEST_F(AboutBoxTest, VerClickWithoutAnAboutBoxDoesNothing)
{
    form.AboutBox = nullptr;
    // Called directly, because no box opens and so no event loop would run the queued steps of
    // verClickWhileOpen.
    form.VerClick();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
