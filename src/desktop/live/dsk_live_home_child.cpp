/*
 * Answers requests that child windows send to the main window. onChild() first applies the write
 * checks to text and pictures, then gives dskServeChild() the callbacks made by childOps(), which
 * lead back into the methods below. Text leaves through the core client or straight through the IM
 * session, and pictures go through the media lane of the chat run. Any of these may still be
 * waiting when the home is destroyed, so they copy what they need up front and test a QPointer
 * before touching the home again.
 */
#include "desktop/live/dsk_live_home.h"

#include "core/records/client_msg_id.h"
#include "core/api/core_client.h"
#include "core/transport/errors.h"
#include "chat/chat_run_services.h"
#include "chat/composer/chat_draft_store.h"
#include "chat/sending/chat_media_lane.h"
#include "chat/sending/chat_outbox.h"
#include "desktop/child/dsk_child_line.h"
#include "desktop/child/dsk_child_serve.h"
#include "desktop/live/dsk_peer_key.h"
#include "im/read/chat_read_provider.h"
#include "im/send/direct_send.h"
#include "im/send/direct_send_switch.h"
#include "im/send/text_send_gate.h"
#include "im/session/nim_session.h"
#include "im/teams/team_roam_history.h"
#include "phrases/common_phrase_book.h"
#include "phrases/common_phrase_store.h"

#include <QPointer>
#include <utility>

namespace orvane {
namespace {

// Gives callbacks a task of the right type that fails when awaited, once the home is gone. The
// unreachable co_return is needed: it makes this a coroutine, so the exception is kept in the task
// instead of being thrown at the call. T must be default constructible.
template <typename T>
QCoro::Task<T> dskChildGone()
{
    throw StateError(QStringLiteral("主窗已经关闭"));
    co_return T{};
}

// Stands in for ensureChildRow() when the home is gone: the caller gets its own row back instead
// of an error.
QCoro::Task<ConversationSummary> dskChildRowAsIs(ConversationSummary row)
{
    co_return row;
}

// A refusal is an ordinary JSON answer carrying the notice, not an exception.
QCoro::Task<Json> dskChildRefused(QString notice)
{
    co_return dskChildRefusal(notice);
}

} // namespace

// Returns early with a refusal or passes the request on. When the arguments name no known row, the
// checks here are skipped and dskServeChild() deals with the request.
QCoro::Task<Json> DskLiveHome::onChild(QString method, Json arguments)
{
    // A child's text passes the chat page's checks first, with the chat page's texts.
    if (method == kDskChildSend) {
        const std::optional<QString> key = dskWindowPeerKey(arguments);
        const std::optional<ConversationSummary> row = key ? rowOf(*key) : std::nullopt;
        if (row && arguments.is_object()) {
            TextSendGateInput input;
            // Without a "text" entry the input keeps its default text and still goes through the
            // gate.
            if (const auto text = arguments.find("text"); text != arguments.end())
                input.text = jsonText(*text);
            input.held = sendHeld();
            input.writeBlocked = teamLockWriteBlock(row->peer);
            // An injected word list replaces the process-wide one; the two are not merged.
            if (deps_.sensitiveWords)
                input.lexicon = deps_.sensitiveWords();
            else
                input = withProcessSensitiveWords(std::move(input));
            const TextSendVerdict verdict = gateTextSend(input);
            // A verdict that does not pass but has no notice is not refused here, as there would
            // be no text to answer with; the request goes on.
            if (!verdict.passes() && !verdict.notice.isEmpty()) {
                QCoro::Task<Json> refusing = dskChildRefused(verdict.notice);
                co_return co_await std::move(refusing);
            }
        }
    }
    // A child's picture meets the chat page's write checks (the network, the team's lock).
    if (method == kDskChildSendImage) {
        const std::optional<QString> key = dskWindowPeerKey(arguments);
        if (const std::optional<ConversationSummary> row = key ? rowOf(*key) : std::nullopt) {
            // The order decides which text wins: with the team locked and sending held as well,
            // the offline text overwrites the lock's, so the child reads about the network.
            std::optional<QString> refusal = teamLockWriteBlock(row->peer);
            if (sendHeld())
                refusal = kTextSendOfflineText;
            if (refusal) {
                QCoro::Task<Json> refusing = dskChildRefused(*refusal);
                co_return co_await std::move(refusing);
            }
        }
    }
    // method and arguments are moved from here, so checks that read them have to stay above this
    // line.
    QCoro::Task<Json> serving = dskServeChild(std::move(method), std::move(arguments), childOps());
    co_return co_await std::move(serving);
}

// Callbacks into the home hold a QPointer, not this, and each has its own answer once the home is
// gone: findRow finds nothing, ensureRow returns the row unchanged, noteSent does nothing, and
// reading history or sending fails through dskChildGone().
DskChildServeOps DskLiveHome::childOps()
{
    const QPointer<DskLiveHome> self(this);
    DskChildServeOps ops;
    ops.ownAccid = args_.session.accid;
    ops.findRow = [self](QString key) { return self ? self->rowOf(key) : std::nullopt; };
    ops.ensureRow = [self](ConversationSummary row) {
        return self ? self->ensureChildRow(std::move(row)) : dskChildRowAsIs(std::move(row));
    };
    ops.readHistory = [self](ConversationSummary row) {
        return self ? self->readChildHistory(std::move(row)) : dskChildGone<ChatHistory>();
    };
    ops.sendText = [self](ConversationSummary row, QString text, QString clientMsgId) {
        return self ? self->sendChildText(std::move(row), std::move(text), std::move(clientMsgId))
                    : dskChildGone<ChatMessage>();
    };
    ops.noteSent = [self](ConversationSummary row, QString text) {
        if (self)
            self->noteChildSent(row, text);
    };
    const Clock *clock = &clock_;
    ops.newClientMsgId = [clock] { return newClientMsgId(*clock); };
    // The book of the account signed in now, made only when a child asks for phrases; it owns
    // what it needs, so a picker may outlive this home.
    const std::shared_ptr<CommonPhraseStore> phrases = deps_.phrases;
    const auto book = [phrases, accid = args_.session.accid, clock] {
        return std::make_shared<CommonPhraseBook>(phrases ? phrases : defaultCommonPhraseStore(), accid, clock);
    };
    ops.listPhrases = [book]() -> QCoro::Task<QList<CommonPhrase>> {
        // The local pointer lives in the coroutine's frame, so the book lasts until list() has
        // finished, even if the callback that started it has been destroyed. Each request makes a
        // new book.
        const std::shared_ptr<CommonPhraseBook> held = book();
        co_return co_await held->list();
    };
    ops.phrasePicture = [book](CommonPhrase phrase) -> QCoro::Task<std::optional<QByteArray>> {
        const std::shared_ptr<CommonPhraseBook> held = book();
        co_return co_await held->imageBytes(std::move(phrase));
    };
    ops.sendImage = [self](ConversationSummary row, QByteArray bytes, QString name) {
        return self ? self->sendChildImage(std::move(row), std::move(bytes), std::move(name))
                    : dskChildGone<ChatMessage>();
    };
    return ops;
}

// Sends through the conversation's media lane, then turns the lane's signals back into one result:
// the delivered message, or an exception carrying the lane's notice.
QCoro::Task<ChatMessage> DskLiveHome::sendChildImage(ConversationSummary row, QByteArray bytes, QString name)
{
    // The lane belongs to the run and finishes the send whatever happens to this home.
    const LiveHomeArgs args = args_;
    const std::shared_ptr<ChatRunServices> run = args.chat;
    // Both are required: without a run or its outbox there is no lane to send on.
    if (!run || !run->outbox)
        throw StateError(QStringLiteral("没有可用的发送通道"));
    ChatSendContext context;
    context.client = args.core;
    context.session = args.session;
    context.conversation = row;
    context.nim = args.nim;
    context.uploader = args.uploader;
    context.clock = &clock_;
    context.desktop = true;
    context.images = run->images.get();
    context.files = run->files.get();
    // The lane is looked up by account and conversation. Its context must be set before
    // sendImageBytes() is called below.
    ChatMediaLane &lane = run->outbox->lane(chatDraftKeyOf(args.session.accid, row));
    lane.setContext(std::move(context));

    // The lane tells its outcome only as signals: follow the one send of this client id.
    struct Outcome
    {
        std::optional<ChatMessage> sent;
        QString notice;
    };
    // Shared with both signal handlers, which capture nothing of this home; the connections use
    // the lane as context object, so they do not depend on the home either.
    const auto outcome = std::make_shared<Outcome>();
    const QString clientId = newChatClientId();
    const QMetaObject::Connection delivered = connect(
        &lane, &ChatMediaLane::delivered, &lane, [outcome, clientId](const ChatMessage &message, const QStringList &replaced) {
            // The lane may deliver other messages meanwhile. With our id "a", a delivery whose
            // replaced list is just "b" is ignored.
            if (replaced.contains(clientId))
                outcome->sent = message;
        });
    const QMetaObject::Connection noticed = connect(&lane, &ChatMediaLane::notice, &lane, [outcome](const QString &text) {
        // Keeps the first notice, and none that comes after delivery.
        if (!outcome->sent && outcome->notice.isEmpty())
            outcome->notice = text;
    });
    // An exception is swallowed on purpose: the recorded outcome decides. A delivered message
    // counts as success even if a notice came before it.
    try {
        QCoro::Task<void> sending = lane.sendImageBytes(std::move(bytes), std::move(name), false, clientId, false);
        co_await std::move(sending);
    } catch (...) {
    }
    // The lane lives as long as the run held above.
    QObject::disconnect(delivered);
    QObject::disconnect(noticed);
    if (outcome->sent)
        co_return *outcome->sent;
    // The lane's own words reach the child where there are some; otherwise a general text says
    // that nothing was sent.
    throw DskChildFailure(outcome->notice.isEmpty() ? QStringLiteral("没有发出去") : outcome->notice);
}

QCoro::Task<ConversationSummary> DskLiveHome::ensureChildRow(ConversationSummary row)
{
    // Taken from the row passed in, because that is the key the list still holds; the row that
    // comes back is not relied on to have the same one.
    const QString key = winPeerKey(row);
    QPointer<DskLiveHome> self(this);
    QCoro::Task<ConversationSummary> opening = openRemote(row);
    const ConversationSummary opened = co_await std::move(opening);
    // The placeholder becomes the server's row where it stands.
    if (self && self->mounted()) {
        rows_ = dskReplacePeerRow(rows_, shareConversationRow(opened), key);
        rebuild();
    }
    // The opened row is returned even if the home went away meanwhile; just the list update is
    // skipped. A failure of openRemote() passes through to the caller.
    co_return opened;
}

// Prepares one reader for team history and one for plain history, and hands both to
// readOpenedHistory() with the team flag. The readers own copies of the client, token and row, so
// paging does not depend on this home.
QCoro::Task<ChatHistory> DskLiveHome::readChildHistory(ConversationSummary row)
{
    const LiveHomeArgs args = args_;
    const std::shared_ptr<CoreClient> core = args.core;
    const QString token = args.session.token;
    // A missing team id becomes an empty string, and surrounding spaces go: " 12 " is passed on as
    // "12".
    const QString teamId = row.peer.teamId.value_or(QString()).trimmed();
    TeamHistoryPageReader teamReader = [core, token, teamId](TeamHistoryQuery query) {
        return core->teamHistory(token, teamId, query.before, query.beginTime, query.endTime);
    };
    PlainHistoryReader plainReader;
    if (ChatReadProvider *reads = args.reads) {
        const QPointer<ChatReadProvider> provider(reads);
        plainReader = [provider, core, token, row]() -> QCoro::Task<MessagesPage> {
            // Tested when the read happens, not when the reader is made: if the provider has been
            // destroyed by then, the same page is asked of the core client directly.
            if (provider)
                return provider->listMessages(token, row);
            return core->listMessages(token, row.id, std::nullopt, std::nullopt, std::nullopt);
        };
    } else {
        plainReader = [core, token, row] {
            return core->listMessages(token, row.id, std::nullopt, std::nullopt, std::nullopt);
        };
    }
    QCoro::Task<MessagesPage> reading =
        readOpenedHistory(std::move(teamReader), row.peer.isTeam(), std::move(plainReader), teamId);
    const MessagesPage page = co_await std::move(reading);
    co_return shareChatMessages(page.items);
}

// Chooses the route. An injected rule comes before directSendApplies(), and both routes use the
// client message id given by the caller. A failed direct send is not retried through the core, so
// the error reaches the child.
QCoro::Task<ChatMessage> DskLiveHome::sendChildText(ConversationSummary row, QString text, QString clientMsgId)
{
    const bool team = row.peer.isTeam();
    const bool direct = deps_.directText ? deps_.directText(team) : directSendApplies(team, QStringLiteral("text"));
    if (direct) {
        QCoro::Task<ChatMessage> sending = sendChildTextDirect(std::move(row), std::move(text), std::move(clientMsgId));
        co_return co_await std::move(sending);
    }
    // The local copy keeps the client alive while the request is awaited, even if the home and its
    // args_ go.
    const std::shared_ptr<CoreClient> core = args_.core;
    if (!core)
        throw StateError(QStringLiteral("没有登录"));
    SendMessageOptions options;
    options.text = text;
    QCoro::Task<ChatMessage> posting =
        core->sendMessage(args_.session.token, clientMsgId, row.id, QStringLiteral("text"), options);
    co_return co_await std::move(posting);
}

// Runs in strict order: hold check, sign-in, conversation id, send. The home is tested after each
// of the first two awaits, so a session that ended meanwhile sends nothing.
QCoro::Task<ChatMessage> DskLiveHome::sendChildTextDirect(ConversationSummary row, QString text, QString clientMsgId)
{
    const LiveHomeArgs args = args_;
    const std::shared_ptr<NimSession> nim = args.nim;
    // Signing in here must never take an offline session online.
    if (!nim || sendHeld())
        throw StateError(kTextSendOfflineText);
    // The live home may go with its session while the IM sign-in runs: all of it is taken
    // now, and nothing is sent for a session that has ended.
    const QPointer<DskLiveHome> self(this);
    const DskNimIdSource ids = nimIds();
    const Clock &clock = clock_;
    QCoro::Task<void> signingIn = nim->ensureLoggedIn(args.session.accid, args.session.token, args.core);
    co_await std::move(signingIn);
    if (!self)
        co_return co_await dskChildGone<ChatMessage>();
    QCoro::Task<std::optional<QString>> finding = ids(row);
    // No id and an id of nothing but spaces both end up as an empty string, so the single check
    // below covers them.
    const QString nimId = (co_await std::move(finding)).value_or(QString()).trimmed();
    if (!self)
        co_return co_await dskChildGone<ChatMessage>();
    if (nimId.isEmpty())
        throw StateError(QStringLiteral("云信会话还没准备好"));
    // After this point the home is not touched again, so no further test is needed; the sender
    // lives in this coroutine's frame until the receipt arrives.
    NimDirectSender sender(nim->sdk(), clock);
    QCoro::Task<NimDirectReceipt> sending = sender.sendP2pText(nimId, text, clientMsgId);
    const NimDirectReceipt receipt = co_await std::move(sending);

    // The message is put together from the receipt and the inputs, since the core took no part in
    // this send. It therefore has no core id: id is -1 and coreBacked is false.
    ChatMessage sent;
    sent.id = -1;
    sent.senderAccid = args.session.accid;
    sent.receiverAccid = row.peer.accid;
    sent.clientMsgId = receipt.clientMsgId;
    sent.serverMsgId = receipt.serverMsgId;
    sent.sentAt = receipt.sentAt;
    sent.body = text;
    sent.status = QStringLiteral("sent");
    sent.kind = QStringLiteral("text");
    sent.coreBacked = false;
    co_return sent;
}

// Shows a child's sent text in the list without waiting for a refresh. The time is the local
// clock's, not the receipt's sentAt, and the list is sorted afterwards because a new lastAt can
// move the row.
void DskLiveHome::noteChildSent(const ConversationSummary &row, const QString &text)
{
    if (!mounted())
        return;
    const QString key = winPeerKey(row);
    const Instant now = clock_.nowMicros();
    DskRows updated = rows_;
    for (DskRow &held : updated) {
        if (winPeerKey(*held) == key)
            held = shareConversationRow(held->copyWith({.lastAt = now, .lastBody = text}));
    }
    rows_ = sortConversationRows(updated);
    rebuild();
}

} // namespace orvane
