#pragma once

#include "core/base/json.h"

#include <QString>
#include <optional>

namespace orvane {

// A signed-in session of the product server.
struct SessionInfo
{
    QString accid;
    QString token;
    std::optional<QString> email;

    bool operator==(const SessionInfo &) const = default;
};

// The start of a registration or password-reset flow.
struct AuthFlowBegin
{
    qint64 actionId = 0;
    qint64 codeExpiresIn = 0;

    static AuthFlowBegin fromJson(const Json &data);
};

// A held sign-in, or the state of a registration or reset flow.
struct AuthFlowSession
{
    QString state;
    bool released = false;

    static AuthFlowSession fromJson(const Json &data);
    bool ready() const { return state == QStringLiteral("ready") || released; }
};

struct QrSessionTicket
{
    QString qrId;
    QString qrUrl;
    QString pollToken;

    static QrSessionTicket fromJson(const Json &data);
};

struct QrSessionPoll
{
    QString status;
    std::optional<QString> token;
    std::optional<QString> accid;
    std::optional<QString> email;
    bool tokenClaimed = false;

    static QrSessionPoll fromJson(const Json &data);
    bool isApproved() const;
    // The session an approved poll yields.
    SessionInfo session() const;
};

// The IM sign-in credential the product server issues.
struct NimLoginCredential
{
    QString accid;
    QString token;

    // "accid" and "token" must each be a text or absent.
    static NimLoginCredential fromJson(const Json &data);
};

// The session of a completed registration; empty accid or token means none was opened.
SessionInfo registeredSessionFromJson(const Json &data);

} // namespace orvane
