/*
 * Runs the service's end of one client connection: frames come in through receive, wait in an
 * inbox, and are handled one by one by pump, which also sends the outbox through the Output
 * callbacks. A client must say hello first and log in before it can use the method table. Each
 * request runs inside a store transaction, and its answer is queued only after the commit. Pushes
 * from the service enter the same outbox through the writer, so they keep their order with the
 * answers. All sessions of a thread share a depth counter and a waiting list, which keep requests
 * from nesting.
 */
#include "imsdk_service/wire_session.h"

#include "core/base/json_in.h"
#include "imsdk/nim_codes.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_limits.h"
#include "imsdk_service/service_notices.h"
#include "imsdk_service/service_sessions.h"
#include "imsdk_service/wire_methods.h"
#include "imsdk_wire/wire_frame.h"
#include "imsdk_wire/wire_push.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace orvane {

// Everything a connection owns. It lives behind a pointer and must not move, because the writer's
// callback holds its address and the service knows the connection by the address of the writer.
struct WireSession::State
{
    State(std::shared_ptr<ImServiceSide> service, Output output);

    void enqueue(QByteArray text);
    void pump();
    void handle(const QByteArray &text);
    void refuseFrame(const QByteArray &text, const QString &error);
    WireAnswer dispatch(const WireFrame &frame);
    WireAnswer hello(const Json &params);
    WireAnswer login(const Json &params);
    void answer(qint64 id, const WireAnswer &answer);
    bool admitRequest();
    bool signedIn();
    void signOut();
    void closeWith(const QString &reason);

    // Requests never nest, not even across the sessions of one thread: a client that sends a
    // request from inside Output.send while another request is handled waits for it to end.
    static int &depth();
    static std::vector<State *> &waiting();
    static void runWaiting();

    std::shared_ptr<ImServiceSide> service;
    // Shared so that pump can hold the callbacks while they run, even if the session is destroyed
    // from inside one.
    std::shared_ptr<const Output> output;
    WirePushWriter writer;
    // Set to false by the destructor; pump keeps a copy of the pointer and can so notice that the
    // session is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    bool greeted = false;
    bool closing = false;
    bool closeCalled = false;
    bool pumping = false;
    // Keeps the session from being put on the waiting list twice.
    bool isWaiting = false;
    QString closeReason;
    QString account;
    QString clientId;
    std::deque<QByteArray> inbox;
    std::deque<QByteArray> outbox;
    std::deque<qint64> recentRequests; // service times of this second's requests
};

WireSession::State::State(std::shared_ptr<ImServiceSide> service_, Output output_)
    : service(std::move(service_)),
      output(std::make_shared<const Output>(std::move(output_))),
      writer([this](QByteArray text) { enqueue(std::move(text)); })
{
}

int &WireSession::State::depth()
{
    thread_local int handling = 0;
    return handling;
}

std::vector<WireSession::State *> &WireSession::State::waiting()
{
    thread_local std::vector<State *> sessions;
    return sessions;
}

// Lets the sessions that had to wait go on, oldest first. Depth and list are read again on every
// turn, since the pump called here may change both. The flag is cleared before the pump so that
// the session can queue itself again.
void WireSession::State::runWaiting()
{
    while (depth() == 0 && !waiting().empty()) {
        State *next = waiting().front();
        waiting().erase(waiting().begin());
        next->isWaiting = false;
        next->pump();
    }
}

void WireSession::State::enqueue(QByteArray text)
{
    // Pushes are dropped once the connection is closing. Answers bypass this test, see answer().
    if (closing)
        return;
    outbox.push_back(std::move(text));
    pump();
}

// Sends what is queued and handles the frames received, one at a time; re-entrant calls (a
// push while a request is handled, a frame handed in from inside send) only queue.
void WireSession::State::pump()
{
    if (pumping)
        return;
    pumping = true;
    const std::shared_ptr<bool> living = alive;
    for (;;) {
        // The outbox goes first, so the answer to one request has left before the next request is
        // handled.
        if (!outbox.empty()) {
            QByteArray text = std::move(outbox.front());
            outbox.pop_front();
            const std::shared_ptr<const Output> out = output;
            if (out->send)
                out->send(std::move(text));
            // The client may destroy the session from inside send. From then on no member may be
            // touched, not even to reset pumping.
            if (!*living)
                return;
            continue;
        }
        if (inbox.empty() || closing)
            break;
        // Another session of this thread is in the middle of a request. This one leaves its frames
        // in the inbox and is pumped again by runWaiting.
        if (depth() > 0) {
            if (!isWaiting) {
                isWaiting = true;
                waiting().push_back(this);
            }
            break;
        }
        // Taken out of the inbox before it is handled: closeWith clears the inbox while handle
        // still reads this text.
        const QByteArray text = std::move(inbox.front());
        inbox.pop_front();
        ++depth();
        handle(text);
        --depth();
    }
    pumping = false;
    // Comes after the loop, so what was queued, such as the answer that explains the refusal, is
    // sent before the connection closes. The flag makes sure close is called only once.
    if (closing && !closeCalled) {
        closeCalled = true;
        const std::shared_ptr<const Output> out = output;
        if (out->close)
            out->close(closeReason);
        if (!*living)
            return;
    }
    runWaiting();
}

namespace {
// The id of a frame that is not a well-formed request, when it has one.
std::optional<qint64> wireSessionIdOf(const QByteArray &text)
{
    // Tested before parsing, so an oversized frame costs no JSON work.
    if (text.size() > kWireMaxFrameBytes)
        return std::nullopt;
    const std::optional<Json> json = parseJsonIn(text);
    if (!json || !json->is_object())
        return std::nullopt;
    const auto id = json->find("id");
    if (id == json->end() || !id->is_number_integer())
        return std::nullopt;
    return id->get<qint64>();
}
} // namespace

// Takes one frame through its whole course: parse, hello check, rate check, transaction, answer.
// An exception that gets this far ends the connection instead of reaching the caller.
void WireSession::State::handle(const QByteArray &text)
{
    try {
        QString error;
        const std::optional<WireFrame> frame = parseWireFrame(text, &error);
        if (!frame || frame->kind != WireFrame::Kind::Request) {
            refuseFrame(text, frame ? QStringLiteral("not a request") : error);
            return;
        }
        if (!greeted && frame->name != QLatin1String("hello")) {
            answer(frame->id, WireAnswer::failure(nimcode::kParameterInvalid, QStringLiteral("hello first")));
            closeWith(QStringLiteral("a request before hello"));
            return;
        }
        if (!admitRequest()) {
            answer(frame->id, WireAnswer::failure(nimcode::kTooFrequent, QStringLiteral("too many requests")));
            return;
        }
        ServiceStore::Batch batch = service->transaction();
        const WireAnswer result = dispatch(*frame);
        // The answer leaves only once what it acknowledges is stored; a store that fails
        // to commit ends the connection.
        batch.commit();
        // Queued before the wipes below, which go through the writer into the same outbox and so
        // arrive after it.
        answer(frame->id, result);
        // The sync has put the client's conversations in place: the wipes it has not applied
        // come after it, so the sync does not bring back what they take.
        if (frame->name == QLatin1String("sync") && result.ok() && signedIn()) {
            if (const auto applied = wireWipeMarks(frame->body))
                service->notices().deliverWipes(account, &writer, *applied);
        }
    } catch (...) {
        closeWith(QStringLiteral("service error"));
    }
}

// With an id the client can be told which request failed, and a greeted connection stays open:
// {"id":7} gets an answer with id 7. A text without a whole-number id, such as [1], cannot be
// answered, so the connection closes.
void WireSession::State::refuseFrame(const QByteArray &text, const QString &error)
{
    const std::optional<qint64> id = wireSessionIdOf(text);
    if (!id) {
        closeWith(error);
        return;
    }
    answer(*id, WireAnswer::failure(nimcode::kParameterInvalid, error));
    if (!greeted)
        closeWith(error);
}

// A sliding window of one second. With a limit of 3 and requests at 4000, 4200 and 4600 ms, one at
// 5000 drops the first and is admitted; one at 5100 is refused, and from 5200 there is room again.
// Refused requests are not recorded, so they do not lengthen the wait.
bool WireSession::State::admitRequest()
{
    const qint64 now = service->nowMs();
    while (!recentRequests.empty() && recentRequests.front() <= now - 1000)
        recentRequests.pop_front();
    if (int(recentRequests.size()) >= service->limits().connectionRequestsPerSecond())
        return false;
    recentRequests.push_back(now);
    return true;
}

WireAnswer WireSession::State::dispatch(const WireFrame &frame)
{
    const QString &name = frame.name;
    // These names are handled before the table because they must work without a login.
    if (name == QLatin1String("hello"))
        return hello(frame.body);
    if (name == QLatin1String("ping"))
        return WireAnswer::success();
    if (name == QLatin1String("login"))
        return login(frame.body);
    if (name == QLatin1String("logout")) {
        signOut();
        return WireAnswer::success();
    }
    const WireMethod *method = findWireMethod(name);
    if (!method)
        return WireAnswer::failure(nimcode::kNotFound, QStringLiteral("unknown method"));
    if (!signedIn())
        return WireAnswer::failure(nimcode::kNotLoggedIn, nimcode::notLoggedInText());
    // Counted per account and operation, so several connections of one account share the limit,
    // unlike the one in admitRequest.
    if (!service->limits().admit(account, method->op, service->nowMs()))
        return WireAnswer::failure(nimcode::kTooFrequent, QStringLiteral("operation too frequent"));
    try {
        return method->handler(WireCall{*service, account, clientId, frame.body});
    } catch (...) {
        // A handler that throws costs the client only this request; the connection stays open.
        return WireAnswer::failure(nimcode::kServerError, QStringLiteral("service error"));
    }
}

WireAnswer WireSession::State::hello(const Json &params)
{
    int version = 0;
    if (!wireNeed(params, "version", version) || version != kWireProtocolVersion) {
        // Closing before the answer is returned works because answer() still queues on a closing
        // connection.
        closeWith(QStringLiteral("unsupported protocol version"));
        return WireAnswer::failure(nimcode::kParameterInvalid, QStringLiteral("unsupported protocol version"));
    }
    greeted = true;
    return WireAnswer::success(Json{{"version", kWireProtocolVersion}});
}

WireAnswer WireSession::State::login(const Json &params)
{
    QString appKey;
    QString accountId;
    QString token;
    NimLoginClient client;
    if (!wireNeed(params, "appKey", appKey) || !wireNeed(params, "account", accountId)
        || !wireNeed(params, "token", token) || !wireMay(params, "client", client))
        return wireBadParams();
    // Counted for the account named in the request before the token is looked at, so failed
    // attempts count too. A refusal here, or for bad params, leaves the present session in place.
    if (!service->limits().admit(accountId, NimOp::Login, service->nowMs()))
        return WireAnswer::failure(nimcode::kTooFrequent, QStringLiteral("operation too frequent"));
    // A new sign-in replaces the connection's session, whatever its outcome.
    signOut();
    const auto opened = service->sessions().open(appKey, accountId, token, client, &writer);
    if (!opened.ok())
        return wireAnswerOf(opened);
    // Set only after the session is open; after a failure both ids stay empty and the connection
    // is signed out.
    account = accountId;
    clientId = opened.data->clientId;
    return WireAnswer::success(toWire(*opened.data));
}

void WireSession::State::answer(qint64 id, const WireAnswer &answer)
{
    QByteArray text = wireAnswerText(id, answer);
    // An answer too big for a frame is replaced by a short failure with the same id, so the
    // client's request does not stay open.
    if (text.size() > kWireMaxFrameBytes)
        text = wireAnswerText(id, WireAnswer::failure(nimcode::kServerError, QStringLiteral("answer too large")));
    // Goes straight to the outbox and not through enqueue, which would drop the answer when the
    // request itself closed the connection, as a hello with a wrong version does. Sending is left
    // to the pump that is running.
    outbox.push_back(std::move(text));
}

// The service may have ended the session meanwhile (a kick, a ban); the connection is then
// signed out.
bool WireSession::State::signedIn()
{
    if (clientId.isEmpty())
        return false;
    const ServiceSession *session = service->sessions().find(clientId);
    // The id alone is not enough: the session must still be tied to this connection's writer.
    if (session && session->connection == &writer)
        return true;
    account.clear();
    clientId.clear();
    return false;
}

void WireSession::State::signOut()
{
    if (!clientId.isEmpty())
        service->sessions().close(clientId);
    account.clear();
    clientId.clear();
}

// Only marks the end; the running pump sends the rest and calls close. The first reason stays, and
// later calls change nothing.
void WireSession::State::closeWith(const QString &reason)
{
    if (closing)
        return;
    closing = true;
    closeReason = reason;
    inbox.clear();
    signOut();
}

WireSession::WireSession(std::shared_ptr<ImServiceSide> service, Output output)
    : state_(std::make_unique<State>(std::move(service), std::move(output)))
{
}

// The alive flag falls first, so a pump still on the stack stops. Leaving the waiting list keeps
// runWaiting from using a dead pointer; as that list is per thread, a session must be destroyed on
// the thread it runs on.
WireSession::~WireSession()
{
    *state_->alive = false;
    std::erase(State::waiting(), state_.get());
    state_->signOut();
}

void WireSession::receive(const QByteArray &text)
{
    // Frames that arrive after closing began are dropped without an answer.
    if (state_->closing)
        return;
    state_->inbox.push_back(text);
    state_->pump();
}

// Asks the service each time, so it turns empty as soon as the session was ended there, and it
// clears the stored ids along the way.
QString WireSession::account() const { return state_->signedIn() ? state_->account : QString(); }

QString WireSession::clientId() const { return state_->signedIn() ? state_->clientId : QString(); }

bool WireSession::greeted() const { return state_->greeted; }

// True from the moment closing is decided, which can be before the close callback has run.
bool WireSession::closed() const { return state_->closing; }

} // namespace orvane
