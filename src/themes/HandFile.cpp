#include "themes/HandFile.h"

#include <algorithm>
#include <unordered_set>

#include "platform/Codepage.h"
#include "platform/TIniFile.h"
#include "platform/Error.h"
#include "platform/RegularFile.h"
#include "platform/StrToInt.h"
#include "themes/Settings.h"

namespace kuvelo {

namespace {

constexpr int kComma = ',';
constexpr int kLineFeed = 10;
constexpr int kCarriageReturn = 13;
constexpr int kFirstPrintable = 32;

}  // namespace

bool ReadToken(ByteSource& source, std::string& token, size_t maxLength)
{
    token.clear();
    // The mark tells a line feed that ends a line from one that ends nothing
    // (an empty line after LF): CR LF files set it with their CR.
    bool mark = false;
    bool filled = false;  // a byte went into the token, or would have but for maxLength
    for (;;) {
        const int byte = source.next();
        if (byte < 0)
            return filled;
        if (byte == kComma)
            return true;
        if (byte >= kFirstPrintable) {
            if (token.size() < maxLength)
                token.push_back(static_cast<char>(byte));
            mark = true;
            filled = true;
        } else if (byte == kLineFeed) {
            if (mark)
                return true;
        } else if (byte == kCarriageReturn) {
            mark = true;
        }
    }
}

bool ReadWholeFile(const std::string& path, int64_t maxBytes, std::string& bytes)
{
    return ReadRegularFile(path, maxBytes, bytes) == ReadStatus::Read;
}

void LoadHandFigureFromBytes(std::string_view bytes, HandFigure& figure)
{
    ByteSource source(bytes);
    std::string token;
    for (size_t i = 0; i < figure.size(); ++i) {
        ReadToken(source, token);
        // Only the low 8 bits are kept, so 383 and -129 end a figure as 127 does.
        const auto code = static_cast<int8_t>(static_cast<uint8_t>(StrToInt(token) & 0xFF));
        figure[i] = code;
        if (code == kEndCode)
            return;
    }
}

void LoadHandFigure(const std::string& path, const std::array<int8_t, 6>& builtin, HandFigure& figure)
{
    if (path.empty()) {
        std::copy(builtin.begin(), builtin.end(), figure.begin());
        return;
    }
    std::string bytes;
    if (!ReadWholeFile(path, kMaxHandFileBytes, bytes))
        throw Error::format(msg::kCannotOpen, path);
    LoadHandFigureFromBytes(bytes, figure);
}

std::vector<std::string> ThemeNamesFromBytes(std::string_view bytes)
{
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    ByteSource source(bytes);
    std::string token;
    while (ReadToken(source, token)) {
        if (token.empty() || token.front() != '[')
            continue;
        // The last byte goes whatever it is, so "[Bird] " keeps its bracket.
        std::string name = token.substr(1, token.size() > 1 ? token.size() - 2 : 0);
        if (name != envini::kDefaultSection && seen.insert(name).second)
            names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> ThemeNamesFromFile(const std::string& path)
{
    std::string bytes;
    if (!ReadWholeFile(path, kMaxSettingsBytes, bytes))
        return {};
    // A UTF-16 file is scanned as the UTF-8 text it holds.
    const ProfileEncoding encoding = ProfileFileEncoding(bytes);
    if (encoding == ProfileEncoding::Utf16Le || encoding == ProfileEncoding::Utf16Be)
        bytes = Utf16ToUtf8(std::string_view(bytes).substr(2), encoding == ProfileEncoding::Utf16Be);
    std::vector<std::string> names = ThemeNamesFromBytes(WithoutByteOrderMark(bytes));
    if (IsValidUtf8(bytes))
        return names;
    // A file from a Japanese Windows machine: scanned on the raw bytes, then
    // each name read as the settings read its line. Bytes that are no
    // character all become the same substitute, so converted names are
    // checked for duplicates once more.
    std::vector<std::string> converted;
    std::unordered_set<std::string> seen;
    for (const auto& name : names) {
        std::string text = CutToBytes(ReadProfileLine(name), kMaxTokenLength);
        if (seen.insert(text).second)
            converted.push_back(std::move(text));
    }
    return converted;
}

bool IsUnseenName(const std::vector<std::string>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) == names.end();
}

}  // namespace kuvelo
