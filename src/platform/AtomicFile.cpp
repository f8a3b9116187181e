#include "platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <ctime>
#include <cstdio>
#include <functional>
#include <random>
#include <utility>

#include "platform/UniqueFd.h"

namespace kuvelo {

namespace {

bool isLink(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The file a chain of links ends at; the name itself where the chain is
// broken, so that the write then replaces the dangling link.
std::string resolveLinks(const std::string& path)
{
    if (!isLink(path))
        return path;
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A rename is a change of the folder: synced too, a power loss just after it
// cannot bring the old file back. Some file systems refuse to sync a folder;
// the file itself is in place by then, so that is no failed write.
void syncFolderOf(const std::string& path)
{
    const std::string folder = folderOf(path);
    const UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        (void)fsync(fd.get());
}

}  // namespace

AtomicFile::AtomicFile(std::string path, AtLink atLink, Durability durability)
    : target_(atLink == AtLink::WriteThrough ? resolveLinks(path) : std::move(path)), durability_(durability)
{
}

AtomicFile::~AtomicFile()
{
    abandon();
}

bool AtomicFile::open()
{
    abandon();
    failed_ = false;
    // A file made read-only is kept, as an ordinary write would keep it.
    struct stat existing;
    const bool replaces = lstat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    if (replaces && access(target_.c_str(), W_OK) != 0)
        return false;
    // A file without a name in the target's folder (same file system, so
    // the final rename is atomic): a write cut off by a kill leaves nothing.
    const std::string folder = folderOf(target_);
    // It is named later through /proc, so only where /proc is there.
    if (access("/proc/self/fd", X_OK) == 0)
        fd_.reset(::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    // Where unnamed files are not supported: a temporary name, created
    // exclusively with the usual permissions.
    if (!fd_.valid() && !takeTemporaryName([this](const std::string& name) {
            fd_.reset(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            return fd_.valid();
        }))
        return false;
    if (replaces)
        (void)fchmod(fd_.get(), existing.st_mode & 07777);
    return true;
}

bool AtomicFile::takeTemporaryName(const std::function<bool(const std::string&)>& make)
{
    const std::string folder = folderOf(target_);
    const std::string base = target_.substr(folder.size());
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
        const std::string name = folder + "." + base + suffix;
        if (make(name)) {
            temporary_ = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Gives an unnamed file the name given; false when that name is taken.
bool AtomicFile::linkAs(const std::string& name)
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_.get());
    return linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool AtomicFile::write(const void* data, size_t size)
{
    const char* at = static_cast<const char*>(data);
    while (!failed_ && size > 0) {
        const ssize_t written = fd_.valid() ? ::write(fd_.get(), at, size) : -1;
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            failed_ = true;
            break;
        }
        at += written;
        size -= static_cast<size_t>(written);
    }
    return !failed_;
}

bool AtomicFile::finish()
{
    if (!fd_.valid() || failed_ || (durability_ == Durability::Synced && fsync(fd_.get()) != 0)) {
        abandon();
        return false;
    }
    return true;
}

bool AtomicFile::closeNamed()
{
    if (fd_.close())
        return true;
    abandon();
    return false;
}

bool AtomicFile::commit()
{
    if (!finish())
        return false;
    // An unnamed file is named only for the moment of the rename.
    if (temporary_.empty() && !takeTemporaryName([this](const std::string& name) { return linkAs(name); })) {
        abandon();
        return false;
    }
    if (!closeNamed())
        return false;
    const bool renamed = rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!renamed)
        unlink(temporary_.c_str());
    temporary_.clear();
    if (renamed && durability_ == Durability::Synced)
        syncFolderOf(target_);
    return renamed;
}

bool AtomicFile::commitIfAbsent()
{
    if (!finish())
        return false;
    if (temporary_.empty()) {
        // A link refuses a name that is taken, even by a link.
        const bool placed = linkAs(target_);
        abandon();
        if (placed && durability_ == Durability::Synced)
            syncFolderOf(target_);
        return placed;
    }
    if (!closeNamed())
        return false;
    bool placed = renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0;
    // File systems without the no-replace move take a hard link, which
    // refuses an existing name just the same.
    if (!placed && (errno == EINVAL || errno == ENOSYS))
        placed = link(temporary_.c_str(), target_.c_str()) == 0;
    unlink(temporary_.c_str());
    temporary_.clear();
    if (placed && durability_ == Durability::Synced)
        syncFolderOf(target_);
    return placed;
}

void AtomicFile::abandon()
{
    fd_.reset();
    if (!temporary_.empty())
        unlink(temporary_.c_str());
    temporary_.clear();
}

bool CopyFileAtomically(const std::string& from, const std::string& to, bool ifAbsent)
{
    const UniqueFd source(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!source.valid())
        return false;
    struct stat st;
    AtomicFile file(to, AtomicFile::AtLink::Replace, AtomicFile::Durability::Renamed);
    bool copied = fstat(source.get(), &st) == 0 && S_ISREG(st.st_mode) && file.open();
    char buffer[64 * 1024];
    while (copied) {
        const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        copied = file.write(buffer, static_cast<size_t>(got));
    }
    return copied && (ifAbsent ? file.commitIfAbsent() : file.commit());
}

namespace {

// Older than this, no write of Kuvelo's is still under way.
constexpr time_t kStaleSeconds = 60;
constexpr size_t kSuffixDigits = 8;

bool endsWith(const std::string& text, std::string_view ending)
{
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The name of a temporary of one of Kuvelo's own files: "." + name + "." and
// eight hex digits, as takeTemporaryName makes them.
bool isOwnTemporaryName(const std::string& name)
{
    if (name.size() < 2 + kSuffixDigits + 1 || name.front() != '.')
        return false;
    const size_t dot = name.size() - kSuffixDigits - 1;
    if (name[dot] != '.')
        return false;
    for (size_t i = dot + 1; i < name.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(static_cast<unsigned char>(name[i])))
            return false;
    const std::string base = name.substr(1, dot - 1);
    return base == "Env.ini" || base == "Kuvelo.restore" || endsWith(base, ".bmp") || endsWith(base, ".hnd");
}

}  // namespace

void RemoveStaleTemporaries(const std::string& dir)
{
    DIR* folder = opendir(dir.empty() ? "." : dir.c_str());
    if (!folder)
        return;
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        struct stat st;
        if (isOwnTemporaryName(name) && fstatat(dirfd(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && now - st.st_mtime > kStaleSeconds)
            (void)unlinkat(dirfd(folder), name.c_str(), 0);
    }
    closedir(folder);
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, AtomicFile::AtLink atLink,
                         AtomicFile::Durability durability)
{
    AtomicFile file(path, atLink, durability);
    return file.open() && file.write(bytes.data(), bytes.size()) && file.commit();
}

}  // namespace kuvelo
