#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace kuvelo::fuzz {

// A file of the given name in a folder of this run's own, in memory where
// /dev/shm is there; the folder goes when the run ends normally.
inline const std::string& ScratchFile(const std::string& target, const std::string& name)
{
    struct Folder {
        std::filesystem::path path;
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder{[&] {
        std::error_code ignored;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ignored) ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::filesystem::path dir = base / ("kuvelo-fuzz-" + target + "-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir, ignored);
        return dir;
    }()};
    static const std::string file = (folder.path / name).string();
    return file;
}

}  // namespace kuvelo::fuzz
