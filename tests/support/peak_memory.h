#pragma once

// How far this process's resident memory rose while some work ran, from the kernel's own
// high-water mark.

// The benchmarks read the same figures.
#include "../../bench/support/process_memory.h"

#include <functional>

namespace orvane::test {

using bench::processStatusKiB;

// Whether a resident peak tells what the code held: under AddressSanitizer freed blocks wait in
// its quarantine (256 MiB by default), resident all the while.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kResidentPeakIsHeldMemory = false;
#define ORVANE_PEAK_KNOWN 1
#endif
#endif
#if !defined(ORVANE_PEAK_KNOWN) && defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentPeakIsHeldMemory = false;
#define ORVANE_PEAK_KNOWN 1
#endif
#ifndef ORVANE_PEAK_KNOWN
inline constexpr bool kResidentPeakIsHeldMemory = true;
#endif
#undef ORVANE_PEAK_KNOWN

// Whether the peak can be reset, so that a measurement sees only its own work.
inline bool resetResidentPeak()
{
    return bench::resetProcessPeak();
}

// The rise of the resident peak over the resident size before `work`, in KiB; -1 when the
// kernel does not tell.
inline qint64 peakResidentGrowthKiB(const std::function<void()> &work)
{
    const bool reset = resetResidentPeak();
    const qint64 before = processStatusKiB("VmRSS:");
    const qint64 peakBefore = processStatusKiB("VmHWM:");
    work();
    const qint64 peak = processStatusKiB("VmHWM:");
    if (before < 0 || peak < 0)
        return -1;
    // Without a reset an earlier, higher peak would hide this one: then nothing can be told
    // unless the peak moved.
    if (!reset && peak == peakBefore)
        return -1;
    return peak - before;
}

} // namespace orvane::test
