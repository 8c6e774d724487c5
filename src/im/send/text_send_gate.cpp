/*
 * Decides whether a typed text may be sent and which notice the user sees if not. The checks run
 * in a fixed order and the first that fails sets the verdict, so an offline user with an overlong
 * text hears about the network. The trimmed text is filled in before the checks and is there even
 * on a refusal.
 */
#include "im/send/text_send_gate.h"

#include "core/records/peer_info.h"
#include "core/records/team_lock.h"
#include "sensitive/sensitive_lexicon.h"
#include "sensitive/sensitive_runtime.h"

namespace orvane {

TextSendVerdict gateTextSend(const TextSendGateInput &input)
{
    TextSendVerdict verdict;
    verdict.trimmed = input.text.trimmed();
    if (input.held) {
        verdict.refusal = TextSendRefusal::Held;
        verdict.notice = kTextSendOfflineText;
        return verdict;
    }
    if (input.writeBlocked) {
        verdict.refusal = TextSendRefusal::WriteBlocked;
        verdict.notice = *input.writeBlocked;
        return verdict;
    }
    if (verdict.trimmed.isEmpty()) {
        verdict.refusal = TextSendRefusal::Empty;
        return verdict;
    }
    // Blanks count: a text that only fits once trimmed is still refused.
    if (input.text.size() > kTextSendLimit || verdict.trimmed.size() > kTextSendLimit) {
        // For example, 4998 letters followed by three blanks count as 5001 and are refused.
        verdict.refusal = TextSendRefusal::TooLong;
        verdict.notice = kTextSendTooLongText;
        return verdict;
    }
    if (!input.lexicon) {
        if (input.runtime)
            input.runtime->noteFailOpen();
        return verdict;
    }
    if (input.lexicon->contains(verdict.trimmed)) {
        // The runtime is given the length of the refused text, not its words.
        if (input.runtime)
            input.runtime->noteBlocked(verdict.trimmed.size());
        verdict.refusal = TextSendRefusal::Sensitive;
        verdict.notice = kSensitiveBlockedMessage();
    }
    return verdict;
}

std::optional<QString> teamLockWriteBlock(const PeerInfo &peer)
{
    if (!peer.isTeam())
        return std::nullopt;
    return teamLockNoticeText(peer.teamLock(), peer.frozenUntil);
}

TextSendGateInput withProcessSensitiveWords(TextSendGateInput input)
{
    SensitiveRuntime &runtime = SensitiveRuntime::instance();
    // Replaces any list and runtime the caller had set; the input shares ownership of the list,
    // which keeps it alive during the check.
    input.lexicon = runtime.lexicon();
    input.runtime = &runtime;
    return input;
}

} // namespace orvane
