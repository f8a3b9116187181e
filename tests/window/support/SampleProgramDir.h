#pragma once

#include <filesystem>
#include <string>

#include "SamplePictures.h"
#include "TestFiles.h"
#include "platform/BitmapFile.h"

namespace kuvelo::test {

// Fills a program directory with the sample themes and their pictures, the
// theme in use set to `theme` and the hands smooth when asked.
inline void ProvideSamples(const std::string& programDir, const std::string& theme, bool smooth)
{
    namespace fs = std::filesystem;
    const fs::path sources = fs::path(KUVELO_SOURCE_DIR) / "data/themes";
    for (const SamplePicture& sample : SamplePictures())
        SaveBitmapFile(sample.draw(), programDir + sample.fileName);
    for (const auto& entry : fs::directory_iterator(sources))
        if (entry.path().extension() == ".hnd")
            fs::copy_file(entry.path(), programDir + entry.path().filename().string(),
                          fs::copy_options::overwrite_existing);
    std::string ini = ReadFile((sources / "Env.ini").string());
    const std::string from = "SectName=Default";
    ini.replace(ini.find(from), from.size(), "SectName=" + theme + (smooth ? "\r\nSmoothHands=1" : ""));
    WriteFile(programDir + "Env.ini", ini);
}

}  // namespace kuvelo::test
