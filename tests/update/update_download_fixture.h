#pragma once

#include "fake_server.h"
#include "manual_time.h"
#include "run_task.h"
#include "sensitive/sha256_hex.h"
#include "update/download/update_downloader.h"
#include "recording_package_installer.h"
#include "update/package_installer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace orvane::test {

// A package-like body: bytes that differ from position to position, so a shifted or doubled
// range never hashes right by chance.
inline QByteArray updatePackageBytes(qsizetype size, char seed = 'a')
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + seed + i / 251) & 0xff);
    return bytes;
}

// A server route that honours "range: bytes=a-" and "bytes=a-b" as a file server does: 206
// with its content-range, 416 past the end, the whole file with 200 without a range.
inline std::function<FakeReply(const RecordedRequest &)> servesRanges(QByteArray file, qsizetype holdBodyAfter = -1)
{
    return [file, holdBodyAfter](const RecordedRequest &request) {
        FakeReply reply;
        reply.holdBodyAfter = holdBodyAfter;
        const QByteArray range = request.header("range");
        if (!range.startsWith("bytes=")) {
            reply.body = file;
            return reply;
        }
        const QList<QByteArray> bounds = range.mid(6).split('-');
        const qsizetype from = bounds.value(0).toLongLong();
        if (from >= file.size()) {
            reply.status = 416;
            reply.headers = {{"content-range", "bytes */" + QByteArray::number(file.size())}};
            return reply;
        }
        const qsizetype to = bounds.value(1).isEmpty() ? file.size() - 1 : std::min<qsizetype>(bounds.value(1).toLongLong(), file.size() - 1);
        reply.status = 206;
        reply.headers = {{"content-range", "bytes " + QByteArray::number(from) + '-' + QByteArray::number(to) + '/'
                                               + QByteArray::number(file.size())}};
        reply.body = file.mid(from, to - from + 1);
        return reply;
    };
}

// A downloader on the loopback fake server, manual time and a folder of the test's own.
class UpdateDownloadFixture : public ::testing::Test
{
protected:
    static constexpr qsizetype kSize = 300'000; // more than one probe's worth

    UpdateDownloadFixture() : package_(updatePackageBytes(kSize)) {}

    QString folder() const { return home_.path() + QStringLiteral("/cache/orvane_update"); }
    QString link(const QString &path) const { return server_.baseUrl() + path; }
    QString digest() const { return sha256Hex(package_); }

    std::unique_ptr<UpdateDownloader> make(QStringList links, QString sha256, qint64 size,
                                           QString name = QStringLiteral("orvane-1.2.0.deb"))
    {
        UpdateDownloaderPorts ports;
        ports.timers = &time_;
        ports.clock = &time_;
        const QString where = folder();
        ports.folder = [where] { return where; };
        return std::make_unique<UpdateDownloader>(std::move(name), std::move(sha256), size, std::move(links), ports);
    }
    std::unique_ptr<UpdateDownloader> make(const QString &path)
    {
        return make({link(path)}, digest(), kSize);
    }

    // The part file the downloader keeps, written as a test sets it up.
    void writePart(const UpdateDownloader &downloader, const QByteArray &bytes)
    {
        QDir().mkpath(folder());
        QFile file(downloader.partPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static qint64 sizeOf(const QString &path) { return QFileInfo(path).exists() ? QFileInfo(path).size() : -1; }
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Runs a start to its end.
    static void runStart(UpdateDownloader &downloader)
    {
        Started<void> run(downloader.start());
        ASSERT_TRUE(run.waitDone());
    }
    // Lets the loop take whatever is already on its way, for a test that shows that nothing
    // more happens.
    static void settle()
    {
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    // The requests made to one path.
    QList<RecordedRequest> requestsTo(const QString &path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &request : server_.requests()) {
            if (request.path == path)
                out << request;
        }
        return out;
    }

    QTemporaryDir home_;
    ManualTime time_;
    FakeServer server_;
    QByteArray package_;
};

} // namespace orvane::test
