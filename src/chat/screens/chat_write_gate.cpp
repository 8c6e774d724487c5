#include "chat/screens/chat_write_gate.h"

#include "chat/screens/chat_page_state.h"
#include "core/transport/network_link.h"
#include "core/records/speak_span.h"

namespace orvane {

QString ChatWriteGate::muteNotice() const
{
    if (selfChatBanned)
        return kSelfChatBannedText;
    return muteAllWithOwner ? kMuteAllWithOwnerText : kMuteAllText;
}

ChatWriteGate chatWriteGateOf(bool isTeam, const std::optional<TeamProfile> &team, TeamLockState lock,
                              const QString &ownAccid, Instant now)
{
    ChatWriteGate gate;
    gate.teamWriteBlocked = lock == TeamLockState::Banned || lock == TeamLockState::Frozen
                            || lock == TeamLockState::Deleted;
    if (team) {
        const QString own = ownAccid.trimmed();
        for (const TeamMemberInfo &member : team->members) {
            if (member.accid.trimmed() != own)
                continue;
            gate.selfRole = member.role;
            gate.selfChatBanned = member.chatBanned;
            break;
        }
        const QList<SpeakSpan> windows = team->effectiveSpeakWindows();
        if (!windows.isEmpty())
            gate.speakWindowNotice = speakWindowsClosedMessage(windows);
        if (isTeam)
            gate.speakWindowBlocked = memberOutsideSpeakWindows(now, gate.selfRole, windows);
    }
    const int mode = team ? team->chatBannedMode : 0;
    gate.muteAllWithOwner = mode == 3;
    if (isTeam)
        gate.muteAllBlocked = mode == 3 || (mode == 1 && gate.selfRole == QLatin1String("member"));
    return gate;
}

ChatWriteGate ChatPageState::writeGate() const
{
    return chatWriteGateOf(isTeam(), team_, teamLock(), params_.session.accid, clock().nowMicros());
}

QString ChatPageState::selfTeamRole() const { return writeGate().selfRole; }
bool ChatPageState::selfChatBanned() const { return writeGate().selfChatBanned; }
bool ChatPageState::muteAllBlocked() const { return writeGate().muteAllBlocked; }
bool ChatPageState::muteBlocked() const { return writeGate().muteBlocked(); }
bool ChatPageState::teamWriteBlocked() const { return writeGate().teamWriteBlocked; }
bool ChatPageState::speakWindowBlocked() const { return writeGate().speakWindowBlocked; }
bool ChatPageState::outgoingBlocked() const { return writeGate().outgoingBlocked(); }
QString ChatPageState::muteNotice() const { return writeGate().muteNotice(); }
std::optional<QString> ChatPageState::speakWindowNotice() const { return writeGate().speakWindowNotice; }
bool ChatPageState::sendHeld() const { return params_.offline || networkLink().sendHeld(); }

void ChatPageState::setLinkInputs(std::shared_ptr<CoreClient> client, bool offline)
{
    if (params_.client == client && params_.offline == offline)
        return;
    params_.client = std::move(client);
    params_.offline = offline;
    Q_EMIT changed();
}

} // namespace orvane
