/*
 * Reads team notices out of an attachment, as a display line or as the operation code and account
 * ids for exit handling. Both public functions decode the raw JSON, look for a typed notification
 * and combine the two. For the code the typed value wins and raw "ope" is the fallback, while
 * account ids from both are joined.
 */
#include "im/read/nim_message_mapping.h"

#include "core/base/json_read.h"
#include "im/read/nim_message_mapping_raw.h"
#include "im/teams/team_notice_line.h"

namespace orvane {
namespace {

// The text form of every usable element of a list value, untrimmed.
QStringList noticeIds(const std::optional<Json> &raw, const char *key)
{
    QStringList ids;
    if (!raw)
        return ids;
    const auto found = raw->find(key);
    if (found == raw->end() || !found->is_array())
        return ids;
    for (const Json &item : *found) {
        std::optional<QString> text;
        try {
            text = jsonTextForm(item, key);
        } catch (const std::exception &) {
            continue; // nested deeper than any notice carries
        }
        if (text && !text->trimmed().isEmpty())
            ids.append(*text);
    }
    return ids;
}

// The pointer leads into the caller's optional and is valid only as long as that attachment lives.
// Null means another type or no attachment.
const NimAttachment *notificationOf(const std::optional<NimAttachment> &attachment)
{
    return attachment && attachment->kind == NimAttachmentKind::Notification ? &*attachment : nullptr;
}

std::optional<int> notificationOpe(const NimAttachment *notification)
{
    if (!notification || !notification->notificationType)
        return std::nullopt;
    return nimTeamOperationCode(*notification->notificationType);
}

// Typed ids come first, then raw "accids", then raw "targetIds". An id found in two of them
// appears twice.
QStringList noticeAccountIds(const NimAttachment *notification, const std::optional<Json> &raw)
{
    QStringList ids = notification ? notification->targetIds : QStringList();
    ids += noticeIds(raw, "accids");
    ids += noticeIds(raw, "targetIds");
    return ids;
}

} // namespace

std::optional<QString> noticeTextFromAttachment(const std::optional<NimAttachment> &attachment)
{
    if (!attachment)
        return std::nullopt;
    const std::optional<Json> raw = nim_raw::rawAttachmentMap(*attachment);
    const NimAttachment *notification = notificationOf(attachment);
    // An attachment of another type counts as a notice only if its raw JSON has an "ope" key.
    if (!notification && (!raw || !raw->contains("ope")))
        return std::nullopt;
    const QStringList ids = noticeAccountIds(notification, raw);
    Json code;
    if (const auto ope = notificationOpe(notification))
        code = *ope;
    else if (raw && raw->contains("ope"))
        code = raw->at("ope");
    // For a raw-only notice, {"ope": null} without ids says nothing and gives none. A typed
    // notification goes on even with a null code.
    if (code.is_null() && ids.isEmpty() && !notification)
        return std::nullopt;
    std::optional<QString> teamName;
    if (raw) {
        const auto tname = raw->find("tname");
        if (tname != raw->end() && tname->is_string())
            teamName = jsonText(*tname);
    }
    return teamNoticeLine(code, teamName);
}

// Unlike noticeTextFromAttachment, this does not demand an "ope" key: ids are collected even when
// no code is found, and the code then stays unset.
NimExitNotice exitNoticeFromAttachment(const std::optional<NimAttachment> &attachment)
{
    NimExitNotice notice;
    if (!attachment)
        return notice;
    const std::optional<Json> raw = nim_raw::rawAttachmentMap(*attachment);
    const NimAttachment *notification = notificationOf(attachment);
    notice.accountIds = noticeAccountIds(notification, raw);
    notice.code = notificationOpe(notification);
    if (!notice.code && raw && raw->contains("ope"))
        notice.code = opeCode(raw->at("ope"));
    return notice;
}

} // namespace orvane
