#pragma once

#include "chat/rows/chat_row_block.h"
#include "core/records/chat_location.h"

#include <QPainterPath>
#include <QSize>
#include <QString>
#include <optional>

namespace orvane {

struct ChatMessage;

// What a location card shows of its message.
struct ChatLocationCardView
{
    std::optional<ChatLocation> location;
    QString title;   // the trimmed title, "我的位置" when empty
    QString address; // trimmed; empty: no address line
    bool failed = false;
    bool operator==(const ChatLocationCardView &) const = default;
};
ChatLocationCardView chatLocationCardView(const ChatMessage &message);

// A point the map can be drawn at: both coordinates finite and in range. A peer's message
// may carry anything; nothing is asked of a map service for a point outside the globe.
bool chatLocationHasPoint(const std::optional<ChatLocation> &location);

// The thumbnail's size in device pixels for a card `width` logical pixels wide: the width
// times the ratio and 0.36 of it, each rounded and held to 1..1024.
QSize chatLocationThumbPixels(double width, qreal ratio);

// The card's width in whole pixels, so the thumbnail's pixel size follows from its frame.
double chatLocationCardWidth(double maxWidth, double columnWidth);

// The thumbnail picture's key: the scheme, the card width and the client message id. The
// picture source decodes it for that width at the painter's ratio.
inline const QString kChatLocationPictureScheme = QStringLiteral("chatlocation:");
QString chatLocationPictureKey(int width, const QString &clientMsgId);
// The width and client id of a picture key; none for another key.
std::optional<std::pair<int, QString>> chatLocationPictureOf(const QString &key);

// The location card: title, address line, the map thumbnail (loading, loaded with its pin and
// credit, or the fallback with "重试") and the send-failure line. The whole card opens the map,
// except when the send failed.
ChatRowBlock chatRowLocationBody(const ChatRowItem &row, double maxWidth, double columnWidth,
                                 const ChatRowStyle &style, const ChatRowMediaState &state);

// The map pin (the icon font's U+E03E), drawn as our own outline: a drop with a hole, filled.
QPainterPath chatLocationPinPath(const QRectF &box);

} // namespace orvane
