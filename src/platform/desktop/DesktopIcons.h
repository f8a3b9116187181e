#pragma once

namespace kuvelo {

// How many icons the desktop folder (XDG's, as the desktops find it) gives
// a desktop that shows its files: its entries but the hidden ones, counted
// up to a few hundred, more than any screen holds; 0 where it is missing.
int DesktopFolderEntries();

}  // namespace kuvelo
