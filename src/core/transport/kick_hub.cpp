/*
 * Turns signs of a kick into notices and broadcasts them through one process-wide signal.
 * KickNotice::parse builds the notice for an IM kick, asking banMessageOfKickPayload first, and
 * leaves emitting to its caller. A failed server reply goes through emitIfSessionReplaced, which
 * emits by itself.
 */
#include "core/transport/kick_hub.h"

#include "core/base/json_in.h"
#include "core/base/json_read.h"

namespace orvane {

KickHub &KickHub::instance()
{
    static KickHub *hub = new KickHub; // lives for the whole process, never closed
    return *hub;
}

void KickHub::emit(const KickNotice &notice) { Q_EMIT noticed(notice); }

std::optional<QString> banMessageOfKickPayload(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    const std::optional<Json> decoded = parseJsonIn(*text);
    if (!decoded) {
        // A description that is not JSON still counts as a ban when it contains the marker, but no
        // reason can be read from it.
        if (text->contains(QStringLiteral("user_banned")))
            return kBannedText;
        return std::nullopt;
    }
    if (!decoded->is_object() || jsonText(decoded->value("type", Json())) != QStringLiteral("user_banned"))
        return std::nullopt;
    const auto reason = decoded->find("reason");
    // A missing, non-text or blank reason falls through to the general ban text.
    if (reason != decoded->end() && reason->is_string()) {
        const QString trimmed = jsonText(*reason).trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return kBannedText;
}

KickNotice KickNotice::parse(std::optional<int> reason, const std::optional<QString> &description)
{
    // The ban check comes first, so reason 1 with a "user_banned" description gives Banned, not
    // Kicked.
    if (auto ban = banMessageOfKickPayload(description))
        return {AccessHoldKind::Banned, *ban};
    if (reason == 1 || reason == 3)
        return {AccessHoldKind::Kicked, kKickedElsewhereText};
    // Reason 2, no reason and unknown numbers all get the general text.
    return {AccessHoldKind::Kicked, kKickedText};
}

std::optional<QString> jsonTextForm(const std::optional<Json> &value)
{
    if (!value)
        return std::nullopt;
    if (value->is_string())
        return jsonText(*value);
    try {
        return jsonTextForm(*value, "code").value_or(QStringLiteral("null"));
    } catch (const JsonParseError &) {
        return std::nullopt; // deeper than the reader lets in: not a code anyone sent
    }
}

bool isSessionReplaced(const std::optional<Json> &code)
{
    // Only a text can read "SESSION_REPLACED"; nothing else needs writing out to compare.
    return code && code->is_string() && jsonText(*code) == QStringLiteral("SESSION_REPLACED");
}

void emitIfSessionReplaced(const std::optional<Json> &code, const std::optional<QString> &token)
{
    if (isSessionReplaced(code))
        KickHub::instance().emit({AccessHoldKind::Kicked, kKickedElsewhereText, token});
}

} // namespace orvane

#include "moc_kick_hub.cpp"
