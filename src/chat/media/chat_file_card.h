#pragma once

#include "core/records/chat_message.h"
#include "media/files/chat_file_cache.h"
#include "media/files/chat_http_fetch.h"
#include "media/media_labels.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

namespace orvane {

// The colours the type badge is tinted from.
struct FileToneColours
{
    QColor link;
    QColor textPrimary;
    QColor textSecondary;
};

QColor fileToneColor(const FileToneColours &colours, media::FileTone tone);

// The open state of one file card; all of it is reset when an open starts.
struct ChatFileCardState
{
    bool opening = false;
    bool downloading = false;
    bool downloadFailed = false;
    std::optional<double> progress;
};

// What a file card shows, derived from the message and its open state.
struct ChatFileCardView
{
    QString title;
    QString ext;
    qint64 size = 0;
    QString url;
    bool pending = false;
    bool failed = false;
    QString mark;
    media::FileTone tone = media::FileTone::Generic;
    bool busy = false;
    std::optional<int> percent;
    // The tap target opens the file.
    bool canOpen = false;
};

ChatFileCardView chatFileCardView(const ChatMessage &message, const ChatFileCardState &state);

// What the card asks of the chat-file cache; the process's ChatFileCache in the program.
class ChatFileOpenBackend
{
public:
    virtual ~ChatFileOpenBackend() = default;
    virtual QCoro::Task<bool> isCached(media::ChatFileRef ref) = 0;
    virtual QCoro::Task<void> openOrDownload(media::ChatFileRef ref, QString localPath,
                                             media::ChatProgress onProgress) = 0;
    // A local copy of the file to save elsewhere. Without a cache: the message's own local
    // file when it holds bytes; fails with ChatFileNotCachedException otherwise.
    virtual QCoro::Task<QString> localCopy(media::ChatFileRef ref, QString localPath);
};

class ChatFileCacheBackend : public ChatFileOpenBackend
{
public:
    explicit ChatFileCacheBackend(media::ChatFileCache &cache) : cache_(cache) {}
    QCoro::Task<bool> isCached(media::ChatFileRef ref) override;
    QCoro::Task<void> openOrDownload(media::ChatFileRef ref, QString localPath,
                                     media::ChatProgress onProgress) override;
    QCoro::Task<QString> localCopy(media::ChatFileRef ref, QString localPath) override;

private:
    media::ChatFileCache &cache_;
};

// The file cards of one chat page: one open at a time per card, its download bar and its
// failure line. Opening goes through the chat-file cache, which shows risky types in their
// folder instead of running them.
class ChatFileOpener : public QObject
{
    Q_OBJECT
public:
    explicit ChatFileOpener(ChatFileOpenBackend &backend, QObject *parent = nullptr);

    ChatFileCardState stateOf(const QString &clientMsgId) const { return states_.value(clientMsgId); }
    // Opens the card's file; ignored while that card's open runs or when it cannot open.
    QCoro::Task<void> open(ChatMessage message);

Q_SIGNALS:
    void changed(const QString &clientMsgId);
    // A snack bar for the page.
    void notice(const QString &text);

private:
    ChatFileOpenBackend &backend_;
    QHash<QString, ChatFileCardState> states_;
};

media::ChatFileRef chatFileRefOf(const ChatMessage &message);

} // namespace orvane
