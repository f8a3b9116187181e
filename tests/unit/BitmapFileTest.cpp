/*
 * Checks reading and writing of BMP files against small fixtures, hand-damaged copies of them and
 * pictures computed in code. The reading tests turn a loaded bitmap into rows of colours with
 * pixelsOf and compare them with a picture written out here, or expect an Error with an exact
 * message. The saving tests make a picture with gradient, save it and mostly read it back with
 * LoadBitmapFile, so a broken loader fails them too. Tests that write files do so in a temporary
 * directory of their own, so they can run in any order.
 */
#include "TestBitmaps.h"
#include "TestFiles.h"
#include "platform/BitmapFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "platform/Error.h"

namespace kuvelo {
namespace {

using ::testing::Eq;
using ::testing::ThrowsMessage;

// The two literals are joined by the preprocessor's rules, so KUVELO_TEST_DATA must be defined by
// the build as a quoted string, not as a bare path.
const std::string kFixtures = KUVELO_TEST_DATA "/bmp/";

// The alpha byte is 0xFF throughout because QImage::pixel reports an opaque pixel that way;
// without it no comparison with pixelsOf would match.
constexpr QRgb R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF, Y = 0xFFFFFF00, K = 0xFF000000;

using Picture = std::vector<std::vector<QRgb>>;  // rows from the top

// The picture that the fixtures hold (see make-fixtures.sh).
const Picture kPicture = {
    {R, Y, Y, Y, G},
    {Y, B, Y, Y, Y},
    {Y, Y, Y, Y, W},
};

// Indexed as rows[y][x] with the top row first, like kPicture. QImage::pixel converts from the
// image's own format, so pictures of different formats compare equal when their colours do.
Picture pixelsOf(const QImage& image)
{
    // A null image has height 0 and gives an empty Picture, so a picture that failed to load shows
    // up as a mismatch and not as a crash.
    Picture rows(image.height(), std::vector<QRgb>(image.width()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            rows[y][x] = image.pixel(x, y);
    return rows;
}

// Gives the message as a std::string, so that comparing it with what() compares the text and not
// two pointers.
std::string invalidBitmap()
{
    return std::string(msg::kInvalidBitmap);
}

TEST(LoadBitmapFile, ReadsEveryVariant)
{
    struct Row {
        const char* file;
        Picture picture;
    };
    // Two files have a picture of their own. One bit per pixel leaves room for two colours, so in
    // rgb1.bmp the red, green and white pixels of kPicture are blue as well. The delta stream
    // skips pixels, and those are expected to be black.
    const Row rows[] = {
        {"rgb1.bmp", {{B, Y, Y, Y, B}, {Y, B, Y, Y, Y}, {Y, Y, Y, Y, B}}},
        {"pal4.bmp", kPicture},
        {"pal8.bmp", kPicture},
        {"rgb555.bmp", kPicture},
        {"bf565.bmp", kPicture},
        {"rgb24.bmp", kPicture},
        {"rgb24-topdown.bmp", kPicture},
        {"rgb32.bmp", kPicture},
        {"rle8.bmp", kPicture},
        {"rle8-delta.bmp", {{K, K, K, K, K}, {K, K, B, K, K}, {G, G, G, G, G}}},
        {"rle4.bmp", kPicture},
        {"os2-8.bmp", kPicture},
        {"os2-24.bmp", kPicture},
        {"v4-565.bmp", kPicture},
        {"v5-32.bmp", kPicture},
        {"im-rle8.bmp", kPicture},
        {"im-v5-565.bmp", kPicture},
        {"im-os2-24.bmp", kPicture},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const Bitmap bitmap = LoadBitmapFile(kFixtures + row.file);
        // pixelsOf hides the format, so it is checked separately: whatever the depth of the file,
        // the loaded image has to be RGB32.
        EXPECT_EQ(bitmap.image().format(), QImage::Format_RGB32);
        EXPECT_EQ(pixelsOf(bitmap.image()), row.picture);
    }
}

TEST(LoadBitmapFile, RejectsBrokenAndHostileFiles)
{
    const std::string rgb24 = test::ReadFile(kFixtures + "rgb24.bmp");
    const std::string rle8 = test::ReadFile(kFixtures + "rle8.bmp");
    const std::string pal8 = test::ReadFile(kFixtures + "pal8.bmp");
    const std::string bf565 = test::ReadFile(kFixtures + "bf565.bmp");
    // The table below writes to b[0] and computes size() - 1, which would wrap round to a huge
    // number for an empty string.
    ASSERT_FALSE(rgb24.empty());
    // Takes the bytes by value, so each row damages its own copy and the fixture stays whole for
    // the rows after it.
    auto with = [](std::string bytes, std::function<void(std::string&)> change) {
        change(bytes);
        return bytes;
    };
    struct Row {
        const char* name;
        std::string bytes;
        // Rows that give only a name and bytes expect this general message; the ones with a
        // hostile size name their own.
        std::string error = invalidBitmap();
    };
    // The size appears as width × height without a sign. Height 0x80000000 is -2147483648 as a
    // signed field, and its magnitude, 2147483648, does not fit in an int32, so the decoder needs
    // a wider type to report it.
    auto tooLarge = [](const char* size) { return "ビットマップイメージが大きすぎます (" + std::string(size) + ")"; };
    // Offsets follow the BMP layout: pixel start at 10, header size at 14, width at 18, height at
    // 22, planes at 26, bits per pixel at 28, compression at 30, and palette or masks from 54. The
    // absolute run announces 9 pixels but brings only 2, and its literal needs an explicit length
    // because it starts with a zero byte. 32768 × 32769 is one row more than 2^30 pixels. The huge
    // sizes expect the size message although their data is missing too, so the size has to be
    // judged before the data.
    const Row rows[] = {
        {"empty", ""},
        {"no BM", with(rgb24, [](std::string& b) { b[0] = 'X'; })},
        {"cut in the file header", rgb24.substr(0, 10)},
        {"cut in the info header", rgb24.substr(0, 30)},
        {"one pixel byte short", rgb24.substr(0, rgb24.size() - 1)},
        {"cut in the palette", pal8.substr(0, 200)},
        {"RLE stream without its end", rle8.substr(0, rle8.size() - 6)},
        {"RLE absolute run past the end", rle8.substr(0, 78) + std::string("\x00\x09\x05\x05", 4)},
        {"65535 x 65535, no data", with(rgb24, [](std::string& b) { test::PutLe32(b, 18, 65535); test::PutLe32(b, 22, 65535); }),
         tooLarge("65535 × 65535")},
        {"65535 x 65535 RLE", with(rle8, [](std::string& b) { test::PutLe32(b, 18, 65535); test::PutLe32(b, 22, 65535); }),
         tooLarge("65535 × 65535")},
        {"over the pixel limit", with(rle8, [](std::string& b) { test::PutLe32(b, 18, 32768); test::PutLe32(b, 22, 32769); }),
         tooLarge("32768 × 32769")},
        {"height INT32_MIN", with(rgb24, [](std::string& b) { test::PutLe32(b, 22, 0x80000000u); }),
         tooLarge("5 × 2147483648")},
        {"width 0", with(rgb24, [](std::string& b) { test::PutLe32(b, 18, 0); })},
        {"negative width", with(rgb24, [](std::string& b) { test::PutLe32(b, 18, uint32_t(-5)); })},
        {"height 0", with(rgb24, [](std::string& b) { test::PutLe32(b, 22, 0); })},
        {"2 planes", with(rgb24, [](std::string& b) { b[26] = 2; })},
        {"7 bits per pixel", with(rgb24, [](std::string& b) { b[28] = 7; })},
        {"unknown compression", with(rgb24, [](std::string& b) { b[30] = 9; })},
        {"RLE8 on 24 bits", with(rgb24, [](std::string& b) { b[30] = 1; })},
        {"top-down RLE", with(rle8, [](std::string& b) { test::PutLe32(b, 22, uint32_t(-3)); })},
        {"unknown header size", with(rgb24, [](std::string& b) { b[14] = 99; })},
        {"pixels past the end of the file", with(rgb24, [](std::string& b) { test::PutLe32(b, 10, 5000); })},
        {"pixels inside the header", with(rgb24, [](std::string& b) { test::PutLe32(b, 10, 20); })},
        {"scattered bit-field mask", with(bf565, [](std::string& b) { test::PutLe32(b, 54, 0xF00F); })},
    };
    QTemporaryDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir.filePath("broken.bmp").toStdString();
        test::WriteFile(path, row.bytes);
        EXPECT_THAT([&] { LoadBitmapFile(path); }, ThrowsMessage<Error>(Eq(row.error)));
    }
}

TEST(LoadBitmapFile, SurvivesEveryCutAndCorruptionOfTheFixtures)
{
    // Run under the sanitizers, this shows that no header value makes the
    // decoder read outside the file.
    std::mt19937 random(1994);
    // Takes whatever fixtures the folder holds, so a new .bmp file is covered without a change
    // here. One that is RLE compressed must have "rle" in its name, or its loadable cuts count as
    // failures.
    for (const auto& entry : QDir(QString::fromStdString(kFixtures)).entryList({"*.bmp"})) {
        SCOPED_TRACE(entry.toStdString());
        const std::string bytes = test::ReadFile(kFixtures + entry.toStdString());
        const bool compressed = entry.contains("rle");
        // Tells whether the bytes load. A refusal must be an Error with the general message;
        // another exception type is not caught here and fails the test.
        auto decode = [](const std::string& b) {
            try {
                DecodeBitmap(reinterpret_cast<const uchar*>(b.data()), b.size());
                return true;
            } catch (const Error& e) {
                EXPECT_EQ(e.what(), invalidBitmap());
                return false;
            }
        };
        // Stops one byte before the full length, since the whole file is meant to load.
        for (size_t size = 0; size < bytes.size(); ++size) {
            // A cut RLE stream may still hold every row; other files must be whole.
            if (!decode(bytes.substr(0, size)) || compressed)
                continue;
            ADD_FAILURE() << "cut to " << size << " bytes loads";
        }
        // The size fields are left alone: a changed size would only make an
        // RLE picture large and slow (the table above covers hostile sizes).
        constexpr size_t kSizeFields = 18, kSizeFieldsEnd = 26;
        for (int i = 0; i < 1000; ++i) {
            std::string corrupt = bytes;
            // Changes up to three bytes: a position that falls in the size fields is passed over,
            // not drawn again. The fixed seed makes a run repeatable as long as the fixtures stay
            // the same.
            for (int n = 0; n < 3; ++n) {
                const size_t at = random() % corrupt.size();
                if (at < kSizeFields || at >= kSizeFieldsEnd)
                    corrupt[at] = static_cast<char>(random());
            }
            // The result is ignored because a changed colour byte still gives a valid picture.
            // What counts is that decoding ends in a picture or in the expected Error.
            decode(corrupt);
        }
    }
}

TEST(LoadBitmapFile, AcceptsAPictureAsLargeAsTheLargestScreens)
{
    // An RLE stream that ends at once is a whole picture of palette colour 0,
    // so a few bytes can claim a picture of any size.
    std::string bytes = test::ReadFile(kFixtures + "rle8.bmp").substr(0, 78) + std::string("\x00\x01", 2);
    // 16384 × 16384 is 2^28 pixels, which at 4 bytes each take 1 GiB once decoded.
    test::PutLe32(bytes, 18, 16384);
    test::PutLe32(bytes, 22, 16384);
    QTemporaryDir dir;
    const std::string path = dir.filePath("16k.bmp").toStdString();
    test::WriteFile(path, bytes);
    try {
        const Bitmap bitmap = LoadBitmapFile(path);
        EXPECT_EQ(bitmap.size(), QSize(16384, 16384));
        EXPECT_EQ(bitmap.image().pixel(16383, 0), K);
    } catch (const Error& e) {
        // Only the size message excuses a failure. With any other text the assertion ends the test
        // here, before the skip could hide it.
        ASSERT_EQ(e.what(), std::string("ビットマップイメージが大きすぎます (16384 × 16384)"));
        GTEST_SKIP() << "this machine has less than the 2 GiB free that the picture and its copy need";
    }
}

TEST(LoadBitmapFile, AFileThatCannotBeOpenedNamesItsPath)
{
    QTemporaryDir dir;
    // The first path does not exist; the second is the directory itself, which exists but holds no
    // picture. Both have to give the same message.
    for (const std::string& path : {dir.filePath("雲.bmp").toStdString(), dir.path().toStdString()}) {
        SCOPED_TRACE(path);
        EXPECT_THAT([&] { LoadBitmapFile(path); }, ThrowsMessage<Error>(Eq("ファイル " + path + " は開けません")));
    }
}

// A picture with a different colour at every pixel and an odd width.
QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Red depends on x alone and green on y alone, so swapped channels or flipped rows change the
    // picture. Values wrap at 256: column 7 has red 259 - 256 = 3.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, (x * y + 11) % 256));
    return image;
}

TEST(SaveBitmapFile, WritesA24BitBitmapThatReadsBackExactly)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("Kuvelo.bmp").toStdString();
    const QImage picture = gradient(7, 5);
    struct Row {
        const char* name;
        QImage image;
    };
    const Row rows[] = {
        {"RGB32", picture},
        {"ARGB32", picture.convertToFormat(QImage::Format_ARGB32)},
        {"RGB888", picture.convertToFormat(QImage::Format_RGB888)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SaveBitmapFile(row.image, path);

        const std::string bytes = test::ReadFile(path);
        const size_t rowBytes = 24;  // 7 pixels of 3 bytes, padded to 4
        // 54 + 24 * 5 = 174 bytes. This is an assertion that stops the test, because the checks
        // below index into the bytes.
        ASSERT_EQ(bytes.size(), 54 + rowBytes * 5);
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        // Reads four bytes as little-endian, highest byte first. The cast to uint8_t keeps bytes
        // from 0x80 up from being sign-extended into the bits above.
        auto u32 = [&](size_t at) {
            uint32_t v = 0;
            for (int i = 3; i >= 0; --i)
                v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
            return v;
        };
        EXPECT_EQ(u32(2), bytes.size());
        EXPECT_EQ(u32(10), 54u);
        EXPECT_EQ(u32(14), 40u);
        EXPECT_EQ(u32(18), 7u);
        EXPECT_EQ(u32(22), 5u);  // positive: bottom-up
        // The bit depth is a 16-bit field; the mask drops the lower half of the compression field
        // at 30, which the same read picks up.
        EXPECT_EQ(u32(28) & 0xFFFF, 24u);
        EXPECT_EQ(u32(30), 0u);
        // The bottom row comes first, and the padding bytes are zero.
        EXPECT_EQ(static_cast<uint8_t>(bytes[54 + 2]), qRed(picture.pixel(0, 4)));
        // 7 pixels fill bytes 0 to 20 of the row, so 21 to 23 are its padding.
        EXPECT_EQ(bytes.substr(54 + 21, 3), std::string(3, '\0'));

        EXPECT_EQ(pixelsOf(LoadBitmapFile(path).image()), pixelsOf(picture));
        // Qt's own reader serves as a second opinion: a mistake that SaveBitmapFile and
        // LoadBitmapFile share would pass the line above.
        EXPECT_EQ(pixelsOf(QImage(QString::fromStdString(path), "bmp")), pixelsOf(picture));
    }
}

TEST(SaveBitmapFile, ReadsBackALargePicture)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("Kuvelo.bmp").toStdString();
    const QImage picture = gradient(3840, 2160);
    SaveBitmapFile(picture, path);
    // QImage equality covers the format as well as the pixels, so this also relies on the loader
    // returning RGB32, as gradient does.
    EXPECT_EQ(LoadBitmapFile(path).image(), picture);
}

TEST(SaveBitmapFile, ReplacesTheOldFileByRenaming)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("Kuvelo.bmp").toStdString();
    const std::string link = dir.filePath("link.bmp").toStdString();
    test::WriteFile(path, "old picture");
    // A reader holding the old file (here a second name of it) keeps seeing
    // it whole: the new picture arrives as a new file.
    ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
    SaveBitmapFile(gradient(3, 2), path);
    // Had the save written into the existing file, this second name would show the new picture,
    // since both names would still lead to the same data.
    EXPECT_EQ(test::ReadFile(link), "old picture");
    EXPECT_EQ(pixelsOf(LoadBitmapFile(path).image()), pixelsOf(gradient(3, 2)));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"Kuvelo.bmp", "link.bmp"}));
}

TEST(SaveBitmapFile, AFailedSaveRaisesAndLeavesNothing)
{
    QTemporaryDir dir;
    const std::string missingDir = dir.filePath("no such dir").toStdString();
    const std::string inMissingDir = missingDir + "/Kuvelo.bmp";
    const std::string file = dir.filePath("Kuvelo.bmp").toStdString();
    test::WriteFile(file, "old picture");
    struct Row {
        const char* name;
        std::string path;
        QImage image;
    };
    // The null image is aimed at a file that exists, so the refusal has to come before the old
    // picture is replaced.
    const Row rows[] = {
        {"a directory that does not exist", inMissingDir, gradient(3, 2)},
        {"a file taken for a directory", file + "/Kuvelo.bmp", gradient(3, 2)},
        {"a null image", file, QImage()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THAT([&] { SaveBitmapFile(row.image, row.path); }, ThrowsMessage<Error>(Eq(row.path + " に書き込めません")));
    }
    // The missing directory must not be created on the way to the failure.
    EXPECT_FALSE(QDir(QString::fromStdString(missingDir)).exists());
    EXPECT_EQ(test::ReadFile(file), "old picture");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Kuvelo.bmp"});
}

}  // namespace
}  // namespace kuvelo
