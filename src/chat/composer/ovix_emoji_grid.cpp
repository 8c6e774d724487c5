/*
 * Paints one page of emoji or stickers and turns clicks into cell indexes. Height, painting and
 * hit testing all derive their geometry from a width and the item count, so they agree without a
 * stored layout. Sticker pictures arrive one by one through loadPicture, which puts them in
 * loaded_ and asks for a repaint. The palette is held by reference and must outlive the widget.
 */
#include "chat/composer/ovix_emoji_grid.h"

#include "ui/theme/app_colors.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace orvane {

namespace {

QFont emojiCellFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Noto Color Emoji"), QStringLiteral("Segoe UI Emoji"),
                      QStringLiteral("Apple Color Emoji"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(28);
    return font;
}

} // namespace

OvixEmojiGrid::OvixEmojiGrid(OvixEmojiPage page, const SkinPalette &palette, StickerPictureLoader pictures,
                             QWidget *parent)
    : QWidget(parent), page_(std::move(page)), palette_(palette), pictures_(std::move(pictures))
{
    setObjectName(QStringLiteral("chatEmojiPage-") + page_.key);
    // Without tracking, moves would arrive only while a button is held and the hover mark would
    // not follow the pointer.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes layouts ask heightForWidth, since a change of width can change the number of rows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Sticker pictures come from the loader the host hands in (the run's sticker source);
    // without one the cells stay empty and still take presses.
    if (pictures_) {
        // Each load is started at once and runs on its own; its task is not kept, so pictures may
        // arrive in any order.
        for (int i = 0; i < page_.stickers.size(); ++i)
            loadPicture(i, page_.stickers[i].url);
    }
}

int OvixEmojiGrid::count() const
{
    // A page with stickers counts only those, matching paintEvent, which draws emoji only when
    // there are no stickers.
    return static_cast<int>(page_.stickers.isEmpty() ? page_.emoji.size() : page_.stickers.size());
}

EmojiGridGeometry OvixEmojiGrid::geometryNow() const { return EmojiGridGeometry::of(width(), count()); }

int OvixEmojiGrid::heightForWidth(int width) const { return EmojiGridGeometry::of(width, count()).height(); }

QSize OvixEmojiGrid::sizeHint() const { return {360, heightForWidth(360)}; }

QCoro::Task<void> OvixEmojiGrid::loadPicture(int index, QString url)
{
    QPointer<OvixEmojiGrid> self(this);
    QImage picture;
    try {
        picture = co_await pictures_(url);
    } catch (...) {
        // Nobody awaits this task, so the failure ends here as a null picture.
        picture = QImage();
    }
    // The widget may be gone by the time the picture arrives, so `self` is tested before a member
    // is touched.
    if (!self || picture.isNull())
        co_return;
    loaded_.insert(index, picture);
    update();
}

void OvixEmojiGrid::paintEvent(QPaintEvent *)
{
    const SkinPalette &palette = palette_;
    const EmojiGridGeometry geometry = geometryNow();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn first, so that the hover mark lies under the emoji or picture.
    if (hovered_ >= 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.softFill);
        painter.drawRoundedRect(geometry.cellRect(hovered_).adjusted(2, 2, -2, -2), 6, 6);
    }
    if (page_.stickers.isEmpty()) {
        painter.setFont(emojiCellFont());
        painter.setPen(palette.textPrimary);
        for (int i = 0; i < page_.emoji.size(); ++i)
            painter.drawText(geometry.cellRect(i), Qt::AlignCenter, page_.emoji[i]);
        return;
    }
    for (auto it = loaded_.cbegin(); it != loaded_.cend(); ++it) {
        // In a 45 wide cell the box is 37 by 37; a 200 by 100 picture is scaled to 37 by 18.5 and
        // centred in it.
        const QRectF box = geometry.cellRect(it.key()).adjusted(4, 4, -4, -4);
        const QSizeF fitted = QSizeF(it.value().size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        painter.drawImage(target, it.value());
    }
}

void OvixEmojiGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The cell under the release counts, not the one where the press began; a release outside the
    // cells gives -1 and no signal.
    const int index = geometryNow().indexAt(event->position());
    if (index >= 0)
        Q_EMIT picked(index);
}

void OvixEmojiGrid::mouseMoveEvent(QMouseEvent *event)
{
    const int index = geometryNow().indexAt(event->position());
    // Repaints only when the pointer enters another cell, not on every move.
    if (index != hovered_) {
        hovered_ = index;
        update();
    }
}

void OvixEmojiGrid::leaveEvent(QEvent *)
{
    hovered_ = -1;
    update();
}

} // namespace orvane

#include "moc_ovix_emoji_grid.cpp"
