#include "tools/batch/system_probes.h"

#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

namespace bio {

int Cores() {
    return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

std::size_t OpenFilesLeft() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return SIZE_MAX;
    }
    rlim_t open = 64;  // when they cannot be counted
    std::error_code error;
    if (std::filesystem::directory_iterator fds("/proc/self/fd", error); !error) {
        open = static_cast<rlim_t>(std::distance(fds, std::filesystem::directory_iterator()));
    }
    return limit.rlim_cur > open ? static_cast<std::size_t>(limit.rlim_cur - open) : 0;
}

int ThreadsTheAddressSpaceAllows() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return INT_MAX;
    }
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    if (!(statm >> pages)) {
        return INT_MAX;
    }
    const unsigned long long used = pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
    struct rlimit stack;
    constexpr unsigned long long kDefaultStack = 8ULL << 20;
    const unsigned long long stackSize =
        getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY
            ? std::max<unsigned long long>(stack.rlim_cur, 1ULL << 20)
            : kDefaultStack;
    // A raster, an encoder, the headroom and the arena of 64 MiB that malloc may reserve.
    constexpr unsigned long long kEachThread = 96ULL << 20;
    const unsigned long long left = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
    return static_cast<int>(
        std::min<unsigned long long>(left / (stackSize + kEachThread), INT_MAX));
}

SystemFacts ProbeSystem() {
    return {Cores(), OpenFilesLeft(), ThreadsTheAddressSpaceAllows()};
}

}  // namespace bio
