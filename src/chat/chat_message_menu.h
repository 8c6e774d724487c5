#pragma once

#include "core/records/chat_message.h"
#include "core/records/chat_quote.h"
#include "core/base/time_source.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// One row of a message's action menu: what it shows, its control key, and the word it
// answers with when tapped.
struct ChatMenuRow
{
    QString label;
    QString key;
    QString result;

    bool operator==(const ChatMenuRow &) const = default;
};

// What the page knows when a message's menu opens.
struct ChatMenuContext
{
    QString selfAccid;
    Instant now = 0;
    bool isTeam = false;
    QString selfRole;              // "owner", "manager" or "member" in a team; empty otherwise
    QString teamOwnerAccid;        // as the loaded team profile names the owner
    bool teamWriteBlocked = false; // the team is banned, frozen or deleted
    bool outgoingBlocked = false;  // no sending at all: write-blocked, muted or outside the speak windows
    bool pinned = false;           // the page has a pin entry for the message
    bool voiceTextShown = false;   // the recognised text stands under the bubble
    QString quoteName;             // the sender label a new quote would carry
};

// The menu of one message, computed once when it opens; the rows' order is fixed.
struct ChatMessageMenu
{
    bool recallAllowed = false;
    std::optional<QString> copyText;
    std::optional<ChatQuote> quote;
    QList<ChatMenuRow> rows; // empty: the message opens no menu (it is recalled)
};

// Pins are the team owner's, and not while the team is write-blocked.
bool chatCanPinMessages(const ChatMenuContext &context);
// Editing is the team owner's: a sent text at most 7 days old (or dated later).
bool chatCanModify(const ChatMessage &message, const ChatMenuContext &context);
// canRecallMessage, and never while the team is write-blocked.
bool chatCanRecall(const ChatMessage &message, const ChatMenuContext &context);

ChatMessageMenu chatMessageMenu(const ChatMessage &message, const ChatMenuContext &context);

// How "删除" treats a message. A pending text cannot be taken back while its send runs (it
// would come back as sent), so it is refused; a pending upload is cancelled before its bubble
// goes; a failed message only ever existed here.
enum class ChatDeletePlan { removeLocally, cancelThenRemove, refuse, throughIm };
ChatDeletePlan chatDeletePlanOf(const ChatMessage &message);
inline const QString kDeleteWhileSendingText = QStringLiteral("消息正在发送");

// What the edit dialog's text leads to: a refusal text, no change, or the text to save.
struct ChatEditCheck
{
    std::optional<QString> refusal; // "正文不能为空", "文本消息上限 5000 字符"
    bool unchanged = false;
    QString text; // trimmed

    bool operator==(const ChatEditCheck &) const = default;
};
ChatEditCheck chatCheckEditText(const QString &input, const ChatMessage &message);

} // namespace orvane
