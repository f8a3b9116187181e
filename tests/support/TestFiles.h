#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <filesystem>
#include <set>
#include <string>

#include "platform/BitmapFile.h"

namespace kuvelo::test {

// A temporary folder that also goes when it holds names that are no UTF-8:
// QTemporaryDir cannot decode them to remove them, so they go by their bytes.
class ScratchDir : public QTemporaryDir {
public:
    using QTemporaryDir::QTemporaryDir;
    ~ScratchDir()
    {
        std::error_code ignored;
        if (isValid() && autoRemove())
            std::filesystem::remove_all(path().toStdString(), ignored);
    }
};

// The bytes of a file; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path)
{
    QFile f(QString::fromStdString(path.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// Writes the file, making its directory first. The file is replaced by a
// rename, as Kuvelo replaces its own files: a new file every time, never
// written through a hard link to the old one. A failure fails the test and
// returns false.
inline bool WriteFile(const std::filesystem::path& path, QByteArrayView bytes)
{
    std::error_code ignored;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ignored);
    QSaveFile f(QString::fromStdString(path.string()));
    const bool written = f.open(QIODevice::WriteOnly)
                         && f.write(bytes.data(), bytes.size()) == bytes.size()
                         && f.commit();
    if (!written)
        ADD_FAILURE() << "cannot write " << path;
    return written;
}

// The names in a folder; a file left behind shows as one name too many.
inline std::set<std::string> FilesIn(const std::filesystem::path& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// A plain green picture of the given size as a Windows bitmap.
inline void PutPicture(const std::string& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(0, 160, 0));
    SaveBitmapFile(image, path);
}

}  // namespace kuvelo::test
