#include "platform/TIniFile.h"

#include "platform/AtomicFile.h"
#include "platform/Codepage.h"
#include "platform/Error.h"
#include "platform/RegularFile.h"
#include "platform/StrToInt.h"

#include <algorithm>
#include <system_error>
#include <filesystem>
#include <cstring>
#include <cerrno>

namespace kuvelo {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// What the Windows profile functions take for blanks; Ctrl-Z is an old end
// of file mark.
constexpr std::string_view kBlanks = " \t\r\n\v\f\x1a";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

std::string_view trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

char foldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only ASCII letters fold; other bytes must match exactly, so Japanese names compare byte for
// byte.
bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    }
    return true;
}

// A text the caller gives stops at a NUL, CR or LF: past it the file would
// see another line.
std::string_view singleLine(std::string_view text)
{
    // The length 3 is needed because the literal begins with a NUL, which would otherwise end it
    // at once. With none of the three found, substr takes the whole text.
    return text.substr(0, text.find_first_of(std::string_view("\0\r\n", 3)));
}

// A value in a matching pair of double or single quotes reads without them,
// as the Windows profile functions read it: "a"b" gives a"b.
std::string_view unquoted(std::string_view value)
{
    // The size check keeps a lone quote from counting as both ends of a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

std::string normalName(std::string_view name)
{
    return std::string(trim(singleLine(name)));
}

std::string normalValue(std::string_view value)
{
    return CutToBytes(std::string(singleLine(value)), kMaxProfileValueBytes);
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool startsLikeMark(std::string_view text)
{
    return text.starts_with(kUtf8Mark) || text.starts_with(kUtf16LeMark) || text.starts_with(kUtf16BeMark);
}

// Every lead byte followed by a byte that can come second: the shape of code
// page 932 text, checked without the table, for telling encodings apart.
bool shapedLike932(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (!IsCp932LeadByte(static_cast<unsigned char>(bytes[i])))
            continue;
        if (++i == bytes.size())
            return false;
        const auto second = static_cast<unsigned char>(bytes[i]);
        if (second < 0x40 || second == 0x7F || second > 0xFC)
            return false;
    }
    return true;
}

// Calls line(text, end, start) for each line of the text, a lone CR ending
// one as LF and CR LF do.
template <typename Each>
void forEachLine(std::string_view text, Each line)
{
    size_t start = 0;
    while (start < text.size()) {
        const size_t stop = text.find_first_of("\r\n", start);
        if (stop == std::string_view::npos) {
            line(text.substr(start), std::string_view(), start);
            return;
        }
        const size_t endLength = text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n' ? 2 : 1;
        line(text.substr(start, stop - start), text.substr(stop, endLength), start);
        start = stop + endLength;
    }
}

// The name of the section a line starts, when it is a header.
std::optional<std::string> headerName(std::string_view decoded)
{
    const std::string_view body = trim(decoded);
    if (body.empty() || body.front() != '[')
        return std::nullopt;
    const size_t close = body.rfind(']');
    if (close == 0 || close == std::string_view::npos)
        return std::nullopt;
    return std::string(trim(body.substr(1, close - 1)));
}

// The key line's name and value as the raw bytes give them: '=' never stands
// inside a double-byte character of code page 932.
struct RawKey {
    std::string_view name;
    std::optional<std::string_view> value;
};

RawKey rawKey(std::string_view body)
{
    const size_t eq = body.find('=');
    if (eq == std::string_view::npos)
        return {trim(body), std::nullopt};
    return {trim(body.substr(0, eq)), trim(body.substr(eq + 1))};
}

}  // namespace

bool SameProfileName(std::string_view a, std::string_view b)
{
    // Both names are normalised as Find and Set normalise theirs, so blanks around a name, ASCII
    // case and anything past the byte limit make no difference.
    return sameName(normalName(a), normalName(b));
}

ProfileEncoding ProfileFileEncoding(std::string_view bytes)
{
    if (bytes.starts_with(kUtf16LeMark))
        return ProfileEncoding::Utf16Le;
    if (bytes.starts_with(kUtf16BeMark))
        return ProfileEncoding::Utf16Be;
    if (bytes.starts_with(kUtf8Mark) || IsValidUtf8(bytes))
        return ProfileEncoding::Utf8;
    // The encoding most of the lines are in; a tie is code page 932. A write
    // in it adds to its own side, so it never turns.
    size_t utf8 = 0;
    size_t cp932 = 0;
    forEachLine(bytes, [&](std::string_view line, std::string_view, size_t) {
        if (isAscii(line))
            return;
        if (IsValidUtf8(line))
            ++utf8;
        else if (shapedLike932(line))
            ++cp932;
    });
    return utf8 > cp932 ? ProfileEncoding::Utf8 : ProfileEncoding::Cp932;
}

std::string ReadProfileLine(std::string_view bytes)
{
    if (isAscii(bytes) || IsValidUtf8(bytes))
        return std::string(bytes);
    return Cp932ToUtf8(bytes);
}

ProfileText::ProfileText()
{
    load(std::make_shared<const std::string>());
}

ProfileText::ProfileText(std::string_view utf8) : asIs_(true)
{
    load(std::make_shared<const std::string>(utf8));
}

std::string ProfileText::read(std::string_view line) const
{
    return asIs_ ? std::string(line) : ReadProfileLine(line);
}

ProfileText ProfileText::FromFileBytes(std::string_view bytes)
{
    ProfileText text;
    text.encoding_ = ProfileFileEncoding(bytes);
    std::string body;
    switch (text.encoding_) {
    case ProfileEncoding::Utf16Le:
    case ProfileEncoding::Utf16Be:
        text.mark_ = bytes.substr(0, 2);
        body = Utf16ToUtf8(bytes.substr(2), text.encoding_ == ProfileEncoding::Utf16Be);
        break;
    case ProfileEncoding::Utf8:
    case ProfileEncoding::Cp932:
        if (bytes.starts_with(kUtf8Mark))
            text.mark_ = kUtf8Mark;
        body = bytes.substr(text.mark_.size());
        break;
    }
    text.load(std::make_shared<const std::string>(std::move(body)));
    return text;
}

void ProfileText::load(std::shared_ptr<const std::string> text)
{
    source_ = std::move(text);
    const std::string_view all = *source_;
    sections_.clear();
    sections_.push_back(Section{});
    size_t sectionStart = 0;
    forEachLine(all, [&](std::string_view line, std::string_view, size_t start) {
        // A header's first non-blank byte is '['; only such lines are decoded here.
        const size_t first = line.find_first_not_of(kBlanks);
        if (first == std::string_view::npos || line[first] != '[')
            return;
        auto name = headerName(read(line));
        if (!name)
            return;
        sections_.back().raw = all.substr(sectionStart, start - sectionStart);
        sectionStart = start;
        sections_.push_back(Section{{}, {}, false, std::move(*name)});
    });
    sections_.back().raw = all.substr(sectionStart);
}

ProfileText::Line ProfileText::parseLine(std::string text, std::string end) const
{
    Line line;
    const std::string decoded = read(text);
    if (auto name = headerName(decoded)) {
        line.kind = Kind::Section;
        line.name = std::move(*name);
    } else if (const std::string_view body = trim(decoded); !body.empty()) {
        const RawKey key = rawKey(body);
        line.kind = Kind::Key;
        line.name = key.name;
        if (key.value)
            line.value = std::string(*key.value);
    }
    line.text = std::move(text);
    line.end = std::move(end);
    return line;
}

std::vector<ProfileText::Line> ProfileText::linesOf(std::string_view raw) const
{
    std::vector<Line> lines;
    forEachLine(raw, [&](std::string_view text, std::string_view end, size_t) {
        lines.push_back(parseLine(std::string(text), std::string(end)));
    });
    return lines;
}

std::optional<size_t> ProfileText::findSection(std::string_view name) const
{
    // The lines before the first header answer to the empty name, so a "[]"
    // further down is never reached.
    if (name.empty())
        return 0;
    for (size_t i = 1; i < sections_.size(); ++i) {
        if (sameName(sections_[i].name, name))
            return i;
    }
    return std::nullopt;
}

std::vector<ProfileText::Line>& ProfileText::linesFor(size_t section)
{
    Section& s = sections_[section];
    if (!s.parsed) {
        s.lines = linesOf(s.raw);
        s.parsed = true;
    }
    return s.lines;
}

std::optional<std::string> ProfileText::Find(std::string_view section, std::string_view key) const
{
    const std::string keyName = normalName(key);
    const auto at = findSection(normalName(section));
    if (!at || keyName.empty())
        return std::nullopt;
    const Section& s = sections_[*at];
    const std::vector<Line> lines = s.parsed ? std::vector<Line>{} : linesOf(s.raw);
    for (const Line& line : s.parsed ? s.lines : lines) {
        if (line.kind == Kind::Key && sameName(line.name, keyName)) {
            if (!line.value)
                return std::nullopt;
            return CutToBytes(std::string(unquoted(*line.value)), kMaxProfileValueBytes);
        }
    }
    return std::nullopt;
}

bool ProfileText::Reads(std::string_view section, std::string_view key, std::string_view value) const
{
    if (normalName(key).empty())
        return true;
    const auto now = Find(section, key);
    return now && *now == CutToBytes(std::string(unquoted(trim(normalValue(value)))), kMaxProfileValueBytes);
}

std::optional<std::string> ProfileText::encode(const std::string& utf8) const
{
    switch (encoding_) {
    case ProfileEncoding::Cp932: {
        // Code page 932 text that also happens to be valid UTF-8 would read
        // back as UTF-8: such text is one the file cannot hold either.
        auto bytes = Utf8ToCp932(utf8);
        if (bytes && read(*bytes) != utf8)
            return std::nullopt;
        return bytes;
    }
    case ProfileEncoding::Utf8:
    case ProfileEncoding::Utf16Le:
    case ProfileEncoding::Utf16Be:
        break;
    }
    return utf8;
}

void ProfileText::convertToUtf8()
{
    for (size_t i = 0; i < sections_.size(); ++i) {
        for (Line& line : linesFor(i)) {
            // A line that is no text of either encoding keeps its bytes: it
            // reads the same after as before.
            if (Cp932ToUtf8Exactly(line.text) || IsValidUtf8(line.text))
                line.text = ReadProfileLine(line.text);
        }
    }
    encoding_ = ProfileEncoding::Utf8;
    converted_ = true;
}

bool ProfileText::Set(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string sectionName = normalName(section);
    const std::string keyName = normalName(key);
    const std::string stored = normalValue(value);
    if (keyName.empty() || Reads(sectionName, keyName, stored))
        return false;
    if (set(sectionName, keyName, stored))
        return true;
    // The file's code page has no place for the text: the whole file goes
    // over to UTF-8, once, rather than mix a second encoding into it.
    convertToUtf8();
    return set(sectionName, keyName, stored);
}

bool ProfileText::set(const std::string& sectionName, const std::string& keyName, const std::string& stored)
{
    const auto at = findSection(sectionName);
    if (at) {
        std::vector<Line>& lines = linesFor(*at);
        for (Line& line : lines) {
            if (line.kind != Kind::Key || !sameName(line.name, keyName))
                continue;
            const bool firstOfFile = *at == 0 && &line == &lines.front() && mark_.empty();
            // The key keeps the spelling and the bytes the file gave it; a
            // bare word becomes the key it names.
            const auto encoded = encode(stored);
            if (!encoded)
                return false;
            Line next = parseLine(std::string(rawKey(trim(line.text)).name) + "=" + *encoded, std::string(kLineEnd));
            if (next.name != line.name || !next.value || *next.value != trim(stored)) {
                // The name's bytes beside the new value would read as
                // something else (a name of stray bytes, a UTF-8 name in a
                // code page 932 file): the name is written as it reads.
                const auto whole = encode(line.name + "=" + stored);
                if (!whole)
                    return false;
                next = parseLine(*whole, std::string(kLineEnd));
            }
            // The file's first bytes must not pass for a byte-order mark: the
            // blanks the line began with stay before it.
            if (firstOfFile && startsLikeMark(next.text)) {
                const std::string lead = line.text.substr(0, line.text.find_first_not_of(kBlanks));
                if (lead.empty())
                    return false;
                next = parseLine(lead + next.text, std::string(kLineEnd));
            }
            line = std::move(next);
            return true;
        }
        const auto encoded = encode(keyName + "=" + stored);
        if (!encoded)
            return false;
        // After the section's last non-blank line, so that blank lines that
        // separate it from the next section stay where they are.
        size_t after = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (!trim(lines[i].text).empty())
                after = i + 1;
        }
        // The file's first bytes would pass for a byte-order mark.
        if (*at == 0 && after == 0 && mark_.empty() && startsLikeMark(*encoded))
            return false;
        if (after > 0 && lines[after - 1].end.empty())
            lines[after - 1].end = kLineEnd;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after), parseLine(*encoded, std::string(kLineEnd)));
        return true;
    }
    const auto header = encode("[" + sectionName + "]");
    const auto line = encode(keyName + "=" + stored);
    if (!header || !line)
        return false;
    std::vector<Line>& last = linesFor(sections_.size() - 1);
    if (!last.empty() && last.back().end.empty())
        last.back().end = kLineEnd;
    Section added;
    added.parsed = true;
    added.name = sectionName;
    added.lines.push_back(parseLine(*header, std::string(kLineEnd)));
    added.lines.push_back(parseLine(*line, std::string(kLineEnd)));
    sections_.push_back(std::move(added));
    return true;
}

bool ProfileText::Has(std::string_view section) const
{
    const std::string name = normalName(section);
    return !name.empty() && findSection(name).has_value();
}

bool ProfileText::Erase(std::string_view section)
{
    const std::string name = normalName(section);
    if (name.empty())
        return false;
    const auto first = std::remove_if(sections_.begin() + 1, sections_.end(),
                                      [&](const Section& s) { return sameName(s.name, name); });
    const bool erased = first != sections_.end();
    sections_.erase(first, sections_.end());
    return erased;
}

std::string ProfileText::Bytes() const
{
    std::string text;
    text.reserve(source_->size() + 256);
    for (const Section& s : sections_) {
        if (!s.parsed) {
            text += s.raw;
            continue;
        }
        for (const Line& line : s.lines) {
            text += line.text;
            text += line.end;
        }
    }
    switch (encoding_) {
    case ProfileEncoding::Utf16Le:
        return mark_ + Utf8ToUtf16(text, false);
    case ProfileEncoding::Utf16Be:
        return mark_ + Utf8ToUtf16(text, true);
    case ProfileEncoding::Utf8:
    case ProfileEncoding::Cp932:
        break;
    }
    return mark_.empty() ? text : mark_ + text;
}

TIniFile::TIniFile(std::string fullPath) : path_(std::move(fullPath)) {}

void TIniFile::load() const
{
    if (state_ != State::NotLoaded)
        return;
    std::string raw;
    switch (ReadRegularFile(path_, kMaxSettingsBytes, raw)) {
    case ReadStatus::Read:
        break;
    case ReadStatus::Missing:
        state_ = State::Missing;
        return;
    case ReadStatus::Refused:
    case ReadStatus::TooLarge:
        state_ = State::Unreadable;
        reason_ = RefusalReason(path_, kMaxSettingsBytes);
        return;
    }
    text_ = ProfileText::FromFileBytes(raw);
    state_ = State::Loaded;
}

bool TIniFile::Unreadable() const
{
    load();
    return state_ == State::Unreadable;
}

const std::string& TIniFile::UnreadableReason() const
{
    load();
    return reason_;
}

bool TIniFile::ConvertedToUtf8() const
{
    return text_.ConvertedToUtf8() || (batch_ && batch_->ConvertedToUtf8());
}

namespace {

// The file a write through path lands in: the link's target where path is a
// link, named beside the link, since that is the file that cannot be written.
std::string WrittenFileName(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error))
        return path;
    // A link whose target is not there yet names it all the same.
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
    if (error || target.native() == path)
        return path;
    return path + " → " + target.native();
}

// Why a write failed, in the words the other reasons use.
std::string WriteFailureReason(int error)
{
    switch (error) {
    case 0:
        return {};
    case ENOSPC:
    case EDQUOT:
        return "ディスクがいっぱいです";
    case EROFS:
        return "読み取り専用のファイルシステムです";
    case EACCES:
    case EPERM:
        return "書き込む権限がありません";
    case ENOENT:
    case ENOTDIR:
        return "フォルダーがありません";
    case EISDIR:
        return "フォルダーです";
    default:
        return std::strerror(error);
    }
}

// The message of a write that failed, with why where it is known.
Error CannotWrite(const std::string& path, const std::string& why)
{
    const std::string message = Error::format(msg::kCannotWrite, WrittenFileName(path)).what();
    return Error(why.empty() ? message : message + ": " + why);
}

}  // namespace

void TIniFile::requireWritable() const
{
    load();
    if (state_ == State::Unreadable)
        throw CannotWrite(path_, reason_);
}

void TIniFile::save(ProfileText next)
{
    // The user's own file: a link to it is written through, as a dotfile
    // manager expects, and the text is on the disk before it replaces the old.
    errno = 0;
    if (!WriteFileAtomically(path_, next.Bytes(), AtomicFile::AtLink::WriteThrough, AtomicFile::Durability::Synced))
        throw CannotWrite(path_, WriteFailureReason(errno));
    text_ = std::move(next);
    state_ = State::Loaded;
}

const ProfileText& TIniFile::current() const
{
    load();
    // While a batch is open, reads see its pending changes and further writes build on them.
    return batch_ ? *batch_ : text_;
}

ProfileText& TIniFile::changing()
{
    // Copied only for a change: a batch that changes nothing costs no copy
    // of a large file.
    if (batchOpen_) {
        if (!batch_)
            batch_ = text_;
        return *batch_;
    }
    pending_ = text_;
    return *pending_;
}

void TIniFile::changed()
{
    if (batchOpen_)
        return;
    ProfileText next = *std::move(pending_);
    pending_.reset();
    save(std::move(next));
}

TIniFile::Batch::Batch(TIniFile& ini) : ini_(ini)
{
    ini_.load();
    ini_.batchOpen_ = true;
    ini_.batch_.reset();
}

TIniFile::Batch::~Batch()
{
    if (open_) {
        ini_.batchOpen_ = false;
        ini_.batch_.reset();
    }
}

void TIniFile::Batch::commit()
{
    open_ = false;
    ini_.batchOpen_ = false;
    std::optional<ProfileText> next = std::move(ini_.batch_);
    ini_.batch_.reset();
    if (next)
        ini_.save(*std::move(next));
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const
{
    // A key with nothing after "=" counts as found and gives an empty string, not the fallback.
    if (auto value = current().Find(section, key))
        return *std::move(value);
    return CutToBytes(std::string(fallback), kMaxProfileValueBytes);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    requireWritable();
    if (current().Reads(section, key, value))
        return;
    changing().Set(section, key, value);
    changed();
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const
{
    // A missing key reads as empty text, which is no number, so it gives the fallback just as
    // malformed text does.
    return StrToIntDef(ReadString(section, key, ""), fallback);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const
{
    // Any number but zero is true: "2" gives true, while a word such as "yes" gives the fallback.
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::EraseSection(std::string_view section)
{
    requireWritable();
    if (!current().Has(section))
        return;
    changing().Erase(section);
    changed();
}

}  // namespace kuvelo
