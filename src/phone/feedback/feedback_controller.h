#pragma once

#include "core/records/feedback_records.h"
#include "media/files/picked_local_file.h"
#include "media/pictures/feedback_image.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class PhotoLibrary;

// One picture waiting to be sent. The serial tells pictures apart while the list changes
// (a thumbnail decoded once stays with its picture).
struct FeedbackPickedImage
{
    qint64 serial = 0;
    QString name;
    QByteArray bytes;
    std::optional<QString> mime;
};

// What the feedback page works with.
struct FeedbackPorts
{
    std::shared_ptr<CoreClient> core;
    QString token;
    std::optional<QString> email; // the account's, sent when no contact is given
    std::shared_ptr<PhotoLibrary> photos;
    // Opens the photo picker for up to `free` photos: the picked ids in pick order, empty when
    // the user left it without picking.
    std::function<QCoro::Task<QStringList>(int free)> pickPhotos;
    // Brings a picture above 10 MiB down; media::compressFeedbackImage unless set.
    std::function<QCoro::Task<media::FeedbackImageFile>(QByteArray bytes, QString name)> compress;
    // The platform tag sent along; the build's own unless set.
    std::optional<QString> platform;
};

// The feedback form: text, contact and up to nine pictures; uploads the pictures one by one,
// then posts the feedback. A submission that is under way finishes even when the page goes.
class FeedbackController : public QObject
{
    Q_OBJECT
public:
    explicit FeedbackController(FeedbackPorts ports, QObject *parent = nullptr);

    const QString &content() const { return content_; }
    const QString &contact() const { return contact_; }
    void setContent(const QString &text);
    void setContact(const QString &text);

    const QList<FeedbackPickedImage> &images() const { return images_; }
    bool submitting() const { return submitting_; }
    bool uploading() const { return uploading_; }
    double uploadProgress() const { return uploadProgress_; }
    int uploadIndex() const { return uploadIndex_; }
    bool picking() const { return picking_; }

    int contentLength() const;
    bool contentOverLimit() const;
    bool canSubmit() const;
    // "已选 3/9 · 最多 9 张，单张 ≤10MiB"
    QString imageLimitLine() const;
    // "正在上传图片 2/3"
    QString uploadLabel() const;

    // Picks photos from the library and takes them in.
    QCoro::Task<void> pickImages();
    // Takes files in, adding at most `freePlaces`; one snack bar tells the most important
    // reason any file was left out.
    QCoro::Task<void> ingest(QList<PickedLocalFile> files, int freePlaces);
    void removeImage(int index);
    QCoro::Task<void> submit();

Q_SIGNALS:
    void changed();
    void snack(const QString &text);
    // The feedback was received: the page closes and thanks the user.
    void sent();

private:
    static QCoro::Task<std::optional<QList<FeedbackImageUpload>>> uploadImages(std::shared_ptr<CoreClient> core,
                                                                                QString token,
                                                                                QList<FeedbackPickedImage> images,
                                                                                QPointer<FeedbackController> self);
    void setUploadStep(int index, double progress);

    FeedbackPorts ports_;
    QString content_;
    QString contact_;
    QList<FeedbackPickedImage> images_;
    qint64 nextSerial_ = 1;
    bool submitting_ = false;
    bool uploading_ = false;
    bool picking_ = false;
    double uploadProgress_ = 0;
    int uploadIndex_ = 0;
};

// True when the failure is the server's word that another sign-in replaced this session: the
// application shell handles that, pages stay quiet.
bool feedbackSessionReplaced(const std::exception_ptr &failure);

} // namespace orvane
