#pragma once

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace kuvelo::test {

// A deadline given for an idle machine with four cores or more, stretched
// by how busy this one is now: the load beyond its cores, and fewer than
// four cores for this test (taskset). The rule of the end-to-end tests'
// machine_deadline; what is waited for is still the thing itself.
inline int MachineDeadlineMs(int idleMs)
{
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    const double online = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    cpu_set_t set;
    const double ours = sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(1, CPU_COUNT(&set)) : online;
    const double busy = std::max(1.0, std::ceil((load + 1) / online));
    const double few = ours < 4 ? 4 / ours : 1;
    return static_cast<int>(idleMs * std::min(8.0, busy * few));
}

}  // namespace kuvelo::test
