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

// Deflate gives at most 1032 bytes for one: a PNG whose file is smaller
// than its rows' bytes allow cannot hold its pixels (a decompression bomb),
// and is refused before the decoder takes memory for them.
constexpr int64_t kMaxDeflateRatio = 1032;

bool PngTooShortForItsSize(std::string_view bytes)
{
    constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    if (!bytes.starts_with(kSignature) || bytes.size() < 33 || bytes.substr(12, 4) != "IHDR")
        return false;
    auto be32 = [&](size_t at) {
        return int64_t{static_cast<unsigned char>(bytes[at])} << 24 | int64_t{static_cast<unsigned char>(bytes[at + 1])} << 16 |
               int64_t{static_cast<unsigned char>(bytes[at + 2])} << 8 | int64_t{static_cast<unsigned char>(bytes[at + 3])};
    };
    const int64_t width = be32(16);
    const int64_t height = be32(20);
    const int64_t depth = static_cast<unsigned char>(bytes[24]);
    int64_t channels = 1;
    switch (static_cast<unsigned char>(bytes[25])) {
    case 2: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: break;
    }
    // Each row: a filter byte and its pixels, however the rows are interlaced.
    const int64_t rawBytes = height * (1 + (width * channels * depth + 7) / 8);
    return static_cast<int64_t>(bytes.size()) * kMaxDeflateRatio < rawBytes;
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
    if (PngTooShortForItsSize(bytes))
        invalid();
    reader.setAllocationLimit(0);  // the checks above are ours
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
    if (PngTooShortForItsSize(bytes))
        return {};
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
