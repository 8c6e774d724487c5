/*
 * Plays the friend-request sound, then decides whether a system notice follows. The arrivals are
 * taken before the first wait, then the stored choices and the switches are awaited, and the shell
 * is checked again after both waits.
 */
#include "phone/shell/shell_friend_cue.h"

#include "contacts/friend_push.h"
#include "notices/sound_service.h"
#include "phone/shell/shell_rules.h"

namespace orvane {

QCoro::Task<void> cueFriendRequest(ShellFriendCuePorts ports, QPointer<QObject> mounted)
{
    const QList<FriendRequestItem> arrivals = ports.takeArrivals ? ports.takeArrivals() : QList<FriendRequestItem>{};
    ChatAlertPrefs prefs;
    if (ports.loadPrefs)
        prefs = co_await ports.loadPrefs();
    if (!mounted)
        co_return;
    const NotifyAllowance allowed = co_await ports.switches.allowance();
    if (!mounted)
        co_return;
    // Empty arrivals or a program in front do not silence the sound; those conditions guard the
    // notice below.
    if (ports.sounds && allowed.sound)
        ports.sounds->playFriendRequest(false, prefs);
    if (arrivals.isEmpty() || !allowed.notification || !mounted || (ports.foreground && ports.foreground()))
        co_return;
    const FriendRequestItem &last = arrivals.last();
    FriendPush push;
    push.t = kFriendPushRequest;
    push.fromAccid = last.fromAccid;
    push.requestId = last.id;
    // Claimed last, so a request held back above does not use up its key.
    if (!ports.route.claim || !ports.route.claim(friendPushDedupKey(push)))
        co_return;
    if (ports.route.show) {
        ports.route.show(FriendNotice{last.fromAccid, QStringLiteral("新的朋友"),
                                      friendRequestNoticeBody(last, allowed.details),
                                      QStringLiteral("request")});
    }
}

} // namespace orvane
