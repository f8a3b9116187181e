#pragma once

#include <functional>
#include <string>

#include "platform/ProgramDirectory.h"

namespace kuvelo {

// Desktops that cache a wallpaper by its path would not show a new minute
// under the same name, so the clock bitmap is shown under one of two names
// beside it ("Kuvelo-a.bmp", "Kuvelo-b.bmp"), alternating at every install.

// The two alternate names of bitmapFile ("dir/Kuvelo.bmp" gives
// "dir/Kuvelo-a.bmp" and "dir/Kuvelo-b.bmp").
std::string AlternateFile(const std::string& bitmapFile, char which);

// Makes the alternate name not shown last a hard link to bitmapFile (a copy
// where linking fails), hands that name to show(), and then removes the other
// alternate name. Where neither link nor copy can be made, show() gets
// bitmapFile itself and the alternates are left as they were. Never raises.
void InstallAlternating(const std::string& bitmapFile,
                        const std::function<void(const std::string& shownFile)>& show);

// Makes a hard link; false where the file system will not.
using HardLink = std::function<bool(const std::string& from, const std::string& to)>;

// The same, with the link made by the given function (tests make it fail).
void InstallAlternating(const std::string& bitmapFile,
                        const std::function<void(const std::string& shownFile)>& show, const HardLink& link);

// The two halves of InstallAlternating, for a desktop shown several files at
// once: links the alternate not shown last and returns it (bitmapFile itself
// where neither link nor copy can be made)...
std::string LinkNextAlternate(const std::string& bitmapFile);
// ...and, once the desktop shows that name, removes the other alternate.
void RemoveOtherAlternate(const std::string& bitmapFile, const std::string& shownFile);

// Removes both alternate names of bitmapFile; missing ones are no fault.
void RemoveAlternates(const std::string& bitmapFile);

// One backend's alternating names: the bitmap it shows, so that its restore
// removes the names it made.
class AlternatingFile {
public:
    // InstallAlternating(bitmapFile, show), with bitmapFile kept for remove().
    void install(const std::string& bitmapFile, const std::function<void(const std::string& shownFile)>& show);
    // Removes the alternate names of the bitmap last installed and forgets
    // it; does nothing where none was installed since the last remove().
    void remove();
    // Whether a bitmap was installed since the last remove().
    bool installed() const { return !bitmapFile_.empty(); }

private:
    std::string bitmapFile_;
};

// Whether a wallpaper text (a path, a file URI, or the opaque text of a
// backend, which holds its paths as JSON strings) names "Kuvelo.bmp",
// "Kuvelo-a.bmp" or "Kuvelo-b.bmp" in programDir (which ends with '/').
bool NamesClockBitmap(const std::string& wallpaper, const std::string& programDir);

}  // namespace kuvelo
