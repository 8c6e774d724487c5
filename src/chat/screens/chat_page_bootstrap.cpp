/*
 * Loads a conversation page for the first time and settles what it shows when that fails. The
 * steps run in order: the conversation id, the history, the own profile and the team, then one
 * update of the page, then read state and pins. An exception that escapes them goes to
 * failBootstrap, which chooses between the list as it stands, a list from the product server and
 * an error. On a page that is still there, both ways end by clearing settling_.
 */
#include "chat/screens/chat_page_state.h"

#include "chat/screens/chat_message_list_model.h"
#include "core/base/brand.h"
#include "core/api/core_client.h"
#include "core/transport/core_failures.h"
#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "core/base/redact.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_session.h"
#include "im/session/nim_session_support.h"

namespace orvane {

QCoro::Task<void> ChatPageState::bootstrap()
{
    QPointer<ChatPageState> self(this);
    // C++ allows no co_await inside a catch handler, so the exception is stored and failBootstrap
    // is awaited after the block.
    std::exception_ptr failure;
    try {
        auto attach = attachMissingNimId();
        co_await attach;
        if (gone(self))
            co_return;
        auto load = loadHistory(std::nullopt, std::nullopt, false);
        const MessagesPage page = co_await load;
        if (gone(self))
            co_return;

        // The own profile and the team are extras of the first load: each falls back to none.
        std::shared_ptr<CoreClient> client = this->client();
        const QString token = params_.session.token;
        std::optional<ProfileInfo> me;
        // The inner try keeps a profile failure away from the outer one, which would turn a loaded
        // history into an error page.
        try {
            auto profile = client->getProfile(token);
            me = co_await profile;
        } catch (...) {
            me.reset();
        }
        if (gone(self))
            co_return;
        std::optional<TeamProfile> team;
        const QString teamId = params_.conversation.peer.teamId.value_or(QString());
        if (!teamId.isEmpty()) {
            try {
                auto read = client->getTeam(token, teamId);
                team = co_await read;
            } catch (...) {
                team.reset();
            }
            if (gone(self))
                co_return;
        }

        // From here to changed() there is no wait, so listeners see the profile, team, messages
        // and flags of one and the same load.
        me_ = me;
        team_ = team;
        // With the bubbles of this conversation's media sends that an earlier page started.
        messages_ = withLaneBubbles(withUnsentKept(chronologicalChatMessages(shareChatMessages(page.items))));
        hasMore_ = page.hasMore;
        loading_ = false;
        error_.reset();
        // Either source is enough to raise the flag; reads_ may be null and is then passed over.
        nimDegraded_ = (reads_ && reads_->nimSyncDegraded()) || NimSyncStatus::instance().conversationSync403();
        model_->apply(messages_);
        Q_EMIT changed();

        if (hooks_.scheduleAnnouncementPrompt)
            hooks_.scheduleAnnouncementPrompt(team_);
        // Tried after the model has its rows.
        if (hooks_.tryFocusTarget)
            hooks_.tryFocusTarget();
        auto sync = runHook(hooks_.syncReadState);
        co_await sync;
        if (gone(self))
            co_return;
        auto pins = refreshPins();
        co_await pins;
        if (gone(self))
            co_return;
        // Not awaited, so the page settles without waiting for the login. ensureNim catches login
        // failures itself.
        ensureNim();
        ensurePoll();
        settling_ = false;
        bootstrapFailed_ = false;
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (gone(self))
        co_return;
    auto fail = failBootstrap(failure);
    co_await fail;
}

// The order of the cases matters: being offline outranks any error, and the server's list is tried
// only for a missing NIM conversation with a server id above 0. With id 0 the same failure ends in
// the general error text. Each case lowers loading_ and emits changed().
QCoro::Task<void> ChatPageState::failBootstrap(std::exception_ptr failure)
{
    QPointer<ChatPageState> self(this);
    bootstrapFailed_ = true;
    if (offline()) {
        // Offline the list stays as it is: no error, whatever failed.
        loading_ = false;
        error_.reset();
        Q_EMIT changed();
    } else if (missingNimConversation(failure) && params_.conversation.id > 0) {
        // The product server still has the conversation: show its list under a banner.
        std::shared_ptr<CoreClient> client = this->client();
        std::optional<MessagesPage> page;
        try {
            auto read = client->listMessages(params_.session.token, params_.conversation.id, std::nullopt,
                                             std::nullopt, std::nullopt);
            page = co_await read;
        } catch (...) {
            page.reset();
        }
        if (gone(self))
            co_return;
        loading_ = false;
        if (page) {
            messages_ = withLaneBubbles(withUnsentKept(chronologicalChatMessages(shareChatMessages(page->items))));
            hasMore_ = page->hasMore;
            error_.reset();
            nimDegraded_ = true;
            model_->apply(messages_);
        } else {
            // This fixed text stands for both failures, the first one and that of the fallback
            // read.
            error_ = kNimSyncUnavailableText;
            nimDegraded_ = false;
        }
        Q_EMIT changed();
    } else {
        loading_ = false;
        error_ = presentError(failure);
        Q_EMIT changed();
    }
    // Focusing the target and marking as read are attempted after a failure as well.
    if (hooks_.tryFocusTarget)
        hooks_.tryFocusTarget();
    auto mark = runHook(hooks_.markOpenedRead);
    co_await mark;
    if (self)
        settling_ = false;
}

// An id that came with the conversation is used without any request. Otherwise the peer's account
// or the team id is resolved through the NIM session. Failures are logged and leave nimId_ as it
// was, so bootstrap goes on to load the history.
QCoro::Task<void> ChatPageState::attachMissingNimId()
{
    const QString own = params_.conversation.nimConversationId.value_or(QString()).trimmed();
    if (!own.isEmpty()) {
        nimId_ = own;
        co_return;
    }
    std::shared_ptr<NimSession> nim = params_.nim;
    if (!nim)
        co_return;
    QPointer<ChatPageState> self(this);
    try {
        // ensureNim swallows a failed login, so the lookup below is tried in that case too.
        auto ensure = ensureNim();
        co_await ensure;
        if (gone(self))
            co_return;
        const PeerInfo &peer = params_.conversation.peer;
        const bool team = isTeam();
        const QString target = team ? peer.teamId.value_or(QString()).trimmed() : peer.accid.trimmed();
        if (target.isEmpty())
            co_return;
        auto lookup = nim->conversationIds().officialNimConversationId(
            target, team ? kNimConversationTeam : kNimConversationP2p);
        const std::optional<QString> id = co_await lookup;
        if (gone(self))
            co_return;
        if (id && !id->isEmpty())
            nimId_ = *id;
    } catch (...) {
        debugLog(QStringLiteral("补云信会话 id 失败 ") + redact(failureText(std::current_exception())));
    }
}

// Finishing does not mean being logged in: a failure is logged and not passed on, which lets
// callers await the task or drop it.
QCoro::Task<void> ChatPageState::ensureNim()
{
    std::shared_ptr<NimSession> nim = params_.nim;
    if (!nim)
        co_return;
    try {
        auto login = nim->ensureLoggedIn(params_.session.accid, params_.session.token, client(),
                                         nimClientTypeFor(currentPlatformTag()));
        co_await login;
    } catch (...) {
        debugLog(QStringLiteral("云信登录失败 ") + redact(failureText(std::current_exception())));
    }
}

// Takes the hook by value so that the function object stays alive in this frame while its task
// runs; a coroutine lambda reads its captures from that object. An empty hook finishes at once,
// and an exception from the task reaches the caller.
QCoro::Task<void> ChatPageState::runHook(std::function<QCoro::Task<void>()> hook)
{
    if (!hook)
        co_return;
    auto step = hook();
    co_await step;
}

} // namespace orvane
