#include "platform/ProgramDirectory.h"

#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace kuvelo {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSharedFromExecutable = "../share/kuvelo";
constexpr const char* kUserFolder = "Kuvelo";

std::string asDirectory(const fs::path& path)
{
    std::string dir = path.lexically_normal().string();
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

bool sameDirectory(const std::string& a, const std::string& b)
{
    std::error_code error;
    return fs::equivalent(a, b, error) || asDirectory(a) == asDirectory(b);
}

// Why a copy failed, in the words of the message.
std::string copyFailure(int error)
{
    switch (error) {
    case ENOSPC:
        return "ディスクに空きがありません";
    case EDQUOT:
        return "ディスクの割り当てを超えます";
    default:
        return "書き込めません";
    }
}

}  // namespace

bool IsWritableDirectory(const std::string& dir)
{
    std::error_code error;
    return fs::is_directory(dir, error) && access(dir.c_str(), W_OK | X_OK) == 0;
}

std::optional<std::string> ExecutableFile(const std::string& link)
{
    std::string path(PATH_MAX, '\0');
    const ssize_t size = readlink(link.c_str(), path.data(), path.size());
    if (size <= 0 || static_cast<size_t>(size) >= path.size())
        return std::nullopt;
    path.resize(static_cast<size_t>(size));
    if (path.front() != '/')
        return std::nullopt;
    return path;
}

std::optional<std::string> ExecutableDirectory(const std::string& link)
{
    const std::optional<std::string> file = ExecutableFile(link);
    if (!file)
        return std::nullopt;
    return file->substr(0, file->rfind('/') + 1);
}

std::string DataHome(const char* xdgDataHome, const char* home)
{
    if (xdgDataHome && xdgDataHome[0] == '/')
        return xdgDataHome;
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share";
    return {};
}

std::string SharedDataDir(const std::string& executableDir)
{
    const fs::path installed = fs::path(executableDir) / kSharedFromExecutable;
    std::error_code error;
    return fs::is_directory(installed, error) ? asDirectory(installed) : asDirectory(executableDir);
}

std::string ChooseProgramDir(const std::string& executableDir, const std::string& dataHome,
                             const std::string& sharedDataDir)
{
    // An installed program directory is no place for one user's settings,
    // even for a user (root) who could write there.
    if (sameDirectory(executableDir, sharedDataDir) && IsWritableDirectory(executableDir))
        return asDirectory(executableDir);
    // Nowhere else to keep them: the program's own folder, read as it is.
    if (dataHome.empty())
        return asDirectory(executableDir);
    const std::string dir = asDirectory(fs::path(dataHome) / kUserFolder);
    std::error_code error;
    fs::create_directories(dir, error);
    // A folder of its own whose settings cannot be carried over: they are
    // read where they are, as with no data home.
    if (!IsWritableDirectory(dir) && sameDirectory(executableDir, sharedDataDir))
        return asDirectory(executableDir);
    return dir;
}

std::string ProvideStartingFiles(const std::string& programDir, const std::string& sharedDataDir)
{
    const fs::path target(programDir);
    std::error_code error;
    if (fs::exists(fs::symlink_status(target / kSettingsFileName, error)))
        return {};
    const fs::path source(sharedDataDir);
    std::vector<std::pair<fs::path, std::string>> files;  // source, name in programDir
    if (!sameDirectory(programDir, sharedDataDir)) {
        for (fs::directory_iterator it(source, error), end; !error && it != end; it.increment(error)) {
            const fs::path& file = it->path();
            const std::string extension = file.extension().string();
            if ((extension == ".bmp" || extension == ".hnd") && it->is_regular_file(error) &&
                !fs::exists(fs::symlink_status(target / file.filename(), error)))
                files.emplace_back(file, file.filename().string());
        }
    }
    // Last, so that it only stands once everything else does. A folder of
    // its own that holds settings (one Kuvelo cannot write) passes them on;
    // an installed one gives the starting settings.
    const bool ownSettings = fs::is_regular_file(source / kSettingsFileName, error);
    files.emplace_back(ownSettings ? source / kSettingsFileName : source / kStartingSettingsName,
                       std::string(kSettingsFileName));
    if (!IsWritableDirectory(programDir))
        return {};

    std::string staging = (target / ".kuvelo-start-XXXXXX").string();
    if (::mkdtemp(staging.data()) == nullptr)
        return "最初の起動のファイルを " + programDir + " に用意できません: " + copyFailure(errno);
    const fs::path stage(staging);
    std::string problem;
    for (const auto& [from, name] : files) {
        errno = 0;
        if (!CopyFileAtomically(from.string(), (stage / name).string(), true) && fs::exists(from, error)) {
            problem = "最初の起動のファイルを " + programDir + " に用意できません: " + copyFailure(errno);
            break;
        }
    }
    // Moved without replacing what the user made meanwhile; a move takes no
    // room, so once copied everything arrives.
    if (problem.empty()) {
        for (const auto& [from, name] : files) {
            const fs::path staged = stage / name;
            const fs::path placed = target / name;
            if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, placed.c_str(), RENAME_NOREPLACE) == 0 || errno == EEXIST)
                continue;
            // A file system without the flag still has links, which never replace.
            if (errno == EINVAL && ::link(staged.c_str(), placed.c_str()) == 0)
                continue;
            if (errno != EEXIST && errno != ENOENT)
                break;
        }
    }
    fs::remove_all(stage, error);
    return problem;
}

std::optional<ProgramDirs> ProgramDirsOfThisRun()
{
    const std::optional<std::string> executableDir = ExecutableDirectory();
    if (!executableDir)
        return std::nullopt;
    ProgramDirs dirs;
    dirs.sharedData = SharedDataDir(*executableDir);
    dirs.program = ChooseProgramDir(
        *executableDir, DataHome(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")), dirs.sharedData);
    return dirs;
}

}  // namespace kuvelo
