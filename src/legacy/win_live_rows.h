#pragma once

#include "core/base/time_source.h"
#include "core/records/conversation_summary.h"
#include "core/records/friend_records.h"
#include "im/read/conversation_activity.h"
#include "legacy/win_thread_view.h"

#include <QList>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <optional>

namespace orvane {

// The conversation rows followed by one empty row per friend who has no one-to-one row yet
// (trimmed account ids; blank ones and repeats skipped; a team never hides a friend), sorted.
QList<ConversationSummary> winLiveMerge(const QList<ConversationSummary> &rows, const QList<FriendInfo> &friends);

// What a list row needs besides the conversation itself.
struct WinViewContext
{
    Instant now = 0;
    QTimeZone zone = QTimeZone::systemTimeZone();
    // The display-size, absolute address of a stored avatar; none: no picture.
    std::function<std::optional<QString>(const std::optional<QString> &)> face;
    // Whether an account is an official customer-service account (shown by its letter).
    std::function<bool(const QString &accid)> isOfficial;
    // The row's title; none: the peer's own title.
    std::function<QString(const PeerInfo &)> title;
};

WinThreadView winLiveView(const ConversationSummary &row, const WinViewContext &context);
QList<WinThreadView> winLiveViews(const QList<ConversationSummary> &rows, const WinViewContext &context);

// Empty without a time; "HH:mm" on today's local date; else "M/D" without leading zeros.
QString winLiveWhen(const std::optional<Instant> &at, Instant now, const QTimeZone &zone = QTimeZone::systemTimeZone());

// The rows a report from the chat page is about. Only positive ids are compared: every friend
// row has id 0, so rows without a server id are matched by their IM conversation id or peer.
bool winActivityMatches(const ConversationActivity &activity, const ConversationSummary &row);
// Those rows take the report's last text and time (each kept when it has none) and no unread
// count; the order stays.
QList<ConversationSummary> winApplyActivity(const QList<ConversationSummary> &rows,
                                            const ConversationActivity &activity);
// The rows of this IM conversation (or, when `opened` is that conversation, its row by peer key)
// take the given marks; a mark not given keeps the row's. The order stays.
QList<ConversationSummary> winApplyFlags(const QList<ConversationSummary> &rows, const QString &conversationId,
                                         std::optional<bool> muted, std::optional<bool> stickTop,
                                         const std::optional<ConversationSummary> &opened);
// Rows whose peer key is one of the two keys become `opened`; the order stays.
QList<ConversationSummary> winReplaceOpened(const QList<ConversationSummary> &rows, const QString &tappedKey,
                                            const ConversationSummary &opened);

} // namespace orvane
