/*
 * Holds the draft of a new moment and carries it through picking, uploading and posting. pick
 * checks the chosen files and passes them one by one to uploadOne, which reads, compresses and
 * uploads each and adds it to drafts_; submit then sends the text with the uploaded addresses.
 * These steps are coroutines and the object may be destroyed while one waits, so after each wait a
 * QPointer is tested before a member is touched. Changes reach the screen through the changed
 * signal.
 */
#include "desktop/panes/moments/dsk_moment_compose_state.h"

#include "core/api/core_client.h"
#include "core/transport/errors.h"
#include "core/base/time_source.h"
#include "desktop/panes/moments/dsk_moment_rules.h"
#include "im/send/nim_uploader.h"
#include "media/files/picked_file_reading.h"
#include "media/pictures/bounded_picture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPointer>
#include <algorithm>

namespace orvane {
namespace {

constexpr int kComposeLongSide = 2560;
constexpr qint64 kComposeKeepBytes = 1024 * 1024;

} // namespace

// Decides what is sent: the original bytes, or a JPEG within the long side limit. An empty result
// means the picture could not be read or encoded. A 4000 x 3000 photo gets a target of 2560 x
// 1920.
std::optional<DskMomentPrepared> dskMomentCompress(const QByteArray &bytes, const QString &name)
{
    media::BoundedPicture picture = media::BoundedPicture::fromBytes(bytes);
    const QSize size = picture.size();
    if (!size.isValid())
        return std::nullopt;
    // Both limits must hold: a 900 KB picture that is 3000 pixels wide is still encoded again.
    const bool small = bytes.size() <= kComposeKeepBytes && std::max(size.width(), size.height()) <= kComposeLongSide;
    // An animation keeps its frames only as it is.
    if (small || dskMomentExt(name) == QStringLiteral("gif"))
        return DskMomentPrepared{bytes, QFileInfo(name).fileName()};
    // Decoded straight at the long side it is sent at, where the format can scale.
    QImage image = picture.read(size.scaled(kComposeLongSide, kComposeLongSide, Qt::KeepAspectRatio));
    if (image.isNull())
        return std::nullopt;
    QByteArray out;
    QBuffer sink(&out);
    sink.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, so the image is brought to an opaque format first.
    if (!image.convertToFormat(QImage::Format_RGB32).save(&sink, "JPG", 85))
        return std::nullopt;
    // Encoding again at the same size gained nothing, so the original goes out. A picture that was
    // scaled is sent as the JPEG even if that came out larger.
    if (out.size() >= bytes.size() && image.size() == size)
        return DskMomentPrepared{bytes, QFileInfo(name).fileName()};
    // The extension follows the new content: "a.b.png" becomes "a.b.jpg".
    return DskMomentPrepared{out, QFileInfo(name).completeBaseName() + QStringLiteral(".jpg")};
}

DskMomentComposeState::DskMomentComposeState(DskMomentsBoard board, std::function<void()> published, QObject *parent)
    : QObject(parent), board_(std::move(board)), published_(std::move(published))
{
}

// Leaves uploading_ and posting_ as they are, so a caller that has set one clears it before
// calling; the single changed() then shows the error and the released state together.
void DskMomentComposeState::fail(const QString &text)
{
    errorText_ = text;
    Q_EMIT changed();
}

QCoro::Task<void> DskMomentComposeState::pick()
{
    if (locked())
        co_return;
    if (drafts_.size() >= kDskMomentMaxImages) {
        fail(kTooMany);
        co_return;
    }
    errorText_.reset();
    Q_EMIT changed();
    if (!board_.pickFiles)
        co_return;
    QPointer<DskMomentComposeState> self(this);
    // A copy in the coroutine's frame, because board_ goes away with this object while the picker
    // may still be open.
    const auto pickFiles = board_.pickFiles;
    QList<PickedLocalFile> files;
    std::exception_ptr failure;
    try {
        files = co_await pickFiles();
    } catch (...) {
        // Only stored here: reporting it touches members, and the self check has to come first.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        fail(dskMomentError(failure, kPickFailed));
        co_return;
    }
    // Nothing was chosen, which is no error.
    if (files.isEmpty())
        co_return;
    // A pick that does not fit is refused whole: with room for two, choosing three adds none.
    if (files.size() > kDskMomentMaxImages - drafts_.size()) {
        fail(kTooMany);
        co_return;
    }
    // Every file is checked before the first upload, so one bad file stops the pick before
    // anything is sent. A negative size counts as 0.
    for (const PickedLocalFile &file : std::as_const(files)) {
        const qint64 size = file.bytes ? file.bytes->size() : std::max<qint64>(file.size, 0);
        if (const auto refusal = dskMomentImageError(file.name, size)) {
            fail(*refusal);
            co_return;
        }
    }
    // One after another, so the drafts keep the order of the pick. The first failure ends the
    // loop, and images uploaded before it stay.
    for (const PickedLocalFile &file : std::as_const(files)) {
        const bool uploaded = co_await uploadOne(file);
        if (!self || !uploaded)
            co_return;
    }
}

QCoro::Task<bool> DskMomentComposeState::uploadOne(PickedLocalFile file)
{
    QPointer<DskMomentComposeState> self(this);
    QByteArray bytes;
    std::exception_ptr unread;
    try {
        // Off the window's thread and never past a picture's limit, whatever the pick said.
        if (!file.bytes && file.path.isEmpty())
            throw StateError(QStringLiteral("读取图片失败"));
        auto reading = readPickedBytes(file, QStringLiteral("image"));
        bytes = co_await reading;
    } catch (...) {
        unread = std::current_exception();
    }
    if (!self)
        co_return false;
    if (unread) {
        uploading_ = false;
        fail(dskMomentError(unread, kReadFailed));
        co_return false;
    }
    // Checks again with the real byte count, since the earlier check may have used only the size
    // the pick reported.
    if (const auto refusal = dskMomentImageError(file.name, bytes.size())) {
        fail(*refusal);
        co_return false;
    }
    const std::optional<DskMomentPrepared> prepared = dskMomentCompress(bytes, file.name);
    if (!prepared) {
        uploading_ = false;
        fail(kCompressFailed);
        co_return false;
    }
    if (!board_.uploader) {
        fail(kUploadFailed);
        co_return false;
    }
    uploading_ = true;
    progress_ = 0;
    errorText_.reset();
    Q_EMIT changed();
    // This reference keeps the uploader alive for the whole upload, even if the state is destroyed
    // meanwhile.
    const std::shared_ptr<NimUploader> uploader = board_.uploader;
    const QString key = QStringLiteral("moment-") + QString::number(systemClock().nowMicros());
    std::optional<NimUploadMeta> meta;
    try {
        meta = co_await uploader->upload(prepared->bytes, prepared->fileName, true, key, progressReport());
    } catch (...) {
    }
    if (!self)
        co_return false;
    uploading_ = false;
    // A thrown error also leaves meta empty, so both kinds of failure end here.
    if (!meta) {
        fail(kUploadFailed);
        co_return false;
    }
    progress_ = 1;
    // The prepared bytes are kept beside the addresses so that the thumbnail can be drawn from
    // memory.
    drafts_.append(DskMomentDraftMedia{meta->url, meta->thumbUrl, prepared->bytes});
    Q_EMIT changed();
    co_return true;
}

NimUploadProgress DskMomentComposeState::progressReport()
{
    // The uploader may still report after the screen has closed; the guarded pointer turns such
    // calls into nothing.
    QPointer<DskMomentComposeState> self(this);
    return [self](double fraction) {
        if (!self)
            return;
        self->progress_ = std::clamp(fraction, 0.0, 1.0);
        Q_EMIT self->changed();
    };
}

void DskMomentComposeState::remove(int position)
{
    if (locked() || position < 0 || position >= drafts_.size())
        return;
    drafts_.removeAt(position);
    Q_EMIT changed();
}

void DskMomentComposeState::setVisibility(const QString &visibility)
{
    // Setting the current value again emits nothing, so a caller that needs a redraw must ask for
    // it itself.
    if (locked() || visibility_ == visibility)
        return;
    visibility_ = visibility;
    Q_EMIT changed();
}

QCoro::Task<void> DskMomentComposeState::submit(QString text)
{
    if (locked() || !board_.client)
        co_return;
    // Trimmed before the checks, so a text of only spaces or line breaks counts as empty and needs
    // at least one image.
    text = text.trimmed();
    if (text.isEmpty() && drafts_.isEmpty()) {
        fail(kNothing);
        co_return;
    }
    if (text.size() > kTextLimit) {
        fail(kTooLong);
        co_return;
    }
    if (drafts_.size() > kDskMomentMaxImages) {
        fail(kTooMany);
        co_return;
    }
    QPointer<DskMomentComposeState> self(this);
    posting_ = true;
    errorText_.reset();
    Q_EMIT changed();
    // The list is built before the wait and carries only the two addresses; the image bytes are
    // not part of the post.
    QList<MomentMediaItem> media;
    for (const DskMomentDraftMedia &draft : std::as_const(drafts_))
        media.append(MomentMediaItem{draft.url, draft.thumbUrl});
    const std::shared_ptr<CoreClient> client = board_.client;
    // A named value: GCC destroys a conditional temporary handed to a coroutine twice.
    std::optional<QString> body;
    // A post of images alone sends no body at all rather than an empty string.
    if (!text.isEmpty())
        body = text;
    std::exception_ptr failure;
    try {
        co_await client->momentCreate(board_.session.token, visibility_, body, media);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // Cleared before fail(), so the redraw it triggers already shows the normal button label
        // and the user can try again.
        posting_ = false;
        fail(dskMomentError(failure, kPostFailed));
        co_return;
    }
    // The screen ends here; it stays locked until it goes.
    if (published_)
        published_();
}

// An upload takes precedence over posting if both flags are set.
QString DskMomentComposeState::submitLabel() const
{
    if (uploading_)
        return QStringLiteral("上传中…");
    if (posting_)
        return QStringLiteral("发布中…");
    return QStringLiteral("发布");
}

} // namespace orvane

#include "moc_dsk_moment_compose_state.cpp"
