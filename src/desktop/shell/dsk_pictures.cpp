/*
 * Serves avatar pictures to painters that cannot wait: a lookup answers at once with a cached
 * picture or with nothing, and in the second case starts a load. When the load ends well the
 * picture goes into the cache and a signal lets widgets repaint and look it up again. Replacing
 * the loader raises a generation number, which tells loads still running that their result no
 * longer counts.
 */
#include "desktop/shell/dsk_pictures.h"

#include <QWidget>

namespace orvane {
namespace {

// Avatars are drawn at most this large; a bigger download is kept scaled down.
constexpr int kDskPictureSide = 160;

} // namespace

DskPictures &DskPictures::instance()
{
    static DskPictures *pictures = new DskPictures; // lives as long as the process
    return *pictures;
}

void DskPictures::setLoader(WinPictureLoader loader)
{
    loader_ = std::move(loader);
    ++generation_;
    cache_.clear();
    loading_.clear();
    failed_.clear();
}

std::optional<QPixmap> DskPictures::picture(const QString &url)
{
    const QString address = url.trimmed();
    if (address.isEmpty())
        return std::nullopt;
    if (const QPixmap *found = cache_.object(address))
        return *found;
    if (loader_ && !loading_.contains(address) && !failed_.contains(address)) {
        // Marked before the load starts: a QCoro task runs at once up to its first suspension, so
        // a loader that answers immediately would otherwise clear the mark before it was set and
        // leave the address stuck as loading.
        loading_.insert(address);
        load(address, generation_);
    }
    return std::nullopt;
}

QCoro::Task<void> DskPictures::load(QString url, quint64 generation)
{
    auto fetch = loader_(url);
    const std::optional<QPixmap> got = co_await fetch;
    // A stale load must leave the sets alone, since the same address may by now be loading through
    // the new loader.
    if (generation != generation_)
        co_return;
    loading_.remove(url);
    if (!got || got->isNull()) {
        failed_.insert(url);
        co_return;
    }
    QPixmap kept = *got;
    // Expanding makes the shorter side 160, so a picture of 400 by 200 is kept as 320 by 160 and
    // still covers a square.
    if (kept.width() > kDskPictureSide || kept.height() > kDskPictureSide)
        kept = kept.scaled(kDskPictureSide, kDskPictureSide, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // Four bytes a pixel: 160 by 160 costs 102400, so about 327 such pictures fit the 32 MiB
    // cache. An evicted one is in neither set and is loaded again when next asked for.
    const qsizetype cost = qsizetype(kept.width()) * kept.height() * 4;
    cache_.insert(url, new QPixmap(kept), cost);
    Q_EMIT arrived(url);
}

void dskRepaintOnPictures(QWidget *widget)
{
    QObject::connect(&DskPictures::instance(), &DskPictures::arrived, widget, [widget] { widget->update(); });
}

} // namespace orvane

#include "moc_dsk_pictures.cpp"
