// Files a user, a broken disk or an attacker may put where Kuvelo reads: each
// loader gives its error or its default, never crashes, hangs or eats memory,
// and the file it read is still there afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <string>

#include "TestBitmaps.h"
#include "TestFiles.h"
#include "platform/BitmapFile.h"
#include "platform/Error.h"
#include "platform/TIniFile.h"
#include "themes/HandFile.h"

namespace kuvelo {
namespace {

using ::testing::Eq;
using ::testing::ThrowsMessage;

// GoogleTest builds a new fixture for each test, so every test has its own directory and can reuse
// names such as Env.ini.
class HostileInput : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir_.path().toStdString() + "/" + name;
        test::WriteFile(path, bytes);
        return path;
    }
    // A failed open returns a marker and not an empty string. Otherwise a deleted file would pass
    // for an unchanged one in the row whose bytes are empty.
    static std::string read(const std::string& path)
    {
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::ReadOnly))
            return "<missing>";
        return f.readAll().toStdString();
    }

    kuvelo::test::ScratchDir dir_;
};

TEST_F(HostileInput, BitmapsThatAreNoPictureRaiseTheInvalidBitmapError)
{
    const std::string whole = test::BitmapClaiming(4, 2, 2 * 12);
    const std::string invalid(msg::kInvalidBitmap);
    // The size is reported without its sign: a height of -65535 shows as 65535, and INT32_MIN as
    // 2147483648, which a signed 32-bit integer cannot hold. A negative width is invalid instead.
    // The size error also takes precedence over missing pixels, since these files hold just a few
    // bytes of them.
    auto tooLarge = [](const char* size) { return "ビットマップイメージが大きすぎます (" + std::string(size) + ")"; };
    const struct {
        const char* name;
        std::string bytes;
        std::string error;
    } rows[] = {
        {"empty", "", invalid},
        {"header only", whole.substr(0, 14), invalid},
        {"cut in the pixels", whole.substr(0, whole.size() - 1), invalid},
        {"claims 65535 x 65535", test::BitmapClaiming(65535, 65535, 64), tooLarge("65535 × 65535")},
        {"claims 65535 x -65535", test::BitmapClaiming(65535, -65535, 64), tooLarge("65535 × 65535")},
        {"claims -1 x 1", test::BitmapClaiming(-1, 1, 64), invalid},
        {"claims INT32_MIN rows", test::BitmapClaiming(1, INT32_MIN, 64), tooLarge("1 × 2147483648")},
        {"claims 0 x 0", test::BitmapClaiming(0, 0, 0), invalid},
        {"NUL bytes", std::string(4096, '\0'), invalid},
        {"text", "66,0,0,43,0,127\r\n", invalid},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = write("bad.bmp", row.bytes);
        EXPECT_THAT([&] { LoadBitmapFile(path); }, ThrowsMessage<Error>(Eq(row.error)));
        EXPECT_EQ(read(path), row.bytes);
    }
}

TEST_F(HostileInput, OversizedBitmapsLoadWithTheirTrailingBytesIgnored)
{
    // A whole picture followed by 32 MiB of anything still is that picture.
    const std::string whole = test::BitmapClaiming(4, 2, 2 * 12);
    // Surplus bytes are no error, whereas a file one byte short is refused in the test above.
    const std::string path = write("big.bmp", whole + std::string(32 << 20, '\xee'));
    const Bitmap picture = LoadBitmapFile(path);
    EXPECT_EQ(picture.size(), QSize(4, 2));
}

TEST_F(HostileInput, UnreadablePlacesRaiseCannotOpen)
{
    for (const std::string& path : {dir_.path().toStdString() + "/missing.bmp", dir_.path().toStdString()}) {
        SCOPED_TRACE(path);
        // A directory opens on Linux but reads nothing: no valid bitmap either way.
        EXPECT_THROW(LoadBitmapFile(path), Error);
    }
}

TEST_F(HostileInput, HandFilesGiveTheConversionErrorAndKeepTheFigure)
{
    // The first comma already ends an empty token, so a million of them fail at once with nothing
    // stored. The long number is cut to 255 digits, which also bounds the message. NUL bytes are
    // dropped as control bytes and leave an empty token at the end of the data. High bytes are
    // kept and appear in the message as they are.
    const struct {
        const char* name;
        std::string bytes;
        std::string message;
        int stored;  // bytes of the figure changed before the error
    } rows[] = {
        {"a million commas", std::string(1'000'000, ','), "'' は整数ではありません", 0},
        {"a million digits", "66," + std::string(1'000'000, '7'), "'" + std::string(255, '7') + "' は整数ではありません", 1},
        {"NUL bytes", std::string(1000, '\0'), "'' は整数ではありません", 0},
        {"invalid UTF-8", "66,\xff\xfe,127", "'\xff\xfe' は整数ではありません", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HandFigure figure;
        figure.fill(9);
        const std::string path = write("bad.hnd", row.bytes);
        EXPECT_THAT([&] { LoadHandFigure(path, kBuiltinHourFigure, figure); },
                    ThrowsMessage<Error>(Eq(row.message)));
        if (row.stored > 0) {
            EXPECT_EQ(figure[0], 66);
        }
        // Begins behind the stored bytes and stops at the first difference, so one overrun does
        // not print a failure for each byte.
        for (size_t i = static_cast<size_t>(row.stored); i < figure.size(); ++i)
            ASSERT_EQ(figure[i], 9) << "byte " << i;
        EXPECT_EQ(read(path), row.bytes);
    }
}

TEST_F(HostileInput, AHandFileOfMoreThanAFigureStopsAtItsEnd)
{
    std::string bytes;
    // No end code occurs, so the load has to stop when the figure is full and leave the remaining
    // numbers unread.
    for (int i = 0; i < 200'000; ++i)
        bytes += "1,";
    HandFigure figure{};
    LoadHandFigure(write("long.hnd", bytes), kBuiltinHourFigure, figure);
    for (int8_t b : figure)
        ASSERT_EQ(b, 1);
}

TEST_F(HostileInput, AHugeProfileFileReadsAndIsWrittenWhole)
{
    // 50 MB: a section name of 10,000 bytes, long lines, NUL bytes and one
    // real key at the very end.
    std::string bytes = "[" + std::string(10'000, 'S') + "]\r\nK=v\r\n";
    // Each filler line is 2006 bytes long, so nearly 25,000 of them stand between the first
    // section and the key that is looked up.
    const std::string filler = "Key" + std::string(1000, 'x') + "=" + std::string(1000, '\0') + "\r\n";
    while (bytes.size() < 50'000'000)
        bytes += filler;
    bytes += "[Default]\r\nHHSize=250\r\n";
    const std::string path = write("Env.ini", bytes);

    TIniFile ini(path);
    // The default of 100 differs from the stored 250, so a lookup that gave up on the way would
    // show.
    EXPECT_EQ(ini.ReadInteger("Default", "HHSize", 100), 250);
    // Names match by all their bytes, however long.
    EXPECT_EQ(ini.ReadString(std::string(10'000, 'S'), "K", "-"), "v");
    EXPECT_EQ(ini.ReadString("Default", "Missing", "-"), "-");

    ini.WriteInteger("Default", "HHSize", 300);
    const std::string after = read(path);
    // 300 has as many digits as 250, so the file must keep its length and differ in its last five
    // bytes alone. All before them, NUL bytes included, must be written back unchanged.
    ASSERT_EQ(after.size(), bytes.size());
    EXPECT_EQ(after.substr(0, after.size() - 5), bytes.substr(0, bytes.size() - 5));
    EXPECT_EQ(after.substr(after.size() - 5), "300\r\n");
}

TEST_F(HostileInput, ProfileFilesOfNoTextReadAsDefaults)
{
    // The second row does have the section and the key, but its value is no number; that too must
    // give the default.
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"NUL bytes", std::string(100'000, '\0')},
        {"invalid UTF-8", "[Default]\r\nHHSize=\xff\xfe\r\n\x80\x80\x80"},
        {"one long line", std::string(5'000'000, '[')},
        {"a million line ends", std::string(1'000'000, '\n')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = write("Env.ini", row.bytes);
        const TIniFile ini(path);
        EXPECT_EQ(ini.ReadInteger("Default", "HHSize", 100), 100);
        EXPECT_EQ(ini.ReadString("Default", "SectName", "Default"), "Default");
        // Reading settings must not write the file back, not even in a tidied form.
        EXPECT_EQ(read(path), row.bytes);
        // What is listed for such files is left open; the call just must not throw.
        EXPECT_NO_THROW(ThemeNamesFromFile(path));
    }
}

}  // namespace
}  // namespace kuvelo
