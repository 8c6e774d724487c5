/*
 * Checks the push writer and reader against each other, with no session or service involved. A
 * delivery is written as text, parsed as a frame, read into a second recorder and so written
 * again, and the two texts must match. This saves comparing each notification type field by field.
 * Unknown events and malformed data go straight to the reader, which must refuse them without
 * delivering anything.
 */
#include "core/base/json_in.h"
#include "imsdk_wire/wire_codec.h"
#include "imsdk_wire/wire_frame.h"
#include "imsdk_wire/wire_push.h"

#include <gtest/gtest.h>
#include <functional>

namespace orvane::test {
namespace {

// Writes down every delivery as the push text a writer makes of it, so that what
// readWirePush hands on can be compared with what went in.
class PushRecorder final : public ServiceConnection
{
public:
    QList<QByteArray> texts;
    // The callback captures this, so a recorder has to stay where it was constructed: a copy's
    // writer would still append to the texts of the original.
    WirePushWriter writer{[this](QByteArray text) { texts.append(text); }};

    // The overrides pass their arguments on unchanged, so a difference between two recorders comes
    // from the writer or the reader. A delivery added here also needs a row in the table below to
    // be exercised.
    void deliverMessages(const QList<NimMessage> &v) override { writer.deliverMessages(v); }
    void deliverRevokes(const QList<NimMessageRevokeNotification> &v) override { writer.deliverRevokes(v); }
    void deliverModified(const QList<NimMessage> &v) override { writer.deliverModified(v); }
    void deliverDeleted(const QList<NimMessageDeletedNotification> &v) override { writer.deliverDeleted(v); }
    void deliverHistoryCleared(const NimClearHistoryNotification &v) override { writer.deliverHistoryCleared(v); }
    void deliverCloudConversationCreated(const NimConversation &v) override
    {
        writer.deliverCloudConversationCreated(v);
    }
    void deliverCloudConversationsChanged(const QList<NimConversation> &v, int total) override
    {
        writer.deliverCloudConversationsChanged(v, total);
    }
    void deliverCloudConversationsDeleted(const QStringList &v, int total) override
    {
        writer.deliverCloudConversationsDeleted(v, total);
    }
    void deliverCloudReadTime(const QString &id, qint64 time) override { writer.deliverCloudReadTime(id, time); }
    void deliverKick(const NimKickedOfflineDetail &v) override { writer.deliverKick(v); }
    void deliverTeamEvent(const ServiceTeamEvent &v) override { writer.deliverTeamEvent(v); }
    void deliverMuteChange(const ServiceMuteEvent &v) override { writer.deliverMuteChange(v); }
    void deliverCustomNotifications(const QList<NimCustomNotification> &v) override
    {
        writer.deliverCustomNotifications(v);
    }
    void deliverBroadcasts(const QList<NimBroadcastNotification> &v) override { writer.deliverBroadcasts(v); }
    void deliverFriendEvent(const ServiceFriendEvent &v) override { writer.deliverFriendEvent(v); }
};

TEST(WirePush, EveryDeliveryReadsBackAsTheSameDelivery)
{
    NimMessage message;
    message.messageServerId = QStringLiteral("42");
    // Text outside ASCII makes the round trip cover the encoding as well.
    message.text = QStringLiteral("你好");
    NimConversation conversation;
    conversation.conversationId = QStringLiteral("ov1|1|ov2");
    conversation.unreadCount = 3;
    NimKickedOfflineDetail kick;
    kick.reason = NimKickedOfflineReason::Server;
    kick.reasonDesc = QStringLiteral("banned");
    ServiceTeamEvent team;
    team.kind = ServiceTeamEvent::Kind::MemberKicked;
    team.team.teamId = QStringLiteral("t1");
    ServiceFriendEvent friendEvent;
    friendEvent.kind = ServiceFriendEvent::Kind::BlockListAdded;
    friendEvent.accountId = QStringLiteral("ov3");

    // Pairs each delivery with the event name its frame must carry. The lambdas refer to the
    // locals above and so must not outlive this test. Values differ from the defaults where
    // possible, because a field the reader loses would otherwise come back as its default and give
    // the same text. The read time 1'700'000'000'123 doesn't fit in 32 bits, so narrowing it on
    // the way would change the text.
    const std::vector<std::pair<const char *, std::function<void(ServiceConnection &)>>> deliveries = {
        {"messages.received", [&](ServiceConnection &c) { c.deliverMessages({message}); }},
        {"messages.revoked", [&](ServiceConnection &c) { c.deliverRevokes({{message.refer(), "ov1", "ps"}}); }},
        {"messages.modified", [&](ServiceConnection &c) { c.deliverModified({message, message}); }},
        {"messages.deleted", [&](ServiceConnection &c) { c.deliverDeleted({{message.refer(), 77}}); }},
        {"messages.historyCleared", [&](ServiceConnection &c) { c.deliverHistoryCleared({"ov1|1|ov2", 88}); }},
        {"conversations.created", [&](ServiceConnection &c) { c.deliverCloudConversationCreated(conversation); }},
        {"conversations.changed", [&](ServiceConnection &c) { c.deliverCloudConversationsChanged({conversation}, 5); }},
        {"conversations.deleted", [&](ServiceConnection &c) { c.deliverCloudConversationsDeleted({"a", "b"}, 0); }},
        {"conversations.readTime", [&](ServiceConnection &c) { c.deliverCloudReadTime("ov1|2|t1", 1'700'000'000'123); }},
        {"login.kicked", [&](ServiceConnection &c) { c.deliverKick(kick); }},
        {"teams.event", [&](ServiceConnection &c) { c.deliverTeamEvent(team); }},
        {"settings.mute", [&](ServiceConnection &c) { c.deliverMuteChange({true, "t1", NimTeamType::Super, true}); }},
        {"notices.custom",
         [&](ServiceConnection &c) { c.deliverCustomNotifications({{"ov1", "ov2", NimConversationType::P2p, "{}", 9}}); }},
        {"notices.broadcast", [&](ServiceConnection &c) { c.deliverBroadcasts({{1, "sys", "公告", 10}}); }},
        {"friends.event", [&](ServiceConnection &c) { c.deliverFriendEvent(friendEvent); }},
    };
    for (const auto &[event, deliver] : deliveries) {
        SCOPED_TRACE(event);
        // New recorders for each row keep the counts below down to a single delivery.
        PushRecorder sent;
        deliver(sent);
        // A delivery makes one text however many items it holds: the messages.modified row passes
        // two messages and still expects one frame.
        ASSERT_EQ(sent.texts.size(), 1);
        const auto frame = parseWireFrame(sent.texts[0]);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(frame->kind, WireFrame::Kind::Push);
        EXPECT_EQ(frame->name, QString::fromLatin1(event));
        PushRecorder read;
        // The reader gets the name and body from the parsed frame, not the values from the table,
        // so the frame format is part of what is tested.
        ASSERT_TRUE(readWirePush(frame->name, frame->body, read));
        ASSERT_EQ(read.texts.size(), 1);
        // Compares the exact bytes, so a changed key order or number format fails as well as a
        // changed value.
        EXPECT_EQ(read.texts[0], sent.texts[0]);
    }
}

TEST(WirePush, UnknownEventsAndWrongShapesDeliverNothing)
{
    // The first row has an unknown name. The others have a known name with data that doesn't fit:
    // an object for a list, a number for a message, a missing totalUnread, a string for a list of
    // ids, a word for a time, a reason of 99, null for an event and a list for an object.
    const std::pair<const char *, Json> cases[] = {
        {"messages.exploded", Json::array()},
        {"messages.received", Json::object()},
        {"messages.received", Json::array({1})},
        {"conversations.changed", Json{{"conversations", Json::array()}}},
        {"conversations.deleted", Json{{"conversationIds", "a"}, {"totalUnread", 0}}},
        {"conversations.readTime", Json{{"conversationId", "x"}, {"readTime", "soon"}}},
        {"login.kicked", Json{{"reason", 99}}},
        {"teams.event", nullptr},
        {"settings.mute", Json::array()},
    };
    for (const auto &[event, data] : cases) {
        SCOPED_TRACE(event);
        PushRecorder to;
        EXPECT_FALSE(readWirePush(QString::fromLatin1(event), data, to));
        // The return value alone is not enough: a reader that delivered first and found the error
        // later would leave a text here.
        EXPECT_TRUE(to.texts.isEmpty());
    }
}

} // namespace
} // namespace orvane::test
