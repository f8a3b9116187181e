#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kuvelo {

// The integer syntax used throughout: leading spaces, an optional "+" or "-",
// then decimal digits or "$" and hexadecimal digits (either case), nothing after.
// The value must fit the signed 32-bit range; up to eight hex digits are taken
// as a two's-complement pattern ("$FFFFFFFF" is -1).
std::optional<int32_t> ParseInteger(std::string_view text);

// Raising form: Error "'%s' は整数ではありません" with the text in place of %s.
int32_t StrToInt(std::string_view text);

// Settings form: also takes "0x"/"0X" in place of "$" at the very start of
// the text (not after blanks or a sign); any other text, or a number out of
// range, gives the default.
int32_t StrToIntDef(std::string_view text, int32_t fallback);

}  // namespace kuvelo
