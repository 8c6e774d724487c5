/*
 * Carries typed deliveries across the wire as named push frames. On the sending side
 * WirePushWriter encodes the arguments with toWire, wraps them with their event name and hands the
 * text to send_. On the receiving side readWirePush looks the name up in a table, and the entry's
 * reader decodes the data and calls the matching deliver method of a ServiceConnection. Event
 * names and member keys are spelled out once on each side, so changing one means changing both.
 */
#include "imsdk_wire/wire_push.h"

#include "imsdk_wire/wire_codec.h"
#include "imsdk_wire/wire_frame.h"

namespace orvane {

WirePushWriter::WirePushWriter(std::function<void(QByteArray)> send) : send_(std::move(send)) {}

void WirePushWriter::push(const char *event, Json data)
{
    // With an empty send_ a delivery does nothing; calling an empty std::function would throw
    // std::bad_function_call.
    if (send_)
        send_(wirePushText(QString::fromLatin1(event), data));
}

void WirePushWriter::deliverMessages(const QList<NimMessage> &messages)
{
    // The whole list goes out in one frame, and the reader decodes it as one QList, so the
    // messages arrive in a single deliverMessages call.
    push("messages.received", toWire(messages));
}

void WirePushWriter::deliverRevokes(const QList<NimMessageRevokeNotification> &notifications)
{
    push("messages.revoked", toWire(notifications));
}

void WirePushWriter::deliverModified(const QList<NimMessage> &messages)
{
    push("messages.modified", toWire(messages));
}

void WirePushWriter::deliverDeleted(const QList<NimMessageDeletedNotification> &notifications)
{
    push("messages.deleted", toWire(notifications));
}

void WirePushWriter::deliverHistoryCleared(const NimClearHistoryNotification &notification)
{
    push("messages.historyCleared", toWire(notification));
}

void WirePushWriter::deliverCloudConversationCreated(const NimConversation &conversation)
{
    push("conversations.created", toWire(conversation));
}

void WirePushWriter::deliverCloudConversationsChanged(const QList<NimConversation> &conversations, int totalUnread)
{
    // Two arguments need an object with named members. The reader requires both keys, so neither
    // may be left out, not even for an empty list or a total of zero.
    push("conversations.changed", Json{{"conversations", toWire(conversations)}, {"totalUnread", totalUnread}});
}

void WirePushWriter::deliverCloudConversationsDeleted(const QStringList &conversationIds, int totalUnread)
{
    push("conversations.deleted", Json{{"conversationIds", toWire(conversationIds)}, {"totalUnread", totalUnread}});
}

void WirePushWriter::deliverCloudReadTime(const QString &conversationId, qint64 readTime)
{
    // readTime is passed as a 64-bit integer and read back into a qint64, so it does not go
    // through a narrower type.
    push("conversations.readTime", Json{{"conversationId", toWire(conversationId)}, {"readTime", readTime}});
}

void WirePushWriter::deliverKick(const NimKickedOfflineDetail &detail) { push("login.kicked", toWire(detail)); }

void WirePushWriter::deliverTeamEvent(const ServiceTeamEvent &event) { push("teams.event", toWire(event)); }

void WirePushWriter::deliverMuteChange(const ServiceMuteEvent &event) { push("settings.mute", toWire(event)); }

void WirePushWriter::deliverCustomNotifications(const QList<NimCustomNotification> &notifications)
{
    push("notices.custom", toWire(notifications));
}

void WirePushWriter::deliverBroadcasts(const QList<NimBroadcastNotification> &notifications)
{
    push("notices.broadcast", toWire(notifications));
}

void WirePushWriter::deliverFriendEvent(const ServiceFriendEvent &event) { push("friends.event", toWire(event)); }

namespace {

// A member that must be there, of the right shape.
template<typename T>
bool wirePushNeed(const Json &data, const char *key, T &out)
{
    // Data that is an array, a string or null is treated like a missing member: the caller gets
    // false and delivers nothing.
    if (!data.is_object())
        return false;
    const auto found = data.find(key);
    // The end test comes first because the iterator may only be dereferenced when the key was
    // found.
    return found != data.end() && fromWire(*found, out);
}

// Serves events whose whole data is one value. The caller names T, while Deliver is deduced from
// the lambda. The callback runs only after the value has been decoded completely, so a malformed
// push never reaches the connection.
template<typename T, typename Deliver>
bool wirePushRead(const Json &data, Deliver deliver)
{
    T value;
    if (!fromWire(data, value))
        return false;
    deliver(value);
    return true;
}

using WirePushReader = bool (*)(const Json &, ServiceConnection &);

// The readers capture nothing, which is what lets the lambdas convert to plain function pointers;
// the connection is therefore passed in as an argument.
struct WirePushEntry
{
    const char *event;
    WirePushReader read;
};

// Each name here must equal the one WirePushWriter sends. The names are distinct, so the order of
// entries does not matter. A new event needs an entry, or readWirePush returns false for it.
const WirePushEntry kWirePushReaders[] = {
    {"messages.received",
     [](const Json &d, ServiceConnection &to) {
         // Capturing `to` by reference is fine because wirePushRead calls the callback before it
         // returns and does not keep it.
         return wirePushRead<QList<NimMessage>>(d, [&](const auto &v) { to.deliverMessages(v); });
     }},
    {"messages.revoked",
     [](const Json &d, ServiceConnection &to) {
         return wirePushRead<QList<NimMessageRevokeNotification>>(d, [&](const auto &v) { to.deliverRevokes(v); });
     }},
    {"messages.modified",
     [](const Json &d, ServiceConnection &to) {
         return wirePushRead<QList<NimMessage>>(d, [&](const auto &v) { to.deliverModified(v); });
     }},
    {"messages.deleted",
     [](const Json &d, ServiceConnection &to) {
         return wirePushRead<QList<NimMessageDeletedNotification>>(d, [&](const auto &v) { to.deliverDeleted(v); });
     }},
    {"messages.historyCleared",
     [](const Json &d, ServiceConnection &to) {
         return wirePushRead<NimClearHistoryNotification>(d, [&](const auto &v) { to.deliverHistoryCleared(v); });
     }},
    {"conversations.created",
     [](const Json &d, ServiceConnection &to) {
         return wirePushRead<NimConversation>(d, [&](const auto &v) { to.deliverCloudConversationCreated(v); });
     }},
    {"conversations.changed",
     [](const Json &d, ServiceConnection &to) {
         QList<NimConversation> conversations;
         int total = 0;
         // Both members are read before anything is delivered. If totalUnread is missing, the
         // conversations are dropped too, and the initial 0 is never passed on as a real total.
         if (!wirePushNeed(d, "conversations", conversations) || !wirePushNeed(d, "totalUnread", total))
             return false;
         to.deliverCloudConversationsChanged(conversations, total);
         return true;
     }},
    {"conversations.deleted",
     [](const Json &d, ServiceConnection &to) {
         QStringList ids;
         int total = 0;
         if (!wirePushNeed(d, "conversationIds", ids) || !wirePushNeed(d, "totalUnread", total))
             return false;
         to.deliverCloudConversationsDeleted(ids, total);
         return true;
     }},
    {"conversations.readTime",
     [](const Json &d, ServiceConnection &to) {
         QString id;
         qint64 readTime = 0;
         // A readable id without a readable time is refused, so the initial 0 cannot be delivered
         // as a read time.
         if (!wirePushNeed(d, "conversationId", id) || !wirePushNeed(d, "readTime", readTime))
             return false;
         to.deliverCloudReadTime(id, readTime);
         return true;
     }},
    {"login.kicked",
     [](const Json &d, ServiceConnection &to) {
         return wirePushRead<NimKickedOfflineDetail>(d, [&](const auto &v) { to.deliverKick(v); });
     }},
    {"teams.event",
     [](const Json &d, ServiceConnection &to) {
         return wirePushRead<ServiceTeamEvent>(d, [&](const auto &v) { to.deliverTeamEvent(v); });
     }},
    {"settings.mute",
     [](const Json &d, ServiceConnection &to) {
         return wirePushRead<ServiceMuteEvent>(d, [&](const auto &v) { to.deliverMuteChange(v); });
     }},
    {"notices.custom",
     [](const Json &d, ServiceConnection &to) {
         return wirePushRead<QList<NimCustomNotification>>(d,
                                                           [&](const auto &v) { to.deliverCustomNotifications(v); });
     }},
    {"notices.broadcast",
     [](const Json &d, ServiceConnection &to) {
         return wirePushRead<QList<NimBroadcastNotification>>(d, [&](const auto &v) { to.deliverBroadcasts(v); });
     }},
    {"friends.event",
     [](const Json &d, ServiceConnection &to) {
         return wirePushRead<ServiceFriendEvent>(d, [&](const auto &v) { to.deliverFriendEvent(v); });
     }},
};

} // namespace

bool readWirePush(const QString &event, const Json &data, ServiceConnection &to)
{
    // Names are compared exactly, including case. A match returns its reader's result at once, so
    // false can mean either an unknown event or data that did not decode.
    for (const WirePushEntry &entry : kWirePushReaders) {
        if (event == QLatin1String(entry.event))
            return entry.read(data, to);
    }
    return false;
}

} // namespace orvane
