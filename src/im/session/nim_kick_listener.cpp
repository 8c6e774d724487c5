/*
 * Turns the IM SDK's kicked-offline events into kick notices and emits them on the kick hub,
 * through one listener object per login service.
 */
#include "im/session/nim_kick_listener.h"

#include "imsdk/nim_login_service.h"
#include "imsdk/nim_sdk.h"

#include <QObject>

namespace orvane {
namespace {

// The listener lives as a child of the SDK's login service: it is found again there and
// goes away with it.
const QString kNimKickListenerName = QStringLiteral("orvane-nim-kick-listener");

} // namespace

std::optional<int> nimKickReasonNumber(const std::optional<NimKickedOfflineReason> &reason)
{
    if (!reason)
        return std::nullopt;
    switch (*reason) {
    case NimKickedOfflineReason::ClientExclusive: return 1;
    case NimKickedOfflineReason::Server: return 2;
    case NimKickedOfflineReason::Client: return 3;
    }
    // Reached only by a value outside the three enumerators, which counts as no reason.
    return std::nullopt;
}

KickNotice kickNoticeOf(const NimKickedOfflineDetail &detail)
{
    return KickNotice::parse(nimKickReasonNumber(detail.reason), detail.reasonDesc);
}

void startNimKickListener(NimSdk &sdk)
{
    NimLoginService &login = sdk.loginService();
    // The object name marks a service that already has its listener; a second connection would
    // emit every kick twice.
    if (login.findChild<QObject *>(kNimKickListenerName, Qt::FindDirectChildrenOnly))
        return;
    auto *listener = new QObject(&login);
    listener->setObjectName(kNimKickListenerName);
    // With the listener as context object, the connection ends when the login service deletes it.
    QObject::connect(&login, &NimLoginService::kickedOffline, listener,
                     [](const NimKickedOfflineDetail &detail) { KickHub::instance().emit(kickNoticeOf(detail)); });
}

} // namespace orvane
