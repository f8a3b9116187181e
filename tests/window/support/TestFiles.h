#pragma once

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <string>

#include "platform/BitmapFile.h"

namespace kuvelo::test {

// The bytes of a file; empty when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

inline bool WriteFile(const std::string& path, const std::string& bytes)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && f.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

// Writes the file, or fails the test.
inline void PutFile(const std::string& path, const std::string& bytes)
{
    if (!WriteFile(path, bytes))
        ADD_FAILURE() << "cannot write " << path;
}

// A plain green picture of the given size as a Windows bitmap.
inline void PutPicture(const std::string& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(0, 160, 0));
    SaveBitmapFile(image, path);
}

}  // namespace kuvelo::test
