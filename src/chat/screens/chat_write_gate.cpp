/*
 * Works out whether the own account may write and supplies the page state's answers about sending
 * and the connection. chatWriteGateOf computes a gate from plain values, and ChatPageState feeds
 * it the current team, lock, account and time on each question. followLink keeps the last client
 * and announces link changes, so that the page can ask again.
 */
#include "chat/screens/chat_write_gate.h"

#include "chat/screens/chat_page_state.h"
#include "core/api/live_link.h"
#include "core/transport/network_link.h"
#include "core/records/speak_span.h"


namespace orvane {

QString ChatWriteGate::muteNotice() const
{
    // The own ban is named before a team-wide mute. With no mute at all this still returns
    // kMuteAllText, so check muteBlocked() first.
    if (selfChatBanned)
        return kSelfChatBannedText;
    return muteAllWithOwner ? kMuteAllWithOwnerText : kMuteAllText;
}

// isTeam guards just the speaking windows and the team-wide mute; the lock and the own ban are
// taken from the arguments as they are.
ChatWriteGate chatWriteGateOf(bool isTeam, const std::optional<TeamProfile> &team, TeamLockState lock,
                              const QString &ownAccid, Instant now)
{
    ChatWriteGate gate;
    gate.teamWriteBlocked = lock == TeamLockState::Banned || lock == TeamLockState::Frozen
                            || lock == TeamLockState::Deleted;
    if (team) {
        const QString own = ownAccid.trimmed();
        for (const TeamMemberInfo &member : team->members) {
            // An account that is not in the member list keeps the default role "member" and no
            // ban, so the checks below treat it as an ordinary member.
            if (member.accid.trimmed() != own)
                continue;
            gate.selfRole = member.role;
            gate.selfChatBanned = member.chatBanned;
            break;
        }
        const QList<SpeakSpan> windows = team->effectiveSpeakWindows();
        // Set whenever the team has windows, even while speaking is allowed; speakWindowBlocked
        // alone tells whether they block now.
        if (!windows.isEmpty())
            gate.speakWindowNotice = speakWindowsClosedMessage(windows);
        if (isTeam)
            gate.speakWindowBlocked = memberOutsideSpeakWindows(now, gate.selfRole, windows);
    }
    const int mode = team ? team->chatBannedMode : 0;
    gate.muteAllWithOwner = mode == 3;
    // Needs selfRole from the loop above. Mode 1 blocks a "member" and lets other roles through,
    // mode 3 blocks everyone, and a missing team counts as mode 0.
    if (isTeam)
        gate.muteAllBlocked = mode == 3 || (mode == 1 && gate.selfRole == QLatin1String("member"));
    return gate;
}

ChatWriteGate ChatPageState::writeGate() const
{
    return chatWriteGateOf(isTeam(), team_, teamLock(), params_.session.accid, clock().nowMicros());
}

// Each of these accessors builds a fresh gate and reads the clock, so two calls can differ around
// a window's edge. Take writeGate() once when several answers must agree.
QString ChatPageState::selfTeamRole() const { return writeGate().selfRole; }
bool ChatPageState::selfChatBanned() const { return writeGate().selfChatBanned; }
bool ChatPageState::muteAllBlocked() const { return writeGate().muteAllBlocked; }
bool ChatPageState::muteBlocked() const { return writeGate().muteBlocked(); }
bool ChatPageState::teamWriteBlocked() const { return writeGate().teamWriteBlocked; }
bool ChatPageState::speakWindowBlocked() const { return writeGate().speakWindowBlocked; }
bool ChatPageState::outgoingBlocked() const { return writeGate().outgoingBlocked(); }
QString ChatPageState::muteNotice() const { return writeGate().muteNotice(); }
std::optional<QString> ChatPageState::speakWindowNotice() const { return writeGate().speakWindowNotice; }
bool ChatPageState::sendHeld() const { return offline() || networkLink().sendHeld(); }

std::shared_ptr<CoreClient> ChatPageState::client() const
{
    // The remembered client is used only when there is no link; a null client from an existing
    // link is returned as it is.
    if (params_.link)
        return params_.link->coreClient();
    return lastClient_;
}

bool ChatPageState::offline() const { return params_.link && params_.link->offline(); }

void ChatPageState::followLink()
{
    LiveLink *link = params_.link;
    if (!link)
        return;
    // Read once here because the signal reports later changes only. Calling followLink again would
    // add a second set of connections, and each change would be handled twice.
    lastClient_ = link->coreClient();
    wires_.append(connect(link, &LiveLink::coreClientChanged, this, [this] {
        // The client is remembered even while the page is not mounted; only the signal waits for
        // mounting.
        if (params_.link)
            lastClient_ = params_.link->coreClient();
        if (mounted())
            Q_EMIT changed();
    }));
    wires_.append(connect(link, &LiveLink::offlineChanged, this, [this](bool nowOffline) {
        if (!mounted())
            return;
        Q_EMIT changed();
        // Back online: what was held or failed while offline catches up now.
        if (!nowOffline)
            resumeAfterOffline();
    }));
}

} // namespace orvane
