#pragma once

#include "core/base/ovix_qr.h"
#include "friends/friend_screens.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

// What a scanned code leads to. An action that is not in the build is left empty, and its
// codes then do nothing.
struct OvixScanActions
{
    // The person's profile.
    std::function<void(const FriendOpening &opening)> openPerson;
    // The web sign-in approval for a QR sign-in session.
    std::function<QCoro::Task<void>(QString qrId)> openWebLogin;
    // The team join flow; true when the user chose to scan again.
    std::function<QCoro::Task<bool>(QString teamId)> joinTeam;
};

// Shows a scan page and gives the code it accepted; none when it closed without one.
using OvixScanPresent = std::function<QCoro::Task<std::optional<OvixQr>>()>;

// Acts on one accepted code; true when the user asked to scan again (a team code that led
// nowhere).
QCoro::Task<bool> actOnOvixScan(OvixQr qr, OvixScanActions actions);

// The scan loop: a fresh scan page, then the action of its code, again while the action asks
// for it and `mounted` (the page that started the loop is still there) holds.
QCoro::Task<void> openOvixScan(OvixScanPresent present, OvixScanActions actions, std::function<bool()> mounted);

} // namespace orvane
