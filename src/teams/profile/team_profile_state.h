#pragma once

#include "core/records/team_admin_records.h"
#include "core/records/team_profile.h"
#include "teams/profile/team_profile_edits.h"
#include "teams/profile/team_profile_inputs.h"
#include "teams/profile/team_profile_rules.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QVariant>
#include <optional>

namespace orvane {

class HiddenConversationController;
struct TeamRefresh;

// The team profile card: the loaded team, the load's progress and error, the rules that
// follow from the user's role, and the actions that change the team. No widgets: the page
// asks the questions (confirmations, pickers, dialogs) and hands the answers here. Results
// that arrive after it is gone are dropped; of loads that overlap, only the latest started
// one writes its result.
class TeamProfileState final : public QObject
{
    Q_OBJECT
public:
    explicit TeamProfileState(TeamProfileInputs inputs, QObject *parent = nullptr);
    ~TeamProfileState() override;

    const TeamProfileInputs &inputs() const { return inputs_; }
    const std::optional<TeamProfile> &team() const { return team_; }
    const TeamProfile *teamOrNull() const { return team_ ? &*team_ : nullptr; }
    const QList<TeamQuotaRequest> &quotaRequests() const { return quota_; }
    bool loading() const { return loading_; }
    const std::optional<QString> &error() const { return error_; }
    bool clearChatBusy() const { return clearChatBusy_; }
    bool hideBusy() const { return hideBusy_; }
    bool membersExpanded() const { return expanded_; }
    int loadsStarted() const { return loadGeneration_; }

    QString title() const { return teamChatInfoTitle(teamOrNull()); }
    QString selfAccid() const { return inputs_.screens.session.accid; }
    QString selfRole() const { return teamSelfRole(teamOrNull(), selfAccid()); }
    bool selfIsOwner() const { return selfRole() == QLatin1String("owner"); }
    bool selfIsStaff() const;
    bool selfIsMember() const { return teamSelfListed(teamOrNull(), selfAccid()); }
    bool canInvite() const { return teamCanInvite(teamOrNull(), selfAccid()); }
    bool canShareCard() const { return teamCanShareCard(teamOrNull(), selfAccid()); }
    // The members in the strip's order and what of them shows.
    QList<TeamMemberInfo> cardMembers() const;
    TeamStripPlan stripPlan() const;
    // A member tile tapped: the nickname editor opens for it (the own tile, every tile for the
    // owner); else the member's profile unless the team keeps member cards closed.
    enum class MemberTap { EditNick, OpenProfile, Nothing };
    MemberTap memberTap(const TeamMemberInfo &member) const;
    // The hidden-conversation key of the team, and whether the published controller hides it.
    std::optional<QString> hiddenKey() const;
    bool teamHidden() const;
    // The members an owner may hand the team to: everybody listed but the user.
    QList<TeamMemberInfo> transferCandidates() const;

    // Loads the team (and then the quota requests); an older load still running is ignored
    // from now on.
    QCoro::Task<void> load();
    // Shows every member; only ever turns on.
    void expandMembers();
    // A live team event: another team's is ignored; the user's own removal or the team's
    // dissolution closes the card with that kind; anything else reloads.
    void onTeamEvent(const TeamRefresh &refresh);

    // The actions, after the page asked what it had to ask. Each answers whether it held.
    QCoro::Task<bool> saveProfile(TeamProfileEdit edit);
    QCoro::Task<bool> saveNick(TeamMemberInfo member, QString text);
    QCoro::Task<void> invite(QStringList accids);
    QCoro::Task<bool> dismiss();
    QCoro::Task<bool> transferTo(QString accid);
    QCoro::Task<void> leave(bool clearChosen);
    QCoro::Task<void> setHidden(bool hidden);
    // The clear-chat flag around the page's clear, which shows its own question.
    bool beginClearChat();
    void endClearChat();

    // Runs a started request: on success the toast and a reload, else the failure's text.
    QCoro::Task<bool> run(QCoro::Task<void> action, QString successText);

    // A team that completed the conversation row for "发送消息"; none without a conversation.
    std::optional<ConversationSummary> chatConversation() const;
    QCoro::Task<std::optional<ConversationSummary>> resolveChatConversation();

Q_SIGNALS:
    void changed();
    void toast(const QString &text);
    // The card is to close with this result (true: left; a TeamExitKind name; none).
    void closeRequested(const QVariant &result);

private:
    NimTeamOps *teamOps();
    void noteExit(const TeamExitNotice &notice);

    TeamProfileInputs inputs_;
    std::optional<TeamProfile> team_;
    QList<TeamQuotaRequest> quota_;
    bool loading_ = true;
    std::optional<QString> error_;
    bool clearChatBusy_ = false;
    bool hideBusy_ = false;
    bool expanded_ = false;
    int loadGeneration_ = 0;
    std::shared_ptr<NimTeamOps> ownTeamOps_;
};

} // namespace orvane
