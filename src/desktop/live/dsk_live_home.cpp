/*
 * Runs the conversation list of the signed-in desktop window. Reloads, IM pushes, chat activity
 * and opened conversations change the shared rows, and rebuild() turns those rows into model
 * entries and signals the page. start() must come first, as it binds the badges and streams and
 * arms the reload timer; stop() undoes this and makes later results drop. The long operations are
 * coroutines on one object: they copy what they need before waiting, then check that the home
 * still exists and is mounted before touching it.
 */
#include "desktop/live/dsk_live_home.h"
#include "im/hidden/hidden_account_binding.h"

#include "chat/chat_memory_wipe.h"
#include "contacts/official_cs_identity.h"

#include "im/stores/stick_top_store.h"

#include "home_api/home_link.h"
#include "contacts/person_name_book.h"
#include "core/api/core_client.h"
#include "core/transport/core_exception.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/child/dsk_child_serve.h"
#include "desktop/child/dsk_child_slot.h"
#include "desktop/live/dsk_friend_roster.h"
#include "desktop/live/dsk_live_follow.h"
#include "desktop/live/dsk_peer_key.h"
#include "desktop/ports/dsk_ports.h"
#include "im/read/chat_read_provider.h"
#include "im/read/nim_startup_grace.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_session.h"
#include "im/stores/notify_runtime_books.h"
#include "core/records/team_directory_faces.h"
#include "imsdk/nim_conversation.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_sdk.h"
#include "social/moments_comment_badge.h"
#include "teams/news/team_news_badge.h"
#include "update/update_controller.h"

#include <QTimer>
#include <utility>

namespace orvane {
namespace {

// Wraps a ready answer in a task, for a handler that has to return one even with nothing to wait
// for.
QCoro::Task<Json> dskChildAnswer(Json answer)
{
    co_return answer;
}

} // namespace

// timers_ and clock_ are references picked out of deps_, so deps_ must stay declared before them,
// and a given timer source or clock must outlive the home.
DskLiveHome::DskLiveHome(LiveHomeArgs args, DskLiveHomeDeps deps, QObject *parent)
    : QObject(parent),
      args_(std::move(args)),
      deps_(std::move(deps)),
      timers_(deps_.timers ? *deps_.timers : systemTimers()),
      clock_(deps_.clock ? *deps_.clock : systemClock())
{
    if (!deps_.isOfficial) {
        // The official senders are learned from operations notices: rows titled and pictured by
        // them follow each change of the set.
        OfficialCsIdentity *identity = &OfficialCsIdentity::instance();
        deps_.isOfficial = [identity](const QString &accid) { return identity->matches(accid); };
        connect(identity, &OfficialCsIdentity::revisionChanged, this, &DskLiveHome::noteOfficialChange);
    }
    // Later operations use the home state's newer client and its offline flag.
    if (HomeLink *home = args_.home) {
        connect(home, &HomeLink::coreClientChanged, this, [this, home] {
            // The client is swapped before the badges bind, since both binds read it from args_.
            args_.core = home->coreClient();
            bindMomentsBadge();
            bindTeamNewsBadge();
            Q_EMIT argsChanged();
        });
        connect(home, &HomeLink::offlineChanged, this, [this](bool offline) {
            args_.offline = offline;
            // A home that started offline binds the badge once it comes online.
            bindMomentsBadge();
            bindTeamNewsBadge();
            Q_EMIT argsChanged();
        });
    }
}

DskLiveHome::~DskLiveHome()
{
    // stop() may have run already. It resets childToken_ and newsBind_, so neither the child slot
    // nor the news badge is released a second time here.
    unbindTeamNewsBadge();
    unbindHidden();
    unbindTeamExits();
    if (childToken_ && deps_.childSlot)
        deps_.childSlot->clear(*childToken_);
}

void DskLiveHome::start()
{
    if (started_ || stopped_)
        return;
    // Set before the binds below, because both badge binds return early on a home that has not
    // started.
    started_ = true;
    startedAt_ = clock_.nowMicros();
    BootTraceRing &ring = deps_.trace ? *deps_.trace : BootTraceRing::mainEngine();
    bootTrace(QStringLiteral("live-home"), QStringLiteral("ok"), {}, ring);
    // A zero timer fires once control is back in the event loop, so this entry records that the
    // loop turned after start(). It is dropped with the home.
    QTimer::singleShot(0, this, [this, &ring] {
        if (mounted())
            bootTrace(QStringLiteral("live-frame"), QStringLiteral("ok"), {}, ring);
    });
    if (deps_.bindNames)
        hydrateNames(args_.session.accid);
    if (deps_.childSlot) {
        const QPointer<DskLiveHome> self(this);
        // The slot can call the handler after the home is gone, so a guarded pointer decides
        // between the real answer and a refusal.
        childToken_ = deps_.childSlot->fill([self](QString method, Json arguments) {
            if (self)
                return self->onChild(std::move(method), std::move(arguments));
            return dskChildAnswer(dskChildRefusal(QStringLiteral("主窗还没有接上独立窗")));
        });
    }
    bindMomentsBadge();
    bindHidden();
    bindTeamExits();
    bindTeamNewsBadge();
    listenConversations();
    listenImReadiness();
    // A team's memory wipe takes its messages here and on the server: the row must not keep
    // showing the last of them until the next regular reload.
    connect(&MemoryWipeBus::instance(), &MemoryWipeBus::wiped, this, [this] {
        if (!mounted())
            return;
        // load() drops a call made during another load, and the running one may have read the list
        // before the wipe, so the wish for a further load is noted instead.
        if (busy_)
            reloadAgain_ = true;
        else
            load();
    });
    load(true);
    reloadTimer_ = timers_.createTimer([this] {
        // Re-armed before the load, so the 8 s count from tick to tick and not from the end of a
        // load. If a load takes 10 s, the tick at 8 s finds busy_ set and reads nothing.
        reloadTimer_->start(kReloadPeriod);
        load();
    });
    reloadTimer_->start(kReloadPeriod);
}

void DskLiveHome::bindMomentsBadge()
{
    // Called at start and after link or client changes. Whichever of start, client and online
    // state arrives last is the one that gets past this test.
    if (!deps_.momentsBadge || !started_ || stopped_ || args_.offline || !args_.core)
        return;
    deps_.momentsBadge->bind(args_.core, args_.session.token, timers_);
}

void DskLiveHome::bindTeamNewsBadge()
{
    if (!deps_.teamNewsBadge || !started_ || stopped_ || args_.offline || !args_.core)
        return;
    // The ledger is the home's own while it holds one: the badge leaves it alone.
    deps_.teamNewsBadge->bind(args_.session.accid, args_.core, args_.session.token, timers_, !deps_.teamExits);
    // Remembered to tell later whether the bind is still ours: if our bind made the count 3 and a
    // newer home made it 4, unbindTeamNewsBadge() leaves the badge alone.
    newsBind_ = deps_.teamNewsBadge->bindCount();
}

void DskLiveHome::unbindTeamNewsBadge()
{
    // The session is over; a home of a newer session that bound the badge since keeps it.
    if (deps_.teamNewsBadge && newsBind_ && deps_.teamNewsBadge->bindCount() == *newsBind_)
        deps_.teamNewsBadge->unbind();
    newsBind_.reset();
}

void DskLiveHome::stop()
{
    // Set first, so that whatever the steps below set off finds the home unmounted and shows
    // nothing.
    stopped_ = true;
    reloadTimer_.reset();
    if (deps_.momentsBadge)
        deps_.momentsBadge->unbind();
    unbindTeamNewsBadge();
    // A newer live home's handler stays in place.
    if (childToken_ && deps_.childSlot)
        deps_.childSlot->clear(*childToken_);
    childToken_.reset();
    followUpdates(nullptr);
    unbindHidden();
    unbindTeamExits();
}

void DskLiveHome::setArgs(LiveHomeArgs args)
{
    // Judged on the old inputs, before they are replaced. A home that was online keeps its badge
    // bindings; one that was offline or had no client tries to bind now.
    const bool wasOnline = !args_.offline && args_.core;
    args_ = std::move(args);
    if (!wasOnline) {
        bindMomentsBadge();
        bindTeamNewsBadge();
    }
    Q_EMIT argsChanged();
}

QCoro::Task<QList<ConversationSummary>> DskLiveHome::readConversations(LiveHomeArgs args)
{
    // The source is picked in order: the injected reader, the read provider, then the product
    // server. The arguments come by value, so a change of args_ during the read does not mix two
    // sessions.
    if (deps_.readConversations)
        return deps_.readConversations(args.session.token, args.session.accid);
    if (args.reads)
        return args.reads->listConversations(args.session.token, args.session.accid);
    return args.core->listConversations(args.session.token);
}

QCoro::Task<void> DskLiveHome::load(bool initial)
{
    if (busy_)
        co_return;
    // Set before the first wait, so a load started meanwhile returns at once. Every way out from
    // here on with the home alive has to end the busy state.
    busy_ = true;
    QPointer<DskLiveHome> self(this);
    // The loading state is for a first load with an empty list; the timed reloads run without
    // touching what is shown.
    if (initial && mounted() && rows_.isEmpty()) {
        loading_ = true;
        errorText_.reset();
        rebuild();
    }
    // One snapshot for the whole load: setArgs() or a new client may replace args_ during a wait,
    // and the list, pins and friends must come from the same session.
    const LiveHomeArgs args = args_;

    QList<ConversationSummary> conversations;
    std::exception_ptr failure;
    bool startupPending = false;
    try {
        conversations = co_await readConversations(args);
    } catch (const NimStartupPending &) {
        // Just a flag, because C++ allows no co_await inside a catch handler; the fallback read
        // runs after it.
        startupPending = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (startupPending) {
        // The read model is still in its start-up grace: the product server's list stands in.
        try {
            conversations = co_await args.core->listConversations(args.session.token);
        } catch (...) {
            // A failed fallback takes the same path as a failed first read.
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return;

    if (!failure) {
        // A pin made here holds whatever the source read says: it is kept in the account's
        // stick-top store, which not every source carries back (the product server's list).
        if (args.stickTop) {
            const QSet<qint64> pinned = co_await args.stickTop->load(args.session.accid);
            if (!self)
                co_return;
            conversations = dskWithStoredPins(std::move(conversations), pinned);
        }
        DskFriendRoster roster = co_await dskReadFriends(args.core, args.session.token);
        // An incomplete roster still names rows in this load but is not passed on as the friend
        // list for notifications. No member is used here, so it may run before the check of self.
        if (roster.complete)
            rememberNotifyFriends(dskNameBookFriends(roster.items), true);
        if (!self)
            co_return;
        // A stopped home drops the rows, yet the load is still ended.
        if (mounted())
            installLoad(std::move(conversations), std::move(roster.items));
        endLoad();
        co_return;
    }

    bool unauthorized = false;
    // Rethrown to sort it by type: a CoreException with status 401 ends the session, other errors
    // leave the last rows in place.
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &e) {
        unauthorized = e.status() == 401;
    } catch (...) {
    }
    if (unauthorized) {
        // busy_ stays set until the sign-out handling is done, so the reload timer cannot start
        // another load with the refused token.
        co_await endUnauthorized();
        if (self)
            busy_ = false;
        co_return;
    }
    if (mounted()) {
        // The rows of the last good load stay; the text only stands in for an empty list.
        // An IM SDK still signing in is no failure: the list loads once it is ready.
        const bool waiting = waitsForIm(failure);
        loading_ = waiting;
        errorText_ = rows_.isEmpty() && !waiting ? std::optional<QString>(kLoadFailedText) : std::nullopt;
        rebuild();
    }
    endLoad();
}

void DskLiveHome::installLoad(QList<ConversationSummary> conversations, QList<FriendInfo> friends)
{
    // Stored before the merge, which reads the friends from this member.
    friends_ = std::move(friends);
    // A list read while a message was arriving may still count it unread.
    rows_ = holdOpenedRead(dskMergeRows(shareConversationRows(std::move(conversations)), friends_));
    loading_ = false;
    errorText_.reset();
    rebuild();
    Q_EMIT listLoaded();
}

QString DskLiveHome::titleOf(const PeerInfo &peer) const
{
    return dskPeerTitle(peer, entryContext());
}

QCoro::Task<void> DskLiveHome::open(QString key)
{
    DskRow row;
    for (const DskRow &candidate : std::as_const(rows_)) {
        if (winPeerKey(*candidate) == key) {
            row = candidate;
            break;
        }
    }
    if (!row || !mounted())
        co_return;
    // The selection also tells which click is the latest. Click A, then B: when A's answer comes
    // in last, the selection is B, so A's result is dropped after the wait.
    selectedKey_ = key;
    // The conversation open before leaves the stage at once: while this one is being opened,
    // what the user types must not go to the one no longer selected.
    if (openedRow_ && winPeerKey(*openedRow_) != key)
        openedRow_.reset();
    // Shows the new selection before the server is asked; the stage follows when the answer is in.
    rebuild();
    QPointer<DskLiveHome> self(this);
    std::optional<ConversationSummary> planned;
    if (row->peer.isTeam())
        planned = co_await openTeamRow(*row);
    else
        planned = co_await openRemote(*row);
    // Another conversation clicked meanwhile keeps the stage, whichever server answer comes last.
    if (!self || !self->mounted() || !planned || self->selectedKey_ != key)
        co_return;
    const ConversationSummary opened = *planned;
    openedRow_ = opened;
    // The key is taken anew from the planned row, while the list is searched by the key that was
    // clicked, in case the two differ.
    selectedKey_ = winPeerKey(opened);
    rows_ = dskReplacePeerRow(rows_, shareConversationRow(opened), key);
    rebuild();
}

QCoro::Task<ConversationSummary> DskLiveHome::openRemote(ConversationSummary row)
{
    const LiveHomeArgs args = args_;
    const QString accid = row.peer.accid.trimmed();
    // Offline, for a team, without an account id or without a client there is nothing to ask the
    // server, and the row opens as it is.
    if (args.offline || row.peer.isTeam() || accid.isEmpty() || !args.core)
        co_return row;
    QPointer<DskLiveHome> self(this);
    bool unauthorized = false;
    try {
        const ConversationSummary reply = co_await args.core->openConversation(args.session.token, accid);
        // The local row is kept and completed from the reply's id and peer, not replaced by the
        // reply.
        co_return withCoreConversationId(row, reply.id, reply.peer);
    } catch (const CoreException &e) {
        // Errors here do not stop the opening: the row is returned unchanged, and a 401 also
        // starts the sign-out first.
        unauthorized = e.status() == 401;
    } catch (const std::exception &) {
    }
    if (unauthorized && self)
        co_await endUnauthorized();
    co_return row;
}

void DskLiveHome::close()
{
    if (!mounted())
        return;
    selectedKey_.reset();
    openedRow_.reset();
    rebuild();
}

void DskLiveHome::placeOpenedRow(ConversationSummary row)
{
    if (!mounted())
        return;
    const QString key = winPeerKey(row);
    DskRows kept;
    kept.reserve(rows_.size() + 1);
    // All rows of the peer key go, duplicates included, so the new row is the one left for it.
    for (const DskRow &old : std::as_const(rows_))
        if (winPeerKey(*old) != key)
            kept.append(old);
    kept.append(shareConversationRow(std::move(row)));
    rows_ = sortConversationRows(kept);
    rebuild();
}

void DskLiveHome::onActivity(const ConversationActivity &activity)
{
    if (!mounted())
        return;
    rows_ = dskApplyActivity(rows_, activity);
    rebuild();
}

void DskLiveHome::listenConversations()
{
    QList<NimConversationService *> streams = deps_.conversationStreams;
    // Given streams replace those of the IM session; with neither, the list changes through its
    // reloads and its own actions.
    if (streams.isEmpty() && args_.nim) {
        NimSdk &sdk = args_.nim->sdk();
        streams = {&sdk.conversationService(), &sdk.localConversationService()};
    }
    for (NimConversationService *stream : std::as_const(streams)) {
        connect(stream, &NimConversationService::conversationsChanged, this, &DskLiveHome::followConversations);
        connect(stream, &NimConversationService::conversationCreated, this,
                [this](const NimConversation &conversation) { followConversations({conversation}); });
    }
}

void DskLiveHome::followConversations(const QList<NimConversation> &conversations)
{
    if (!mounted())
        return;
    std::optional<QString> openedKey;
    if (openedRow_)
        openedKey = winPeerKey(*openedRow_);
    // The pushes are applied one after another to a local list, so a batch of ten costs one
    // comparison and at most one rebuild.
    DskRows rows = rows_;
    for (const NimConversation &conversation : conversations) {
        if (const auto pushed = dskRowFromNim(conversation, args_.session.accid))
            rows = dskFollowConversation(rows, *pushed, openedKey);
    }
    // A push can have replaced rows, so the read state of the open chat is applied again before
    // the comparison.
    rows = holdOpenedRead(std::move(rows));
    if (rows == rows_)
        return;
    rows_ = std::move(rows);
    rebuild();
}

DskRows DskLiveHome::holdOpenedRead(DskRows rows) const
{
    // Without an opened row, or when the chat is not being read right now, the unread counts stay
    // as they came.
    if (!openedRow_ || !deps_.openChatReads || !deps_.openChatReads())
        return rows;
    const QString key = winPeerKey(*openedRow_);
    for (DskRow &row : rows) {
        // Rows already at 0 are not copied, which lets followConversations() see an unchanged list
        // as unchanged.
        if (row->unread != 0 && winPeerKey(*row) == key) {
            ConversationSummary::Changes changes;
            changes.unread = 0;
            row = shareConversationRow(row->copyWith(changes));
        }
    }
    return rows;
}

void DskLiveHome::followUpdates(UpdateController *controller)
{
    // Following the same controller again adds no second connection, which would run the check
    // twice per change; the check below runs either way.
    if (controller != updates_) {
        QObject::disconnect(updatesLink_);
        updates_ = controller;
        if (controller)
            updatesLink_ = connect(controller, &UpdateController::changed, this, &DskLiveHome::noteSilentUpdate);
    }
    noteSilentUpdate();
}

UpdateController *DskLiveHome::followedUpdates() const
{
    return updates_.data();
}

void DskLiveHome::noteSilentUpdate()
{
    if (!updates_ || !mounted())
        return;
    const std::optional<UpdateManifest> &manifest = updates_->manifest();
    if (const auto notice = announcer_.take(manifest, UpdateController::urgencyOf(manifest)); notice && deps_.notify)
        deps_.notify(*notice);
}

QCoro::Task<void> DskLiveHome::closeChatWindows()
{
    try {
        if (deps_.closeChatWindows)
            co_await deps_.closeChatWindows();
        else
            co_await dskCloseChatWindowsIfV2();
    } catch (...) {
        // Closing is best effort: the session ends either way.
    }
}

QCoro::Task<void> DskLiveHome::hydrateNames(QString accid)
{
    QPointer<DskLiveHome> self(this);
    // Copied before the wait so that nothing is read from deps_ once the home may be gone. The
    // caller has checked that it is set.
    const auto bind = deps_.bindNames;
    try {
        co_await bind(accid);
    } catch (...) {
        // The book keeps what it knows; titles fall back to the rows' own names.
    }
    if (self)
        self->rebuild();
}

QCoro::Task<void> DskLiveHome::endSession()
{
    // Copied first: closing the windows can take a while, and the sign-out must not depend on
    // args_ still being there or unchanged afterwards.
    const auto hook = args_.logout;
    co_await closeChatWindows();
    if (hook)
        co_await hook();
}

QCoro::Task<void> DskLiveHome::endUnauthorized()
{
    // As in endSession(), the hook is taken before the wait and run after the windows are closed.
    const auto hook = args_.onUnauthorized;
    co_await closeChatWindows();
    if (hook)
        co_await hook();
}

std::optional<QString> DskLiveHome::face(const std::optional<QString> &path) const
{
    const std::optional<QString> display = displayAvatarPath(path);
    // Without a client there is no base address to complete the path with, so the display path is
    // returned as it is.
    if (!display || !args_.core)
        return display;
    const QString absolute = args_.core->absoluteUrl(*display);
    return absolute.isEmpty() ? std::nullopt : std::optional<QString>(absolute);
}

DskEntryContext DskLiveHome::entryContext() const
{
    DskEntryContext context;
    // Read anew on each call, so a context should be used at once and not kept across a wait.
    context.now = clock_.nowMicros();
    context.isOfficial = deps_.isOfficial;
    context.names = deps_.names ? deps_.names : &PersonNameBook::instance();
    return context;
}

void DskLiveHome::rebuild()
{
    if (!mounted())
        return;
    // This can lead back here: faces that are fetched end in another rebuild(). The round stops
    // when claim() returns no more ids.
    kickTeamFaces();
    const DskEntryContext context = entryContext();
    QList<DskEntry> entries;
    entries.reserve(rows_.size());
    // Refilled in the same pass as the visible entries, so a row that is not retired lands in
    // exactly one of the two lists.
    hiddenEntries_.clear();
    for (const DskRow &row : std::as_const(rows_)) {
        // A team the user left, was removed from or saw dissolved stays out of the list.
        if (teamRetired(*row))
            continue;
        DskListEntry entry = dskEntryFromConversation(*row, face(row->peer.avatarUrl), faces_.facesFor(*row), context);
        if (hiddenRow(*row))
            hiddenEntries_.append(std::move(entry));
        else
            entries.append(std::make_shared<const DskListEntry>(std::move(entry)));
    }
    model_.setEntries(std::move(entries));
    Q_EMIT changed();
}

void DskLiveHome::kickTeamFaces()
{
    if (!args_.core)
        return;
    const QStringList ids = faces_.claim(rows_);
    if (!ids.isEmpty())
        loadTeamFaces(ids);
}

QCoro::Task<void> DskLiveHome::loadTeamFaces(QStringList ids)
{
    QPointer<DskLiveHome> self(this);
    // May be called after a wait, so it looks the title up in the rows of that moment. If the home
    // or the team's row is gone, the id itself serves as the title.
    const std::function<QString(const QString &)> titleOf = [self](const QString &id) {
        if (self) {
            for (const DskRow &row : std::as_const(self->rows_))
                if (row->peer.isTeam() && row->peer.teamId.value_or(QString()).trimmed() == id)
                    return dskPeerTitle(row->peer, self->entryContext());
        }
        return id;
    };
    const DskTeamFaceBatch batch = co_await dskFetchTeamFaces(args_.core, args_.session.token, ids, titleOf);
    if (!self || !mounted())
        co_return;
    // Settled before the rebuild, which reads the faces from here for its entries.
    faces_.settle(batch);
    rebuild();
}

} // namespace orvane

#include "moc_dsk_live_home.cpp"
