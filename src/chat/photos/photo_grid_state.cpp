/*
 * Runs the photo library's asynchronous calls and turns their answers into plain state and
 * signals. boot settles the permission and starts the first page; onScroll asks for later ones
 * through loadPage, which starts a thumbnail request for each photo it adds. pageLoading_ and
 * inFlight_ keep a request from being made twice at once. Picks are a list of ids whose order
 * gives the badge numbers.
 */
#include "chat/photos/photo_grid_state.h"

#include <QPointer>

namespace orvane {

PhotoGridState::PhotoGridState(std::shared_ptr<PhotoLibrary> library, PhotoGridOptions options, QObject *parent)
    : QObject(parent), library_(std::move(library)), options_(std::move(options))
{
}

QCoro::Task<void> PhotoGridState::boot()
{
    // The pointer turns null when the state is destroyed, so after a wait it is checked before
    // members are touched.
    QPointer<PhotoGridState> self(this);
    // The library goes with the frame: the state may go while it answers.
    const std::shared_ptr<PhotoLibrary> library = library_;
    try {
        auto checking = library->checkPermission();
        PhotoPermission permission = co_await checking;
        if (!self)
            co_return;
        if (permission != PhotoPermission::Granted) {
            auto requesting = library->requestPermission();
            permission = co_await requesting;
        }
        if (!self)
            co_return;
        // loading_ stays true when the permission is granted; loadPage clears it with the first
        // answer.
        self->permission_ = permission;
        Q_EMIT self->changed();
        if (permission == PhotoPermission::Granted) {
            auto loading = self->loadPage();
            co_await loading;
            co_return;
        }
        self->loading_ = false;
        Q_EMIT self->changed();
    } catch (...) {
        if (!self)
            co_return;
        self->loading_ = false;
        self->error_ = kOpenFailedText;
        Q_EMIT self->changed();
    }
}

QCoro::Task<void> PhotoGridState::loadPage()
{
    if (pageLoading_ || !more_)
        co_return;
    QPointer<PhotoGridState> self(this);
    const std::shared_ptr<PhotoLibrary> library = library_;
    // Set before the signal, so a listener that calls onScroll in response is turned away and
    // cannot request the same page again.
    pageLoading_ = true;
    error_.reset();
    Q_EMIT changed();
    QList<PhotoAsset> page;
    try {
        // The number of photos held tells where to go on: with 48 loaded, 48 is passed.
        auto listing = library->listRecent(int(photos_.size()));
        page = co_await listing;
    } catch (...) {
        if (!self)
            co_return;
        // more_ and the photos stay as they were, so a later scroll can try the same page again.
        self->loading_ = false;
        self->pageLoading_ = false;
        self->error_ = kLoadFailedText;
        Q_EMIT self->changed();
        co_return;
    }
    if (!self)
        co_return;
    self->photos_.append(page);
    // A full page may have one after it; a short one is the end.
    self->more_ = page.size() >= kPhotoPageSize;
    self->loading_ = false;
    self->pageLoading_ = false;
    Q_EMIT self->changed();
    // The requests are started without waiting for one another, and each reports its own arrival.
    for (const PhotoAsset &photo : page)
        self->ensureThumb(photo.id);
}

void PhotoGridState::onScroll(double offset, double maxExtent)
{
    if (!more_ || pageLoading_ || permission_ != PhotoPermission::Granted)
        return;
    // With an extent of 1000 the next page is asked for from offset 760 on.
    if (offset >= maxExtent - kScrollSlack)
        loadPage();
}

// The id is taken by value because the coroutine still needs it after the wait, when a caller's
// string may be gone.
QCoro::Task<void> PhotoGridState::ensureThumb(QString id)
{
    if (thumbnails_.contains(id) || inFlight_.contains(id))
        co_return;
    QPointer<PhotoGridState> self(this);
    const std::shared_ptr<PhotoLibrary> library = library_;
    inFlight_.insert(id);
    std::optional<QByteArray> bytes;
    try {
        auto loading = library->loadThumbnail(id);
        bytes = co_await loading;
    } catch (...) {
        // The cell stays empty.
    }
    if (!self)
        co_return;
    // Reached after a failure too, as the catch above swallows it; otherwise the id would count as
    // in flight for good.
    self->inFlight_.remove(id);
    if (bytes && !bytes->isEmpty()) {
        self->thumbnails_.insert(id, new QByteArray(*bytes), bytes->size());
        Q_EMIT self->thumbnailArrived(id);
    } else {
        // Remembers failed and empty answers alike. Without this, wantThumb would fetch again on
        // each repaint of the cell.
        self->withoutThumb_.insert(id);
    }
}

void PhotoGridState::wantThumb(const QString &id)
{
    if (withoutThumb_.contains(id))
        return;
    ensureThumb(id);
}

void PhotoGridState::pick(int index)
{
    if (index < 0 || index >= photos_.size())
        return;
    const QString id = photos_.at(index).id;
    if (!options_.multiple) {
        Q_EMIT finished(QStringList{id});
        return;
    }
    // Tested before the limit, so a pick can be taken back when the maximum is reached. Later
    // picks move up: of A, B, C, dropping A leaves B as 1 and C as 2.
    if (selected_.removeOne(id)) {
        Q_EMIT changed();
        return;
    }
    if (selected_.size() >= options_.maximum) {
        Q_EMIT snack(tooManyText(options_.maximum));
        return;
    }
    selected_.append(id);
    Q_EMIT changed();
}

void PhotoGridState::sendSelected()
{
    if (selected_.isEmpty())
        return;
    Q_EMIT finished(QStringList(selected_));
}

QCoro::Task<void> PhotoGridState::openSettings()
{
    const std::shared_ptr<PhotoLibrary> library = library_;
    try {
        auto opening = library->openAppSettings();
        co_await opening;
    } catch (...) {
        // A platform without a settings page for the program: the view stays as it is.
    }
}

std::optional<QByteArray> PhotoGridState::thumbnail(const QString &id) const
{
    // The lookup also marks the entry as recently used, so thumbnails being painted are the last
    // to be let go.
    if (const QByteArray *kept = thumbnails_.object(id))
        return *kept;
    return std::nullopt;
}

// indexOf gives -1 for an id that is not picked, which becomes 0.
int PhotoGridState::badgeOf(const QString &id) const { return int(selected_.indexOf(id)) + 1; }

QString PhotoGridState::sendLabel() const
{
    return options_.label + QLatin1Char('(') + QString::number(selected_.size()) + QLatin1Char(')');
}

QString PhotoGridState::tooManyText(int maximum)
{
    return QStringLiteral("最多选择 ") + QString::number(maximum) + QStringLiteral(" 张");
}

} // namespace orvane

#include "moc_photo_grid_state.cpp"
