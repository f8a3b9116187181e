#include "platform/PictureFile.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include "platform/BitmapFile.h"
#include "platform/Error.h"
#include "platform/RegularFile.h"

namespace kuvelo {

namespace {

// A compressed picture bigger than this is no theme picture; it would
// decode to more than the memory check allows anyway.
constexpr int64_t kMaxPictureFileBytes = int64_t{256} * 1024 * 1024;

[[noreturn]] void invalid()
{
    throw Error(std::string(msg::kInvalidBitmap));
}

bool AllOpaque(const QImage& layer)
{
    for (int y = 0; y < layer.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        for (int x = 0; x < layer.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return false;
    }
    return true;
}

}  // namespace

LoadedPicture LoadPictureFile(const std::string& path)
{
    std::string head;
    if (ReadRegularFilePrefix(path, 2, head) != ReadStatus::Read)
        throw Error::format(msg::kCannotOpen, path);
    if (head == "BM")
        return {LoadBitmapFile(path), {}};

    std::string bytes;
    int64_t fileSize = 0;
    if (ReadRegularFilePrefix(path, kMaxPictureFileBytes, bytes, &fileSize) != ReadStatus::Read)
        throw Error::format(msg::kCannotOpen, path);
    if (fileSize > static_cast<int64_t>(bytes.size()))
        invalid();
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Only the formats a theme picture may be, whatever other plugins exist.
    static const QList<QByteArray> allowed{"png", "jpeg", "jpg", "gif", "webp", "tiff", "tif"};
    if (!reader.canRead() || !allowed.contains(reader.format().toLower()))
        invalid();
    // The size the file declares is checked before any pixel is decoded.
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty())
        invalid();
    CheckBitmapFits(declared.width(), declared.height());
    reader.setAllocationLimit(0);  // the check above is ours
    QImage image;
    if (!reader.read(&image) || image.isNull() || image.size() != declared)
        invalid();
    LoadedPicture picture;
    QImage layer;
    if (image.hasAlphaChannel())
        layer = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A picture whose every pixel is opaque (a TIFF's unused alpha, say)
    // draws as ever.
    if (!layer.isNull() && !AllOpaque(layer)) {
        picture.layer = std::move(layer);
        picture.bitmap = Bitmap(FlattenPicture(picture.layer, qRgb(0, 0, 0)));
    } else {
        picture.bitmap = Bitmap(std::move(image));
    }
    return picture;
}

QImage ReadWallpaperPicture(const std::string& path)
{
    std::string bytes;
    int64_t fileSize = 0;
    if (ReadRegularFilePrefix(path, kMaxPictureFileBytes, bytes, &fileSize) != ReadStatus::Read ||
        fileSize > static_cast<int64_t>(bytes.size()))
        return {};
    if (bytes.starts_with("BM")) {
        try {
            return DecodeBitmap(reinterpret_cast<const uchar*>(bytes.data()), bytes.size()).image();
        } catch (const Error&) {
            return {};
        }
    }
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);  // a photograph stands as the desktop shows it
    const QSize declared = reader.size();
    try {
        if (!declared.isValid() || declared.isEmpty())
            return {};
        CheckBitmapFits(declared.width(), declared.height());
    } catch (const Error&) {
        return {};
    }
    reader.setAllocationLimit(0);
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

QImage FlattenPicture(const QImage& layer, QRgb background)
{
    QImage flat(layer.size(), QImage::Format_RGB32);
    flat.fill(background);
    QPainter painter(&flat);
    painter.drawImage(0, 0, layer);
    return flat;
}

}  // namespace kuvelo
