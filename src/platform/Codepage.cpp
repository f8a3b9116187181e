/*
 * Checks and converts text between UTF-8 and code page 932, and shortens UTF-8 text. Both
 * conversions get a fresh decoder and go through QString to UTF-8; the exact one then also asks
 * that decoder whether it met an error.
 */
#include "platform/Codepage.h"

#include <QByteArray>
#include <QString>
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

// Stateless makes a double-byte character cut off at the end an error rather than a state held for
// the next call.
QStringDecoder cp932Decoder()
{
    // "windows-31j" is the registered name of code page 932; ICU also maps the
    // plain "Shift_JIS" name to the same table.
    QStringDecoder decoder("windows-31j", QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        decoder = QStringDecoder("Shift_JIS", QStringDecoder::Flag::Stateless);
    return decoder;
}

std::string decodeWith(QStringDecoder& decoder, std::string_view bytes)
{
    // The conversion to QString runs the decoder, so hasError() means something only afterwards.
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

}  // namespace

std::string Cp932ToUtf8(std::string_view bytes)
{
    QStringDecoder decoder = cp932Decoder();
    return decodeWith(decoder, bytes);
}

std::optional<std::string> Cp932ToUtf8Exactly(std::string_view bytes)
{
    QStringDecoder decoder = cp932Decoder();
    std::string text = decodeWith(decoder, bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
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
