// Starts as the program does (the allocator's policy first, then threads), lets four threads
// allocate at once and prints how many heaps glibc lists. glibc fixes its bound on heaps when a
// thread first needs one of its own, so this can only be seen from a fresh process: in a test
// program the tests before have long started threads of their own.
#include "app/entry/process_memory.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

int heaps()
{
#if defined(__GLIBC__)
    char *text = nullptr;
    std::size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    if (out == nullptr)
        return -1;
    malloc_info(0, out);
    std::fclose(out);
    int count = 0;
    for (const char *at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at)
        ++count;
    std::free(text);
    return count;
#else
    return -1;
#endif
}

} // namespace

int main()
{
    orvane::keepLargeBuffersOffTheHeap();
    orvane::shareOneHeapAmongHelperThreads();
    std::atomic<int> holding{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&holding] {
            void *block = std::malloc(64 * 1024);
            std::memset(block, 1, 64 * 1024);
            asm volatile("" : : "r"(block) : "memory");
            ++holding;
            while (holding.load() < 4)
                std::this_thread::yield();
            std::free(block);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    std::printf("%d\n", heaps());
    return 0;
}
