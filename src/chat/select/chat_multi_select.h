#pragma once

#include "core/records/chat_message.h"
#include "im/send/message_merge.h"

#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

// The selection key of a message: its client id, else "s:" and its server id, else "id:" and
// its id. Also the anchor of a recall notice line.
QString chatSelectKey(const ChatMessage &message);
// Recalled messages, tips and notice lines cannot be picked.
bool chatSelectable(const ChatMessage &message);
// The listed messages whose keys are picked, earliest first; equal times keep list order.
ChatHistory chatPickedInOrder(const ChatHistory &messages, const QSet<QString> &keys);
// The bodies of the picked texts that are not recalled, one per line; none without any.
std::optional<QString> chatBatchCopyText(const ChatHistory &picked);

// What one message adds to a merged favourite: "[图片]", its text, or a bracketed kind.
QString favoritePiece(const ChatMessage &message);
// "[n] name hh:mm piece" per message, numbered from 1. `label` gives a message's sender label
// (empty: the nickname, else "用户").
QString mergedFavoriteText(const ChatHistory &messages, const std::function<QString(const ChatMessage &)> &label);
// "b" and a 31-bit FNV-1a hash of the messages' client ids in order, so the same pick in the
// same order always saves as the same favourite.
QString mergedFavoriteClientId(const ChatHistory &messages);
// One text message standing for several: the first message's identity and time, the
// merged text as its body. `messages` must not be empty.
ChatMessage mergedFavoriteMessage(const ChatHistory &messages, const std::function<QString(const ChatMessage &)> &label);

// Whether a pick covers every selectable listed message ("全不选"); false when none is selectable.
bool chatAllSelected(const ChatHistory &messages, int pickedCount);

// The one summary of a batch: everything done gives `whole`; otherwise
// `<verb> done 条，failed 条<tail>` as each batch words it.
QString chatBatchForwardSummary(int sent, int failed);
QString chatBatchDeleteSummary(int deleted, int failed);
QString chatBatchRecallSummary(int recalled, int failed, const QString &firstFailure);

} // namespace orvane
