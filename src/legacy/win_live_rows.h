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

// The rows of this IM conversation (or, when `opened` is that conversation, its row by peer key)
// take the given marks; a mark not given keeps the row's. The order stays.
QList<ConversationSummary> winApplyFlags(const QList<ConversationSummary> &rows, const QString &conversationId,
                                         std::optional<bool> muted, std::optional<bool> stickTop,
                                         const std::optional<ConversationSummary> &opened);
// Rows whose peer key is one of the two keys become `opened`; the order stays.
QList<ConversationSummary> winReplaceOpened(const QList<ConversationSummary> &rows, const QString &tappedKey,
                                            const ConversationSummary &opened);

} // namespace orvane
