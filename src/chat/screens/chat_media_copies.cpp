#include "chat/screens/chat_media_copies.h"

namespace orvane {

void ChatMediaCopies::startUpload(const QString &clientId)
{
    preparing_.remove(clientId);
    uploading_.insert(clientId);
    handedOver_.remove(clientId);
}

bool ChatMediaCopies::stopUpload(const QString &clientId) { return uploading_.remove(clientId); }

void ChatMediaCopies::endSend(const QString &clientId)
{
    preparing_.remove(clientId);
    uploading_.remove(clientId);
    handedOver_.remove(clientId);
}

void ChatMediaCopies::keepBytes(const QString &clientId, const QByteArray &bytes)
{
    if (clientId.isEmpty() || bytes.isEmpty())
        return;
    // Small buffers get a copy of their own so that a caller reusing its buffer cannot change
    // what a retry sends; large ones are shared (QByteArray detaches on write anyway).
    bytes_.insert(clientId, bytes.size() <= kCopyUpToBytes ? QByteArray(bytes.constData(), bytes.size()) : bytes);
}

void ChatMediaCopies::keepPath(const QString &clientId, const QString &path)
{
    const QString trimmed = path.trimmed();
    if (clientId.isEmpty() || trimmed.isEmpty())
        return;
    paths_.insert(clientId, trimmed);
}

void ChatMediaCopies::retarget(const QString &oldId, const QString &newId)
{
    if (oldId == newId || newId.isEmpty())
        return;
    if (bytes_.contains(oldId))
        bytes_.insert(newId, bytes_.take(oldId));
    if (paths_.contains(oldId))
        paths_.insert(newId, paths_.take(oldId));
}

} // namespace orvane
