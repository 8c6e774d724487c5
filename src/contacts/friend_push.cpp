/*
 * Turns the text of a custom notification into a typed friend push and derives the name, notice
 * body and deduplication key shown or compared for it. Parsing narrows step by step, from a cheap
 * substring test to JSON, then the type, then the sender, and gives up at the first mismatch.
 * Parsed pushes are handed to the bus, which emits them later from its own event loop.
 */
#include "contacts/friend_push.h"

#include "contacts/friend_ids.h"
#include "core/base/json_in.h"

#include <QMetaObject>

namespace orvane {
namespace {

// A missing key and a value of another type both give none, so a number under "nickname" costs
// only the nickname and not the whole push.
std::optional<QString> friendPushText(const Json &root, const char *key)
{
    const auto found = root.find(key);
    if (found == root.end() || !found->is_string())
        return std::nullopt;
    return jsonText(*found);
}

std::optional<qint64> friendPushRequestIdOf(const Json &root)
{
    const auto found = root.find("request_id");
    return found == root.end() ? std::nullopt : friendIdOfJson(*found);
}

} // namespace

bool FriendPush::isRequest() const
{
    return t == kFriendPushRequest;
}

std::optional<FriendPush> friendPushOf(const std::optional<QString> &content)
{
    const QString text = content.value_or(QString());
    // Most custom notifications are something else: skip them before parsing.
    if (text.isEmpty() || !text.contains(QLatin1String("friend_")))
        return std::nullopt;
    const std::optional<Json> root = parseJsonIn(text);
    if (!root || !root->is_object())
        return std::nullopt;
    const std::optional<QString> type = friendPushText(*root, "t");
    // The substring test above also lets through texts that merely mention "friend_" somewhere;
    // only an exact match of one of the three types counts.
    if (!type || (*type != kFriendPushRequest && *type != kFriendPushAccepted && *type != kFriendPushRejected))
        return std::nullopt;
    const QString from = friendPushText(*root, "from_accid").value_or(QString()).trimmed();
    if (from.isEmpty())
        return std::nullopt;
    return FriendPush{*type, from, friendPushText(*root, "nickname"), friendPushText(*root, "message"),
                      friendPushRequestIdOf(*root)};
}

QString friendPushDisplayName(const FriendPush &push)
{
    const QString name = push.nickname.value_or(QString()).trimmed();
    return name.isEmpty() ? QStringLiteral("用户") : name;
}

QString friendPushNoticeBody(const FriendPush &push)
{
    const QString name = friendPushDisplayName(push);
    if (push.t == kFriendPushAccepted)
        return name + QStringLiteral(" 已同意你的好友申请");
    if (push.t == kFriendPushRejected)
        return name + QStringLiteral(" 拒绝了你的好友申请");
    QString body = name + QStringLiteral(" 请求添加你为好友");
    const QString message = push.message.value_or(QString()).trimmed();
    if (!message.isEmpty())
        body += QStringLiteral("：") + message;
    return body;
}

QString friendPushDedupKey(const FriendPush &push)
{
    // With request id 42 the key is "friend_request:42"; without one, sender "bob" gives
    // "friend_request:bob", so repeated requests from bob then share a key.
    const QString tail = push.requestId ? QString::number(*push.requestId) : push.fromAccid;
    return push.t + QLatin1Char(':') + tail;
}

FriendPushBus &FriendPushBus::instance()
{
    // Never destroyed: a late publisher must not reach a bus torn down at exit.
    static FriendPushBus *bus = new FriendPushBus;
    return *bus;
}

FriendPushBus::FriendPushBus(QObject *parent) : QObject(parent) {}

void FriendPushBus::add(FriendPush push)
{
    // Queued even when called on the bus's own thread, so no listener runs inside add(). The
    // lambda owns the push because the parameter is gone by the time it runs.
    QMetaObject::invokeMethod(
        this, [this, push = std::move(push)] { Q_EMIT pushed(push); }, Qt::QueuedConnection);
}

} // namespace orvane

#include "moc_friend_push.cpp"
