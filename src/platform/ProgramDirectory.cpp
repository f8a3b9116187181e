#include "platform/ProgramDirectory.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <filesystem>
#include <system_error>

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

bool isWritableDirectory(const std::string& dir)
{
    std::error_code error;
    return fs::is_directory(dir, error) && access(dir.c_str(), W_OK | X_OK) == 0;
}

// Copies through a temporary file beside the target and moves it into place
// only where no file of that name exists, so neither a crash mid-copy nor a
// file the user made in the meantime is ever replaced by a torn or a stock one.
void copyIfAbsent(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    if (fs::exists(fs::symlink_status(to, error)))
        return;
    const fs::path part = to.string() + ".part";
    fs::remove(part, error);
    if (!fs::copy_file(from, part, error))
        return;
    if (renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        // Filesystems without the no-replace move take a hard link, which
        // refuses an existing name just the same.
        if (errno == EINVAL || errno == ENOSYS)
            (void)link(part.c_str(), to.c_str());
    }
    fs::remove(part, error);
}

}  // namespace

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
    if (sameDirectory(executableDir, sharedDataDir) && isWritableDirectory(executableDir))
        return asDirectory(executableDir);
    const std::string dir = asDirectory(fs::path(dataHome) / kUserFolder);
    std::error_code error;
    fs::create_directories(dir, error);
    return dir;
}

void ProvideStartingFiles(const std::string& programDir, const std::string& sharedDataDir)
{
    const fs::path target(programDir);
    std::error_code error;
    if (fs::exists(fs::symlink_status(target / kSettingsFileName, error)))
        return;
    const fs::path source(sharedDataDir);
    if (!sameDirectory(programDir, sharedDataDir)) {
        for (fs::directory_iterator it(source, error), end; !error && it != end; it.increment(error)) {
            const fs::path& file = it->path();
            const std::string extension = file.extension().string();
            if ((extension == ".bmp" || extension == ".hnd") && it->is_regular_file(error))
                copyIfAbsent(file, target / file.filename());
        }
    }
    // Last, so that a start interrupted while copying provides the rest next time.
    copyIfAbsent(source / kStartingSettingsName, target / kSettingsFileName);
}

ProgramDirs ProgramDirsOfThisRun()
{
    const std::string executableDir =
        asDirectory(QFileInfo(QCoreApplication::applicationFilePath()).absolutePath().toStdString());
    ProgramDirs dirs;
    dirs.sharedData = SharedDataDir(executableDir);
    dirs.program = ChooseProgramDir(
        executableDir, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString(),
        dirs.sharedData);
    return dirs;
}

}  // namespace kuvelo
