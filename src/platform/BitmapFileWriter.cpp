#include "platform/BitmapFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <new>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/BitmapFile.h"
#include "platform/Error.h"

namespace kuvelo {

namespace {

bool WriteAllAt(int fd, const uchar* data, uint64_t size, uint64_t offset)
{
    while (size > 0) {
        const ssize_t done = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        size -= static_cast<uint64_t>(done);
        offset += static_cast<uint64_t>(done);
    }
    return true;
}

}  // namespace

BitmapFileWriter::BitmapFileWriter(std::string path) : path_(std::move(path)) {}

BitmapFileWriter::~BitmapFileWriter()
{
    release();
}

std::string BitmapFileWriter::copyPath(int which) const
{
    const std::filesystem::path path(path_);
    std::filesystem::path copy = path;
    copy.replace_filename('.' + path.stem().string() + '-' + char('0' + which) + path.extension().string());
    return copy.string();
}

void BitmapFileWriter::write(const QImage& image, const QRegion& changed)
{
    const Error cannotWrite = Error::format(msg::kCannotWrite, path_);
    if (image.isNull())
        throw cannotWrite;
    const QImage rgb = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                           ? image
                           : image.convertToFormat(QImage::Format_RGB32);
    if (!FitsBitmapFile(rgb.width(), rgb.height()))
        throw cannotWrite;

    try {
        keep(rgb, changed);
    } catch (const std::bad_alloc&) {
        // No room for the kept rows: written as a file that needs none.
        release();
        SaveBitmapFile(rgb, path_);
        return;
    }

    const int next = published_ == 0 ? 1 : 0;
    if (writeCopy(copies_[next], copyPath(next)) && publish(copies_[next], copyPath(next))) {
        published_ = next;
        return;
    }
    forgetCopies();
    const std::string_view bytes(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
    if (!WriteFileAtomically(path_, bytes, AtomicFile::AtLink::Replace, AtomicFile::Durability::Renamed))
        throw cannotWrite;
}

void BitmapFileWriter::release()
{
    bytes_.clear();
    bytes_.shrink_to_fit();
    width_ = height_ = 0;
    forgetCopies();
    for (int which = 0; which < 2; ++which)
        (void)::unlink(copyPath(which).c_str());
}

void BitmapFileWriter::keep(const QImage& rgb, const QRegion& changed)
{
    const int width = rgb.width();
    const int height = rgb.height();
    const QRect bounds(0, 0, width, height);
    if (bytes_.empty() || width != width_ || height != height_ || changed.isEmpty()) {
        width_ = width;
        height_ = height;
        rowBytes_ = BitmapRowBytes(width);
        forgetCopies();
        bytes_.assign(kBitmapHeadersSize + rowBytes_ * uint64_t(height), 0);  // padding stays zero
        const auto headers = BitmapFileHeaders(width, height);
        std::copy(headers.begin(), headers.end(), bytes_.begin());
        for (int y = 0; y < height; ++y)
            PackBitmapRow(reinterpret_cast<const QRgb*>(rgb.constScanLine(y)), width, row(y));
        return;
    }
    for (const QRect& r : changed) {
        const QRect part = r & bounds;
        for (int y = part.top(); y <= part.bottom(); ++y)
            PackBitmapRow(reinterpret_cast<const QRgb*>(rgb.constScanLine(y)) + part.left(), part.width(),
                          row(y) + uint64_t(part.left()) * 3);
    }
    for (Copy& copy : copies_)
        if (copy.current)  // one that is not is written whole
            copy.stale += changed & bounds;
}

uchar* BitmapFileWriter::row(int y)
{
    // Bottom-up: the picture's last row is the file's first.
    return bytes_.data() + kBitmapHeadersSize + uint64_t(height_ - 1 - y) * rowBytes_;
}

bool BitmapFileWriter::writeCopy(Copy& copy, const std::string& name)
{
    return (copy.current && writeChangedRows(copy, name)) || writeWholeCopy(copy, name);
}

bool BitmapFileWriter::writeChangedRows(Copy& copy, const std::string& name)
{
    copy.current = false;  // until every row is in
    const int fd = ::open(name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // Only the file this writer left, under no name but its own: one a desktop
    // or a reader knows by any other name is never written into.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_dev == copy.device &&
              st.st_ino == copy.inode && uint64_t(st.st_size) == bytes_.size();
    // A region's rectangles come in bands of whole rows. A band that spans
    // most of its rows goes out as one run of whole rows, which lie together
    // in the file; a narrow one row by row, so that the pages it dirties are
    // few and only the hands' own columns are sent.
    const auto fileOffset = [&](const uchar* at) { return uint64_t(at - bytes_.data()); };
    for (auto band = copy.stale.begin(); ok && band != copy.stale.end();) {
        auto next = band;
        int left = band->left();
        int right = band->right();
        while (next != copy.stale.end() && next->top() == band->top()) {
            left = std::min(left, next->left());
            right = std::max(right, next->right());
            ++next;
        }
        const int top = band->top();
        const int bottom = band->bottom();
        const uint64_t spanBytes = uint64_t(right - left + 1) * 3;
        if (spanBytes * 2 >= rowBytes_) {
            // Rows top .. bottom from the top lie together from row bottom on.
            ok = WriteAllAt(fd, row(bottom), rowBytes_ * uint64_t(bottom - top + 1), fileOffset(row(bottom)));
        } else {
            for (int y = top; ok && y <= bottom; ++y) {
                const uchar* at = row(y) + uint64_t(left) * 3;
                ok = WriteAllAt(fd, at, spanBytes, fileOffset(at));
            }
        }
        band = next;
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        return false;
    copy.stale = {};
    copy.current = true;
    return true;
}

bool BitmapFileWriter::writeWholeCopy(Copy& copy, const std::string& name)
{
    copy.current = false;
    const std::string_view bytes(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
    if (!WriteFileAtomically(name, bytes, AtomicFile::AtLink::Replace, AtomicFile::Durability::Renamed))
        return false;
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0)
        return false;
    copy.device = st.st_dev;
    copy.inode = st.st_ino;
    copy.stale = {};
    copy.current = true;
    return true;
}

bool BitmapFileWriter::publish(Copy& copy, const std::string& name)
{
    if (::rename(name.c_str(), path_.c_str()) != 0) {
        copy.current = false;
        return false;
    }
    // Back under its private name, so it outlives the next write's rename and
    // is there to be brought up to date the write after. Where no link can be
    // made, the next write to this copy writes a new file.
    struct stat st;
    if (::link(path_.c_str(), name.c_str()) != 0 || ::lstat(name.c_str(), &st) != 0 || st.st_ino != copy.inode ||
        st.st_dev != copy.device)
        copy.current = false;
    return true;
}

void BitmapFileWriter::forgetCopies()
{
    for (Copy& copy : copies_)
        copy = Copy{};
    published_ = -1;
}

}  // namespace kuvelo
