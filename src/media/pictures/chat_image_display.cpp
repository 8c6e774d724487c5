/*
 * Decides which source a chat picture is shown from and which messages become preview slides. Text
 * that is blank after trimming counts as absent, and the choosers judge the strings alone, without
 * testing that a file exists. For a preview, chatImageCanPreview filters the messages,
 * chatImageSlideOf converts those kept, and chatImageSlideIndex finds one of them by its client
 * message id.
 */
#include "media/pictures/chat_image_display.h"

#include <QUrl>
#include <QUrlQuery>

namespace orvane::media {

QString bubbleImageUrl(const QString &url, const std::optional<QString> &thumbUrl)
{
    const QString thumb = thumbUrl ? thumbUrl->trimmed() : QString();
    if (!thumb.isEmpty())
        return thumb;
    return url.trimmed();
}

ChatImageDisplay chooseChatImageDisplay(bool hasBytes, const QString &url, const std::optional<QString> &thumbUrl,
                                        const std::optional<QString> &localPath)
{
    // The first source present wins, from nearest to farthest: bytes, local file, thumbnail,
    // original.
    if (hasBytes)
        return {ChatImageDisplayKind::Memory, {}, {}};
    const QString local = localPath ? localPath->trimmed() : QString();
    if (!local.isEmpty())
        return {ChatImageDisplayKind::File, local, {}};
    const QString thumb = thumbUrl ? thumbUrl->trimmed() : QString();
    if (!thumb.isEmpty())
        return {ChatImageDisplayKind::Thumb, {}, thumb};
    if (!url.trimmed().isEmpty())
        return {ChatImageDisplayKind::Original, {}, url.trimmed()};
    return {};
}

// Takes no thumbnail, so without a local file the preview goes straight to the original.
ChatImageDisplay chooseChatImagePreview(const std::optional<QString> &localPath, const QString &url)
{
    const QString local = localPath ? localPath->trimmed() : QString();
    if (!local.isEmpty())
        return {ChatImageDisplayKind::File, local, {}};
    if (!url.trimmed().isEmpty())
        return {ChatImageDisplayKind::Original, {}, url.trimmed()};
    return {};
}

QString cacheBustMediaUrl(const QString &url, int n)
{
    const QString trimmed = url.trimmed();
    // Nothing to add here, so the address goes back as it came, untrimmed.
    if (n <= 0 || trimmed.isEmpty())
        return url;
    QUrl uri(trimmed, QUrl::StrictMode);
    if (uri.isValid() && !uri.scheme().isEmpty()) {
        QUrlQuery query(uri);
        // Removing the old value first keeps repeated calls from piling up: "?a=1&fsr=1" with n =
        // 2 becomes "?a=1&fsr=2".
        query.removeAllQueryItems(QStringLiteral("fsr"));
        query.addQueryItem(QStringLiteral("fsr"), QString::number(n));
        uri.setQuery(query);
        return uri.toString(QUrl::FullyEncoded);
    }
    // Addresses without a scheme are extended as plain text: "/p.png" with n = 3 gives
    // "/p.png?fsr=3", and "/p.png?a=1" gives "/p.png?a=1&fsr=3".
    return trimmed + (trimmed.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?"))
        + QStringLiteral("fsr=") + QString::number(n);
}

bool chatImageCanPreview(const ChatMessage &message)
{
    if (message.kind != QLatin1String("image") || message.recalled)
        return false;
    if (message.status == QLatin1String("recalled") || message.status == QLatin1String("pending")
        || message.status == QLatin1String("failed"))
        return false;
    if (!message.media)
        return false;
    const ChatMedia &m = *message.media;
    // One usable source is enough, even a thumbnail alone.
    return !m.url.trimmed().isEmpty() || (m.thumbUrl && !m.thumbUrl->trimmed().isEmpty())
        || (m.localPath && !m.localPath->trimmed().isEmpty());
}

ChatImageSlide chatImageSlideOf(const ChatMessage &message)
{
    ChatImageSlide slide;
    slide.clientMsgId = message.clientMsgId;
    if (message.media) {
        slide.url = message.media->url.trimmed();
        // The thumbnail stands in only for a blank original; with just a local path, url stays
        // empty.
        if (slide.url.isEmpty() && message.media->thumbUrl)
            slide.url = message.media->thumbUrl->trimmed();
        slide.localPath = message.media->localPath;
    }
    return slide;
}

// Slides keep the order of the messages, but skipped ones leave no gap: image, text, image gives
// slides 0 and 1, so a slide index is not a message index.
QList<ChatImageSlide> chatImageSlidesOf(const QList<ChatMessage> &messages)
{
    QList<ChatImageSlide> slides;
    for (const ChatMessage &message : messages)
        if (chatImageCanPreview(message))
            slides.append(chatImageSlideOf(message));
    return slides;
}

int chatImageSlideIndex(const QList<ChatImageSlide> &slides, const QString &clientMsgId)
{
    // Without this guard an empty id would match the first slide whose message has none.
    if (clientMsgId.isEmpty())
        return -1;
    for (int i = 0; i < slides.size(); ++i)
        if (slides[i].clientMsgId == clientMsgId)
            return i;
    return -1;
}

} // namespace orvane::media
