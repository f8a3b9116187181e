#include "data/BuiltinPictures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineF>
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace kuvelo {
namespace {

using ColourTest = std::function<bool(QColor)>;

bool isWhite(QColor c) { return c.rgb() == qRgb(255, 255, 255); }
bool isDark(QColor c) { return c.red() < 80 && c.green() < 80 && c.blue() < 80; }
bool isYellowish(QColor c) { return c.red() > 200 && c.green() > 160 && c.blue() < c.green() - 50; }
bool isBlue(QColor c) { return c.blue() > 150 && c.blue() > c.red() + 60 && c.blue() > c.green() + 40; }
bool isRed(QColor c) { return c.red() > 150 && c.red() > c.green() + 80 && c.red() > c.blue() + 80; }

bool anyIn(const QImage& image, QRect area, const ColourTest& test)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixelColor(x, y)))
                return true;
    return false;
}

bool allIn(const QImage& image, QRect area, const ColourTest& test)
{
    return !anyIn(image, area, [&](QColor c) { return !test(c); });
}

QPoint around(QPoint centre, double degrees, double distance)
{
    const double a = degrees * std::numbers::pi / 180;
    return centre + QPoint(static_cast<int>(std::lround(distance * std::sin(a))),
                           static_cast<int>(std::lround(-distance * std::cos(a))));
}

TEST(BuiltinPictures, SizesFormatsAndColours)
{
    struct Row {
        const char* name;
        QImage image;
        int size;
        QImage::Format format;
        int maxColours;
    };
    const Row rows[] = {
        {"clock", BuiltinClockPicture(), 128, QImage::Format_RGB32, 0},
        {"about", AboutPicture(), 160, QImage::Format_Indexed8, 256},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.image.size(), QSize(row.size, row.size));
        EXPECT_EQ(row.image.format(), row.format);
        EXPECT_FALSE(row.image.hasAlphaChannel());
        if (row.maxColours) {
            EXPECT_GT(row.image.colorCount(), 0);
            EXPECT_LE(row.image.colorCount(), row.maxColours);
        }
        // Exactly white, also after the reduction to a palette.
        EXPECT_TRUE(isWhite(row.image.pixelColor(0, 0)));
    }
}

TEST(BuiltinPictures, AboutPictureKeepsItsColoursThroughThePalette)
{
    // Median cut must leave room for the small areas, not only the big yellow face.
    const QImage about = AboutPicture();
    EXPECT_TRUE(anyIn(about, {0, 0, 160, 50}, isBlue));
    EXPECT_TRUE(anyIn(about, {0, 120, 160, 40}, isRed));
    EXPECT_TRUE(isYellowish(about.pixelColor(80 + 20, 80 + 20)));
    EXPECT_TRUE(allIn(about, {0, 0, 6, 6}, isWhite));
}

class ClockPicture : public testing::Test {
protected:
    const QImage clock = BuiltinClockPicture();
    const QPoint pivot{64, 64};
};

TEST_F(ClockPicture, PivotSitsInABlackRing)
{
    EXPECT_FALSE(isDark(clock.pixelColor(pivot)));
    for (double degrees = 0; degrees < 360; degrees += 15) {
        SCOPED_TRACE(degrees);
        bool dark = false;
        for (double r = 3; r <= 5; r += 0.5)
            dark = dark || isDark(clock.pixelColor(around(pivot, degrees, r)));
        EXPECT_TRUE(dark);
        EXPECT_FALSE(isDark(clock.pixelColor(around(pivot, degrees, 7))));
    }
}

TEST_F(ClockPicture, FaceIsYellowAndHoldsTheDefaultHands)
{
    // Between the ring and the marks the face is yellow all round.
    for (double degrees = 0; degrees < 360; degrees += 10)
        for (double r : {10.0, 25.0, 40.0})
            EXPECT_TRUE(isYellowish(clock.pixelColor(around(pivot, degrees, r))))
                << degrees << "° at " << r;

    // The 53-pixel minute hand never leaves the face, whatever the minute.
    for (double degrees = 0; degrees < 360; degrees += 3)
        EXPECT_FALSE(isWhite(clock.pixelColor(around(pivot, degrees, 53)))) << degrees << "°";

    // The face is centred on the pivot: it reaches as far left, right and down
    // (up, the hammer stands on it).
    auto reach = [&](QPoint step) {
        int r = 0;
        while (!isWhite(clock.pixelColor(pivot + step * (r + 1))))
            ++r;
        return r;
    };
    EXPECT_EQ(reach({-1, 0}), reach({1, 0}));
    EXPECT_EQ(reach({-1, 0}), reach({0, 1}));
}

TEST_F(ClockPicture, HasTwelveBoldHourMarks)
{
    // Along each hour the mark is dark for several pixels; halfway between two
    // minute marks there is none.
    for (int hour = 0; hour < 12; ++hour) {
        SCOPED_TRACE(hour);
        int dark = 0;
        for (int r = 42; r <= 53; ++r)
            dark += isDark(clock.pixelColor(around(pivot, hour * 30, r)));
        EXPECT_GE(dark, 5);
        EXPECT_FALSE(isDark(clock.pixelColor(around(pivot, hour * 30 + 3, 50))));
    }
    // Minute marks, short, between the hours.
    for (int minute : {1, 7, 23, 44, 59}) {
        bool dark = false;
        for (int r = 48; r <= 53; ++r)
            dark = dark || isDark(clock.pixelColor(around(pivot, minute * 6, r)));
        EXPECT_TRUE(dark) << "minute " << minute;
        EXPECT_FALSE(isDark(clock.pixelColor(around(pivot, minute * 6, 44)))) << "minute " << minute;
    }
}

TEST_F(ClockPicture, BellsAboveFeetBelowOnWhite)
{
    struct Row {
        const char* what;
        QRect area;
        ColourTest test;
        bool everywhere;  // else somewhere
    };
    const Row rows[] = {
        {"left bell", {0, 0, 64, 40}, isBlue, false},
        {"right bell", {64, 0, 64, 40}, isBlue, false},
        {"left foot", {0, 100, 64, 28}, isRed, false},
        {"right foot", {64, 100, 64, 28}, isRed, false},
        {"no blue below", {0, 64, 128, 64}, [](QColor c) { return !isBlue(c); }, true},
        {"no red above", {0, 0, 128, 64}, [](QColor c) { return !isRed(c); }, true},
    };
    for (const Row& row : rows)
        EXPECT_TRUE(row.everywhere ? allIn(clock, row.area, row.test) : anyIn(clock, row.area, row.test))
            << row.what;
    for (const QPoint corner : {QPoint(0, 0), QPoint(124, 0), QPoint(0, 124), QPoint(124, 124)})
        EXPECT_TRUE(allIn(clock, {corner, QSize(4, 4)}, isWhite)) << corner.x() << "," << corner.y();
}

// The mean difference of two pictures of one size, per channel and pixel (0..255).
double MeanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q))
                   + std::abs(qAlpha(p) - qAlpha(q));
        }
    return sum / (4.0 * a.width() * a.height());
}

TEST(BuiltinPictures, TheIconIsOneDesignAtEverySize)
{
    const QImage large = ProgramIconImage(256);
    // The drawn sizes, and sizes between and beyond them.
    for (const int size : {16, 20, 22, 24, 32, 40, 48, 64, 128, 512}) {
        SCOPED_TRACE(size);
        const QImage icon = ProgramIconImage(size);
        ASSERT_EQ(icon.size(), QSize(size, size));
        EXPECT_LT(qAlpha(icon.pixel(0, 0)), 192) << "a rounded corner is clear";
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255);
        const auto isBrick = [](QColor c) { return c.red() > c.green() + 60 && c.red() > c.blue() + 60; };
        EXPECT_TRUE(anyIn(icon, QRect(size - std::max(2, size / 16), 0, std::max(2, size / 16), size), isBrick))
            << "the wall shows at the right edge";
        // Seen from afar, as a shape of colours: the sizes below 32 are the
        // face alone on the wall, drawn pixel for pixel, and the 32 has bolder
        // lines and few colours, but the one design.
        const auto afar = [](const QImage& image) {
            return image.scaled(8, 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
        };
        // Those below 32 differ by some 38 to 45, another picture by over 60.
        EXPECT_LT(MeanDifference(afar(icon), afar(large)), size < 32 ? 50.0 : size == 32 ? 36.0 : 4.0);
    }
}

// At panel and title-bar sizes the icon must still read as a clock: two hands
// from the hub, neither lying on a tick's axis, and neither touching a tick or
// the ring (joined, they read as a crosshair).
TEST(BuiltinPictures, TheSmallIconsHandsStandApartFromTheTicks)
{
    for (const int size : {16, 22, 24, 32}) {
        SCOPED_TRACE(size);
        const QImage icon = ProgramIconImage(size);
        const auto ink = [&](QPoint p) {
            return icon.rect().contains(p) && qAlpha(icon.pixel(p)) == 255 && isDark(icon.pixelColor(p));
        };
        // The hub: the ink nearest the middle of the white face.
        QPointF faceSum;
        int faceCount = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (isWhite(icon.pixelColor(x, y))) {
                    faceSum += QPointF(x, y);
                    ++faceCount;
                }
        ASSERT_GT(faceCount, size * size / 8) << "a white face";
        const QPointF middle = faceSum / faceCount;
        QPoint hub(-1, -1);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (ink({x, y}) && (hub.x() < 0 || QLineF(middle, QPointF(x, y)).length() <
                                                       QLineF(middle, QPointF(hub)).length()))
                    hub = {x, y};
        ASSERT_LT(QLineF(middle, QPointF(hub)).length(), size / 8.0) << "ink at the middle of the face";

        // The hands: the ink joined to the hub, neighbours by edge or corner.
        std::vector<QPoint> hands{hub};
        std::vector<bool> seen(size * size, false);
        seen[hub.y() * size + hub.x()] = true;
        for (std::size_t i = 0; i < hands.size(); ++i)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const QPoint next = hands[i] + QPoint(dx, dy);
                    if (ink(next) && !seen[next.y() * size + next.x()]) {
                        seen[next.y() * size + next.x()] = true;
                        hands.push_back(next);
                    }
                }
        // Ticks and ring lie on the hub's row and column, away from the hub.
        for (const QPoint& p : hands) {
            const QPoint d = p - hub;
            const bool onAxis = std::abs(d.x()) <= 1 || std::abs(d.y()) <= 1;
            ASSERT_FALSE(onAxis && std::max(std::abs(d.x()), std::abs(d.y())) > size / 4)
                << p.x() << "," << p.y() << ": the hands run into a tick or the ring";
        }
        // Two hands: the far ends of the hands' ink in two directions, both off the axes.
        std::vector<double> ends;
        for (const QPoint& p : hands) {
            const QPoint d = p - hub;
            if (std::hypot(d.x(), d.y()) < size * 0.15)
                continue;
            const double degrees = std::atan2(d.x(), -d.y()) * 180 / std::numbers::pi;
            const double offAxis = std::abs(std::remainder(degrees, 90.0));
            EXPECT_GT(offAxis, 20.0) << p.x() << "," << p.y() << ": a hand along a tick's axis";
            if (std::none_of(ends.begin(), ends.end(), [&](double e) { return std::abs(std::remainder(e - degrees, 360.0)) < 45; }))
                ends.push_back(degrees);
        }
        EXPECT_EQ(ends.size(), 2u) << "two hands reaching out from the hub";

        if (size == 16) {
            std::vector<QRgb> colours;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const QRgb pixel = icon.pixel(x, y);
                    if (qAlpha(pixel) == 0)
                        continue;
                    EXPECT_EQ(qAlpha(pixel), 255) << x << "," << y << ": half clear";
                    if (std::find(colours.begin(), colours.end(), pixel) == colours.end())
                        colours.push_back(pixel);
                }
            EXPECT_LE(colours.size(), 3u) << "three colours at most at 16 pixels";
        }
    }
}

TEST(BuiltinPictures, TheWindowsIconKeepsToTheClassicSixteenColours)
{
    const std::vector<QRgb> classic{0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                    0x008080, 0xc0c0c0, 0x808080, 0xff0000, 0x00ff00, 0xffff00,
                                    0x0000ff, 0xff00ff, 0x00ffff, 0xffffff};
    const QImage icon = ProgramIconImage(32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb pixel = icon.pixel(x, y);
            if (qAlpha(pixel) == 0)
                continue;
            ASSERT_EQ(qAlpha(pixel), 255) << x << "," << y << ": half clear";
            ASSERT_NE(std::find(classic.begin(), classic.end(), pixel & 0xffffff), classic.end())
                << x << "," << y << ": " << std::hex << pixel;
        }
}

}  // namespace
}  // namespace kuvelo
