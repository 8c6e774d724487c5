// Built only into a program made to record its start-up (scripts/startup-order): every function
// of ours reports its first call here, and the offset of its code in the program goes to the file
// ORVANE_ORDER_OUT names, in the order the functions first ran. The program's own link places the
// functions in that order, so that the pages its first window runs sit together.
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

extern "C" const char __executable_start; // defined by the linker at the start of the program's image

namespace {
int recordFile = -1;
}

extern "C" __attribute__((no_sanitize("coverage"))) void __sanitizer_cov_trace_pc_guard_init(uint32_t *start, uint32_t *stop)
{
    static uint32_t numbered = 0;
    if (start == stop || *start)
        return;
    for (uint32_t *guard = start; guard < stop; ++guard)
        *guard = ++numbered;
    if (recordFile < 0) {
        if (const char *path = std::getenv("ORVANE_ORDER_OUT"))
            recordFile = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
}

extern "C" __attribute__((no_sanitize("coverage"))) void __sanitizer_cov_trace_pc_guard(uint32_t *guard)
{
    // A guard is cleared on the first call: a function is recorded once, and the calls after it
    // cost one load. Two threads racing on a first call both write; the script keeps the first.
    if (!*guard || recordFile < 0)
        return;
    *guard = 0;
    const auto offset = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(__builtin_return_address(0)) -
                                              reinterpret_cast<uintptr_t>(&__executable_start));
    [[maybe_unused]] const auto written = ::write(recordFile, &offset, sizeof offset);
}
