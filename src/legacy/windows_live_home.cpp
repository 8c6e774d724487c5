#include "legacy/windows_live_home.h"

#include "contacts/display_title.h"
#include "contacts/official_cs_identity.h"
#include "core/api/core_client.h"
#include "core/api/live_link.h"
#include "core/records/person_names.h"
#include "core/records/team_directory_faces.h"
#include "core/transport/core_exception.h"
#include "desktop/live/dsk_friend_roster.h"
#include "desktop/live/dsk_live_activity.h"
#include "desktop/live/dsk_live_rows.h"
#include "im/hidden/hidden_account_binding.h"
#include "im/read/conversation_rows.h"
#include "im/session/nim_session_support.h"
#include "im/read/nim_read_port_support.h"
#include "im/session/nim_session.h"
#include "im/teams/team_exit_log.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_sdk.h"
#include "desktop/live/dsk_peer_key.h"
#include "im/read/chat_read_provider.h"
#include "im/read/nim_startup_grace.h"
#include "im/session/nim_conversation_ids.h"
#include "im/stores/notify_runtime_books.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace orvane {
namespace {

bool isUnauthorized(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &e) {
        return e.status() == 401;
    } catch (...) {
    }
    return false;
}

} // namespace

WindowsLiveHome::WindowsLiveHome(WindowsLiveHomeArgs args, QObject *parent)
    : QObject(parent),
      args_(std::move(args)),
      timers_(args_.timers ? *args_.timers : systemTimers()),
      clock_(args_.clock ? *args_.clock : systemClock())
{
    followLink();
}

void WindowsLiveHome::followLink()
{
    if (!args_.link) {
        // A home built without the run's link relays the inputs it was given.
        relay_ = new HeldLiveLink(args_.core, args_.offline, this);
        return;
    }
    LiveLink *link = args_.link;
    args_.core = link->coreClient();
    args_.offline = link->offline();
    connect(link, &LiveLink::coreClientChanged, this, [this] {
        if (!args_.link)
            return;
        args_.core = args_.link->coreClient();
        Q_EMIT changed();
    });
    connect(link, &LiveLink::offlineChanged, this, [this](bool offline) {
        args_.offline = offline;
        Q_EMIT changed();
        if (offline || !started_)
            return;
        // Back online: the list reads again, and an open row the server never opened is opened now.
        load(false);
        if (selectedKey_)
            open(*selectedKey_);
    });
}

void WindowsLiveHome::bindAccountServices()
{
    // The run's hidden conversations, published and bound to this account while the page lives.
    if (args_.hidden)
        hidden_ = new HiddenAccountBinding(args_.hidden, args_.session.accid, args_.session.token, {},
                                           [this] { refreshViews(); }, this);
    if (TeamExitLog *ledger = args_.teamExits) {
        // Queued on the ledger; the list leaves the account's retired teams out once it is read.
        [[maybe_unused]] auto binding = ledger->bind(args_.session.accid, args_.teamExitStore);
        connect(ledger, &TeamExitLog::changed, this, &WindowsLiveHome::refreshViews);
    }
}

void WindowsLiveHome::listenImReadiness()
{
    if (!args_.nim)
        return;
    NimSdk &sdk = args_.nim->sdk();
    // The list that waited for the IM service loads as soon as it signed in and synced.
    const auto ready = [this] {
        if (!started_ || !rows_.isEmpty())
            return;
        // A load under way may have asked before the service was ready: it loads again after.
        if (busy_)
            imReadyWhileBusy_ = true;
        else
            load(true);
    };
    connect(&sdk.loginService(), &NimLoginService::loginStatusChanged, this, [ready](NimLoginStatus status) {
        if (status == NimLoginStatus::Logined)
            ready();
    });
    for (NimConversationService *stream : {&sdk.conversationService(), &sdk.localConversationService()}) {
        connect(stream, &NimConversationService::syncFinished, this, ready);
        connect(stream, &NimConversationService::syncFailed, this, ready);
    }
}

bool WindowsLiveHome::waitsForIm(const std::exception_ptr &failure) const
{
    // Until the IM service has signed in, any failure of its store is the wait, not the list
    // failing; so is a read that timed out behind the sign-in's first sync.
    const bool imSignedIn = args_.nim && args_.nim->signedInAccount().has_value();
    const bool waiting = isNimNotReadyError(failure) || (args_.nim && (!imSignedIn || nim_read::isReadTimeout(failure)));
    if (!rows_.isEmpty() || !waiting)
        return false;
    const Instant waited = clock_.nowMicros() - startedAt_;
    return waited <= std::chrono::duration_cast<std::chrono::microseconds>(args_.imStartWait).count();
}

bool WindowsLiveHome::retired(const ConversationSummary &row) const
{
    return args_.teamExits && args_.teamExits->blocksRow(row, args_.session.accid);
}

LiveLink *WindowsLiveHome::link() const { return args_.link ? args_.link.data() : relay_; }

bool WindowsLiveHome::offline() const { return args_.offline; }

WindowsLiveHome::~WindowsLiveHome() = default;

void WindowsLiveHome::start()
{
    if (started_)
        return;
    started_ = true;
    startedAt_ = clock_.nowMicros();
    bindAccountServices();
    listenImReadiness();
    if (!args_.isOfficial) {
        // Official senders are learned from operations notices: their rows lose their pictures
        // as soon as the set changes.
        OfficialCsIdentity *identity = &OfficialCsIdentity::instance();
        args_.isOfficial = [identity](const QString &accid) { return identity->matches(accid); };
        connect(identity, &OfficialCsIdentity::revisionChanged, this, &WindowsLiveHome::refreshViews);
    }
    load(true);
    loadMe();
    reloadTimer_ = timers_.createTimer([this] {
        reloadTimer_->start(kWinLiveReloadPeriod);
        load(false);
    });
    reloadTimer_->start(kWinLiveReloadPeriod);
}

QString WindowsLiveHome::ownName() const
{
    if (!profile_)
        return QStringLiteral("我");
    const QString name = personDisplayName(profile_->accid, profile_->nickname, std::nullopt);
    return name.trimmed().isEmpty() ? QStringLiteral("我") : name;
}

std::optional<QString> WindowsLiveHome::ownAvatarUrl() const
{
    return profile_ ? face(profile_->avatarUrl) : std::nullopt;
}

std::optional<QString> WindowsLiveHome::face(const std::optional<QString> &path) const
{
    const std::optional<QString> display = displayAvatarPath(path);
    if (!display || !args_.core)
        return display;
    const QString absolute = args_.core->absoluteUrl(*display);
    return absolute.isEmpty() ? std::nullopt : std::optional<QString>(absolute);
}

QCoro::Task<QList<ConversationSummary>> WindowsLiveHome::readConversations(WindowsLiveHomeArgs args)
{
    if (args.reads)
        return args.reads->listConversations(args.session.token, args.session.accid);
    return args.core->listConversations(args.session.token);
}

QCoro::Task<void> WindowsLiveHome::load(bool initial)
{
    if (busy_)
        co_return;
    busy_ = true;
    QPointer<WindowsLiveHome> self(this);
    if (initial && rows_.isEmpty()) {
        loading_ = true;
        errorText_.reset();
        Q_EMIT changed();
    }
    const WindowsLiveHomeArgs args = args_;
    QList<ConversationSummary> conversations;
    std::exception_ptr failure;
    bool startupPending = false;
    try {
        conversations = co_await readConversations(args);
    } catch (const NimStartupPending &) {
        startupPending = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (startupPending && self) {
        // The IM service is still starting: the product server's list stands in this time.
        try {
            conversations = co_await args.core->listConversations(args.session.token);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    if (!failure) {
        const DskFriendRoster roster = co_await dskReadFriends(args.core, args.session.token);
        if (roster.complete)
            rememberNotifyFriends(dskNameBookFriends(roster.items), true);
        if (!self)
            co_return;
        loading_ = false;
        errorText_.reset();
        // The desktop's rule: friend placeholders, one row per peer, sorted.
        setRows(conversationValues(dskMergeRows(shareConversationRows(std::move(conversations)), roster.items)));
        busy_ = false;
        Q_EMIT listLoaded();
        co_return;
    }
    if (isUnauthorized(failure)) {
        if (args.onUnauthorized)
            co_await args.onUnauthorized();
        if (self)
            busy_ = false;
        co_return;
    }
    if (waitsForIm(failure)) {
        // The IM service is still signing in: "正在加载会话" until it is ready, then a load.
        loading_ = true;
        errorText_.reset();
        busy_ = false;
        Q_EMIT changed();
        if (std::exchange(imReadyWhileBusy_, false))
            QTimer::singleShot(0, this, [this] { load(true); });
        co_return;
    }
    // The rows of the last good load stay; the text only stands in for an empty list.
    loading_ = false;
    errorText_ = rows_.isEmpty() ? std::optional<QString>(kWinLiveLoadFailedText) : std::nullopt;
    busy_ = false;
    Q_EMIT changed();
}

QCoro::Task<void> WindowsLiveHome::loadMe()
{
    QPointer<WindowsLiveHome> self(this);
    const WindowsLiveHomeArgs args = args_;
    if (!args.core)
        co_return;
    try {
        ProfileInfo profile = co_await args.core->getProfile(args.session.token);
        if (!self)
            co_return;
        profile_ = std::move(profile);
        Q_EMIT changed();
    } catch (const std::exception &) {
        // The rail keeps "我".
    }
}

QCoro::Task<void> WindowsLiveHome::open(QString key)
{
    std::optional<ConversationSummary> row;
    for (const ConversationSummary &candidate : std::as_const(rows_)) {
        if (winPeerKey(candidate) == key) {
            row = candidate;
            break;
        }
    }
    if (!row)
        co_return;
    const std::optional<QString> before = opened_ ? std::optional<QString>(winPeerKey(*opened_)) : std::nullopt;
    selectedKey_ = key;
    // The conversation open before leaves the stage at once: while this one is being opened,
    // what the user types must not go to the one no longer selected. This one's chat is built
    // once its open resolved, so nothing typed into it is lost to a second build.
    if (before && *before != key) {
        opened_.reset();
        Q_EMIT openedChanged();
    }
    Q_EMIT changed();

    ConversationSummary result = *row;
    const WindowsLiveHomeArgs args = args_;
    const QString accid = row->peer.accid.trimmed();
    if (!args.offline && !row->peer.isTeam() && !accid.isEmpty() && args.core) {
        QPointer<WindowsLiveHome> self(this);
        std::exception_ptr failure;
        try {
            const ConversationSummary reply = co_await args.core->openConversation(args.session.token, accid);
            result = withCoreConversationId(*row, reply.id, reply.peer);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure && isUnauthorized(failure)) {
            if (args.onUnauthorized)
                co_await args.onUnauthorized();
            co_return;
        }
        // A later tap on another row wins.
        if (selectedKey_ != key)
            co_return;
    }
    if (selectedKey_ != key)
        co_return;
    const QString openedKey = winPeerKey(result);
    const bool same = opened_ && winPeerKey(*opened_) == openedKey;
    opened_ = result;
    selectedKey_ = openedKey;
    rows_ = winReplaceOpened(rows_, key, result);
    refreshViews();
    // The chat already on the stage for this conversation keeps running (and keeps its text).
    if (!same)
        Q_EMIT openedChanged();
}

void WindowsLiveHome::onActivity(const ConversationActivity &activity)
{
    // A report older than the row changes nothing of it; the list is sorted again.
    setRows(conversationValues(dskApplyActivity(shareConversationRows(rows_), activity)));
}

void WindowsLiveHome::onFlags(const QString &conversationId, std::optional<bool> muted, std::optional<bool> stickTop)
{
    setRows(winApplyFlags(rows_, conversationId, muted, stickTop, opened_));
}

QCoro::Task<void> WindowsLiveHome::openConversation(ConversationSummary row)
{
    const QString key = winPeerKey(row);
    const bool listed = std::any_of(rows_.cbegin(), rows_.cend(),
                                    [&key](const ConversationSummary &candidate) { return winPeerKey(candidate) == key; });
    if (!listed) {
        QList<ConversationSummary> rows = rows_;
        rows.prepend(std::move(row));
        setRows(std::move(rows));
    }
    co_await open(key);
}

void WindowsLiveHome::setRows(QList<ConversationSummary> rows)
{
    rows_ = std::move(rows);
    refreshViews();
}

void WindowsLiveHome::refreshViews()
{
    WinViewContext context;
    context.now = clock_.nowMicros();
    context.isOfficial = args_.isOfficial;
    context.face = [this](const std::optional<QString> &path) { return face(path); };
    context.title = [](const PeerInfo &peer) { return displayTitleOf(peer); };
    QList<ConversationSummary> shown;
    QList<bool> hidden;
    shown.reserve(rows_.size());
    for (const ConversationSummary &row : std::as_const(rows_)) {
        // A team the user left, was removed from or saw dissolved stays out of the list.
        if (retired(row))
            continue;
        shown.append(row);
        hidden.append(hidden_ && hidden_->hides(row));
    }
    views_ = winLiveViews(shown, context);
    for (qsizetype i = 0; i < views_.size(); ++i)
        views_[i].hidden = hidden.at(i);
    Q_EMIT changed();
}

} // namespace orvane

#include "moc_windows_live_home.cpp"
