#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kuvelo {

// The code pages Kuvelo meets: its own texts are UTF-8; settings files that
// come from a Japanese Windows machine are in code page 932 (Shift-JIS with
// the Windows extensions).
enum class Codepage { Utf8, Cp932 };

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF). The empty text is valid.
bool IsValidUtf8(std::string_view bytes);

// The bytes without a UTF-8 byte-order mark at their start, which some
// editors put before the first line of a text file.
constexpr std::string_view WithoutByteOrderMark(std::string_view bytes)
{
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    return bytes.substr(0, kMark.size()) == kMark ? bytes.substr(kMark.size()) : bytes;
}

// Code page 932 is Windows' table: Qt's "windows-31j" with the bytes where it
// differs from Windows read as Windows reads them (0x1A, 0x1C and 0x7F as
// themselves, 0x80 as U+0080, 0xA0 and 0xFD to 0xFF as U+F8F0 to U+F8F3).

// The bytes read as code page 932, returned as UTF-8. Bytes that are no
// character of the code page come out as a substitute character; never raises.
std::string Cp932ToUtf8(std::string_view bytes);
// The same, or nothing when any of the bytes is no character of the code page.
std::optional<std::string> Cp932ToUtf8Exactly(std::string_view bytes);
// The UTF-8 text in code page 932, or nothing when a character of it has no
// place there (an accented Latin letter, an emoji) or the text is no UTF-8.
std::optional<std::string> Utf8ToCp932(std::string_view text);

// UTF-16 text, little or big endian, without its byte-order mark, as UTF-8;
// a lone surrogate comes out as U+FFFD. An odd last byte is dropped.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);
// UTF-8 text in UTF-16 without a byte-order mark.
std::string Utf8ToUtf16(std::string_view text, bool bigEndian);

// The UTF-8 text cut to at most max bytes, never inside a character; a text
// that fits is returned as it is.
std::string CutToBytes(std::string text, size_t max);

// True for a byte that starts a double-byte character in code page 932.
constexpr bool IsCp932LeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace kuvelo
