#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>

namespace orvane {

// A system notice about a friend event: whom it is about (empty when nobody in particular),
// its texts, and its kind ("request", "accepted" or "rejected").
struct FriendNotice
{
    QString accid;
    QString title;
    QString body;
    QString kind;

    bool operator==(const FriendNotice &) const = default;
};

inline const QString kFriendNoticeAcceptedTitle = QStringLiteral("对方同意");

// Where friend notices go, and the record of those already raised: one event reaches the
// client several ways (a push, a poll), and the claim lets only the first of them tell.
struct FriendNoticeRoute
{
    // True the first time a key is claimed.
    std::function<bool(const QString &key)> claim;
    // Raises the notice; a notice that cannot show is dropped there.
    std::function<void(FriendNotice)> show;
};

// What a click on a friend notice hands back to the program: {"kind", "accid"}, the account
// trimmed and left out when blank.
QVariantMap friendNoticeTap(const QString &kind, const QString &accid = {});

// The key that one acceptance by `accid` is claimed under, whichever way it was learnt.
QString friendAcceptedNoticeKey(const QString &accid);

// Tells the user that `peer` accepted their request, unless that was told already. `name` is
// the person's shown name (blank gives a text without it). True when the notice was raised.
bool notifyFriendAcceptedAway(const FriendNoticeRoute &route, const QString &peer, const QString &name);

} // namespace orvane
