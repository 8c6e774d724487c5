#pragma once

#include "chat/rows/chat_display_slots.h"
#include "core/records/chat_message.h"
#include "core/base/time_source.h"
#include "im/send/message_merge.h"
#include "im/send/message_ops_rules.h"

#include <QList>
#include <QString>
#include <exception>

namespace orvane {

// How long after sending a message its sender may recall it (inclusive).
inline constexpr Instant kRecallWindowMicros = 105'000'000;

// The recall rule: never a recalled message; the own message when neither pending nor
// failed and at most 105 s old (or dated after `now`), whatever the role; another sender's
// message only in a team, only for its owner or a manager, any age, never pending or failed.
bool canRecallMessage(const ChatMessage &message, const QString &selfAccid, Instant now, bool isTeam,
                      const QString &selfRole);

// The notice lines that keep the places of recalled messages a reload drops: one per
// recalled message of `current` whose key (chatSelectKey) the incoming list no longer has,
// each key once; none when notices are off.
QList<ChatRecallLine> recallNoticesForDropped(bool enabled, const QString &selfAccid, const ChatHistory &incoming,
                                              const ChatHistory &current);

// The user text of a refused recall of another member's message; none when it succeeded.
std::optional<QString> revokeOthersFailureText(const RevokeOthersResult &result);
// The user text of a recall that failed with an exception (a CoreException's status decides).
QString recallFailureText(const std::exception_ptr &failure);

inline const QString kRecallOthersConfirmText = QStringLiteral("撤回后所有成员将不可见");

} // namespace orvane
