/*
 * Saves a QR card image through a host channel and builds the file name and the permission hint
 * that go with it. The saving coroutine turns the reply, or the exception thrown in its place,
 * into a result value, so callers read the outcome from its fields instead of catching. The
 * overload without a channel forwards to the other one with the desktop's channel.
 */
#include "media/pictures_folder/qr_album.h"

#include "core/base/brand.h"
#include "core/transport/errors.h"
#include "media/host_channel.h"

#include <QVariantMap>

namespace orvane {

QString qrAlbumFileName(const QString &id, bool team)
{
    QString kept;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        // The ranges are spelled out because QChar::isLetter() would also let letters of other
        // scripts into the file name.
        const bool asciiLetter = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        if (asciiLetter || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-')
            kept.append(c);
    }
    if (kept.isEmpty())
        kept = QStringLiteral("unknown");
    // Cut after filtering, so the 32 count kept characters only: "ab/c 9" has already become
    // "abc9".
    kept.truncate(32);
    return Brand::current().id + (team ? QStringLiteral("-team-") : QStringLiteral("-user-")) + kept +
           QStringLiteral(".png");
}

QString qrAlbumDeniedHint()
{
    return QStringLiteral("没有相册权限。请在系统设置中允许") + Brand::current().displayName +
           QStringLiteral("访问照片后，再保存名片。");
}

QCoro::Task<QrAlbumResult> saveQrPng(media::HostChannel &photo, QByteArray bytes, QString name)
{
    QrAlbumResult result;
    try {
        auto saving = photo.invoke(QStringLiteral("saveImageToAlbum"),
                                   {{QStringLiteral("bytes"), bytes}, {QStringLiteral("name"), name}});
        const QVariant reply = co_await std::move(saving);
        // A reply of any kind means the image was saved; its content only decides the name.
        result.saved = true;
        const bool named = reply.typeId() == QMetaType::QString && !reply.toString().isEmpty();
        result.savedName = named ? reply.toString() : name;
    } catch (const HostChannelException &error) {
        if (error.code() == QLatin1String("denied")) {
            // errorText stays empty here, so a refusal can be told from a failure.
            result.denied = true;
        } else {
            const std::optional<QString> message = error.channelMessage();
            result.errorText = message && !message->isEmpty() ? *message : kQrAlbumSaveFailed;
        }
    } catch (const std::exception &) {
        result.errorText = kQrAlbumSaveFailed;
    }
    co_return result;
}

QCoro::Task<QrAlbumResult> saveQrPng(QByteArray bytes, QString name)
{
    co_return co_await saveQrPng(media::desktopPhotoChannel(), std::move(bytes), std::move(name));
}

} // namespace orvane
