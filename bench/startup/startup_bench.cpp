// Start-up of the program against a bare Qt window, both started as processes in the same run
// and the same desktop session: wall time from the process start to the line its first painted
// window prints (for the program, the sign-in window's first frame on a fresh profile), and the
// peak resident memory (VmHWM) at that moment.
//
// The session is a real one where the machine has it: an X server (Xvfb), a private session
// bus and an unlocked keyring on it (gnome-keyring-daemon), so the program pays for its
// keychain round trips as on a desktop. Without Xvfb both run offscreen.
#include "startup_session.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct StartupRun
{
    double ms = 0;
    double peakKiB = 0;
    bool ok = false;
};

double startupPeakKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    }
    return 0;
}

orvane::bench::StartupSession &startupSession()
{
    static orvane::bench::StartupSession session;
    return session;
}

StartupRun startupRun(const QString &program, const QByteArray &marker)
{
    // A fresh user folder per run: no saved session, no saved files, the first start every time.
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment environment = startupSession().environment();
    environment.insert(QStringLiteral("ORVANE_BOOT_TRACE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    process.setProcessEnvironment(environment);
    StartupRun run;
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    QByteArray seen;
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 30'000) {
        process.waitForReadyRead(50);
        seen += process.readAllStandardOutput();
        if (seen.contains(marker)) {
            run.ms = double(clock.nsecsElapsed()) / 1e6;
            run.peakKiB = startupPeakKiB(process.processId());
            run.ok = true;
            break;
        }
    }
    process.kill();
    process.waitForFinished(5'000);
    return run;
}

void startupMeasure(benchmark::State &state, const QString &program, const QByteArray &marker)
{
    double peak = 0;
    for (auto _ : state) {
        const StartupRun run = startupRun(program, marker);
        if (!run.ok) {
            state.SkipWithError("the program did not report its first frame");
            return;
        }
        state.SetIterationTime(run.ms / 1000.0);
        peak = std::max(peak, run.peakKiB);
    }
    state.counters["peak_rss_MiB"] = peak / 1024.0;
    state.SetLabel(startupSession().describe().toStdString());
}

void BM_StartupBareWindow(benchmark::State &state)
{
    startupMeasure(state, QStringLiteral(ORVANE_BARE_WINDOW), "[bare] first-frame");
}
BENCHMARK(BM_StartupBareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// The first frame of the page the boot chose: the sign-in window on a fresh profile.
void BM_StartupOrvaneSignInWindow(benchmark::State &state)
{
    startupMeasure(state, QStringLiteral(ORVANE_PROGRAM), "[boot] frame-after-boot ok");
}
BENCHMARK(BM_StartupOrvaneSignInWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace
