#pragma once

#include "core/records/auth_records.h"
#include "core/records/favourite_records.h"
#include "favorites/detail/favorite_forward_item.h"
#include "favorites/detail/favorite_picture_load.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class UrlOpener;

// What the detail page is opened with.
struct FavoriteDetailArgs
{
    std::shared_ptr<CoreClient> client;
    SessionInfo session;
    qint64 favoriteId = 0;
    FavoriteItem initialItem;
    // The browser; desktopUrlOpener() when none.
    std::shared_ptr<UrlOpener> opener;
    // How a picture favourite's picture is fetched.
    FavoritePictureOptions picture;
    // Where "转发" asks for a target; none leaves the forward button disabled.
    FavoriteTargetPick pickTarget;
    FavoriteForwardOptions forward;
};

// One favourite shown in full: it shows what the list had at once, refreshes it from the server
// and runs the page's actions. Answers that arrive after it is gone change nothing.
class FavoriteDetailState final : public QObject
{
    Q_OBJECT

public:
    enum class Picture { none, loading, ready, failed };

    explicit FavoriteDetailState(FavoriteDetailArgs args, QObject *parent = nullptr);
    ~FavoriteDetailState() override;

    const std::optional<FavoriteItem> &item() const { return item_; }
    bool loading() const { return loading_; }
    bool forwarding() const { return forwarding_; }
    const std::optional<QString> &error() const { return error_; }
    bool canForward() const { return item_ && !forwarding_ && bool(args_.pickTarget); }
    Picture picture() const { return picture_; }
    const QImage &pictureImage() const { return pictureImage_; }

    // Shows the initial item and loads the favourite.
    void start();
    QCoro::Task<void> reload();
    // Saves what the rename or tags sheet gave (an empty text included).
    QCoro::Task<void> saveTitle(QString title);
    QCoro::Task<void> saveTags(QString tags);
    // Deletes the favourite; true when the server did, so the page closes.
    QCoro::Task<bool> remove();
    // Opens the link in the browser: only http and https addresses are handed over.
    QCoro::Task<void> openLink();
    // Asks for a target over `context` and sends the favourite there.
    QCoro::Task<void> forward(QPointer<QWidget> context);

Q_SIGNALS:
    void changed();
    void snack(const QString &text);

private:
    QCoro::Task<void> update(std::optional<QString> tags, std::optional<QString> title);
    void show(const FavoriteItem &reply);
    QCoro::Task<void> loadPicture(QString url);

    FavoriteDetailArgs args_;
    std::optional<FavoriteItem> item_;
    bool loading_ = true;
    bool forwarding_ = false;
    std::optional<QString> error_;
    Picture picture_ = Picture::none;
    QString pictureUrl_;
    QImage pictureImage_;
};

} // namespace orvane
