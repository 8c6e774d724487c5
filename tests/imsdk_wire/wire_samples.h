/*
 * Builds a filled value of each wire record for the codec tests and compares what comes back from
 * the trip. A record that holds other records takes theirs from full() too, so a change to an
 * inner sample reaches the outer ones. Inner specializations stand before outer ones, because each
 * must be declared before the first call that uses it. Comparing goes through same(), which takes
 * a record's own == where there is one and the tied() tuple otherwise. A record that gains a
 * member needs it added to its sample and, where it has one, to its tied() list.
 */
#pragma once

// One value of every wire record with each member away from its default (texts outside
// ASCII, integers past 32 bits), and a member-wise comparison for records without ==.

#include "imsdk_wire/wire_codec.h"

#include <concepts>
#include <limits>
#include <tuple>

namespace orvane::wiretest {

// There is no general body, so a record without a specialization fails at link time and cannot
// slip through with a default value.
template<typename T>
T full();

inline QString wideText(const char *prefix)
{
    // Brings together what a text form can break on: characters outside ASCII, one outside the
    // 16-bit range that takes a surrogate pair in a QString, and quotes and a newline that JSON
    // has to escape.
    return QString::fromUtf8(prefix) + QStringLiteral(" 你好 \U0001F44B \"q\"\n");
}

template<>
inline NimAttachment full<NimAttachment>()
{
    NimAttachment a;
    a.kind = NimAttachmentKind::Location;
    // JSON kept as a text: the codec must escape it and hand back the same characters, not a
    // nested object.
    a.raw = QStringLiteral(R"({"ope":0,"ids":["b"]})");
    a.path = wideText("/tmp/p");
    a.url = QStringLiteral("https://files.example.invalid/a.png");
    a.md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
    a.ext = QStringLiteral("png");
    a.name = wideText("name");
    a.sceneName = QStringLiteral("scene");
    // Above 2^32 (4294967296), so a size squeezed through 32 bits would come back as 705032704.
    a.size = 5'000'000'000;
    a.width = 1920;
    a.height = -1;
    a.duration = 90'000;
    a.uploadState = NimAttachmentUploadState::Uploading;
    a.latitude = 31.230416;
    // Comes to -0.121473701, so a sign and a fraction both have to survive the text form.
    a.longitude = -121.473701e-3;
    a.address = wideText("road");
    a.notificationType = NimNotificationType::Other;
    a.targetIds = {QStringLiteral("b"), wideText("c")};
    return a;
}

template<>
inline NimMessageRefer full<NimMessageRefer>()
{
    // The values go in by position, so they must follow the order of the members; two texts
    // swapped here would still compile. The codec test for the form spells this record out as
    // text, so both change together.
    return {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("cid"), QStringLiteral("sid"),
            NimConversationType::SuperTeam, QStringLiteral("alice|3|t1"), 1'700'000'000'123};
}

template<>
inline NimMessage full<NimMessage>()
{
    NimMessage m;
    m.messageType = NimMessageType::ChatroomNotification;
    m.messageClientId = QStringLiteral("cid");
    m.messageServerId = QStringLiteral("9007199254740993");
    m.senderId = QStringLiteral("alice");
    m.receiverId = QStringLiteral("bob");
    m.conversationId = QStringLiteral("alice|1|bob");
    m.conversationType = NimConversationType::P2p;
    m.createTime = 9'007'199'254'740'993; // 2^53 + 1: not exact as a double
    m.text = wideText("text");
    m.attachment = full<NimAttachment>();
    m.serverExtension = QStringLiteral(R"({"k":[1,2]})");
    m.isSelf = true;
    m.sendingState = NimMessageSendingState::Sending;
    m.attachmentUploadState = NimAttachmentUploadState::Failed;
    m.modified = true;
    return m;
}

template<>
inline NimLastMessage full<NimLastMessage>()
{
    return {NimLastMessageState::ClientFill, full<NimMessageRefer>(), NimMessageType::Invalid, wideText("t"),
            full<NimAttachment>(), QStringLiteral("{}"), QStringLiteral("carol")};
}

template<>
inline NimConversation full<NimConversation>()
{
    // The largest int is the last value a range check may let through. By way of the last message
    // this sample also carries a refer and an attachment, so nested records are tried several
    // levels down.
    return {QStringLiteral("alice|2|t1"), NimConversationType::Team, wideText("team"), QStringLiteral("a.png"),
            true, true, std::numeric_limits<int>::max(), full<NimLastMessage>(), 1, -2};
}

template<>
inline NimConversationPage full<NimConversationPage>()
{
    // Apart from its id this conversation stays at its defaults, so the list holds a full and a
    // nearly empty record side by side.
    NimConversation second;
    second.conversationId = QStringLiteral("x|1|y");
    // The false is the filled value here: the codec test rejects a written member that equals its
    // default.
    return {std::numeric_limits<qint64>::max(), false, {full<NimConversation>(), second}};
}

template<>
inline NimMessageListOption full<NimMessageListOption>()
{
    // The two times do not form a sensible range; the codec has to carry them as they are, and the
    // lowest qint64 tries the bottom edge.
    return {QStringLiteral("a|1|b"), 5, std::numeric_limits<qint64>::min(), 7, NimQueryDirection::Ascending, true};
}

template<>
inline NimMessageRevokeNotification full<NimMessageRevokeNotification>()
{
    return {full<NimMessageRefer>(), QStringLiteral("carol"), wideText("ps")};
}

template<>
inline NimModifyMessageParams full<NimModifyMessageParams>()
{
    return {wideText("new"), QStringLiteral(R"({"e":1})"), true};
}

template<>
inline NimModifyMessageResult full<NimModifyMessageResult>()
{
    return {107'319, full<NimMessage>()};
}

template<>
inline NimMessageDeletedNotification full<NimMessageDeletedNotification>()
{
    return {full<NimMessageRefer>(), 1'700'000'000'999};
}

template<>
inline NimClearHistoryOption full<NimClearHistoryOption>()
{
    return {QStringLiteral("a|2|t"), true, true, NimClearHistoryMode::LocalOnly};
}

template<>
inline NimClearHistoryNotification full<NimClearHistoryNotification>()
{
    return {QStringLiteral("a|2|t"), 42};
}

template<>
inline NimAddCollectionParams full<NimAddCollectionParams>()
{
    return {-3, wideText("data"), QStringLiteral("u1"), QStringLiteral("{}")};
}

template<>
inline NimCollection full<NimCollection>()
{
    return {QStringLiteral("c1"), 4, wideText("data"), QStringLiteral("u1"), QStringLiteral("{}"), 10, 20};
}

template<>
inline NimLoginClient full<NimLoginClient>()
{
    // Zero is a filled value for the last member, and the reader must not mistake it for a missing
    // one.
    return {QStringLiteral("client-1"), NimLoginClientType::Mac, QStringLiteral("macOS 14"), 1'700'000'000'000,
            QStringLiteral("tag"), 0};
}

template<>
inline NimKickedOfflineDetail full<NimKickedOfflineDetail>()
{
    return {NimKickedOfflineReason::Client, wideText("why"), NimLoginClientType::WindowsPhone, -7};
}

template<>
inline NimTeam full<NimTeam>()
{
    return {QStringLiteral("t1"), NimTeamType::Super, wideText("team"), QStringLiteral("a.png"),
            QStringLiteral("alice"), 3, 2000, wideText("intro"), wideText("news"), QStringLiteral("{}"),
            NimTeamJoinMode::Invite, 100, 200, false};
}

template<>
inline NimTeamMember full<NimTeamMember>()
{
    return {QStringLiteral("t1"), NimTeamType::Super, QStringLiteral("bob"), NimTeamMemberRole::Manager,
            wideText("nick"), 1'700'000'000'000, false};
}

template<>
inline NimTeamJoinAction full<NimTeamJoinAction>()
{
    return {NimTeamJoinActionType::Invitation,
            QStringLiteral("t1"),
            NimTeamType::Super,
            QStringLiteral("alice"),
            QStringLiteral("bob"),
            NimTeamJoinActionStatus::Expired,
            wideText("ps"),
            77};
}

template<>
inline NimUpdateSelfMemberInfoParams full<NimUpdateSelfMemberInfoParams>()
{
    return {wideText("nick"), QStringLiteral("{}")};
}

template<>
inline NimCustomNotification full<NimCustomNotification>()
{
    return {QStringLiteral("alice"), QStringLiteral("t1"), NimConversationType::Team, QStringLiteral(R"({"typing":1})"),
            5};
}

template<>
inline NimBroadcastNotification full<NimBroadcastNotification>()
{
    return {std::numeric_limits<qint64>::max(), QStringLiteral("admin"), wideText("all"), 6};
}

template<>
inline NimUser full<NimUser>()
{
    return {QStringLiteral("bob"), wideText("Bob"), QStringLiteral("b.png"), QStringLiteral("{}"), 8};
}

template<>
inline NimFriend full<NimFriend>()
{
    return {QStringLiteral("bob"), wideText("alias"), QStringLiteral("{}"), 1, 2};
}

template<>
inline NimFriendAddApplication full<NimFriendAddApplication>()
{
    return {QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("alice"), wideText("hi"),
            NimFriendApplicationStatus::Rejected, 3};
}

template<>
inline ServiceTeamEvent full<ServiceTeamEvent>()
{
    // The second member is all defaults, so the list proves that an empty record is kept as an
    // element and not dropped.
    return {ServiceTeamEvent::Kind::MemberKicked, full<NimTeam>(), {full<NimTeamMember>(), NimTeamMember{}}, true,
            QStringLiteral("alice")};
}

template<>
inline ServiceFriendEvent full<ServiceFriendEvent>()
{
    // The parts are filled together whatever the kind says, so the codec may not drop one because
    // the kind does not call for it.
    return {ServiceFriendEvent::Kind::BlockListRemoved, full<NimFriend>(), QStringLiteral("bob"),
            NimFriendDeletionType::ByFriend, full<NimFriendAddApplication>(), {full<NimUser>(), NimUser{}},
            full<NimUser>()};
}

template<>
inline ServiceMuteEvent full<ServiceMuteEvent>()
{
    return {true, QStringLiteral("t1"), NimTeamType::Super, true};
}

// Member lists of the records that have no ==.
inline auto tied(const NimConversationPage &v) { return std::tie(v.offset, v.finished, v.conversationList); }
// The tuple holds references into v and must not outlive it. A member missing from one of these
// lists is not compared, so the round trip would not notice its loss.
inline auto tied(const NimMessageListOption &v)
{
    return std::tie(v.conversationId, v.beginTime, v.endTime, v.limit, v.direction, v.onlyLocal);
}
inline auto tied(const NimModifyMessageParams &v)
{
    return std::tie(v.text, v.serverExtension, v.clientAntispamEnabled);
}
inline auto tied(const NimModifyMessageResult &v) { return std::tie(v.errorCode, v.message); }
inline auto tied(const NimMessageDeletedNotification &v) { return std::tie(v.messageRefer, v.deleteTime); }
inline auto tied(const NimClearHistoryOption &v)
{
    return std::tie(v.conversationId, v.deleteRoam, v.onlineSync, v.clearMode);
}
inline auto tied(const NimClearHistoryNotification &v) { return std::tie(v.conversationId, v.deleteTime); }
inline auto tied(const NimAddCollectionParams &v)
{
    return std::tie(v.collectionType, v.collectionData, v.uniqueId, v.serverExtension);
}
inline auto tied(const NimUpdateSelfMemberInfoParams &v) { return std::tie(v.teamNick, v.serverExtension); }
inline auto tied(const ServiceTeamEvent &v)
{
    return std::tie(v.kind, v.team, v.members, v.kicked, v.operatorAccountId);
}
// Tuples compare their elements with ==, so the records nested here need an == of their own;
// tied() is not applied to them in turn.
inline auto tied(const ServiceFriendEvent &v)
{
    return std::tie(v.kind, v.friendInfo, v.accountId, v.deletionType, v.application, v.users, v.user);
}
inline auto tied(const ServiceMuteEvent &v) { return std::tie(v.team, v.targetId, v.teamType, v.muted); }

template<typename T>
bool same(const T &a, const T &b)
{
    // The branch not taken is not instantiated, so a record with == needs no tied(). The overloads
    // must stand above this function: they are not in the records' own namespace, so lookup by
    // argument would not find one declared later.
    if constexpr (std::equality_comparable<T>)
        return a == b;
    else
        return tied(a) == tied(b);
}

} // namespace orvane::wiretest
