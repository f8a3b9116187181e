#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "clock/HandFigure.h"

namespace kuvelo {

inline constexpr size_t kMaxTokenLength = 255;

// The bytes of a file, handed out one at a time.
class ByteSource {
public:
    explicit ByteSource(std::string_view bytes) : bytes_(bytes) {}

    // The next byte (0..255), or -1 once the bytes have given out.
    int next() { return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_++]) : -1; }
    // How many bytes have been handed out.
    size_t position() const { return pos_; }

private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

// Reads the next token: a piece of text ending at a comma, or at a line feed
// once the token has content or a carriage return came before it. Bytes below
// 32 never go into the token; bytes past maxLength are dropped. Returns false
// only when the source gave out before any byte went into the token.
bool ReadToken(ByteSource& source, std::string& token, size_t maxLength = kMaxTokenLength);

// The whole file, opened for reading only; false when it cannot be opened, is
// no regular file or is larger than maxBytes.
bool ReadWholeFile(const std::string& path, int64_t maxBytes, std::string& bytes);

// Fills the figure from a hand figure file's bytes: each token as an integer,
// its low 8 bits at the next index, up to and including the end code, and
// never past the 1024th byte. Raises "'%s' は整数ではありません" for a token that
// is no integer (an empty one included); the bytes stored before it stay.
// Bytes behind the last one delivered keep their values.
void LoadHandFigureFromBytes(std::string_view bytes, HandFigure& figure);

// An empty path writes the built-in figure into the first bytes and touches no
// file. Otherwise loads the file as above; a file that cannot be opened raises
// "ファイル %s は開けません" with its path and leaves the figure unchanged.
void LoadHandFigure(const std::string& path, const std::array<int8_t, 6>& builtin, HandFigure& figure);

// The theme names of a profile file's raw bytes, in file order: every token
// beginning with "[" loses its last byte and then its first; "Default" and
// names seen before are left out (exact byte comparison).
std::vector<std::string> ThemeNamesFromBytes(std::string_view bytes);

// The same for a file, opened for reading only; no names when it cannot be
// opened. A file that is no valid UTF-8 is taken as code page 932.
std::vector<std::string> ThemeNamesFromFile(const std::string& path);

// True when no name of the list equals the name, byte for byte.
bool IsUnseenName(const std::vector<std::string>& names, std::string_view name);

}  // namespace kuvelo
