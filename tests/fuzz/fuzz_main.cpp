// The entry points of a libFuzzer program; the one target linked beside it is the one run.
#include "fuzz_target.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (orvane::fuzz::targets().size() != 1) {
        std::fprintf(stderr, "a fuzz program links exactly one target\n");
        std::abort();
    }
    orvane::fuzz::makeApplication(orvane::fuzz::targets().front().app, *argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return orvane::fuzz::targets().front().run(data, size);
}
