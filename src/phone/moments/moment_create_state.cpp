/*
 * Drives the draft of a new moment through two coroutines that share one set of flags. Picking
 * goes through size check, read, second check, compression and upload, and ends with an entry in
 * `images_`; submitting sends the text, the visibility and those entries' addresses. `isFree()`
 * gates the entry to both, and `fail()` stores an error and starts the cooldown. Changes are
 * announced by `changed`, and success by `posted`. The owner may destroy the object during an
 * await, so both coroutines hold a guarded pointer and test it before touching members again.
 */
#include "phone/moments/moment_create_state.h"

#include "core/api/core_client.h"
#include "core/base/time_source.h"
#include "im/send/nim_uploader.h"
#include "media/files/picked_file_reading.h"
#include "phone/moments/moments_errors.h"
#include "social/moment_rules.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace orvane {

// The cooldown reports its steps through `changed`, which is what makes the seconds in
// `submitLabel()` count down on screen.
MomentCreateState::MomentCreateState(std::shared_ptr<CoreClient> client, SessionInfo account,
                                     MomentCreateServices services, TimerSource &timers, QObject *parent)
    : QObject(parent), client_(std::move(client)), account_(std::move(account)), services_(std::move(services)),
      cooldown_(timers, [this] { Q_EMIT changed(); })
{
}

// The error must be set before `arm()`, since arming already emits `changed` through the
// cooldown's callback.
void MomentCreateState::fail(const QString &text)
{
    error_ = text;
    cooldown_.arm();
    Q_EMIT changed();
}

QCoro::Task<void> MomentCreateState::pickImage()
{
    if (images_.size() >= kMomentMaxImages) {
        error_ = QStringLiteral("最多选择 9 张图片");
        Q_EMIT changed();
        co_return;
    }
    if (!isFree() || !services_.pick)
        co_return;
    error_.reset();
    Q_EMIT changed();
    QPointer<MomentCreateState> self(this);
    std::optional<PickedLocalFile> file;
    try {
        file = co_await services_.pick();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self) {
            // A failed picker only shows its error. It does not go through `fail()`, so the user
            // can pick again at once.
            error_ = momentCreateError(failure);
            Q_EMIT changed();
        }
        co_return;
    }
    // No file means the picker was closed without a choice, which is not an error.
    if (!self || !file)
        co_return;
    // Checked on the declared size first, so a huge file is refused without being read.
    if (const auto refusal = momentImageError(file->name, pickedByteCount(*file))) {
        error_ = *refusal;
        Q_EMIT changed();
        co_return;
    }
    QByteArray bytes;
    try {
        bytes = co_await readPickedBytes(*file, QStringLiteral("image"));
    } catch (...) {
        if (self)
            fail(QStringLiteral("图片处理失败，请重试"));
        co_return;
    }
    if (!self)
        co_return;
    // The number of bytes actually read may differ from the declared size, so the rule is applied
    // again to the real content.
    if (const auto refusal = momentImageError(file->name, bytes.size())) {
        error_ = *refusal;
        Q_EMIT changed();
        co_return;
    }
    std::pair<QByteArray, QString> compressed;
    try {
        compressed = co_await services_.compress(bytes, file->name);
    } catch (...) {
        if (self) {
            uploading_ = false;
            fail(QStringLiteral("图片处理失败，请重试"));
        }
        co_return;
    }
    if (!self)
        co_return;
    uploading_ = true;
    progress_ = 0;
    error_.reset();
    Q_EMIT changed();
    const Clock &clock = services_.clock ? *services_.clock : systemClock();
    const QString key = QStringLiteral("moment-") + QString::number(clock.nowMicros());
    // The local shared pointer keeps the uploader alive during the await even if this object, and
    // its `services_`, are destroyed.
    const std::shared_ptr<NimUploader> uploader = services_.uploader;
    std::optional<NimUploadMeta> meta;
    try {
        // A missing uploader is thrown into the same catch as a failed upload, so both end with an
        // empty `meta`.
        if (!uploader)
            throw std::runtime_error("no uploader");
        meta = co_await uploader->upload(compressed.first, compressed.second, true, key, [self](double fraction) {
            if (self) {
                self->progress_ = fraction;
                Q_EMIT self->changed();
            }
        });
    } catch (...) {
    }
    if (!self)
        co_return;
    uploading_ = false;
    // An empty `meta` is the failure signal, as the catch above keeps no details. The picture is
    // not added, and `fail()` starts the cooldown.
    if (!meta) {
        fail(QStringLiteral("上传失败，请重试"));
        co_return;
    }
    progress_ = 1;
    images_.append({meta->url, meta->thumbUrl, compressed.first});
    Q_EMIT changed();
}

void MomentCreateState::removeMedia(int index)
{
    if (!isFree() || index < 0 || index >= images_.size())
        return;
    images_.removeAt(index);
    Q_EMIT changed();
}

void MomentCreateState::setVisibility(const QString &visibility)
{
    // Allowed during a cooldown, unlike picking, removing and submitting. Choosing the current
    // value again emits nothing.
    if (submitting_ || uploading_ || visibility_ == visibility)
        return;
    visibility_ = visibility;
    Q_EMIT changed();
}

QCoro::Task<void> MomentCreateState::submit(QString text)
{
    if (!isFree())
        co_return;
    const QString trimmed = text.trimmed();
    // Pictures alone are enough for a post, and so is text alone; whitespace does not count as
    // text.
    if (trimmed.isEmpty() && images_.isEmpty()) {
        error_ = QStringLiteral("请填写文字或选择图片");
        Q_EMIT changed();
        co_return;
    }
    if (trimmed.size() > kTextMaxChars) {
        error_ = QStringLiteral("文字最多 2000 字");
        Q_EMIT changed();
        co_return;
    }
    if (images_.size() > kMomentMaxImages) {
        error_ = QStringLiteral("最多 9 张图片");
        Q_EMIT changed();
        co_return;
    }
    submitting_ = true;
    error_.reset();
    Q_EMIT changed();
    QList<MomentMediaItem> media;
    for (const MomentPickedMedia &image : images_) {
        const QString thumb = image.thumbUrl.value_or(QString());
        // An empty thumbnail address is sent as none, so the two forms of "no thumbnail" reach the
        // server alike.
        media.append({image.url, thumb.isEmpty() ? std::nullopt : std::optional<QString>(thumb)});
    }
    QPointer<MomentCreateState> self(this);
    // Held locally so that the request keeps its client if the page closes while the post is on
    // its way.
    const std::shared_ptr<CoreClient> client = client_;
    std::optional<MomentItem> created;
    std::exception_ptr failure;
    try {
        created = co_await client->momentCreate(account_.token, visibility_,
                                                trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed),
                                                media);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!created) {
        submitting_ = false;
        fail(momentCreateError(failure));
        co_return;
    }
    // `submitting_` stays true after success, so `isFree()` is false and the draft cannot be
    // posted twice while the page closes.
    Q_EMIT posted(*created);
}

QString MomentCreateState::submitLabel() const
{
    // The order sets the priority: running work hides the cooldown text, and the plain label
    // appears when none of the three applies.
    if (uploading_)
        return QStringLiteral("上传中…");
    if (submitting_)
        return QStringLiteral("发布中…");
    if (cooldown() >= 1)
        return QStringLiteral("请 ") + QString::number(cooldown()) + QStringLiteral(" 秒后再试");
    return QStringLiteral("发布");
}

QString MomentCreateState::progressLabel() const
{
    // The fraction is clamped first, then rounded: 0.376 gives 38%, and 1.2 still gives 100%.
    const double percent = std::clamp(progress_ * 100, 0.0, 100.0);
    return QStringLiteral("上传中… ") + QString::number(int(std::lround(percent))) + u'%';
}

QString MomentCreateState::visibilityHint() const
{
    // Any value other than "self" gets the public hint.
    return visibility_ == QStringLiteral("self") ? QStringLiteral("仅自己：只有你能看到")
                                                 : QStringLiteral("公开：好友可见（非全站）");
}

} // namespace orvane

#include "moc_moment_create_state.cpp"
