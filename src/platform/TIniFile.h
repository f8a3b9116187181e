#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuvelo {

inline constexpr size_t kMaxProfileValueBytes = 255;

namespace msg {
// Said once, when a write converted a code page 932 file to UTF-8.
inline constexpr std::string_view kConvertedToUtf8 =
    "%s をシフト JIS から UTF-8 に変換しました（シフト JIS にない文字を保存するため）";
}  // namespace msg

// Whether two section or key names name the same thing in a profile file:
// blanks around them dropped, ASCII letters without case.
bool SameProfileName(std::string_view a, std::string_view b);

// How a profile file's text is stored. Each file keeps its own: a write never
// mixes a second one in.
enum class ProfileEncoding { Utf8, Cp932, Utf16Le, Utf16Be };

// A file's encoding: with a UTF-16 byte-order mark, UTF-16 of that order;
// with a UTF-8 mark, or valid UTF-8 throughout, UTF-8; otherwise code page
// 932 (a file from a Japanese Windows machine), or UTF-8 when more of its
// lines are UTF-8 than code page 932 (a UTF-8 file with a stray byte).
ProfileEncoding ProfileFileEncoding(std::string_view bytes);

// One line of a file (UTF-16 already made UTF-8) as UTF-8: as UTF-8 where it
// is valid UTF-8, else as code page 932, in a file of either encoding. An
// older Kuvelo wrote UTF-8 lines into code page 932 files, real code page 932
// text is hardly ever valid UTF-8, and a write never stores code page 932
// text that is (the file then goes over to UTF-8), so a line written always
// reads back as it was written.
std::string ReadProfileLine(std::string_view bytes);

// The text of a profile file held as its sections, with the rules of the
// Windows profile functions (as Wine gives them) and no I/O:
// - a line ends at LF, CR LF or a lone CR;
// - "[name]" starts a section (the name runs to the last ']' of the line);
//   any other line that is not blank is a key line: the key up to the first
//   "=", or the whole line as a key without a value (a bare word, which reads
//   as missing and becomes "word=value" when written). ";" starts no comment;
// - the lines before the first header are the section of the empty name;
//   a "[]" further down is never found;
// - names match without regard to ASCII letter case, by all their bytes,
//   with blanks (space, tab, CR, LF, VT, FF and Ctrl-Z) around them and around
//   "=" ignored; bytes >= 0x80 match exactly;
// - with duplicate sections or keys the first one is the one read and written;
// - values are cut to 255 bytes, never inside a UTF-8 character, and anything
//   from a NUL, CR or LF on is dropped so that no text can break into a line
//   of its own;
// - lines that an operation does not change keep their bytes and line ends;
//   lines it writes end in CR LF, in the file's encoding.
// Names and values come and go as UTF-8. Only the sections a write changes
// are taken apart, so a write costs what it changes, not the whole file.
class ProfileText {
public:
    ProfileText();
    // Text as it stands, every line taken for UTF-8.
    explicit ProfileText(std::string_view utf8);

    // The text of a file as the program reads it, in the encoding
    // ProfileFileEncoding finds, each line as ReadProfileLine reads it; a
    // byte-order mark is kept.
    // Text that the file's encoding cannot hold is written by converting the
    // whole file to UTF-8 first, once (ConvertedToUtf8): every line that
    // reads as code page 932 is rewritten in UTF-8, one that reads as neither
    // keeps its bytes.
    static ProfileText FromFileBytes(std::string_view bytes);

    // The value with the blanks around it trimmed, then without a matching
    // pair of double or single quotes around it, cut to 255 bytes; nothing
    // when the section or the key is missing or the key has no value.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;

    // Replaces the key's value where it stands, or adds the key after the last
    // non-blank line of its section, or adds the section at the end of the
    // text. The value is written as given, quotes included. Returns false,
    // changing nothing, when the key already reads so (or the key name is
    // empty).
    bool Set(std::string_view section, std::string_view key, std::string_view value);
    // Whether Set would change nothing.
    bool Reads(std::string_view section, std::string_view key, std::string_view value) const;

    // Removes every section of that name: its header and all lines up to the
    // next header. Returns false when there is none (the lines before the
    // first header are never removed).
    bool Erase(std::string_view section);
    // Whether Erase would remove a section.
    bool Has(std::string_view section) const;

    std::string Bytes() const;
    ProfileEncoding Encoding() const { return encoding_; }
    // Whether a write here converted the file to UTF-8.
    bool ConvertedToUtf8() const { return converted_; }

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        std::string text;  // the file's bytes, without the line end
        std::string end;   // "\r\n", "\n", "\r", or "" for a last line without one
        Kind kind = Kind::Other;
        std::string name;                  // section or key name, trimmed, as UTF-8
        std::optional<std::string> value;  // key value, trimmed, quotes kept, as UTF-8
    };
    struct Section {
        std::string_view raw;     // its lines as they stand, while unchanged
        std::vector<Line> lines;  // its lines, once a write changed them
        bool parsed = false;
        std::string name;  // the header's name; empty for the lines before the first header
    };

    void load(std::shared_ptr<const std::string> text);
    std::string read(std::string_view line) const;
    std::vector<Line> linesOf(std::string_view raw) const;
    Line parseLine(std::string text, std::string end) const;
    std::optional<size_t> findSection(std::string_view name) const;
    std::vector<Line>& linesFor(size_t section);
    std::optional<std::string> encode(const std::string& utf8) const;
    void convertToUtf8();
    bool set(const std::string& section, const std::string& key, const std::string& value);

    std::shared_ptr<const std::string> source_;  // the text the unchanged sections point into
    std::vector<Section> sections_;             // [0]: the lines before the first header
    ProfileEncoding encoding_ = ProfileEncoding::Utf8;
    std::string mark_;  // the byte-order mark the file began with
    bool converted_ = false;
    bool asIs_ = false;
};

// The profile-file object: a ProfileText read from a file on first use and
// kept for the object's life (one object per batch of reads or writes).
// Opening does not touch the file. A missing or unreadable file reads as empty,
// so every read gives its default. The text is read as FromFileBytes says and
// written back in the file's own encoding.
// Every write or erase has reached the file when it returns, atomically: the
// new text goes to a temporary file in the same directory that then replaces
// the file. A write that fails raises Error "%s に書き込めません" with the
// full path and leaves the file and this object as they were; so does any write
// to a file that exists but could not be read, rather than replace what it
// could not see. The file is created by the first write that changes it.
class TIniFile {
public:
    explicit TIniFile(std::string fullPath);

    // The value, at most 255 bytes; the default when the key is missing.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    // The value read as text and converted by StrToIntDef; the default when
    // the key is missing or its value is no integer.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const;
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);

    // On when the integer read (default 1 or 0) is not 0; written "1" or "0".
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;
    void WriteBool(std::string_view section, std::string_view key, bool value);

    void EraseSection(std::string_view section);

    // Whether the file exists but was not read: no regular file, or larger
    // than any settings file (it then reads as empty and is never written).
    bool Unreadable() const;
    // Why it was not read, as words that follow "ファイル %s は開けません";
    // empty when it was read or is missing.
    const std::string& UnreadableReason() const;
    // Whether a write of this object had to convert the file to UTF-8 (a
    // code page 932 file given text it cannot hold).
    bool ConvertedToUtf8() const;

    // Groups writes and erases into one replace of the file, for a batch that
    // nothing reads from the file in between (the settings write at close).
    // Inside it the changes are seen by this object's reads; they reach the
    // file when commit() returns, all together, with the same error and the
    // same guarantee as a single write. A batch not committed changes nothing.
    class Batch {
    public:
        explicit Batch(TIniFile& ini);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        void commit();

    private:
        TIniFile& ini_;
        bool open_ = true;
    };

private:
    enum class State { NotLoaded, Loaded, Missing, Unreadable };

    // The text the next operation works on: the batch's when one is open.
    const ProfileText& current() const;
    // The text a change is made in: the batch's, or a copy to be saved.
    ProfileText& changing();
    void changed();

    void load() const;
    void requireWritable() const;
    void save(ProfileText next);

    std::string path_;
    mutable State state_ = State::NotLoaded;
    mutable ProfileText text_;
    mutable std::string reason_;
    // An open batch: its text once a write has changed something.
    bool batchOpen_ = false;
    std::optional<ProfileText> batch_;
    std::optional<ProfileText> pending_;  // a single write's copy
};

}  // namespace kuvelo
