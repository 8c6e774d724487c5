/*
 * Builds, starts and tears down the state of one open conversation and routes outside events into
 * it. The constructor settles which services are used and fills the hooks; initState() then
 * subscribes to stores, read model, network and team events and starts the first load, and
 * dispose() undoes those subscriptions. Events end in a history reload, a poll pass, a team reload
 * or leaving the team, and the view learns of new state through changed(). Handlers first test
 * mounted() or gone(), since coroutines and plain callbacks can come back after the page was
 * disposed.
 */
#include "chat/screens/chat_page_state.h"

#include "chat/rows/chat_audio_playback.h"

#include "contacts/official_cs_identity.h"

#include "chat/sending/chat_outbox.h"

#include "chat/chat_clear_store.h"
#include "chat/chat_recall_notice_store.h"
#include "chat/chat_run_services.h"
#include "chat/screens/chat_message_list_model.h"
#include "chat/screens/chatting_route_hold.h"
#include "core/api/core_client.h"
#include "core/transport/errors.h"
#include "core/transport/network_link.h"
#include "core/records/sticker_catalog.h"
#include "im/read/nim_conversation_mapping.h"
#include "im/read/nim_read_port.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_session.h"
#include "im/stores/read_receipts_store.h"
#include "im/teams/team_events.h"
#include "im/teams/team_exit_hub.h"
#include "core/api/live_link.h"
#include "im/teams/team_exit_rows.h"
#include "im/teams/team_roam_history.h"

namespace orvane {

// This text doubles as a state marker: retry() and resumeAfterOffline() compare error_ with it and
// refuse to load again, so a deleted team stays final.
const QString ChatPageState::kTeamDeletedText = QStringLiteral("群已删除");
const QString ChatPageState::kNimSyncUnavailableText = QStringLiteral("云信同步暂不可用");
const QString ChatPageState::kMissingNimConversationText = QStringLiteral("缺少云信会话 id");

ChatPageState::ChatPageState(ChatPageParams params, ChatPageServices services, QObject *parent)
    : QObject(parent),
      params_(std::move(params)),
      services_(std::move(services)),
      timers_(services_.timers ? *services_.timers : systemTimers()),
      model_(new ChatMessageListModel(this))
{
    if (params_.link)
        lastClient_ = params_.link->coreClient();
    hooks_.tryFocusTarget = [this] { tryFocusTarget(); };
    wireConcernHooks();
    // Each service left unset gets a fallback here, so later code dereferences these pointers
    // without a null test. For the recall and receipt switches the order is the caller's store,
    // then the run's, then the shared instance.
    if (!services_.clearStore)
        services_.clearStore = &ChatClearStore::instance();
    // The switches come from the page's run, which keeps them in its engine's storage.
    const ChatRunServices *run = services_.run.get();
    if (!services_.recallNotices && run)
        services_.recallNotices = run->recallNotices.get();
    if (!services_.recallNotices)
        services_.recallNotices = &ShowRecallNoticeStore::instance();
    if (!services_.readReceipts && run)
        services_.readReceipts = run->readReceipts.get();
    if (!services_.readReceipts)
        services_.readReceipts = &ShowReadReceiptStore::instance();
    if (!services_.stickers)
        services_.stickers = &StickerCatalog::instance();
    if (!services_.teamExits)
        services_.teamExits = &TeamExitHub::instance();
    if (!services_.chatting)
        services_.chatting = &ChattingAccountSync::instance();
    // This has to follow the fallbacks above because it dereferences services_.chatting. The watch
    // is passed as a callback, so it is worked out from the conversation when asked for and not
    // fixed at construction.
    chattingHold_ = new ChattingRouteHold(*services_.chatting, [this] { return currentChattingWatch(); }, this);
    restoreDraft();
    // Sends of this conversation started by an earlier page show here too.
    lane();
}

ChatPageState::~ChatPageState() { dispose(); }

void ChatPageState::wireConcernHooks()
{
    wireActionHooks();
    hooks_.syncReadState = [this] { return syncReadState(); };
    hooks_.markOpenedRead = [this] { return markOpenedRead(); };
    hooks_.refreshOwnReceipts = [this](bool force) { refreshOwnReceipts(force); };
    hooks_.scheduleAnnouncementPrompt = [this](const std::optional<TeamProfile> &team) {
        scheduleAnnouncementPrompt(team);
    };
    hooks_.recheckAnnouncement = [this] { recheckAnnouncement(); };
    hooks_.abandonOpenTeam = [this](TeamExitKind kind) { abandonOpenTeam(kind); };
    // A failed message goes again by its retry route, under its own client id.
    hooks_.retryFailed = [this](SharedChatMessage message) {
        if (message)
            retryFailed(*message);
    };
    hooks_.cancelUpload = [this](SharedChatMessage message) {
        if (message)
            cancelUpload(message->clientMsgId);
    };
    // A filler that is already set is kept; the page's own file memory is only the default.
    if (!hooks_.fillFileBubbles)
        hooks_.fillFileBubbles = [this](const ChatHistory &list) { return fillFileMemory(list); };
}

// Both the team flag and a team id are needed; a team peer without an id is handled like a
// one-to-one chat throughout this class.
bool ChatPageState::isTeam() const
{
    return params_.conversation.peer.isTeam() && params_.conversation.peer.teamId.has_value();
}

// A parsable conversation id decides, even against the peer's own kind; the peer is consulted only
// when the id is absent or malformed.
int ChatPageState::conversationTypeCode() const
{
    const auto parsed = parseNimConversationId(params_.conversation.nimConversationId.value_or(QString()));
    if (parsed)
        return parsed->type;
    return isTeam() ? kNimConversationTeam : kNimConversationP2p;
}

std::optional<ChattingWatch> ChatPageState::currentChattingWatch() const
{
    return chattingWatchOf(params_.conversation, conversationTypeCode());
}

bool ChatPageState::recallNoticeOn() const { return !isTeam() && showRecallNotices_; }

// Recognises the failure by its text, as a substring, so a message that wraps
// kMissingNimConversationText still matches. Rewording the text on one side only would break this
// test.
bool ChatPageState::missingNimConversation(const std::exception_ptr &failure)
{
    return failureText(failure).contains(kMissingNimConversationText);
}

void ChatPageState::initState()
{
    // Runs once per page: a second call would register the listeners twice, and a disposed page
    // cannot be started again.
    if (started_ || disposed_)
        return;
    started_ = true;
    // The read model and the sticker catalog take plain callbacks, which Qt does not cut when this
    // object dies, so those lambdas hold a guarded pointer.
    QPointer<ChatPageState> self(this);

    if (params_.reads) {
        // A provider handed in is borrowed; one made here is owned and gets deleted in dispose().
        // With neither a provider nor an IM session, reads_ stays null.
        reads_ = params_.reads;
    } else if (params_.nim) {
        ChatReadProviderOptions options;
        options.timers = &timers_;
        reads_ = new ChatReadProvider(client(), createNimReadPort(params_.nim->sdk()), nullptr, options);
        ownsReads_ = true;
    }
    if (reads_)
        readsListener_ = reads_->addRefreshListener([self] {
            if (self)
                self->onReadsRefresh();
        });

    StickerCatalog *catalog = services_.stickers;
    stickerListener_ = catalog->addListener([self, catalog] {
        // The catalog can hold another session's stickers, so its items are taken only when its
        // token equals this page's token and a list is present.
        if (gone(self) || catalog->token() != self->params_.session.token || !catalog->items())
            return;
        self->stickers_ = *catalog->items();
        Q_EMIT self->changed();
    });

    ShowReadReceiptStore *receipts = services_.readReceipts;
    // The current value is read first, then the signal is connected, and load() comes last, so a
    // change announced by the load reaches the page.
    showReceipts_ = receipts->show();
    wires_.append(connect(receipts, &ShowReadReceiptStore::changed, this, [this, receipts] {
        showReceipts_ = receipts->show();
        // Forced, because the usual limit of one receipt refresh per 2 s could leave receipts
        // stale just after the switch was turned on.
        if (showReceipts_ && hooks_.refreshOwnReceipts)
            hooks_.refreshOwnReceipts(true);
        Q_EMIT changed();
    }));
    receipts->load();

    ShowRecallNoticeStore *recalls = services_.recallNotices;
    showRecallNotices_ = recalls->show();
    wires_.append(connect(recalls, &ShowRecallNoticeStore::changed, this, [this, recalls] {
        showRecallNotices_ = recalls->show();
        Q_EMIT changed();
    }));
    recalls->load();

    listenRevokes();
    listenMessagesModified();

    catchUpClearWatermark();

    wires_.append(connect(&networkLink(), &NetworkLink::changed, this, [this] { onNetworkLink(); }));
    followLink();
    if (!isTeam()) {
        // The official senders are learned while the page is up: its title and faces follow.
        wires_.append(connect(&OfficialCsIdentity::instance(), &OfficialCsIdentity::revisionChanged, this,
                              [this] { Q_EMIT changed(); }));
    }

    // The do-nothing source stands in for one-to-one chats and for teams without an event source,
    // so the connect below needs no null case.
    TeamEventSource *events = &NoopTeamEventSource::instance();
    if (isTeam()) {
        if (services_.teamEvents)
            events = services_.teamEvents;
        else if (params_.nim)
            events = &liveTeamEvents(params_.nim->sdk());
    }
    wires_.append(connect(services_.teamExits, &TeamExitHub::exited, this,
                          [this](const TeamExitNotice &notice) { onTeamExit(notice); }));
    wires_.append(connect(events, &TeamEventSource::events, this,
                          [this](const TeamRefresh &refresh) { onTeamRefresh(refresh); }));

    // A team known to be deleted gets its final error at once and no load, which also means
    // bootstrap() never starts the poll for it.
    if (params_.conversation.peer.teamLock() == TeamLockState::Deleted) {
        loading_ = false;
        settling_ = false;
        error_ = kTeamDeletedText;
        Q_EMIT changed();
    } else {
        bootstrap();
    }
    // Once wired the page counts as on screen, until its route or view says otherwise.
    if (!disposed_)
        chattingHold_->start();
}

void ChatPageState::dispose()
{
    if (disposed_)
        return;
    // Set before any teardown, so that mounted() is already false for whatever the steps below
    // trigger, and a second call, such as the destructor's after an explicit dispose(), returns at
    // once.
    disposed_ = true;
    keepDraft();
    // Every clip this page plays stops with it.
    if (audio_)
        audio_->dispose();
    for (const QMetaObject::Connection &wire : std::as_const(wires_))
        disconnect(wire);
    wires_.clear();
    // The sticker listener exists only after initState(), so a page that was never started has
    // nothing to remove.
    if (started_)
        services_.stickers->removeListener(stickerListener_);
    if (reads_) {
        // A borrowed provider lives on for its other users and loses only this page's listener.
        // The owned one is deleted through the event loop, so a call of it still on the stack can
        // return.
        reads_->removeRefreshListener(readsListener_);
        if (ownsReads_) {
            reads_->dispose();
            reads_->deleteLater();
        }
    }
    reads_.clear();
    stopPoll();
    chattingHold_->dispose();
}

void ChatPageState::didChangeAppLifecycleState(AppLifecycleState state)
{
    lifecycle_ = state;
    if (!disposed_)
        chattingHold_->setForeground(isForegroundState(state));
    switch (state) {
    case AppLifecycleState::Resumed:
        ensurePoll();
        // While the first load runs, no catch-up pull is started on top of it.
        if (mounted() && !loading_) {
            pullNewer();
            if (hooks_.recheckAnnouncement)
                hooks_.recheckAnnouncement();
        }
        break;
    case AppLifecycleState::Paused:
    case AppLifecycleState::Hidden:
    case AppLifecycleState::Detached:
        stopPoll();
        break;
    // Inactive leaves the poll as it is; only the three states above stop it.
    case AppLifecycleState::Inactive:
        break;
    }
}

void ChatPageState::retry()
{
    if (!mounted() || !error_ || error_ == kTeamDeletedText)
        return;
    loading_ = true;
    settling_ = true;
    error_.reset();
    Q_EMIT changed();
    bootstrap();
}

// Chooses between two ways back: a failed first load is run again from the start, while a page
// that already loaded only restarts its poll and pulls what is newer.
void ChatPageState::resumeAfterOffline()
{
    if (!mounted() || loading_ || abandoning_ || error_ == kTeamDeletedText)
        return;
    if (bootstrapFailed_) {
        if (settling_)
            return; // the failed load is still finishing; the next return of the link retries
        loading_ = true;
        settling_ = true;
        error_.reset();
        Q_EMIT changed();
        bootstrap();
        return;
    }
    ensurePoll();
    pullNewer();
}

void ChatPageState::onScrolledToOldest() { loadOlder(); }

void ChatPageState::setScrollOffset(std::optional<double> offsetFromNewest) { scrollOffset_ = offsetFromNewest; }

// With a slack of 32 px, an offset of 32 still counts as pinned and 33 does not. A list without a
// position counts as pinned too.
bool ChatPageState::pinnedToLatest() const { return !scrollOffset_ || *scrollOffset_ <= kFollowSlackPx; }

void ChatPageState::onReadsRefresh()
{
    if (mounted() && !loading_ && !abandoning_)
        reloadHistory();
}

void ChatPageState::onNetworkLink()
{
    // Once sending is no longer held the offline note is re-armed, so the next outage can be noted
    // again.
    if (!networkLink().sendHeld())
        offlineNoted_ = false;
    if (mounted())
        Q_EMIT changed();
}

bool ChatPageState::matchesOwnTeam(const QString &teamId) const
{
    return conversationMatchesTeam(params_.conversation, teamId, params_.session.accid);
}

void ChatPageState::onTeamExit(const TeamExitNotice &notice)
{
    // The hub reports exits from any team, and the page connects to it even in one-to-one chats,
    // so the filtering happens here.
    if (!mounted() || !isTeam() || !matchesOwnTeam(notice.teamId))
        return;
    if (hooks_.abandonOpenTeam)
        hooks_.abandonOpenTeam(notice.kind);
}

void ChatPageState::onTeamRefresh(const TeamRefresh &refresh)
{
    if (!mounted() || !isTeam())
        return;
    // A refresh without a team id is taken as possibly meant for this team and passes. Only the
    // page's own id is trimmed before the comparison.
    if (refresh.teamId && *refresh.teamId != params_.conversation.peer.teamId.value_or(QString()).trimmed())
        return;
    const std::optional<TeamExitKind> kind = exitKindForSelf(refresh, params_.session.accid);
    // No exit kind means the user is still a member as far as this refresh tells, so the profile
    // is just read again.
    if (!kind) {
        reloadTeam();
        return;
    }
    if (hooks_.abandonOpenTeam)
        hooks_.abandonOpenTeam(*kind);
}

QCoro::Task<void> ChatPageState::catchUpClearWatermark()
{
    QPointer<ChatPageState> self(this);
    ChatClearStore *store = services_.clearStore;
    // Store, account and key are copied into locals before the wait, because the page may be gone
    // when the coroutine resumes.
    const QString accid = params_.session.accid;
    const QString key = chatClearKeyOf(params_.conversation);
    auto load = store->load(accid, key);
    co_await load;
    if (gone(self))
        co_return;
    const std::optional<Instant> mark = store->clearedAt(accid, key);
    if (!mark)
        co_return;
    ChatHistory kept;
    // Only messages strictly newer than the mark stay: with a mark of 10:00, one sent at 10:00
    // goes and one sent at 10:01 remains.
    for (const SharedChatMessage &message : std::as_const(messages_))
        if (message->sentAt > *mark)
            kept.append(message);
    // The kept list is a subset in the same order, so equal sizes mean nothing was dropped and the
    // view need not be refreshed. The false keeps the list from following to the newest end.
    if (kept.size() != messages_.size())
        showMessages(kept, false);
}

} // namespace orvane

#include "moc_chat_page_state.cpp"
