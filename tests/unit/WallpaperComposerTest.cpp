// The user's wallpaper rendered in their style on every monitor, and the
// clock composed onto it minute by minute.
#include <gtest/gtest.h>

#include <vector>

#include "clock/WallpaperComposer.h"

using namespace kuvelo;

namespace {

const QRgb kColour = qRgb(0x33, 0x66, 0x99);
const QRgb kRed = qRgb(0xff, 0, 0), kGreen = qRgb(0, 0xff, 0), kBlue = qRgb(0, 0, 0xff), kWhite = qRgb(0xff, 0xff, 0xff);

// A 40 × 20 picture of four quarters, so a place, a cut or a flip shows.
QImage Quarters()
{
    QImage picture(40, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            picture.setPixel(x, y, y < 10 ? (x < 20 ? kRed : kGreen) : (x < 20 ? kBlue : kWhite));
    return picture;
}

// Two monitors side by side, the right one smaller and lower.
const std::vector<QRect> kMonitors{QRect(0, 0, 100, 100), QRect(100, 20, 80, 60)};

TEST(WallpaperComposerTest, EachStyleShowsThePictureAsADesktopDoes)
{
    struct Probe {
        QPoint at;
        QRgb colour;
    };
    struct Row {
        WallpaperStyle style;
        std::vector<Probe> probes;
    };
    const std::vector<Row> rows{
        {WallpaperStyle::None, {{{50, 50}, kColour}, {{140, 50}, kColour}}},
        // 1:1 at each monitor's centre, the colour around.
        {WallpaperStyle::Centred, {{{31, 41}, kRed}, {{68, 58}, kWhite}, {{29, 50}, kColour}, {{50, 39}, kColour},
                                   {{121, 41}, kRed}, {{158, 58}, kWhite}}},
        // From each monitor's top-left corner, repeated.
        {WallpaperStyle::Tiled, {{{0, 0}, kRed}, {{40, 0}, kRed}, {{79, 19}, kWhite}, {{100, 20}, kRed},
                                 {{140, 40}, kRed}}},
        // The corners go to the corners, whatever the aspect.
        {WallpaperStyle::Stretched, {{{0, 0}, kRed}, {{99, 0}, kGreen}, {{0, 99}, kBlue}, {{99, 99}, kWhite},
                                     {{179, 79}, kWhite}}},
        // Fits inside: 100 × 50 on the first monitor, the colour above and below.
        {WallpaperStyle::Scaled, {{{0, 26}, kRed}, {{99, 73}, kWhite}, {{50, 23}, kColour}, {{50, 76}, kColour}}},
        // Fills: 200 × 100 cut to the middle 100 × 100.
        {WallpaperStyle::Zoom, {{{0, 0}, kRed}, {{99, 0}, kGreen}, {{0, 99}, kBlue}, {{99, 99}, kWhite},
                                {{100, 20}, kRed}, {{179, 79}, kWhite}}},
        // One picture over the 180 × 100 box: the right monitor shows its right half.
        {WallpaperStyle::Spanned, {{{0, 0}, kRed}, {{60, 10}, kRed}, {{120, 30}, kGreen}, {{179, 79}, kWhite}}},
    };
    for (const Row& row : rows) {
        const QImage screen = RenderUserWallpaper({"p", row.style, kColour}, Quarters(), kMonitors);
        ASSERT_EQ(screen.size(), QSize(180, 100));
        for (const Probe& probe : row.probes)
            EXPECT_EQ(screen.pixel(probe.at), probe.colour)
                << "style " << int(row.style) << " at " << probe.at.x() << "," << probe.at.y();
    }
    // A gradient on each monitor of its own, from the colour to the end colour.
    struct Shaded {
        Shading shading;
        QPoint end, secondEnd, middle;
    };
    for (const Shaded& row : {Shaded{Shading::Vertical, {0, 99}, {100, 79}, {0, 50}},
                              Shaded{Shading::Horizontal, {99, 0}, {179, 20}, {50, 0}}}) {
        const UserWallpaper shaded{"", WallpaperStyle::None, kColour, {}, row.shading, kRed};
        const QImage screen = RenderUserWallpaper(shaded, {}, kMonitors);
        EXPECT_EQ(screen.pixel(0, 0), kColour) << int(row.shading);
        EXPECT_EQ(screen.pixel(row.end), kRed) << int(row.shading);
        EXPECT_EQ(screen.pixel(100, 20), kColour) << int(row.shading) << ": the second monitor starts its own";
        EXPECT_EQ(screen.pixel(row.secondEnd), kRed) << int(row.shading);
        const QRgb middle = screen.pixel(row.middle);
        EXPECT_NEAR(qRed(middle), (qRed(kColour) + 255) / 2, 3) << int(row.shading);
        EXPECT_NEAR(qBlue(middle), qBlue(kColour) / 2, 3) << int(row.shading);
    }
    // Around a picture scaled to fit: the gradient above and below it.
    const QImage around = RenderUserWallpaper({"p", WallpaperStyle::Scaled, kColour, {}, Shading::Vertical, kRed},
                                              Quarters(), kMonitors);
    EXPECT_EQ(around.pixel(50, 0), kColour);
    EXPECT_EQ(around.pixel(50, 99), kRed);
    EXPECT_EQ(around.pixel(0, 26), kRed) << "the picture over it";
    // No picture: the colour alone, in any style.
    EXPECT_EQ(RenderUserWallpaper({"", WallpaperStyle::Zoom, kColour}, {}, kMonitors).pixel(50, 50), kColour);
}

TEST(WallpaperComposerTest, TheClockStandsAtItsPlaceInsideTheMonitor)
{
    const QRect monitor(100, 20, 80, 60);
    const QSize clock(20, 10);
    struct Row {
        ClockPlace place;
        QPoint at;
    };
    for (const Row& row : {Row{{ClockCorner::Centre, 7}, {130, 45}}, Row{{ClockCorner::TopLeft, 7}, {107, 27}},
                           Row{{ClockCorner::TopRight, 7}, {153, 27}}, Row{{ClockCorner::BottomLeft, 0}, {100, 70}},
                           Row{{ClockCorner::BottomRight, 7}, {153, 63}},
                           // A margin too large for the monitor shrinks: the clock stays whole.
                           Row{{ClockCorner::BottomRight, 500}, {130, 45}}})
        EXPECT_EQ(ClockRect(monitor, clock, row.place), QRect(row.at, clock)) << int(row.place.corner);
}

TEST(WallpaperComposerTest, TheClockKeepsClearOfThePanelsAndOfTheDesktopsIcons)
{
    const QRect monitor(100, 0, 400, 300);
    const QSize clock(50, 40);
    UserWallpaper icons{"p", WallpaperStyle::Zoom, kColour};
    icons.icons = 7;
    icons.iconCell = QSize(60, 100);  // two rows a column above the panel: four columns for seven
    const UserWallpaper none{"p", WallpaperStyle::Zoom, kColour};
    const QRect panelBelow(100, 0, 400, 260);
    struct Row {
        const char* name;
        QRect workArea;
        ClockPlace place;
        const UserWallpaper& wallpaper;
        QRect area;
    };
    const Row rows[] = {
        {"no work area: the monitor", {}, {ClockCorner::BottomRight, 10}, none, monitor},
        {"a work area elsewhere: the monitor", QRect(0, 0, 50, 50), {ClockCorner::BottomRight, 10}, none, monitor},
        {"a panel below", panelBelow, {ClockCorner::BottomRight, 10}, none, panelBelow},
        {"a work area past the monitor is cut to it", QRect(0, 0, 1000, 260), {ClockCorner::TopRight, 10}, none,
         panelBelow},
        {"icons: a left corner beside their columns", panelBelow, {ClockCorner::TopLeft, 10}, icons,
         QRect(340, 0, 160, 260)},
        {"icons: the bottom-left corner too", panelBelow, {ClockCorner::BottomLeft, 10}, icons,
         QRect(340, 0, 160, 260)},
        {"icons: the right corners and the centre stay", panelBelow, {ClockCorner::TopRight, 10}, icons, panelBelow},
        {"icons: the centre", panelBelow, {ClockCorner::Centre, 10}, icons, panelBelow},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ClockArea(monitor, row.workArea, clock, row.place, row.wallpaper), row.area) << row.name;
    // Icons that leave no room for the clock beside them: it stands where it was placed.
    UserWallpaper crowded = icons;
    crowded.icons = 30;
    EXPECT_EQ(ClockArea(monitor, panelBelow, clock, {ClockCorner::TopLeft, 10}, crowded), panelBelow);

    // Composed: the work areas are in the monitors' own pixels, the screen's
    // picture starts at the left monitor.
    WallpaperComposer composer([](const std::string&) { return QImage(); });
    const std::vector<QRect> monitors{QRect(-100, 0, 100, 100), QRect(0, 0, 100, 100)};
    composer.setBase({"", WallpaperStyle::None, kColour}, monitors);
    QImage grey(20, 10, QImage::Format_RGB32);
    grey.fill(qRgb(0x80, 0x80, 0x80));
    composer.compose(grey, {ClockCorner::BottomRight, 0}, [](Bitmap&) {},
                     {QRect(-100, 0, 100, 100), QRect(0, 0, 100, 70)});
    EXPECT_EQ(composer.screen().pixel(199, 69), qRgb(0x80, 0x80, 0x80)) << "above the panel";
    EXPECT_EQ(composer.screen().pixel(199, 70), kColour);
    EXPECT_EQ(composer.screen().pixel(99, 99), qRgb(0x80, 0x80, 0x80)) << "the monitor without a panel";
    // The centre stays the monitor's while the panels leave it room, and moves
    // only as far as they need.
    composer.compose(grey, {ClockCorner::Centre, 0}, [](Bitmap&) {},
                     {QRect(-100, 0, 100, 100), QRect(0, 0, 100, 50)});
    EXPECT_EQ(composer.screen().pixel(40, 45), qRgb(0x80, 0x80, 0x80)) << "the monitor's centre";
    EXPECT_EQ(composer.screen().pixel(40, 54), qRgb(0x80, 0x80, 0x80));
    EXPECT_EQ(composer.screen().pixel(140, 40), qRgb(0x80, 0x80, 0x80)) << "just above the panel";
    EXPECT_EQ(composer.screen().pixel(140, 49), qRgb(0x80, 0x80, 0x80));
    EXPECT_EQ(composer.screen().pixel(140, 50), kColour);
}

TEST(WallpaperComposerTest, MonitorsAreMovedSoTheScreenStartsAtTheOrigin)
{
    const std::vector<QRect> moved = ScreenMonitors({QRect(-1280, 200, 1280, 1024), QRect(0, 0, 1920, 1080)});
    EXPECT_EQ(moved, (std::vector<QRect>{QRect(0, 200, 1280, 1024), QRect(1280, 0, 1920, 1080)}));
}

TEST(WallpaperComposerTest, TheBaseIsMadeOncePerChangeAndEachMinuteRedrawsOnlyTheClocks)
{
    int reads = 0;
    WallpaperComposer composer([&](const std::string&) {
        ++reads;
        return Quarters();
    });
    const UserWallpaper wallpaper{"photo.png", WallpaperStyle::Stretched, kColour};
    EXPECT_TRUE(composer.setBase(wallpaper, kMonitors));
    EXPECT_FALSE(composer.setBase(wallpaper, kMonitors));
    EXPECT_EQ(reads, 1);
    const QImage base = composer.screen();

    // A clock half transparent: its left half opaque grey, its right half clear.
    QImage clock(20, 10, QImage::Format_ARGB32_Premultiplied);
    clock.fill(Qt::transparent);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            clock.setPixel(x, y, qRgb(0x80, 0x80, 0x80));
    std::vector<QSize> painted;
    const auto hands = [&](Bitmap& piece) {
        painted.push_back(piece.size());
        piece.image().setPixel(19, 9, qRgb(0, 0, 0));  // a hand's tip over the clear half
    };
    EXPECT_TRUE(composer.compose(clock, {ClockCorner::TopLeft, 0}, hands).isEmpty()) << "all of a new base";
    EXPECT_EQ(painted, (std::vector<QSize>{QSize(20, 10), QSize(20, 10)})) << "hands on every monitor";
    const QImage& screen = composer.screen();
    EXPECT_EQ(screen.pixel(0, 0), qRgb(0x80, 0x80, 0x80));
    EXPECT_EQ(screen.pixel(15, 5), base.pixel(15, 5)) << "the clear half shows the wallpaper";
    EXPECT_EQ(screen.pixel(19, 9), qRgb(0, 0, 0));
    EXPECT_EQ(screen.pixel(100, 20), qRgb(0x80, 0x80, 0x80));

    // A new place: the old clocks go back to the wallpaper; only both places changed.
    const QRegion changed = composer.compose(clock, {ClockCorner::BottomRight, 0}, hands);
    EXPECT_EQ(changed, QRegion(QRect(0, 0, 20, 10)) | QRect(100, 20, 20, 10) | QRect(80, 90, 20, 10) |
                           QRect(160, 70, 20, 10));
    EXPECT_EQ(composer.screen().pixel(0, 0), base.pixel(0, 0));
    EXPECT_EQ(composer.screen().copy(QRect(20, 10, 60, 80)), base.copy(QRect(20, 10, 60, 80)));

    // A new wallpaper or new monitors: a new base, read again.
    EXPECT_TRUE(composer.setBase({"other.png", WallpaperStyle::Stretched, kColour}, kMonitors));
    EXPECT_TRUE(composer.setBase({"other.png", WallpaperStyle::Stretched, kColour}, {QRect(0, 0, 50, 50)}));
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(composer.screen().size(), QSize(50, 50));
}

}  // namespace
