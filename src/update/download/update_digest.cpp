#include "update/download/update_digest.h"

#include "core/base/debug_log.h"
#include "platform/private_file_io.h"
#include "sensitive/sha256_hex.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

namespace orvane {

std::optional<QString> sha256OfUpdateFileNow(const QString &path)
{
    try {
        const std::unique_ptr<QFile> file = openPrivateFileForRead(path);
        if (!file)
            return std::nullopt;
        return sha256HexOf(*file);
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("update package digest failed: ") + QString::fromUtf8(failure.what()));
        return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> sha256OfUpdateFile(QString path)
{
    // The worker owns its copy of the path: nothing of the caller is touched off the UI thread.
    co_return co_await QtConcurrent::run([path] { return sha256OfUpdateFileNow(path); });
}

} // namespace orvane
