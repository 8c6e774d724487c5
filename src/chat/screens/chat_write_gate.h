#pragma once

#include "core/records/team_lock.h"
#include "core/records/team_profile.h"
#include "core/base/time_source.h"

#include <QString>
#include <optional>

namespace orvane {

inline const QString kSelfChatBannedText = QStringLiteral("你已被禁言，无法发送消息");
inline const QString kMuteAllWithOwnerText = QStringLiteral("全员禁言中（含群主），解除后可发言");
inline const QString kMuteAllText = QStringLiteral("全员禁言中，仅群主与管理员可发言");
inline const QString kOutsideSpeakWindowText = QStringLiteral("当前不在发言时段");

// Whether, and why, the own account may not write in a conversation right now. Read from
// the loaded team (none in a one-to-one chat or before the team is loaded), the lock the page
// knows and the clock; a one-to-one chat is never gated.
struct ChatWriteGate
{
    QString selfRole = QStringLiteral("member");
    bool selfChatBanned = false;
    bool muteAllBlocked = false;
    bool teamWriteBlocked = false;
    bool speakWindowBlocked = false;
    // Team mode 3 silences the owner too.
    bool muteAllWithOwner = false;
    std::optional<QString> speakWindowNotice;

    bool muteBlocked() const { return selfChatBanned || muteAllBlocked; }
    // The lock first, then the own mute, the team-wide mute and the speaking windows.
    bool outgoingBlocked() const
    {
        return teamWriteBlocked || selfChatBanned || muteAllBlocked || speakWindowBlocked;
    }
    QString muteNotice() const;

    bool operator==(const ChatWriteGate &) const = default;
};

ChatWriteGate chatWriteGateOf(bool isTeam, const std::optional<TeamProfile> &team, TeamLockState lock,
                              const QString &ownAccid, Instant now);

} // namespace orvane
