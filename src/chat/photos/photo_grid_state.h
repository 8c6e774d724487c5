#pragma once

#include "chat/photos/photo_grid_options.h"
#include "media/pictures_folder/photo_library.h"

#include <QByteArray>
#include <QCache>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace orvane {

// The photo grid's state: the library's recent photos read a page at a time, their thumbnails,
// and the picks. No widgets; PhotoGridPage renders it. Every answer that arrives after the
// state has gone is dropped.
class PhotoGridState final : public QObject
{
    Q_OBJECT
public:
    // The next page loads when the grid is scrolled to within this many pixels of its end.
    static constexpr int kScrollSlack = 240;
    static inline const QString kOpenFailedText = QStringLiteral("无法打开相册");
    static inline const QString kLoadFailedText = QStringLiteral("加载照片失败");
    // The thumbnails' bytes kept at once: a long scroll lets the oldest go, and a cell that
    // comes back into view fetches its thumbnail again.
    static constexpr qsizetype kThumbnailBudget = 24 * 1024 * 1024;

    PhotoGridState(std::shared_ptr<PhotoLibrary> library, PhotoGridOptions options, QObject *parent = nullptr);

    // Asks for the permission (requesting it when not granted) and loads the first page.
    QCoro::Task<void> boot();
    // The next 24 photos, when no page request runs and more may exist.
    QCoro::Task<void> loadPage();
    // The grid moved: `offset` of at most `maxExtent` pixels.
    void onScroll(double offset, double maxExtent);
    // The 256 pixel thumbnail of one photo, once.
    QCoro::Task<void> ensureThumb(QString id);
    // A cell on screen needs this thumbnail: fetched again when it was let go; a photo that
    // gave none is not asked again.
    void wantThumb(const QString &id);
    void setThumbnailBudget(qsizetype bytes) { thumbnails_.setMaxCost(bytes); }
    // A tap on the photo at `index`: single selection finishes with it; multiple selection
    // toggles it, refusing one more than the maximum with a snack.
    void pick(int index);
    // Finishes with the picks in pick order; nothing without one.
    void sendSelected();
    QCoro::Task<void> openSettings();

    const PhotoGridOptions &options() const { return options_; }
    PhotoPermission permission() const { return permission_; }
    bool loading() const { return loading_; }
    bool pageLoading() const { return pageLoading_; }
    bool more() const { return more_; }
    const QList<PhotoAsset> &photos() const { return photos_; }
    const QStringList &selected() const { return selected_; }
    const std::optional<QString> &error() const { return error_; }
    // The thumbnail's bytes; none until it arrived.
    std::optional<QByteArray> thumbnail(const QString &id) const;
    bool thumbnailInFlight(const QString &id) const { return inFlight_.contains(id); }
    // The 1-based pick number of a photo; 0 when it is not picked.
    int badgeOf(const QString &id) const;
    // The floating button's text: the label and the number picked, "发送(2)".
    QString sendLabel() const;
    static QString tooManyText(int maximum);

Q_SIGNALS:
    // Anything but a single thumbnail changed.
    void changed();
    void thumbnailArrived(const QString &id);
    void snack(const QString &text);
    // The page closes with these photo ids.
    void finished(const QStringList &ids);

private:
    std::shared_ptr<PhotoLibrary> library_;
    PhotoGridOptions options_;
    PhotoPermission permission_ = PhotoPermission::Undetermined;
    bool loading_ = true;
    bool pageLoading_ = false;
    bool more_ = true;
    QList<PhotoAsset> photos_;
    QStringList selected_;
    QCache<QString, QByteArray> thumbnails_{kThumbnailBudget};
    QSet<QString> inFlight_;
    QSet<QString> withoutThumb_;
    std::optional<QString> error_;
};

} // namespace orvane
