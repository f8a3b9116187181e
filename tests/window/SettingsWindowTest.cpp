// The window's settings: read at creation, written at close, themes named in "Env.ini".
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <gtest/gtest.h>

#include "FakeEnvironment.h"
#include "TestFiles.h"
#include "app/window/MainWindow.h"
#include "platform/BitmapFile.h"
#include "platform/widgets/ComboBox.h"
#include "platform/widgets/Picture.h"
#include "platform/widgets/SpinEdit.h"
#include "platform/process/Timer.h"

using namespace kuvelo;

namespace {

// A green picture of the given size.
void writePicture(const std::string& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // 160 is 0xA0, so a pixel of this picture reads as 0x00A000 once its alpha byte is masked off.
    image.fill(qRgb(0, 160, 0));
    SaveBitmapFile(image, path);
}

// The names come in the order of the box, so comparing the list also checks its sorting.
QStringList themeList(const TForm1& form)
{
    QStringList names;
    for (int i = 0; i < form.ComboBox1->count(); ++i)
        names << form.ComboBox1->itemText(i);
    return names;
}

// The form is not a member here: its constructor reads "Env.ini", so a test first writes the file
// and then creates the form. Tests that restart the program create a second form on the same
// directory after the first has closed.
class SettingsWindowTest : public ::testing::Test {
protected:
    test::FakeEnvironment fake;
    // dir needs fake, and envIni needs dir; the initialisers run in the order of declaration.
    std::string dir = fake.programDir();
    std::string envIni = dir + "Env.ini";

    // A theme "Sea" with its own 200 x 100 picture, a red hour hand along
    // +X 40 long and the pivots at 100, 50, kept in a sub-directory.
    void writeSeaTheme(const std::string& picturePath)
    {
        // The directory has to exist before the files are written, since writing the picture or
        // the hand does not promise to create it.
        QDir().mkpath(QString::fromStdString(dir + "themes"));
        writePicture(picturePath, 200, 100);
        ASSERT_TRUE(test::WriteFile(dir + "themes/red.hnd", "81,0,0,0,0,0,0,15,15,66,0,0,40,0,127\r\n"));
        // PicPath names themes/ whatever picturePath is, so a caller can put the picture elsewhere
        // and leave the entry out of date. The empty MHName leaves the minute hand to the built-in
        // figure.
        ASSERT_TRUE(test::WriteFile(envIni,
                  "[Default]\r\nSectName=Sea\r\nClockMode=0\r\n"
                  "[Sea]\r\nPicPath=" + dir + "themes/\r\nHHPath=" + dir + "themes/\r\nMHPath=\r\n"
                  "PaName=sea.bmp\r\nHHName=red.hnd\r\nMHName=\r\n"
                  "MX=100\r\nMY=50\r\nHX=100\r\nHY=50\r\nHHSize=100\r\nMHSize=150\r\n"));
    }
};

TEST_F(SettingsWindowTest, AFirstStartClosedAtOnceWritesTheDefaultSection)
{
    {
        // The inner block destroys the first form before the file is examined and the second form
        // is created.
        TForm1 form(fake.environment);
        EXPECT_EQ(form.ComboBox1->text(), "Default");
        // "Default" is the text of the box, not an entry of its list, which holds only the themes
        // named in the file.
        EXPECT_TRUE(themeList(form).isEmpty());
        form.close();
    }
    EXPECT_EQ(test::ReadFile(envIni), test::ReadFile(KUVELO_TEST_DATA "/first-start-Env.ini"));
    EXPECT_EQ(fake.desktop.calls, (std::vector<std::string>{"restore"}));
    EXPECT_EQ(fake.help.quitCalls, 1);

    // The next start reads the empty names as none: built-in picture and figures.
    TForm1 again(fake.environment);
    EXPECT_TRUE(again.settings.PictureFile.empty());
    EXPECT_TRUE(again.settings.HourHandFile.empty());
    EXPECT_EQ(again.Image2->bitmap().size(), QSize(128, 128));
    EXPECT_TRUE(fake.dialogs.errors().empty());
}

TEST_F(SettingsWindowTest, AThemeNamedInTheFileIsDrawnAfterStartAndAfterARestart)
{
    writeSeaTheme(dir + "themes/sea.bmp");
    // The first pass reads the file written by hand, the second the one that the first pass wrote
    // when it closed.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        TForm1 form(fake.environment);
        ASSERT_TRUE(fake.dialogs.errors().empty()) << fake.dialogs.errors().front();
        EXPECT_EQ(form.ComboBox1->text(), "Sea");
        EXPECT_EQ(form.Edit1->text().toStdString(), dir + "themes/red.hnd");
        EXPECT_EQ(form.Edit2->text(), "");
        EXPECT_EQ(form.Edit3->text().toStdString(), dir + "themes/sea.bmp");
        EXPECT_EQ(form.SpinEdit2->value(), 150);
        EXPECT_EQ(form.Timer1->interval(), kRedrawInterval) << "a size other than 100 asks for a redraw";
        EXPECT_TRUE(form.LayoutPending);

        // At 3:00 the hour hand points right and the minute hand up from the pivot at 100, 50. The
        // point 30 to the right lies on the 40 long hour hand, the one 45 above on the enlarged
        // minute hand, and the one 10 below on neither, so the picture shows there. The masks drop
        // the alpha byte.
        fake.time.time = {3, 0, 0};
        form.Timer1Timer();
        const QImage& clock = form.Image1->bitmap().image();
        EXPECT_EQ(clock.size(), QSize(200, 100));
        EXPECT_EQ(clock.pixel(100 + 30, 50) & 0xFFFFFF, 0xFF0000u) << "the red hour hand";
        EXPECT_EQ(clock.pixel(100, 50 - 45) & 0xFFFFFF, 0u) << "the built-in minute hand at 150 %";
        EXPECT_EQ(clock.pixel(100, 50 + 10) & 0xFFFFFF, 0x00A000u) << "the theme picture";
        EXPECT_EQ(form.clientSize(), QSize(497, 100 + 267));
        form.close();
    }
    EXPECT_NE(test::ReadFile(envIni).find("[Sea]\r\nPicPath=" + dir + "themes/\r\n"), std::string::npos);
}

// PicPath still says themes/, where there is no sea.bmp. The constructor finds the file in the
// program directory and keeps that path, so the close writes the new place to the section.
TEST_F(SettingsWindowTest, APictureMovedIntoTheProgramDirectoryLoadsFromThere)
{
    writeSeaTheme(dir + "sea.bmp");  // the file sits beside the program, not under themes/
    {
        TForm1 form(fake.environment);
        ASSERT_TRUE(fake.dialogs.errors().empty());
        EXPECT_EQ(form.settings.PictureFile, dir + "sea.bmp");
        EXPECT_EQ(form.Image2->bitmap().size(), QSize(200, 100));
        form.close();
    }
    EXPECT_NE(test::ReadFile(envIni).find("[Sea]\r\nPicPath=" + dir + "\r\n"), std::string::npos);
}

TEST_F(SettingsWindowTest, AFileThatDoesNotLoadAtStartGivesItsBoxAndTheBuiltInPartStandsIn)
{
    struct Row {
        const char* name;  // of the theme's picture or hour hand
        const char* bytes;
        std::string error;
    };
    for (const Row& row : {Row{"sea.bmp", "not a bitmap", "ビットマップイメージが不正です"},
                           Row{"red.hnd", "66,x,127", "'x' は整数ではありません"}}) {
        // Written anew in each pass, because the pass before has spoilt one of the files.
        writeSeaTheme(dir + "themes/sea.bmp");
        // A second theme, so that the list can show whether the sections are still read after the
        // failed load.
        ASSERT_TRUE(test::WriteFile(envIni, test::ReadFile(envIni) + "[Other]\r\nMX=1\r\n"));
        ASSERT_TRUE(test::WriteFile(dir + "themes/" + row.name, row.bytes));
        fake.dialogs.shown.clear();
        TForm1 form(fake.environment);
        EXPECT_EQ(fake.dialogs.errors(), (std::vector<std::string>{row.error})) << row.name;
        EXPECT_TRUE(form.LayoutPending) << "the creation went on";
        EXPECT_EQ(themeList(form), (QStringList{"Other", "Sea"})) << "every other theme can still be picked";
        EXPECT_EQ(form.Edit3->text().toStdString(), dir + "themes/sea.bmp") << "the theme keeps its files";
        EXPECT_EQ(form.Edit1->text().toStdString(), dir + "themes/red.hnd");
        EXPECT_EQ(form.SpinEdit2->value(), 150);
        const bool badPicture = std::string(row.name) == "sea.bmp";
        // Only the part that failed is replaced: with a bad hand file the theme's own 200 x 100
        // picture is still loaded.
        EXPECT_EQ(form.Image2->bitmap().size(), badPicture ? QSize(128, 128) : QSize(200, 100));
        // The first six entries are enough to tell the built-in hour hand from the red one, whose
        // figure starts with other numbers.
        const std::vector<int8_t> hour(form.HourFigure.begin(), form.HourFigure.begin() + 6);
        if (!badPicture) {
            EXPECT_EQ(hour, (std::vector<int8_t>{66, 0, 0, 43, 0, 127})) << "the built-in hour hand";
        }
        form.show();
        form.Timer1Timer();
        EXPECT_EQ(form.Image1->bitmap().size(), form.Image2->bitmap().size()) << "the first tick draws and arranges";
    }
}

TEST_F(SettingsWindowTest, AByteOrderMarkBeforeTheFirstSectionIsSkippedAndKept)
{
    // The mark stands directly before the bracket of [Sea]. Taken as part of the line it would
    // hide that header, and with it the HHSize below.
    ASSERT_TRUE(test::WriteFile(envIni, "\xEF\xBB\xBF[Sea]\r\nHHSize=150\r\n[Default]\r\nSectName=Sea\r\n[Cat]\r\n"));
    {
        TForm1 form(fake.environment);
        EXPECT_EQ(form.ComboBox1->text(), "Sea");
        EXPECT_EQ(form.SpinEdit1->value(), 150) << "the first section is read";
        EXPECT_EQ(themeList(form), (QStringList{"Cat", "Sea"}));
        form.show();
        form.close();
    }
    const std::string written = test::ReadFile(envIni);
    // rfind with position 0 can match only at the start, so this asks whether the file begins with
    // the mark and the section.
    EXPECT_EQ(written.rfind("\xEF\xBB\xBF[Sea]\r\n", 0), 0u) << written;
}

TEST_F(SettingsWindowTest, TheThemeListLeavesOutDefaultAndDuplicatesAndCutsOddHeaders)
{
    ASSERT_TRUE(test::WriteFile(envIni,
              "[Default]\r\nSectName=Default\r\n[Rabbit]\r\nMX=1\r\n[Cat]\r\n[Rabbit]\r\n"
              "[Hello,World]\r\n[Bird] \r\n  [Indented]\r\n[default]\r\n"));
    TForm1 form(fake.environment);
    // A name is the header line up to a comma, less its first and last character. "[Hello,World]"
    // is cut to "[Hello" and gives "Hell"; "[Bird] " loses its trailing space instead of the
    // bracket. The indented line does not start with a bracket and is no header. Leaving out
    // "Default" heeds case, so "default" stays, while the sorting ignores case and puts it before
    // "Hell".
    EXPECT_EQ(themeList(form), (QStringList{"Bird]", "Cat", "default", "Hell", "Rabbit"}));
}

TEST_F(SettingsWindowTest, AWindowsProfileInCodePage932ShowsItsJapaneseNames)
{
    // "[Default]\r\nSectName=猫\r\n[猫]\r\n[雪]\r\n" in code page 932.
    ASSERT_TRUE(test::WriteFile(envIni, "[Default]\r\nSectName=\x94\x4c\r\n[\x94\x4c]\r\nMX=10\r\n[\x90\xe1]\r\n"));
    {
        TForm1 form(fake.environment);
        EXPECT_EQ(form.ComboBox1->text(), "猫");
        EXPECT_EQ(form.settings.MX, 10);
        EXPECT_EQ(themeList(form), (QStringList{"猫", "雪"}));
        form.close();
    }
    const std::string written = test::ReadFile(envIni);
    // The bytes must be the ones read: a file written back in another encoding would no longer
    // match its own section names.
    EXPECT_NE(written.find("SectName=\x94\x4c\r\n"), std::string::npos) << "written back in code page 932";
    EXPECT_NE(written.find("[\x90\xe1]"), std::string::npos);
    EXPECT_TRUE(fake.dialogs.errors().empty());
}

TEST_F(SettingsWindowTest, AFailedWriteAtCloseIsShownAndTheWindowStillCloses)
{
    TForm1 form(fake.environment);
    form.show();
    // Made after the form has read its settings, so that only the write at close meets the
    // directory.
    QDir().mkpath(QString::fromStdString(envIni));  // a directory where the file should be
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(fake.dialogs.errors(), (std::vector<std::string>{envIni + " に書き込めません: フォルダーです"}));
    // A close without an error counts one quit call; here the failed write comes first and the
    // call is never reached.
    EXPECT_EQ(fake.help.quitCalls, 0) << "the steps after the failing one are not carried out";
}

TEST_F(SettingsWindowTest, TheScheduleSwitchAndTimesComeBackAndStoreTheWallpaperMode)
{
    // The values test the reading of numbers: CheckOn=2 counts as on and is written back as 1,
    // 0x64 is read as hexadecimal 100, and 12abc is rejected as a whole, giving 100 and not 12.
    ASSERT_TRUE(test::WriteFile(envIni, "[Default]\r\nClockMode=1\r\nCheckOn=2\r\nCheckTime00=540\r\nCheckTime01=1020\r\n"
                      "HHSize=0x64\r\nMHSize=12abc\r\n"));
    {
        TForm1 form(fake.environment);
        EXPECT_TRUE(form.CheckBox4->isChecked());
        // ClockMode=1 is honoured while the window runs; the 2 appears only in what the close
        // writes, because the schedule is on.
        EXPECT_EQ(form.settings.ClockMode, ModeNormal);
        EXPECT_EQ(form.settings.ScheduleTimes[0], 540);
        EXPECT_EQ(form.settings.ScheduleTimes[1], 1020);
        EXPECT_EQ(form.settings.HHSize, 100);
        EXPECT_EQ(form.settings.MHSize, 100);
        form.close();
    }
    const std::string written = test::ReadFile(envIni);
    EXPECT_NE(written.find("ClockMode=2\r\n"), std::string::npos) << "the schedule starts on the desktop";
    EXPECT_NE(written.find("CheckOn=1\r\n"), std::string::npos);
}

}  // namespace
