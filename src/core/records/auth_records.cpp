/*
 * Turns the answers of sign-in, registration, reset and QR calls into plain records. Where the
 * local helpers do the reading, an absent member becomes an empty text, zero, false or none
 * instead of a failure; the IM credential goes through readText.
 */
#include "core/records/auth_records.h"

#include "core/base/json_read.h"

namespace orvane {
namespace {

QString authTextOrEmpty(const Json &data, const char *key)
{
    const auto it = data.find(key);
    return it != data.end() ? jsonText(*it) : QString();
}

// Only a JSON string counts: a token given as the number 5 is none, whereas authTextOrEmpty passes
// any present value to jsonText.
std::optional<QString> authTextOrNone(const Json &data, const char *key)
{
    const auto it = data.find(key);
    if (it == data.end() || !it->is_string())
        return std::nullopt;
    return jsonText(*it);
}

Json authMember(const Json &data, const char *key)
{
    const auto it = data.find(key);
    return it != data.end() ? *it : Json();
}

} // namespace

AuthFlowBegin AuthFlowBegin::fromJson(const Json &data)
{
    return {jsonInteger(authMember(data, "action_id")).value_or(0),
            jsonInteger(authMember(data, "code_expires_in")).value_or(0)};
}

AuthFlowSession AuthFlowSession::fromJson(const Json &data)
{
    // Only a real true releases: the text "true", the number 1 or an absent member leaves it
    // false.
    return {authTextOrEmpty(data, "state"), authMember(data, "released") == Json(true)};
}

QrSessionTicket QrSessionTicket::fromJson(const Json &data)
{
    return {authTextOrEmpty(data, "qr_id"), authTextOrEmpty(data, "qr_url"), authTextOrEmpty(data, "poll_token")};
}

QrSessionPoll QrSessionPoll::fromJson(const Json &data)
{
    return {authTextOrEmpty(data, "status"), authTextOrNone(data, "token"), authTextOrNone(data, "accid"),
            authTextOrNone(data, "email"), authMember(data, "token_claimed") == Json(true)};
}

// Blank counts as missing, so status "approved" with an accid of two spaces is not approved; nor
// is a poll whose token was claimed.
bool QrSessionPoll::isApproved() const
{
    return status == QStringLiteral("approved") && !tokenClaimed && token && !token->trimmed().isEmpty() && accid
        && !accid->trimmed().isEmpty();
}

// Does not check approval itself, so ask isApproved() first. Only the email is trimmed, and a
// blank one becomes none.
SessionInfo QrSessionPoll::session() const
{
    const QString mail = email.value_or(QString()).trimmed();
    return {accid.value_or(QString()), token.value_or(QString()),
            mail.isEmpty() ? std::nullopt : std::optional<QString>(mail)};
}

NimLoginCredential NimLoginCredential::fromJson(const Json &data)
{
    return {readText(data, "accid").value_or(QString()), readText(data, "token").value_or(QString())};
}

SessionInfo registeredSessionFromJson(const Json &data)
{
    const QString mail = authTextOrEmpty(data, "email");
    return {authTextOrEmpty(data, "accid"), authTextOrEmpty(data, "token"),
            mail.isEmpty() ? std::nullopt : std::optional<QString>(mail)};
}

} // namespace orvane
