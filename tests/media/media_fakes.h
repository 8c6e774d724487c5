#pragma once

#include "imsdk/nim_storage_service.h"
#include "media/host_channel.h"

#include <QFile>

#include <QHash>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace orvane::media::fakes {

// A host channel whose answers the test scripts per method; unscripted methods answer
// "missing" as the desktop does. Calls are recorded.
class ScriptedHostChannel final : public HostChannel
{
public:
    using Answer = std::function<QVariant(const QVariantMap &)>; // may throw

    QString name() const override { return QStringLiteral("ovix/photo"); }
    void on(const QString &method, Answer answer) { answers_.insert(method, std::move(answer)); }
    QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) override
    {
        calls.append(method);
        const auto it = answers_.constFind(method);
        if (it == answers_.constEnd())
            throw HostChannelMissing(name(), method);
        co_return (*it)(arguments);
    }

    QStringList calls;

private:
    QHash<QString, Answer> answers_;
};

// The IM SDK's storage for the download step: writes what the test says at the destination
// and answers with the scripted code, after sending the scripted progress events.
class ScriptedStorage final : public NimStorageService
{
public:
    QCoro::Task<NimResult<NimUploadFileTask>> createUploadFileTask(NimUploadFileParams) override
    {
        co_return NimResult<NimUploadFileTask>::failure(500, "unused");
    }
    QCoro::Task<NimResult<QString>> uploadFile(NimUploadFileTask) override
    {
        co_return NimResult<QString>::failure(500, "unused");
    }
    QCoro::Task<NimStatus> cancelUploadFileTask(NimUploadFileTask) override { co_return nimOk(); }
    QCoro::Task<NimResult<QString>> imageThumbUrl(NimAttachment, NimSize) override
    {
        co_return NimResult<QString>::failure(500, "unused");
    }
    QCoro::Task<NimResult<QString>> downloadFile(QString url, QString filePath) override
    {
        calls.append(url);
        for (const auto &[eventUrl, percent] : progress)
            Q_EMIT downloadProgress(eventUrl, percent);
        if (!writes.isNull()) {
            QFile file(filePath);
            if (file.open(QIODevice::WriteOnly))
                file.write(writes);
        }
        if (code == 200)
            co_return NimResult<QString>::success(filePath);
        co_return NimResult<QString>::failure(code, "scripted failure");
    }

    bool isOwnUrl(const QString &url) const override { return own.contains(url); }

    QByteArray writes;  // null: writes nothing
    int code = 200;
    QStringList own; // the addresses it hands out
    QList<std::pair<QString, int>> progress;
    QStringList calls;
};

} // namespace orvane::media::fakes
