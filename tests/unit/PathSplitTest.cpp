#include <gtest/gtest.h>

#include <string>

#include "platform/PathSplit.h"

namespace kuvelo {
namespace {

struct Row {
    std::string path;
    Codepage codepage;
    std::string directory;
    std::string name;
};

TEST(PathSplitTest, SplitsAfterTheLastSeparatorOfItsCodepage)
{
    const std::string hyo = "\x95\x5c";  // 表: its second byte has the code of '\'
    const std::string so = "\x83\x5c";   // ソ, likewise
    const Row rows[] = {
        {"/home/u/Clock.bmp", Codepage::Utf8, "/home/u/", "Clock.bmp"},
        {"/home/u/", Codepage::Utf8, "/home/u/", ""},
        {"Clock.bmp", Codepage::Utf8, "", "Clock.bmp"},
        {"", Codepage::Utf8, "", ""},
        {"/", Codepage::Utf8, "/", ""},
        {"/時計/画像.bmp", Codepage::Utf8, "/時計/", "画像.bmp"},
        {"C:\\dir\\A.BMP", Codepage::Utf8, "", "C:\\dir\\A.BMP"},  // no separators in UTF-8 paths
        {"C:\\" + hyo + "\\A.BMP", Codepage::Cp932, "C:\\" + hyo + "\\", "A.BMP"},
        {"C:\\" + hyo, Codepage::Cp932, "C:\\", hyo},
        {"C:\\" + so + so + ".BMP", Codepage::Cp932, "C:\\", so + so + ".BMP"},
        {"C:A.BMP", Codepage::Cp932, "C:", "A.BMP"},
        {"A.BMP", Codepage::Cp932, "", "A.BMP"},
        {"C:\\a/b.bmp", Codepage::Cp932, "C:\\", "a/b.bmp"},
        {"\xb1\\x", Codepage::Cp932, "\xb1\\", "x"},  // half-width kana is one byte
        {"x\\\x95", Codepage::Cp932, "x\\", "\x95"},  // a lead byte at the very end
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("path '" + row.path + "'");
        EXPECT_EQ(DirectoryPart(row.path, row.codepage), row.directory);
        EXPECT_EQ(NamePart(row.path, row.codepage), row.name);
    }
}

}  // namespace
}  // namespace kuvelo
