#pragma once

#include "desktop/shell/dsk_boards.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

// One uploaded image of the draft; the compressed bytes also draw its thumbnail.
struct DskMomentDraftMedia
{
    QString url;
    std::optional<QString> thumbUrl;
    QByteArray bytes;
};

// An image made ready for upload.
struct DskMomentPrepared
{
    QByteArray bytes;
    QString fileName;
};

// Shrinks a large photo before upload (longest side, JPEG re-encoding); GIFs and small images
// pass unchanged. None when the bytes are not an image.
std::optional<DskMomentPrepared> dskMomentCompress(const QByteArray &bytes, const QString &name);

// The state of the compose screen: text, up to nine uploaded images, the visibility and the
// post. Uploads run one at a time in the order picked; while one runs, or while posting, the
// screen is locked.
class DskMomentComposeState final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTextLimit = 2000;
    static inline const QString kTooMany = QStringLiteral("最多 9 张图片");
    static inline const QString kNothing = QStringLiteral("请填写文字或选择图片");
    static inline const QString kTooLong = QStringLiteral("文字最多 2000 字");
    static inline const QString kPickFailed = QStringLiteral("没有选到图片");
    static inline const QString kReadFailed = QStringLiteral("没有读到图片");
    static inline const QString kCompressFailed = QStringLiteral("图片处理失败，请重试");
    static inline const QString kUploadFailed = QStringLiteral("上传失败，请重试");
    static inline const QString kPostFailed = QStringLiteral("没有发布");

    DskMomentComposeState(DskMomentsBoard board, std::function<void()> published, QObject *parent = nullptr);

    QCoro::Task<void> pick();
    void remove(int position);
    void setVisibility(const QString &visibility);
    QCoro::Task<void> submit(QString text);

    const QList<DskMomentDraftMedia> &drafts() const { return drafts_; }
    const QString &visibility() const { return visibility_; }
    bool posting() const { return posting_; }
    bool uploading() const { return uploading_; }
    bool locked() const { return posting_ || uploading_; }
    double progress() const { return progress_; }
    const std::optional<QString> &errorText() const { return errorText_; }
    // "上传中…", "发布中…" or "发布".
    QString submitLabel() const;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<bool> uploadOne(PickedLocalFile file);
    // Moves the progress bar while this state lives.
    std::function<void(double)> progressReport();
    void fail(const QString &text);

    DskMomentsBoard board_;
    std::function<void()> published_;
    QList<DskMomentDraftMedia> drafts_;
    QString visibility_ = QStringLiteral("public");
    bool posting_ = false;
    bool uploading_ = false;
    double progress_ = 0;
    std::optional<QString> errorText_;
};

} // namespace orvane
