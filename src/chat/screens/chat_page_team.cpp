/*
 * Handles what is specific to teams on the chat page: lock hints, leaving a team that is over, the
 * settings entry and the announcement prompt. The loaded profile in team_ takes precedence over
 * the peer data in params_, which serves until a profile is there. An announcement goes from
 * scheduleAnnouncementPrompt or recheckAnnouncement to promptAnnouncement, which compares it with
 * the stored hashes and emits the prompt; announcementClosed then records it on the server and in
 * the local store. Coroutines must check that the page still exists after waiting, before they use
 * its members.
 */
#include "chat/screens/chat_page_state.h"
#include "contacts/official_cs_identity.h"

#include "ui/nav/page_stack.h"
#include "chat/screens/chat_message_list_model.h"
#include "chat/screens/chat_page_team_announcement.h"
#include "chat/screens/chat_write_gate.h"
#include "chat/screens/chatting_route_hold.h"
#include "core/api/core_client.h"

#include <QTimer>

namespace orvane {
namespace {

QString teamExitSnackText(TeamExitKind kind)
{
    switch (kind) {
    case TeamExitKind::Dissolved:
        return QStringLiteral("该群已解散");
    case TeamExitKind::Kicked:
        return QStringLiteral("你已被移出群聊");
    case TeamExitKind::Left:
        return QStringLiteral("已退出群聊");
    case TeamExitKind::Ended:
        return QStringLiteral("你已不在该群");
    case TeamExitKind::Joined:
        return QStringLiteral("有成员加入群聊");
    case TeamExitKind::Transferred:
        return QStringLiteral("群主已转让");
    case TeamExitKind::Manager:
        return QStringLiteral("管理员已变更");
    }
    return QString();
}

// Detached: the page may be gone by the time the server answers, and the mark still counts.
QCoro::Task<void> teamMarkAnnouncementRead(std::shared_ptr<CoreClient> client, QString token, QString teamId,
                                           QString hash)
{
    // The caller drops the task without awaiting it, so the parameters are taken by value and live
    // in the coroutine's own frame.
    try {
        auto mark = client->markTeamAnnouncementRead(token, teamId, hash);
        co_await mark;
    } catch (...) {
        // The next device that opens the team prompts once more at worst.
    }
}

QCoro::Task<void> teamRememberAnnouncement(std::shared_ptr<AnnouncementSeenStore> store, QString accid,
                                           QString teamId, QString hash)
{
    // Read again: another page may have written its own team's entry meanwhile.
    auto load = store->load(accid);
    AnnouncementSeenMap seen = co_await load;
    // save replaces the account's whole map, so the new hash goes into a freshly loaded one to
    // keep the other teams' entries.
    seen.insert(teamId, hash);
    auto save = store->save(accid, seen);
    co_await save;
}

} // namespace

const Clock &ChatPageState::clock() const { return services_.clock ? *services_.clock : systemClock(); }

TeamLockState ChatPageState::teamLock() const
{
    if (!isTeam())
        return TeamLockState::None;
    return team_ ? team_->teamLock() : params_.conversation.peer.teamLock();
}

std::optional<Instant> ChatPageState::teamFrozenUntil() const
{
    // Unlike teamLock, this falls back to the peer data also when a profile is loaded but carries
    // no end time.
    if (team_ && team_->frozenUntil)
        return team_->frozenUntil;
    return params_.conversation.peer.frozenUntil;
}

void ChatPageState::showTeamLockedHint()
{
    if (!mounted())
        return;
    // One hint is shown, in order of precedence: a team lock hides a mute, and a mute hides the
    // speaking window. Each has a fixed text or its own notice to fall back on.
    const ChatWriteGate gate = writeGate();
    QString text;
    if (gate.teamWriteBlocked)
        text = teamLockNoticeText(teamLock(), teamFrozenUntil()).value_or(QStringLiteral("该群已被冻结，成员暂时无法发言"));
    else if (gate.muteBlocked())
        text = gate.muteNotice();
    else
        text = gate.speakWindowNotice.value_or(kOutsideSpeakWindowText);
    Q_EMIT snack(text);
}

// Compares only the fields listed here, so a new announcement alone counts as unchanged. Without
// an old profile the gate counts as changed.
bool ChatPageState::teamGateUnchanged(const std::optional<TeamProfile> &old, const TeamProfile &fresh)
{
    if (!old)
        return false;
    if (old->chatBannedMode != fresh.chatBannedMode || !old->sameSpeakWindows(fresh)
        || old->teamLock() != fresh.teamLock() || old->serverExtension != fresh.serverExtension
        || old->members.size() != fresh.members.size())
        return false;
    // Members are compared by position, so the same people in another order count as a change. The
    // size check above keeps the index valid for both lists.
    for (qsizetype i = 0; i < old->members.size(); ++i) {
        const TeamMemberInfo &a = old->members.at(i);
        const TeamMemberInfo &b = fresh.members.at(i);
        if (a.accid != b.accid || a.chatBanned != b.chatBanned || a.role != b.role)
            return false;
    }
    return true;
}

bool ChatPageState::showTeamWindowHint() const { return !teamHint_.isEmpty() && !hasMore_; }

void ChatPageState::abandonOpenTeam(TeamExitKind kind)
{
    // abandoning_ is not reset here, so a second exit report does nothing: the snack appears once
    // and the route is taken off the stack once.
    if (!mounted() || abandoning_)
        return;
    abandoning_ = true;
    // The page stays empty until it goes: nothing may fill it again.
    stopPoll();
    // With the profile gone, teamLock and teamFrozenUntil answer from the peer data again.
    team_.reset();
    messages_.clear();
    model_->apply(messages_);
    discardComposerDraft();
    Q_EMIT composerCleared();
    Q_EMIT snack(teamExitSnackText(kind));
    Q_EMIT changed();
    // Embedded in the desktop shell the route is the window's root screen: it stays, and
    // the empty page waits for the shell to select another conversation.
    PageRoute *route = chattingHold_->route();
    if (params_.desktop || !route || !route->isActive() || !route->stack())
        return;
    // If other pages lie on top, a pop would close the wrong one, so this route is removed from
    // beneath them.
    if (route->isCurrent())
        route->stack()->pop();
    else
        route->stack()->remove(route);
}

QString ChatPageState::title() const
{
    return peerIsOfficial() ? QStringLiteral("官方客服") : params_.conversation.peer.title();
}

bool ChatPageState::peerIsOfficial() const
{
    return !isTeam() && OfficialCsIdentity::instance().matches(params_.conversation.peer.accid);
}

// Only a deleted team loses its settings; a frozen one keeps them. openChatSettings applies the
// same test before it opens the team card.
bool ChatPageState::settingsAvailable() const { return !isTeam() || teamLock() != TeamLockState::Deleted; }

void ChatPageState::openChatSettings()
{
    if (!mounted())
        return;
    if (isTeam()) {
        const QString teamId = params_.conversation.peer.teamId.value_or(QString()).trimmed();
        if (!teamId.isEmpty() && teamLock() != TeamLockState::Deleted)
            Q_EMIT openTeamCard(teamId);
        return;
    }
    const QString accid = params_.conversation.peer.accid.trimmed();
    if (!accid.isEmpty())
        Q_EMIT openPeerProfile(accid);
}

void ChatPageState::teamCardClosed(std::optional<TeamExitKind> exit)
{
    if (!mounted())
        return;
    // Without an exit the user is still in the team, but the card may have changed it, so the
    // profile is loaded again.
    if (exit)
        abandonOpenTeam(*exit);
    else
        reloadTeam();
}

std::shared_ptr<AnnouncementSeenStore> ChatPageState::announcementSeen()
{
    // The store is created on first use and then kept. Each store has its own write chain, so
    // sharing one instance sends this page's saves through the same chain.
    if (!announcementSeen_)
        announcementSeen_ = services_.announcementSeen ? services_.announcementSeen : createAnnouncementSeenStore();
    return announcementSeen_;
}

void ChatPageState::scheduleAnnouncementPrompt(const std::optional<TeamProfile> &team)
{
    const QString teamId = params_.conversation.peer.teamId.value_or(QString()).trimmed();
    if (!isTeam() || !team || teamId.isEmpty())
        return;
    // After the first frame of the loaded list.
    QTimer::singleShot(0, this, [this, profile = *team, teamId] {
        if (mounted())
            promptAnnouncement(profile, teamId);
    });
}

QCoro::Task<void> ChatPageState::recheckAnnouncement()
{
    const QString teamId = params_.conversation.peer.teamId.value_or(QString()).trimmed();
    if (!isTeam() || teamId.isEmpty() || !mounted() || abandoning_)
        co_return;
    // The page may be destroyed while the profile is being read; the guarded pointer shows this
    // afterwards.
    QPointer<ChatPageState> self(this);
    auto read = readTeamQuietly();
    const std::optional<TeamProfile> team = co_await read;
    // gone(self) has to come before abandoning_, which is a member and must not be read once the
    // page is destroyed.
    if (!team || gone(self) || abandoning_)
        co_return;
    team_ = team;
    Q_EMIT changed();
    auto prompt = promptAnnouncement(*team, teamId);
    co_await prompt;
}

QCoro::Task<void> ChatPageState::promptAnnouncement(TeamProfile team, QString teamId)
{
    QPointer<ChatPageState> self(this);
    // The store and the account are held locally, so the save further down needs nothing from the
    // page.
    std::shared_ptr<AnnouncementSeenStore> store = announcementSeen();
    const QString accid = params_.session.accid;
    auto load = store->load(accid);
    AnnouncementSeenMap seen = co_await load;
    if (gone(self))
        co_return;
    const std::optional<QString> local = seen.contains(teamId) ? std::optional<QString>(seen.value(teamId))
                                                               : std::nullopt;
    // Three records can suppress the prompt: the hash last prompted by this page, the one stored
    // on this device and the one the server reports in the profile.
    const AnnouncementPromptDecision decision = decideAnnouncementPrompt(
        team.announcement, isTeam(), promptedAnnouncement_, local, team.seenAnnouncementHash);
    switch (decision.action) {
    case AnnouncementPromptDecision::Action::None:
        break;
    case AnnouncementPromptDecision::Action::Forget:
        // Storage is written only if the team had an entry to remove.
        if (seen.remove(teamId) > 0) {
            auto save = store->save(accid, seen);
            co_await save;
        }
        break;
    case AnnouncementPromptDecision::Action::Prompt:
        // Set before the signal, so a second check that was also waiting for its load finds this
        // hash and does not prompt again.
        promptedAnnouncement_ = decision.hash;
        Q_EMIT announcementPrompt(teamId, decision.hash, team.announcement.value_or(QString()));
        break;
    }
}

void ChatPageState::announcementClosed(const QString &teamId, const QString &hash)
{
    // Both tasks run on their own: a failed server mark does not keep the hash from being stored
    // locally.
    teamMarkAnnouncementRead(client(), params_.session.token, teamId, hash);
    teamRememberAnnouncement(announcementSeen(), params_.session.accid, teamId, hash);
}

} // namespace orvane
