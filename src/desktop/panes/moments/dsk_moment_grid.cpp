/*
 * Lays the images of a moment out as up to nine tiles and turns a clicked image into a page of the
 * board's viewer. One plan function computes the tile rectangles and total height from a count and
 * a width; heightForWidth and resizeEvent both ask it, so the height reported to a layout matches
 * where the tiles land. Slide ids carry the image's original index, which lets a click find its
 * page after blank addresses were dropped.
 */
#include "desktop/panes/moments/dsk_moment_grid.h"

#include "core/api/core_client.h"
#include "desktop/panes/moments/dsk_moment_image.h"
#include "desktop/shell/dsk_boards.h"

#include <QMouseEvent>

namespace orvane {

DskMomentGridPlan dskMomentGridPlan(int count, int width)
{
    DskMomentGridPlan plan;
    // A count above nine is laid out as nine; no images or no width leave the plan empty with
    // height 0.
    const int n = std::clamp(count, 0, 9);
    if (n == 0 || width <= 0)
        return plan;
    if (n == 1) {
        plan.columns = 1;
        plan.tiles = {QRect(0, 0, width, kDskMomentSingleHeight)};
        plan.height = kDskMomentSingleHeight;
        return plan;
    }
    plan.columns = n == 4 ? 2 : 3;
    plan.thumbnails = true;
    // Integer division drops the remainder: three columns in 360 give (360 - 8) / 3 = 117, so one
    // pixel stays free on the right. The lower bound of 1 keeps very narrow widths from giving
    // empty or negative tiles.
    const int side = std::max(1, (width - (plan.columns - 1) * kDskMomentGridGap) / plan.columns);
    for (int i = 0; i < n; ++i) {
        const int row = i / plan.columns, column = i % plan.columns;
        plan.tiles.append(QRect(column * (side + kDskMomentGridGap), row * (side + kDskMomentGridGap), side, side));
    }
    // Rounds up: five images in three columns give (5 + 2) / 3 = 2 rows, and with a side of 117 a
    // height of 2 * 117 + 4 = 238.
    const int rows = (n + plan.columns - 1) / plan.columns;
    plan.height = rows * side + (rows - 1) * kDskMomentGridGap;
    return plan;
}

QString dskMomentTileUrl(const MomentMediaItem &media, bool thumbnails)
{
    const QString thumb = media.thumbUrl.value_or(QString()).trimmed();
    return thumbnails && !thumb.isEmpty() ? thumb : media.url.trimmed();
}

QList<DskMomentSlide> dskMomentSlides(qint64 momentId, const QList<MomentMediaItem> &images,
                                      const std::function<QString(const QString &)> &absolute)
{
    QList<DskMomentSlide> slides;
    for (int i = 0; i < std::min<int>(images.size(), 9); ++i) {
        const QString url = images.at(i).url.trimmed();
        if (url.isEmpty())
            continue;
        // The id keeps i rather than the slide's position: with image 1 blank, images 0 and 2
        // become pages 0 and 1 but their ids still end in 0 and 2.
        slides.append({absolute ? absolute(url) : url,
                       QStringLiteral("moment-%1-%2").arg(QString::number(momentId), QString::number(i))});
    }
    return slides;
}

std::optional<int> dskMomentSlideStart(const QList<DskMomentSlide> &slides, qint64 momentId, int index)
{
    const QString id = QStringLiteral("moment-%1-%2").arg(QString::number(momentId), QString::number(index));
    // Position and image index differ once a blank was skipped, so the page is found by id: in the
    // case above, index 2 gives page 1.
    for (int i = 0; i < slides.size(); ++i) {
        if (slides.at(i).id == id)
            return i;
    }
    return std::nullopt;
}

void dskOpenMomentImages(const DskMomentsBoard &board, QWidget *from, int index, const QList<MomentMediaItem> &images,
                         qint64 momentId)
{
    const std::shared_ptr<CoreClient> client = board.client;
    const QList<DskMomentSlide> slides = dskMomentSlides(momentId, images, [client](const QString &url) {
        return client ? client->absoluteUrl(url) : url;
    });
    const std::optional<int> start = dskMomentSlideStart(slides, momentId, index);
    if (start && board.openImages)
        board.openImages(from, slides, *start);
}

DskMomentGrid::DskMomentGrid(const SkinPalette &palette, const std::shared_ptr<CoreClient> &client, qint64 momentId,
                             QList<MomentMediaItem> media, std::function<void(int index)> onOpen, QWidget *parent)
    : QWidget(parent), media_(std::move(media)), onOpen_(std::move(onOpen))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const int n = std::min<int>(media_.size(), 9);
    const bool thumbnails = n > 1;
    for (int i = 0; i < n; ++i) {
        auto *tile = new DskMomentImage(palette, 4, this);
        tile->setObjectName(QStringLiteral("dsk-moment-media-%1-%2").arg(QString::number(momentId), QString::number(i)));
        tile->setCursor(Qt::PointingHandCursor);
        // Mouse events go to the child tiles, so the grid learns of clicks through this filter.
        tile->installEventFilter(this);
        const QString url = dskMomentTileUrl(media_.at(i), thumbnails);
        tile->setSource(url.isEmpty() || !client ? url : client->absoluteUrl(url));
        tiles_.append(tile);
    }
}

int DskMomentGrid::heightForWidth(int width) const
{
    return dskMomentGridPlan(int(media_.size()), width).height;
}

QSize DskMomentGrid::sizeHint() const
{
    return QSize(360, heightForWidth(360));
}

void DskMomentGrid::resizeEvent(QResizeEvent *)
{
    const DskMomentGridPlan plan = dskMomentGridPlan(int(media_.size()), width());
    // Both bounds matter: at width 0 the plan holds no rectangles although the tiles exist.
    for (int i = 0; i < tiles_.size() && i < plan.tiles.size(); ++i)
        tiles_.at(i)->setGeometry(plan.tiles.at(i));
}

bool DskMomentGrid::eventFilter(QObject *watched, QEvent *event)
{
    // A press on a tile stays with the tile, so the card under it does not open too.
    if (event->type() == QEvent::MouseButtonPress)
        return true;
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The cast pointer is just compared with the stored ones; an unknown object gives -1 and
        // falls through to the base class.
        const qsizetype index = tiles_.indexOf(static_cast<DskMomentImage *>(watched));
        if (index >= 0 && onOpen_) {
            onOpen_(int(index));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvane
