#pragma once

#include "core/records/team_side_records.h"
#include "im/send/message_merge.h"

#include <QString>
#include <optional>

namespace orvane {

// One listed message as a pin looks it up: its id and server id.
struct PinLookupRecord
{
    qint64 id = 0;
    std::optional<QString> serverMsgId;
};

QList<PinLookupRecord> pinLookupRecords(const ChatHistory &messages);
// The index of the pinned message: by id when above 0, else (or when no id matches) by the
// trimmed server id; none when neither finds it.
std::optional<qsizetype> locatePinnedMessage(qint64 id, const QList<PinLookupRecord> &records,
                                             const std::optional<QString> &serverId);
// The pin of a message: by its core id when it is core-backed with an id above 0, else by its
// server id; none otherwise.
std::optional<TeamPinnedItem> chatPinItemOf(const QList<TeamPinnedItem> &pins, const ChatMessage &message);
// The pin's trimmed text, or "原消息不可用".
QString chatPinPreview(const TeamPinnedItem &pin);
// "文本", "图片", … ; an unknown kind as it stands; "消息" when empty.
QString chatPinKindLabel(const QString &kind);
// "2024-03-07 09:05" in local time.
QString chatPinWhenLabel(Instant at);
// Only the owner of a team that is not write-blocked may change pins; managers may not.
bool chatCanPinMessages(bool isTeam, bool teamWriteBlocked, const QString &ownerAccid, const QString &ownAccid);
// The list with a fetched pinned message put in time order, unless it is listed already.
ChatHistory chatItemsWithPinned(const ChatHistory &messages, const SharedChatMessage &fetched);

} // namespace orvane
