#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuvelo {

inline constexpr size_t kMaxProfileNameBytes = 127;
inline constexpr size_t kMaxProfileValueBytes = 255;

// Whether two section or key names name the same thing in a profile file:
// blanks around them dropped, cut to 127 bytes, ASCII letters without case.
bool SameProfileName(std::string_view a, std::string_view b);

// The text of a profile file held as its lines, with the rules of the Windows
// profile functions and no I/O:
// - "[name]" starts a section (the name runs to the last ']' of the line); a
//   line with "=" is a key line; any other line (blank, "; comment", a bare
//   word) is no key and is kept as it stands;
// - section and key names match without regard to ASCII letter case, with
//   blanks around them and around "=" ignored; bytes >= 0x80 match exactly;
// - with duplicate sections or keys the first one is the one read and written;
// - names are cut to 127 bytes, values to 255, never inside a UTF-8 character,
//   and anything from a NUL, CR or LF on is dropped so that no text can break
//   into a line of its own;
// - lines that an operation does not change keep their bytes and line ends;
//   lines it writes end in CR LF.
class ProfileText {
public:
    ProfileText() = default;
    explicit ProfileText(std::string_view bytes);

    // The text of a file as the program reads it: UTF-8 as it stands, without
    // a byte-order mark; a file wholly in code page 932 converted (a write then
    // stores UTF-8); a file in neither read line by line, each line that is no
    // UTF-8 converted for reading only, so that every line a write does not
    // change keeps its bytes.
    static ProfileText FromFileBytes(std::string_view bytes);

    // The value with the blanks around it trimmed, then without a matching
    // pair of double or single quotes around it, cut to 255 bytes; nothing
    // when the section or the key is missing.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;

    // Replaces the key's value where it stands, or adds the key after the last
    // non-blank line of its section, or adds the section at the end of the
    // text. The value is written as given, quotes included. Returns false,
    // changing nothing, when the key already reads so.
    bool Set(std::string_view section, std::string_view key, std::string_view value);

    // Removes every section of that name: its header and all lines up to the
    // next header. Returns false when there is none.
    bool Erase(std::string_view section);

    std::string Bytes() const;

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        std::string text;  // without its line end
        std::string end;   // "\r\n", "\n", or "" for a last line without one
        Kind kind = Kind::Other;
        std::string name;   // section or key name, trimmed
        std::string value;  // key value, trimmed and unquoted
    };

    ProfileText(std::string_view bytes, const std::function<std::string(const std::string&)>& decode);
    static Line parseLine(std::string text, std::string end);
    // The line's bytes kept as they stand, its name and value read from the
    // decoded text.
    static Line parseLine(std::string text, std::string end, std::string_view decoded);
    std::optional<size_t> findSection(std::string_view name, size_t from = 0) const;
    size_t sectionEnd(size_t header) const;
    std::optional<size_t> findKey(size_t header, std::string_view key) const;
    void insertLine(size_t at, Line line);

    std::vector<Line> lines_;
};

// The profile-file object: a ProfileText read from a file on first use and
// kept for the object's life (one object per batch of reads or writes).
// Opening does not touch the file. A missing or unreadable file reads as empty,
// so every read gives its default. The text is read as FromFileBytes says.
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
    void change(ProfileText next);

    void load() const;
    void requireWritable() const;
    void save(ProfileText next);

    std::string path_;
    mutable State state_ = State::NotLoaded;
    mutable ProfileText text_;
    std::optional<ProfileText> batch_;
};

}  // namespace kuvelo
