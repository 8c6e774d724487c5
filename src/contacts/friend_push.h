#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace orvane {

// One friend event the product server pushed through the IM service: somebody asked to
// become a friend, or answered the user's own request.
struct FriendPush
{
    QString t;         // "friend_request", "friend_accepted" or "friend_rejected"
    QString fromAccid; // the other person, trimmed, never empty
    std::optional<QString> nickname;
    std::optional<QString> message;
    std::optional<qint64> requestId; // positive

    bool isRequest() const;
    bool operator==(const FriendPush &) const = default;
};

inline const QString kFriendPushRequest = QStringLiteral("friend_request");
inline const QString kFriendPushAccepted = QStringLiteral("friend_accepted");
inline const QString kFriendPushRejected = QStringLiteral("friend_rejected");

// The push carried by a custom notification's text; none for anything else (other notices
// share the channel, so a mismatch is normal, never an error).
std::optional<FriendPush> friendPushOf(const std::optional<QString> &content);

// The trimmed nickname, or "用户".
QString friendPushDisplayName(const FriendPush &push);
// The body of the system notice for the push.
QString friendPushNoticeBody(const FriendPush &push);
// "<t>:<request id>", or "<t>:<sender>" without a request id.
QString friendPushDedupKey(const FriendPush &push);

// The broadcast of parsed friend pushes. One per process: the notice center that publishes
// and the screens that listen are created by different owners and never see each other.
// Listeners get each later push once, in order, after the publishing call has returned.
class FriendPushBus final : public QObject
{
    Q_OBJECT
public:
    static FriendPushBus &instance();

    explicit FriendPushBus(QObject *parent = nullptr);

    void add(FriendPush push);

Q_SIGNALS:
    void pushed(const orvane::FriendPush &push);
};

} // namespace orvane
