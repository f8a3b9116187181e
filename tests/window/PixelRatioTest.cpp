// The clock on a screen of pixel ratio 2: the window's picture and the
// wallpaper are drawn at twice the size, each tick as the command line draws
// it at --scale 2, and the window shows them one picture pixel per screen pixel.
#include <QPixmap>
#include <gtest/gtest.h>

#include "FakeEnvironment.h"
#include "SampleProgramDir.h"
#include "app/CommandLine.h"
#include "app/window/MainWindow.h"
#include "platform/widgets/Picture.h"
#include "themes/HandFile.h"

using namespace kuvelo;

namespace {

// Qt takes the ratio when the application starts, which is after this.
const bool kRatioTwo = qputenv("QT_SCALE_FACTOR", "2");

RenderRequest AtScaleTwo(int hour, int minute)
{
    RenderRequest request;
    request.hour = hour;
    request.minute = minute;
    request.style.scale = 2;
    return request;
}

TEST(PixelRatioTest, EveryTickOfEverySampleThemeIsTheScaleTwoRender)
{
    ASSERT_TRUE(kRatioTwo);
    std::vector<std::string> themes;
    {
        test::FakeEnvironment fake;
        test::ProvideSamples(fake.programDir(), "Default", false);
        themes = ThemeNamesFromFile(fake.programDir() + "Env.ini");
    }
    themes.push_back("Default");
    for (const std::string& theme : themes) {
        for (bool smooth : {false, true}) {
            SCOPED_TRACE(theme + (smooth ? " smooth" : ""));
            test::FakeEnvironment fake;
            test::ProvideSamples(fake.programDir(), theme, smooth);
            TForm1 form(fake.environment);
            form.show();
            ASSERT_EQ(form.devicePixelRatioF(), 2.0);
            // Minute after minute, each tick redrawing only where the hands were.
            for (auto [h, m] : {std::pair{10, 7}, std::pair{10, 8}, std::pair{3, 41}, std::pair{9, 15}}) {
                fake.time.time = {h, m, 5};
                form.Timer1Timer();
                const QImage rendered = RenderTheme(fake.programDir(), AtScaleTwo(h, m), 0, 0).image();
                ASSERT_EQ(form.Image1->bitmap().image(), rendered) << h << ":" << m;
            }
            ASSERT_TRUE(fake.dialogs.errors().empty());
            // The control keeps the picture's own size on the screen and shows
            // every pixel of the scaled clock as it is.
            const QImage& clock = form.Image1->bitmap().image();
            EXPECT_EQ(form.Image1->size(), clock.size() / 2);
            QImage shown = form.Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
            shown.setDevicePixelRatio(1.0);
            EXPECT_EQ(shown, clock);
        }
    }
}

TEST(PixelRatioTest, TheWallpaperIsDrawnAtTheScreensRatio)
{
    test::FakeEnvironment fake;
    test::ProvideSamples(fake.programDir(), "うさぎ", true);
    TForm1 form(fake.environment);
    form.show();
    form.Timer1Timer();
    form.KuveloClick();
    fake.time.time = {10, 8, 0};
    form.Timer1Timer();
    fake.time.time = {10, 9, 0};
    form.Timer1Timer();
    ASSERT_EQ(fake.desktop.installed.size(), 2u);
    const QImage rendered = RenderTheme(fake.programDir(), AtScaleTwo(10, 9), 0, 0).image();
    EXPECT_EQ(rendered.size(), QSize(2 * 160, 2 * 192));
    EXPECT_EQ(fake.desktop.installed.back().pixels, rendered);
    EXPECT_EQ(LoadBitmapFile(form.ClockBitmapFile()).image(), rendered);
}

}  // namespace
