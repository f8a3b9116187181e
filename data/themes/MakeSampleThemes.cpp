// Writes the sample themes' pictures as Windows bitmaps into a directory.
#include <QImage>
#include <cstdio>
#include <exception>
#include <string>

#include "SamplePictures.h"
#include "platform/BitmapFile.h"

// Draws each picture of the sample table and saves it under its table name in the given directory.
// A wrong argument count exits with 2; an exception exits with 1, leaving earlier files in place.
int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PICTURE_DIR\n", argv[0]);
        return 2;
    }
    try {
        const std::string pictures = std::string(argv[1]) + '/';
        for (const kuvelo::SamplePicture& sample : kuvelo::SamplePictures())
            kuvelo::SaveBitmapFile(sample.draw(), pictures + sample.fileName);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
