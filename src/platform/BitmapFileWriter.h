#pragma once

#include <QImage>
#include <QRegion>
#include <array>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kuvelo {

// A bitmap file written again and again where little of the picture changes
// between writes (the clock's "Kuvelo.bmp"): the file's bytes are kept in
// memory in the file's own layout, and a write sends only the rows that
// changed.
//
// Two copies of the file alternate under private names beside it
// (".Kuvelo-0.bmp", ".Kuvelo-1.bmp" for "Kuvelo.bmp"). A write brings the
// copy that is not published up to date with the rows changed since that
// copy was last written, then renames it onto the name and links it back
// under its private name. A copy is written into only while its private name
// is its only name, so no reader of the published name, or of a second name
// a desktop shows it by, ever sees a partly written file; where anything is
// not as left (another name, another file, another size), the copy is
// written whole as a new file instead. Nothing is forced to the disk.
class BitmapFileWriter {
public:
    explicit BitmapFileWriter(std::string path);
    BitmapFileWriter(const BitmapFileWriter&) = delete;
    BitmapFileWriter& operator=(const BitmapFileWriter&) = delete;
    // Removes the private names; the published file stays.
    ~BitmapFileWriter();

    // Writes the image at the path as SaveBitmapFile does. `changed` is where
    // the image differs from the one of the last write; empty means not
    // known, and all of it counts. The first write, a new size and a changed
    // region not known write the whole file. Where the kept copies cannot be
    // written, the whole file is written as SaveBitmapFile writes it, and its
    // error is raised when that fails too; the next write then starts over.
    void write(const QImage& image, const QRegion& changed);

    // Forgets the kept bytes and removes the private copies (the clock has
    // left the desktop); the next write is whole.
    void release();

    const std::string& path() const { return path_; }
    // The private name of copy 0 or 1.
    std::string copyPath(int which) const;

private:
    struct Copy {
        bool current = false;  // holds the kept bytes but in `stale`
        QRegion stale;         // in picture coordinates
        dev_t device = 0;      // the file written, to know it again
        ino_t inode = 0;
    };

    void keep(const QImage& rgb, const QRegion& changed);
    uchar* row(int y);
    bool writeCopy(Copy& copy, const std::string& name);
    bool writeChangedRows(Copy& copy, const std::string& name);
    bool writeWholeCopy(Copy& copy, const std::string& name);
    bool publish(Copy& copy, const std::string& name);
    void forgetCopies();

    std::string path_;
    int width_ = 0;
    int height_ = 0;
    uint64_t rowBytes_ = 0;
    std::vector<uchar> bytes_;  // the whole file: headers, then rows bottom-up
    std::array<Copy, 2> copies_;
    int published_ = -1;  // the copy at the path, -1 for none
};

}  // namespace kuvelo
