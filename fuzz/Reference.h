#pragma once

// Slow, plain readings of the integer syntax and the token rules, written
// apart from the code they check: the fuzzers compare the two.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ref {

// Leading spaces (only ' '), an optional sign, then decimal digits or '$'
// and hex digits, nothing after. Decimal must lie in [-2^31, 2^31 - 1]; hex is
// a 32-bit pattern (its value at most 0xFFFFFFFF), negated modulo 2^32 after a
// '-'. With takeHexPrefix, "0x"/"0X" as the text's first two characters
// stands for '$' (no space or sign before it).
inline std::optional<int32_t> Integer(std::string_view text, bool takeHexPrefix = false)
{
    std::string s(text);
    if (takeHexPrefix && s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s = "$" + s.substr(2);
    while (!s.empty() && s.front() == ' ')
        s.erase(s.begin());
    int sign = 1;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        sign = s.front() == '-' ? -1 : 1;
        s.erase(s.begin());
    }
    int base = 10;
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.erase(s.begin());
    }
    if (s.empty())
        return std::nullopt;
    // Digits one by one with a ceiling far above every legal value.
    long double value = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * base + d;
        if (value > 1e12L)
            value = 1e12L;  // stays out of range, stays finite
    }
    if (base == 16) {
        if (value > 4294967295.0L)
            return std::nullopt;
        uint32_t pattern = static_cast<uint32_t>(value);
        if (sign < 0)
            pattern = ~pattern + 1u;
        return static_cast<int32_t>(pattern);
    }
    const long double signedValue = sign * value;
    if (signedValue < -2147483648.0L || signedValue > 2147483647.0L)
        return std::nullopt;
    return static_cast<int32_t>(static_cast<int64_t>(signedValue));
}

// The token reader, step by step: printable bytes other than ',' go in (up to
// maxLength, the rest dropped but still counted as content); ',' ends; LF ends
// once there is content or a CR came; CR only marks; other control bytes are
// skipped. Returns the tokens and, per token, whether the reader reported it
// (false only for a token that ended with the bytes and holds nothing).
struct Token {
    std::string text;
    bool reported;
};

class Tokens {
public:
    explicit Tokens(std::string_view bytes, size_t maxLength = 255) : bytes_(bytes), max_(maxLength) {}

    bool done() const { return at_ >= bytes_.size(); }

    Token next()
    {
        Token t{"", false};
        bool mark = false;
        bool content = false;
        while (at_ < bytes_.size()) {
            const unsigned char b = static_cast<unsigned char>(bytes_[at_++]);
            if (b == ',')
                return {t.text, true};
            if (b >= 32) {
                if (t.text.size() < max_)
                    t.text += static_cast<char>(b);
                content = true;
                mark = true;
            } else if (b == 10) {
                if (mark)
                    return {t.text, true};
            } else if (b == 13) {
                mark = true;
            }
        }
        return {t.text, content};
    }

private:
    std::string_view bytes_;
    size_t max_;
    size_t at_ = 0;
};

}  // namespace ref
