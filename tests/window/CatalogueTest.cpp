// The theme catalogue as a user works it: picking, typing, saving, deleting.
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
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

// Compares bytes, so a part that spans \r\n also pins which lines follow each other in the file.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The theme part of the current settings, in one line for readable failures.
std::string themeOf(const TForm1& f)
{
    return f.settings.SectName + " | " + f.settings.PictureFile + " | " + f.settings.HourHandFile + " | " + f.settings.MinuteHandFile + " | "
           + std::to_string(f.settings.MX) + "," + std::to_string(f.settings.MY) + " " + std::to_string(f.settings.HX) + ","
           + std::to_string(f.settings.HY) + " | " + std::to_string(f.settings.HHSize) + "," + std::to_string(f.settings.MHSize);
}

// Runs the main window on a small "Env.ini" and pictures written to the fake program directory.
// SetUp() writes the files and start() opens the window on them, so a test can change the file in
// between. The tests then pick, type, save with Button4 or delete with Button5, and compare the
// settings, the list, the dialogs and the bytes of the file. Dialogs are answered and recorded by
// the fake environment.
class CatalogueTest : public ::testing::Test {
protected:
    // These members are initialised in this order and depend on it: dir comes from fake and envIni
    // from dir. The form comes last, so it is destroyed before the environment it uses.
    test::FakeEnvironment fake;
    std::string dir = fake.programDir();
    std::string envIni = dir + "Env.ini";
    std::unique_ptr<TForm1> form;

    // pivots and sizes are whole lines, each with its \r\n, or empty for a section without those
    // keys. Both hands share one file, so a test tells themes apart by picture, pivots and sizes.
    std::string section(const std::string& name, const std::string& picture, const std::string& pivots,
                        const std::string& sizes)
    {
        return "[" + name + "]\r\nPicPath=" + dir + "\r\nHHPath=" + dir + "\r\nMHPath=" + dir
               + "\r\nPaName=" + picture + "\r\nHHName=hand.hnd\r\nMHName=hand.hnd\r\n" + pivots + sizes;
    }

    // "Default" holds the global keys and a theme of its own; "Sea" is in use.
    void SetUp() override
    {
        test::PutPicture(dir + "home.bmp", 100, 80);
        test::PutPicture(dir + "sea.bmp", 200, 100);
        test::PutPicture(dir + "cat.bmp", 160, 120);
        test::WriteFile(dir + "hand.hnd", "66,0,0,40,0,127\r\n");
        // substr(11) cuts "[Default]\r\n", 9 characters and 2 for the line end, from the generated
        // section. The theme's keys thus continue the section that the global keys opened, and no
        // second "[Default]" appears.
        test::WriteFile(envIni, "[Default]\r\nSectName=Sea\r\nClockMode=0\r\n"
                              + section("Default", "home.bmp", "MX=50\r\nMY=40\r\nHX=50\r\nHY=40\r\n",
                                        "HHSize=100\r\nMHSize=100\r\n").substr(11)
                              + section("Sea", "sea.bmp", "MX=100\r\nMY=50\r\nHX=90\r\nHY=45\r\n",
                                        "HHSize=120\r\nMHSize=80\r\n")
                              + section("Cat", "cat.bmp", "MX=80\r\nMY=60\r\nHX=70\r\nHY=55\r\n",
                                        "HHSize=150\r\nMHSize=60\r\n"));
    }

    void start()
    {
        form = std::make_unique<TForm1>(fake.environment);
        // front() is evaluated only when the assertion fails, and then there is an error to show.
        // The failure leaves start() and not the calling test.
        ASSERT_TRUE(fake.dialogs.errors().empty()) << fake.dialogs.errors().front();
        form->show();
        form->activateWindow();
        form->ComboBox1->setFocus();
        form->Timer1Timer();  // Image1 shows the picture, and the window its setup arrangement
    }

    // Tests compare the order as well: "Cat" is listed before "Sea" though the file has them the
    // other way round, and "Default" is not listed.
    QStringList themeList() const
    {
        QStringList names;
        for (int i = 0; i < form->ComboBox1->count(); ++i)
            names << form->ComboBox1->itemText(i);
        return names;
    }

    void type(const QString& text)
    {
        // Selecting everything first makes the keys replace the old name instead of adding to it.
        form->ComboBox1->lineEdit()->selectAll();
        QTest::keyClicks(form->ComboBox1, text);
    }

    // Picks the entry with the mouse in the open list.
    void pick(const QString& entry)
    {
        ComboBox* box = form->ComboBox1;
        const int row = box->findText(entry);
        // findText() gives -1 for an entry that is not listed, and there would be no row to click.
        ASSERT_GE(row, 0) << entry.toStdString();
        box->showPopup();
        QAbstractItemView* view = box->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        QTest::qWait(QApplication::doubleClickInterval() + 50);  // the list ignores a too early release
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        // The pointer is moved first because the open list takes its current row from it, and the
        // click then picks that row.
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    }
};

TEST_F(CatalogueTest, APickSwitchesTheThemeAndATypedNameDoesNot)
{
    start();
    form->settings.MX = 7;  // a change to the theme in use, which the switch saves
    // Read after MX was changed in memory, so the comparison below shows that typing does not save
    // that change either.
    const std::string before = test::ReadFile(envIni);
    type("Cat");
    EXPECT_EQ(form->settings.SectName, "Sea");
    EXPECT_EQ(test::ReadFile(envIni), before) << "typing writes nothing";

    // A value far from kRedrawInterval, so that the check below can tell that the switch asked for
    // a redraw. It also keeps the timer from firing during the test.
    form->Timer1->setInterval(60000);
    QTest::keyClick(form->ComboBox1, Qt::Key_Up);  // from "Sea" up to "Cat"
    ASSERT_TRUE(fake.dialogs.errors().empty()) << fake.dialogs.errors().front();
    EXPECT_EQ(themeOf(*form), "Cat | " + dir + "cat.bmp | " + dir + "hand.hnd | " + dir
                                  + "hand.hnd | 80,60 70,55 | 150,60");
    EXPECT_FALSE(form->ThemeClickPending);
    EXPECT_EQ(form->Edit1->text().toStdString(), dir + "hand.hnd");
    EXPECT_EQ(form->Edit2->text().toStdString(), dir + "hand.hnd");
    EXPECT_EQ(form->Edit3->text().toStdString(), dir + "cat.bmp");
    EXPECT_EQ(form->SpinEdit1->value(), 150);
    EXPECT_EQ(form->SpinEdit2->value(), 60);
    EXPECT_EQ(form->Image2->bitmap().size(), QSize(160, 120));
    // The setup arrangement is 497 wide and 262 higher than the picture: 120 + 262 = 382 for
    // "Cat".
    EXPECT_EQ(form->clientSize(), QSize(497, 120 + 262));
    EXPECT_EQ(form->Timer1->interval(), kRedrawInterval);

    const std::string saved = test::ReadFile(envIni);
    // A switch writes the theme being left, not the global keys, so the file still names "Sea"
    // although "Cat" is in use.
    EXPECT_TRUE(contains(saved, "[Default]\r\nSectName=Sea\r\nClockMode=0\r\n"));
    EXPECT_TRUE(contains(saved, "[Sea]\r\nPicPath=" + dir + "\r\n"));
    // "Sea" is rewritten in its old place, with the new MX and directly before "[Cat]".
    EXPECT_TRUE(contains(saved, "MX=7\r\nMY=50\r\nHX=90\r\nHY=45\r\nHHSize=120\r\nMHSize=80\r\n[Cat]"));
    EXPECT_EQ(themeList(), (QStringList{"Cat", "Sea"})) << "a switch leaves the list alone";
}

TEST_F(CatalogueTest, PickingTheThemeInUseGivesItBackAndSizesTheWindowForSetup)
{
    start();
    const std::string theme = themeOf(*form);
    form->Timer1->setInterval(60000);
    // A size that setup would not give, so the pick has to bring back 497 by 100 + 262 = 362 even
    // though the theme does not change.
    form->setClientSize(400, 300);
    pick("Sea");
    ASSERT_TRUE(fake.dialogs.errors().empty()) << fake.dialogs.errors().front();
    EXPECT_EQ(themeOf(*form), theme);
    EXPECT_EQ(form->Timer1->interval(), kRedrawInterval);
    EXPECT_EQ(form->clientSize(), QSize(497, 100 + 262));
}

TEST_F(CatalogueTest, ASectionWithoutPictureKeysLoadsClockBmpFromTheProgramDirectory)
{
    // The three files the missing keys fall back to. The fixture does not make them, and without
    // them the switch would report an error.
    test::PutPicture(dir + "Clock.bmp", 150, 90);
    test::WriteFile(dir + "HHand.hnd", "66,0,0,20,0,127\r\n");
    test::WriteFile(dir + "MHand.hnd", "66,0,0,30,0,127\r\n");
    test::WriteFile(envIni, test::ReadFile(envIni) + "[Bare]\r\nMX=1\r\n");
    start();
    // Stands in for a pick: the name is put in the box and the two handlers are called by hand,
    // click before change.
    form->ComboBox1->setText("Bare");
    form->ComboBox1Click();
    form->ComboBox1Change();
    ASSERT_TRUE(fake.dialogs.errors().empty()) << fake.dialogs.errors().front();
    // The pivot defaults are half the picture shown until now, Sea's 200 x 100.
    EXPECT_EQ(themeOf(*form), "Bare | " + dir + "Clock.bmp | " + dir + "HHand.hnd | " + dir
                                  + "MHand.hnd | 1,50 100,50 | 100,100");
    // MX=1 came from the file and the sizes fell back to 100, while the picture is already the new
    // one of 150 by 90.
    EXPECT_EQ(form->Image2->bitmap().size(), QSize(150, 90));
}

TEST_F(CatalogueTest, APictureThatFailsDuringASwitchLeavesTheNewValuesAndTheOldPicture)
{
    // Sea's sizes, so the spin edits ask for no redraw of their own.
    test::WriteFile(envIni, test::ReadFile(envIni)
                          + section("Gone", "missing.bmp", "MX=5\r\nMY=6\r\nHX=7\r\nHY=8\r\n",
                                    "HHSize=120\r\nMHSize=80\r\n"));
    start();
    const QSize window = form->clientSize();
    // Still 60000 at the end, which shows that the failed switch asked for no redraw.
    form->Timer1->setInterval(60000);
    QTest::keyClick(form->ComboBox1, Qt::Key_Up);  // "Sea" up to "Gone"
    EXPECT_EQ(fake.dialogs.errors(), (std::vector<std::string>{"ファイル " + dir + "missing.bmp は開けません"}));
    EXPECT_EQ(form->settings.SectName, "Gone");
    EXPECT_EQ(form->Edit3->text().toStdString(), dir + "missing.bmp");
    // The switch is not undone: name, paths and pivots are those of "Gone", while the picture and
    // the window keep the size they had with "Sea".
    EXPECT_EQ(form->settings.MX, 5);
    EXPECT_EQ(form->Image2->bitmap().size(), QSize(200, 100)) << "the picture before stays";
    EXPECT_EQ(form->clientSize(), window);
    EXPECT_EQ(form->Timer1->interval(), 60000);
}

TEST_F(CatalogueTest, ASaveThatFailsKeepsTheThemeInUse)
{
    start();
    // The file has to go first, since a directory cannot be made where a file of that name exists.
    // After that the save has nothing it can write to.
    QFile::remove(QString::fromStdString(envIni));
    QDir().mkpath(QString::fromStdString(envIni));  // a directory where the file should be
    QTest::keyClick(form->ComboBox1, Qt::Key_Up);
    EXPECT_EQ(fake.dialogs.errors(), (std::vector<std::string>{envIni + " に書き込めません: フォルダーです"}));
    // The theme in use is saved before the new one is read, so a failed save stops the switch and
    // nothing of "Cat" is taken over.
    EXPECT_EQ(form->settings.SectName, "Sea");
    EXPECT_EQ(form->Edit3->text().toStdString(), dir + "sea.bmp");
}

TEST_F(CatalogueTest, SavingAddsANewNameOnceAndWritesTheSettingsInUseUnderIt)
{
    start();
    form->settings.MX = 11;
    // An existing name, a new one, and the new one again: the list has to gain a single entry.
    for (const char* name : {"Cat", "Bird", "Bird"}) {
        type(name);
        form->Button4->click();
    }
    EXPECT_EQ(themeList(), (QStringList{"Bird", "Cat", "Sea"}));
    EXPECT_EQ(form->settings.SectName, "Bird");
    const std::string saved = test::ReadFile(envIni);
    // Saving under an existing name replaces that theme. "Cat" now has the picture of "Sea" and
    // the MX changed above.
    EXPECT_TRUE(contains(saved, "[Cat]\r\nPicPath=" + dir + "\r\nHHPath=" + dir + "\r\nMHPath=" + dir
                                    + "\r\nPaName=sea.bmp\r\nHHName=hand.hnd\r\nMHName=hand.hnd\r\nMX=11\r\n"));
    EXPECT_TRUE(contains(saved, "[Bird]\r\nPicPath="));
    EXPECT_TRUE(contains(saved, "SectName=Sea\r\n")) << "the global keys wait for the next write";

    type("");
    form->Button4->click();
    EXPECT_EQ(form->settings.SectName, "Bird") << "an empty name saves nothing";
}

TEST_F(CatalogueTest, ALongNameBecomesTheThemeCutToWholeCharacters)
{
    start();
    QString name;
    for (int i = 0; i < 100; ++i)
        name += QString::fromUtf8("猫");  // three bytes each
    // 100 characters of three bytes make 300 bytes. 85 of them make 255, and one more would make
    // 258, so the cut falls between characters.
    const std::string cut = name.left(85).toStdString();
    form->ComboBox1->setText(name);
    form->Button4->click();
    EXPECT_EQ(form->settings.SectName, cut);

    // The theme is set back so that the click and change handlers have something to switch, and
    // they must arrive at the same cut name as the save did.
    form->settings.SectName = "Sea";
    form->ComboBox1Click();
    form->ComboBox1Change();
    EXPECT_EQ(form->settings.SectName, cut);
}

TEST_F(CatalogueTest, DeletingAThemeNotInUseAsksAndRebuildsTheListFromTheFile)
{
    start();
    test::WriteFile(envIni, test::ReadFile(envIni) + "[Rabbit]\r\n");  // not listed until the rebuild
    const std::string before = test::ReadFile(envIni);
    type("Cat");
    // The answer is queued before the click, because the question is asked while the click is
    // being handled.
    fake.dialogs.yesNoAnswers = {false};
    form->Button5->click();
    EXPECT_EQ(fake.dialogs.shown, (std::vector<std::string>{"ask [Cat]を削除します"}));
    EXPECT_EQ(test::ReadFile(envIni), before) << "answered No";
    EXPECT_EQ(themeList(), (QStringList{"Cat", "Sea"}));

    fake.dialogs.yesNoAnswers = {true};
    form->Button5->click();
    EXPECT_FALSE(contains(test::ReadFile(envIni), "[Cat]"));
    // "Cat" is gone and "Rabbit" has appeared, so the list was read again from the file and not
    // merely shortened by one entry.
    EXPECT_EQ(themeList(), (QStringList{"Rabbit", "Sea"}));
    // The box and the theme in use part ways here: the box shows "Default" while the settings and
    // the picture remain those of "Sea".
    EXPECT_EQ(form->ComboBox1->text(), "Default");
    EXPECT_EQ(form->settings.SectName, "Sea");
    EXPECT_EQ(form->Image2->bitmap().size(), QSize(200, 100));

    // The box emptied for the rebuild still takes typing and picks.
    type("x");
    // No row is chosen after the rebuild, so Down goes to the first one, "Rabbit", and switches to
    // it as any pick does.
    QTest::keyClick(form->ComboBox1, Qt::Key_Down);
    EXPECT_EQ(form->settings.SectName, "Rabbit");
}

TEST_F(CatalogueTest, DeletingTheThemeInUseFallsBackToDefaultForGood)
{
    // The second pass types the name in another letter case, and it has to count as the theme in
    // use all the same.
    for (const char* typed : {"Sea", "sea"}) {
        SCOPED_TRACE(typed);
        // The pass before deleted "Sea" from the file, so the files are written anew before the
        // window opens.
        SetUp();
        start();
        type(typed);
        fake.dialogs.yesNoAnswers = {true};
        form->Button5->click();
        ASSERT_TRUE(fake.dialogs.errors().empty()) << fake.dialogs.errors().front();
        EXPECT_EQ(themeOf(*form), "Default | " + dir + "home.bmp | " + dir + "hand.hnd | " + dir
                                      + "hand.hnd | 50,40 50,40 | 100,100");
        EXPECT_EQ(form->Image2->bitmap().size(), QSize(100, 80));
        EXPECT_EQ(form->ComboBox1->text(), "Default");
        EXPECT_EQ(themeList(), (QStringList{"Cat"}));
        // Closing writes the settings. The file is read after it, since a close that still held
        // "Sea" would bring the deleted section back.
        form->close();
        const std::string written = test::ReadFile(envIni);
        EXPECT_FALSE(contains(written, "[Sea]")) << written;
        EXPECT_TRUE(contains(written, "[Default]\r\nSectName=Default\r\n"));
        EXPECT_TRUE(contains(written, "PaName=home.bmp\r\n"));
        // The window goes before the next pass writes the files, and the recorded dialogs are
        // emptied so that the pass starts with a clean log.
        form.reset();
        fake.dialogs.shown.clear();
    }
}

TEST_F(CatalogueTest, DeletingTheThemeInUseFallsBackToTheBuiltInPartsWhereDefaultNamesNone)
{
    // A hand-made "Env.ini": "Default" holds the global keys only.
    test::WriteFile(envIni, "[Default]\r\nSectName=Sea\r\n"
                              + section("Sea", "sea.bmp", "MX=100\r\nMY=50\r\nHX=90\r\nHY=45\r\n", "")
                              + section("Cat", "cat.bmp", "", ""));
    start();
    type("Sea");
    fake.dialogs.yesNoAnswers = {true};
    form->Button5->click();
    EXPECT_EQ(fake.dialogs.errors(), std::vector<std::string>{});
    EXPECT_EQ(form->settings.PictureFile, "");
    EXPECT_EQ(form->settings.HourHandFile, "");
    EXPECT_EQ(form->settings.MinuteHandFile, "");
    EXPECT_EQ(form->Image2->bitmap().size(), QSize(128, 128)) << "the built-in picture";
    EXPECT_EQ(themeList(), (QStringList{"Cat"}));
    form->close();
    const std::string written = test::ReadFile(envIni);
    // These are the names a switch to a section without picture keys falls back to, as with
    // "Bare". After a delete the close must not write them, or the file would name parts that
    // nobody chose.
    for (const char* invented : {"Clock.bmp", "HHand.hnd", "MHand.hnd"})
        EXPECT_FALSE(contains(written, invented)) << written;
}

TEST_F(CatalogueTest, DefaultInAnyLetterCaseIsNotDeletedNothingIsAskedAndTheBoxSaysWhy)
{
    start();
    const std::string before = test::ReadFile(envIni);
    for (const std::string typed : {"Default", "default", "DEFAULT", " Default"}) {
        type(typed.c_str());
        form->Button5->click();
        // The whole log is compared, so a question asked before the error would fail too. The
        // message repeats the name as typed, with its letter case and leading space.
        EXPECT_EQ(fake.dialogs.shown, (std::vector<std::string>{"error [" + typed + "]は全体の設定を持つため削除できません"}))
            << typed;
        fake.dialogs.shown.clear();
    }
    form->ComboBox1->lineEdit()->clear();  // typing nothing over a selection leaves it
    form->Button5->click();
    EXPECT_TRUE(fake.dialogs.shown.empty());
    EXPECT_EQ(test::ReadFile(envIni), before);
    EXPECT_EQ(themeList(), (QStringList{"Cat", "Sea"}));
}

}  // namespace

namespace {

TEST_F(CatalogueTest, AThemeSavedWithTheBuiltInPartsSwitchesBackToThem)
{
    // A theme saved while the built-in picture and hands were shown stores
    // empty names; switching back to it must give the built-in parts again.
    test::WriteFile(envIni, "[Default]\r\nSectName=Plain\r\n"
                      "[Plain]\r\nPicPath=\r\nHHPath=\r\nMHPath=\r\nPaName=\r\nHHName=\r\nMHName=\r\n"
                      "MX=64\r\nMY=64\r\nHX=64\r\nHY=64\r\nHHSize=100\r\nMHSize=100\r\n"
                      + section("Cat", "cat.bmp", "MX=80\r\nMY=60\r\nHX=70\r\nHY=55\r\n",
                                "HHSize=150\r\nMHSize=60\r\n"));
    start();
    pick("Cat");
    // Without this a first pick that did nothing would let the test pass, as "Plain" was in use
    // from the start.
    ASSERT_EQ(form->settings.SectName, "Cat");
    pick("Plain");
    EXPECT_TRUE(fake.dialogs.errors().empty()) << fake.dialogs.errors().front();
    EXPECT_EQ(form->settings.SectName, "Plain");
    EXPECT_EQ(form->settings.PictureFile, "");
    EXPECT_EQ(form->Image2->bitmap().size(), QSize(128, 128)) << "the built-in picture";
    // The first six numbers tell the hands apart: the built-in one has 43 where hand.hnd, which
    // "Cat" uses, has 40. A hand left over from "Cat" would be noticed.
    const std::vector<int8_t> hour(form->HourFigure.begin(), form->HourFigure.begin() + 6);
    EXPECT_EQ(hour, (std::vector<int8_t>{66, 0, 0, 43, 0, 127}));
}

}  // namespace

TEST_F(CatalogueTest, ANameCodePage932CannotHoldConvertsTheFileOnceAndSaysSo)
{
    // "Env.ini" from a Japanese Windows machine: its theme 雪 in code page 932.
    test::WriteFile(envIni, test::ReadFile(envIni) + "[\x90\xe1]\r\nMX=7\r\n");
    start();
    form->settings.MX = 11;
    // The name is Unicode in the box and two bytes in the file. The save has to match them, so
    // that MX=11 replaces the 7 in the existing section.
    form->ComboBox1->setText(QString::fromUtf8("雪"));
    form->Button4->click();
    EXPECT_TRUE(fake.dialogs.errors().empty()) << "code page 932 holds 雪";
    EXPECT_TRUE(contains(test::ReadFile(envIni), "[\x90\xe1]\r\nMX=11\r\n")) << "written in code page 932";

    // Code page 932 has no é, so this save cannot keep the file's encoding. All of the file is
    // converted, and the older 雪 must come out in UTF-8 along with the new name.
    form->ComboBox1->setText(QString::fromUtf8("Café"));
    form->Button4->click();
    EXPECT_EQ(fake.dialogs.errors(),
              std::vector<std::string>{envIni + " をシフト JIS から UTF-8 に変換しました（シフト JIS にない文字を保存するため）"});
    const std::string saved = test::ReadFile(envIni);
    EXPECT_TRUE(contains(saved, "[雪]\r\n") && contains(saved, "[Café]\r\n")) << saved;
    // Closing writes the file once more. By now it is UTF-8, so the notice must not come a second
    // time.
    form->close();
    EXPECT_EQ(fake.dialogs.errors().size(), 1u) << "said once";
}
