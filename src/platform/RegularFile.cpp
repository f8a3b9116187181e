#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/UniqueFd.h"

namespace kuvelo {

namespace {

// Reads up to limit bytes onto the end of bytes; false on a read error.
// Through a small buffer, so that bytes holds no more than was read: sized
// a chunk ahead, a settings file of a few hundred bytes kept megabytes.
bool readUpTo(int fd, int64_t limit, std::string& bytes)
{
    char chunk[16384];
    while (static_cast<int64_t>(bytes.size()) < limit) {
        const auto want = static_cast<size_t>(std::min<int64_t>(sizeof chunk, limit - static_cast<int64_t>(bytes.size())));
        const ssize_t got = ::read(fd, chunk, want);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        bytes.append(chunk, static_cast<size_t>(got));
    }
    return true;
}

ReadStatus openRegular(const std::string& path, UniqueFd& fd, int64_t& size)
{
    // Non-blocking, so that opening a FIFO returns at once; the fstat then
    // refuses it before any read.
    fd.reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid())
        return errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Refused;
    struct stat st;
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return ReadStatus::Refused;
    size = st.st_size;
    return ReadStatus::Read;
}

}  // namespace

ReadStatus ReadRegularFile(const std::string& path, int64_t maxBytes, std::string& bytes)
{
    bytes.clear();
    UniqueFd fd;
    int64_t size = 0;
    const ReadStatus opened = openRegular(path, fd, size);
    if (opened != ReadStatus::Read)
        return opened;
    if (size > maxBytes)
        return ReadStatus::TooLarge;
    // One byte more, for the read that finds the end.
    bytes.reserve(static_cast<size_t>(size) + 1);
    // One byte past the bound tells a file that grew since the fstat.
    if (!readUpTo(fd.get(), maxBytes + 1, bytes)) {
        bytes.clear();
        return ReadStatus::Refused;
    }
    if (static_cast<int64_t>(bytes.size()) > maxBytes) {
        bytes.clear();
        return ReadStatus::TooLarge;
    }
    return ReadStatus::Read;
}

std::string RefusalReason(const std::string& path, int64_t maxBytes)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return "ありません";
        return errno == EACCES ? "フォルダーを開く権限がありません" : "調べられません";
    }
    if (S_ISDIR(st.st_mode))
        return "フォルダーです";
    if (!S_ISREG(st.st_mode))
        return "普通のファイルではありません";
    if (st.st_size > maxBytes)
        return "大きすぎます (" + std::to_string(st.st_size) + " バイト、上限 " + std::to_string(maxBytes) + " バイト)";
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid())
        return errno == EACCES ? "読む権限がありません" : "読めません";
    return {};
}

ReadStatus ReadRegularFilePrefix(const std::string& path, int64_t maxBytes, std::string& bytes, int64_t* fileSize)
{
    bytes.clear();
    UniqueFd fd;
    int64_t size = 0;
    const ReadStatus opened = openRegular(path, fd, size);
    if (opened != ReadStatus::Read)
        return opened;
    if (fileSize)
        *fileSize = size;
    bytes.reserve(static_cast<size_t>(std::min(size, maxBytes)));
    if (!readUpTo(fd.get(), maxBytes, bytes)) {
        bytes.clear();
        return ReadStatus::Refused;
    }
    return ReadStatus::Read;
}

}  // namespace kuvelo
