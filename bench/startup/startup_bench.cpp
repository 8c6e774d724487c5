// Start-up and memory of the development program that scripts/run builds (dev/orvane, as it
// ships: nothing in it knows it is measured), against a bare Qt window measured the same way in
// the same run. Everything runs as processes in one desktop session of the benchmark's own:
// Xvfb, a private session bus, an unlocked gnome-keyring on it (so a saved session persists from
// run to run) and orvane-devserver over a database seeded here through its C++ interfaces. The
// whole run has a network of its own, so the program's fixed loopback ports are free.
//
// Seen from outside the program:
// - window mapped (the figure each case reports as its time): from the process start until the
//   X server reports its top-level window mapped (MapNotify on the root: the window is then
//   viewable). Memory (VmHWM, the peak so far, and VmRSS) is read at that moment. x_bare and
//   peak_x_bare are the ratios to the bare window's figures of the same round. The label names
//   the build type the measured programs were built with.
// - first frame: the time from the process start until its top-level window on the X server
//   shows the page (read back from the server every few milliseconds), frame_ms, a second and later
//   figure. The bare window's first painted frame is its page; when the program first paints its
//   launch canvas, its page is the first frame that differs from that one (first_pixels_ms is the
//   canvas), and when it chose its page (its "page ok" line) before its window existed, its first
//   frame is the page. frame_peak_MiB is the process's VmHWM at that moment. The program's own boot-trace line for the page
//   ("login-frame" on the desktop, "frame-after-boot" on the phone) is the log_ms counter.
// - list painted: the program's boot-trace line "list-frame ok <rows>", which it writes once its
//   conversation list has painted rows.
// - twenty chats: the bench gives the window the keyboard (as a window manager would; there is
//   none) and the Down key, typed through XTEST, opens the next conversation each time; after
//   each the program is left until it is idle (no CPU for 200 ms). A picture of the window after
//   the last one goes to ORVANE_SNAPSHOT_DIR (or the working folder): startup_twenty_chats.png.
//
// Seven runs of each case; Google Benchmark reports the median, mean, min and max. The three
// first-frame cases are run in seven rounds of one run each (bare, desktop, phone), all before
// the first of them is reported, so that each round's runs meet the same load.
// ORVANE_STARTUP_VERBOSE=1: each run's output (the boot trace with its step times).
// ORVANE_STARTUP_OPEN_CHATS: how many chats the long-history case opens (20).
// ORVANE_STARTUP_WRAPPER: a profiler to start the program under (heaptrack).
#include "startup_session.h"
#include "startup_world.h"
#include "x_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

using orvane::bench::StartupSession;
using orvane::bench::StartupWorld;
using orvane::bench::XProbe;

constexpr int kRuns = 7;
constexpr int kConversations = 1'000;
constexpr int kMessages = 10'000;
constexpr int kOpenChats = 20;
constexpr unsigned long kKeyDown = 0xff54; // XK_Down

bool privateNetwork = false;
std::unique_ptr<StartupSession> session;
std::unique_ptr<XProbe> probe;
std::unique_ptr<StartupWorld> world;
std::unique_ptr<QTemporaryDir> worldHome;
QString worldError;

StartupSession &startupSession()
{
    if (!session) {
        session = std::make_unique<StartupSession>();
        if (!session->display().isEmpty())
            probe = std::make_unique<XProbe>(session->display());
    }
    return *session;
}

QProcessEnvironment homeEnvironment(const QString &home)
{
    QProcessEnvironment environment = startupSession().environment();
    environment.insert(QStringLiteral("ORVANE_BOOT_TRACE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    return environment;
}

// The server, seeded once, and the home of the signed-in user whose session the program's own
// store saved there.
bool startupWorld()
{
    if (world || !worldError.isEmpty())
        return worldError.isEmpty();
    QElapsedTimer clock;
    clock.start();
    worldHome = std::make_unique<QTemporaryDir>();
    world = std::make_unique<StartupWorld>(kConversations, kMessages);
    const QProcessEnvironment environment = homeEnvironment(worldHome->path());
    if (!world->start(environment)) {
        worldError = world->error();
        return false;
    }
    QProcess seed;
    seed.setProcessEnvironment(environment);
    seed.setProcessChannelMode(QProcess::MergedChannels);
    seed.start(QStringLiteral(ORVANE_STARTUP_SEED), {world->seedFile()});
    if (!seed.waitForFinished(180'000) || seed.exitStatus() != QProcess::NormalExit || seed.exitCode() != 0) {
        worldError = QStringLiteral("the session was not saved: ") + QString::fromUtf8(seed.readAll()).trimmed();
        return false;
    }
    std::fprintf(stderr, "startup: %s; seeded and served in %.1f s\n", seed.readAll().trimmed().constData(),
                 double(clock.elapsed()) / 1000.0);
    return true;
}

struct ProcMemory
{
    double rssMiB = 0;
    double peakMiB = 0;
    double anonMiB = 0; // of the resident set: the heap and other private memory
    double fileMiB = 0; // mapped files (libraries, fonts)
    double shmemMiB = 0; // shared memory (the X server's image buffers)
};

ProcMemory memoryOf(qint64 pid)
{
    ProcMemory memory;
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return memory;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            memory.rssMiB = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        else if (line.startsWith("VmHWM:"))
            memory.peakMiB = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        else if (line.startsWith("RssAnon:"))
            memory.anonMiB = line.mid(8).trimmed().split(' ').value(0).toDouble() / 1024.0;
        else if (line.startsWith("RssFile:"))
            memory.fileMiB = line.mid(8).trimmed().split(' ').value(0).toDouble() / 1024.0;
        else if (line.startsWith("RssShmem:"))
            memory.shmemMiB = line.mid(9).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return memory;
}

// The resident set by mapping (file, or [heap], [anon]…), largest first: where a figure goes.
void printMappings(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return;
    QMap<QByteArray, double> kib;
    QByteArray current;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        if (!line.contains(':') || (line.at(0) >= '0' && line.at(0) <= '9') || (line.at(0) >= 'a' && line.at(0) <= 'f' && line.contains('-'))) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            current = fields.size() >= 6 ? fields.mid(5).join(' ') : QByteArray("[anon]");
        } else if (line.startsWith("Rss:")) {
            kib[current] += line.mid(4).trimmed().split(' ').value(0).toDouble();
        }
    }
    QList<std::pair<double, QByteArray>> sorted;
    for (auto it = kib.cbegin(); it != kib.cend(); ++it)
        sorted.append({it.value(), it.key()});
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (qsizetype i = 0; i < std::min<qsizetype>(15, sorted.size()); ++i)
        std::fprintf(stderr, "startup:   %8.1f MiB %s\n", sorted.at(i).first / 1024.0, sorted.at(i).second.constData());
}

// User and system CPU ticks of the process so far.
qint64 cpuTicksOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    // Fields after the command name, which may hold blanks: utime and stime are 14 and 15.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

// Until the process has used no CPU for 200 ms, at most the limit.
bool waitIdle(qint64 pid, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = cpuTicksOf(pid);
    int quiet = 0;
    while (clock.elapsed() < limitMs) {
        QThread::msleep(50);
        const qint64 now = cpuTicksOf(pid);
        if (now < 0)
            return false;
        quiet = now == last ? quiet + 1 : 0;
        last = now;
        if (quiet >= 4)
            return true;
    }
    return false;
}

// One started program, read while it runs.
class Launched
{
public:
    Launched(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
    {
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        clock_.start();
        // A profiler around the program (ORVANE_STARTUP_WRAPPER=heaptrack) shows where its memory
        // goes; the figures are then the wrapper's.
        const QString wrapper = qEnvironmentVariable("ORVANE_STARTUP_WRAPPER");
        if (!wrapper.isEmpty() && program == QStringLiteral(ORVANE_PROGRAM))
            process_.start(wrapper, QStringList{program} + arguments);
        else
            process_.start(program, arguments);
    }
    ~Launched()
    {
        process_.kill();
        process_.waitForFinished(5'000);
    }

    double elapsedMs() const { return double(clock_.nsecsElapsed()) / 1e6; }
    qint64 pid() const { return process_.processId(); }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    const QByteArray &output() const { return output_; }
    // The output with the time each line was read (ms since the start): where start-up goes.
    const QByteArray &stampedOutput() const { return stamped_; }

    // Reads what the program wrote; the time of the first read that holds the marker.
    void read(const QByteArray &marker, std::optional<double> &seenAt)
    {
        const QByteArray more = process_.readAllStandardOutput();
        if (!more.isEmpty()) {
            output_ += more;
            const double at = elapsedMs();
            for (qsizetype end = output_.indexOf('\n', stampedUpTo_); end >= 0;
                 end = output_.indexOf('\n', stampedUpTo_)) {
                stamped_ += QByteArray::number(at, 'f', 1) + ' ' + output_.mid(stampedUpTo_, end - stampedUpTo_ + 1);
                stampedUpTo_ = end + 1;
            }
        }
        if (!seenAt && output_.contains(marker))
            seenAt = elapsedMs();
    }
    void pump(int ms) { process_.waitForReadyRead(ms); }

private:
    QProcess process_;
    QElapsedTimer clock_;
    QByteArray output_;
    QByteArray stamped_;
    qsizetype stampedUpTo_ = 0;
};

struct FrameRun
{
    bool ok = false;
    double mappedMs = 0;
    ProcMemory mappedMemory;
    double frameMs = 0;
    double firstPixelsMs = 0;
    std::optional<double> logMs;
    ProcMemory memory;
    QString failure;
};

// Whether two samples of the window differ in more than a few pixels.
bool framesDiffer(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return true;
    qsizetype changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *left = reinterpret_cast<const quint32 *>(a.constScanLine(y));
        const auto *right = reinterpret_cast<const quint32 *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            changed += left[x] != right[x] ? 1 : 0;
    }
    return changed * 100 > qsizetype(a.width()) * a.height();
}

// Until the page is on the screen and the program has written its marker line. The program
// may paint its launch canvas first: with a `pageLine` (the boot-trace line of the page's choice),
// the page's frame is the first one whose pixels differ from that first frame, unless the
// program chose its page before its window was there at all (then nothing else was ever painted
// in it, and its first frame is the page). Without one (the bare window) the first frame is all.
FrameRun firstFrame(const QString &program, const QStringList &arguments, const QByteArray &marker,
                    const QByteArray &pageLine = {})
{
    const bool afterCanvas = !pageLine.isEmpty();
    QTemporaryDir home; // a fresh profile: no saved session, the first start every time
    if (probe)
        probe->forgetMaps();
    Launched launched(program, arguments, homeEnvironment(home.path()));
    FrameRun run;
    std::optional<double> mappedAt;
    std::optional<double> firstAt;
    std::optional<double> pageAt;
    std::optional<double> pageChosenAt;
    std::optional<double> windowAt;
    std::optional<QRect> firstRect;
    QImage firstSample;
    const bool verbose = qEnvironmentVariableIntValue("ORVANE_STARTUP_VERBOSE") == 1;
    const QString shotName = QFileInfo(program).fileName() + QString::number(arguments.size());
    while (launched.running() && launched.elapsedMs() < 30'000 && !(pageAt && run.logMs)) {
        // Until the window is mapped the X server's report is awaited (1 ms at a time) rather
        // than the program's output, so that the moment is seen as it comes.
        if (probe && !mappedAt && probe->windowMapped(1)) {
            mappedAt = launched.elapsedMs();
            run.mappedMemory = memoryOf(launched.pid());
        }
        launched.pump(probe && !mappedAt ? 0 : 2);
        launched.read(marker, run.logMs);
        if (afterCanvas)
            launched.read(pageLine, pageChosenAt);
        if (!probe) {
            if (run.logMs && !pageAt) {
                firstAt = pageAt = mappedAt = run.logMs; // offscreen: the program's word is all there is
                run.memory = run.mappedMemory = memoryOf(launched.pid());
            }
            continue;
        }
        if (pageAt)
            continue;
        const std::optional<QRect> window = probe->topWindow();
        if (window && !windowAt)
            windowAt = launched.elapsedMs();
        if (!window || !probe->painted(*window))
            continue;
        const QImage now = probe->sample(*window);
        if (!firstAt) {
            firstAt = launched.elapsedMs();
            firstRect = window;
            firstSample = now;
            if (verbose)
                probe->grab(*window).save(QStringLiteral("startup_first_pixels_%1.png").arg(shotName));
            const bool pageBeforeWindow = pageChosenAt && windowAt && *pageChosenAt < *windowAt;
            if (afterCanvas && !pageBeforeWindow)
                continue;
        } else if (window == firstRect && !framesDiffer(now, firstSample)) {
            continue;
        }
        pageAt = launched.elapsedMs();
        run.memory = memoryOf(launched.pid());
        if (verbose)
            printMappings(launched.pid());
        if (verbose)
            probe->grab(*window).save(QStringLiteral("startup_page_frame_%1.png").arg(shotName));
    }
    if (!pageAt || !run.logMs || !mappedAt) {
        run.failure = QStringLiteral("no page on the screen or no \"%1\" within 30 s; output: %2")
                          .arg(QString::fromLatin1(marker), QString::fromUtf8(launched.output().right(1500)));
        return run;
    }
    run.mappedMs = *mappedAt;
    run.frameMs = *pageAt;
    run.firstPixelsMs = *firstAt;
    run.ok = true;
    if (verbose)
        std::fprintf(stderr, "startup: mapped at %.1f ms (peak %.1f MiB), window seen at %.1f ms, page chosen at %.1f ms, first pixels at %.1f ms, page at %.1f ms, output:\n%s\n",
                     run.mappedMs, run.mappedMemory.peakMiB, windowAt.value_or(-1), pageChosenAt.value_or(-1), run.firstPixelsMs, run.frameMs,
                     launched.stampedOutput().constData());
    return run;
}

// The three first-frame cases. Their runs are taken in rounds, one of each case per round,
// before the first is reported: the machine's load drifts while the benchmark runs, and cases
// measured one block after the other would each meet a different part of it.
enum class FrameCase { bare, desktop, phone };

FrameRun runFrameCase(FrameCase which)
{
    switch (which) {
    case FrameCase::bare:
        return firstFrame(QStringLiteral(ORVANE_BARE_WINDOW), {}, "[bare] first-frame");
    case FrameCase::desktop: // no saved session: the desktop sign-in window
        return firstFrame(QStringLiteral(ORVANE_PROGRAM), {}, "[boot] login-frame ok", "[boot] page ok login");
    case FrameCase::phone: // no saved session, phone layout: the phone sign-in page
        return firstFrame(QStringLiteral(ORVANE_PROGRAM), {QStringLiteral("--layout=phone")},
                          "[boot] frame-after-boot ok", "[boot] page ok other");
    }
    return {};
}

const QList<FrameRun> &frameRuns(FrameCase which)
{
    static QMap<FrameCase, QList<FrameRun>> runs = [] {
        QMap<FrameCase, QList<FrameRun>> rounds;
        for (int round = 0; round < kRuns; ++round) {
            for (const FrameCase each : {FrameCase::bare, FrameCase::desktop, FrameCase::phone})
                rounds[each].append(runFrameCase(each));
        }
        return rounds;
    }();
    return runs[which];
}

// A first start has a fresh profile and no session: the seeded world is not needed here.
void reportFrame(benchmark::State &state, FrameCase which)
{
    startupSession();
    static QMap<FrameCase, int> reported;
    for (auto _ : state) {
        const QList<FrameRun> &runs = frameRuns(which);
        const int round = reported[which]++ % runs.size();
        const FrameRun &run = runs.at(round);
        if (!run.ok) {
            state.SkipWithError(run.failure.toStdString().c_str());
            return;
        }
        state.SetIterationTime(run.mappedMs / 1000.0);
        state.counters["rss_MiB"] = run.mappedMemory.rssMiB;
        state.counters["peak_MiB"] = run.mappedMemory.peakMiB;
        state.counters["anon_MiB"] = run.mappedMemory.anonMiB;
        state.counters["file_MiB"] = run.mappedMemory.fileMiB;
        const FrameRun &bare = frameRuns(FrameCase::bare).at(round);
        if (bare.ok && bare.mappedMs > 0 && bare.mappedMemory.peakMiB > 0) {
            state.counters["x_bare"] = run.mappedMs / bare.mappedMs;
            state.counters["peak_x_bare"] = run.mappedMemory.peakMiB / bare.mappedMemory.peakMiB;
        }
        state.counters["frame_ms"] = run.frameMs;
        state.counters["frame_peak_MiB"] = run.memory.peakMiB;
        state.counters["first_pixels_ms"] = run.firstPixelsMs;
        state.counters["log_ms"] = *run.logMs;
    }
    state.SetLabel(std::string(ORVANE_MEASURED_BUILD) + " build, " + startupSession().describe().toStdString()
                   + (privateNetwork ? ", own network" : ""));
}

void BM_BareWindow(benchmark::State &state) { reportFrame(state, FrameCase::bare); }

void BM_SignInWindow(benchmark::State &state) { reportFrame(state, FrameCase::desktop); }

void BM_PhoneSignInPage(benchmark::State &state) { reportFrame(state, FrameCase::phone); }

// The saved session with the long history: time to the painted list, then twenty chats opened
// one after another with the keyboard.
void BM_SavedSessionListAndTwentyChats(benchmark::State &state)
{
    startupSession();
    if (!startupWorld()) {
        state.SkipWithError(worldError.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        Launched launched(QStringLiteral(ORVANE_PROGRAM), {}, homeEnvironment(worldHome->path()));
        std::optional<double> listAt;
        while (launched.running() && launched.elapsedMs() < 120'000 && !listAt) {
            launched.pump(5);
            launched.read("[boot] list-frame ok", listAt);
        }
        if (!listAt) {
            const QString failure = QStringLiteral("no painted list; output: ")
                                    + QString::fromUtf8(launched.output().right(1500));
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
        const ProcMemory atList = memoryOf(launched.pid());
        const QByteArray out = launched.output();
        const qsizetype at = out.indexOf("[boot] list-frame ok");
        const int rows = out.mid(at, out.indexOf('\n', at) - at).split(' ').value(3).toInt();
        state.SetIterationTime(*listAt / 1000.0);
        state.counters["rows"] = rows;
        state.counters["list_rss_MiB"] = atList.rssMiB;
        state.counters["list_peak_MiB"] = atList.peakMiB;

        waitIdle(launched.pid(), 20'000);
        const ProcMemory idle = memoryOf(launched.pid());
        state.counters["idle_rss_MiB"] = idle.rssMiB;
        state.counters["idle_peak_MiB"] = idle.peakMiB;
        if (qEnvironmentVariableIntValue("ORVANE_STARTUP_VERBOSE") == 1) {
            launched.pump(0);
            std::optional<double> unused;
            launched.read("", unused);
            std::fprintf(stderr, "startup: output until idle (%.0f ms):\n%s\n", launched.elapsedMs(),
                         launched.stampedOutput().constData());
        }
        // The window takes keys once it has the focus: the pointer over the chat side.
        const std::optional<QRect> window = probe ? probe->topWindow() : std::nullopt;
        if (!window || !probe->canType()) {
            state.SkipWithError("no X window or no XTEST: the chats cannot be opened from outside");
            return;
        }
        probe->moveTo(window->x() + window->width() * 3 / 4, window->y() + window->height() / 2);
        probe->focusTopWindow();
        waitIdle(launched.pid(), 5'000);
        int settled = 0;
        bool chosen = false;
        const int openChats = qEnvironmentVariableIntValue("ORVANE_STARTUP_OPEN_CHATS", &chosen);
        for (int chat = 0; chat < (chosen ? openChats : kOpenChats); ++chat) {
            probe->tap(kKeyDown);
            settled += waitIdle(launched.pid(), 15'000) ? 1 : 0;
        }
        const ProcMemory afterChats = memoryOf(launched.pid());
        if (qEnvironmentVariableIntValue("ORVANE_STARTUP_VERBOSE") == 1)
            printMappings(launched.pid());
        state.counters["chats_settled"] = settled;
        state.counters["chats_rss_MiB"] = afterChats.rssMiB;
        state.counters["chats_peak_MiB"] = afterChats.peakMiB;
        state.counters["chats_anon_MiB"] = afterChats.anonMiB;
        state.counters["chats_file_MiB"] = afterChats.fileMiB;
        state.counters["chats_shmem_MiB"] = afterChats.shmemMiB;
        const QString folder = qEnvironmentVariableIsSet("ORVANE_SNAPSHOT_DIR")
                                   ? qEnvironmentVariable("ORVANE_SNAPSHOT_DIR")
                                   : QDir::currentPath();
        probe->grab(*window).save(QDir(folder).filePath(QStringLiteral("startup_twenty_chats.png")));
    }
}

void minMax(benchmark::internal::Benchmark *bench)
{
    bench->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(kRuns)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); });
}

BENCHMARK(BM_BareWindow)->Apply(minMax);
BENCHMARK(BM_SignInWindow)->Apply(minMax);
BENCHMARK(BM_PhoneSignInPage)->Apply(minMax);
BENCHMARK(BM_SavedSessionListAndTwentyChats)->Apply(minMax);

} // namespace

int main(int argc, char **argv)
{
    // First, before any thread: the program under test uses fixed loopback ports.
    privateNetwork = orvane::bench::enterPrivateNetwork();
    if (!privateNetwork)
        std::fprintf(stderr, "startup: no network of its own; the fixed ports must be free\n");
    QCoreApplication app(argc, argv);
    benchmark::AddCustomContext("measured_build", ORVANE_MEASURED_BUILD);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::fprintf(stderr, "startup: load average %s", load.readAll().constData());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (load.seek(0) || (load.close(), load.open(QIODevice::ReadOnly)))
        std::fprintf(stderr, "startup: load average at the end %s", load.readAll().constData());
    world.reset();
    worldHome.reset();
    probe.reset();
    session.reset();
    return 0;
}
