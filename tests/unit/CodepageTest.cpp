/*
 * Checks the conversions between UTF-8, code page 932 and UTF-16 against literal byte strings,
 * along with the UTF-8 validity check and the cut to a byte limit. The tests share no state and
 * run in any order; most walk a table of rows and trace the row at hand, so a failure names its
 * input. Conversions that can refuse their input are compared with std::nullopt, which keeps a
 * refusal apart from an empty result.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Codepage.h"

namespace kuvelo {
namespace {

TEST(CodepageTest, RecognisesWellFormedUtf8)
{
    // A check of lead and continuation bits alone would pass four of the bad rows: C0 AF and E0 80
    // AF both decode to 0x2F, ED A0 80 to U+D800 and F4 90 80 80 to U+110000.
    const struct {
        std::string bytes;
        bool valid;
    } rows[] = {
        {"", true},
        {"Default", true},
        {"時計 テーマ", true},
        {"\xf0\x9f\x95\x90", true},   // U+1F550, four bytes
        {"\x95\x5c", false},          // 表 in code page 932
        {"\x8e\x9e\x8c\x76", false},  // 時計 in code page 932
        {"\xc0\xaf", false},          // overlong '/'
        {"\xe0\x80\xaf", false},      // overlong, three bytes
        {"\xed\xa0\x80", false},      // a surrogate
        {"\xf4\x90\x80\x80", false},  // above U+10FFFF
        {"\xe6\x99", false},          // cut off
        {"\x80", false},              // a lone continuation byte
        {"\xff", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(IsValidUtf8(row.bytes), row.valid);
    }
}

TEST(CodepageTest, ConvertsCodepage932WithItsWindowsExtensions)
{
    EXPECT_EQ(Cp932ToUtf8("\x95\x5c\x8e\x9e\x8c\x76"), "表時計");
    EXPECT_EQ(Cp932ToUtf8("[Default]\r\nPaName=A.bmp"), "[Default]\r\nPaName=A.bmp");
    EXPECT_EQ(Cp932ToUtf8("\xb1\xb2"), "ｱｲ");  // half-width kana
    // Code page 932 reads 0x5C as '\' and has the NEC and IBM rows.
    EXPECT_EQ(Cp932ToUtf8("\\\x87\x40\xfa\x40\x81\x60"), "\\①ⅰ～");
}

TEST(CodepageTest, ExactConversionRefusesBytesThatAreNoCharacter)
{
    EXPECT_EQ(Cp932ToUtf8Exactly("\x95\x5c\x8e\x9e\x8c\x76"), "表時計");
    EXPECT_EQ(Cp932ToUtf8Exactly(""), "");
    // A lead byte with nothing after it, then pairs whose second byte is 0x7F or 0x3F, which no
    // pair may have. The good "x" in front does not save the second: the whole result is refused.
    for (const char* bytes : {"\x95", "x\x81\x7f", "\x81\x3f"}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(Cp932ToUtf8Exactly(bytes), std::nullopt);
    }
}

TEST(CodepageTest, Codepage932ReadsTheBytesWhereQtDiffersAsWindowsDoes)
{
    const struct {
        std::string bytes;
        std::string text;
    } rows[] = {
        {"\x1a\x1c\x7f", "\x1a\x1c\x7f"},
        {"\x80", "\u0080"},
        {"\xa0\xfd\xfe\xff", "\uf8f0\uf8f1\uf8f2\uf8f3"},
        {"\x81\x80\x88\xa0", "÷唖"},  // 0x80 and 0xA0 also come second in a pair
        {"a\x1a\x8e\x9e", "a\x1a時"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Cp932ToUtf8Exactly(row.bytes), row.text);
    }
    for (const auto& row : rows) {
        // Only the last row holds 時, so the other four are converted back.
        if (row.text.find("時") == std::string::npos) {
            SCOPED_TRACE(row.text);
            EXPECT_EQ(Utf8ToCp932(row.text), row.bytes) << "and back";
        }
    }
    // 0x5C comes out twice here, as the second byte of 表 and as the backslash itself.
    EXPECT_EQ(Utf8ToCp932("表時計ｱ\\"), "\x95\x5c\x8e\x9e\x8c\x76\xb1\\");
    for (const char* text : {"Café", "🕐", "\xff"})
        EXPECT_EQ(Utf8ToCp932(text), std::nullopt) << text;
}

TEST(CodepageTest, Utf16RoundTripsInBothByteOrders)
{
    const std::string text = "[時計]\r\nk=🕐";
    for (const bool big : {false, true}) {
        const std::string bytes = Utf8ToUtf16(text, big);
        // The first two bytes are already the bracket, so no byte order mark is written. The
        // explicit length keeps the zero byte in the expected string.
        EXPECT_EQ(bytes.substr(0, 2), big ? std::string("\0[", 2) : std::string("[\0", 2));
        EXPECT_EQ(Utf16ToUtf8(bytes, big), text);
    }
}

TEST(CodepageTest, CutsUtf8AtACharacterBoundary)
{
    const std::string kanji = "時計";  // three bytes each
    const struct {
        std::string text;
        size_t max;
        std::string expected;
    } rows[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"", 0, ""},
        {kanji, 6, kanji},
        {kanji, 5, "時"},
        {kanji, 4, "時"},
        {kanji, 3, "時"},
        {kanji, 2, ""},
        {"a" + kanji, 3, "a"},
        {"\xf0\x9f\x95\x90x", 3, ""},
    };
    // With 時計 and a limit of 5, two bytes of 計 would fit, so the cut falls back to 3.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text + " to " + std::to_string(row.max));
        EXPECT_EQ(CutToBytes(row.text, row.max), row.expected);
    }
}

}  // namespace
}  // namespace kuvelo
