#include "platform/desktop/ScreenPieces.h"

#include <QBuffer>
#include <QPainter>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/AtomicFile.h"

namespace kuvelo {

QImage ClockPixels(const ClockPicture& clock)
{
    if (!clock.pixels.isNull())
        return clock.pixels;
    return QImage(QString::fromStdString(clock.file));
}

QImage CentredOn(const QImage& clock, QSize size, QRgb field)
{
    QImage out(size, QImage::Format_RGB32);
    out.fill(field);
    QPainter painter(&out);
    painter.drawImage((size.width() - clock.width()) / 2, (size.height() - clock.height()) / 2, clock);
    return out;
}

std::vector<QImage> ScreenPieces(const ClockPicture& clock, const QImage& pixels, const std::vector<QRect>& screens)
{
    std::vector<QImage> pieces(screens.size());
    if (pixels.isNull() || screens.empty())
        return pieces;
    QRect bounds;
    for (const QRect& screen : screens)
        bounds |= screen;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const QRect& screen = screens[i];
        if (clock.wholeScreen) {
            pieces[i] = pixels.copy(screen.translated(-bounds.topLeft()));
        } else if (pixels.width() > screen.width() || pixels.height() > screen.height()) {
            const QSize cut(std::min(pixels.width(), screen.width()), std::min(pixels.height(), screen.height()));
            pieces[i] = pixels.copy(QRect(QPoint((pixels.width() - cut.width()) / 2, (pixels.height() - cut.height()) / 2),
                                          cut));
        }
    }
    return pieces;
}

std::string ScreenFile(const std::string& bitmapFile, std::size_t index)
{
    std::filesystem::path path(bitmapFile);
    path.replace_filename(path.stem().string() + '-' + std::to_string(index + 1) + path.extension().string());
    return path.string();
}

void ScreenFiles::install(const std::string& bitmapFile, const std::vector<QImage>& pieces,
                          const std::function<void(std::size_t, const std::string&)>& show)
{
    // Screens that went away take their files with them.
    while (files_.size() > pieces.size()) {
        shown_.back().remove();
        std::error_code ec;
        std::filesystem::remove(files_.back(), ec);
        shown_.pop_back();
        files_.pop_back();
    }
    files_.resize(pieces.size());
    shown_.resize(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        files_[i] = ScreenFile(bitmapFile, i);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (pieces[i].isNull() || !pieces[i].save(&buffer, "BMP") ||
            !WriteFileAtomically(files_[i], std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                 AtomicFile::AtLink::Replace, AtomicFile::Durability::Renamed)) {
            show(i, {});
            continue;
        }
        shown_[i].install(files_[i], [&](const std::string& shown) { show(i, shown); });
    }
}

void ScreenFiles::remove()
{
    for (AlternatingFile& shown : shown_)
        shown.remove();
    for (const std::string& file : files_) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
    shown_.clear();
    files_.clear();
}

}  // namespace kuvelo
