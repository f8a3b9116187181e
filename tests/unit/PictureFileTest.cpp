// Theme pictures in the formats people have: each loads with its pixels and
// transparency, or gives the message a bitmap would.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

#include "TestFiles.h"
#include "platform/Error.h"
#include "platform/PictureFile.h"

using namespace kuvelo;

namespace {

// The file names are appended straight to this, so it has to end in a slash.
const std::string kPictures = KUVELO_TEST_DATA "/pictures/";
const QRgb kYellow = qRgb(0xe0, 0xc0, 0x20);
const QRgb kBlue = qRgb(0x20, 0x60, 0xa0);

// QTemporaryDir deletes its directory with everything in it when it is destroyed, so files a test
// writes here last until its Scratch goes out of scope. path() has no slash at its end; callers
// put one before the file name.
struct Scratch {
    QTemporaryDir dir;
    std::string path() const { return dir.path().toStdString(); }
};

// Gives an empty string when the picture loads, so a file that should be refused but is not fails
// the comparison with its message. An exception other than Error passes through and fails the test
// by itself.
std::string MessageOf(const std::string& path)
{
    try {
        LoadPictureFile(path);
    } catch (const Error& error) {
        return error.what();
    }
    return {};
}

// Within a lossy format's rounding.
bool Near(QRgb a, QRgb b)
{
    // Each colour channel may be off by up to 6 either way: against a red of 224, 218 passes and
    // 217 does not. Alpha is not compared. kYellow and kBlue are 192 apart in red, so neither can
    // pass for the other.
    return std::abs(qRed(a) - qRed(b)) <= 6 && std::abs(qGreen(a) - qGreen(b)) <= 6 &&
           std::abs(qBlue(a) - qBlue(b)) <= 6;
}

TEST(PictureFileTest, EachFormatLoadsItsPixelsAndOnlyTransparencyKeepsALayer)
{
    struct Row {
        const char* file;
        bool layer;
    };
    // The files share one layout: yellow at (2, 2), and at (12, 9) blue, or transparency in
    // alpha.png.
    for (const Row row : {Row{"opaque.png", false}, Row{"photo.jpg", false}, Row{"frames.gif", false},
                          Row{"picture.webp", false}, Row{"picture.tif", false}, Row{"alpha.png", true}}) {
        const LoadedPicture picture = LoadPictureFile(kPictures + row.file);
        // A wrong size ends the test here, before pixels are read at positions that might lie
        // outside the image.
        ASSERT_EQ(picture.bitmap.size(), QSize(16, 12)) << row.file;
        EXPECT_EQ(picture.bitmap.image().format(), QImage::Format_RGB32) << row.file;
        EXPECT_EQ(!picture.layer.isNull(), row.layer) << row.file;
        EXPECT_TRUE(Near(picture.bitmap.image().pixel(2, 2), kYellow)) << row.file;
        // A GIF shows its first frame; the transparent part is black until a
        // background is chosen.
        const QRgb beside = row.layer ? qRgb(0, 0, 0) : kBlue;
        EXPECT_TRUE(Near(picture.bitmap.image().pixel(12, 9), beside)) << row.file;
    }
}

TEST(PictureFileTest, ATransparentPictureFlattensOntoTheBackgroundGiven)
{
    const LoadedPicture picture = LoadPictureFile(kPictures + "alpha.png");
    // The same point (12, 9) that came out black in the loaded bitmap must now take the given
    // colour. PNG is lossless, so the colours are compared exactly and not through Near.
    const QImage flat = FlattenPicture(picture.layer, qRgb(0x10, 0x80, 0x10));
    EXPECT_EQ(flat.format(), QImage::Format_RGB32);
    EXPECT_EQ(flat.pixel(2, 2), kYellow);
    EXPECT_EQ(flat.pixel(12, 9), qRgb(0x10, 0x80, 0x10));
}

TEST(PictureFileTest, APictureThatCannotBeShownGivesTheBitmapMessages)
{
    const Scratch dir;
    const std::string text = dir.path() + "/notes.png";
    test::WriteFile(text, "not a picture at all");
    const std::string xpm = dir.path() + "/icon.xpm";  // Qt reads it, a theme picture is none
    test::WriteFile(xpm, "/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \"a c #ff0000\", \"a\"};\n");
    struct Row {
        std::string path;
        std::string message;
    };
    // Three kinds of failure are told apart: contents that are no usable picture, a picture too
    // large, whose message carries its dimensions, and a path that cannot be opened, whose message
    // carries the path. A directory counts as the last.
    for (const Row& row : {Row{kPictures + "truncated.png", "ビットマップイメージが不正です"},
                           Row{text, "ビットマップイメージが不正です"},
                           Row{xpm, "ビットマップイメージが不正です"},
                           Row{kPictures + "huge.png", "ビットマップイメージが大きすぎます (100000 × 100000)"},
                           Row{dir.path() + "/missing.png", "ファイル " + dir.path() + "/missing.png は開けません"},
                           Row{dir.path(), "ファイル " + dir.path() + " は開けません"}})
        EXPECT_EQ(MessageOf(row.path), row.message) << row.path;
}

TEST(PictureFileTest, ABitmapIsToldByItsBytesAndKeepsItsOwnDecoder)
{
    const Scratch dir;
    // A bitmap under another name, and one cut short: the bitmap's rules.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(kBlue);
    // The "BMP" argument decides what save() writes, whatever the name ends in, so a loader going
    // by the extension would take this for a PNG.
    const std::string named = dir.path() + "/really-a-bitmap.png";
    ASSERT_TRUE(image.save(QString::fromStdString(named), "BMP"));
    EXPECT_EQ(LoadPictureFile(named).bitmap.image().pixel(1, 1), kBlue);
    std::string bytes = test::ReadFile(named);
    // Cuts into the last stored row of pixels and leaves the header whole, so the file still
    // begins as a bitmap does.
    test::WriteFile(named, bytes.substr(0, bytes.size() - 4));
    EXPECT_EQ(MessageOf(named), "ビットマップイメージが不正です");
}

}  // namespace
