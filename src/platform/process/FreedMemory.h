#pragma once

namespace kuvelo {

// Gives the memory the program has freed back to the system. The start
// builds the window, reads the settings and draws every picture once, and
// the allocator would otherwise keep what that left free for the rest of
// the day.
void ReturnFreedMemory();

}  // namespace kuvelo
