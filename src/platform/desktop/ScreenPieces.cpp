/*
 * Turns one clock picture into what each screen shows and looks after the files this needs.
 * ScreenPieces cuts the images, and a null image among them stands for the clock bitmap itself.
 * ScreenFiles::prepare writes and links them, the desktop is then given the returned names, and
 * only after that may finish drop the earlier ones. Its three lists carry this from one round to
 * the next, so that remove can clear up at any point.
 */
#include "platform/desktop/ScreenPieces.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QPainter>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/desktop/AlternatingFile.h"

namespace kuvelo {

QImage ClockPixels(const ClockPicture& clock)
{
    if (!clock.pixels.isNull())
        return clock.pixels;
    // By the path's bytes: a folder name that is no UTF-8 has no QString.
    std::string bytes;
    if (ReadRegularFile(clock.file, kMaxClockFileBytes, bytes) != ReadStatus::Read)
        return {};
    // Bytes that are no readable BMP give a null image, so callers have a single failure to test
    // for.
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "BMP");
}

QImage CentredOn(const QImage& clock, QSize size, QRgb field)
{
    QImage out(size, QImage::Format_RGB32);
    out.fill(field);
    QPainter painter(&out);
    // The offsets go negative where the clock is larger, and the painter clips the rest: 1920 wide
    // on a 1280 field starts at -320 and loses 320 on either side.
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
            // Screens may start at negative coordinates, the picture starts at 0: with screens at
            // x -1920 and 0, the second one's part begins at 1920.
            const QRect part = screen.translated(-bounds.topLeft());
            if (part != pixels.rect())
                pieces[i] = pixels.copy(part);
        } else if (pixels.width() > screen.width() || pixels.height() > screen.height()) {
            // Each dimension is limited on its own: a 2000x500 clock on a 1920x1080 screen is cut
            // to 1920x500, taken from x 40, y 0.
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

std::vector<std::string> ScreenFiles::prepare(const std::string& bitmapFile, const std::vector<QImage>& pieces)
{
    std::vector<std::string> names(pieces.size());
    std::vector<std::string> written;
    pending_.clear();
    // Each file is linked once, however many screens show it.
    const auto link = [&](const std::string& file) {
        for (const auto& [linked, name] : pending_)
            if (linked == file)
                return name;
        pending_.emplace_back(file, LinkNextAlternate(file));
        return pending_.back().second;
    };
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string file = ScreenFile(bitmapFile, i);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        // A null piece, a failed encoding and a failed write all end in the else branch, so every
        // screen still gets a name.
        if (!pieces[i].isNull() && pieces[i].save(&buffer, "BMP") &&
            WriteFileAtomically(file, std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                AtomicFile::AtLink::Replace, AtomicFile::Durability::Renamed)) {
            written.push_back(file);
            names[i] = link(file);
        } else {
            names[i] = link(bitmapFile);
        }
    }
    // Files no screen uses now (fewer screens, or a piece not cut this
    // minute) go at finish, with their names.
    for (const std::string& file : written_)
        if (std::find(written.begin(), written.end(), file) == written.end())
            written.push_back(file);
    written_ = std::move(written);
    return names;
}

void ScreenFiles::finish()
{
    // Asks pending_, so it holds only until the lists are moved below. Without a prepare since the
    // last finish, pending_ is empty and everything counts as no longer shown.
    const auto shownNow = [&](const std::string& file) {
        return std::any_of(pending_.begin(), pending_.end(), [&](const auto& now) { return now.first == file; });
    };
    for (const auto& [file, name] : pending_)
        RemoveOtherAlternate(file, name);
    // What no screen shows any more goes, with its names.
    for (const auto& [file, name] : shown_)
        if (!shownNow(file))
            RemoveAlternates(file);
    // The clock bitmap never enters written_, so only the pieces' files are deleted here.
    std::vector<std::string> kept;
    for (const std::string& file : written_) {
        std::error_code ec;
        if (shownNow(file))
            kept.push_back(file);
        else
            std::filesystem::remove(file, ec);
    }
    written_ = std::move(kept);
    shown_ = std::move(pending_);
    // A moved-from vector has no specified content, hence the explicit clear.
    pending_.clear();
}

void ScreenFiles::remove()
{
    for (const auto& [file, name] : shown_)
        RemoveAlternates(file);
    // Covers names linked by a prepare that no finish followed.
    for (const auto& [file, name] : pending_)
        RemoveAlternates(file);
    for (const std::string& file : written_) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
    shown_.clear();
    pending_.clear();
    written_.clear();
}

}  // namespace kuvelo
