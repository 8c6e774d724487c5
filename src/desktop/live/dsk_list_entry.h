#pragma once

#include "core/records/peer_info.h"
#include "core/base/time_source.h"
#include "core/records/team_directory_faces.h"

#include <QList>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <optional>

namespace orvane {

struct ConversationSummary;
class PersonNameBook;

// Whether an account id is one of the official customer-service accounts.
using DskOfficialMatch = std::function<bool(const QString &accid)>;

// One row of the desktop message list, as the list shows it.
struct DskListEntry
{
    QString key;
    QString title;
    QString preview;
    QString timeText;
    int unread = 0;
    bool pinned = false;
    bool muted = false;
    bool isTeam = false;
    QString peerId;
    std::optional<QString> avatarUrl;
    std::optional<int> memberCount;
    QList<TeamAvatarFace> faces;

    bool operator==(const DskListEntry &) const = default;
};

// What a row shows besides its own fields.
struct DskEntryContext
{
    Instant now = 0;             // "today" for the time text
    QTimeZone zone = QTimeZone::systemTimeZone();
    DskOfficialMatch isOfficial; // none: no official accounts
    const PersonNameBook *names = nullptr;
};

// A team's title; "官方客服" for an official account; else the remark, the name book's
// names, the row's nickname, "用户" last.
QString dskPeerTitle(const PeerInfo &peer, const DskEntryContext &context);
// The trimmed last body; when empty "群聊" for a team and "好友" for a person.
QString dskConversationPreview(const ConversationSummary &row);
// Empty without a time; "HH:mm" when the local day is today's; else "M/D" (no year).
QString dskConversationWhen(const std::optional<Instant> &at, Instant now,
                            const QTimeZone &zone = QTimeZone::systemTimeZone());

DskListEntry dskEntryFromConversation(const ConversationSummary &row, const std::optional<QString> &avatarUrl,
                                      const QList<TeamAvatarFace> &faces, const DskEntryContext &context);

} // namespace orvane
