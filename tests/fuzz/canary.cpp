// Fails on purpose, by its first byte: "c" crashes, "m" allocates 1 GiB, "l" never returns.
// scripts/fuzz --smoke runs it first: a fuzzer that reports none of these would let real
// faults pass unseen. ORVANE_FUZZ_CANARY_SILENT=1 makes it do nothing, to show that the smoke
// run fails then.
#include "fuzz_target.h"

#include <QtGlobal>
#include <cstdlib>
#include <cstring>

namespace {

volatile char *canarySink;

} // namespace

ORVANE_FUZZ_TARGET(canary, orvane::fuzz::App::Core)(const uint8_t *data, size_t size)
{
    static const bool silent = qEnvironmentVariableIntValue("ORVANE_FUZZ_CANARY_SILENT") == 1;
    if (silent || size == 0)
        return 0;
    switch (data[0]) {
    case 'c': {
        char *bytes = static_cast<char *>(std::malloc(8));
        std::free(bytes);
        canarySink = bytes;
        canarySink[0] = 1; // a write after free
        break;
    }
    case 'm': {
        char *bytes = static_cast<char *>(std::malloc(size_t(1) << 30));
        canarySink = bytes;
        if (bytes)
            std::memset(bytes, 1, 4096);
        std::free(bytes);
        break;
    }
    case 'l':
        for (volatile unsigned long turn = 0;; turn = turn + 1) {
        }
    default: break;
    }
    return 0;
}
