// A frame of the IM service as the client reads it: the frame itself, the push readers, and
// every record's fromWire. A push read and written again reads back the same; a record read
// and written again reads back the same.
#include "fuzz_target.h"

#include "core/base/json_in.h"
#include "imsdk_wire/wire_codec.h"
#include "imsdk_wire/wire_frame.h"
#include "imsdk_wire/wire_push.h"

namespace {

using orvane::Json;

template<typename T>
void wireRoundTrip(const Json &json)
{
    T value{};
    if (!orvane::fromWire(json, value))
        return;
    const Json written = orvane::toWire(value);
    T again{};
    FUZZ_CHECK(orvane::fromWire(written, again));
    FUZZ_CHECK(orvane::toWire(again) == written);
}

template<typename... Records>
void wireRoundTrips(const Json &json)
{
    (wireRoundTrip<Records>(json), ...);
}

void wireRecords(const Json &json)
{
    using namespace orvane;
    wireRoundTrips<QString, QStringList, NimAttachment, NimMessageRefer, NimMessage, NimLastMessage, NimConversation,
                   NimConversationPage, NimMessageListOption, NimMessageRevokeNotification, NimModifyMessageParams,
                   NimModifyMessageResult, NimMessageDeletedNotification, NimClearHistoryOption,
                   NimClearHistoryNotification, NimAddCollectionParams, NimCollection, NimLoginClient,
                   NimKickedOfflineDetail, NimTeam, NimTeamMember, NimTeamJoinAction, NimUpdateSelfMemberInfoParams,
                   NimCustomNotification, NimBroadcastNotification, NimUser, NimFriend, NimFriendAddApplication,
                   ServiceTeamEvent, ServiceFriendEvent, ServiceMuteEvent, QList<NimMessage>, QList<NimConversation>,
                   QList<NimTeamMember>, QList<NimUser>>(json);
}

// The push text a writer makes of what a reader hands it.
QByteArray rewrittenPush(const QString &event, const Json &data)
{
    QByteArray text;
    int pushes = 0;
    orvane::WirePushWriter writer([&](QByteArray written) {
        text = std::move(written);
        ++pushes;
    });
    if (!orvane::readWirePush(event, data, writer))
        return {};
    FUZZ_CHECK(pushes == 1);
    return text;
}

} // namespace

ORVANE_FUZZ_TARGET(wire_frame, orvane::fuzz::App::Core)(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<orvane::WireFrame> frame = orvane::parseWireFrame(text);
    if (!frame)
        return 0;
    wireRecords(frame->kind == orvane::WireFrame::Kind::Answer ? frame->answer.data : frame->body);
    if (frame->kind != orvane::WireFrame::Kind::Push)
        return 0;
    const QByteArray first = rewrittenPush(frame->name, frame->body);
    if (first.isEmpty())
        return 0;
    const std::optional<orvane::WireFrame> again = orvane::parseWireFrame(first);
    FUZZ_CHECK(again && again->kind == orvane::WireFrame::Kind::Push && again->name == frame->name);
    FUZZ_CHECK(rewrittenPush(again->name, again->body) == first);
    return 0;
}
