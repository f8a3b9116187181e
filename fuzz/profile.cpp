// ProfileText and TIniFile over arbitrary text: the text reads back byte for
// byte, lookups agree with a plain reading of the line rules, and a run of
// writes and erases drawn from the input changes only the lines it must, after
// which what was written reads back (cut, trimmed and unquoted as the rules
// say), also from the file, and a file in neither code page keeps the bytes of
// every line a write does not change.
//
// Input: the profile text up to the first lone backslash (a doubled one
// stands for one backslash), then bytes that choose the operations.

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/Codepage.h"
#include "platform/Error.h"
#include "platform/TIniFile.h"

#include "Check.h"
#include "Scratch.h"

using namespace kuvelo;

namespace {

// --- the line rules, read plainly -------------------------------------------

constexpr std::string_view kBlanks = " \t\r\n\v\f\x1a";

std::string trim(std::string_view s)
{
    while (!s.empty() && kBlanks.find(s.front()) != std::string_view::npos)
        s.remove_prefix(1);
    while (!s.empty() && kBlanks.find(s.back()) != std::string_view::npos)
        s.remove_suffix(1);
    return std::string(s);
}

std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Never inside a UTF-8 character: back over continuation bytes.
std::string cut(std::string s, size_t max)
{
    if (s.size() <= max)
        return s;
    size_t at = max;
    while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80)
        --at;
    return s.substr(0, at);
}

// A matching pair of double or single quotes around a value is not part of it.
std::string unquote(std::string s)
{
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

std::string firstLine(std::string_view s)
{
    const size_t end = s.find_first_of(std::string_view("\0\r\n", 3));
    return std::string(s.substr(0, end));
}

std::string nameKey(std::string_view name)
{
    return lower(trim(firstLine(name)));
}

struct RefLine {
    std::string text, end;
    bool header = false, key = false;
    std::string name;
    std::optional<std::string> value;  // none for a bare word
};

std::vector<RefLine> refLines(std::string_view bytes)
{
    std::vector<RefLine> lines;
    while (!bytes.empty()) {
        RefLine l;
        // LF, CR LF and a lone CR each end a line.
        size_t stop = 0;
        while (stop < bytes.size() && bytes[stop] != '\n' && bytes[stop] != '\r')
            ++stop;
        l.text = std::string(bytes.substr(0, stop));
        if (stop < bytes.size())
            l.end = bytes.substr(stop, bytes.substr(stop, 2) == "\r\n" ? 2 : 1);
        bytes.remove_prefix(stop + l.end.size());
        const std::string body = trim(l.text);
        if (!body.empty() && body[0] == '[' && body.rfind(']') != std::string::npos && body.rfind(']') > 0) {
            l.header = true;
            l.name = trim(std::string_view(body).substr(1, body.rfind(']') - 1));
        } else if (!body.empty()) {
            // Any other line is a key, ';' lines too; one without '=' has no value.
            l.key = true;
            const size_t eq = body.find('=');
            l.name = trim(std::string_view(body).substr(0, eq));
            if (eq != std::string::npos)
                l.value = unquote(trim(std::string_view(body).substr(eq + 1)));
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

std::optional<std::string> refFind(const std::vector<RefLine>& lines, std::string_view section, std::string_view key)
{
    // The empty name is the lines before the first header.
    size_t i = 0;
    if (!nameKey(section).empty()) {
        while (i < lines.size() && !(lines[i].header && lower(lines[i].name) == nameKey(section)))
            ++i;
        if (i == lines.size())
            return std::nullopt;
        ++i;
    }
    if (nameKey(key).empty())
        return std::nullopt;
    for (; i < lines.size() && !lines[i].header; ++i) {
        if (lines[i].key && lower(lines[i].name) == nameKey(key))
            return lines[i].value ? std::optional(cut(*lines[i].value, 255)) : std::nullopt;
    }
    return std::nullopt;
}

bool sameLine(const RefLine& a, const RefLine& b) { return a.text == b.text && a.end == b.end; }

// Whether `after` is `before` with one block of lines put in at some place; the
// line before that place may have gained the line end it lacked.
bool isInsertion(const std::vector<RefLine>& before, const std::vector<RefLine>& after, size_t count)
{
    if (after.size() != before.size() + count)
        return false;
    size_t p = 0;
    while (p < before.size() && sameLine(before[p], after[p]))
        ++p;
    if (p + 1 == before.size() && before[p].end.empty() && before[p].text == after[p].text
        && after[p].end == "\r\n")
        ++p;  // the last line, now ended
    if (p != before.size() && p > 0 && before[p - 1].end.empty())
        return false;
    for (size_t i = p; i < before.size(); ++i) {
        if (!sameLine(before[i], after[i + count]))
            return false;
    }
    for (size_t i = p; i < p + count; ++i) {
        if (after[i].end != "\r\n")
            return false;
    }
    return true;
}

// --- names drawn from the input --------------------------------------------

std::vector<std::string> sectionNames(const std::vector<RefLine>& lines)
{
    std::vector<std::string> names;
    for (const auto& l : lines)
        if (l.header)
            names.push_back(l.name);
    return names;
}

std::vector<std::string> keyNames(const std::vector<RefLine>& lines)
{
    std::vector<std::string> names;
    for (const auto& l : lines)
        if (l.key)
            names.push_back(l.name);
    return names;
}

std::string varyCase(std::string s, FuzzedDataProvider& in)
{
    for (char& c : s) {
        if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && in.ConsumeBool())
            c = static_cast<char>(c ^ 0x20);
    }
    return in.ConsumeBool() ? " " + s + "\t" : s;
}

std::string pick(const std::vector<std::string>& known, FuzzedDataProvider& in, size_t maxFresh)
{
    if (!known.empty() && in.ConsumeBool())
        return varyCase(known[in.ConsumeIntegralInRange<size_t>(0, known.size() - 1)], in);
    return in.ConsumeRandomLengthString(maxFresh);
}

// Keys are the program's own names: no '=', none that would start a
// header, none empty.
std::string keyName(std::string s)
{
    std::erase(s, '=');
    const std::string t = trim(firstLine(s));
    // A name that begins like a byte-order mark would pass for one as a
    // file's first line; such a write is refused.
    if (t.empty() || t[0] == '[' || t.starts_with("\xEF\xBB\xBF") || t.starts_with("\xFF\xFE") ||
        t.starts_with("\xFE\xFF"))
        s = "k" + s;
    return s;
}

// --- the file wrapper --------------------------------------------------------

const std::string& scratchFile()
{
    return fuzz::ScratchFile("profile", "Env.ini");
}

std::string fileBytes(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    const QByteArray b = f.readAll();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// The program's own texts are UTF-8 (widget texts, names read converted), so
// the names and the value given to the file are made so.
std::string asUtf8(const std::string& s)
{
    return IsValidUtf8(s) ? s : Cp932ToUtf8(s);
}

void checkFile(std::string_view original, std::string section, std::string key, std::string value, bool erase)
{
    section = asUtf8(section);
    key = keyName(asUtf8(key));
    value = asUtf8(value);
    const std::string path = scratchFile();
    {
        QFile f(QString::fromStdString(path));
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(f.write(original.data(), static_cast<qint64>(original.size())) == static_cast<qint64>(original.size()));
    }
    // What the file holds is read without a leading byte-order mark, and
    // converted when it is no UTF-8.
    ProfileText model = ProfileText::FromFileBytes(original);
    const bool changes = erase ? model.Erase(section) : model.Set(section, key, value);

    TIniFile ini(path);
    try {
        if (erase)
            ini.EraseSection(section);
        else
            ini.WriteString(section, key, value);
    } catch (const Error&) {
        check(false);  // a scratch file on tmpfs can always be written
    }
    check(fileBytes(path) == (changes ? model.Bytes() : std::string(original)));
    // A file in neither code page (a byte no code page 932 character holds)
    // keeps every line that a write does not replace or put in.
    const bool neither = !IsValidUtf8(original) && Cp932ToUtf8(original).find("\xEF\xBF\xBD") != std::string::npos &&
                         WithoutByteOrderMark(original).size() == original.size() &&
                         // a UTF-16 mark makes it another text altogether
                         ProfileFileEncoding(original) != ProfileEncoding::Utf16Le &&
                         ProfileFileEncoding(original) != ProfileEncoding::Utf16Be;
    if (neither && !erase && !ini.ConvertedToUtf8()) {
        const std::vector<RefLine> before = refLines(original), after = refLines(fileBytes(path));
        if (after.size() == before.size()) {
            size_t differing = 0;
            for (size_t i = 0; i < after.size(); ++i)
                differing += sameLine(before[i], after[i]) ? 0 : 1;
            check(differing <= 1);
        } else {
            check(isInsertion(before, after, 1) || isInsertion(before, after, 2));
        }
    }

    // The same change in a batch: nothing on disk until the commit, then the
    // same bytes.
    {
        QFile f(QString::fromStdString(path));
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(f.write(original.data(), static_cast<qint64>(original.size())) == static_cast<qint64>(original.size()));
    }
    {
        TIniFile batched(path);
        TIniFile::Batch batch(batched);
        if (erase)
            batched.EraseSection(section);
        else
            batched.WriteString(section, key, value);
        check(fileBytes(path) == std::string(original));
        batch.commit();
    }
    check(fileBytes(path) == (changes ? model.Bytes() : std::string(original)));

    const std::string fallback = "\x01-missing-";
    const std::string again = TIniFile(path).ReadString(section, key, fallback);
    check(again == ini.ReadString(section, key, fallback));
    if (erase) {
        if (!nameKey(section).empty())
            check(again == fallback);
    } else
        check(again == cut(unquote(trim(cut(firstLine(value), 255))), 255));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string original = in.ConsumeRandomLengthString(size);

    ProfileText text(original);
    check(text.Bytes() == original);

    std::vector<RefLine> lines = refLines(original);
    const std::vector<std::string> sections = sectionNames(lines);
    const std::vector<std::string> keys = keyNames(lines);

    // Lookups of names that stand in the text, and of others.
    for (int n = 0; n < 4 && in.remaining_bytes() > 0; ++n) {
        const std::string s = pick(sections, in, 40), k = pick(keys, in, 40);
        check(text.Find(s, k) == refFind(lines, s, k));
    }

    for (int op = 0; op < 16 && in.remaining_bytes() > 0; ++op) {
        const std::string section = pick(sections, in, 300);
        if (in.ConsumeBool()) {
            // The lines before the first header are never erased.
            const bool had = !nameKey(section).empty() && std::any_of(lines.begin(), lines.end(), [&](const RefLine& l) {
                return l.header && lower(l.name) == nameKey(section);
            });
            check(text.Erase(section) == had);
            std::vector<RefLine> kept;
            bool inErased = false;
            for (const auto& l : lines) {
                if (l.header)
                    inErased = had && lower(l.name) == nameKey(section);
                if (!inErased)
                    kept.push_back(l);
            }
            std::vector<RefLine> now = refLines(text.Bytes());
            check(now.size() == kept.size());
            for (size_t i = 0; i < now.size(); ++i)
                check(sameLine(now[i], kept[i]));
            if (had)
                check(!text.Find(section, pick(keys, in, 20)));
            lines = std::move(now);
            continue;
        }

        const std::string key = keyName(pick(keys, in, 300));
        const std::string value = in.ConsumeRandomLengthString(400);
        const std::string otherSection = pick(sections, in, 20), otherKey = pick(keys, in, 20);
        const auto otherBefore = text.Find(otherSection, otherKey);

        const bool changed = text.Set(section, key, value);
        std::vector<RefLine> now = refLines(text.Bytes());
        const std::string expected = cut(unquote(trim(cut(firstLine(value), 255))), 255);
        check(text.Find(section, key) == expected);
        check(ProfileText(text.Bytes()).Find(section, key) == expected);
        check(refFind(now, section, key) == expected);
        if (!(nameKey(otherSection) == nameKey(section) && nameKey(otherKey) == nameKey(key)))
            check(text.Find(otherSection, otherKey) == otherBefore);

        if (!changed) {
            check(now.size() == lines.size());
            for (size_t i = 0; i < now.size(); ++i)
                check(sameLine(now[i], lines[i]));
        } else if (now.size() == lines.size()) {
            // The key's own line replaced, nothing else.
            size_t differing = 0;
            for (size_t i = 0; i < now.size(); ++i) {
                if (sameLine(now[i], lines[i]))
                    continue;
                ++differing;
                check(lines[i].key && lower(lines[i].name) == nameKey(key) && now[i].end == "\r\n");
            }
            check(differing == 1);
        } else {
            check(isInsertion(lines, now, 1) || isInsertion(lines, now, 2));
        }
        lines = std::move(now);
    }

    if (in.remaining_bytes() > 0) {
        const bool erase = in.ConsumeBool();
        const std::string section = pick(sections, in, 200);
        const std::string key = pick(keys, in, 200);
        checkFile(original, section, key, in.ConsumeRemainingBytesAsString(), erase);
    }
    return 0;
}
