#pragma once

#include "chat/chat_alert_store.h"
#include "contacts/friend_notice.h"
#include "core/records/friend_records.h"
#include "notices/notify_switches.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <functional>

namespace orvane {

class SoundServicePort;

// What the friend-request cue reaches: the badge's new arrivals, the stored alert choices, the
// sounds, whether the program is in front and where system notices go.
struct ShellFriendCuePorts
{
    std::function<QList<FriendRequestItem>()> takeArrivals;
    // The account's alert choices for friend requests; both on when none.
    std::function<QCoro::Task<ChatAlertPrefs>()> loadPrefs;
    SoundServicePort *sounds = nullptr;
    // The notification switches: the sound, the notice and its details.
    NotifySwitches switches;
    std::function<bool()> foreground;
    // Claims a notice key once and raises the notice.
    FriendNoticeRoute route;
};

// The alert choices of friend requests are kept under this key, beside the conversations'.
inline const QString kFriendRequestAlertKey = QStringLiteral("friend_request");

// New incoming friend requests: the sound (as the stored choices and the notification switches
// allow), and, only while the program is in the background and outside a do-not-disturb period,
// one system notice for the latest request, never twice for the same request. `mounted` is the
// shell: once it is gone nothing more happens.
QCoro::Task<void> cueFriendRequest(ShellFriendCuePorts ports, QPointer<QObject> mounted);

} // namespace orvane
