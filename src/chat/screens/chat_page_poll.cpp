#include "chat/screens/chat_page_state.h"

#include "core/api/core_client.h"
#include "im/teams/team_roam_history.h"

#include <algorithm>
#include <chrono>

namespace orvane {

void ChatPageState::ensurePoll()
{
    if (!params_.poll || poll_ || !mounted() || abandoning_ || !isForegroundState(lifecycle_))
        return;
    poll_ = timers_.createTimer([this] { onPollTick(); });
    poll_->start(std::chrono::milliseconds(kPollPeriodMs));
}

void ChatPageState::stopPoll() { poll_.reset(); }

void ChatPageState::onPollTick()
{
    // Passes do not wait for each other: a pass still running makes the next one a no-op.
    poll_->start(std::chrono::milliseconds(kPollPeriodMs));
    pullNewer();
}

QCoro::Task<void> ChatPageState::pullNewer()
{
    if (pulling_ || !mounted() || abandoning_)
        co_return;
    pulling_ = true;
    QPointer<ChatPageState> self(this);
    try {
        auto pass = pullPass();
        co_await pass;
    } catch (...) {
        // A failed pass is silent; the next tick tries again.
    }
    if (self)
        pulling_ = false;
}

QCoro::Task<void> ChatPageState::pullPass()
{
    QPointer<ChatPageState> self(this);
    qint64 newest = 0;
    for (const SharedChatMessage &message : std::as_const(messages_))
        newest = std::max(newest, message->id);
    if (nimId_.value_or(QString()).isEmpty()) {
        auto attach = attachMissingNimId();
        co_await attach;
        if (gone(self))
            co_return;
    }

    ChatHistory incoming;
    if (teamRoamAppliesHere() && !teamRoam().legacy()) {
        auto refresh = teamRoam().refresh();
        const TeamRoamShot shot = co_await refresh;
        if (gone(self))
            co_return;
        teamHint_ = shot.fromServer ? shot.hint : QString();
        incoming = shareChatMessages(shot.items);
    } else {
        MessagePageQuery latestQuery;
        latestQuery.limit = 30;
        auto latestRead = history(std::move(latestQuery));
        const MessagesPage latest = co_await latestRead;
        if (gone(self))
            co_return;
        // The newest page that reaches back to the newest shown message (or holds the whole
        // history) holds everything newer too: only a gap after it is read from the newest
        // shown on, so that an idle pass asks the server once.
        const bool reachesBack = newest > 0 && (!latest.hasMore || std::any_of(latest.items.begin(), latest.items.end(),
                                                                               [newest](const ChatMessage &item) {
                                                                                   return item.id > 0 && item.id <= newest;
                                                                               }));
        MessagesPage after;
        if (!reachesBack) {
            MessagePageQuery afterQuery;
            afterQuery.afterId = newest;
            auto afterRead = history(std::move(afterQuery));
            after = co_await afterRead;
            if (gone(self))
                co_return;
        }
        incoming = shareChatMessages(latest.items) + shareChatMessages(after.items);
    }
    if (abandoning_)
        co_return;
    const ChatHistory filled = fillFiles(foldIncomingMessages(messages_, incoming, &shownIndex_));
    // The list the last pass put in order, unchanged since, is in order still.
    const ChatHistory merged = sameChatHistory(filled, knownInOrder_) ? filled : chronologicalChatMessages(filled);
    knownInOrder_ = merged;
    // Unchanged messages keep their objects, so an idle pass changes nothing at all.
    if (merged != messages_)
        showMessages(merged, pinnedToLatest() && merged.size() > messages_.size());

    auto sync = runHook(hooks_.syncReadState);
    co_await sync;
    if (gone(self) || !isTeam())
        co_return;
    if (++pollTicks_ >= kPinPassEvery) {
        pollTicks_ = 0;
        auto pins = refreshPins();
        co_await pins;
        if (gone(self))
            co_return;
    }
    auto team = reloadTeam();
    co_await team;
}

QCoro::Task<std::optional<TeamProfile>> ChatPageState::readTeamQuietly()
{
    const QString teamId = params_.conversation.peer.teamId.value_or(QString()).trimmed();
    if (teamId.isEmpty() || !mounted())
        co_return std::nullopt;
    std::shared_ptr<CoreClient> client = this->client();
    const QString token = params_.session.token;
    try {
        auto read = client->getTeam(token, teamId);
        const TeamProfile team = co_await read;
        co_return team;
    } catch (...) {
        // A failed read leaves the team as it was; the next pass reads again.
        co_return std::nullopt;
    }
}

QCoro::Task<void> ChatPageState::reloadTeam()
{
    QPointer<ChatPageState> self(this);
    auto read = readTeamQuietly();
    const std::optional<TeamProfile> team = co_await read;
    if (!team)
        co_return;
    // Only what decides sending counts: a new name or announcement alone changes nothing here.
    if (gone(self) || abandoning_ || teamGateUnchanged(team_, *team))
        co_return;
    team_ = team;
    Q_EMIT changed();
}

QCoro::Task<void> ChatPageState::refreshPins()
{
    const QString teamId = params_.conversation.peer.teamId.value_or(QString()).trimmed();
    if (!isTeam() || teamId.isEmpty() || !mounted())
        co_return;
    QPointer<ChatPageState> self(this);
    std::shared_ptr<CoreClient> client = this->client();
    std::optional<QList<TeamPinnedItem>> pins;
    try {
        auto read = client->listTeamPins(params_.session.token, teamId);
        pins = co_await read;
    } catch (...) {
        co_return;
    }
    if (gone(self) || pins == pins_)
        co_return;
    pins_ = *pins;
    Q_EMIT changed();
}

} // namespace orvane
