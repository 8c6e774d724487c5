/*
 * Sorts dropped paths into image and file candidates and merges candidates into a draft under size
 * limits and count caps. dskPlanSend reads the disk and keeps only the first 16 bytes of an image
 * next to its path; mergeDskDraft works on the values it is given. Images are merged before files,
 * so they claim the shared attachment slots first.
 */
#include "chat/composer/dsk_send_plan.h"

#include "chat/composer/composer_image_bytes.h"
#include "chat/composer/dsk_local_read_io.h"

namespace orvane {

namespace {

const QString kImageTooLarge = QStringLiteral("图片过大，已跳过");
const QString kFileTooLarge = QStringLiteral("文件过大（>100MB）");
const QString kImageCap = QStringLiteral("最多添加 9 张图片");
const QString kAttachmentCap = QStringLiteral("最多添加 20 个附件");

void noteOnce(QStringList &notices, const QString &notice)
{
    if (!notices.contains(notice))
        notices.append(notice);
}

} // namespace

QList<WinComposerImage> mergeComposerImages(const QList<WinComposerImage> &existing,
                                            const QList<WinComposerImage> &incoming)
{
    QList<WinComposerImage> merged = existing;
    for (const WinComposerImage &image : incoming) {
        if (image.bytes.isEmpty() || !composerBytesLookLikeImage(image.bytes))
            continue;
        // A draft already at the cap or above comes back as it is; existing images are not cut.
        if (merged.size() >= kDskDraftMaxImages)
            break;
        merged.append(image);
    }
    return merged;
}

DskSendPlan dskPlanSend(const QList<DskImageSend> &images, const QStringList &paths)
{
    DskSendPlan plan{images, {}};
    for (const QString &raw : paths) {
        const QString path = raw.trimmed();
        if (path.isEmpty())
            continue;
        const QString name = dskBaseName(path);
        QByteArray head;
        bool image = false;
        // The extension is tested first, so a file with another extension is not opened for its
        // head. An image extension over other content leaves `image` false and the path becomes a
        // file send.
        if (isComposerImageExtension(composerPathExtension(path))) {
            head = dskReadLocal(path, 16);
            image = composerBytesLookLikeImage(head);
        }
        // A missing path and an empty file both have length 0 and are dropped here.
        const qint64 size = dskLocalLength(path);
        if (size < 1)
            continue;
        if (image)
            plan.images.append({name, head, path, size});
        else
            plan.files.append({name, path, size});
    }
    return plan;
}

DskDraftUpdate mergeDskDraft(const QList<WinComposerFile> &files, const QList<WinComposerImage> &images,
                             const QList<DskFileSend> &newFiles, const QList<DskImageSend> &newImages)
{
    QStringList notices;
    QList<WinComposerImage> accepted;
    for (const DskImageSend &candidate : newImages) {
        const QString path = candidate.sourcePath.trimmed();
        // An unknown size falls back to the bytes at hand: byteSize 0 with 2048 bytes counts as
        // 2048.
        const qint64 size = candidate.byteSize >= 1 ? candidate.byteSize : candidate.bytes.size();
        // The limit depends on the path: 12,000,000 bytes are refused without one but pass with
        // one, where the 104,857,600 limit applies.
        if (path.isEmpty() && size > kDskPastedImageMaxBytes) {
            noteOnce(notices, kImageTooLarge);
            continue;
        }
        if (!path.isEmpty() && size > kDskFileMaxBytes) {
            noteOnce(notices, kFileTooLarge);
            continue;
        }
        if (candidate.bytes.isEmpty() || !composerBytesLookLikeImage(candidate.bytes))
            continue;
        accepted.append({winComposerImageId(size, path, candidate.name), candidate.bytes, candidate.name, path, size});
    }

    qsizetype imageCount = images.size();
    qsizetype attachmentCount = images.size() + files.size();
    QList<WinComposerImage> taken;
    for (const WinComposerImage &image : accepted) {
        // With 8 images in the draft and 2 accepted, the first makes 9 and the second meets the
        // cap. Stopping is enough, since later images would meet it too.
        if (imageCount >= kDskDraftMaxImages) {
            noteOnce(notices, kImageCap);
            break;
        }
        if (attachmentCount >= kDskDraftMaxAttachments) {
            noteOnce(notices, kAttachmentCap);
            break;
        }
        taken.append(image);
        ++imageCount;
        ++attachmentCount;
    }
    // Everything in `taken` has passed the same checks, so all of it is appended.
    const QList<WinComposerImage> mergedImages = mergeComposerImages(images, taken);

    QList<WinComposerFile> mergedFiles = files;
    // Files get the slots the images left: 5 images and 14 files leave room for one more.
    qsizetype count = mergedImages.size() + files.size();
    for (const DskFileSend &candidate : newFiles) {
        const QString path = candidate.path.trimmed();
        if (path.isEmpty() || candidate.byteSize <= 0)
            continue;
        if (candidate.byteSize > kDskFileMaxBytes) {
            noteOnce(notices, kFileTooLarge);
            continue;
        }
        // Goes on instead of stopping, so a later oversized file still adds its own notice.
        if (count >= kDskDraftMaxAttachments) {
            noteOnce(notices, kAttachmentCap);
            continue;
        }
        mergedFiles.append(
            {winComposerFileId(candidate.byteSize, path, candidate.name), candidate.name, path, candidate.byteSize});
        ++count;
    }
    return {mergedImages, mergedFiles, notices};
}

} // namespace orvane
