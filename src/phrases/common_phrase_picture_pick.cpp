/*
 * Lets the user choose one picture file and returns its bytes with the bare file name. The chosen
 * path goes through a bounded read, then the size limit, then a header check, so an oversized file
 * is reported as such before its content is judged.
 */
#include "phrases/common_phrase_picture_pick.h"

#include "media/bounded_file_read.h"
#include "media/files/file_dialog_port.h"
#include "media/media_limits.h"
#include "media/pictures/bounded_picture.h"
#include "phrases/common_phrase.h"

#include <QFileInfo>
#include <memory>

namespace orvane {

QString commonPhrasePictureFilter()
{
    return QStringLiteral("图片 (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.heic *.heif)");
}

QCoro::Task<std::optional<PickedPhrasePicture>> pickCommonPhrasePicture(std::shared_ptr<FileDialogPort> dialogs,
                                                                        std::function<void(QString)> notice)
{
    if (!dialogs)
        co_return std::nullopt;
    FileDialogRequest request;
    request.title = QStringLiteral("选择图片");
    request.filter = commonPhrasePictureFilter();
    request.allowMultiple = false;
    const QStringList paths = co_await dialogs->open(request);
    if (paths.isEmpty() || paths.first().isEmpty())
        co_return std::nullopt;
    const QString path = paths.first();
    const media::BoundedFileRead read = co_await media::readFileBounded(path, media::kOriginalImageMaxBytes);
    // An oversized file gets past this test even when the read kept no bytes, so the limit check
    // below can tell the user instead of ending silently.
    if (!read.over && read.bytes.isEmpty())
        co_return std::nullopt;
    if (const std::optional<media::MediaLimitHit> hit = media::checkMediaLimit(QStringLiteral("image"), read.size, true)) {
        if (notice)
            notice(hit->message());
        co_return std::nullopt;
    }
    // Throws rather than returning none, so a caller can tell an unusable file from a cancelled
    // dialog.
    if (!media::pictureHeaderWithinBounds(read.bytes))
        throw CommonPhraseException(kCommonPhraseInvalidImage);
    co_return PickedPhrasePicture{read.bytes, QFileInfo(path).fileName()};
}

} // namespace orvane
