#pragma once

// What the kernel says of this process's memory, for benchmarks that report it.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace orvane::bench {

// /proc/self/status in KiB: "VmHWM:" (the peak) or "VmRSS:" (now); -1 when unreadable.
inline qint64 processStatusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Resets the peak, so that each run measures its own; false when the kernel refused.
inline bool resetProcessPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace orvane::bench
