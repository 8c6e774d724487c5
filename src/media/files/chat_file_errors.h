#pragma once

#include "core/transport/errors.h"

#include <QString>

namespace orvane::media {

// A chat file or picture could not be made available; the message is the user text.
class ChatFileDownloadException : public Failure
{
public:
    explicit ChatFileDownloadException(QString message) : Failure(std::move(message)) {}
    QString textForm() const override { return QStringLiteral("ChatFileDownloadException: ") + message(); }
};

// The server answered 2xx with no body.
class ChatEmptyBodyException : public ChatFileDownloadException
{
public:
    ChatEmptyBodyException() : ChatFileDownloadException(QStringLiteral("下载失败，请重试")) {}
};

// The file is not in the cache (or the host reports it missing).
class ChatFileNotCachedException : public Failure
{
public:
    ChatFileNotCachedException() : Failure(QStringLiteral("ChatFileNotCachedException")) {}
};

// The system could not open a cached file; code "no_app", "provider_misconfig" or the
// host's own code.
class ChatFileOpenException : public Failure
{
public:
    ChatFileOpenException(QString code, QString message) : Failure(std::move(message)), code_(std::move(code)) {}
    const QString &code() const { return code_; }
    QString textForm() const override
    {
        return QStringLiteral("ChatFileOpenException(") + code_ + QStringLiteral("): ") + message();
    }

private:
    QString code_;
};

inline const QString kDownloadFailedText = QStringLiteral("下载失败，请重试");
inline const QString kNetworkTimeoutText = QStringLiteral("网络超时，请重试");
inline const QString kImageLoadFailedText = QStringLiteral("图片加载失败，请重试");

} // namespace orvane::media
