#include "clock/PictureScale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <thread>
#include <vector>

namespace kuvelo {

namespace {

constexpr double kLobes = 3.0;
// Weights in fixed point: 14 bits keep a sum of 8-bit values in 32 bits for
// the widest window a 100-fold reduction needs.
constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

double Sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double Lanczos(double x)
{
    return std::abs(x) < kLobes ? Sinc(x) * Sinc(x / kLobes) : 0.0;
}

// The source pixels one destination pixel is made of, and their weights.
struct Taps {
    int first = 0;
    std::vector<int32_t> weights;
};

std::vector<Taps> TapsFor(int from, int to)
{
    const double scale = double(to) / from;
    const double stretch = std::max(1.0, 1.0 / scale);  // the window widens when shrinking
    const double reach = kLobes * stretch;
    std::vector<Taps> all(static_cast<size_t>(to));
    for (int d = 0; d < to; ++d) {
        const double centre = (d + 0.5) / scale - 0.5;
        // Pixels past the edge repeat the edge's, so a border keeps its colour.
        const int lo = static_cast<int>(std::floor(centre - reach)) + 1;
        const int hi = static_cast<int>(std::ceil(centre + reach)) - 1;
        const int first = std::clamp(lo, 0, from - 1);
        const int last = std::clamp(hi, 0, from - 1);
        std::vector<double> w(static_cast<size_t>(last - first + 1), 0.0);
        double sum = 0.0;
        for (int s = lo; s <= hi; ++s) {
            const double weight = Lanczos((s - centre) / stretch);
            w[static_cast<size_t>(std::clamp(s, 0, from - 1) - first)] += weight;
            sum += weight;
        }
        Taps& taps = all[static_cast<size_t>(d)];
        taps.first = first;
        // Rounded so that they add up to exactly one: a flat colour stays flat.
        int32_t given = 0;
        double running = 0.0;
        for (double weight : w) {
            running += weight / sum;
            const auto upTo = static_cast<int32_t>(std::lround(running * kWeightOne));
            taps.weights.push_back(upTo - given);
            given = upTo;
        }
    }
    return all;
}

uint32_t Clamped(int64_t sum)
{
    const int64_t value = (sum + kWeightOne / 2) >> kWeightBits;
    return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, 255));
}

// One pass along rows: count rows of width `from` in `in` become rows of
// width `to` in `out`; stride is in pixels.
void FilterRows(const uint32_t* in, qsizetype inStride, uint32_t* out, qsizetype outStride, int rows,
                const std::vector<Taps>& taps, bool alpha)
{
    for (int y = 0; y < rows; ++y) {
        const uint32_t* row = in + y * inStride;
        uint32_t* dest = out + y * outStride;
        for (size_t x = 0; x < taps.size(); ++x) {
            const Taps& t = taps[x];
            int64_t a = 0, r = 0, g = 0, b = 0;
            const uint32_t* p = row + t.first;
            for (const int32_t w : t.weights) {
                const uint32_t v = *p++;
                a += int64_t(w) * (v >> 24);
                r += int64_t(w) * ((v >> 16) & 0xff);
                g += int64_t(w) * ((v >> 8) & 0xff);
                b += int64_t(w) * (v & 0xff);
            }
            const uint32_t av = alpha ? Clamped(a) : 0xff;
            // Premultiplied: no colour may exceed its alpha.
            const uint32_t rv = std::min(Clamped(r), av), gv = std::min(Clamped(g), av), bv = std::min(Clamped(b), av);
            dest[x] = (av << 24) | (rv << 16) | (gv << 8) | bv;
        }
    }
}

QImage Transposed(const QImage& image)
{
    QImage out(image.height(), image.width(), image.format());
    if (out.isNull())
        return out;
    const qsizetype inStride = image.bytesPerLine() / 4, outStride = out.bytesPerLine() / 4;
    const auto* in = reinterpret_cast<const uint32_t*>(image.constBits());
    auto* dest = reinterpret_cast<uint32_t*>(out.bits());
    // In blocks, so both images are walked through the cache.
    constexpr int kBlock = 64;
    for (int y0 = 0; y0 < image.height(); y0 += kBlock)
        for (int x0 = 0; x0 < image.width(); x0 += kBlock)
            for (int y = y0; y < std::min(y0 + kBlock, image.height()); ++y)
                for (int x = x0; x < std::min(x0 + kBlock, image.width()); ++x)
                    dest[x * outStride + y] = in[y * inStride + x];
    return out;
}

// The image's rows resampled to width, its height kept. A photo's rows are
// shared among a few threads: the window waits for its new base.
QImage Widened(const QImage& image, int width, bool alpha)
{
    QImage out(width, image.height(), image.format());
    if (out.isNull())
        return out;
    const std::vector<Taps> taps = TapsFor(image.width(), width);
    const qsizetype inStride = image.bytesPerLine() / 4, outStride = out.bytesPerLine() / 4;
    const auto* in = reinterpret_cast<const uint32_t*>(image.constBits());
    auto* dest = reinterpret_cast<uint32_t*>(out.bits());
    constexpr qint64 kPixelsAlone = 1 << 20;  // fewer: not worth a thread
    constexpr int kMostThreads = 4;
    const qint64 work = qint64(width) * image.height();
    const int threads = work < kPixelsAlone ? 1
                                            : std::clamp(int(std::thread::hardware_concurrency()), 1, kMostThreads);
    const int band = (image.height() + threads - 1) / threads;
    std::vector<std::thread> helpers;
    for (int first = band; first < image.height(); first += band)
        helpers.emplace_back([=, &taps] {
            FilterRows(in + first * inStride, inStride, dest + first * outStride, outStride,
                       std::min(band, image.height() - first), taps, alpha);
        });
    FilterRows(in, inStride, dest, outStride, std::min(band, image.height()), taps, alpha);
    for (std::thread& helper : helpers)
        helper.join();
    return out;
}

}  // namespace

QImage ResampledPicture(const QImage& picture, QSize size)
{
    if (picture.isNull() || size.isEmpty())
        return {};
    const bool alpha = picture.hasAlphaChannel();
    const QImage source =
        picture.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (size == source.size())
        return source;
    // Rows first, then the columns as rows of the turned picture: the
    // cheaper order is the one that shrinks the most first.
    QImage across = size.width() == source.width() ? source : Widened(source, size.width(), alpha);
    if (across.isNull() || size.height() == source.height())
        return across;
    QImage turned = Widened(Transposed(across), size.height(), alpha);
    return turned.isNull() ? turned : Transposed(turned);
}

}  // namespace kuvelo
