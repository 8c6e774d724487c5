#include "app/entry/process_memory.h"

#include <QFile>
#include <QProcess>
#include <array>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define ORVANE_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_OWN_ALLOCATOR 1
#endif

namespace orvane {
namespace {

#if defined(__GLIBC__) && !defined(ORVANE_OWN_ALLOCATOR)
// Touches the memory where the compiler cannot drop the allocation.
void *touched(std::size_t size)
{
    void *memory = std::malloc(size);
    std::memset(memory, 1, size);
    asm volatile("" : : "r"(memory) : "memory");
    return memory;
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
#endif

// Large buffers with smaller long-lived blocks made between them, as a save of a long history
// leaves them: once the buffers are freed their memory leaves the resident set.
TEST(ProcessMemory, FreedLargeBuffersLeaveTheResidentSet)
{
#if !defined(__GLIBC__) || defined(ORVANE_OWN_ALLOCATOR)
    GTEST_SKIP() << "a policy of glibc's allocator";
#else
    keepLargeBuffersOffTheHeap();
    constexpr std::size_t kLarge = std::size_t(4) << 20;
    // A larger free first: glibc would have raised its bound to that size.
    std::free(touched(4 * kLarge));

    const qint64 before = residentKiB();
    std::array<void *, 8> large{};
    std::array<void *, 8> small{};
    for (std::size_t i = 0; i < large.size(); ++i) {
        large[i] = touched(kLarge);
        small[i] = touched(256 * 1024);
    }
    for (void *buffer : large)
        std::free(buffer);
    const qint64 after = residentKiB();
    for (void *object : small)
        std::free(object);
    ASSERT_GT(before, 0);
    // 32 MiB were touched; what stays is a few pages at most.
    EXPECT_LT(after - before, 4 * 1024);
#endif
}

// Threads started after it share one heap besides the UI thread's: however many allocate at
// once, glibc lists at most two heaps. Seen in a process of its own that starts as the program
// does, since glibc settles its bound when the first thread needs a heap.
TEST(ProcessMemory, HelperThreadsShareOneHeap)
{
#if !defined(__GLIBC__) || defined(ORVANE_OWN_ALLOCATOR)
    GTEST_SKIP() << "a policy of glibc's allocator";
#else
    QProcess probe;
    probe.start(QStringLiteral(ORVANE_HEAP_COUNT_PROGRAM), {});
    ASSERT_TRUE(probe.waitForFinished(30000)) << probe.errorString().toStdString();
    ASSERT_EQ(probe.exitCode(), 0);
    bool read = false;
    const int heaps = probe.readAllStandardOutput().trimmed().toInt(&read);
    ASSERT_TRUE(read);
    EXPECT_GE(heaps, 1);
    EXPECT_LE(heaps, 2);
#endif
}

} // namespace
} // namespace orvane
