#pragma once

#include "chat/rows/chat_message_kind.h"
#include "im/send/message_merge.h"

#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

// What one row of the message list shows, decided by the page; the delegate only lays it
// out and paints it. Rows are shared and immutable: an unchanged row keeps its pointer.
struct ChatRowItem
{
    enum class Type { hint, loading, message, recallNotice };

    Type type = Type::message;
    // Tells the rows of two lists apart: "hint", "loading", "m:" + the message's row key,
    // "n:" + the recall line's anchor.
    QString identity;
    SharedChatMessage message;
    // The hint line, the recall line of a notice slot or of a recalled message.
    QString text;
    ChatBodyKind kind = ChatBodyKind::text;
    bool mine = false;
    std::optional<QString> timeLabel;
    std::optional<QString> senderName;
    std::optional<QString> readLabel;
    QString avatarLetter;
    QString avatarUrl; // the sender's picture, drawn over the letter once it is had
    // Which gestures the page offers on this row.
    bool canRetry = false;
    bool canCancel = false;
    bool canTapSender = false;
    bool canOpenMenu = false;
    bool canOpenCard = false;
    bool quoteRecalled = false;
    // A file body offers "另存为" (the desktop page only); never while its upload runs.
    bool canSaveAs = false;
    // A text body as the reader sees it (each mention under its current label) and the runs of
    // "@" and a known name in it, which are drawn in the link colour.
    std::optional<QString> shownText;
    QList<QPair<int, int>> mentionRanges;
    // The line under an audio bubble: its converted text, or the line saying a conversion runs.
    std::optional<QString> voiceText;
    bool voiceTextLoading = false;
    // Drawn over the highlight of a quote jump.
    bool flash = false;
    // The message last jumped to from a pin.
    bool pinHighlight = false;
    // While messages are picked: a check box before a pickable row, ticked when it is picked;
    // none without a box. The row's own gestures are off then and a tap toggles the pick.
    std::optional<bool> selectBox;

    // The id in the keys of the row's controls: the client id, else the row key.
    QString keyId() const;
    // The row's own key ("chatBubble-" ID and the like).
    QString key() const;
    // What a screen reader says for the row.
    QString accessibleText() const;

    bool operator==(const ChatRowItem &) const = default;
};

using SharedChatRow = std::shared_ptr<const ChatRowItem>;

// The list from the top: the history window's hint (only once no older page is left), the
// row of an older page loading, then the slot rows oldest to newest.
QList<SharedChatRow> chatListRows(const QString &hint, bool hasMore, bool loadingOlder, QList<SharedChatRow> slots);
// Whether the list holds a message or a recall line; the hint and loading rows alone leave the
// conversation empty.
bool chatRowsHoldSlots(const QList<SharedChatRow> &rows);

// The gestures a row reports, each under its key prefix and the row's ID.
// `media`: a control of an image or file body, told apart by its key; `saveAs`: a file body's
// "另存为", which the page's media rows run like a media control.
// `selectBox` and `select`: the check box and the whole row of a pickable row while picking.
enum class ChatRowControl {
    none,
    retry,
    statusRetry,
    cancel,
    openCard,
    cardProfile,
    sender,
    avatar,
    quote,
    bubble,
    media,
    saveAs,
    selectBox,
    select
};

// The prefix of a control's key ("chatTextRetry-" …).
QString chatRowControlPrefix(ChatRowControl control, const ChatRowItem &row);
QString chatRowControlKey(ChatRowControl control, const ChatRowItem &row);

} // namespace orvane
