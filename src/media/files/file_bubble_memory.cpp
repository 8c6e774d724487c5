/*
 * Keeps file messages showing their real name, size and address when a reloaded copy has lost
 * them. note() stores what a message tells under its client and server ids, and fill() looks a
 * message up by those ids, completes it through restoreFileBubble and notes the result again. The
 * placeholder text counts as no name throughout, so it never replaces a real one. The two maps
 * hold separate copies of an identity, and the revision rises only when one of them changed.
 */
#include "media/files/file_bubble_memory.h"

#include "core/base/file_names.h"
#include "core/records/message_body.h"

namespace orvane::media {
namespace {

const QString kFilePlaceholder = QStringLiteral("[文件]");

QString trimmedOr(const std::optional<QString> &text) { return text ? text->trimmed() : QString(); }

} // namespace

std::optional<QString> usableFileName(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty() || t == kFilePlaceholder)
        return std::nullopt;
    // The placeholder can also stand before a real name: "[文件] a.pdf" goes on as "a.pdf", while
    // the placeholder followed by blanks gives none.
    if (t.startsWith(kFilePlaceholder)) {
        t = t.mid(kFilePlaceholder.size()).trimmed();
        if (t.isEmpty())
            return std::nullopt;
    }
    return fileNameOnly(t);
}

ChatMessage restoreFileBubble(const ChatMessage &message, const QString &name, qint64 size, const QString &url,
                              const QString &ext, const QString &md5)
{
    if (!message.isFile())
        return message;
    const std::optional<ChatMedia> &media = message.media;
    // Each field falls back by itself, so a message can keep its own URL and still take the
    // remembered size. With a media size of 0 and a given size of 2048, the result is 2048.
    QString fileName = media ? usableFileName(media->name).value_or(QString()) : QString();
    if (fileName.isEmpty())
        fileName = usableFileName(name).value_or(QStringLiteral("file"));
    qint64 fileSize = 0;
    if (media && media->size >= 1)
        fileSize = media->size;
    else if (size > 0)
        fileSize = size;
    const QString fileUrl = media && !media->url.trimmed().isEmpty() ? media->url : url.trimmed();
    QString fileExt;
    if (media && !media->ext.trimmed().isEmpty())
        fileExt = media->ext;
    else if (!ext.trimmed().isEmpty())
        fileExt = ext.trimmed();
    else
        fileExt = fileExtOf(fileName, QString());
    const QString fileMd5 = media && !media->md5.trimmed().isEmpty() ? media->md5 : md5.trimmed();
    std::optional<QString> localPath;
    if (media && media->localPath && !media->localPath->trimmed().isEmpty())
        localPath = media->localPath;
    // A body with text of its own is kept; an empty one or the bare placeholder is rebuilt from
    // the file name.
    const QString bodyTrimmed = message.body.trimmed();
    const QString body = !bodyTrimmed.isEmpty() && bodyTrimmed != kFilePlaceholder
        ? message.body
        : mediaBodyPlaceholder(QStringLiteral("file"), fileName);
    // The local path is not compared, because it only ever comes from the message itself.
    if (media && media->name == fileName && media->size == fileSize && media->url == fileUrl && media->ext == fileExt
        && media->md5 == fileMd5 && body == message.body)
        return message;
    ChatMedia rebuilt;
    rebuilt.url = fileUrl;
    rebuilt.name = fileName;
    rebuilt.size = fileSize;
    rebuilt.ext = fileExt;
    rebuilt.md5 = fileMd5;
    rebuilt.localPath = localPath;
    ChatMessage::Changes changes;
    changes.media = rebuilt;
    changes.body = body;
    return message.copyWith(changes);
}

QString chatFileTitle(const QString &body, const std::optional<ChatMedia> &media)
{
    if (media)
        if (auto name = usableFileName(media->name))
            return *name;
    if (auto name = usableFileName(body))
        return *name;
    if (!media || media->name.trimmed().isEmpty())
        return kFilePlaceholder;
    // Reached when the media name is not blank but holds nothing beyond the placeholder; it is
    // then shown as it stands.
    return media->name;
}

bool FileBubbleMemory::merge(QHash<QString, FileIdentity> &map, const QString &id, const FileIdentity &identity)
{
    auto it = map.find(id);
    if (it == map.end()) {
        map.insert(id, identity);
        return true;
    }
    // Newer values win, but empty ones never erase: a known size of 2048 survives a later note
    // with size 0.
    FileIdentity &known = *it;
    const FileIdentity before = known;
    if (auto name = usableFileName(identity.name))
        known.name = *name;
    if (identity.size >= 1)
        known.size = identity.size;
    if (!identity.url.isEmpty())
        known.url = identity.url;
    if (!identity.ext.isEmpty())
        known.ext = identity.ext;
    if (!identity.md5.isEmpty())
        known.md5 = identity.md5;
    return !(known == before);
}

void FileBubbleMemory::note(const ChatMessage &message)
{
    if (!message.isFile())
        return;
    const std::optional<ChatMedia> &media = message.media;
    std::optional<QString> name = media ? usableFileName(media->name) : std::nullopt;
    if (!name)
        name = usableFileName(message.body);
    // A name alone is not worth remembering; a size of at least 1 or a URL must come with it.
    if (!name)
        return;
    const qint64 size = media ? media->size : 0;
    const QString url = media ? media->url.trimmed() : QString();
    if (size < 1 && url.isEmpty())
        return;
    const FileIdentity identity{*name, size, url, media ? media->ext.trimmed() : QString(),
                                media ? media->md5.trimmed() : QString()};
    bool learned = false;
    const QString clientId = message.clientMsgId.trimmed();
    if (!clientId.isEmpty())
        learned = merge(byClientId_, clientId, identity);
    const QString serverId = trimmedOr(message.serverMsgId);
    // merge() stands left of the || so that it runs even when the client entry has already
    // changed.
    if (!serverId.isEmpty())
        learned = merge(byServerId_, serverId, identity) || learned;
    if (learned)
        ++revision_;
}

ChatMessage FileBubbleMemory::fill(const ChatMessage &message)
{
    if (!message.isFile())
        return message;
    const QString clientId = message.clientMsgId.trimmed();
    const QString serverId = trimmedOr(message.serverMsgId);
    const FileIdentity *identity = nullptr;
    // The client id is tried first; the server id serves messages whose client id is blank or not
    // known.
    if (!clientId.isEmpty() && byClientId_.contains(clientId))
        identity = &byClientId_[clientId];
    else if (!serverId.isEmpty() && byServerId_.contains(serverId))
        identity = &byServerId_[serverId];
    if (!identity) {
        note(message);
        return message;
    }
    const FileIdentity known = *identity; // note() below may rehash the map
    ChatMessage restored = restoreFileBubble(message, known.name, known.size, known.url, known.ext, known.md5);
    // Noting the completed copy carries the identity over to an id not seen before: a message
    // found by its client id becomes known by its server id too.
    note(restored);
    return restored;
}

QList<ChatMessage> FileBubbleMemory::fillAll(const QList<ChatMessage> &messages)
{
    // All messages are noted before any is filled, so a bare copy early in the list can be
    // completed from a fuller one later in it.
    for (const ChatMessage &message : messages)
        note(message);
    QList<ChatMessage> out;
    out.reserve(messages.size());
    for (const ChatMessage &message : messages)
        out.append(fill(message));
    return out;
}

} // namespace orvane::media
