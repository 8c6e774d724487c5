#pragma once

#include "core/base/time_source.h"
#include "imsdk/nim_message.h"
#include "imsdk/nim_message_records.h"

#include <QString>
#include <optional>

namespace orvane {

struct ChatMessage;

// The answer of revoking another member's message: revoked {true, none, false}; refused
// {false, code, false}; the SDK has no copy {false, none, true}.
struct RevokeOthersResult
{
    bool ok = false;
    std::optional<int> code;
    bool missing = false;

    bool operator==(const RevokeOthersResult &) const = default;
};

// A team owner may edit a text message for this long after it was sent.
inline constexpr Instant kMessageEditWindowMicros = 604'800'000'000; // 7 days
// Two edit submits of one message need at least this much time between them.
inline constexpr qint64 kMessageEditSubmitGapMs = 1000;

// The caller's conversation type code: 3 a super team, 2 a team, anything else one to one.
NimConversationType nimConversationTypeOfCode(int conversationType);

// The SDK reference of a message: its sender, receiver, ids, the conversation and the
// sending time in whole milliseconds (rounded down).
NimMessageRefer nimMessageReferOf(const QString &conversationId, const ChatMessage &message, int conversationType);

// A record that only shows a bracketed summary ("[图片]") because its content never arrived:
// not recalled, not text, no media, not a located location message.
bool messageIsPlaceholder(const ChatMessage &message);

// Whether the edit action is offered: the team owner, a sent text message, at most 7 days
// old (a time after `now` passes). The sender is not tested: an owner edits any member's text.
bool canModifyMessage(const ChatMessage &message, Instant now, const QString &selfTeamRole);

// The edit rate limit over one process-wide table (message key → last accepted submit, in
// ms): false within 1000 ms of the last accepted submit, leaving the table as it is; else
// the submit is noted and allowed. A later failed edit still counts as a submit.
bool modifyMessageSubmitAllowed(const ChatMessage &message, Instant now);

// The per-message key of voice texts and the edit limit: the server id, else the client id,
// else "id:" and the core id.
QString voiceToTextKey(const ChatMessage &message);

// An audio message with a stored voice URL that is neither recalled, pending nor failed.
bool chatMayVoiceToText(const ChatMessage &message);

// The request for an audio message: its voice URL, the type from the URL, 16 kHz, and the
// duration in milliseconds.
NimVoiceToTextParams voiceToTextParams(const ChatMessage &message);
// "wav", "mp3" or "amr" from the URL path's extension; "aac" for anything else.
QString voiceToTextMime(const QString &url);
// The request for a local recording (AAC, 16 kHz).
NimVoiceToTextParams voiceToTextParamsFromPath(qint64 durationMs, const QString &path);

} // namespace orvane
