/*
 * Reads and changes an ini file while leaving the lines a change does not concern as they were.
 * ProfileText keeps the text as a list of lines, each with its own text and line end beside the
 * name and value parsed from it, and Bytes joins them again. TIniFile loads that list on first
 * use; a write changes a copy, which then either replaces the file or, while a Batch is open,
 * waits in memory for commit to save all changes at once.
 */
#include "platform/TIniFile.h"

#include "platform/AtomicFile.h"
#include "platform/Codepage.h"
#include "platform/Error.h"
#include "platform/RegularFile.h"
#include "platform/StrToInt.h"

#include <functional>

namespace kuvelo {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBlanks = " \t\r";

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
    // Trimmed before the cut so that leading blanks do not use up the limit, and again after it
    // because the cut may leave a blank at the end.
    return std::string(trim(CutToBytes(std::string(trim(singleLine(name))), kMaxProfileNameBytes)));
}

std::string normalValue(std::string_view value)
{
    return CutToBytes(std::string(singleLine(value)), kMaxProfileValueBytes);
}

}  // namespace

bool SameProfileName(std::string_view a, std::string_view b)
{
    // Both names are normalised as Find and Set normalise theirs, so blanks around a name, ASCII
    // case and anything past the byte limit make no difference.
    return sameName(normalName(a), normalName(b));
}

ProfileText::ProfileText(std::string_view bytes) : ProfileText(bytes, [](const std::string& line) { return line; }) {}

ProfileText::ProfileText(std::string_view bytes, const std::function<std::string(const std::string&)>& decode)
{
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t lf = bytes.find('\n', start);
        const size_t next = lf == std::string_view::npos ? bytes.size() : lf + 1;
        size_t textEnd = lf == std::string_view::npos ? bytes.size() : lf;
        // A CR belongs to the line end only when an LF follows it. In a last line without LF it
        // stays in the text, and trim drops it from the parsed name or value.
        if (textEnd > start && bytes[textEnd - 1] == '\r' && lf != std::string_view::npos)
            --textEnd;
        std::string text(bytes.substr(start, textEnd - start));
        const std::string decoded = decode(text);
        // The line keeps its raw bytes for writing back; the decoded form serves only the parsed
        // name and value.
        lines_.push_back(parseLine(std::move(text), std::string(bytes.substr(textEnd, next - textEnd)), decoded));
        start = next;
    }
}

ProfileText ProfileText::FromFileBytes(std::string_view raw)
{
    // A byte-order mark would hide the first section; it is not written back.
    const std::string_view bytes = WithoutByteOrderMark(raw);
    // UTF-8 is tried first because its bytes can also happen to form valid code page 932 text.
    // Plain ASCII passes here unchanged.
    if (IsValidUtf8(bytes))
        return ProfileText(bytes);
    // The whole text is held as UTF-8 from here on, so the next save writes all of it in UTF-8.
    if (const auto converted = Cp932ToUtf8Exactly(bytes))
        return ProfileText(*converted);
    // A stray byte or a file in yet another code page: each line is read as
    // best it can be, and only the lines a write changes are rewritten.
    return ProfileText(bytes, [](const std::string& line) { return IsValidUtf8(line) ? line : Cp932ToUtf8(line); });
}

ProfileText::Line ProfileText::parseLine(std::string text, std::string end)
{
    std::string decoded = text;
    return parseLine(std::move(text), std::move(end), decoded);
}

ProfileText::Line ProfileText::parseLine(std::string text, std::string end, std::string_view decoded)
{
    Line line;
    line.text = std::move(text);
    line.end = std::move(end);
    const std::string_view body = trim(decoded);
    // Blank lines and comments get no name or value but stay in the list, so that Bytes gives them
    // back.
    if (body.empty() || body.front() == ';')
        return line;
    if (body.front() == '[') {
        // The last bracket closes the name: "[a]b]" is section "a]b", and text after the bracket
        // is ignored. Without a closing bracket the line may still be a key, as "[a=b" is key
        // "[a".
        if (const size_t close = body.rfind(']'); close != std::string_view::npos) {
            line.kind = Kind::Section;
            line.name = trim(body.substr(1, close - 1));
            return line;
        }
    }
    // The first "=" divides the line, so "a=b=c" is key "a" with value "b=c".
    if (const size_t eq = body.find('='); eq != std::string_view::npos) {
        line.kind = Kind::Key;
        line.name = trim(body.substr(0, eq));
        line.value = unquoted(trim(body.substr(eq + 1)));
    }
    return line;
}

std::optional<size_t> ProfileText::findSection(std::string_view name, size_t from) const
{
    // Gives the first match at or after from, so with repeated sections Find and Set see only the
    // first one.
    for (size_t i = from; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::Section && sameName(lines_[i].name, name))
            return i;
    }
    return std::nullopt;
}

size_t ProfileText::sectionEnd(size_t header) const
{
    size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::Section)
        ++i;
    return i;
}

std::optional<size_t> ProfileText::findKey(size_t header, std::string_view key) const
{
    const size_t end = sectionEnd(header);
    // The first of repeated keys wins. Keys above the first section header are not reached, since
    // each search starts below a header.
    for (size_t i = header + 1; i < end; ++i) {
        if (lines_[i].kind == Kind::Key && sameName(lines_[i].name, key))
            return i;
    }
    return std::nullopt;
}

void ProfileText::insertLine(size_t at, Line line)
{
    // The line before may be the last one of a file without a final line end.
    if (at > 0 && lines_[at - 1].end.empty())
        lines_[at - 1].end = kLineEnd;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

std::optional<std::string> ProfileText::Find(std::string_view section, std::string_view key) const
{
    const auto header = findSection(normalName(section));
    if (!header)
        return std::nullopt;
    const auto line = findKey(*header, normalName(key));
    if (!line)
        return std::nullopt;
    // Only the returned copy is cut; the line itself keeps its full value.
    return CutToBytes(lines_[*line].value, kMaxProfileValueBytes);
}

bool ProfileText::Set(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string sectionName = normalName(section);
    const std::string keyName = normalName(key);
    const std::string stored = normalValue(value);

    const auto header = findSection(sectionName);
    if (header) {
        if (const auto at = findKey(*header, keyName)) {
            Line& line = lines_[*at];
            // The key keeps the spelling the file gave it.
            Line next = parseLine(line.name + "=" + stored, std::string(kLineEnd));
            // Compared in parsed form: a file line with "a" in quotes equals a new value a without
            // them, so it keeps its spelling and nothing is saved.
            if (next.value == line.value)
                return false;
            line = std::move(next);
            return true;
        }
        // After the section's last non-blank line, so that blank lines that
        // separate it from the next section stay where they are.
        size_t at = *header + 1;
        // With the header at 4, keys at 5 and 6 and a blank line at 7, at ends as 7 and the new
        // key goes in before the blank line. In an empty section it follows the header.
        for (size_t i = at; i < sectionEnd(*header); ++i) {
            if (!trim(lines_[i].text).empty())
                at = i + 1;
        }
        insertLine(at, parseLine(keyName + "=" + stored, std::string(kLineEnd)));
        return true;
    }
    insertLine(lines_.size(), parseLine("[" + sectionName + "]", std::string(kLineEnd)));
    insertLine(lines_.size(), parseLine(keyName + "=" + stored, std::string(kLineEnd)));
    return true;
}

bool ProfileText::Erase(std::string_view section)
{
    // Removes each section of that name, together with the comments and blank lines up to the next
    // header.
    const std::string name = normalName(section);
    bool erased = false;
    size_t from = 0;
    while (const auto header = findSection(name, from)) {
        const size_t end = sectionEnd(*header);
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(end));
        // The lines after the erased ones have moved down to this index, so the search goes on
        // from here.
        from = *header;
        erased = true;
    }
    return erased;
}

std::string ProfileText::Bytes() const
{
    std::string bytes;
    for (const Line& line : lines_) {
        bytes += line.text;
        bytes += line.end;
    }
    return bytes;
}

TIniFile::TIniFile(std::string fullPath) : path_(std::move(fullPath)) {}

void TIniFile::load() const
{
    // The file is read on first need; later calls use the text in memory and do not notice edits
    // made by others.
    if (state_ != State::NotLoaded)
        return;
    std::string raw;
    switch (ReadRegularFile(path_, kMaxSettingsBytes, raw)) {
    case ReadStatus::Read:
        break;
    case ReadStatus::Missing:
        // text_ stays empty, so reads give their fallbacks and writes are still allowed.
        state_ = State::Missing;
        return;
    case ReadStatus::Refused:
    case ReadStatus::TooLarge:
        // Kept apart from Missing so that a write cannot replace an existing file, whose content
        // was not read, with a nearly empty one.
        state_ = State::Unreadable;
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

void TIniFile::requireWritable() const
{
    load();
    if (state_ == State::Unreadable)
        throw Error::format(msg::kCannotWrite, path_);
}

void TIniFile::save(ProfileText next)
{
    // The user's own file: a link to it is written through, as a dotfile
    // manager expects, and the text is on the disk before it replaces the old.
    if (!WriteFileAtomically(path_, next.Bytes(), AtomicFile::AtLink::WriteThrough, AtomicFile::Durability::Synced))
        throw Error::format(msg::kCannotWrite, path_);
    // Set only after the write succeeded, so an exception leaves memory as it was before the
    // change.
    text_ = std::move(next);
    state_ = State::Loaded;
}

const ProfileText& TIniFile::current() const
{
    load();
    // While a batch is open, reads see its pending changes and further writes build on them.
    return batch_ ? *batch_ : text_;
}

void TIniFile::change(ProfileText next)
{
    if (batch_)
        *batch_ = std::move(next);
    else
        save(std::move(next));
}

TIniFile::Batch::Batch(TIniFile& ini) : ini_(ini)
{
    // Loading comes first, or the batch would start from an empty text. Open one batch at a time:
    // a second one starts again from text_ and drops what the first had gathered.
    ini_.load();
    ini_.batch_ = ini_.text_;
}

TIniFile::Batch::~Batch()
{
    // A batch left without commit, for instance by an exception, is dropped and the file stays
    // untouched.
    if (open_)
        ini_.batch_.reset();
}

void TIniFile::Batch::commit()
{
    open_ = false;
    ProfileText next = *std::move(ini_.batch_);
    // Closed before saving, so a failed save leaves no batch behind and later reads see the text
    // from before it.
    ini_.batch_.reset();
    // Changes that cancel out, or none at all, cost no disk write.
    if (next.Bytes() != ini_.text_.Bytes())
        ini_.save(std::move(next));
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
    // Set works on a copy, so the current text stays as it is until change takes the new one.
    ProfileText next = current();
    if (next.Set(section, key, value))
        change(std::move(next));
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
    ProfileText next = current();
    // Nothing is saved when no such section exists, though an unreadable file has already raised
    // an error above.
    if (next.Erase(section))
        change(std::move(next));
}

}  // namespace kuvelo
