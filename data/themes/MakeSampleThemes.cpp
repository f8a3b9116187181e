// Writes the sample themes' pictures as Windows bitmaps into a directory and,
// when a second directory is given, the program's icons as PNG files there.
#include <QImage>
#include <cstdio>
#include <exception>
#include <string>

#include "SamplePictures.h"
#include "data/BuiltinPictures.h"
#include "platform/BitmapFile.h"

namespace {

constexpr int kIconSizes[] = {32, 48, 64, 128};

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s PICTURE_DIR [ICON_DIR]\n", argv[0]);
        return 2;
    }
    try {
        const std::string pictures = std::string(argv[1]) + '/';
        for (const kuvelo::SamplePicture& sample : kuvelo::SamplePictures())
            kuvelo::SaveBitmapFile(sample.draw(), pictures + sample.fileName);
        if (argc == 3) {
            for (int size : kIconSizes) {
                const std::string file = std::string(argv[2]) + "/kuvelo-" + std::to_string(size) + ".png";
                if (!kuvelo::ProgramIconImage(size).save(QString::fromStdString(file), "PNG")) {
                    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], file.c_str());
                    return 1;
                }
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
