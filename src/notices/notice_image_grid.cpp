/*
 * Shows a notice's pictures as square tiles in three columns. The free functions work out absolute
 * addresses, tile positions and the request for a tap; the widget's constructor creates a tile for
 * each address and starts its fetch, and later resizes only move the tiles. A tile's index is the
 * common key: it picks the address, the place in the grid and the tag in the request handed to the
 * host. Fetches are coroutines that may finish after their tile is gone.
 */
#include "notices/notice_image_grid.h"

#include "core/base/brand.h"
#include "ui/theme/ovix_theme.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>

namespace orvane {

QString noticeAbsoluteUrlOn(const QString &url, const QString &apiBase)
{
    const QString address = url.trimmed();
    if (address.startsWith(QStringLiteral("https://")) || address.startsWith(QStringLiteral("http://")))
        return address;
    QString base = apiBase;
    // Keeps a single slash at the joint: base "host/" gives "host/a.png" for both "a.png" and
    // "/a.png".
    if (base.endsWith(u'/'))
        base.chop(1);
    if (base.isEmpty())
        return address.startsWith(u'/') ? address : QStringLiteral("/") + address;
    return address.startsWith(u'/') ? base + address : base + QStringLiteral("/") + address;
}

QString noticeAbsoluteUrl(const QString &url)
{
    return noticeAbsoluteUrlOn(url, BrandEndpoints::current().apiBase);
}

QStringList noticeGridAddresses(const QStringList &images, const QString &apiBase)
{
    QStringList addresses;
    for (const QString &image : images) {
        if (addresses.size() == kNoticeMaxImages)
            break;
        // Blank entries take no slot: of "a", " " and "b" two addresses remain, and tile 1 shows
        // "b".
        if (!image.trimmed().isEmpty())
            addresses.append(noticeAbsoluteUrlOn(image, apiBase));
    }
    return addresses;
}

QRect noticeImageTileRect(int index, int width)
{
    // At width 320 the side is (320 - 12) / 3 = 102, so tile 4 sits at x 108, y 108, and the 2 px
    // left over stay free on the right. A width smaller than the two gaps gives side 0, not a
    // negative one.
    const int side = std::max(0, (width - 2 * kNoticeImageGap) / 3);
    return {(index % 3) * (side + kNoticeImageGap), (index / 3) * (side + kNoticeImageGap), side, side};
}

NoticeImageOpenRequest noticeImageOpenRequest(const QStringList &addresses, int index)
{
    NoticeImageOpenRequest request;
    request.url = addresses.value(index);
    request.tag = QStringLiteral("notice-") + QString::number(index);
    request.index = index;
    if (addresses.size() >= 2) {
        // Slide tags are built like request.tag, so the slide at request.index carries the
        // request's own tag.
        for (int at = 0; at < addresses.size(); ++at)
            request.slides.append({addresses[at], QStringLiteral("notice-") + QString::number(at)});
    }
    return request;
}

// One square tile: the picture cropped to fill, or a plain tile while it loads or when it
// failed.
class NoticeImageTile : public QAbstractButton
{
public:
    NoticeImageTile(int index, const QColor &plain, QWidget *parent) : QAbstractButton(parent), plain_(plain)
    {
        setObjectName(QStringLiteral("noticeImage-") + QString::number(index));
        setAccessibleName(QStringLiteral("公告图片 ") + QString::number(index + 1));
        setCursor(Qt::PointingHandCursor);
    }

    void setPicture(QImage picture)
    {
        picture_ = std::move(picture);
        update();
    }
    bool hasPicture() const { return !picture_.isNull(); }

    // Static, with its parameters by value, so that they live in the coroutine's frame. The
    // QPointer turns null if the tile is deleted while the fetch is pending; a member coroutine
    // would be left with a dangling this.
    static QCoro::Task<void> load(QPointer<NoticeImageTile> tile, NoticeImageLoad fetch, QString url)
    {
        QImage picture;
        try {
            picture = co_await fetch(url);
        } catch (const std::exception &) {
            co_return; // the plain tile stays
        }
        if (tile)
            tile->setPicture(std::move(picture));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 4, 4);
        painter.setClipPath(clip);
        painter.fillRect(rect(), plain_);
        if (picture_.isNull())
            return;
        // Cropped to fill: scale the shorter side to the tile, centre the rest.
        const QSizeF source = picture_.size();
        // A 200 x 100 picture in a 100 x 100 tile gives max(0.5, 1) = 1, so the middle 100 x 100
        // is drawn, starting at x = 50.
        const double scale = std::max(width() / source.width(), height() / source.height());
        const QSizeF shown(width() / scale, height() / scale);
        const QRectF from((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2,
                          shown.width(), shown.height());
        painter.drawImage(QRectF(rect()), picture_, from);
    }

private:
    QColor plain_;
    QImage picture_;
};

NoticeImageGrid::NoticeImageGrid(const QStringList &images, const OvixTheme &theme, NoticeImageLoad load,
                                 NoticeImageOpen open, QWidget *parent, QString apiBase)
    : QWidget(parent), open_(std::move(open))
{
    setObjectName(QStringLiteral("noticeImageGrid"));
    // A null base means none was given and takes the brand's; an empty but non-null one is used as
    // it is.
    addresses_ = noticeGridAddresses(images, apiBase.isNull() ? BrandEndpoints::current().apiBase : apiBase);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (int index = 0; index < addresses_.size(); ++index) {
        auto *tile = new NoticeImageTile(index, theme.colours().neutralFill, this);
        tiles_.append(tile);
        connect(tile, &QAbstractButton::clicked, this, [this, index] {
            if (open_)
                open_(noticeImageOpenRequest(addresses_, index));
        });
        // The task is not kept, which is why load() catches a failed fetch itself. Without a
        // loader the tiles stay plain.
        if (load)
            NoticeImageTile::load(QPointer<NoticeImageTile>(tile), load, addresses_[index]);
    }
    place();
}

int NoticeImageGrid::heightForWidth(int width) const
{
    if (addresses_.isEmpty())
        return 0;
    // QRect::bottom() is the last row inside the tile, hence the + 1: four tiles at width 320 end
    // at 108 + 102 = 210.
    return noticeImageTileRect(int(addresses_.size()) - 1, width).bottom() + 1;
}

QSize NoticeImageGrid::sizeHint() const
{
    return {320, heightForWidth(320)};
}

void NoticeImageGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void NoticeImageGrid::place()
{
    for (int index = 0; index < tiles_.size(); ++index)
        tiles_[index]->setGeometry(noticeImageTileRect(index, width()));
}

} // namespace orvane

#include "moc_notice_image_grid.cpp"
