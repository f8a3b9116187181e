#pragma once

#include <string>

namespace kuvelo {

// Where the user's XDG autostart entry for Kuvelo lies:
// $XDG_CONFIG_HOME/autostart/kuvelo.desktop (~/.config when unset).
std::string AutostartEntryFile();

// Whether an entry stands there (a regular file, or a link to one).
bool HasAutostartEntry(const std::string& entryFile);

// The entry that starts the program file at login: a desktop entry with the
// path quoted and escaped as its Exec line needs; a path that holds "%" is
// started through env, so that GLib-based sessions load the entry.
std::string AutostartEntryText(const std::string& programFile);

// Writes the entry, creating its folder, through a temporary file renamed
// over the name (a link standing there is replaced, not followed). Raises
// "%s に書き込めません" with the path, or, for a program file whose path is
// not UTF-8 (no desktop entry can name it) or holds both "%" and "=" (no
// session could start it), a message that says so; the old entry then stays.
void WriteAutostartEntry(const std::string& entryFile, const std::string& programFile);

// Removes the entry; a missing one is no error. Raises "%s に書き込めません"
// when it stays.
void RemoveAutostartEntry(const std::string& entryFile);

}  // namespace kuvelo
