// The theme editing controls: choosing files, typing sizes, placing pivots.
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QDir>
#include <QImage>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeEnvironment.h"
#include "TestFiles.h"
#include "app/window/MainWindow.h"
#include "platform/BitmapFile.h"
#include "platform/widgets/Picture.h"
#include "platform/widgets/SpinEdit.h"
#include "platform/process/Timer.h"

using namespace kuvelo;

namespace {

// Set before an action, it tells afterwards whether a redraw was asked for: still 60000 means no,
// kRedrawInterval means yes. It has to stay within uint16_t, which ends at 65535.
constexpr uint16_t kQuiet = 60000;  // an interval no handler here sets

// Puts both pivots into one string, so that one comparison covers four numbers and a failure
// prints them together. The pair that CheckBox2 moves comes first and CheckBox1's second, as in
// "30,40 50,60".
std::string pivots(const TForm1& f)
{
    return std::to_string(f.settings.MX) + "," + std::to_string(f.settings.MY) + " " + std::to_string(f.settings.HX) + ","
           + std::to_string(f.settings.HY);
}

// The window is shown, has drawn once and then has its interval set to kQuiet, so a test can act
// on a control and read from the interval whether the handler wanted a redraw.
class EditingTest : public ::testing::Test {
protected:
    test::FakeEnvironment fake;
    std::string dir = fake.programDir();
    // Declared after fake, whose environment it uses, and therefore destroyed before it. It is
    // built before the constructor body runs, so the hand files do not exist yet when it starts.
    TForm1 form{fake.environment};

    EditingTest()
    {
        // The two files differ in their fourth number alone, 20 against 10. It arrives at index 3
        // of the loaded figure and so tells which file was read.
        test::WriteFile(dir + "long.hnd", "66,0,0,20,0,127\r\n");
        test::WriteFile(dir + "short.hnd", "66,0,0,10,0,127\r\n");
        form.show();
        // The tests that type need keyboard focus, which a window gets only when it is active.
        form.activateWindow();
        form.Timer1Timer();
        // Must follow the tick, because a tick sets the interval itself.
        form.Timer1->setInterval(kQuiet);
    }

    // The mask drops the alpha byte, so an opaque black pixel, 0xFF000000, counts as black.
    bool isBlack(int x, int y) const { return (form.Image1->bitmap().image().pixel(x, y) & 0xFFFFFF) == 0; }
};

TEST_F(EditingTest, BothHandButtonsShareOneDialogThatOpensOnTheFileChosenLast)
{
    // The answers are used up in order, one for each dialog. std::nullopt is a cancel.
    fake.dialogs.fileAnswers = {dir + "long.hnd", dir + "short.hnd", std::nullopt};
    form.Button1->click();
    EXPECT_EQ(form.Edit1->text().toStdString(), dir + "long.hnd");
    EXPECT_EQ(form.settings.HourHandFile, dir + "long.hnd");
    EXPECT_EQ(form.HourFigure[3], 20);
    EXPECT_EQ(form.Timer1->interval(), kRedrawInterval);

    form.Button2->click();
    EXPECT_EQ(form.settings.MinuteHandFile, dir + "short.hnd");
    EXPECT_EQ(form.Edit2->text().toStdString(), dir + "short.hnd");
    EXPECT_EQ(form.MinuteFigure[3], 10);

    form.Button1->click();  // cancelled
    // What follows the bar is the file the dialog opens on. Button2 starts from the file picked
    // with Button1, and Button1 then starts from Button2's, so the last choice is shared between
    // them.
    EXPECT_EQ(fake.dialogs.shown, (std::vector<std::string>{"open 時計の針 (*.hnd)|",
                                                            "open 時計の針 (*.hnd)|" + dir + "long.hnd",
                                                            "open 時計の針 (*.hnd)|" + dir + "short.hnd"}));
    EXPECT_EQ(form.settings.HourHandFile, dir + "long.hnd") << "a cancel keeps the file";
}

TEST_F(EditingTest, ACancelledDialogChangesNothingAndAsksForNoRedraw)
{
    // No answers are queued, so each of the three dialogs ends as a cancel. The interval is still
    // kQuiet from the fixture.
    for (QPushButton* button : {form.Button1, form.Button2, form.Button3}) {
        button->click();
        EXPECT_EQ(form.Timer1->interval(), kQuiet) << button->parentWidget()->objectName().toStdString();
    }
    EXPECT_EQ(fake.dialogs.shown.size(), 3u);
    EXPECT_EQ(fake.dialogs.shown.back(), "open 壁紙 (*.bmp);;画像 (*.bmp *.png *.jpg *.jpeg *.gif *.webp *.tif *.tiff)|");
    EXPECT_EQ(form.Edit1->text(), "");
    EXPECT_EQ(form.Edit3->text(), "");
    EXPECT_TRUE(form.settings.HourHandFile.empty());
    EXPECT_TRUE(form.settings.PictureFile.empty());
    // The size of the built-in picture, which stays in place when no other is chosen.
    EXPECT_EQ(form.Image2->bitmap().size(), QSize(128, 128));
}

TEST_F(EditingTest, APickThatDoesNotLoadKeepsThePathAndTheFigureOrPictureBeforeIt)
{
    test::WriteFile(dir + "good.hnd", "66,0,0,10,10,127");
    test::PutPicture(dir + "good.bmp", 200, 100);
    // Good files come first, so that a failed pick has something to lose. Both hands use the same
    // file.
    fake.dialogs.fileAnswers = {dir + "good.hnd", dir + "good.hnd", dir + "good.bmp"};
    form.Button1->click();
    form.Button2->click();
    form.Button3->click();
    // Copies, not references, so they keep the figures as they were before the failed picks.
    const HandFigure hour = form.HourFigure, minute = form.MinuteFigure;
    const QSize window = form.clientSize();

    // 66 is a valid number and x is not, so reading breaks off in the middle. Comparing whole
    // figures would reveal one that had been overwritten in part.
    test::WriteFile(dir + "broken.hnd", "66,x,127");  // fails after the first byte
    test::WriteFile(dir + "broken.bmp", "not a bitmap");
    struct Row {
        QPushButton* button;
        std::string file;
        std::string error;
    };
    // The rows fail at different points: a missing file, a bad number, a file that is no bitmap, a
    // picture cut short and one whose size is refused.
    for (const Row& row : {Row{form.Button1, dir + "gone.hnd", "ファイル " + dir + "gone.hnd は開けません"},
                           Row{form.Button1, dir + "broken.hnd", "'x' は整数ではありません"},
                           Row{form.Button2, dir + "broken.hnd", "'x' は整数ではありません"},
                           Row{form.Button3, dir + "broken.bmp", "ビットマップイメージが不正です"},
                           Row{form.Button3, KUVELO_TEST_DATA "/pictures/truncated.png", "ビットマップイメージが不正です"},
                           Row{form.Button3, KUVELO_TEST_DATA "/pictures/huge.png",
                               "ビットマップイメージが大きすぎます (100000 × 100000)"}}) {
        // Cleared for each row, so that errors() returns this row's message alone.
        fake.dialogs.shown.clear();
        fake.dialogs.fileAnswers = {row.file};
        form.Timer1->setInterval(kQuiet);
        row.button->click();
        EXPECT_EQ(fake.dialogs.errors(), (std::vector<std::string>{row.error})) << row.file;
        // Both hands and the picture are checked after each pick, whichever button was used, so a
        // failure that spills over into another setting is caught too.
        EXPECT_EQ(form.settings.HourHandFile, dir + "good.hnd");
        EXPECT_EQ(form.Edit1->text().toStdString(), dir + "good.hnd");
        EXPECT_EQ(form.settings.MinuteHandFile, dir + "good.hnd");
        EXPECT_EQ(form.Edit2->text().toStdString(), dir + "good.hnd");
        EXPECT_EQ(form.settings.PictureFile, dir + "good.bmp");
        EXPECT_EQ(form.Edit3->text().toStdString(), dir + "good.bmp");
        EXPECT_EQ(form.HourFigure, hour) << row.file;
        EXPECT_EQ(form.MinuteFigure, minute) << row.file;
        EXPECT_EQ(form.Image2->bitmap().size(), QSize(200, 100));
        EXPECT_EQ(form.clientSize(), window);
        EXPECT_EQ(form.Timer1->interval(), kQuiet) << "nothing to redraw";
    }
}

TEST_F(EditingTest, APathTooLongToStoreIsRefusedInTheDialog)
{
    // A directory of 256 bytes: "Env.ini" would keep only 255 of them.
    const std::string deep = dir + std::string(256 - dir.size() - 1, 'd') + "/";
    // 256 bytes with the slash: a dir of 30 bytes gets 225 letters and one slash. The directory
    // has to exist, or the pick could be refused for a missing file and not for its length.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(deep)));
    test::WriteFile(deep + "a.hnd", "66,0,0,10,10,127");
    // Here the folder is short and the name alone is 260 bytes. The file is not created, yet the
    // expected message is about length and not about opening.
    const std::string longName = dir + std::string(256, 'n') + ".hnd";
    for (const std::string& file : {deep + "a.hnd", longName}) {
        fake.dialogs.shown.clear();
        fake.dialogs.fileAnswers = {file};
        form.Button1->click();
        ASSERT_EQ(fake.dialogs.errors().size(), 1u);
        // A part of the message is enough here. The settings and the edit field below must both
        // stay empty.
        EXPECT_THAT(fake.dialogs.errors()[0], testing::HasSubstr("長すぎ"));
        EXPECT_EQ(form.settings.HourHandFile, "");
        EXPECT_EQ(form.Edit1->text(), "");
    }
}

TEST_F(EditingTest, APictureOfAnotherSizeKeepsThePivotsAndResizesTheWindow)
{
    test::PutPicture(dir + "wide.bmp", 300, 200);
    // Four different numbers, so a swapped or recentred pivot cannot go unnoticed. A 300 x 200
    // picture would have its centre at 150,100.
    form.settings.MX = 30, form.settings.MY = 40, form.settings.HX = 50, form.settings.HY = 60;
    fake.dialogs.fileAnswers = {dir + "wide.bmp"};
    form.Button3->click();
    EXPECT_EQ(form.settings.PictureFile, dir + "wide.bmp");
    EXPECT_EQ(form.Edit3->text().toStdString(), dir + "wide.bmp");
    EXPECT_EQ(form.Image2->bitmap().size(), QSize(300, 200));
    EXPECT_EQ(pivots(form), "30,40 50,60");
    // The height follows the picture: 200 + 267 = 467.
    EXPECT_EQ(form.clientSize(), QSize(497, 200 + 267));
    EXPECT_EQ(form.Timer1->interval(), kRedrawInterval);
}

TEST_F(EditingTest, ATypedSizeBelowTheRangeDrawsAsTypedUntilTheFieldLosesTheFocus)
{
    // Without an active window the focus changes below would not happen, and the correction on
    // leaving the field would not be tested.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // An hour hand 100 long, pointing right at 3:00, clear of the picture's centre ring.
    test::WriteFile(dir + "big.hnd", "66,0,0,100,0,127\r\n");
    form.settings.HourHandFile = dir + "big.hnd";
    // Writing to the setting loads nothing by itself, so the hand is loaded explicitly.
    form.LoadHourHand();
    // At three o'clock exactly the hour hand lies level, so its length can be read along the row y
    // = 64.
    fake.time.time = {3, 0, 0};
    form.SpinEdit1->setFocus();
    // Selecting the text makes the typed digit replace it instead of joining it.
    form.SpinEdit1->selectAll();
    QTest::keyClicks(form.SpinEdit1, "5");
    EXPECT_EQ(form.settings.HHSize, 5);
    EXPECT_EQ(form.Timer1->interval(), kRedrawInterval);
    form.Timer1Timer();
    // The hand is 100 long and drawn at 5 %, so it reaches 5 pixels from the pivot at 64. The
    // point 4 away is black and the one 8 away is not.
    EXPECT_TRUE(isBlack(64 + 4, 64));
    EXPECT_FALSE(isBlack(64 + 8, 64)) << "drawn at 5 %";

    // Moving the focus elsewhere is what ends the editing: the 5 becomes 10 in the field and in
    // the setting alike.
    form.Button1->setFocus();
    EXPECT_EQ(form.SpinEdit1->text(), "10");
    EXPECT_EQ(form.settings.HHSize, 10);
    form.Timer1Timer();
    // At 10 % the hand reaches 10 pixels, so the point 8 away is now covered while the one 12 away
    // is still free.
    EXPECT_TRUE(isBlack(64 + 8, 64)) << "drawn at 10 %";
    EXPECT_FALSE(isBlack(64 + 12, 64));

    form.SpinEdit2->setFocus();
    form.SpinEdit2->selectAll();
    // The text is selected, so one Backspace empties the field.
    QTest::keyClick(form.SpinEdit2, Qt::Key_Backspace);
    EXPECT_EQ(form.settings.MHSize, 10) << "an empty field reads as the minimum";
}

TEST_F(EditingTest, TheArrowsBringATypedValueOutsideTheRangeIntoIt)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    struct Row {
        const char* typed;
        Qt::Key key;
        const char* shown;
    };
    // A value outside the range goes to its nearer end whichever arrow is pressed. 5 with Up gives
    // 10 and not 6 or 11, and 600 with Down gives 500 and not 499. 10 with Down is already at the
    // end and stays.
    for (const Row& row : {Row{"5", Qt::Key_Down, "10"}, Row{"5", Qt::Key_Up, "10"}, Row{"600", Qt::Key_Up, "500"},
                           Row{"600", Qt::Key_Down, "500"}, Row{"10", Qt::Key_Down, "10"}}) {
        form.SpinEdit1->setFocus();
        form.SpinEdit1->selectAll();
        QTest::keyClicks(form.SpinEdit1, row.typed);
        QTest::keyClick(form.SpinEdit1, row.key);
        EXPECT_EQ(form.SpinEdit1->text(), row.shown) << row.typed << " " << row.key;
        // Field and setting must agree, so that what is drawn is what is shown.
        EXPECT_EQ(form.settings.HHSize, QString(row.shown).toInt()) << row.typed << " " << row.key;
    }
}

TEST_F(EditingTest, AClickOnThePictureMovesThePivotsOfTheCheckedBoxesWithAnyButton)
{
    struct Row {
        bool hour, minute;
        Qt::MouseButton button;
        std::string want;
    };
    // In the wanted strings the second pair belongs to CheckBox1 and the first to CheckBox2. The
    // three mouse buttons take turns, and which one is pressed makes no difference.
    for (const Row& row : {Row{true, true, Qt::RightButton, "20,30 20,30"},
                           Row{true, false, Qt::LeftButton, "64,64 20,30"},
                           Row{false, true, Qt::MiddleButton, "20,30 64,64"},
                           Row{false, false, Qt::LeftButton, "64,64 64,64"}}) {
        SCOPED_TRACE(row.want);
        // Back to the middle for each row, so an earlier click cannot pass for this one.
        form.settings.MX = form.settings.MY = form.settings.HX = form.settings.HY = 64;
        form.CheckBox1->setChecked(row.hour);
        form.CheckBox2->setChecked(row.minute);
        form.Timer1->setInterval(kQuiet);
        QTest::mouseClick(form.Image1, row.button, {}, QPoint(20, 30));
        EXPECT_EQ(pivots(form), row.want);
        // This holds for the last row as well: with no box checked the click moves nothing but
        // still asks for a redraw.
        EXPECT_EQ(form.Timer1->interval(), kRedrawInterval);
    }
}

TEST_F(EditingTest, InModeNormalNeitherAClickNorADoubleClickMovesAPivot)
{
    form.NormalClick();
    // Makes sure the clock-alone arrangement is in force before the clicks. The picture sits in
    // the corner there and at 8,260 in setup.
    ASSERT_EQ(form.Image1->pos(), QPoint(0, 0));
    // Set after NormalClick(), so the unchanged value below speaks for the mouse click alone.
    form.Timer1->setInterval(kQuiet);
    QTest::mouseClick(form.Image1, Qt::LeftButton, {}, QPoint(20, 30));
    EXPECT_EQ(pivots(form), "64,64 64,64");
    EXPECT_EQ(form.Timer1->interval(), kQuiet);

    // The setup arrangement returns at once, while the mode is still ModeNormal. That is why the
    // presses within the double click leave the pivots alone even though the setup controls are
    // back.
    QTest::mouseDClick(form.Image1, Qt::LeftButton, {}, QPoint(20, 30));
    EXPECT_EQ(pivots(form), "64,64 64,64");
    EXPECT_EQ(form.settings.ClockMode, ModeNormal) << "the next tick makes it setup";
    EXPECT_TRUE(form.GroupBox1->isVisible());
    EXPECT_EQ(form.Image1->pos(), QPoint(8, 260));
}

}  // namespace
