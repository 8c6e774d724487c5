/*
 * Turns a stored favourite into the draft of a chat message; the caller has already fetched the
 * bytes. The favourite's type picks the path: text and link become text drafts, while image and
 * file pass a row of checks before their media is filled in. The first check that fails turns the
 * draft into a text with the title and address. StateError is thrown when there is no content or
 * address, or when the type is none of these four.
 */
#include "im/favourites/favourite_forward.h"

#include "core/transport/errors.h"
#include "core/base/file_names.h"
#include "core/base/image_dimensions.h"
#include "core/base/md5.h"

#include <QRegularExpression>

namespace orvane {
namespace {

bool favouriteChatExt(const QString &ext)
{
    // Upper case and an empty extension both fail: "jpg" passes, "JPG" does not. The pattern is
    // static, so it is built once.
    static const QRegularExpression rule(QStringLiteral("^[a-z0-9]{1,16}$"));
    return rule.match(ext).hasMatch();
}

QString favouriteTrimmed(const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); }

// The title on one line and the address on the next, or the address alone.
QString favouriteTitledLine(const FavoriteItem &favourite, const QString &address)
{
    const QString title = favouriteTrimmed(favourite.title);
    return title.isEmpty() ? address : title + QLatin1Char('\n') + address;
}

FavoriteForwardDraft favouriteTextDraft(QString text)
{
    FavoriteForwardDraft draft;
    draft.kind = QStringLiteral("text");
    draft.text = std::move(text);
    return draft;
}

FavoriteForwardDraft favouriteFallbackDraft(const FavoriteItem &favourite, const QString &address, QString reason)
{
    FavoriteForwardDraft draft = favouriteTextDraft(favouriteTitledLine(favourite, address));
    draft.fallback = true;
    draft.reason = std::move(reason);
    return draft;
}

// The order of the checks decides which reason is reported: a refused address without bytes is
// reported as refused, not as unreadable.
FavoriteForwardDraft favouriteMediaDraft(const FavoriteUrlCompletion &absoluteUrl,
                                         const std::optional<QByteArray> &bytes, const FavoriteItem &favourite,
                                         const ChatMediaUrlCheck &allowed)
{
    const QString url = favouriteTrimmed(favourite.url);
    if (url.isEmpty())
        throw StateError(QStringLiteral("这条收藏没有文件地址"));
    const QString address = absoluteUrl(url);
    if (!allowed(address))
        return favouriteFallbackDraft(favourite, address, QStringLiteral("url 不在聊天媒体白名单"));
    // An empty download counts as no download, so a file of zero bytes goes out as text.
    if (!bytes || bytes->isEmpty())
        return favouriteFallbackDraft(favourite, address, QStringLiteral("读不到文件内容，无法补齐 md5"));
    const bool image = favourite.favType == QStringLiteral("image");
    // The limit depends on the type: 31457281 bytes are one too many for an image but well within
    // the limit for a file.
    if (bytes->size() > (image ? kForwardImageMaxBytes : kForwardFileMaxBytes))
        return favouriteFallbackDraft(favourite, address, QStringLiteral("超过聊天大小上限"));
    const QString name = forwardFileName(favourite, url);
    const QString ext = fileExtOf(name, QString());
    if (!favouriteChatExt(ext))
        return favouriteFallbackDraft(favourite, address, QStringLiteral("扩展名不符合聊天文件规则"));

    ChatMedia media;
    media.url = address;
    media.name = name;
    media.size = bytes->size();
    media.ext = ext;
    if (image) {
        // The size is read from the bytes themselves, and zero or negative sides count as
        // unreadable.
        const std::optional<ImageSize> size = imageDimensions(*bytes);
        if (!size || size->width < 1 || size->height < 1)
            return favouriteFallbackDraft(favourite, address, QStringLiteral("图片缺少可解析的宽高"));
        media.width = size->width;
        media.height = size->height;
        const QString thumb = favouriteTrimmed(favourite.thumbUrl);
        if (!thumb.isEmpty()) {
            const QString thumbAddress = absoluteUrl(thumb);
            // A thumbnail is optional: one that is refused is left out and the image still goes
            // out as an image.
            if (!thumbAddress.isEmpty() && allowed(thumbAddress))
                media.thumbUrl = thumbAddress;
        }
    }
    // Hashed after the last check, so that up to 100 MiB are not read through for a draft that
    // falls back.
    media.md5 = md5Hex(*bytes);

    FavoriteForwardDraft draft;
    draft.kind = favourite.favType;
    draft.media = std::move(media);
    return draft;
}

} // namespace

QString forwardFileName(const FavoriteItem &favourite, const QString &url)
{
    const QString urlName = fileNameOnly(url);
    const QString urlExt = fileExtOf(urlName, QString());
    const QString title = favouriteTrimmed(favourite.title);
    // A title with a slash or backslash would be read as a path, so the url's name is used
    // instead.
    if (title.isEmpty() || title.contains(QLatin1Char('/')) || title.contains(QLatin1Char('\\')))
        return urlName;
    const QString titleName = fileNameOnly(title);
    // The title stands as it is when it has an extension or the url has none to lend. Otherwise
    // "Report" with a url ending in "a1.pdf" becomes "Report.pdf".
    if (!fileExtOf(titleName, QString()).isEmpty() || urlExt.isEmpty())
        return titleName;
    return fileNameOnly(title + QLatin1Char('.') + urlExt);
}

FavoriteForwardDraft buildFavoriteForward(const FavoriteUrlCompletion &absoluteUrl,
                                          const std::optional<QByteArray> &bytes, const FavoriteItem &favourite,
                                          const ChatMediaUrlCheck &mediaUrlAllowed)
{
    const QString &type = favourite.favType;
    if (type == QStringLiteral("text")) {
        // Trimming serves the blank test alone; leading and trailing spaces of the content are
        // still sent.
        const QString content = favourite.content.value_or(QString());
        if (content.trimmed().isEmpty())
            throw StateError(QStringLiteral("这条收藏没有正文"));
        return favouriteTextDraft(content); // sent as stored
    }
    if (type == QStringLiteral("link")) {
        const QString url = favouriteTrimmed(favourite.url);
        if (url.isEmpty())
            throw StateError(QStringLiteral("这条收藏没有链接"));
        // Unlike a media address, a link is not completed by absoluteUrl; it is sent as stored,
        // apart from the trimming.
        return favouriteTextDraft(favouriteTitledLine(favourite, url));
    }
    if (type == QStringLiteral("image") || type == QStringLiteral("file")) {
        // Calling an empty std::function throws, so the standard rule is put in its place before
        // the checks use it.
        const ChatMediaUrlCheck allowed = mediaUrlAllowed ? mediaUrlAllowed : ChatMediaUrlCheck(&chatMediaUrlAllowed);
        return favouriteMediaDraft(absoluteUrl, bytes, favourite, allowed);
    }
    throw StateError(QStringLiteral("这条收藏不能转发"));
}

} // namespace orvane
