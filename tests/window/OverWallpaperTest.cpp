// The clock over the user's wallpaper, and theme pictures with transparency,
// as the window's tick publishes them.
#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include "FakeEnvironment.h"
#include "TestFiles.h"
#include "app/window/MainWindow.h"
#include "platform/BitmapFile.h"
#include "platform/widgets/Picture.h"

using namespace kuvelo;

namespace {

// The three channels all differ, so a mix-up of red and blue on the way to the desktop or the file
// would show.
const QRgb kUsersColour = qRgb(0x33, 0x66, 0x99);

class OverWallpaperTest : public ::testing::Test {
protected:
    test::FakeEnvironment fake;
    std::string bitmap = fake.programDir() + "Kuvelo.bmp";

    // Replaces the whole Env.ini before the window reads it. The keys follow the [Default] header,
    // and SectName names that same section, so both general settings and theme keys can be passed.
    std::unique_ptr<TForm1> start(const std::string& keys)
    {
        test::WriteFile(fake.programDir() + "Env.ini", "[Default]\r\nSectName=Default\r\n" + keys);
        return std::make_unique<TForm1>(fake.environment);
    }
    static QRect screen()
    {
        // The union of all screens in device pixels. A screen of 1280 x 720 at a ratio of 1.5
        // counts as 1920 x 1080.
        QRect box;
        for (const QScreen* s : QGuiApplication::screens())
            box |= QRect(s->geometry().topLeft() * s->devicePixelRatio(), s->geometry().size() * s->devicePixelRatio());
        return box;
    }
};

// A corner is the work area's (what the panels leave), as the desktop's
// own screens tell it; the whole monitor stays the picture's.
TEST_F(OverWallpaperTest, ACornerKeepsClearOfThePanels)
{
    fake.desktop.users = UserWallpaper{{}, WallpaperStyle::None, kUsersColour};
    // One monitor of 800 x 600 whose work area ends at 556 leaves a panel 44 pixels high at the
    // bottom. Both are replaced before the window is created.
    fake.environment.monitors = [] { return std::vector<QRect>{QRect(0, 0, 800, 600)}; };
    fake.environment.workAreas = [] { return std::vector<QRect>{QRect(0, 0, 800, 556)}; };
    auto form = start("ClockMode=2\r\nOverWallpaper=1\r\nOverPlace=4\r\nOverMargin=10\r\n");
    form->Timer1Timer();
    ASSERT_EQ(fake.desktop.installed.size(), 1u);
    const ClockPicture shown = fake.desktop.installed.back();
    ASSERT_EQ(shown.pixels.size(), QSize(800, 600));
    const QImage clock = form->Image1->bitmap().image();
    // With a clock of 128 x 128, the left edge is 800 - 10 - 128 = 662 and the top 556 - 10 - 128
    // = 418. Measured from the whole monitor, the top would be 462 and the comparison below would
    // fail.
    const QRect at(800 - 10 - clock.width(), 556 - 10 - clock.height(), clock.width(), clock.height());
    EXPECT_EQ(shown.pixels.copy(at), clock);
    EXPECT_EQ(shown.pixels.pixel(790, 590), kUsersColour) << "under the panel: the wallpaper alone";
}

TEST_F(OverWallpaperTest, TheItemComesOffUnlessStoredAndIsStoredAtClose)
{
    {
        auto form = start("");
        EXPECT_FALSE(form->OverWallpaperItem->isChecked());
        form->OverWallpaperItem->trigger();
        EXPECT_TRUE(form->settings.OverWallpaper);
        // The close writes the settings, so it has to come before Env.ini is read back.
        form->close();
    }
    const std::string ini = test::ReadFile(fake.programDir() + "Env.ini");
    EXPECT_NE(ini.find("OverWallpaper=1\r\n"), std::string::npos);
    // Place and margin are stored with their defaults although only the switch was touched.
    EXPECT_NE(ini.find("OverPlace=0\r\nOverMargin=32\r\n"), std::string::npos);
    // start() overwrites the file just checked, so this window sees only the key given here.
    auto again = start("OverWallpaper=1\r\n");
    EXPECT_TRUE(again->OverWallpaperItem->isChecked());
}

TEST_F(OverWallpaperTest, TheDesktopGetsTheWholeScreenWithTheClockOverTheUsersWallpaper)
{
    fake.desktop.users = UserWallpaper{{}, WallpaperStyle::None, kUsersColour};
    auto form = start("ClockMode=2\r\nOverWallpaper=1\r\nOverPlace=4\r\nOverMargin=10\r\n");
    form->Timer1Timer();
    ASSERT_EQ(fake.desktop.installed.size(), 1u);
    const ClockPicture first = fake.desktop.installed.back();
    EXPECT_TRUE(first.wholeScreen);
    EXPECT_EQ(first.pixels.size(), screen().size());
    // An ASSERT, as the loop below would prove nothing with no monitors and front() needs one.
    ASSERT_FALSE(first.monitors.empty());
    EXPECT_TRUE(first.changed.isEmpty()) << "a new base counts as all of it";
    // QImage compares the formats along with the pixels, so the picture is first brought to the
    // format expected from the file.
    EXPECT_EQ(LoadBitmapFile(bitmap).image(), first.pixels.convertToFormat(QImage::Format_RGB32));

    // The clock, exactly as the window draws it, in the bottom-right corner
    // of every monitor, on the user's colour elsewhere.
    const QImage clock = form->Image1->bitmap().image();
    for (const QRect& m : first.monitors) {
        // QRect::right() is the last column inside, hence the + 1. On a monitor with columns 0 to
        // 1919, a clock 128 wide starts at 1919 - 10 - 128 + 1 = 1782 and ends at 1909, leaving
        // ten columns free.
        const QRect at(m.right() - 10 - clock.width() + 1, m.bottom() - 10 - clock.height() + 1, clock.width(),
                       clock.height());
        EXPECT_EQ(first.pixels.copy(at), clock);
        EXPECT_EQ(first.pixels.pixel(m.topLeft()), kUsersColour);
        // The pixel diagonally outside the clock's top left corner, to show that the clock does
        // not spill over its rectangle.
        EXPECT_EQ(first.pixels.pixel(at.topLeft() - QPoint(1, 1)), kUsersColour);
    }

    // The next minute changes only the clock; the user's new colour is the
    // base from the minute after they chose it.
    fake.time.time = {10, 9, 0};
    form->Timer1Timer();
    const ClockPicture next = fake.desktop.installed.back();
    EXPECT_FALSE(next.changed.isEmpty());
    for (const QRect& m : first.monitors)
        EXPECT_FALSE(next.changed.intersects(QRect(m.topLeft(), QSize(20, 20))));
    // Changed behind the window's back, without telling it: the tick of the next minute has to
    // find out by itself.
    fake.desktop.users->colour = qRgb(0, 0x80, 0);
    fake.time.time = {10, 10, 0};
    form->Timer1Timer();
    // An empty region means the whole picture, as for the first install, because the base is new.
    EXPECT_TRUE(fake.desktop.installed.back().changed.isEmpty());
    EXPECT_EQ(fake.desktop.installed.back().pixels.pixel(first.monitors.front().topLeft()), qRgb(0, 0x80, 0));

    // Switched off, the next install is the clock alone, and whole.
    form->OverWallpaperItem->trigger();
    // The time still stands at 10:10, so this install comes from the switch and not from a new
    // minute.
    form->Timer1Timer();
    EXPECT_FALSE(fake.desktop.installed.back().wholeScreen);
    EXPECT_EQ(fake.desktop.installed.back().pixels.size(), clock.size());
    EXPECT_TRUE(fake.desktop.installed.back().changed.isEmpty());
}

TEST_F(OverWallpaperTest, ADesktopThatCannotTellTheUsersWallpaperGetsTheClockAlone)
{
    // fake.desktop.users is left unset here, so there is no wallpaper to draw over. The setting
    // then falls back to the small picture instead of failing.
    auto form = start("ClockMode=2\r\nOverWallpaper=1\r\n");
    form->Timer1Timer();
    ASSERT_FALSE(fake.desktop.installed.empty());
    EXPECT_FALSE(fake.desktop.installed.back().wholeScreen);
    EXPECT_EQ(fake.desktop.installed.back().pixels.size(), QSize(128, 128));
}

TEST_F(OverWallpaperTest, TransparencyShowsTheWindowThePlainFieldOrTheUsersWallpaper)
{
    const std::string picture = KUVELO_TEST_DATA "/pictures/alpha.png";
    // The folder keeps its closing slash, because rfind gives the position of the slash and + 1
    // includes it.
    const std::string theme = "PicPath=" + picture.substr(0, picture.rfind('/') + 1) + "\r\nPaName=alpha.png\r\n";
    auto form = start(theme);
    const QRgb window = form->palette().color(QPalette::Window).rgb();
    form->Timer1Timer();
    ASSERT_EQ(form->Image1->bitmap().size(), QSize(16, 12));
    // The same two points are followed through all three cases: 12,1 is transparent and takes on
    // whatever lies beneath, while 2,2 is opaque and keeps its colour.
    EXPECT_EQ(form->Image1->bitmap().image().pixel(12, 1), window);
    EXPECT_EQ(form->Image1->bitmap().image().pixel(2, 2), qRgb(0xe0, 0xc0, 0x20));

    // The settings are changed on the running window, and the next tick must act on them without a
    // restart.
    form->settings.ClockMode = ModeWallpaper;
    form->Timer1Timer();
    EXPECT_EQ(LoadBitmapFile(bitmap).image().pixel(12, 1), qRgb(0, 0, 0)) << "the plain field";

    fake.desktop.users = UserWallpaper{{}, WallpaperStyle::None, kUsersColour};
    form->settings.OverWallpaper = true;
    form->Timer1Timer();
    const ClockPicture over = fake.desktop.installed.back();
    ASSERT_TRUE(over.wholeScreen);
    const QRect m = over.monitors.front();
    // Without an OverPlace key the clock is centred. On a monitor of 1920 x 1080, the 16 x 12
    // picture starts at (1920 - 16) / 2 = 952 and (1080 - 12) / 2 = 534.
    const QPoint at = m.topLeft() + QPoint((m.width() - 16) / 2, (m.height() - 12) / 2);
    EXPECT_EQ(over.pixels.pixel(at + QPoint(12, 1)), kUsersColour);
    EXPECT_EQ(over.pixels.pixel(at + QPoint(2, 2)), qRgb(0xe0, 0xc0, 0x20));
}

}  // namespace
