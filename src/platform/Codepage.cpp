#include "platform/Codepage.h"

#include <algorithm>

#include <QByteArray>
#include <QStringEncoder>
#include <QString>
#include <QList>
#include <QStringDecoder>

namespace kuvelo {

bool IsValidUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned char low = 0x80;  // allowed range of the second byte
        unsigned char high = 0xBF;
        // 0x80 to 0xBF only continue a character, and 0xC0 and 0xC1 could only start overlong
        // forms, so none of them may lead.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;  // overlong
            if (lead == 0xED)
                high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;  // overlong
            if (lead == 0xF4)
                high = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        // Compared as the bytes left, which cannot wrap since i is below the size.
        if (bytes.size() - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + k]);
            // Only the second byte has the narrowed range: E0 80 80 fails because 0x80 is below
            // 0xA0.
            const unsigned char lo = k == 1 ? low : 0x80;
            const unsigned char hi = k == 1 ? high : 0xBF;
            if (b < lo || b > hi)
                return false;
        }
        i += length;
    }
    return true;
}

namespace {

QByteArrayView view(std::string_view bytes)
{
    return QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string toStd(const QByteArray& bytes)
{
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// "windows-31j" is the registered name of code page 932; ICU also maps the
// plain "Shift_JIS" name to the same table.
template <typename Converter>
Converter cp932Converter()
{
    Converter converter("windows-31j", Converter::Flag::Stateless);
    if (!converter.isValid())
        converter = Converter("Shift_JIS", Converter::Flag::Stateless);
    return converter;
}

// The single bytes that Qt's table reads otherwise than Windows does, and
// what Windows reads them as.
struct WindowsByte {
    unsigned char byte;
    char32_t code;
};
constexpr WindowsByte kWindowsBytes[] = {{0x1A, 0x1A}, {0x1C, 0x1C},   {0x7F, 0x7F},   {0x80, 0x80},
                                         {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};

std::optional<char32_t> windowsCodeOf(unsigned char byte)
{
    for (const WindowsByte& entry : kWindowsBytes)
        if (entry.byte == byte)
            return entry.code;
    return std::nullopt;
}

std::optional<unsigned char> windowsByteOf(char32_t code)
{
    for (const WindowsByte& entry : kWindowsBytes)
        if (entry.code == code)
            return entry.byte;
    return std::nullopt;
}

void appendUtf8(std::string& out, char32_t code)
{
    out += QString::fromUcs4(&code, 1).toStdString();
}

// Decodes in runs between the bytes of Windows' own, each run by Qt's table.
// Such a byte only counts where a character starts: 0x80 and 0xA0 are also
// second bytes of double-byte characters.
std::string decode932(std::string_view bytes, bool& error)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return !windowsCodeOf(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80; }))
        return std::string(bytes);
    QStringDecoder decoder = cp932Converter<QStringDecoder>();
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    size_t run = 0;
    auto flush = [&](size_t to) {
        if (to > run) {
            QString text = decoder.decode(view(bytes.substr(run, to - run)));
            // ICU stands in U+001A for what it cannot read, but that is a
            // character of its own here.
            text.replace(QChar(0x1A), QChar(QChar::ReplacementCharacter));
            out += toStd(text.toUtf8());
            error = error || decoder.hasError();
            decoder.resetState();
        }
    };
    size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (IsCp932LeadByte(byte) && i + 1 < bytes.size()) {
            i += 2;
        } else if (const auto code = windowsCodeOf(byte)) {
            flush(i);
            appendUtf8(out, *code);
            run = ++i;
        } else {
            ++i;
        }
    }
    flush(bytes.size());
    return out;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view bytes)
{
    bool error = false;
    return decode932(bytes, error);
}

std::optional<std::string> Cp932ToUtf8Exactly(std::string_view bytes)
{
    bool error = false;
    std::string text = decode932(bytes, error);
    if (error)
        return std::nullopt;
    return text;
}

std::optional<std::string> Utf8ToCp932(std::string_view text)
{
    if (!IsValidUtf8(text))
        return std::nullopt;
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != 0x1A && c != 0x1C && c != 0x7F; }))
        return std::string(text);
    QStringEncoder encoder = cp932Converter<QStringEncoder>();
    const QString unicode = QString::fromUtf8(view(text));
    std::string out;
    QString run;
    bool error = false;
    auto flush = [&] {
        if (run.isEmpty())
            return;
        const QByteArray encoded = encoder.encode(run);
        // ICU puts a substitute for a character it has no byte for, without
        // always saying so: the bytes must read back as the text.
        error = error || encoder.hasError() || Cp932ToUtf8Exactly(toStd(encoded)) != run.toStdString();
        encoder.resetState();
        out += toStd(encoded);
        run.clear();
    };
    for (const char32_t code : unicode.toUcs4()) {
        if (const auto byte = windowsByteOf(code)) {
            flush();
            out += static_cast<char>(*byte);
        } else {
            run += QString::fromUcs4(&code, 1);
        }
    }
    flush();
    if (error)
        return std::nullopt;
    return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size() / 2));
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        text += QChar(static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first));
    }
    return toStd(text.toUtf8());
}

std::string Utf8ToUtf16(std::string_view text, bool bigEndian)
{
    const QString unicode = QString::fromUtf8(view(text));
    std::string out;
    out.reserve(static_cast<size_t>(unicode.size()) * 2);
    for (const QChar unit : unicode) {
        const char16_t code = unit.unicode();
        const char high = static_cast<char>(code >> 8);
        const char low = static_cast<char>(code & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

std::string CutToBytes(std::string text, size_t max)
{
    if (text.size() <= max)
        return text;
    // With "aé" (61 C3 A9) and max 2, text[2] is a continuation byte, so cut drops to 1 and "a"
    // remains.
    size_t cut = max;
    // Step back over continuation bytes to the start of the character that
    // would be split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text;
}

}  // namespace kuvelo
