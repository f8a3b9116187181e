#include "platform/BitmapFile.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <bit>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/RegularFile.h"

namespace kuvelo {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;  // OS/2 1.x
constexpr uint32_t kInfoHeaderSize = 40;  // Windows 3
constexpr std::array<uint32_t, 5> kInfoHeaderSizes = {40, 52, 56, 108, 124};  // 3, V2, V3, V4, V5
constexpr size_t kMaskOffset = kFileHeaderSize + kInfoHeaderSize;

enum Compression : uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kAlphaBitFields = 6,
};

// Enough for the headers, masks and palette of any bitmap file.
constexpr int64_t kMaxBitmapHeadBytes = 64 * 1024;
// An RLE stream at its longest: a two-byte run for every pixel, a line end per row.
constexpr int64_t kMaxRleBytesPerPixel = 2;

// RLE escape codes, the byte after a zero count.
constexpr uint8_t kEndOfLine = 0;
constexpr uint8_t kEndOfBitmap = 1;
constexpr uint8_t kDelta = 2;

[[noreturn]] void invalid()
{
    throw Error(std::string(msg::kInvalidBitmap));
}

[[noreturn]] void tooLarge(int64_t width, int64_t height)
{
    throw Error::format(msg::kBitmapTooLarge, std::to_string(width) + " × " + std::to_string(height));
}

int64_t fieldAfter(const std::string& text, std::string_view label)
{
    const size_t at = text.find(label);
    if (at == std::string::npos)
        return -1;
    return std::strtoll(text.c_str() + at + label.size(), nullptr, 10);
}

std::string smallFile(const std::string& path)
{
    std::string text;
    if (ReadRegularFilePrefix(path, 16 * 1024, text) != ReadStatus::Read)
        return {};
    return text;
}

// The room left under the process's own address-space limit (ulimit -v),
// after what it has mapped already.
std::optional<int64_t> addressSpaceLeft()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    const int64_t mappedPages = std::strtoll(smallFile("/proc/self/statm").c_str(), nullptr, 10);
    return static_cast<int64_t>(limit.rlim_cur) - mappedPages * sysconf(_SC_PAGESIZE);
}

// The room left under the memory.max of the process's cgroup (version 2).
std::optional<int64_t> cgroupMemoryLeft()
{
    const std::string self = smallFile("/proc/self/cgroup");
    const size_t at = self.find("0::");
    if (at == std::string::npos)
        return std::nullopt;
    const std::string group = self.substr(at + 3, self.find('\n', at) - at - 3);
    const std::string dir = "/sys/fs/cgroup" + group;
    const std::string max = smallFile(dir + "/memory.max");
    if (max.empty() || max.starts_with("max"))
        return std::nullopt;
    return std::strtoll(max.c_str(), nullptr, 10) - std::strtoll(smallFile(dir + "/memory.current").c_str(), nullptr, 10);
}

// What the process could still take now: the system's estimate from
// /proc/meminfo (the physical memory when that cannot be read), bounded by
// the process's own limits.
int64_t availableMemoryBytes()
{
    int64_t available = fieldAfter(smallFile("/proc/meminfo"), "MemAvailable:");
    available = available >= 0 ? available * 1024 : int64_t{sysconf(_SC_PHYS_PAGES)} * sysconf(_SC_PAGESIZE);
    for (const auto& left : {addressSpaceLeft(), cgroupMemoryLeft()})
        if (left)
            available = std::min(available, *left);
    return std::max<int64_t>(available, 0);
}

class Bytes {
public:
    Bytes(const uchar* data, size_t size) : data_(data), size_(size) {}

    size_t size() const { return size_; }
    const uchar* at(size_t offset) const { return data_ + offset; }
    bool holds(size_t offset, size_t count) const { return offset <= size_ && count <= size_ - offset; }

    uint16_t u16(size_t offset) const
    {
        need(offset, 2);
        return static_cast<uint16_t>(data_[offset] | data_[offset + 1] << 8);
    }
    uint32_t u32(size_t offset) const
    {
        need(offset, 4);
        return uint32_t{data_[offset]} | uint32_t{data_[offset + 1]} << 8 | uint32_t{data_[offset + 2]} << 16
               | uint32_t{data_[offset + 3]} << 24;
    }
    int32_t i32(size_t offset) const { return static_cast<int32_t>(u32(offset)); }

private:
    void need(size_t offset, size_t count) const
    {
        if (!holds(offset, count))
            invalid();
    }

    const uchar* data_;
    size_t size_;
};

// One colour channel of a bit-field pixel, widened to 8 bits by repeating its
// bits, so a 5-bit 31 is 255 and white stays white.
class Channel {
public:
    explicit Channel(uint32_t mask)
    {
        if (mask == 0)
            return;
        shift_ = std::countr_zero(mask);
        field_ = mask >> shift_;
        if ((field_ & (field_ + 1)) != 0)
            invalid();  // the bits of a channel must lie together
        bits_ = std::popcount(field_);
        if (bits_ >= 8)
            return;
        for (uint32_t v = 0; v <= field_; ++v) {
            uint32_t wide = 0;
            int filled = 0;
            for (; filled < 8; filled += bits_)
                wide = wide << bits_ | v;
            widened_[v] = static_cast<uint8_t>(wide >> (filled - 8));
        }
    }

    uint32_t operator()(uint32_t pixel) const
    {
        const uint32_t v = (pixel >> shift_) & field_;
        return bits_ >= 8 ? v >> (bits_ - 8) : widened_[v];
    }

private:
    int shift_ = 0;
    int bits_ = 0;
    uint32_t field_ = 0;
    std::array<uint8_t, 256> widened_{};  // fields of fewer than 8 bits
};

struct Masks {
    uint32_t red, green, blue;
};

constexpr Masks kRgb555{0x7C00, 0x03E0, 0x001F};
constexpr Masks kRgb888{0xFF0000, 0x00FF00, 0x0000FF};

struct Header {
    int width = 0;
    int height = 0;  // rows, always positive
    bool topDown = false;
    int bitsPerPixel = 0;
    uint32_t compression = kRgb;
    Masks masks = kRgb555;
    std::array<QRgb, 256> palette{};  // entries the file leaves out are black
    size_t pixelOffset = 0;
};

// Bytes of one row in the file: whole 32-bit words.
int64_t stride(const Header& h)
{
    return ((int64_t{h.width} * h.bitsPerPixel + 31) / 32) * 4;
}

Header readHeader(const Bytes& file)
{
    if (file.size() < kFileHeaderSize + 4 || file.at(0)[0] != 'B' || file.at(0)[1] != 'M')
        invalid();
    Header h;
    const uint32_t headerSize = file.u32(kFileHeaderSize);
    const bool core = headerSize == kCoreHeaderSize;
    if (!core && std::find(kInfoHeaderSizes.begin(), kInfoHeaderSizes.end(), headerSize) == kInfoHeaderSizes.end())
        invalid();

    int64_t width;
    int64_t height;
    unsigned planes;
    uint32_t coloursUsed = 0;
    if (core) {
        width = file.u16(18);
        height = file.u16(20);
        planes = file.u16(22);
        h.bitsPerPixel = file.u16(24);
    } else {
        width = file.i32(18);
        height = file.i32(22);
        planes = file.u16(26);
        h.bitsPerPixel = file.u16(28);
        h.compression = file.u32(30);
        coloursUsed = file.u32(46);
    }
    h.topDown = height < 0;
    height = height < 0 ? -height : height;
    if (planes != 1 || width <= 0 || height <= 0)
        invalid();
    CheckBitmapFits(width, height);
    h.width = static_cast<int>(width);
    h.height = static_cast<int>(height);

    const int bpp = h.bitsPerPixel;
    bool valid = false;
    switch (h.compression) {
    case kRgb:
        valid = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || (!core && (bpp == 16 || bpp == 32));
        break;
    case kRle8:
        valid = bpp == 8 && !h.topDown;
        break;
    case kRle4:
        valid = bpp == 4 && !h.topDown;
        break;
    case kBitFields:
    case kAlphaBitFields:
        valid = bpp == 16 || bpp == 32;
        break;
    }
    if (!valid)
        invalid();

    size_t paletteOffset = kFileHeaderSize + headerSize;
    if (bpp == 32 && h.compression == kRgb)
        h.masks = kRgb888;
    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
        // Windows 3 headers carry the masks behind them; later ones inside.
        h.masks = {file.u32(kMaskOffset), file.u32(kMaskOffset + 4), file.u32(kMaskOffset + 8)};
        if (headerSize == kInfoHeaderSize)
            paletteOffset += h.compression == kBitFields ? 12 : 16;
    }

    if (bpp <= 8) {
        const uint32_t room = 1u << bpp;
        const uint32_t count = coloursUsed == 0 || coloursUsed > room ? room : coloursUsed;
        const size_t entrySize = core ? 3 : 4;
        if (!file.holds(paletteOffset, count * entrySize))
            invalid();
        for (uint32_t i = 0; i < count; ++i) {
            const uchar* e = file.at(paletteOffset + i * entrySize);
            h.palette[i] = qRgb(e[2], e[1], e[0]);
        }
    }

    h.pixelOffset = file.u32(10);
    if (h.pixelOffset < kFileHeaderSize + headerSize || h.pixelOffset > file.size())
        invalid();
    // Checked before any pixel is allocated, so a truncated file costs nothing.
    if (h.compression != kRle8 && h.compression != kRle4
        && !file.holds(h.pixelOffset, static_cast<size_t>(stride(h) * h.height)))
        invalid();
    return h;
}

void decodeUncompressed(const Bytes& file, const Header& h, QImage& image)
{
    const int64_t rowBytes = stride(h);

    const Channel r(h.masks.red), g(h.masks.green), b(h.masks.blue);
    const bool plain32 = h.masks.red == kRgb888.red && h.masks.green == kRgb888.green && h.masks.blue == kRgb888.blue;

    for (int row = 0; row < h.height; ++row) {
        const uchar* src = file.at(h.pixelOffset + static_cast<size_t>(rowBytes * row));
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(h.topDown ? row : h.height - 1 - row));
        switch (h.bitsPerPixel) {
        case 1:
            for (int x = 0; x < h.width; ++x)
                dst[x] = h.palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
            break;
        case 4:
            for (int x = 0; x < h.width; ++x)
                dst[x] = h.palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
            break;
        case 8:
            for (int x = 0; x < h.width; ++x)
                dst[x] = h.palette[src[x]];
            break;
        case 16:
            for (int x = 0; x < h.width; ++x) {
                const uint32_t v = src[2 * x] | src[2 * x + 1] << 8;
                dst[x] = qRgb(r(v), g(v), b(v));
            }
            break;
        case 24:
            for (int x = 0; x < h.width; ++x, src += 3)
                dst[x] = qRgb(src[2], src[1], src[0]);
            break;
        case 32:
            for (int x = 0; x < h.width; ++x, src += 4) {
                if (plain32) {
                    dst[x] = qRgb(src[2], src[1], src[0]);
                } else {
                    const uint32_t v = uint32_t{src[0]} | uint32_t{src[1]} << 8 | uint32_t{src[2]} << 16
                                       | uint32_t{src[3]} << 24;
                    dst[x] = qRgb(r(v), g(v), b(v));
                }
            }
            break;
        }
    }
}

void decodeRle(const Bytes& file, const Header& h, QImage& image)
{
    image.fill(h.palette[0]);
    const bool four = h.compression == kRle4;
    size_t at = h.pixelOffset;
    int x = 0;
    int row = 0;  // from the bottom
    // Runs that reach past the right edge or the top are cut off there.
    auto put = [&](int index) {
        if (x < h.width && row < h.height)
            reinterpret_cast<QRgb*>(image.scanLine(h.height - 1 - row))[x] = h.palette[index];
        ++x;
    };

    while (row < h.height) {
        if (!file.holds(at, 2))
            invalid();  // the stream ends before its picture does
        const uint8_t count = file.at(at)[0];
        const uint8_t value = file.at(at)[1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count && x < h.width; ++i)
                put(four ? (i & 1 ? value & 0xF : value >> 4) : value);
            continue;
        }
        switch (value) {
        case kEndOfLine:
            x = 0;
            ++row;
            break;
        case kEndOfBitmap:
            return;
        case kDelta:
            if (!file.holds(at, 2))
                invalid();
            // Clamped, so a stream of deltas cannot run the position away.
            x = std::min(x + file.at(at)[0], h.width);
            row = std::min(row + file.at(at)[1], h.height);
            at += 2;
            break;
        default: {
            // Absolute run: `value` literal pixels, padded to a 16-bit word.
            const size_t bytes = four ? (value + 1u) / 2 : value;
            const size_t padded = bytes + (bytes & 1);
            if (!file.holds(at, padded))
                invalid();
            const uchar* src = file.at(at);
            for (int i = 0; i < value && x < h.width; ++i)
                put(four ? (i & 1 ? src[i / 2] & 0xF : src[i / 2] >> 4) : src[i]);
            at += padded;
            break;
        }
        }
    }
}

}  // namespace

Bitmap DecodeBitmap(const uchar* data, size_t size)
{
    const Bytes file(data, size);
    const Header h = readHeader(file);
    QImage image(h.width, h.height, QImage::Format_RGB32);
    if (image.isNull())
        tooLarge(h.width, h.height);  // the memory was not there after all
    if (h.compression == kRle8 || h.compression == kRle4)
        decodeRle(file, h, image);
    else
        decodeUncompressed(file, h, image);
    return Bitmap(std::move(image));
}

void CheckBitmapFits(int64_t width, int64_t height)
{
    // The picture as read, its flattened copy and the copy the clock is
    // drawn on, in 32-bit pixels, with room for the decoder's own buffers.
    constexpr int64_t kCopies = 3;
    constexpr int64_t kDecoderRoom = int64_t{16} * 1024 * 1024;
    if (width > kMaxBitmapSide || height > kMaxBitmapSide)
        tooLarge(width, height);
    const int64_t pixels = width * height;
    if (pixels > kMaxBitmapPixels || pixels * 4 * kCopies + kDecoderRoom > availableMemoryBytes())
        tooLarge(width, height);
}

Bitmap LoadBitmapFile(const std::string& path)
{
    // Read, not mapped: a file cut short by someone else while mapped would
    // end the program with SIGBUS. Only a regular file, and no more of it
    // than its header says the picture needs, so a device, a FIFO or a
    // padded file cannot fill the memory.
    std::string head;
    int64_t fileSize = 0;
    if (ReadRegularFilePrefix(path, kMaxBitmapHeadBytes, head, &fileSize) != ReadStatus::Read)
        throw Error::format(msg::kCannotOpen, path);
    std::string bytes;
    const int64_t declared = DeclaredBitmapFileBytes(reinterpret_cast<const uchar*>(head.data()), head.size());
    if (declared <= static_cast<int64_t>(head.size()))
        bytes = head.substr(0, static_cast<size_t>(declared));
    else if (ReadRegularFilePrefix(path, declared, bytes) != ReadStatus::Read)
        throw Error::format(msg::kCannotOpen, path);
    return DecodeBitmap(reinterpret_cast<const uchar*>(bytes.data()), bytes.size());
}

int64_t DeclaredBitmapFileBytes(const uchar* head, size_t size)
{
    const Bytes file(head, size);
    if (file.size() < kFileHeaderSize + 4 || file.at(0)[0] != 'B' || file.at(0)[1] != 'M')
        invalid();
    const bool core = file.u32(kFileHeaderSize) == kCoreHeaderSize;
    const int64_t width = core ? file.u16(18) : file.i32(18);
    const int64_t height = std::abs(core ? int64_t{file.u16(20)} : int64_t{file.i32(22)});
    const int64_t bitsPerPixel = core ? file.u16(24) : file.u16(28);
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0 || bitsPerPixel > 32)
        invalid();
    CheckBitmapFits(width, height);
    const int64_t rows = ((width * bitsPerPixel + 31) / 32) * 4 * height;
    const int64_t rle = kMaxRleBytesPerPixel * (width + 1) * height + 2;
    return int64_t{file.u32(10)} + std::max(rows, rle);
}

std::array<uchar, kBitmapHeadersSize> BitmapFileHeaders(int width, int height)
{
    const uint64_t pixelBytes = BitmapRowBytes(width) * uint64_t(height);
    std::array<uchar, kBitmapHeadersSize> header{};
    auto put16 = [&](size_t at, uint16_t v) {
        header[at] = uchar(v);
        header[at + 1] = uchar(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = uchar(v >> (8 * i));
    };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, uint32_t(kBitmapHeadersSize + pixelBytes));
    put32(10, kBitmapHeadersSize);
    put32(14, kInfoHeaderSize);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    put16(26, 1);   // planes
    put16(28, 24);  // bits per pixel
    put32(34, uint32_t(pixelBytes));
    return header;
}

bool FitsBitmapFile(int width, int height)
{
    return width > 0 && height > 0 && BitmapRowBytes(width) * uint64_t(height) + kBitmapHeadersSize <= 0xFFFFFFFFu;
}

void PackBitmapRow(const QRgb* from, int count, uchar* to)
{
    for (int x = 0; x < count; ++x, to += 3) {
        const QRgb p = from[x];
        to[0] = uchar(qBlue(p));
        to[1] = uchar(qGreen(p));
        to[2] = uchar(qRed(p));
    }
}

void SaveBitmapFile(const QImage& image, const std::string& path)
{
    const Error cannotWrite = Error::format(msg::kCannotWrite, path);
    if (image.isNull())
        throw cannotWrite;
    const QImage rgb = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                           ? image
                           : image.convertToFormat(QImage::Format_RGB32);
    const int width = rgb.width();
    const int height = rgb.height();
    if (!FitsBitmapFile(width, height))
        throw cannotWrite;
    const uint64_t rowBytes = BitmapRowBytes(width);
    const auto header = BitmapFileHeaders(width, height);

    // Kuvelo's own file: a link at its name is replaced, never written
    // through. Whole at every moment, but not forced to the disk: a minute
    // lost in a crash is written again by the next tick.
    AtomicFile file(path, AtomicFile::AtLink::Replace, AtomicFile::Durability::Renamed);
    if (!file.open() || !file.write(header.data(), header.size()))
        throw cannotWrite;

    // Rows go out bottom-up in blocks through one small buffer: a 4K picture
    // needs no second copy of itself in memory.
    constexpr int kBlockRows = 64;
    std::vector<uchar> block(rowBytes * uint64_t(std::min(height, kBlockRows)));
    for (int done = 0; done < height;) {
        const int rows = std::min(kBlockRows, height - done);
        uchar* dst = block.data();
        for (int r = 0; r < rows; ++r, dst += rowBytes) {
            PackBitmapRow(reinterpret_cast<const QRgb*>(rgb.constScanLine(height - 1 - (done + r))), width, dst);
            std::fill(dst + uint64_t(width) * 3, dst + rowBytes, uchar{0});
        }
        if (!file.write(block.data(), rowBytes * uint64_t(rows)))
            throw cannotWrite;
        done += rows;
    }
    if (!file.commit())
        throw cannotWrite;
}

}  // namespace kuvelo
