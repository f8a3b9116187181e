// The command line's picture is the tick's picture: every sample theme, drawn
// by --render at 10:08, equals what the window shows at 10:08.
#include <QAction>
#include <QTemporaryDir>
#include <filesystem>
#include <set>
#include <gtest/gtest.h>

#include "FakeEnvironment.h"
#include "SampleProgramDir.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "platform/BitmapFile.h"
#include "platform/Error.h"
#include "platform/widgets/Picture.h"
#include "themes/HandFile.h"

using namespace kuvelo;

namespace {

// Builds a request for a fixed 10:08, so a picture made from it never depends on the fallback hour
// and minute handed to RenderTheme. With no theme given, the one chosen in Env.ini is drawn, and
// the tests compare the result with what a ticking window shows, with a file read back, or with a
// part of a larger picture.
RenderRequest At1008(const std::string& theme = {})
{
    RenderRequest request;
    request.theme = theme;
    request.hour = 10;
    request.minute = 8;
    return request;
}

TEST(RenderTest, EverySampleThemeRendersAsTheTickDrawsIt)
{
    QTemporaryDir scratch;
    std::vector<std::string> themes;
    {
        // This environment only serves to read the theme names; each pass below builds its own, so
        // no theme sees files or settings left by another.
        test::FakeEnvironment fake;
        test::ProvideSamples(fake.programDir(), "Default", false);
        themes = ThemeNamesFromFile(fake.programDir() + "Env.ini");
    }
    // Without this count an empty list would let the loops below pass without drawing anything.
    ASSERT_EQ(themes.size(), 8u);
    for (const std::string& theme : themes) {
        for (bool smooth : {false, true}) {
            SCOPED_TRACE(theme + (smooth ? " smooth" : ""));
            test::FakeEnvironment fake;
            test::ProvideSamples(fake.programDir(), theme, smooth);
            // A minute before first: the tick at 10:08 then redraws only what changed.
            fake.time.time = {10, 7, 2};
            TForm1 form(fake.environment);
            form.Timer1Timer();
            fake.time.time = {10, 8, 37};
            form.Timer1Timer();
            ASSERT_TRUE(fake.dialogs.errors().empty());
            const QImage ticked = form.Image1->bitmap().image();

            // 3:33 is only the time to fall back on. If the request's 10:08 were ignored, the
            // hands would stand elsewhere and the comparison would fail.
            EXPECT_EQ(RenderTheme(fake.programDir(), At1008(), 3, 33).image(), ticked);
            // Named, as a switch to it reads it; the clock's own setting for smoothness.
            EXPECT_EQ(RenderTheme(fake.programDir(), At1008(theme), 3, 33).image(), ticked);

            // Written and read back as a bitmap file, pixel for pixel.
            const std::string file = scratch.filePath("clock.bmp").toStdString();
            SaveClockPicture(RenderTheme(fake.programDir(), At1008(), 3, 33), file);
            EXPECT_EQ(LoadBitmapFile(file).image(), ticked);
        }
    }
}

TEST(RenderTest, TheTimeDefaultsToNowAndAThemeMustExist)
{
    test::FakeEnvironment fake;
    test::ProvideSamples(fake.programDir(), "猫", false);
    fake.time.time = {4, 50, 0};
    TForm1 form(fake.environment);
    form.Timer1Timer();
    // The empty request carries no time, so 4 and 50 are used, the same minute the fake clock gave
    // the window.
    EXPECT_EQ(RenderTheme(fake.programDir(), {}, 4, 50).image(), form.Image1->bitmap().image());
    // The counter-check: a 10:08 picture must differ, or the equality above would say nothing
    // about the time.
    EXPECT_NE(RenderTheme(fake.programDir(), At1008(), 4, 50).image(), form.Image1->bitmap().image());
    // "default" names the global section's theme whatever its case.
    EXPECT_NO_THROW(RenderTheme(fake.programDir(), At1008("default"), 0, 0));
    // A name that is in no section is an error; the render does not quietly fall back to the
    // default theme.
    EXPECT_THROW(RenderTheme(fake.programDir(), At1008("いぬ"), 0, 0), Error);
}

TEST(RenderTest, APngHoldsThePicturesPixels)
{
    test::FakeEnvironment fake;
    test::ProvideSamples(fake.programDir(), "雪", false);
    RenderRequest request = At1008();
    request.style.scale = 2;
    const Bitmap clock = RenderTheme(fake.programDir(), request, 0, 0);
    // The capital extension checks that the case of the name does not keep the picture from being
    // saved.
    const std::string file = fake.programDir() + "clock.PNG";
    SaveClockPicture(clock, file);
    QImage back(QString::fromStdString(file));
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), clock.size());
    // QImage's equality also compares the pixel format, and a PNG may be read back in another one
    // than it was saved from, so both sides are converted first.
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), clock.image().convertToFormat(QImage::Format_RGB32));
    // Missing directories are not created on the way; the save throws.
    EXPECT_THROW(SaveClockPicture(clock, fake.programDir() + "no/such/dir/clock.png"), Error);
}

// The picture is one Kuvelo makes: a link standing at the name the user gave
// is replaced, and the file it pointed at is left as it was.
TEST(RenderTest, ALinkAtTheNameIsReplacedAndItsTargetKept)
{
    // The temporary environment lives to the end of this statement, so its directory is still
    // there while the theme is rendered.
    const Bitmap clock = RenderTheme(test::FakeEnvironment().programDir(), At1008(), 0, 0);
    for (const char* name : {"clock.png", "clock.bmp"}) {
        SCOPED_TRACE(name);
        QTemporaryDir out;
        QTemporaryDir elsewhere;
        const std::string precious = elsewhere.filePath("precious.txt").toStdString();
        const std::string file = out.filePath(name).toStdString();
        test::WriteFile(precious, "the user's own words");
        // The link has to stand at the output name before the save. A save that simply opened that
        // name for writing would follow it and overwrite the text file.
        std::filesystem::create_symlink(precious, file);
        SaveClockPicture(clock, file);
        EXPECT_EQ(test::ReadFile(precious), "the user's own words");
        EXPECT_FALSE(std::filesystem::is_symlink(file));
        EXPECT_EQ(QImage(QString::fromStdString(file)).size(), clock.size());
        EXPECT_EQ(test::FilesIn(out.path().toStdString()), std::set<std::string>{name}) << "a temporary was left";
    }
}

TEST(RenderTest, ThemePicturesInEachFormatRenderOrSayWhyNot)
{
    const test::FakeEnvironment fake;
    const std::string dir = KUVELO_TEST_DATA "/pictures/";
    struct Row {
        const char* file;
        const char* error;  // null: it renders
    };
    for (const Row row : {Row{"opaque.png", nullptr}, Row{"alpha.png", nullptr}, Row{"photo.jpg", nullptr},
                          Row{"frames.gif", nullptr}, Row{"picture.webp", nullptr}, Row{"picture.tif", nullptr},
                          Row{"truncated.png", "ビットマップイメージが不正です"},
                          Row{"huge.png", "ビットマップイメージが大きすぎます (100000 × 100000)"}}) {
        // One environment serves all rows, because Env.ini is written anew for each and names only
        // that row's picture.
        test::WriteFile(fake.programDir() + "Env.ini",
                        "[Default]\r\nSectName=Default\r\nPicPath=" + dir + "\r\nPaName=" + row.file + "\r\n");
        if (!row.error) {
            const Bitmap clock = RenderTheme(fake.programDir(), At1008(), 0, 0);
            // The clock takes the size of its theme picture, and every readable sample is 16 x 12,
            // so one expected size does for all formats.
            EXPECT_EQ(clock.size(), QSize(16, 12)) << row.file;
            continue;
        }
        try {
            RenderTheme(fake.programDir(), At1008(), 0, 0);
            // Reached only when nothing was thrown; without it a broken picture that rendered
            // after all would pass unnoticed.
            ADD_FAILURE() << row.file << " rendered";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), row.error) << row.file;
        }
    }
}

TEST(RenderTest, OverAPictureTheClockStandsWhereTheDesktopWouldShowIt)
{
    const test::FakeEnvironment fake;
    const QTemporaryDir dir;
    const std::string photo = dir.path().toStdString() + "/photo.png";
    QImage picture(400, 100, QImage::Format_RGB32);  // twice as wide as the screen: zoom cuts its sides
    picture.fill(qRgb(0x20, 0x80, 0x20));
    for (int x = 0; x < 80; ++x)  // clear of the cut, so no filter blends it in
        for (int y = 0; y < 100; ++y)
            picture.setPixel(x, y, qRgb(0xff, 0, 0));
    ASSERT_TRUE(picture.save(QString::fromStdString(photo)));
    const Bitmap clock = RenderTheme(fake.programDir(), At1008(), 0, 0);

    RenderRequest request = At1008();
    request.over = photo;
    // To fill 600 x 300 the 400 x 100 picture is enlarged by the larger of 600/400 and 300/100,
    // which is 3, giving 1200 x 300. 300 columns are then cut from each side, or 100 of the
    // original ones. The red strip is 80 wide, so 20 green columns lie between it and the cut.
    request.size = QSize(600, 300);
    request.corner = ClockCorner::BottomLeft;
    request.margin = 5;
    const QImage over = RenderTheme(fake.programDir(), request, 0, 0).image();
    ASSERT_EQ(over.size(), QSize(600, 300));
    // The margin counts from both edges of the corner: a clock 128 high would start at row 300 - 5
    // - 128 = 167 and leave the last 5 rows free.
    EXPECT_EQ(over.copy(QRect(QPoint(5, 300 - 5 - clock.height()), clock.size())), clock.image());
    EXPECT_EQ(over.pixel(599, 0), qRgb(0x20, 0x80, 0x20));
    EXPECT_EQ(over.pixel(0, 0), qRgb(0x20, 0x80, 0x20)) << "zoomed and cut, the red strip is off the screen";

    // A picture that cannot be read stops the render instead of giving the clock without it.
    request.over = dir.path().toStdString() + "/missing.png";
    EXPECT_THROW(RenderTheme(fake.programDir(), request, 0, 0), Error);
}

}  // namespace
