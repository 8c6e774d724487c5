#pragma once

#include "core/records/chat_media.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane::media {

inline constexpr qsizetype kWorkerAboveBytes = 1048576; // 1 MiB

// Records the label of every background worker started on this thread while it lives, so
// tests can see where work ran. Nests: the innermost watch records.
class WorkerWatch
{
public:
    WorkerWatch();
    ~WorkerWatch();
    WorkerWatch(const WorkerWatch &) = delete;
    WorkerWatch &operator=(const WorkerWatch &) = delete;

    const QStringList &labels() const { return labels_; }

private:
    friend void noteWorkerStarted(const QString &label);
    QStringList labels_;
    WorkerWatch *outer_ = nullptr;
};

// Called by every worker launch of this library with the worker's label.
void noteWorkerStarted(const QString &label);

// md5Hex in place up to 1 MiB, in a worker ("md5Hex") above.
QCoro::Task<QString> md5HexOffMain(QByteArray bytes);

// rebuildMediaForRetry with the digest and, for images, the size computed off the UI
// thread for inputs above 1 MiB; the same result either way.
QCoro::Task<std::optional<ChatMedia>> rebuildMediaForRetryOffMain(QByteArray bytes, ChatMedia media,
                                                                  RetryMediaInputs inputs);

} // namespace orvane::media
