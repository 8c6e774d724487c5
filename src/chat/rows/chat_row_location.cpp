/*
 * Builds the location card of a chat bubble and the helpers its map thumbnail needs.
 * chatRowLocationBody stacks the title, address, thumbnail area and failure line, choosing between
 * a picture slot and a fallback with a retry control. The picture itself is not loaded here: the
 * slot only carries a key made of card width and client id, which chatLocationPictureOf takes
 * apart again. Card widths are whole pixels so that the width in the key equals the width of the
 * frame.
 */
#include "chat/rows/chat_row_location.h"

#include "chat/rows/chat_row_style.h"
#include "core/records/chat_message.h"
#include "media/media_geometry.h"

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// Height over width of the thumbnail: a card 250 wide gets a map 90 high.
constexpr double kThumbAspect = 0.36;
constexpr double kPinSide = 40;
constexpr int kThumbMaxPixels = 1024;

// Clamping happens before the cast, since converting a double that does not fit an int is
// undefined. A value of 1200 gives 1024; NaN and infinity give 1.
int thumbPixels(double logical)
{
    if (!std::isfinite(logical))
        return 1;
    return int(std::clamp(std::round(logical), 1.0, double(kThumbMaxPixels)));
}

// The credit of the map service that drew the picture, bottom left over a dark label.
void addCredit(ChatRowBlock &block, const QRectF &thumb, bool china, const QString &id)
{
    QFont font;
    font.setPixelSize(10);
    // The 16 covers 4 px of margin and 4 px of padding on each side, so even a shortened credit
    // stays inside the thumbnail.
    const ChatRowTextBlock text =
        chatRowText(china ? QStringLiteral("高德地图") : QStringLiteral("OSM"), font, thumb.width() - 16, 1);
    const QSizeF size(text.size.width() + 8, text.size.height() + 2);
    const QRectF label(QPointF(thumb.left() + 4, thumb.bottom() - 4 - size.height()), size);
    block.pieces.boxes.append(ChatRowBox{label, 4, QColor(0, 0, 0, qRound(0.54 * 255)), false});
    const QString key = QStringLiteral("chatLocationCredit-") + id;
    block.addText(text, label.topLeft() + QPointF(4, 1), QColor(Qt::white), key);
    // The label's whole box is registered under the same key as its text.
    block.addPart(key, label);
}

// The fallback: the pin, "地图不可用" and a compact "重试", centred; the pin shrinks when the
// thumbnail is too low for all three.
void addFallback(ChatRowBlock &block, const QRectF &thumb, const ChatRowStyle &style, const QString &id)
{
    QFont small = style.small;
    small.setPixelSize(12);
    const ChatRowTextBlock unavailable = chatRowText(QStringLiteral("地图不可用"), small, thumb.width() - 8, 1);
    const ChatRowTextBlock retry = chatRowText(QStringLiteral("重试"), small, thumb.width() - 8, 1);
    const double texts = unavailable.size.height() + retry.size.height();
    // The pin gets what is left after 8 px of margin, both texts and the 4 px gap. With texts 32
    // high in total, a thumbnail 90 high leaves 46, capped to 40, and one 72 high leaves 28. It
    // never drops below 8.
    const double pin = std::clamp(thumb.height() - 8 - texts - 4, 8.0, kPinSide);
    // The group is centred, or starts at the top edge when it is taller than the thumbnail.
    double y = thumb.top() + std::max(0.0, (thumb.height() - pin - 4 - texts) / 2);
    const QRectF pinBox(thumb.center().x() - pin / 2, y, pin, pin);
    block.pieces.paths.append(ChatRowPath{chatLocationPinPath(pinBox), style.accent, 0});
    y += pin + 4;
    const QString unavailableKey = QStringLiteral("chatLocationMapUnavailable-") + id;
    block.addText(unavailable, QPointF(thumb.center().x() - unavailable.size.width() / 2, y), style.textSecondary,
                  unavailableKey);
    y += unavailable.size.height();
    const QPointF at(thumb.center().x() - retry.size.width() / 2, y);
    const QString retryKey = QStringLiteral("chatLocationMapRetry-") + id;
    block.addText(retry, at, style.accent, retryKey);
    // The target reaches 8 px sideways and 4 px up and down beyond the small text. It shares its
    // control type with the card's target, so the key tells them apart.
    block.pieces.hits.append(
        ChatRowHit{ChatRowControl::media, retryKey, QRectF(at, retry.size).adjusted(-8, -4, 8, 4), true});
}

} // namespace

// A message without a location still gives a usable view, with the default title and no address. A
// title of spaces counts as empty.
ChatLocationCardView chatLocationCardView(const ChatMessage &message)
{
    ChatLocationCardView view;
    view.location = message.location;
    const QString title = message.location ? message.location->title.trimmed() : QString();
    view.title = title.isEmpty() ? kDefaultLocationTitle : title;
    view.address = message.location ? message.location->address.value_or(QString()).trimmed() : QString();
    view.failed = message.status == QLatin1String("failed");
    return view;
}

// The bounds are inclusive, so the poles and the 180 degree meridian pass, and 0, 0 is a point
// like any other.
bool chatLocationHasPoint(const std::optional<ChatLocation> &location)
{
    if (!location)
        return false;
    const double lat = location->lat;
    const double lng = location->lng;
    return std::isfinite(lat) && std::isfinite(lng) && lat >= -90 && lat <= 90 && lng >= -180 && lng <= 180;
}

// Both sides are derived from the unrounded width. A card 250 wide at ratio 1.5 gives 375 by 135.
QSize chatLocationThumbPixels(double width, qreal ratio)
{
    return QSize(thumbPixels(width * ratio), thumbPixels(kThumbAspect * width * ratio));
}

double chatLocationCardWidth(double maxWidth, double columnWidth)
{
    // Rounded down so the card never exceeds the clamped width, except that it stays at least 1 px
    // wide.
    return std::max(1.0, std::floor(media::clampMediaWidth(media::mediaCardWidth(columnWidth), maxWidth)));
}

QString chatLocationPictureKey(int width, const QString &clientMsgId)
{
    return kChatLocationPictureScheme + QString::number(width) + QLatin1Char('/') + clientMsgId;
}

// Reverses chatLocationPictureKey: width 250 and id "a/b" come back unchanged, because only the
// first slash separates them. A missing slash, an empty or non-numeric width, or a width below 1
// gives no result.
std::optional<std::pair<int, QString>> chatLocationPictureOf(const QString &key)
{
    if (!key.startsWith(kChatLocationPictureScheme))
        return std::nullopt;
    const QString rest = key.mid(kChatLocationPictureScheme.size());
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    bool ok = false;
    const int width = slash > 0 ? rest.left(slash).toInt(&ok) : 0;
    if (!ok || width < 1)
        return std::nullopt;
    return std::make_pair(width, rest.mid(slash + 1));
}

// Positions are relative to the card's top left corner; the caller places the block in its bubble.
// `row.message` must be set.
ChatRowBlock chatRowLocationBody(const ChatRowItem &row, double maxWidth, double columnWidth,
                                 const ChatRowStyle &style, const ChatRowMediaState &state)
{
    const ChatMessage &message = *row.message;
    const ChatLocationCardView view = chatLocationCardView(message);
    const QString id = row.keyId();
    const double width = chatLocationCardWidth(maxWidth, columnWidth);

    ChatRowBlock block;
    const ChatRowTextBlock title = chatRowText(view.title, style.title, width, 1);
    block.addText(title, QPointF(0, 0), row.mine ? style.ownText : style.peerText,
                  QStringLiteral("chatLocationTitle-") + id);
    double y = title.size.height();
    if (!view.address.isEmpty()) {
        QFont small = style.small;
        small.setPixelSize(12);
        const ChatRowTextBlock address = chatRowText(view.address, small, width, 1);
        block.addText(address, QPointF(0, y), style.textSecondary, QStringLiteral("chatLocationAddress-") + id);
        y += address.size.height();
    }
    y += 8;

    const QRectF thumb(0, y, width, std::round(kThumbAspect * width));
    // This fill is the background of the fallback and also what shows while the picture is not
    // there yet.
    block.pieces.boxes.append(ChatRowBox{thumb, 8, style.neutralFill, false});
    block.addPart(QStringLiteral("chatLocationMap-") + id, thumb);
    const bool point = chatLocationHasPoint(view.location);
    // A point that cannot be drawn sets no picture key, so no thumbnail is asked for.
    if (!point || state.failed) {
        addFallback(block, thumb, style, id);
    } else {
        // The picture slot asks for the thumbnail when painted, which starts its load.
        block.pieces.picture = thumb;
        // The cast loses nothing, since chatLocationCardWidth returns whole pixels.
        block.pieces.pictureKey = chatLocationPictureKey(int(width), message.clientMsgId);
        // Counts the boxes so far, here just the fill, as lying under the picture. It must be
        // taken before addCredit, whose dark label belongs above it.
        block.pieces.pictureLayer = block.pieces.boxes.size();
        // Pin and credit wait for the picture, so neither is drawn on the bare fill.
        if (state.hasPicture) {
            const QRectF pin(thumb.center() - QPointF(kPinSide / 2, kPinSide / 2), QSizeF(kPinSide, kPinSide));
            block.pieces.paths.append(ChatRowPath{chatLocationPinPath(pin), style.accent, 0});
            addCredit(block, thumb, state.chinaMaps, id);
        }
    }
    y = thumb.bottom();
    if (view.failed) {
        y += 6;
        // The failure line lies below the thumbnail and adds to the block's height, but the card's
        // tap target still ends at the thumbnail's bottom.
        y += chatRowMediaFailure(block, row, QStringLiteral("发送失败"), ChatRowControl::retry, {}, row.canRetry, y,
                                 width, style);
    }
    block.size = QSizeF(width, y);
    // The card's tap target comes after the controls inside it; a failed send opens nothing.
    block.pieces.hits.append(ChatRowHit{ChatRowControl::media, QStringLiteral("chatLocation-") + id,
                                        QRectF(0, 0, width, thumb.bottom()), !view.failed});
    return block;
}

// Scales with the smaller side of the box. For a box of 40 the head has radius 12 around a centre
// 15.2 below the top, the tip is at 38 and the hole has radius 4.8.
QPainterPath chatLocationPinPath(const QRectF &box)
{
    const double side = std::min(box.width(), box.height());
    const QPointF centre(box.center().x(), box.top() + 0.38 * side);
    const double radius = 0.3 * side;
    QPainterPath head;
    head.addEllipse(centre, radius, radius);
    // The tail meets the head where its sides touch the circle, 30 degrees under the middle.
    QPainterPath tail;
    // 0.866 and 0.5 are the cosine and sine of 30 degrees. The first point is repeated at the end
    // to close the outline.
    tail.addPolygon(QPolygonF({centre + QPointF(-0.866 * radius, 0.5 * radius),
                               centre + QPointF(0.866 * radius, 0.5 * radius),
                               QPointF(centre.x(), box.top() + 0.95 * side), centre + QPointF(-0.866 * radius, 0.5 * radius)}));
    QPainterPath hole;
    hole.addEllipse(centre, 0.4 * radius, 0.4 * radius);
    // Uniting the shapes avoids a gap where head and tail overlap, which the path's default
    // odd-even fill would leave if they were merely added together. The hole is cut last, so it
    // goes through both and shows what lies beneath.
    return head.united(tail).subtracted(hole);
}

} // namespace orvane
