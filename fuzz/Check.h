#pragma once

#include <cstdio>
#include <cstdlib>

// A failed check names its line, then ends the run as a crash, so libFuzzer
// keeps the input.
#define check(ok) ((ok) ? void() : kuvelo::fuzz::Failed(__LINE__, #ok))

namespace kuvelo::fuzz {

[[noreturn]] inline void Failed(int line, const char* what)
{
    std::fprintf(stderr, "check failed at line %d: %s\n", line, what);
    std::abort();
}

}  // namespace kuvelo::fuzz
