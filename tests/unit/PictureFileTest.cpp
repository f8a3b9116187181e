// Theme pictures in the formats people have: each loads with its pixels and
// transparency, or gives the message a bitmap would.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "TestBitmaps.h"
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

namespace {

uint32_t Crc32(std::string_view bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<uint8_t>(c);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

std::string Be32(uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string Chunk(const std::string& type, const std::string& data)
{
    return Be32(static_cast<uint32_t>(data.size())) + type + data + Be32(Crc32(type + data));
}

// A PNG whose header declares width x height and which holds a few bytes of
// compressed pixels: a decompression bomb's shape.
std::string PngClaiming(uint32_t width, uint32_t height)
{
    const std::string header = Be32(width) + Be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
    return "\x89PNG\r\n\x1a\n" + Chunk("IHDR", header) + Chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
           Chunk("IEND", "");
}

// An RLE8 bitmap that declares width x height in a few bytes.
std::string Rle8Claiming(int32_t width, int32_t height)
{
    std::string b = test::BitmapClaiming(width, height, 0);
    b[28] = 8;
    b[30] = 1;  // RLE8
    test::PutLe32(b, 46, 2);  // two palette colours
    b += std::string(8, '\0');
    test::PutLe32(b, 10, static_cast<uint32_t>(b.size()));
    b += std::string(1024, '\0') + std::string("\x00\x01", 2);
    test::PutLe32(b, 34, 1026);
    test::PutLe32(b, 2, static_cast<uint32_t>(b.size()));
    return b;
}

std::string Put(const Scratch& scratch, const std::string& name, const std::string& bytes)
{
    const std::string path = scratch.path() + "/" + name;
    test::WriteFile(path, bytes);
    return path;
}

}  // namespace

TEST(PictureFileTest, APictureLargerThanAnyScreenIsRefusedBeforeAnyDecoding)
{
    Scratch scratch;
    const struct {
        const char* name;
        std::string bytes;
        std::string size;
    } rows[] = {
        {"rle8-bomb.bmp", Rle8Claiming(32767, 32767), "32767 × 32767"},
        {"png-bomb.png", PngClaiming(20000, 20000), "20000 × 20000"},
        {"wide.png", PngClaiming(40000, 1), "40000 × 1"},
        {"just-over.bmp", test::BitmapClaiming(16385, 16384, 0), "16385 × 16384"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MessageOf(Put(scratch, row.name, row.bytes)), "ビットマップイメージが大きすぎます (" + row.size + ")");
    }
}

TEST(PictureFileTest, APngTooShortToHoldThePixelsItDeclaresIsInvalidBeforeDecoding)
{
    // 8000 x 8000 in RGB is 192 MB of rows: no deflate stream of a few bytes holds them.
    Scratch scratch;
    EXPECT_EQ(MessageOf(Put(scratch, "short.png", PngClaiming(8000, 8000))), "ビットマップイメージが不正です");
}

TEST(PictureFileTest, APictureTheProcessMayNotTakeIsTooLargeUnderItsOwnMemoryLimit)
{
    // 6000 x 6000 fits the machine, not 300 MB more than the process has
    // mapped; the limit is set in a child, which reports the message.
    Scratch scratch;
    const std::string path = Put(scratch, "big.png", PngClaiming(6000, 6000));
    auto loadUnderLimit = [&path] {
        const long pages = std::strtol(test::ReadFile("/proc/self/statm").c_str(), nullptr, 10);
        const rlim_t mapped = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = mapped + (rlim_t{300} << 20);
        setrlimit(RLIMIT_AS, &limit);
        std::fputs(MessageOf(path).c_str(), stderr);
        std::_Exit(0);
    };
    EXPECT_EXIT(loadUnderLimit(),
        ::testing::ExitedWithCode(0), "ビットマップイメージが大きすぎます \\(6000 × 6000\\)");
}
