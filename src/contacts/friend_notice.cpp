/*
 * Builds the text, tap payload and claim key of friend notices, and raises the acceptance notice
 * through the claim and show functions the caller supplies.
 */
#include "contacts/friend_notice.h"

namespace orvane {

QVariantMap friendNoticeTap(const QString &kind, const QString &accid)
{
    QVariantMap tap{{QStringLiteral("kind"), kind}};
    if (const QString who = accid.trimmed(); !who.isEmpty())
        tap.insert(QStringLiteral("accid"), who);
    return tap;
}

QString friendAcceptedNoticeKey(const QString &accid)
{
    return QStringLiteral("friend_accepted:") + accid.trimmed();
}

bool notifyFriendAcceptedAway(const FriendNoticeRoute &route, const QString &peer, const QString &name)
{
    const QString who = peer.trimmed();
    // The claim comes before any text is built, so a second report of the same acceptance stops
    // here; a route without a claim function raises nothing.
    if (!route.claim || !route.claim(friendAcceptedNoticeKey(who)))
        return false;
    const QString shown = name.trimmed();
    const QString body = shown.isEmpty() ? QStringLiteral("对方已同意你的好友申请")
                                         : shown + QStringLiteral(" 已同意你的好友申请");
    if (route.show)
        route.show(FriendNotice{who, kFriendNoticeAcceptedTitle, body, QStringLiteral("accepted")});
    return true;
}

} // namespace orvane
