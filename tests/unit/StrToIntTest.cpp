/*
 * Holds the integer readers to tables of texts and results. The strict form goes through two
 * functions that must agree on every row: ParseInteger returns nothing for a bad text, and
 * StrToInt raises an error. The settings form, StrToIntDef, returns a fallback instead and also
 * takes a "0x" prefix. Both tables share one row type.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "platform/Error.h"
#include "platform/StrToInt.h"

namespace kuvelo {
namespace {

struct Row {
    const char* text;
    std::optional<int32_t> value;  // nothing: not an integer
};

TEST(StrToIntTest, RaisingFormTakesExactlyTheIntegerSyntax)
{
    // Hex digits fill the 32 bits, so $FFFFFFFF is -1 and $80000000 is INT32_MIN, while a decimal
    // number must lie in the signed range. The limit concerns the value and not the number of
    // digits: $0000000001 is 1, but $100000000 is too large. Blanks are taken in front, but not
    // after the number or behind the sign.
    const Row rows[] = {
        {"0", 0},
        {"12", 12},
        {"0012", 12},  // leading zeros are decimal, not octal
        {" 12", 12},
        {"   -7", -7},
        {"+5", 5},
        {"-0", 0},
        {"$10", 16},
        {"$ff", 255},
        {"$FF", 255},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"$7FFFFFFF", INT32_MAX},
        {"$0000000001", 1},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"4294967296", std::nullopt},
        {"$100000000", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"-$", std::nullopt},
        {"12 ", std::nullopt},
        {"1 2", std::nullopt},
        {"- 5", std::nullopt},
        {"\t5", std::nullopt},
        {"12abc", std::nullopt},
        {"abc", std::nullopt},
        {"$G", std::nullopt},
        {"0x10", std::nullopt},  // only the settings form takes "0x"
        {"+-1", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("text '") + row.text + "'");
        EXPECT_EQ(ParseInteger(row.text), row.value);
        if (row.value) {
            EXPECT_EQ(StrToInt(row.text), *row.value);
        } else {
            try {
                StrToInt(row.text);
                ADD_FAILURE() << "no error raised";
            } catch (const Error& e) {
                // The message quotes the text unchanged, blanks included, so "12 " appears as '12
                // '.
                EXPECT_EQ(std::string(e.what()), std::string("'") + row.text + "' は整数ではありません");
            }
        }
    }
}

TEST(StrToIntTest, SettingsFormAlsoTakesHexPrefixAndOtherwiseDefaults)
{
    constexpr int32_t kFallback = 100;
    const Row rows[] = {
        {"0x64", 100},
        {"0X64", 100},
        {"$64", 100},
        // "0x" counts only at the very start of the value.
        {"  0x64", std::nullopt},
        {"-0x10", std::nullopt},
        {"+0x10", std::nullopt},
        {"-$10", -16},
        {"0xFFFFFFFF", -1},
        {"64", 64},
        {"0", 0},
        {"0x", std::nullopt},
        {"0x 1", std::nullopt},
        {"0x$1", std::nullopt},
        {"$0x1", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"0x100000000", std::nullopt},
    };
    // A row without a value expects the fallback. The prefixes do not combine, so "0x$1" and
    // "$0x1" both end there.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("text '") + row.text + "'");
        EXPECT_EQ(StrToIntDef(row.text, kFallback), row.value.value_or(kFallback));
    }
}

}  // namespace
}  // namespace kuvelo
