#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/UniqueFd.h"

namespace kuvelo {

// A file written whole or not at all: the bytes go to a new temporary file in
// the target's folder, which is renamed onto the name only at commit. A crash,
// a full disk or a reader mid-write never sees a torn file, and nothing is
// left behind when the write fails or is abandoned.
class AtomicFile {
public:
    enum class AtLink {
        Replace,       // a link standing at the name is replaced, its target untouched
        WriteThrough,  // the link's target is replaced, in its own folder
    };
    enum class Durability {
        Renamed,  // on the disk when the system gets to it
        Synced,   // on the disk before the rename, and the rename with it
    };

    AtomicFile(std::string path, AtLink atLink, Durability durability);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    // Removes the temporary file of a write that was not committed.
    ~AtomicFile();

    // Creates the temporary file. False when it cannot be made, or when the
    // file at the name is one Kuvelo may not write (made read-only).
    bool open();
    // False once any write has failed.
    bool write(const void* data, size_t size);
    // Puts the file in place. False, with the old file kept, when anything failed.
    bool commit();
    // Puts the file in place only where nothing stands at the name yet (not
    // even a link); false, with the temporary removed, otherwise.
    bool commitIfAbsent();

private:
    // Tries hidden names beside the target (".Env.ini.1a2b3c4d") until make
    // takes one; false when make fails other than for a name that is taken.
    bool takeTemporaryName(const std::function<bool(const std::string&)>& make);
    bool linkAs(const std::string& name);
    bool finish();
    bool closeNamed();
    void abandon();

    std::string target_;
    std::string temporary_;  // empty while the file has no name
    Durability durability_;
    UniqueFd fd_;
    bool failed_ = false;
};

// The whole write in one call; false (old file kept) when it fails.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, AtomicFile::AtLink atLink,
                         AtomicFile::Durability durability);

// Copies a regular file through an AtomicFile that replaces the name (or,
// with ifAbsent, only takes a free name); false, nothing left behind, when
// the source is no regular file or anything fails.
bool CopyFileAtomically(const std::string& from, const std::string& to, bool ifAbsent);

// Removes what writes of Kuvelo's own files in dir left when a kill cut them
// off between naming their temporary and renaming it: hidden regular files
// named as AtomicFile names them (".Env.ini.1a2b3c4d"), after "Env.ini",
// "Kuvelo.restore" or a picture or hand file, and older than any write
// takes, so that another copy's write under way is never touched.
void RemoveStaleTemporaries(const std::string& dir);

}  // namespace kuvelo
