// Downloads and verifies a 200 MiB package (and a 50 MiB one beside it) from a loopback server through the update
// downloader: the time, the peak memory of the process (the body goes to disk chunk by chunk
// and the digest reads it in chunks, so it should stay flat), and the longest the UI thread
// went without turning while the digest ran (it runs on a worker).
#include "../support/process_memory.h"
#include "update/download/update_downloader.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>

namespace orvane {
namespace {

constexpr qint64 kDownloadBenchBlock = 1 << 20;
// The package's size in MiB, set by the run: 50 and 200 side by side show whether memory
// grows with the size.
qint64 downloadBenchBlocks = 200;
qint64 downloadBenchSize = kDownloadBenchBlock * downloadBenchBlocks;

void downloadBenchApp()
{
    static int argc = 1;
    static char name[] = "orvane_update_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

const QByteArray &downloadBenchBlock()
{
    static const QByteArray block = [] {
        QByteArray bytes(kDownloadBenchBlock, Qt::Uninitialized);
        quint32 x = 2463534242u;
        for (char &c : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x & 0xff);
        }
        return bytes;
    }();
    return block;
}

QString downloadBenchDigest()
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qint64 i = 0; i < downloadBenchBlocks; ++i)
        hash.addData(downloadBenchBlock());
    return QString::fromLatin1(hash.result().toHex());
}

// A loopback HTTP server on a thread of its own that streams the package from one block in
// memory, writing only while the connection has less than 1 MiB queued: its own memory stays
// small whatever the size.
class DownloadBenchServer
{
public:
    DownloadBenchServer()
    {
        thread_.start();
        server_ = new QTcpServer;
        server_->moveToThread(&thread_);
        QMetaObject::invokeMethod(server_, [this] {
            server_->listen(QHostAddress::LocalHost, 0);
            port_ = server_->serverPort();
            QObject::connect(server_, &QTcpServer::newConnection, server_, [this] { serve(server_->nextPendingConnection()); });
        }, Qt::BlockingQueuedConnection);
    }
    ~DownloadBenchServer()
    {
        QMetaObject::invokeMethod(server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    quint16 port() const { return port_; }

private:
    static void serve(QTcpSocket *socket)
    {
        auto head = std::make_shared<QByteArray>();
        auto sent = std::make_shared<qint64>(-1);
        const auto pump = [socket, sent] {
            while (*sent >= 0 && *sent < downloadBenchSize && socket->bytesToWrite() < kDownloadBenchBlock) {
                const qint64 at = *sent % kDownloadBenchBlock;
                const qint64 n = std::min(kDownloadBenchBlock - at, downloadBenchSize - *sent);
                socket->write(downloadBenchBlock().constData() + at, n);
                *sent += n;
            }
        };
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, head, sent, pump] {
            head->append(socket->readAll());
            if (*sent >= 0 || !head->contains("\r\n\r\n"))
                return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                          + QByteArray::number(downloadBenchSize) + "\r\nConnection: close\r\n\r\n");
            *sent = 0;
            pump();
        });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QThread thread_;
    QTcpServer *server_ = nullptr;
    quint16 port_ = 0;
};

void BM_UpdateDownloadAndVerify(benchmark::State &state)
{
    downloadBenchApp();
    downloadBenchBlocks = state.range(0);
    downloadBenchSize = kDownloadBenchBlock * downloadBenchBlocks;
    const QString digest = downloadBenchDigest();
    DownloadBenchServer server;
    const QString link = QStringLiteral("http://127.0.0.1:%1/orvane-9.9.9.deb").arg(server.port());
    double peakMiB = 0, growthMiB = 0, digestStallMs = 0, downloadStallMs = 0, digestMs = 0;
    bool ok = true;
    for (auto _ : state) {
        QTemporaryDir home;
        UpdateDownloaderPorts ports;
        const QString folder = home.path() + QStringLiteral("/orvane_update");
        ports.folder = [folder] { return folder; };
        UpdateDownloader downloader(QStringLiteral("orvane-9.9.9.deb"), digest, downloadBenchSize, {link}, ports);

        // The UI thread's turns: the longest gap between two ticks of a 1 ms timer, kept apart
        // for the download and for the digest.
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0, worstDownload = 0, worstDigest = 0, digestFrom = -1, digestTo = -1;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            const qint64 gap = now - lastTick;
            lastTick = now;
            if (downloader.value().state == UpdateDownloadState::Verifying)
                worstDigest = std::max(worstDigest, gap);
            else if (downloader.value().state == UpdateDownloadState::Downloading)
                worstDownload = std::max(worstDownload, gap);
        });
        QObject::connect(&downloader, &UpdateDownloader::changed, [&] {
            if (downloader.value().state == UpdateDownloadState::Verifying && digestFrom < 0)
                digestFrom = clock.nsecsElapsed();
            if (downloader.value().state == UpdateDownloadState::Done)
                digestTo = clock.nsecsElapsed();
        });

        bench::resetProcessPeak();
        const qint64 before = bench::processStatusKiB("VmRSS:");
        bool done = false;
        [](UpdateDownloader &d, bool &finished) -> QCoro::Task<void> {
            co_await d.start();
            finished = true;
        }(downloader, done);
        lastTick = clock.nsecsElapsed();
        tick.start(1);
        while (!done && clock.elapsed() < 300'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        tick.stop();
        const qint64 peak = bench::processStatusKiB("VmHWM:");

        ok = ok && done && downloader.value().state == UpdateDownloadState::Done;
        peakMiB = double(peak) / 1024;
        growthMiB = double(peak - before) / 1024;
        digestStallMs = double(worstDigest) / 1e6;
        downloadStallMs = double(worstDownload) / 1e6;
        digestMs = digestFrom >= 0 && digestTo >= 0 ? double(digestTo - digestFrom) / 1e6 : -1;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (!ok)
        state.SkipWithError("the download did not end verified");
    state.SetBytesProcessed(state.iterations() * downloadBenchSize);
    state.counters["peak_rss_MiB"] = peakMiB;
    state.counters["rss_growth_MiB"] = growthMiB;
    state.counters["digest_ms"] = digestMs;
    state.counters["ui_stall_digest_ms"] = digestStallMs;
    state.counters["ui_stall_download_ms"] = downloadStallMs;
}
BENCHMARK(BM_UpdateDownloadAndVerify)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace orvane
