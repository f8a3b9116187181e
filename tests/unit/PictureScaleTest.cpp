// The user's picture resampled for the desktop: exact where it must be, and
// as free of moiré and as sharp as ImageMagick's -resize of the same picture.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <random>

#include "clock/PictureScale.h"
#include "clock/WallpaperComposer.h"

using namespace kuvelo;

namespace {

const char* const kConvert = "/usr/bin/convert";
// Rounding to 8 bits may leave a grey of 127.5 as 127 and 128 alternately.
constexpr double kOneLevel = 1.0 / 255;

TEST(PictureScaleTest, FlatColoursEdgesAndSizesComeThroughExactly)
{
    struct Row {
        QSize from, to;
    };
    for (const Row& row : {Row{{6000, 4000}, {1920, 1080}}, Row{{3, 2}, {1920, 1080}}, Row{{1, 1}, {7, 5}},
                           Row{{640, 1}, {3, 1}}, Row{{1, 480}, {1, 7}}, Row{{5, 5}, {5, 2}}}) {
        QImage flat(row.from, QImage::Format_RGB32);
        flat.fill(qRgb(0x33, 0x66, 0x99));
        const QImage out = ResampledPicture(flat, row.to);
        ASSERT_EQ(out.size(), row.to);
        EXPECT_EQ(out.format(), QImage::Format_RGB32);
        for (const QPoint p : {QPoint(0, 0), QPoint(row.to.width() - 1, row.to.height() - 1),
                               QPoint(row.to.width() / 2, row.to.height() / 2)})
            EXPECT_EQ(out.pixel(p), qRgb(0x33, 0x66, 0x99))
                << row.from.width() << "x" << row.from.height() << " to " << row.to.width() << "x" << row.to.height();
    }
    QImage same(4, 4, QImage::Format_RGB32);
    same.fill(Qt::red);
    EXPECT_EQ(ResampledPicture(same, {4, 4}), same) << "its own size: the picture itself";
    EXPECT_TRUE(ResampledPicture(QImage(), {4, 4}).isNull());
    EXPECT_TRUE(ResampledPicture(same, {0, 4}).isNull());

    // Transparency is filtered premultiplied: a transparent neighbour's
    // colour never bleeds into the opaque half.
    QImage half(8, 2, QImage::Format_ARGB32);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 2; ++y)
            half.setPixel(x, y, x < 4 ? qRgba(0, 0, 255, 0) : qRgba(255, 0, 0, 255));
    const QImage layer = ResampledPicture(half, {4, 1});
    EXPECT_EQ(layer.format(), QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < 4; ++x) {
        const QRgb p = layer.pixel(x, 0);
        EXPECT_EQ(qBlue(p), 0) << "column " << x;
        EXPECT_GE(qAlpha(p), qRed(p)) << "column " << x;
    }
    EXPECT_EQ(qAlpha(layer.pixel(3, 0)), 255);
    EXPECT_EQ(qAlpha(layer.pixel(0, 0)), 0);
}

// A photo-sized picture whose left half is too fine for any screen (a
// checkerboard of single pixels and a grating of 2.4-pixel stripes: flat
// grey once shrunk) and whose right half is fixed-seed noise smoothed into
// a grain a screen still shows.
QImage MoirePicture()
{
    QImage picture(6000, 4000, QImage::Format_RGB32);
    std::mt19937 random(36);
    std::uniform_int_distribution<int> grey(0, 255);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            int v = 0;
            if (x < 3000)
                v = y < 2000 ? ((x + y) % 2) * 255
                             : int(std::lround(127.5 + 127.5 * std::cos(2 * M_PI * (x + y) / 2.4)));
            else
                v = grey(random);
            line[x] = qRgb(v, v, v);
        }
    }
    // The noise's grain, a few pixels wide: shrunk it keeps some detail.
    const QRect noise(3000, 0, 3000, 4000);
    QImage grain = picture.copy(noise).scaled(750, 1000, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                       .scaled(3000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter(&picture).drawImage(noise.topLeft(), grain);
    return picture;
}

double Grey(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) / 255.0;
}

// The standard deviation of the grey over a region that should be flat.
double FlatDeviation(const QImage& image, const QRect& region)
{
    double sum = 0, squares = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const double g = Grey(image, x, y);
            sum += g;
            squares += g * g;
        }
    const double n = double(region.width()) * region.height();
    return std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
}

// The mean of what a 3 × 3 box blur takes away: the grain's strength.
double HighPass(const QImage& image, const QRect& region)
{
    double sum = 0;
    for (int y = region.top() + 1; y < region.bottom(); ++y)
        for (int x = region.left() + 1; x < region.right(); ++x) {
            double blur = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    blur += Grey(image, x + dx, y + dy);
            sum += std::abs(Grey(image, x, y) - blur / 9);
        }
    return sum / (double(region.width() - 2) * (region.height() - 2));
}

TEST(PictureScaleTest, AShrunkPhotoIsAsFreeOfMoireAndAsSharpAsImageMagicksResize)
{
    if (!QFileInfo(kConvert).isExecutable())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage picture = MoirePicture();
    const QString source = dir.filePath("moire.png"), reference = dir.filePath("reference.png");
    ASSERT_TRUE(picture.save(source, "PNG", 100));
    // Zoomed to fill 1920 × 1080: 1920 × 1280, the middle 1080 rows shown.
    QProcess convert;
    convert.start(kConvert, {source, "-resize", "1920x1280!", "-crop", "1920x1080+0+100", "+repage", reference});
    ASSERT_TRUE(convert.waitForFinished(120000));
    ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
    const QImage magick(reference);
    ASSERT_EQ(magick.size(), QSize(1920, 1080));

    const QImage ours =
        RenderUserWallpaper({"moire.png", WallpaperStyle::Zoom, qRgb(0, 0, 0)}, picture, {QRect(0, 0, 1920, 1080)});
    ASSERT_EQ(ours.size(), QSize(1920, 1080));
    // Inside each half, clear of the edges where the filters reach across.
    const QRect checks(20, 20, 900, 500), stripes(20, 560, 900, 500), grain(980, 20, 920, 1040);
    for (const QRect& flat : {checks, stripes}) {
        const double theirs = FlatDeviation(magick, flat), mine = FlatDeviation(ours, flat);
        RecordProperty(flat == checks ? "checks" : "stripes", std::to_string(mine) + " vs " + std::to_string(theirs));
        EXPECT_LE(mine, 1.2 * theirs + kOneLevel) << (flat == checks ? "checks" : "stripes") << ": flat grey deviation "
                                              << mine << " against ImageMagick's " << theirs;
    }
    const double theirs = HighPass(magick, grain), mine = HighPass(ours, grain);
    RecordProperty("grain", std::to_string(mine) + " vs " + std::to_string(theirs));
    EXPECT_GE(mine, 0.85 * theirs) << "high-pass " << mine << " against ImageMagick's " << theirs << ": blurred";
    EXPECT_LE(mine, 1.15 * theirs) << "high-pass " << mine << " against ImageMagick's " << theirs << ": aliased";
}

}  // namespace
