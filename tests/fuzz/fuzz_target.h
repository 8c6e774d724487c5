#pragma once

// A fuzz target, written once: the same function runs as its own libFuzzer program (sanitizer
// build, Clang) and under the suite's replay program, which feeds it every seed and every kept
// regression. A target checks what it promises beyond not crashing with FUZZ_CHECK; a failed
// check aborts, so the fuzzer keeps the input as a crash.
//
//   ORVANE_FUZZ_TARGET(json_in, orvane::fuzz::App::Core)(const uint8_t *data, size_t size)
//   {
//       ...
//       return 0;
//   }

#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace orvane::fuzz {

// What the target needs running around it; one per process, made before the first input.
enum class App {
    Core, // QCoreApplication
    Gui,  // QGuiApplication on the offscreen platform (pictures, fonts)
};

using Entry = int (*)(const uint8_t *data, size_t size);

struct Target
{
    const char *name;
    App app;
    Entry run;
};

// Called by ORVANE_FUZZ_TARGET from a static initialiser.
bool registerTarget(Target target);
const std::vector<Target> &targets();

// Makes the application the targets of this process need (the richest one asked for), with
// private data folders, offscreen. Once per process.
void makeApplication(App app, int &argc, char **argv);

[[noreturn]] void checkFailed(const char *condition, const char *file, int line);

// Reads a fuzz input from the front, as the target decides: small numbers steer, the rest is
// the outside bytes. Reads past the end give zeros and empty pieces.
class Input
{
public:
    Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    bool flag() { return byte() & 1; }
    // A number in [0, bound) from one or two bytes (bound > 0).
    size_t below(size_t bound)
    {
        const size_t raw = bound <= 256 ? byte() : (size_t(byte()) << 8 | byte());
        return raw % bound;
    }
    // Up to `most` bytes, the count taken from the input first.
    QByteArray piece(size_t most)
    {
        const size_t n = std::min(below(most + 1), left());
        return take(n);
    }
    QByteArray rest() { return take(left()); }
    size_t left() const { return size_ - pos_; }
    bool empty() const { return pos_ >= size_; }

private:
    QByteArray take(size_t n)
    {
        const QByteArray out(reinterpret_cast<const char *>(data_ + pos_), qsizetype(n));
        pos_ += n;
        return out;
    }

    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

} // namespace orvane::fuzz

#define FUZZ_CHECK(condition)                                                                                         \
    do {                                                                                                              \
        if (!(condition))                                                                                             \
            ::orvane::fuzz::checkFailed(#condition, __FILE__, __LINE__);                                              \
    } while (false)

#define ORVANE_FUZZ_TARGET(name, app)                                                                                 \
    static int orvaneFuzz_##name(const uint8_t *data, size_t size);                                                   \
    [[maybe_unused]] static const bool orvaneFuzzRegistered_##name =                                                  \
        ::orvane::fuzz::registerTarget({#name, app, &orvaneFuzz_##name});                                             \
    static int orvaneFuzz_##name
