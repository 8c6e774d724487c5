/*
 * Declares the abstract account and session calls, which CoreClient gathers with the other
 * interfaces and IoCoreClient implements. Registration and password reset each start with a begin
 * call, and their later steps name the flow by actionId alone, without a session token. A QR
 * session is polled with its own pollToken, while approving one takes a session token.
 */
#pragma once

#include "core/records/auth_records.h"

#include <QCoro/QCoroTask>

namespace orvane {

// Declared inline so that each source file including this header shares one string object.
inline const QString kDesktopDeviceName = QStringLiteral("Windows 电脑");

// Accounts and sessions: sign-in, refresh, sign-out, the IM token, the e-mail flows and the
// QR sign-in session. Empty optional texts are not sent.
class AuthApi
{
public:
    virtual ~AuthApi() = default;

    // Each argument is a QString, so two swapped ones still compile; check the order at the call.
    virtual QCoro::Task<SessionInfo> login(QString deviceName, QString email, QString password, QString platform,
                                           QString code, QString deviceId) = 0;
    virtual QCoro::Task<AuthFlowSession> loginDeviceSession(qint64 actionId) = 0;
    // Seconds until the refreshed token expires (0 when not said).
    virtual QCoro::Task<qint64> refresh(QString token) = 0;
    virtual QCoro::Task<void> logout(QString token) = 0;
    virtual QCoro::Task<NimLoginCredential> fetchNimToken(QString token, bool refresh) = 0;
    virtual QCoro::Task<QString> submitBanAppeal(QString accid, QString note) = 0;
    virtual QCoro::Task<void> postClientEvents(Json events) = 0;

    virtual QCoro::Task<AuthFlowBegin> registerBegin(QString deviceId, QString email, QString nickname) = 0;
    virtual QCoro::Task<void> registerVerify(qint64 actionId, QString code) = 0;
    virtual QCoro::Task<void> registerSkip(qint64 actionId) = 0;
    // Ends in a session, unlike resetComplete, which returns nothing to sign in with.
    virtual QCoro::Task<SessionInfo> registerComplete(qint64 actionId, QString password) = 0;
    virtual QCoro::Task<AuthFlowSession> registerSession(qint64 actionId) = 0;

    virtual QCoro::Task<AuthFlowBegin> resetBegin(QString deviceId, QString email) = 0;
    virtual QCoro::Task<void> resetVerify(qint64 actionId, QString code) = 0;
    virtual QCoro::Task<void> resetSkip(qint64 actionId) = 0;
    virtual QCoro::Task<void> resetComplete(qint64 actionId, QString newPassword) = 0;
    virtual QCoro::Task<AuthFlowSession> resetSession(qint64 actionId) = 0;

    virtual QCoro::Task<QrSessionTicket> createQrSession(QString deviceName, QString platform) = 0;
    virtual QCoro::Task<QrSessionPoll> pollQrSession(QString qrId, QString pollToken) = 0;
    virtual QCoro::Task<void> approveQrSession(QString token, QString qrId) = 0;
};

} // namespace orvane
