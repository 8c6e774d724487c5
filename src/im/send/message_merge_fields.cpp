/*
 * Chooses between the held and the incoming copy of a message's body and media. The incoming value
 * wins when it says something, so blanks, placeholders and non-positive numbers leave the held
 * one; the address is the exception, where a held web address stays. mergeHeldWithIncoming
 * compares the results with the held values to see whether the message changed, so a value that is
 * no better must come back equal to the held one.
 */
#include "im/send/message_merge.h"

#include <algorithm>
#include <array>

namespace orvane {

namespace {

bool mergeIsPlaceholderBody(const QString &trimmed)
{
    static const std::array<QString, 5> placeholders = {
        QStringLiteral("[图片]"), QStringLiteral("[语音]"), QStringLiteral("[视频]"),
        QStringLiteral("[文件]"), QStringLiteral("[位置]"),
    };
    // Matches the whole text, which the caller has trimmed: a caption that merely contains "[图片]"
    // is real text.
    return std::find(placeholders.cbegin(), placeholders.cend(), trimmed) != placeholders.cend();
}

bool mergeIsWebAddress(const QString &url)
{
    return url.startsWith(QLatin1String("https://")) || url.startsWith(QLatin1String("http://"));
}

// A local path or other non-web address gives way to a web address; a web address stays.
QString mergePreferUrl(const QString &held, const QString &incoming)
{
    const QString h = held.trimmed();
    const QString i = incoming.trimmed();
    if (i.isEmpty())
        return held;
    if (h.isEmpty())
        return incoming;
    // Trimmed copies serve the comparison, but the address is returned as it came. Held
    // "/tmp/a.jpg" gives way to a web address; of two different web addresses the held one stays.
    if (!mergeIsWebAddress(h) && mergeIsWebAddress(i))
        return incoming;
    return held;
}

QString mergePreferUnlessBlank(const QString &held, const QString &incoming)
{
    return incoming.trimmed().isEmpty() ? held : incoming;
}

std::optional<QString> mergePreferPresentUnlessBlank(const std::optional<QString> &held,
                                                const std::optional<QString> &incoming)
{
    return incoming && !incoming->trimmed().isEmpty() ? incoming : held;
}

std::optional<int> mergePreferPositive(const std::optional<int> &held, const std::optional<int> &incoming)
{
    // Zero or less counts as unknown: held 640 with incoming 0 stays 640.
    return incoming && *incoming >= 1 ? incoming : held;
}

} // namespace

QString coalesceBody(const QString &held, const QString &incoming)
{
    const QString in = incoming.trimmed();
    if (in.isEmpty())
        return held;
    if (in == QStringLiteral("已撤回"))
        return incoming;
    // The real text or caption of the local copy beats a placeholder.
    const QString mine = held.trimmed();
    // Held "你好" survives an incoming "[图片]", while a held "[文件]" or blank body takes it.
    if (mergeIsPlaceholderBody(in) && !mine.isEmpty() && !mergeIsPlaceholderBody(mine))
        return held;
    return incoming;
}

std::optional<ChatMedia> coalesceMedia(const std::optional<ChatMedia> &held, const std::optional<ChatMedia> &incoming)
{
    if (!incoming)
        return held;
    if (!held)
        return incoming;
    // Starts from a default record, not from a copy of held, so a field added to ChatMedia has to
    // be merged here too or its held value is lost.
    ChatMedia merged;
    merged.url = mergePreferUrl(held->url, incoming->url);
    const QString incomingName = incoming->name.trimmed();
    // "[文件]" is a placeholder, not a file name, so a held "a.pdf" is kept over it.
    merged.name = incomingName.isEmpty() || incomingName == QStringLiteral("[文件]") ? held->name : incoming->name;
    merged.size = incoming->size >= 1 ? incoming->size : held->size;
    merged.ext = mergePreferUnlessBlank(held->ext, incoming->ext);
    merged.md5 = mergePreferUnlessBlank(held->md5, incoming->md5);
    merged.width = mergePreferPositive(held->width, incoming->width);
    merged.height = mergePreferPositive(held->height, incoming->height);
    merged.dur = mergePreferPositive(held->dur, incoming->dur);
    merged.thumbUrl = mergePreferPresentUnlessBlank(held->thumbUrl, incoming->thumbUrl);
    merged.localPath = mergePreferPresentUnlessBlank(held->localPath, incoming->localPath);
    return merged;
}

} // namespace orvane
