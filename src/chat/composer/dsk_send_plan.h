#pragma once

#include "chat/composer/win_composer_draft.h"

#include <QList>
#include <QStringList>

namespace orvane {

// Desktop draft limits.
inline constexpr qint64 kDskPastedImageMaxBytes = 10'485'760;
inline constexpr qint64 kDskFileMaxBytes = 104'857'600;
inline constexpr int kDskDraftMaxImages = 9;
inline constexpr int kDskDraftMaxAttachments = 20;

// An image candidate; `sourcePath` is empty when `bytes` is the whole image.
struct DskImageSend
{
    QString name;
    QByteArray bytes;
    QString sourcePath;
    qint64 byteSize = 0; // 0 or less: unknown

    bool operator==(const DskImageSend &) const = default;
};

struct DskFileSend
{
    QString name;
    QString path;
    qint64 byteSize = 0;

    bool operator==(const DskFileSend &) const = default;
};

// What a list of dropped paths turned into, each list in the order of the paths.
struct DskSendPlan
{
    QList<DskImageSend> images;
    QList<DskFileSend> files;
};

// A merged draft with the notices for the user, each once, in order of first occurrence.
struct DskDraftUpdate
{
    QList<WinComposerImage> images;
    QList<WinComposerFile> files;
    QStringList notices;
};

// Appends the readable images until the draft holds 9; images that are no image are skipped.
QList<WinComposerImage> mergeComposerImages(const QList<WinComposerImage> &existing,
                                            const QList<WinComposerImage> &incoming);

// Tells dropped paths apart into image sends (image extension and image bytes) and file
// sends; missing and empty files are left out. Reads a few bytes of each path, one by one.
DskSendPlan dskPlanSend(const QList<DskImageSend> &images, const QStringList &paths);

// Merges candidates into the current draft under the size limits and caps; refusals become
// notices and never stop the other candidates. The current draft is not changed.
DskDraftUpdate mergeDskDraft(const QList<WinComposerFile> &files, const QList<WinComposerImage> &images,
                             const QList<DskFileSend> &newFiles, const QList<DskImageSend> &newImages);

} // namespace orvane
