#pragma once

#include <cstdint>
#include <string>

namespace kuvelo {

// Reads of files that others may have put in Kuvelo's way: only a regular
// file is read (a FIFO or a device would block or never end), and never more
// than a bound that fits the file's kind.
enum class ReadStatus {
    Read,
    Missing,     // no such file
    Refused,     // not a regular file, or it cannot be opened or read
    TooLarge,    // larger than the bound
};

// The largest "Env.ini" read: far above any real one (thousands of themes).
inline constexpr int64_t kMaxSettingsBytes = int64_t{64} * 1024 * 1024;
// The largest hand figure file: a figure has at most 1024 codes.
inline constexpr int64_t kMaxHandFileBytes = int64_t{1} * 1024 * 1024;
// The largest small record of Kuvelo's own ("Kuvelo.restore").
inline constexpr int64_t kMaxRecordBytes = int64_t{1} * 1024 * 1024;
// The largest clock picture Kuvelo writes: a whole screen of 8K monitors side by side.
inline constexpr int64_t kMaxClockFileBytes = int64_t{1} * 1024 * 1024 * 1024;

// Reads the whole file into bytes when it is a regular file of at most
// maxBytes; bytes is left empty otherwise. Never blocks on a FIFO.
ReadStatus ReadRegularFile(const std::string& path, int64_t maxBytes, std::string& bytes);

// Why a read of the file within maxBytes is refused, as words that follow
// its message ("フォルダーです", "大きすぎます (...)"); empty when nothing is
// seen wrong with it now. For messages only: the file may have changed since.
std::string RefusalReason(const std::string& path, int64_t maxBytes);

// The same for the first bytes of a file: at most maxBytes of it, however
// long it is. Returns Read for a regular file, whatever its length.
ReadStatus ReadRegularFilePrefix(const std::string& path, int64_t maxBytes, std::string& bytes,
                                 int64_t* fileSize = nullptr);

}  // namespace kuvelo
