#pragma once

#include "chat/media/chat_image_loader.h"
#include "media/pictures/chat_image_display.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace orvane {

// "<brand id>-chat-<id made safe, at most 32 characters>.jpg".
QString chatImageAlbumFileName(const QString &brandId, const QString &id);

// What the preview's open button may open: an http(s) address, or the cached local file
// of the image. Anything else (file:, javascript:, custom schemes) is refused.
std::optional<QUrl> chatImagePreviewOpenTarget(const QString &url, const std::optional<QString> &resolvedPath);

// The state and rules of the image preview page, apart from its widgets: the gallery, the
// current slide, its full-size load, stepping by keys, buttons and drags.
class ChatImagePreviewController : public QObject
{
    Q_OBJECT
public:
    ChatImagePreviewController(ChatImageFetcher &fetcher, QString url, QString id, std::optional<QString> localPath,
                               QList<media::ChatImageSlide> slides, int initialIndex, QObject *parent = nullptr);

    bool hasGallery() const { return gallery_.size() >= 2; }
    int count() const { return hasGallery() ? int(gallery_.size()) : 1; }
    int index() const;
    media::ChatImageSlide slide() const;
    bool hasPrevious() const;
    bool hasNext() const;
    // "3/5"; empty without a gallery.
    QString indexLabel() const;

    std::optional<QString> resolvedPath() const { return resolvedPath_; }
    bool loading() const { return loading_; }
    bool failed() const { return failed_; }
    std::optional<double> progress() const { return progress_; }
    int pictureRetry() const { return pictureRetry_; }
    double dragOffset() const { return dragOffset_; }
    // The picture's identity: its path (or address) and the picture retry count.
    QString pictureIdentity() const;

    void load();
    void step(int delta);
    // Left and Right Arrow (pressed or repeated) step; true when the key was consumed.
    bool onKey(int key);
    void retryPicture();

    // Zoom beyond this turns drags into panning.
    void setZoom(double scale) { zoom_ = scale; }
    double zoom() const { return zoom_; }
    void setWindowWidth(double width) { windowWidth_ = width; }
    // Handed the cached full files of the neighbours, so the page decodes them before a step.
    void setWarmer(std::function<void(const QString &path)> warm) { warm_ = std::move(warm); }
    void dragStart();
    void dragUpdate(double dx);
    void dragEnd(std::optional<double> velocity);
    void dragCancel();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> run(int generation);
    // Hands the cached full files of the two neighbours to the warmer, so stepping shows them
    // at once; never downloads.
    QCoro::Task<void> precacheNeighbors(int generation);

    ChatImageFetcher &fetcher_;
    QList<media::ChatImageSlide> gallery_;
    media::ChatImageSlide single_;
    int index_ = 0;
    std::optional<QString> resolvedPath_;
    bool loading_ = false;
    bool failed_ = false;
    std::optional<double> progress_;
    int generation_ = 0;
    int pictureRetry_ = 0;
    double zoom_ = 1;
    double windowWidth_ = 1000;
    double dragOffset_ = 0;
    bool dragConsumed_ = false;
    std::function<void(const QString &)> warm_;
};

} // namespace orvane
