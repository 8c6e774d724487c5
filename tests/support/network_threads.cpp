/*
 * Finds leftover HTTP threads by reading the kernel's name for each thread of this process, and
 * polls that check from an event loop.
 */
#include "network_threads.h"

#include "core/api/core_client.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace orvane::test {

bool networkThreadRunning()
{
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        // A thread that ended since the listing has no comm file any more; the failed open skips
        // it.
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        // The thread's name, "QNetworkAccessManager thread", cut to the system's 15 characters.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("QNetworkAccessM"))
            return true;
    }
    return false;
}

bool waitNetworkThreadsGone(std::chrono::milliseconds bound)
{
    return spinUntil([] { return !networkThreadRunning(); }, bound);
}

void endCallsInFlight(CoreClient &core)
{
    core.resetTransport();
    // One pass may only post the event that resumes the next frame, so several are made.
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents();
}

} // namespace orvane::test
