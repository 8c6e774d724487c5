// What a reply from outside may cost the client's UI thread and memory: reading a head of 256
// header lines (goal: under 2 ms), refusing one of 8,757 distinct names (goal: under 5 ms),
// each read alone and as a whole reply from a loopback server; and the peak memory of a
// download whose half mebibyte of gzip unpacks to 512 MiB (goal: within its cap plus 32 MiB).
#include "../support/process_memory.h"
#include "core/transport/http1_client.h"
#include "core/transport/http1_head.h"
#include "core/transport/public_download.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <benchmark/benchmark.h>
#include <zlib.h>
#include <algorithm>
#include <memory>

namespace orvane {
namespace {

void replyBenchApp()
{
    static int argc = 1;
    static char name[] = "orvane_reply_limits_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// Distinct three-letter names: 8,757 make a head of 60 KB.
QByteArray replyBenchHead(int names)
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
    for (int i = 1; i < names; ++i) {
        const char name[] = {char('a' + i / 676 % 26), char('a' + i / 26 % 26), char('a' + i % 26)};
        head += QByteArray(name, 3) + ":v\r\n";
    }
    return head + "\r\n";
}

// Half a mebibyte of gzip that unpacks to 512 MiB of zeros.
QByteArray replyBenchBomb()
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_RLE);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    char buffer[64 * 1024];
    for (int i = 0; i < 512; ++i) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        z.avail_in = uInt(zeros.size());
        const int flush = i == 511 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer);
            z.avail_out = sizeof(buffer);
            deflate(&z, flush);
            out.append(buffer, qsizetype(sizeof(buffer) - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// A loopback server on a thread of its own that answers every request with the same bytes and
// closes; its memory is the bytes alone.
class ReplyBenchServer
{
public:
    explicit ReplyBenchServer(QByteArray answer) : answer_(std::move(answer))
    {
        thread_.start();
        server_ = new QTcpServer;
        server_->moveToThread(&thread_);
        QMetaObject::invokeMethod(
            server_,
            [this] {
                server_->listen(QHostAddress::LocalHost, 0);
                port_ = server_->serverPort();
                QObject::connect(server_, &QTcpServer::newConnection, server_, [this] {
                    QTcpSocket *socket = server_->nextPendingConnection();
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                        if (!socket->readAll().contains("\r\n\r\n"))
                            return;
                        socket->write(answer_);
                        socket->disconnectFromHost();
                    });
                    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~ReplyBenchServer()
    {
        QMetaObject::invokeMethod(server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/x").arg(port_); }

private:
    QByteArray answer_;
    QThread thread_;
    QTcpServer *server_ = nullptr;
    quint16 port_ = 0;
};

void BM_HeadRead(benchmark::State &state)
{
    const QByteArray head = replyBenchHead(int(state.range(0)));
    for (auto _ : state) {
        const Http1Head read = readHttp1Head(head);
        benchmark::DoNotOptimize(read.headers.size());
    }
    state.SetLabel(state.range(0) <= kHttp1MaxHeaderLines ? "read" : "refused");
}
BENCHMARK(BM_HeadRead)->Arg(kHttp1MaxHeaderLines)->Arg(8757)->Unit(benchmark::kMicrosecond);

// The whole reply through the client, the headers stored on the reply included.
void BM_HeadOfAWholeReply(benchmark::State &state)
{
    replyBenchApp();
    ReplyBenchServer server(replyBenchHead(int(state.range(0))) + "ok");
    Http1Client client;
    bool sound = true;
    for (auto _ : state) {
        std::unique_ptr<QNetworkReply> reply(client.get(QNetworkRequest(QUrl(server.url()))));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        sound = sound && (reply->error() == QNetworkReply::NoError) == (state.range(0) <= kHttp1MaxHeaderLines);
    }
    if (!sound)
        state.SkipWithError("the reply did not end as it should");
}
BENCHMARK(BM_HeadOfAWholeReply)->Arg(kHttp1MaxHeaderLines)->Arg(8757)->Unit(benchmark::kMillisecond);

// Peak: how far the resident peak rose over the resident size before the download.
void BM_GzipDownloadPeak(benchmark::State &state)
{
    replyBenchApp();
    ReplyBenchServer server(
        [] {
            const QByteArray bomb = replyBenchBomb();
            return "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(bomb.size())
                   + "\r\n\r\n" + bomb;
        }());
    const qint64 cap = kPublicDownloadMaxBytes;
    qint64 peakKiB = 0;
    bool tooLarge = true;
    for (auto _ : state) {
        bench::resetProcessPeak();
        const qint64 before = bench::processStatusKiB("VmRSS:");
        QEventLoop loop;
        bool failed = false;
        bool done = false;
        auto run = [&]() -> QCoro::Task<void> {
            try {
                co_await readPublicBytes(server.url(), PublicDownloadOptions{});
            } catch (const std::exception &) {
                failed = true;
            }
            done = true;
            loop.quit();
        };
        auto task = run();
        if (!done)
            loop.exec();
        tooLarge = tooLarge && failed;
        peakKiB = std::max(peakKiB, bench::processStatusKiB("VmHWM:") - before);
    }
    state.counters["peak_MiB"] = double(peakKiB) / 1024;
    state.counters["cap_MiB"] = double(cap) / (1 << 20);
    if (!tooLarge)
        state.SkipWithError("the download did not fail as too large");
}
BENCHMARK(BM_GzipDownloadPeak)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvane
