#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace orvane {

// The SHA-256 (lower-case hex) of the regular file at `path`, read in chunks on a worker
// thread, never through a link and never whole in memory; none when it cannot be read.
QCoro::Task<std::optional<QString>> sha256OfUpdateFile(QString path);
// The same, on the calling thread.
std::optional<QString> sha256OfUpdateFileNow(const QString &path);

} // namespace orvane
