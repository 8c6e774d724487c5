/*
 * Holds the state of a feedback form and runs its slow jobs as coroutines: picking photos, taking
 * files in with shrinking of oversized ones, and sending. Picked photos pass through ingest(),
 * which decides what joins images_; submit() copies that list, uploads it and posts the returned
 * addresses with the text. changed() announces new state, snack() carries a message for the user.
 * The controller can be destroyed during a wait, so the coroutines keep what they need in local
 * copies and test a QPointer before touching members again.
 */
#include "phone/feedback/feedback_controller.h"

#include "core/api/core_client.h"
#include "core/base/brand.h"
#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"
#include "core/transport/kick_hub.h"
#include "media/pictures_folder/photo_library.h"
#include "phone/feedback/feedback_rules.h"

namespace orvane {

// The failure must hold an exception, since rethrowing an empty pointer is undefined. Anything but
// a CoreException counts as not replaced, so its message is still shown.
bool feedbackSessionReplaced(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &e) {
        return isSessionReplaced(e.code());
    } catch (...) {
        return false;
    }
}

FeedbackController::FeedbackController(FeedbackPorts ports, QObject *parent) : QObject(parent), ports_(std::move(ports))
{
    if (!ports_.compress) {
        ports_.compress = [](QByteArray bytes, QString name) {
            return media::compressFeedbackImage(std::move(bytes), std::move(name));
        };
    }
    if (!ports_.platform)
        ports_.platform = currentPlatformTag();
}

void FeedbackController::setContent(const QString &text)
{
    // Unchanged text emits nothing, so a field that writes its text back on changed() cannot start
    // a loop.
    if (text == content_)
        return;
    content_ = text;
    Q_EMIT changed();
}

void FeedbackController::setContact(const QString &text)
{
    if (text == contact_)
        return;
    contact_ = text;
    Q_EMIT changed();
}

int FeedbackController::contentLength() const { return feedbackCodePoints(content_); }

bool FeedbackController::contentOverLimit() const { return contentLength() > kFeedbackContentMax; }

// submit() has no other guard against a second run, so submitting_ has to be part of this test.
bool FeedbackController::canSubmit() const { return feedbackCanSubmit(content_, contact_, submitting_); }

QString FeedbackController::imageLimitLine() const
{
    return QStringLiteral("已选 %1/%2 · ").arg(images_.size()).arg(kFeedbackImageMax) + kFeedbackLimitText;
}

QString FeedbackController::uploadLabel() const
{
    // uploadIndex_ counts from zero: index 1 of 3 pictures reads 2/3.
    return QStringLiteral("正在上传图片 %1/%2").arg(uploadIndex_ + 1).arg(images_.size());
}

QCoro::Task<void> FeedbackController::pickImages()
{
    if (submitting_ || picking_)
        co_return;
    // With a limit of nine and seven pictures held, the picker is asked for two.
    const int free = kFeedbackImageMax - int(images_.size());
    if (free <= 0) {
        Q_EMIT snack(kFeedbackLimitText);
        co_return;
    }
    QPointer<FeedbackController> self(this);
    // Copies in this frame keep the picker and the library alive should the controller go during a
    // wait.
    const auto pick = ports_.pickPhotos;
    const std::shared_ptr<PhotoLibrary> photos = ports_.photos;
    if (!pick || !photos)
        co_return;
    picking_ = true;
    try {
        auto picking = pick(free);
        const QStringList ids = co_await picking;
        QList<PickedLocalFile> files;
        for (const QString &id : ids) {
            if (!self)
                break;
            auto loading = photos->loadOriginal(id);
            const std::optional<PickedOriginal> original = co_await loading;
            // A photo that cannot be loaded is skipped without a message; the others still go in.
            if (!original)
                continue;
            files.append(PickedLocalFile{feedbackPickedName(original->name), QString(), 0, original->bytes, std::nullopt});
        }
        if (!self)
            co_return;
        if (!files.isEmpty()) {
            // free was counted before the picker opened; ingest() checks the list again, as it may
            // have changed since.
            auto taking = self->ingest(std::move(files), free);
            co_await taking;
        }
    } catch (...) {
        if (!self)
            co_return;
        Q_EMIT self->snack(presentError(std::current_exception()));
    }
    if (self)
        self->picking_ = false;
}

QCoro::Task<void> FeedbackController::ingest(QList<PickedLocalFile> files, int freePlaces)
{
    QPointer<FeedbackController> self(this);
    const auto compress = ports_.compress;
    qsizetype held = images_.size();
    QList<FeedbackPickedImage> added;
    bool countMark = false, typeMark = false, emptyMark = false, sizeMark = false;
    std::optional<QString> sizeText;
    for (const PickedLocalFile &file : files) {
        // Counts the pictures held and those accepted in this run: 7 held plus 2 added fill nine
        // places, so a third file ends the loop.
        if (held + added.size() >= kFeedbackImageMax || added.size() >= freePlaces) {
            countMark = true;
            break;
        }
        const QString extension = feedbackExtension(file.name);
        if (!feedbackExtensionAllowed(extension)) {
            typeMark = true;
            continue;
        }
        const QByteArray bytes = file.bytes.value_or(QByteArray());
        // The larger of declared size and byte count decides; pickImages() declares 0, so for its
        // files the bytes count.
        const qint64 size = qMax(file.size, qint64(bytes.size()));
        if (size <= 0) {
            emptyMark = true;
            continue;
        }
        if (size <= kFeedbackImageBytesMax) {
            // Serial 0 is provisional; the real one is given when the picture joins the list.
            added.append({0, file.name, bytes, file.mime});
            continue;
        }
        try {
            auto compressing = compress(bytes, file.name);
            const media::FeedbackImageFile out = co_await compressing;
            if (!self)
                co_return;
            if (!out.bytes.isEmpty() && out.bytes.size() <= kFeedbackImageBytesMax) {
                // A compressed picture keeps its new name only if that extension is allowed, else
                // the picked name stands.
                const QString name = feedbackExtensionAllowed(feedbackExtension(out.name)) ? out.name : file.name;
                added.append({0, name, out.bytes, feedbackCompressedMime(out.name)});
            } else {
                sizeMark = true;
                sizeText = feedbackImageOverLimitMessage(out.attempts);
            }
        } catch (...) {
            if (!self)
                co_return;
            sizeMark = true;
        }
        // The list can change during compression, so the count is taken afresh for the next file.
        held = self->images_.size();
    }
    if (!self)
        co_return;
    // Added to the list as it is now: a picture removed while another was compressed stays
    // removed.
    for (FeedbackPickedImage &image : added) {
        if (images_.size() >= kFeedbackImageMax) {
            countMark = true;
            break;
        }
        image.serial = nextSerial_++;
        images_.append(std::move(image));
    }
    Q_EMIT changed();
    // One message at most, by rank: size, count, type, empty. An oversized file and a wrong type
    // together report only the size.
    if (sizeMark)
        Q_EMIT snack(sizeText.value_or(kFeedbackOverSizeText));
    else if (countMark)
        Q_EMIT snack(kFeedbackLimitText);
    else if (typeMark)
        Q_EMIT snack(kFeedbackTypeText);
    else if (emptyMark)
        Q_EMIT snack(kFeedbackEmptyText);
}

void FeedbackController::removeImage(int index)
{
    // Blocked while submitting: the upload runs over a copy, and uploadLabel() takes its total
    // from images_.
    if (submitting_ || index < 0 || index >= images_.size())
        return;
    images_.removeAt(index);
    Q_EMIT changed();
}

void FeedbackController::setUploadStep(int index, double progress)
{
    uploading_ = true;
    uploadIndex_ = index;
    uploadProgress_ = progress;
    Q_EMIT changed();
}

// Static and fed by value, so the uploads go on without the controller. The first failure ends it
// with nullopt; no pictures at all gives an empty list, which lets submit() go on to post the
// text.
QCoro::Task<std::optional<QList<FeedbackImageUpload>>> FeedbackController::uploadImages(
    std::shared_ptr<CoreClient> core, QString token, QList<FeedbackPickedImage> images,
    QPointer<FeedbackController> self)
{
    QList<FeedbackImageUpload> uploaded;
    for (int i = 0; i < images.size(); ++i) {
        const FeedbackPickedImage &image = images[i];
        if (self)
            self->setUploadStep(i, 0);
        try {
            auto uploading = core->uploadFile(token, image.bytes, image.name, image.mime.value_or(QString()),
                                              [self, i](double share) {
                                                  // A late progress report after the submission ended
                                                  // must not switch uploading_ on again.
                                                  if (self && self->submitting_)
                                                      self->setUploadStep(i, share);
                                              });
            const FileUploadResult result = co_await uploading;
            uploaded.append({core->absoluteUrl(result.url), image.name, result.sizeBytes});
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (self && !feedbackSessionReplaced(failure))
                Q_EMIT self->snack(kFeedbackUploadFailedText + presentError(failure));
            co_return std::nullopt;
        }
    }
    co_return uploaded;
}

QCoro::Task<void> FeedbackController::submit()
{
    if (!canSubmit())
        co_return;
    QPointer<FeedbackController> self(this);
    // Everything the submission needs goes with its frame: it finishes even when the page goes.
    const std::shared_ptr<CoreClient> core = ports_.core;
    const QString token = ports_.token;
    const QString content = content_.trimmed();
    QString contact = contact_.trimmed();
    if (contact.isEmpty())
        contact = ports_.email.value_or(QString()).trimmed();
    const QString platform = ports_.platform.value_or(QString());
    const QList<FeedbackPickedImage> images = images_;
    submitting_ = true;
    uploading_ = !images.isEmpty();
    uploadProgress_ = 0;
    uploadIndex_ = 0;
    Q_EMIT changed();

    auto uploadingAll = uploadImages(core, token, images, self);
    const std::optional<QList<FeedbackImageUpload>> uploaded = co_await uploadingAll;
    if (uploaded) {
        if (self) {
            self->uploading_ = false;
            Q_EMIT self->changed();
        }
        try {
            auto posting = core->submitFeedback(token, content,
                                                contact.isEmpty() ? std::nullopt : std::optional<QString>(contact),
                                                platform.isEmpty() ? std::nullopt : std::optional<QString>(platform),
                                                *uploaded);
            co_await posting;
            if (!self)
                co_return;
            // The flags are cleared before sent(), whose receiver closes the page; nothing here
            // touches the controller afterwards.
            self->submitting_ = false;
            self->uploading_ = false;
            Q_EMIT self->changed();
            Q_EMIT self->sent();
            co_return;
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (self && !feedbackSessionReplaced(failure))
                Q_EMIT self->snack(presentError(failure));
        }
    }
    if (!self)
        co_return;
    // After a failed upload or post the text and pictures stay, so the user can send again; that
    // uploads every picture anew.
    self->submitting_ = false;
    self->uploading_ = false;
    Q_EMIT self->changed();
}

} // namespace orvane

#include "moc_feedback_controller.cpp"
