// Start-up of the program against a bare Qt window, both started as processes in the same run:
// wall time from the process start to the line its first painted frame prints, and the peak
// resident memory (VmHWM) at that moment.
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

StartupRun startupRun(const QString &program, const QByteArray &marker, const QString &home)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ORVANE_BOOT_TRACE"), QStringLiteral("1"));
    // A fresh user folder per run: no saved session, the same first start every time.
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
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
    QTemporaryDir home;
    double peak = 0;
    for (auto _ : state) {
        const StartupRun run = startupRun(program, marker, home.path());
        if (!run.ok) {
            state.SkipWithError("the program did not report its first frame");
            return;
        }
        state.SetIterationTime(run.ms / 1000.0);
        peak = std::max(peak, run.peakKiB);
    }
    state.counters["peak_rss_MiB"] = peak / 1024.0;
}

void BM_StartupBareWindow(benchmark::State &state)
{
    startupMeasure(state, QStringLiteral(ORVANE_BARE_WINDOW), "[bare] first-frame");
}
BENCHMARK(BM_StartupBareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_StartupOrvane(benchmark::State &state)
{
    startupMeasure(state, QStringLiteral(ORVANE_PROGRAM), "[boot] home-frame ok");
}
BENCHMARK(BM_StartupOrvane)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace
