/*
 * Turns a file the user picks into avatar bytes in two layers. The inner coroutine picks, reads on
 * a worker, decodes and checks, and reports a refusal by throwing DskAvatarFailure with a user
 * text. The outer one turns that into a DskAvatarPick, so a caller can look at the result without
 * catching anything. An empty pick or an empty file comes back as none, not as a failure.
 */
#include "desktop/panes/me/dsk_me_avatar.h"

#include "core/transport/core_failures.h"
#include "desktop/ports/dsk_service_memory.h"
#include "media/bounded_file_read.h"
#include "media/media_limits.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane {
namespace {

// Runs on a worker, where a thrown failure would lose its kind: none when unreadable. Never
// holds more than a picture's limit.
std::optional<media::BoundedFileRead> dskAvatarReadFile(const QString &path)
{
    return media::readFileBoundedNow(path, media::kOriginalImageMaxBytes);
}

} // namespace

QCoro::Task<std::optional<QByteArray>> dskPickAvatarJpeg(std::shared_ptr<DskFilePickerMemory> picker)
{
    QByteArray bytes;
    try {
        if (!picker)
            co_return std::nullopt;
        const QList<DskPickedFile> picked = co_await picker->pick(false);
        if (picked.isEmpty())
            co_return std::nullopt;
        const std::optional<media::BoundedFileRead> read =
            co_await QtConcurrent::run(&dskAvatarReadFile, picked.first().path);
        // Thrown inside the try, so the catch below rewraps it as DskAvatarFailure with its
        // presented text.
        if (!read)
            throw StateError(kDskAvatarUnreadable);
        if (read->over)
            throw StateError(media::mediaOverCeiling(QStringLiteral("image"), read->size).message());
        bytes = read->bytes;
    } catch (const std::exception &failure) {
        const QString text = presentError(failure).trimmed();
        throw DskAvatarFailure(text.isEmpty() ? kDskAvatarUnreadable : text);
    }
    // From here on nothing is rewrapped: an exception out of the decoder keeps its own type, and
    // dskPickAvatar then ends with neither bytes nor refusal.
    if (bytes.isEmpty())
        co_return std::nullopt;
    const std::optional<AvatarTiers> tiers = avatarTiersFromImageBytes(bytes);
    if (!tiers)
        throw DskAvatarFailure(kDskAvatarUndecodable);
    if (const std::optional<QString> problem = validateAvatarTiers(*tiers))
        throw DskAvatarFailure(*problem);
    co_return tiers->file640;
}

QCoro::Task<DskAvatarPick> dskPickAvatar(std::shared_ptr<DskFilePickerMemory> picker)
{
    DskAvatarPick pick;
    try {
        auto picked = dskPickAvatarJpeg(std::move(picker));
        pick.bytes = co_await picked;
    } catch (const DskAvatarFailure &failure) {
        // This handler has to stay ahead of the general one, which would swallow the text.
        pick.refusal = failure.message();
    } catch (const std::exception &) {
        // A damaged file the decoder gave up on: the change just ends.
    }
    co_return pick;
}

} // namespace orvane
