/*
 * Turns text into signed 32-bit integers. ParseInteger does the scanning and gives an empty
 * optional for text it cannot take; StrToInt turns that into an exception, while StrToIntDef first
 * rewrites a leading 0x as $ and then gives the caller's fallback instead. No state is kept
 * between calls.
 */
#include "platform/StrToInt.h"

#include "platform/Error.h"

namespace kuvelo {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<int32_t> ParseInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const bool hex = i < text.size() && text[i] == '$';
    if (hex)
        ++i;
    // Blank text, or a sign or $ with nothing after it, holds no digit and so is no number.
    if (i == text.size())
        return std::nullopt;

    // Accumulate in 64 bits; bail out as soon as no 32-bit result is possible.
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = hex ? hexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (d < 0)
            return std::nullopt;
        // value is at most 0xFFFFFFFF before this step, so the 64-bit product cannot wrap, however
        // many digits the text has.
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }

    if (hex) {
        // Eight hex digits are a bit pattern, so "$80000000" is INT32_MIN.
        const auto pattern = static_cast<uint32_t>(value);
        const auto result = static_cast<int32_t>(pattern);
        // Negating as unsigned avoids signed overflow: "-$FFFFFFFF" gives 1, and "-$80000000"
        // stays INT32_MIN.
        return negative ? static_cast<int32_t>(0u - pattern) : result;
    }
    if (negative) {
        if (value > 0x80000000ull)
            return std::nullopt;
        return static_cast<int32_t>(-static_cast<int64_t>(value));
    }
    if (value > 0x7FFFFFFFull)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

int32_t StrToInt(std::string_view text)
{
    if (auto value = ParseInteger(text))
        return *value;
    throw Error::format(msg::kNotAnInteger, text);
}

int32_t StrToIntDef(std::string_view text, int32_t fallback)
{
    // "0x" only where the value begins: "-0x10" and " 0x10" are no numbers.
    std::string rewritten;
    if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // "0x1F" becomes "$1F", which is 31; a bare "0x" becomes "$" and gives the fallback.
        rewritten = "$";
        rewritten.append(text.substr(2));
        text = rewritten;
    }
    return ParseInteger(text).value_or(fallback);
}

}  // namespace kuvelo
