#pragma once

#include "core/records/chat_message.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace orvane::media {

// A file name worth showing: trimmed, not "[文件]", with a leading "[文件]" cut off; none
// otherwise.
std::optional<QString> usableFileName(const QString &text);

// The file message completed from what is known about it: the media's own values first,
// then the given ones. A message that already carries all of them comes back unchanged.
ChatMessage restoreFileBubble(const ChatMessage &message, const QString &name, qint64 size, const QString &url,
                              const QString &ext, const QString &md5);

// The title line of a file bubble.
QString chatFileTitle(const QString &body, const std::optional<ChatMedia> &media);

// Remembers the name, size, URL, extension and digest of every file message a chat page has
// seen, by client and by server message id, and refills reloaded copies that lack them.
// One per chat page; never trimmed, never stored.
class FileBubbleMemory
{
public:
    void note(const ChatMessage &message);
    ChatMessage fill(const ChatMessage &message);
    QList<ChatMessage> fillAll(const QList<ChatMessage> &messages);
    // Counts the notes that taught it something: while it stays, a list once filled comes out
    // of filling again unchanged.
    quint64 revision() const { return revision_; }

private:
    struct FileIdentity
    {
        QString name;
        qint64 size = 0;
        QString url;
        QString ext;
        QString md5;
        bool operator==(const FileIdentity &) const = default;
    };
    // Whether the identity under `id` changed.
    static bool merge(QHash<QString, FileIdentity> &map, const QString &id, const FileIdentity &identity);

    QHash<QString, FileIdentity> byClientId_;
    QHash<QString, FileIdentity> byServerId_;
    quint64 revision_ = 0;
};

} // namespace orvane::media
