/*
 * Carries out the account calls of IoCoreClient: password login, token refresh and logout, the
 * register and reset flows, QR sign-in, ban appeals and client events. Each method is a coroutine
 * that builds a request, awaits its reply and turns that into a record, a plain value or nothing.
 * The register and reset flows are split into begin, verify or skip, and complete requests, and
 * those after begin carry an action id, as do the session lookups. Calls made before sign-in pass
 * no token, while refresh, logout, the NIM credential and QR approval pass the one they are given.
 */
#include "core/transport/core_exception.h"
#include "core/api/io_core_client.h"
#include "core/base/json_read.h"

#include <QRegularExpression>

namespace orvane {
namespace {

// Used for fields a result cannot do without: a missing one becomes a JsonParseError naming the
// key, so no half-filled session leaves this layer.
QString authRequiredText(const Json &data, const char *key)
{
    auto text = readText(data, key);
    if (!text)
        throw JsonParseError(QString::fromLatin1(key), QStringLiteral("is missing"));
    return *text;
}

// An empty value leaves the key out of the body altogether, which is not the same as sending an
// empty string.
void putIfGiven(Json &body, const char *key, const QString &value)
{
    if (!value.isEmpty())
        body[key] = utf8(value);
}

// QR sign-in ids are checked before they reach a path.
QString checkedQrId(const QString &qrId)
{
    // The allowed characters include no slash, question mark or percent sign, so a matching id can
    // be joined to a path without encoding. Built once, on first use.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-]{16,80}$"));
    // Trimming comes first because $ also matches before a final newline, and because the trimmed
    // text is what callers put in the path. An id of 15 characters plus a space therefore fails,
    // as only 15 are counted against the minimum of 16.
    const QString trimmed = qrId.trimmed();
    if (!valid.match(trimmed).hasMatch())
        throw CoreException(400, QStringLiteral("二维码已失效"));
    return trimmed;
}

TextPairs actionQuery(qint64 actionId) { return {{QStringLiteral("action_id"), QString::number(actionId)}}; }

} // namespace

// Parameters are taken by value so that they live in the coroutine frame across the co_await; a
// reference to a caller's temporary could dangle by then. All six are QStrings, so swapped
// arguments still compile: check the order at each call.
QCoro::Task<SessionInfo> IoCoreClient::login(QString deviceName, QString email, QString password, QString platform,
                                             QString code, QString deviceId)
{
    Json body = {{"email", utf8(email)}, {"password", utf8(password)}};
    putIfGiven(body, "platform", platform);
    // Sent even when empty, unlike platform, device_id and code.
    body["device_name"] = utf8(deviceName);
    putIfGiven(body, "device_id", deviceId);
    putIfGiven(body, "code", code);
    Json data;
    try {
        data = co_await json(request("POST", QStringLiteral("/api/v1/auth/login"), std::nullopt, body));
    } catch (const CoreException &e) {
        // Both the status and the code must match. Any other failure is rethrown unchanged, so
        // callers still get the original exception.
        if (e.status() != 403 || e.code() != Json("CODE_DEVICE_VERIFY_REQUIRED"))
            throw;
        // Stays unset when action_id is absent or null, but becomes 0 when the field is there and
        // cannot be read as an integer. So 42 gives 42, null gives no value, and an unreadable
        // entry gives 0.
        std::optional<qint64> actionId;
        if (e.data()) {
            const auto it = e.data()->find("action_id");
            if (it != e.data()->end() && !it->is_null())
                actionId = jsonInteger(*it).value_or(0);
        }
        throw DeviceVerifyRequiredException(e.message(), e.data(), actionId);
    }
    // The email is the caller's own argument, not a reply field. Braces evaluate left to right, so
    // a reply lacking both fields is reported for accid first.
    co_return SessionInfo{authRequiredText(data, "accid"), authRequiredText(data, "token"), email};
}

QCoro::Task<AuthFlowSession> IoCoreClient::loginDeviceSession(qint64 actionId)
{
    const Json data = co_await json(
        request("GET", QStringLiteral("/api/v1/auth/login/session"), std::nullopt, std::nullopt, actionQuery(actionId)));
    co_return AuthFlowSession::fromJson(data);
}

// Gives back the expires_in value of the reply, or 0 when it is missing or not an integer; callers
// must treat 0 as "not known" too.
QCoro::Task<qint64> IoCoreClient::refresh(QString token)
{
    const Json data = co_await json(request("POST", QStringLiteral("/api/v1/auth/refresh"), token));
    const auto it = data.find("expires_in");
    co_return it != data.end() ? jsonInteger(*it).value_or(0) : 0;
}

QCoro::Task<void> IoCoreClient::logout(QString token)
{
    co_await jsonAny(request("POST", QStringLiteral("/api/v1/auth/logout"), token));
}

QCoro::Task<NimLoginCredential> IoCoreClient::fetchNimToken(QString token, bool refresh)
{
    // The refresh flag is written straight into the path text here, not passed as query pairs as
    // actionQuery does.
    const QString path = refresh ? QStringLiteral("/api/v1/auth/nim-token?refresh=1") : QStringLiteral("/api/v1/auth/nim-token");
    const Json data = co_await json(request("GET", path, token));
    co_return NimLoginCredential::fromJson(data);
}

// Runs without a token and names the account by accid in the body. A reply without appeal_id
// throws, even though the request itself went through.
QCoro::Task<QString> IoCoreClient::submitBanAppeal(QString accid, QString note)
{
    const Json body = {{"accid", utf8(accid)}, {"note", utf8(note)}};
    const Json data = co_await json(request("POST", QStringLiteral("/api/v1/auth/ban-appeals"), std::nullopt, body));
    co_return authRequiredText(data, "appeal_id");
}

QCoro::Task<void> IoCoreClient::postClientEvents(Json events)
{
    const Json body = {{"events", std::move(events)}};
    co_await jsonAny(request("POST", QStringLiteral("/api/v1/client/events"), std::nullopt, body));
}

QCoro::Task<AuthFlowBegin> IoCoreClient::registerBegin(QString deviceId, QString email, QString nickname)
{
    const Json body = {{"email", utf8(email)}, {"nickname", utf8(nickname)}, {"device_id", utf8(deviceId)}};
    co_return AuthFlowBegin::fromJson(
        co_await json(request("POST", QStringLiteral("/api/v1/auth/register/begin"), std::nullopt, body)));
}

QCoro::Task<void> IoCoreClient::registerVerify(qint64 actionId, QString code)
{
    const Json body = {{"action_id", actionId}, {"code", utf8(code)}};
    co_await jsonAny(request("POST", QStringLiteral("/api/v1/auth/register/verify"), std::nullopt, body));
}

QCoro::Task<void> IoCoreClient::registerSkip(qint64 actionId)
{
    const Json body = {{"action_id", actionId}};
    co_await jsonAny(request("POST", QStringLiteral("/api/v1/auth/register/skip"), std::nullopt, body));
}

// Unlike resetComplete, which returns nothing, this ends with a session, so no separate login call
// is needed afterwards.
QCoro::Task<SessionInfo> IoCoreClient::registerComplete(qint64 actionId, QString password)
{
    const Json body = {{"action_id", actionId}, {"password", utf8(password)}};
    co_return registeredSessionFromJson(
        co_await json(request("POST", QStringLiteral("/api/v1/auth/register/complete"), std::nullopt, body)));
}

QCoro::Task<AuthFlowSession> IoCoreClient::registerSession(qint64 actionId)
{
    co_return AuthFlowSession::fromJson(co_await json(request(
        "GET", QStringLiteral("/api/v1/auth/register/session"), std::nullopt, std::nullopt, actionQuery(actionId))));
}

QCoro::Task<AuthFlowBegin> IoCoreClient::resetBegin(QString deviceId, QString email)
{
    const Json body = {{"email", utf8(email)}, {"device_id", utf8(deviceId)}};
    co_return AuthFlowBegin::fromJson(
        co_await json(request("POST", QStringLiteral("/api/v1/auth/reset/begin"), std::nullopt, body)));
}

QCoro::Task<void> IoCoreClient::resetVerify(qint64 actionId, QString code)
{
    const Json body = {{"action_id", actionId}, {"code", utf8(code)}};
    co_await jsonAny(request("POST", QStringLiteral("/api/v1/auth/reset/verify"), std::nullopt, body));
}

QCoro::Task<void> IoCoreClient::resetSkip(qint64 actionId)
{
    const Json body = {{"action_id", actionId}};
    co_await jsonAny(request("POST", QStringLiteral("/api/v1/auth/reset/skip"), std::nullopt, body));
}

QCoro::Task<void> IoCoreClient::resetComplete(qint64 actionId, QString newPassword)
{
    const Json body = {{"action_id", actionId}, {"new_password", utf8(newPassword)}};
    co_await jsonAny(request("POST", QStringLiteral("/api/v1/auth/reset/complete"), std::nullopt, body));
}

QCoro::Task<AuthFlowSession> IoCoreClient::resetSession(qint64 actionId)
{
    co_return AuthFlowSession::fromJson(co_await json(request(
        "GET", QStringLiteral("/api/v1/auth/reset/session"), std::nullopt, std::nullopt, actionQuery(actionId))));
}

QCoro::Task<QrSessionTicket> IoCoreClient::createQrSession(QString deviceName, QString platform)
{
    Json body = Json::object();
    // Trimmed before the check, so a value of blanks only counts as not given.
    putIfGiven(body, "platform", platform.trimmed());
    putIfGiven(body, "device_name", deviceName.trimmed());
    // With neither field given, the request goes out with no body at all instead of an empty
    // object.
    std::optional<Json> sent;
    if (!body.empty())
        sent = std::move(body);
    co_return QrSessionTicket::fromJson(
        co_await json(request("POST", QStringLiteral("/api/v1/auth/qr-session"), std::nullopt, sent)));
}

QCoro::Task<QrSessionPoll> IoCoreClient::pollQrSession(QString qrId, QString pollToken)
{
    // checkedQrId throws before anything is sent, and the caller sees that when awaiting the task.
    // The request is kept in a variable because the poll token travels as an extra header, added
    // below.
    JsonRequest poll = request("GET", QStringLiteral("/api/v1/auth/qr-session/") + checkedQrId(qrId));
    // An unsafe token is left out rather than refused: the server then decides.
    if (!pollToken.isEmpty() && headerValueSafe(pollToken))
        poll.headers.append({QStringLiteral("X-QR-Poll-Token"), pollToken});
    co_return QrSessionPoll::fromJson(co_await json(std::move(poll)));
}

// Unlike polling, this passes the session token of the approving account.
QCoro::Task<void> IoCoreClient::approveQrSession(QString token, QString qrId)
{
    co_await jsonAny(request("POST", QStringLiteral("/api/v1/auth/qr-session/") + checkedQrId(qrId) + QStringLiteral("/approve"),
                             token));
}

} // namespace orvane
