/*
 * Draws chat rows, measures them and turns mouse and tooltip events into controls, all from the
 * same ChatRowLayout. Each path takes a row from ChatRowModel and passes it with the viewport's
 * width to layoutOf, so painting, size hints and hit tests agree on where things sit. Pictures are
 * not part of the layout: paint fetches them from the sources set on the delegate and, if one has
 * to be fitted first, draws without it. The view that painted is then remembered and repainted
 * when the bubble cache reports that a bubble is ready.
 */
#include "chat/rows/chat_row_delegate.h"

#include "chat/media/chat_bubble_picture.h"
#include "chat/rows/chat_bubble_cache.h"
#include "ui/kit/avatar_painter.h"
#include "ui/kit/team_share_avatar.h"
#include "chat/rows/chat_row_model.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <utility>

namespace orvane {
namespace {

// Past this many rows the cache starts again rather than grow without bound.
constexpr qsizetype kChatRowCacheLimit = 20000;

// Null when the view has no model or one of another type, such as a proxy; the lookups by point
// and by key then find nothing.
const ChatRowModel *chatRowModelOf(const QAbstractItemView &view)
{
    return qobject_cast<const ChatRowModel *>(view.model());
}

// The bubble is copied 1:1: it was made for this frame at this ratio. One made for another
// frame (standing in while its own is decoded after a resize) is copied as far as it fits,
// still unscaled.
void paintChatRowBubble(QPainter &painter, const QRectF &frame, const QPixmap &bubble)
{
    // The hint stays changed on return, so callers wrap this in save and restore.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QSizeF size = bubble.deviceIndependentSize();
    // The size is in logical pixels, like the frame. The slack of one lets a bubble rounded up to
    // whole device pixels be drawn whole instead of cropped.
    if (size.width() <= frame.width() + 1 && size.height() <= frame.height() + 1) {
        painter.drawPixmap(frame.topLeft(), bubble);
        return;
    }
    // The target is in logical pixels and the source in device pixels. A bubble 150 wide at ratio
    // 2 in a frame 100 wide shows its first 200 device pixels, which is still one to one.
    const QSizeF shown(std::min(size.width(), frame.width()), std::min(size.height(), frame.height()));
    const qreal ratio = bubble.devicePixelRatio();
    painter.drawPixmap(QRectF(frame.topLeft(), shown), bubble,
                       QRectF(0, 0, std::round(shown.width() * ratio), std::round(shown.height() * ratio)));
}

} // namespace

// Paints in a fixed order, so later kinds cover earlier ones: boxes with the picture among them,
// arcs, paths, then texts. The layout's coordinates are relative to the row, hence the
// translation.
void paintChatRow(QPainter &painter, const ChatRowLayout &layout, QPointF origin, const QPixmap *bubble)
{
    painter.save();
    painter.translate(origin);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    // Runs one step past the last box so that the picture can also lie above them all. With three
    // boxes, layer 1 puts it between the first and the second, and layer 3 on top.
    for (qsizetype i = 0; i <= layout.boxes.size(); ++i) {
        if (i == layout.pictureLayer && bubble && !bubble->isNull() && layout.picture)
            paintChatRowBubble(painter, *layout.picture, *bubble);
        if (i == layout.boxes.size())
            break;
        const ChatRowBox &box = layout.boxes[i];
        painter.setBrush(box.fill);
        if (box.ellipse)
            painter.drawEllipse(box.rect);
        else if (box.radius > 0)
            painter.drawRoundedRect(box.rect, box.radius, box.radius);
        else
            painter.drawRect(box.rect);
    }
    painter.setBrush(Qt::NoBrush);
    for (const ChatRowArc &arc : layout.arcs) {
        QPen pen(arc.colour, arc.stroke);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // A pen draws half its width to either side of the line, so the ring is pulled in by that
        // half to stay inside its rectangle: 36 with a stroke of 3 leaves a circle of 33.
        const QRectF ring = arc.rect.adjusted(arc.stroke / 2, arc.stroke / 2, -arc.stroke / 2, -arc.stroke / 2);
        if (arc.fraction < 0) {
            // Qt counts arc angles in sixteenths of a degree, from three o'clock and
            // counter-clockwise. Starting at 90 * 16 is the top, and a negative span runs
            // clockwise. A negative fraction gives a fixed three-quarter arc.
            painter.drawArc(ring, 90 * 16, -270 * 16);
        } else {
            QColor track = arc.colour;
            track.setAlphaF(0.3f);
            painter.setPen(QPen(track, arc.stroke));
            painter.drawEllipse(ring);
            painter.setPen(pen);
            // Drawn over the faint full track: a fraction of 0.25 spans -1440, a quarter turn
            // clockwise from the top.
            painter.drawArc(ring, 90 * 16, -int(arc.fraction * 360 * 16));
        }
    }
    for (const ChatRowPath &mark : layout.paths) {
        // A stroke width above zero means an outline; otherwise the path is filled. Pen and brush
        // are both set each time because the previous path may have been of the other sort.
        if (mark.stroke > 0) {
            QPen pen(mark.colour, mark.stroke);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(mark.colour);
        }
        painter.drawPath(mark.path);
    }
    painter.setBrush(Qt::NoBrush);
    for (const ChatRowPaintText &text : layout.texts) {
        painter.setPen(text.colour);
        text.layout->draw(&painter, text.at);
    }
    painter.restore();
}

ChatRowDelegate::ChatRowDelegate(const OvixTheme &theme, QObject *parent)
    : QAbstractItemDelegate(parent), theme_(theme), style_(ChatRowStyle::of(theme)),
      bubbles_(new ChatBubbleCache(ChatBubbleCache::kDefaultBudget, this))
{
    connect(bubbles_, &ChatBubbleCache::ready, this, &ChatRowDelegate::repaintAsking);
}

// Returns the bubble if the cache has it, otherwise notes the widget once for repaintAsking.
// `asking_` is mutable because this runs inside the const paint, and it holds QPointers because a
// view may be destroyed before its bubble is ready.
std::optional<QPixmap> ChatRowDelegate::bubbleOf(const QPixmap &picture, QSizeF frame, bool cropped, qreal ratio,
                                                 const QWidget *widget) const
{
    std::optional<QPixmap> bubble = bubbles_->bubbleOf(picture, frame, cropped, kChatPictureCorner, ratio);
    if (!bubble && widget && !asking_.contains(widget))
        asking_.append(const_cast<QWidget *>(widget));
    return bubble;
}

void ChatRowDelegate::setBubbleMemory(ChatImageMemory *memory)
{
    bubbles_->useMemory(memory);
}

void ChatRowDelegate::repaintAsking()
{
    // The list is emptied before the loop, so a view that still lacks another bubble can enter
    // itself again on its next paint.
    const QList<QPointer<QWidget>> asking = std::exchange(asking_, {});
    for (const QPointer<QWidget> &widget : asking) {
        if (!widget)
            continue;
        // An item view draws its rows on its viewport, and updating the view itself would not
        // repaint them.
        if (auto *view = qobject_cast<QAbstractItemView *>(widget.data()))
            view->viewport()->update();
        else
            widget->update();
    }
}

ChatRowDelegate::~ChatRowDelegate() = default;

void ChatRowDelegate::setWindowHeight(double height)
{
    if (style_.windowHeight == height)
        return;
    // The style goes into every cached layout, so a new height makes them all stale. Nothing here
    // tells the view, which learns the new row heights when it next asks for size hints.
    style_.windowHeight = height;
    cache_.clear();
}

int ChatRowDelegate::rowWidth(const QStyleOptionViewItem &option)
{
    // The view's viewport, not the option's rectangle: size hints are asked before layout.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}

// Returns the cached layout if row, width and media state are unchanged, and otherwise makes one
// and replaces the entry. Callers share ownership, so a layout in use outlives a cleared cache. A
// null row gives null.
std::shared_ptr<const ChatRowLayout> ChatRowDelegate::layoutOf(const SharedChatRow &row, int width) const
{
    if (!row)
        return nullptr;
    const ChatRowMediaState media =
        mediaStates_ && row->type == ChatRowItem::Type::message && row->message ? mediaStates_(*row) : ChatRowMediaState{};
    auto found = cache_.find(row->identity);
    // Rows are compared by pointer, so a new row object under the same identity is laid out again
    // even if its contents are equal. There is one entry per identity, so two views of different
    // widths would keep replacing each other's.
    if (found != cache_.end() && found->row == row && found->width == width && found->media == media)
        return found->layout;
    if (cache_.size() >= kChatRowCacheLimit)
        cache_.clear();
    auto layout = layoutChatRow(*row, width, style_, media);
    ++made_;
    cache_.insert(row->identity, Cached{row, width, media, layout});
    return layout;
}

// Draws the layout with its picture, then the team card, then the sender's avatar over the letter
// already painted.
void ChatRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ChatRowModel *>(index.model());
    if (!model)
        return;
    const auto layout = layoutOf(model->rowAt(index.row()), rowWidth(option));
    if (!layout)
        return;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    std::optional<QPixmap> bubble;
    // Once an image source is set it alone is asked for the row's picture; if it has none, the
    // general picture source is not tried. That source still serves the avatars.
    if (images_ && layout->picture && !layout->pictureKey.isEmpty()) {
        const QSize frame = ChatBubbleCache::devicePixels(layout->picture->size(), ratio);
        if (std::optional<ChatRowPicture> picture = images_(layout->pictureKey, frame, layout->pictureCropped, ratio)) {
            // A finished picture made for another pixel ratio cannot be copied one to one, so it
            // goes through the bubble cache like an unfinished one.
            if (picture->finished && picture->pixmap.devicePixelRatio() == ratio)
                bubble = picture->pixmap;
            else
                bubble = bubbleOf(picture->pixmap, layout->picture->size(), layout->pictureCropped, ratio, option.widget);
        }
    } else if (pictures_ && layout->picture && !layout->pictureKey.isEmpty()) {
        if (const std::optional<QPixmap> picture = pictures_(layout->pictureKey))
            bubble = bubbleOf(*picture, layout->picture->size(), layout->pictureCropped, ratio, option.widget);
    }
    paintChatRow(*painter, *layout, option.rect.topLeft(), bubble ? &*bubble : nullptr);
    if (layout->teamCard)
        paintTeamCard(*painter, *layout->teamCard, option.rect.topLeft());
    if (!pictures_ || !layout->avatar || layout->avatarUrl.trimmed().isEmpty())
        return;
    const std::optional<QPixmap> picture = pictures_(layout->avatarUrl);
    if (!picture || picture->isNull())
        return;
    const QRectF box = layout->avatar->translated(option.rect.topLeft());
    // The letter stays until the picture's bubble is made.
    const std::optional<QPixmap> avatar = bubbleOf(*picture, box.size(), false, ratio, option.widget);
    if (!avatar)
        return;
    painter->save();
    paintChatRowBubble(*painter, box, *avatar);
    painter->restore();
}

void ChatRowDelegate::setTeamAvatars(TeamShareAvatars *teams)
{
    teams_ = teams;
}

void ChatRowDelegate::paintTeamCard(QPainter &painter, const ChatRowTeamCard &card, QPointF origin) const
{
    const QRectF box = card.rect.translated(origin);
    // `teams_` is a QPointer, so it turns null when its object is destroyed and the card falls
    // back to the letter of its name.
    if (teams_) {
        teams_->paint(painter, box, card.teamId, card.name, card.avatarUrl, theme_, pictures_);
        return;
    }
    AvatarPaint::TeamAvatarLook look;
    look.faces = {TeamAvatarFace{card.name, std::nullopt}};
    look.badge = true;
    AvatarPaint::team(painter, box, look, theme_);
}

// Uses the same width as paint, so measuring a row also fills the cache for drawing it. Without a
// layout the size is invalid.
QSize ChatRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ChatRowModel *>(index.model());
    const int width = rowWidth(option);
    const auto layout = model ? layoutOf(model->rowAt(index.row()), width) : nullptr;
    return layout ? QSize(width, int(layout->height)) : QSize();
}

// Acts on the button's release. Returning true marks the event as handled; false leaves it to the
// view.
bool ChatRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *rows = qobject_cast<const ChatRowModel *>(model);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (!rows || (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton))
        return false;
    const SharedChatRow row = rows->rowAt(index.row());
    const auto layout = layoutOf(row, rowWidth(option));
    // Hits are stored relative to the row, so the row's corner is taken off the mouse position
    // first.
    const ChatRowHit *hit = layout ? layout->hitAt(mouse->position() - option.rect.topLeft()) : nullptr;
    if (!hit)
        return false;
    // A secondary click anywhere on the bubble opens its menu, over a control that is off too
    // (a failed image still needs its delete); a primary one runs the control.
    if (mouse->button() == Qt::RightButton) {
        if (!row->canOpenMenu)
            return false;
        Q_EMIT activated(row, ChatRowControl::bubble);
        return true;
    }
    if (!hit->enabled)
        return false;
    // A primary click on the bubble itself runs nothing; its hit is there for the secondary click.
    if (hit->control == ChatRowControl::bubble)
        return false;
    // These go out with the hit's key, since the kind of control alone does not say which part of
    // a media body was clicked.
    if (hit->control == ChatRowControl::media || hit->control == ChatRowControl::saveAs) {
        Q_EMIT mediaActivated(row, hit->key);
        return true;
    }
    Q_EMIT activated(row, hit->control);
    return true;
}

bool ChatRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QAbstractItemDelegate::helpEvent(event, view, option, index);
    const QString tip = toolTipAt(*view, event->pos());
    if (tip.isEmpty()) {
        // Hides a tip left from a neighbouring control when the pointer moves to a spot without
        // one.
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

// Returns a copy, since the hit belongs to a layout that may be released on return. Disabled
// controls are found too, so they can still show a tip.
std::optional<ChatRowHit> ChatRowDelegate::hitAtPoint(const QAbstractItemView &view, QPoint point) const
{
    const QModelIndex index = view.indexAt(point);
    const ChatRowModel *model = chatRowModelOf(view);
    if (!index.isValid() || !model)
        return std::nullopt;
    // This must be the width rowWidth gives for the view, or the lookup would replace the cached
    // layouts that painting uses.
    const auto layout = layoutOf(model->rowAt(index.row()), view.viewport()->width());
    const ChatRowHit *hit = layout ? layout->hitAt(point - view.visualRect(index).topLeft()) : nullptr;
    return hit ? std::optional<ChatRowHit>(*hit) : std::nullopt;
}

QString ChatRowDelegate::toolTipAt(const QAbstractItemView &view, QPoint point) const
{
    const std::optional<ChatRowHit> hit = hitAtPoint(view, point);
    return hit ? hit->tip : QString();
}

// Goes through the model from the top and lays out only the first row that matches.
std::optional<std::pair<int, std::shared_ptr<const ChatRowLayout>>>
ChatRowDelegate::rowOfKey(const QAbstractItemView &view, const QString &key) const
{
    const ChatRowModel *model = chatRowModelOf(view);
    if (!model)
        return std::nullopt;
    const int width = view.viewport()->width();
    for (int i = 0; i < model->rowCount(); ++i) {
        const SharedChatRow row = model->rowAt(i);
        const QString id = row->keyId();
        // A key belongs to a row if it is the row's own or ends in a dash and the row's id. For id
        // 2, "chatBubble-12" fails because the character before the 2 is not a dash. The strict
        // size test keeps that index from falling below zero.
        const bool mine = row->key() == key || (key.endsWith(id) && key.size() > id.size() &&
                                                 key.at(key.size() - id.size() - 1) == QLatin1Char('-'));
        // The highlight key carries no id, so it resolves to the first row that is flashing.
        if (mine || (row->flash && key == QLatin1String("chatQuoteHighlight")))
            return std::make_pair(i, layoutOf(row, width));
    }
    return std::nullopt;
}

QString ChatRowDelegate::controlKeyAt(const QAbstractItemView &view, QPoint point) const
{
    const std::optional<ChatRowHit> hit = hitAtPoint(view, point);
    return hit ? hit->key : QString();
}

std::optional<QRect> ChatRowDelegate::rectOfKey(const QAbstractItemView &view, const QString &key) const
{
    const auto found = rowOfKey(view, key);
    if (!found)
        return std::nullopt;
    const ChatRowHit *hit = found->second->hitOfKey(key);
    const QRect row = view.visualRect(view.model()->index(found->first, 0));
    // If the row matched but its layout has no hit for the key, the whole row's rectangle stands
    // in.
    if (!hit)
        return row;
    // Rounded outwards to whole pixels, so the result covers the control: 10.4 to 30.6 becomes 10
    // to 31.
    return hit->rect.translated(row.topLeft()).toAlignedRect();
}

QString ChatRowDelegate::textOfKey(const QAbstractItemView &view, const QString &key) const
{
    const auto found = rowOfKey(view, key);
    return found ? found->second->textOfKey(key) : QString();
}

} // namespace orvane

#include "moc_chat_row_delegate.cpp"
