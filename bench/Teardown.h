#pragma once

#include <functional>
#include <memory>

namespace kuvelo::bench {

// Fixtures shared by several benchmarks hold windows and timers, which must
// go while the application object still exists: they are kept here and
// destroyed by the benchmark main before it returns.
void AtBenchEnd(std::function<void()> release);
void RunBenchEnd();

template <typename T>
T* KeepUntilExit(std::unique_ptr<T> object)
{
    T* kept = object.release();
    AtBenchEnd([kept] { delete kept; });
    return kept;
}

}  // namespace kuvelo::bench
