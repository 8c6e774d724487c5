// The suite's side of the fuzz targets: FuzzReplay.<target> runs the target over its seeds
// (corpus/<target>/) and every input that ever failed (regressions/<target>/), under the same
// memory limit as the fuzzer: the sanitizer's hard RSS limit in the sanitizer build, a limit on
// the address space's growth in the plain one.
#include "fuzz_target.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_FUZZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_FUZZ_ASAN 1
#endif

namespace {

constexpr long kFuzzReplayLimitMiB = 512;

#ifdef ORVANE_FUZZ_ASAN
extern "C" void __sanitizer_set_death_callback(void (*callback)());
#endif

// The input being run, for the line a crash leaves behind.
char currentInput[4096];

void sayCurrentInput()
{
    if (!currentInput[0])
        return;
    const char prefix[] = "\nfuzz replay stopped in: ";
    [[maybe_unused]] ssize_t n = write(2, prefix, sizeof(prefix) - 1);
    n = write(2, currentInput, std::strlen(currentInput));
    n = write(2, "\n", 1);
}

#ifndef ORVANE_FUZZ_ASAN
void onDeadlySignal(int signal)
{
    sayCurrentInput();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

long addressSpaceMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLong() / 1024;
    }
    return -1;
}
#endif

QStringList replayInputs(const char *target)
{
    QStringList files;
    for (const char *kind : {"corpus", "regressions"}) {
        const QDir folder(QStringLiteral(ORVANE_FUZZ_DATA "/%1/%2").arg(QLatin1String(kind), QLatin1String(target)));
        for (const QFileInfo &file : folder.entryInfoList(QDir::Files, QDir::Name))
            files.append(file.filePath());
    }
    return files;
}

class FuzzReplay : public ::testing::Test
{
public:
    explicit FuzzReplay(orvane::fuzz::Target target) : target_(target) {}

    void TestBody() override
    {
        const QStringList inputs = replayInputs(target_.name);
        ASSERT_FALSE(inputs.isEmpty()) << "no seeds for " << target_.name;
#ifndef ORVANE_FUZZ_ASAN
        // Room for the inputs' own allocations above what the process holds already.
        rlimit before{};
        getrlimit(RLIMIT_AS, &before);
        const long now = addressSpaceMiB();
        if (now > 0) {
            rlimit limited = before;
            limited.rlim_cur = rlim_t(now + kFuzzReplayLimitMiB) << 20;
            if (before.rlim_max == RLIM_INFINITY || limited.rlim_cur < before.rlim_max)
                setrlimit(RLIMIT_AS, &limited);
        }
#endif
        for (const QString &input : inputs) {
            QFile file(input);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << input.toStdString();
            const QByteArray bytes = file.readAll();
            const QByteArray name = input.toLocal8Bit();
            std::strncpy(currentInput, name.constData(), sizeof(currentInput) - 1);
            // A copy of its own, as the fuzzer hands each input: reads past its end are caught.
            std::vector<uint8_t> copy(bytes.begin(), bytes.end());
            target_.run(copy.data(), copy.size());
        }
        currentInput[0] = 0;
#ifndef ORVANE_FUZZ_ASAN
        setrlimit(RLIMIT_AS, &before);
#endif
    }

private:
    orvane::fuzz::Target target_;
};

} // namespace

#ifdef ORVANE_FUZZ_ASAN
// The fuzzer's limits: a process past 512 MiB, or one allocation past it, is a failure; a
// small quarantine keeps freed memory from counting as held.
extern "C" const char *__asan_default_options()
{
    return "hard_rss_limit_mb=512:max_allocation_size_mb=512:quarantine_size_mb=16";
}
#endif

int main(int argc, char **argv)
{
    orvane::fuzz::App app = orvane::fuzz::App::Core;
    for (const orvane::fuzz::Target &target : orvane::fuzz::targets()) {
        if (target.app == orvane::fuzz::App::Gui)
            app = target.app;
    }
    orvane::fuzz::makeApplication(app, argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
#ifdef ORVANE_FUZZ_ASAN
    __sanitizer_set_death_callback(sayCurrentInput);
#else
    for (const int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        std::signal(signal, onDeadlySignal);
#endif
    for (const orvane::fuzz::Target &target : orvane::fuzz::targets()) {
        ::testing::RegisterTest("FuzzReplay", target.name, nullptr, nullptr, __FILE__, __LINE__,
                                [target]() -> ::testing::Test * { return new FuzzReplay(target); });
    }
    return RUN_ALL_TESTS();
}
