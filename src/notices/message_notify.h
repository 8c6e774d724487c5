#pragma once

#include "core/records/conversation_summary.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace orvane {

enum class MessageNotifyKind { p2p, team, superTeam };

// The conversation a tapped message notification points at.
struct MessageNotifyTarget
{
    QString sessionId; // trimmed, never empty
    MessageNotifyKind kind = MessageNotifyKind::p2p;

    bool operator==(const MessageNotifyTarget &) const = default;
};

// How a target opens: super teams open as team conversations with their own type number.
struct MessageNotifyRoute
{
    QString sessionId;
    QString convType; // "p2p" or "team"
    int nimType = 1;  // 1, 2 or 3

    QString nimConversationId(const QString &accid) const;
};

// Tap arguments come from outside: anything that does not parse gives no target, never an error.
std::optional<MessageNotifyTarget> messageNotifyTargetFromArgs(const QVariant &args);
std::optional<MessageNotifyTarget> parseMessageNotifySessionExtra(const QString &text);
std::optional<MessageNotifyTarget> messageNotifyTargetFromFields(const QVariant &sessionId, const QVariant &sessionType);
std::optional<MessageNotifyKind> messageNotifyKindOf(const QVariant &value);

MessageNotifyRoute routeForMessageNotify(const MessageNotifyTarget &target);
// The row a tapped conversation opens with before (or without) the server's own row.
ConversationSummary conversationSeedForMessageNotify(const QString &accid, const MessageNotifyTarget &target);

// What a message notification raised by this program hands back when clicked: the arguments a
// tap of the system's own notifications carries ({"sessionId", "sessionType"}).
QVariantMap messageNotifyTap(const MessageNotifyTarget &target);
// The target of a conversation row: its person, or its team (a super team when its IM
// conversation id says type 3); none for a row without either.
std::optional<MessageNotifyTarget> messageNotifyTargetOf(const ConversationSummary &row);

// Keeps the newest tapped target until the home is ready to open it. One per process, made by
// the entry point and handed down.
class MessageNotifyRouter : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // A second tap before the first was opened replaces it.
    void note(const QVariant &args);
    std::optional<MessageNotifyTarget> take();
    bool hasTarget() const { return pending_.has_value(); }

Q_SIGNALS:
    void changed();

private:
    std::optional<MessageNotifyTarget> pending_;
};

} // namespace orvane
