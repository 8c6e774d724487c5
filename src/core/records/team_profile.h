#pragma once

#include "core/base/json.h"
#include "core/records/speak_span.h"
#include "core/records/team_lock.h"
#include "core/base/time_source.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// One member of a team, in the server's order.
struct TeamMemberInfo
{
    QString accid;
    std::optional<QString> nickname;
    QString role = QStringLiteral("member"); // "owner", "manager" or "member"
    std::optional<QString> avatarUrl;
    std::optional<QString> teamNick; // the member's nickname within this team
    bool chatBanned = false;         // muted in this team

    bool operator==(const TeamMemberInfo &) const = default;
};

// A team as the product server describes it.
struct TeamProfile
{
    QString teamId;
    QString name;
    QString ownerAccid;
    int memberCount = 0;
    qint64 conversationId = 0; // the team's conversation on the product server; 0: unknown
    QList<TeamMemberInfo> members;
    std::optional<QString> avatarUrl;
    bool groupReadAvailable = false;
    std::optional<QString> status; // "normal", "banned", "frozen" or "deleted"
    qint64 banStatus = 0;
    bool frozen = false;
    std::optional<Instant> frozenAt;
    std::optional<Instant> frozenUntil;
    std::optional<QString> announcement;
    std::optional<QString> seenAnnouncementHash; // 16 lower-case hex digits
    std::optional<QString> intro;
    int chatBannedMode = 0; // 0 none; 1 ordinary members muted; 3 everyone muted
    std::optional<int> speakWindowStart; // legacy single window, kept unchecked
    std::optional<int> speakWindowEnd;
    QList<SpeakSpan> speakWindows;
    int inviteMode = 1; // 1: ordinary members may invite
    QString serverExtension;
    int memberLimit = 50;
    QString quotaOverflowHint;
    std::optional<qint64> levelId;
    QString levelName;

    TeamLockState teamLock() const;
    // The windows list, else the legacy pair as stored, else none.
    QList<SpeakSpan> effectiveSpeakWindows() const;
    // Same effective windows, in the same order.
    bool sameSpeakWindows(const TeamProfile &other) const;

    bool operator==(const TeamProfile &) const = default;
};

// The team object of a reply. Keys read as text or number fail the parse with
// JsonParseError when they hold another JSON type, also the keys that are not kept; a
// missing key takes its default.
TeamProfile parseTeamProfile(const Json &map);

// "owner", "manager" or "member" from a role number (1, 2) or a role word in any case.
QString teamMemberRoleOf(const Json &value);

// Whether members are barred from opening each other's cards: true unless the team's
// server extension says "card_disabled": 0 (or "0"). Never fails.
bool teamCardDisabledOf(const TeamProfile *profile);

// Who may wipe a team's message memory: the owner and the managers (the role trimmed).
bool canWipeTeamMemory(const QString &role);

} // namespace orvane
