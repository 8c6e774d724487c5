/*
 * Answers the "ovix/photo" channel on the desktop from an open dialog and a folder of pictures.
 * invoke() picks a handler by method name; the handler checks its arguments, hands disk and
 * decoding work to a worker and shapes the result into a QVariant reply. listRecent() must run
 * before an id is used: it fills the listing and the id-to-path table through which thumbnails,
 * originals and encodes find their file. A picture that cannot be had is mostly a null reply,
 * while an unknown id, an oversized original and a failed save are thrown as native errors.
 */
#include "media/pictures_folder/desktop_photo_channel.h"

#include "core/transport/errors.h"
#include "media/bounded_file_read.h"
#include "media/files/file_dialog_port.h"
#include "media/media_limits.h"
#include "media/media_workers.h"
#include "media/pictures/avatar_encode.h"
#include "media/pictures/avatar_tiers.h"
#include "media/pictures/scaled_image_decode.h"
#include "media/video/video_transcoder.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QStringList>
#include <QVariantList>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <QtConcurrent/QtConcurrentRun>
#include <limits>

namespace orvane {

// Walks the accept text entry by entry and collects "*.suffix" patterns in the order met. The
// branches go from the most special form to the most general, so their order matters.
QString fileDialogFilterForAccept(const std::optional<QString> &accept)
{
    QStringList patterns;
    // Lower-casing before the duplicate test lets ".pdf,.PDF" give a single "*.pdf". A lone "."
    // has an empty suffix and adds nothing.
    const auto add = [&patterns](const QString &suffix) {
        const QString pattern = QStringLiteral("*.") + suffix.toLower();
        if (!suffix.isEmpty() && !patterns.contains(pattern))
            patterns.append(pattern);
    };
    // A video is only ever sent transcoded: the dialog offers just the containers the
    // transcoder opens, not every suffix the system calls a video.
    const QStringList videos = media::ffmpegVideoSuffixes();
    // Suffixes of a video type pass only when the transcoder's list has them; those of other types
    // pass unfiltered. The suffix is lower-cased for the lookup, so the list has to hold
    // lower-case entries.
    const auto addOfType = [&add, &videos](const QMimeType &type) {
        const bool video = type.name().startsWith(QLatin1String("video/"));
        for (const QString &suffix : type.suffixes())
            if (!video || videos.contains(suffix.toLower()))
                add(suffix);
    };
    const QMimeDatabase mimes;
    for (const QString &entry : accept.value_or(QString()).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString item = entry.trimmed();
        if (item.startsWith(QLatin1Char('.'))) {
            // An extension written out is taken as it stands, without a look at the MIME database.
            add(item.mid(1));
        } else if (item.compare(QLatin1String("video/*"), Qt::CaseInsensitive) == 0) {
            for (const QString &suffix : videos)
                add(suffix);
        } else if (item.endsWith(QLatin1String("/*"))) {
            const QString family = item.left(item.size() - 1).toLower();
            for (const QMimeType &type : mimes.allMimeTypes())
                if (type.name().startsWith(family))
                    addOfType(type);
        } else if (item.contains(QLatin1Char('/'))) {
            // A type name the database does not know comes back invalid and adds nothing; the
            // other entries still count.
            const QMimeType type = mimes.mimeTypeForName(item);
            if (type.isValid())
                addOfType(type);
        }
    }
    if (patterns.isEmpty())
        return {};
    const QString label = isImageAccept(accept) ? QStringLiteral("图片") : QStringLiteral("文件");
    return label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

namespace media {
namespace {

constexpr int kListPageDefault = 24;
constexpr int kListPageMost = 200;
constexpr int kThumbnailEdgeDefault = 256;
constexpr int kThumbnailEdgeLeast = 16;
constexpr int kThumbnailEdgeMost = 1024;

const QString kPhotoChannel = QStringLiteral("ovix/photo");

// Only a real string counts. A missing key yields an invalid QVariant and so nullopt, as a number
// does, while an empty string is returned as a value.
std::optional<QString> textArgument(const QVariantMap &arguments, const QString &key)
{
    const QVariant value = arguments.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// The value is clamped as a 64-bit number before it is narrowed, so an offset of 5000000000
// becomes the largest int instead of wrapping. For the page limit 0 gives 1 and 500 gives 200. A
// missing or unconvertible argument gives the fallback, which is not clamped.
int intArgument(const QVariantMap &arguments, const QString &key, int fallback, int least, int most)
{
    bool ok = false;
    const qlonglong value = arguments.value(key).toLongLong(&ok);
    if (!ok)
        return fallback;
    return int(std::clamp<qlonglong>(value, least, most));
}

QString pickTitle(const QString &method)
{
    if (method == QLatin1String("pickPhoto"))
        return QStringLiteral("选择图片");
    if (method == QLatin1String("pickVideo"))
        return QStringLiteral("选择视频");
    return QStringLiteral("选择文件");
}

// Describes the chosen file without opening it for its content beyond what the type lookup needs.
// A path that is no longer a regular file gives null, the same reply as a cancelled dialog.
QVariant pickedReply(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return QVariant();
    QVariantMap reply;
    reply.insert(QStringLiteral("name"), info.fileName());
    reply.insert(QStringLiteral("path"), info.absoluteFilePath());
    reply.insert(QStringLiteral("size"), info.size());
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    // The default type only says that the kind is unknown, so the key is left out then and the
    // caller has to cope without it.
    if (type.isValid() && !type.isDefault())
        reply.insert(QStringLiteral("mime"), type.name());
    return reply;
}

// Runs on a worker. Cover scales until the shorter side meets 640, so a 4000x3000 photo arrives as
// 853x640 and still fills a 640 square; Inside would leave it 640x480. Smaller pictures are not
// enlarged by the decode.
QVariant avatarReply(const QString &path)
{
    if (QFileInfo(path).isSymLink())
        return QVariant();
    const std::optional<AvatarTiers> tiers =
        avatarTiersFromImage(decodeImageFileScaled(path, QSize(640, 640), ScaledFit::Cover));
    if (!tiers)
        return QVariant();
    return QVariantMap{{QStringLiteral("file_640"), tiers->file640}, {QStringLiteral("file_256"), tiers->file256}};
}

// The counterpart of avatarReply with the same signature, which encodeInWorker relies on. Inside
// keeps the whole picture with its proportions, and the width and height replied are those of the
// encoded sticker, not of the source file.
QVariant stickerReply(const QString &path)
{
    if (QFileInfo(path).isSymLink())
        return QVariant();
    const std::optional<StickerPng> sticker = stickerPngFromImage(
        decodeImageFileScaled(path, QSize(kStickerMaxEdge, kStickerMaxEdge), ScaledFit::Inside));
    if (!sticker)
        return QVariant();
    return QVariantMap{{QStringLiteral("png"), sticker->png},
                       {QStringLiteral("width"), sticker->width},
                       {QStringLiteral("height"), sticker->height}};
}

// Each launcher copies its inputs into the worker before the coroutine suspends.
QFuture<QList<PictureEntry>> listInWorker(const QString &folder)
{
    noteWorkerStarted(QStringLiteral("listRecentPhotos"));
    return QtConcurrent::run(&listPictures, folder);
}

QFuture<std::optional<QByteArray>> thumbnailInWorker(const QString &path, int edge)
{
    noteWorkerStarted(QStringLiteral("loadPhotoThumbnail"));
    // Only thumbnails go to their own pool. The other launchers use the global one, so a grid full
    // of thumbnails does not take the threads that listing, reading and saving wait for.
    return QtConcurrent::run(&photoThumbnailPool(), &pictureThumbnail, path, edge);
}

QFuture<std::optional<BoundedFileRead>> originalInWorker(const QString &path)
{
    noteWorkerStarted(QStringLiteral("loadPhotoBytes"));
    return QtConcurrent::run(&pictureOriginal, path, kOriginalImageMaxBytes);
}

QFuture<QVariant> encodeInWorker(const QString &method, const QString &path)
{
    noteWorkerStarted(method);
    // Any name other than "encodeAvatarFromId" is treated as a sticker here, so a further encode
    // method needs its own case and not just a line in invoke().
    return QtConcurrent::run(method == QLatin1String("encodeAvatarFromId") ? &avatarReply : &stickerReply, path);
}

QFuture<std::optional<QString>> saveInWorker(const QString &folder, const QByteArray &bytes, const QString &name)
{
    noteWorkerStarted(QStringLiteral("saveImageToAlbum"));
    return QtConcurrent::run(&saveIntoAlbum, folder, bytes, name);
}

} // namespace

QThreadPool &photoThumbnailPool()
{
    // Owned by the application, which waits for a running decode when it goes, as it does for
    // its global pool.
    static QPointer<QThreadPool> pool;
    // The QPointer turns null when the application deletes the pool, so a later call under a new
    // application makes a fresh one instead of using a dangling pointer. The application object
    // must exist before the first call, or the pool gets no owner.
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        // With 1 or 2 cores this gives 1 thread, with 8 cores it gives 2.
        pool->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 2));
    }
    return *pool;
}

DesktopPhotoChannel::DesktopPhotoChannel(std::shared_ptr<FileDialogPort> dialogs, QString folder)
    : dialogs_(std::move(dialogs)), folder_(std::move(folder))
{
}

DesktopPhotoChannel::~DesktopPhotoChannel() = default;

QString DesktopPhotoChannel::name() const
{
    return kPhotoChannel;
}

// Takes effect from the next pick; one already open holds its own reference to the former dialogs.
void DesktopPhotoChannel::setFileDialogs(std::shared_ptr<FileDialogPort> dialogs)
{
    dialogs_ = std::move(dialogs);
}

QString DesktopPhotoChannel::folder() const
{
    return folder_.isEmpty() ? picturesFolder() : folder_;
}

QCoro::Task<QVariant> DesktopPhotoChannel::invoke(QString method, QVariantMap arguments)
{
    if (method == QLatin1String("pickPhoto") || method == QLatin1String("pickFile") ||
        method == QLatin1String("pickVideo"))
        co_return co_await pick(method, std::move(arguments));
    if (method == QLatin1String("listRecentPhotos"))
        co_return co_await listRecent(std::move(arguments));
    if (method == QLatin1String("loadPhotoThumbnail"))
        co_return co_await thumbnail(std::move(arguments));
    if (method == QLatin1String("loadPhotoBytes"))
        co_return co_await original(std::move(arguments));
    // Both names get the same answer, since there is no prompt to show: the folder is either
    // readable now or not. This check runs on the calling thread, without a worker.
    if (method == QLatin1String("checkPhotoPermission") || method == QLatin1String("requestPhotoPermission"))
        co_return picturesReadable(folder()) ? QStringLiteral("granted") : QStringLiteral("denied");
    if (method == QLatin1String("encodeAvatarFromId") || method == QLatin1String("encodeStickerFromId"))
        co_return co_await encode(method, std::move(arguments));
    if (method == QLatin1String("saveImageToAlbum"))
        co_return co_await saveToAlbum(std::move(arguments));
    throw HostChannelMissing(kPhotoChannel, method);
}

QCoro::Task<QVariant> DesktopPhotoChannel::pick(QString method, QVariantMap arguments)
{
    if (!dialogs_)
        throw HostChannelMissing(kPhotoChannel, method);
    // The local copy keeps the port alive while the dialog is open, even when setFileDialogs()
    // replaces the member during the wait.
    std::shared_ptr<FileDialogPort> dialogs = dialogs_;
    FileDialogRequest request;
    request.title = pickTitle(method);
    request.filter = fileDialogFilterForAccept(textArgument(arguments, QStringLiteral("accept")));
    request.allowMultiple = false;
    auto opening = dialogs->open(request);
    const QStringList paths = co_await std::move(opening);
    if (paths.isEmpty())
        co_return QVariant();
    co_return pickedReply(paths.first());
}

QCoro::Task<QVariant> DesktopPhotoChannel::listRecent(QVariantMap arguments)
{
    const int offset = intArgument(arguments, QStringLiteral("offset"), 0, 0, std::numeric_limits<int>::max());
    const int limit = intArgument(arguments, QStringLiteral("limit"), kListPageDefault, 1, kListPageMost);
    // The first page lists afresh; later pages continue the same listing, so a picture saved
    // meanwhile neither repeats nor shifts a row.
    if (offset == 0 || listing_.isEmpty()) {
        auto listing = listInWorker(folder());
        // The result lands in a local first. After this wait the id table and the listing are
        // replaced with no suspension in between, so other calls never see the ids of one listing
        // beside the rows of another.
        QList<PictureEntry> fresh = co_await listing;
        paths_.clear();
        // Ids that are absent from the new listing stop resolving from here on and fail in
        // pathOf().
        for (const PictureEntry &entry : fresh)
            paths_.insert(entry.id, entry.path);
        listing_ = std::move(fresh);
    }
    QVariantList page;
    // With 30 pictures and a limit of 24, offset 0 gives 24 rows, offset 24 gives the last 6 and
    // offset 48 gives an empty page.
    for (qsizetype at = offset; at < listing_.size() && page.size() < limit; ++at)
        page.append(QVariantMap{{QStringLiteral("id"), listing_.at(at).id}});
    co_return page;
}

// The id is only a key into the latest listing, never a path, so a request can reach just the
// files that were listed. A missing or non-text id ends in the same "not_found" as an unknown one.
QString DesktopPhotoChannel::pathOf(const QVariantMap &arguments) const
{
    const QString path = paths_.value(textArgument(arguments, QStringLiteral("id")).value_or(QString()));
    if (path.isEmpty())
        throw HostChannelException(QStringLiteral("not_found"), std::nullopt);
    return path;
}

QCoro::Task<QVariant> DesktopPhotoChannel::thumbnail(QVariantMap arguments)
{
    const QString path = pathOf(arguments);
    const int edge = intArgument(arguments, QStringLiteral("size"), kThumbnailEdgeDefault, kThumbnailEdgeLeast,
                                 kThumbnailEdgeMost);
    auto decoding = thumbnailInWorker(path, edge);
    const std::optional<QByteArray> bytes = co_await decoding;
    co_return bytes ? QVariant(*bytes) : QVariant();
}

QCoro::Task<QVariant> DesktopPhotoChannel::original(QVariantMap arguments)
{
    const QString path = pathOf(arguments);
    auto reading = originalInWorker(path);
    const std::optional<BoundedFileRead> read = co_await reading;
    // A picture is sent whole at most at the unchanged-picture limit: a larger file is refused
    // with that limit's text before it is held.
    if (read && read->over)
        throw HostChannelException(QStringLiteral("too_large"), mediaOverCeiling(QStringLiteral("image"), read->size).message());
    // Tested after the size, so an oversized picture is reported as "too_large" and not as a plain
    // null.
    if (!read || read->bytes.isEmpty())
        co_return QVariant();
    co_return QVariantMap{{QStringLiteral("bytes"), read->bytes}, {QStringLiteral("name"), QFileInfo(path).fileName()}};
}

QCoro::Task<QVariant> DesktopPhotoChannel::encode(QString method, QVariantMap arguments)
{
    const QString path = pathOf(arguments);
    auto encoding = encodeInWorker(method, path);
    co_return co_await encoding;
}

QCoro::Task<QVariant> DesktopPhotoChannel::saveToAlbum(QVariantMap arguments)
{
    const QVariant bytes = arguments.value(QStringLiteral("bytes"));
    const std::optional<QString> name = textArgument(arguments, QStringLiteral("name"));
    // Both arguments are required with their exact types, and a wrong one fails before a worker
    // starts. An empty name is still text and goes on to saveIntoAlbum.
    if (bytes.typeId() != QMetaType::QByteArray || !name)
        throw HostChannelException(QStringLiteral("failed"), std::nullopt);
    auto saving = saveInWorker(folder(), bytes.toByteArray(), *name);
    const std::optional<QString> saved = co_await saving;
    if (!saved)
        throw HostChannelException(QStringLiteral("failed"), std::nullopt);
    co_return *saved;
}

} // namespace media
} // namespace orvane
