// Hostile files named by "Env.ini": the window shows the one error of the
// first bad file, then runs; a huge "Env.ini" starts and closes like any
// other, and the settings write at close loses none of it.
#include <gtest/gtest.h>

#include "FakeEnvironment.h"
#include "TestFiles.h"
#include "app/MainWindow.h"
#include "platform/TIniFile.h"
#include "platform/widgets/Picture.h"

using namespace kuvelo;

namespace {

// A 24-bit bitmap header claiming width x height, with `pixels` bytes behind it.
std::string bitmapClaiming(int32_t width, int32_t height, size_t pixels)
{
    std::string b(54, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = 24;
    return b + std::string(pixels, '\x40');
}

class HostileFilesTest : public ::testing::Test {
protected:
    test::FakeEnvironment fake;
    std::string dir = fake.programDir();
    std::string envIni = dir + "Env.ini";
};

TEST_F(HostileFilesTest, ABadFileGivesOneErrorAndTheWindowRuns)
{
    const struct {
        const char* name;
        std::string picture;  // empty: the theme names none
        std::string hand;     // empty: the theme names none
        std::string error;
    } rows[] = {
        {"a picture claiming 65535 x 65535", bitmapClaiming(65535, 65535, 100), "", "ビットマップイメージが大きすぎます (65535 × 65535)"},
        {"a picture cut short", bitmapClaiming(64, 64, 1000), "", "ビットマップイメージが不正です"},
        {"a picture of NUL bytes", std::string(10000, '\0'), "", "ビットマップイメージが不正です"},
        {"a hand of a million commas", "", std::string(1'000'000, ','), "'' は整数ではありません"},
        {"a hand of invalid UTF-8", "", "66,\xc3\x28,127", "'\xc3\x28' は整数ではありません"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::FakeEnvironment fake;
        const std::string dir = fake.programDir();
        std::string theme = "[Default]\r\nSectName=Bad\r\n[Bad]\r\n";
        if (!row.picture.empty()) {
            ASSERT_TRUE(test::WriteFile(dir + "bad.bmp", row.picture));
            theme += "PicPath=" + dir + "\r\nPaName=bad.bmp\r\n";
        }
        if (!row.hand.empty()) {
            ASSERT_TRUE(test::WriteFile(dir + "bad.hnd", row.hand));
            theme += "HHPath=" + dir + "\r\nHHName=bad.hnd\r\n";
        }
        ASSERT_TRUE(test::WriteFile(dir + "Env.ini", theme));

        TForm1 form(fake.environment);
        EXPECT_EQ(fake.dialogs.errors(), std::vector<std::string>{row.error});
        form.show();
        form.Timer1Timer();
        EXPECT_EQ(form.Image1->bitmap().size(), QSize(128, 128)) << "the built-in picture stays";
        form.close();
        EXPECT_EQ(fake.dialogs.errors().size(), 1u) << "nothing else failed";
        EXPECT_EQ(TIniFile(dir + "Env.ini").ReadString("Default", "SectName", "-"), "Bad");
        EXPECT_EQ(test::ReadFile(dir + (row.picture.empty() ? "bad.hnd" : "bad.bmp")),
                  row.picture.empty() ? row.hand : row.picture);
    }
}

TEST_F(HostileFilesTest, AHugeSettingsFileStartsAndLosesNothingAtClose)
{
    // 50 MB of themes and long lines; the one that is current stands last.
    std::string bytes = "[Default]\r\nSectName=Last\r\n[" + std::string(10'000, 'N') + "]\r\n";
    const std::string line = "; " + std::string(2000, 'x') + "\r\n";
    for (int i = 0; bytes.size() < 50'000'000; ++i)
        bytes += (i % 1000 == 0 ? "[Theme" + std::to_string(i) + "]\r\nHHSize=120\r\n" : line);
    bytes += "[Last]\r\nHHSize=250\r\n";
    ASSERT_TRUE(test::WriteFile(envIni, bytes));

    TForm1 form(fake.environment);
    EXPECT_TRUE(fake.dialogs.errors().empty());
    EXPECT_EQ(form.HHSize, 250);
    form.show();
    form.Timer1Timer();
    form.close();
    EXPECT_TRUE(fake.dialogs.errors().empty());

    // Every line of the old file is still there, in its place.
    const std::string after = test::ReadFile(envIni);
    ASSERT_GE(after.size(), bytes.size());
    const size_t from = bytes.find("\r\n[" + std::string(10'000, 'N'));
    const size_t to = bytes.rfind("[Last]");
    EXPECT_EQ(after.substr(after.find("\r\n[" + std::string(10'000, 'N')), to - from), bytes.substr(from, to - from));
    EXPECT_EQ(TIniFile(envIni).ReadInteger("Last", "HHSize", 0), 250);
    EXPECT_EQ(TIniFile(envIni).ReadInteger("Theme1000", "HHSize", 0), 120);
}

}  // namespace
