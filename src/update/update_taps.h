#pragma once

#include <QVariant>
#include <functional>

namespace orvane {

// A tapped update notification of the system goes to the one handler the entry point installs
// (the controller's markUpdateDialogPending). Process-wide because the system delivers the tap
// to the process, not to a window.
void installUpdateNotificationTapHandler(std::function<void()> handler);
// Hands a tap to the installed handler; false when none is installed.
bool deliverUpdateNotificationTap();

// The same for tapped message notifications: the handler gets the tap's arguments (the entry
// point installs the message-notify router's note).
void installMessageNotificationTapHandler(std::function<void(const QVariant &)> handler);
bool deliverMessageNotificationTap(const QVariant &args);

// The same for tapped friend notices (the entry point installs the friend-notice router's note).
void installFriendNoticeTapHandler(std::function<void(const QVariant &)> handler);
bool deliverFriendNoticeTap(const QVariant &payload);

} // namespace orvane
