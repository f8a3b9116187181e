// The theme-picture decoder over arbitrary bytes: it either gives a picture
// within the size limit or raises the invalid-bitmap error, or the too-large
// one naming the size, nothing else.
// A small picture it gives is saved, and the saved file is a whole 24-bit
// bitmap that decodes to the same pixels.

#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/BitmapFile.h"
#include "platform/Error.h"

#include "Check.h"
#include "Scratch.h"

using namespace kuvelo;

namespace {

constexpr int64_t kMostDeclaredBytes = 64 << 20;

const std::string& scratchFile()
{
    return fuzz::ScratchFile("bitmap", "Kuvelo.bmp");
}

uint32_t u32(const QByteArray& b, int at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<uchar[]> copy(new uchar[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);

    // A few bytes of RLE may rightly declare a picture of gigabytes, which
    // the program loads where the memory is there; the fuzzer's memory
    // limit is not a fault of the decoder.
    try {
        if (DeclaredBitmapFileBytes(copy.get(), size) > kMostDeclaredBytes)
            return 0;
    } catch (const Error&) {
        // The decoder must raise the same below.
    }

    Bitmap picture;
    try {
        picture = DecodeBitmap(copy.get(), size);
    } catch (const Error& e) {
        const std::string_view what = e.what();
        const std::string_view tooLarge = msg::kBitmapTooLarge.substr(0, msg::kBitmapTooLarge.find("%s"));
        check(what == msg::kInvalidBitmap || what.starts_with(tooLarge));
        return 0;
    }
    check(!picture.isNull());
    check(picture.image().format() == QImage::Format_RGB32);
    check(int64_t{picture.width()} * picture.height() <= kMaxBitmapPixels);

    if (int64_t{picture.width()} * picture.height() > 64 * 64)
        return 0;
    const std::string path = scratchFile();
    SaveBitmapFile(picture.image(), path);
    QFile f(QString::fromStdString(path));
    check(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    const int64_t rowBytes = (int64_t{picture.width()} * 3 + 3) / 4 * 4;
    check(saved.size() == 54 + rowBytes * picture.height());
    check(u32(saved, 2) == static_cast<uint32_t>(saved.size()));
    const Bitmap again = DecodeBitmap(reinterpret_cast<const uchar*>(saved.constData()), static_cast<size_t>(saved.size()));
    check(again.image() == picture.image());
    return 0;
}
