// The JSON form of the wire records: every record survives the trip through text, and
// readers refuse what a hostile or broken peer could send instead of crashing or guessing.
#include "imsdk_wire/wire_codec.h"

#include "core/base/json_in.h"
#include "wire_samples.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using wiretest::full;
using wiretest::same;

// Each type in the list below gets its own run of both typed tests. A record added there also
// needs a full() specialization in wire_samples.h, and either its own == or a tied() overload, or
// the test will not build.
template<typename T>
class WireRecord : public ::testing::Test
{
};

using WireRecordTypes = ::testing::Types<NimAttachment, NimMessageRefer, NimMessage, NimLastMessage, NimConversation,
                                         NimConversationPage, NimMessageListOption, NimMessageRevokeNotification,
                                         NimModifyMessageParams, NimModifyMessageResult,
                                         NimMessageDeletedNotification, NimClearHistoryOption,
                                         NimClearHistoryNotification, NimAddCollectionParams, NimCollection,
                                         NimLoginClient, NimKickedOfflineDetail, NimTeam, NimTeamMember,
                                         NimTeamJoinAction, NimUpdateSelfMemberInfoParams, NimCustomNotification,
                                         NimBroadcastNotification, NimUser, NimFriend, NimFriendAddApplication,
                                         ServiceTeamEvent, ServiceFriendEvent, ServiceMuteEvent>;
TYPED_TEST_SUITE(WireRecord, WireRecordTypes);

// Through the text and the outside reader, as a frame carries it.
template<typename T>
bool throughText(const T &value, T &out)
{
    const std::optional<Json> parsed = parseJsonIn(toWire(value).dump());
    return parsed && fromWire(*parsed, out);
}

TYPED_TEST(WireRecord, FullValueSurvivesTheTripThroughText)
{
    const TypeParam value = full<TypeParam>();
    // Every member the form carries must differ from its default, or the trip proves nothing.
    const Json filled = toWire(value);
    // A default value writes no key for an empty optional, so the loop below covers the members
    // that are written even at their defaults; a sample has to fill its optionals on its own
    // account.
    const Json plain = toWire(TypeParam{});
    for (const auto &[key, member] : plain.items()) {
        // filled is const, so its operator[] cannot add a missing key; this check has to stop the
        // test before the lookup.
        ASSERT_TRUE(filled.contains(key)) << key;
        EXPECT_NE(filled[key], member) << "the sample leaves " << key << " at its default";
    }

    TypeParam back{};
    ASSERT_TRUE(throughText(value, back)) << filled.dump();
    EXPECT_TRUE(same(back, value)) << "wrote " << filled.dump() << "\nread back " << toWire(back).dump();

    // back still holds the filled value from the trip above, so this one also proves that the
    // reader clears what the text leaves out, absent optionals included.
    const TypeParam empty{};
    ASSERT_TRUE(throughText(empty, back));
    EXPECT_TRUE(same(back, empty)) << toWire(back).dump();
}

TYPED_TEST(WireRecord, MissingMembersTakeTheirDefaultsAndNonObjectsFail)
{
    // Starting from a filled record matters: a reader that skipped missing keys would leave the
    // old values standing and fail the comparison, while a default-made record would hide it.
    TypeParam out = full<TypeParam>();
    ASSERT_TRUE(fromWire(Json::object(), out));
    EXPECT_TRUE(same(out, TypeParam{})) << toWire(out).dump();

    // Null, an array, a number, a text and a flag. The text is "{}", which must not be taken for
    // the object it spells.
    for (const Json &notAnObject : {Json(), Json::array(), Json(1), Json("{}"), Json(true)})
        EXPECT_FALSE(fromWire(notAnObject, out)) << notAnObject.dump();
}

// Each instance has the same signature whatever the record, so the table below can keep them as
// plain function pointers. The record read is thrown away; the verdict is what counts.
template<typename T>
bool readsAs(const Json &json)
{
    T out{};
    return fromWire(json, out);
}

TEST(WireCodec, RefusesMembersOfTheWrongShape)
{
    // Several numbers are telling because of what a bare narrowing would make of them: 4294967296
    // is 2^32, whose low 32 bits are 0, 2^40 also becomes 0 in an int, -2147483649 would come out
    // as 2147483647, and 18446744073709551615 would read as -1 in a signed 64-bit integer. The
    // reader has to check the range before it converts.
    const struct
    {
        const char *name;
        bool (*read)(const Json &);
        const char *text;
    } cases[] = {
        {"text given a number", readsAs<NimMessage>, R"({"messageClientId":5})"},
        {"flag given an integer", readsAs<NimMessage>, R"({"isSelf":1})"},
        {"integer given a text", readsAs<NimMessage>, R"({"createTime":"1700000000000"})"},
        {"integer given a float", readsAs<NimMessage>, R"({"createTime":1.0})"},
        {"integer past 64 bits", readsAs<NimMessage>, R"({"createTime":18446744073709551615})"},
        {"int given 2^40", readsAs<NimConversation>, R"({"unreadCount":1099511627776})"},
        {"int below its range", readsAs<NimTeam>, R"({"memberCount":-2147483649})"},
        {"optional int given 2^40", readsAs<NimAttachment>, R"({"width":1099511627776})"},
        {"message type between listed values", readsAs<NimMessage>, R"({"messageType":8})"},
        {"message type that truncates to a listed one", readsAs<NimMessage>, R"({"messageType":4294967296})"},
        {"conversation type past the end", readsAs<NimConversation>, R"({"type":4})"},
        {"team type below the start", readsAs<NimTeam>, R"({"teamType":0})"},
        {"login type not a listed flag", readsAs<NimLoginClient>, R"({"type":3})"},
        {"optional enum out of range", readsAs<NimKickedOfflineDetail>, R"({"reason":0})"},
        {"notification type negative", readsAs<NimAttachment>, R"({"notificationType":-1})"},
        {"event kind past the end", readsAs<ServiceFriendEvent>, R"({"kind":8})"},
        {"double given a text", readsAs<NimAttachment>, R"({"latitude":"31.2"})"},
        {"text list with a number", readsAs<NimAttachment>, R"({"targetIds":["a",1]})"},
        {"record list with one bad record", readsAs<NimConversationPage>,
         R"({"conversationList":[{},{"type":9}]})"},
        {"record list with a non-object", readsAs<ServiceTeamEvent>, R"({"members":[{"accountId":"a"},7]})"},
        {"list given an object", readsAs<NimConversationPage>, R"({"conversationList":{}})"},
        {"nested record given an array", readsAs<NimMessage>, R"({"attachment":[]})"},
        {"wrong type three levels down", readsAs<NimConversation>,
         R"({"lastMessage":{"messageRefer":{"createTime":"x"}}})"},
        {"optional record given a text", readsAs<NimModifyMessageResult>, R"({"message":"x"})"},
    };
    for (const auto &c : cases) {
        // The text must parse first, so that a refusal below comes from the record's reader and
        // not from a typing slip in the row.
        const std::optional<Json> json = parseJsonIn(c.text);
        ASSERT_TRUE(json) << c.name;
        EXPECT_FALSE(c.read(*json)) << c.name;
    }
}

TEST(WireCodec, AcceptsTheEdgesOfEachRange)
{
    NimMessage message;
    // The parsed text is dereferenced unchecked, so it has to stay valid JSON. Null stands for an
    // empty optional here, and the unknown key addedLater is passed over, so a peer that sends
    // more members can still be read.
    ASSERT_TRUE(fromWire(*parseJsonIn(R"({"createTime":9223372036854775807,"messageType":-1,"text":null,)"
                                      R"("attachment":null,"addedLater":{"x":[1]}})"),
                         message));
    EXPECT_EQ(message.createTime, std::numeric_limits<qint64>::max());
    EXPECT_EQ(message.messageType, NimMessageType::Invalid);
    EXPECT_FALSE(message.text);
    EXPECT_FALSE(message.attachment);

    NimAttachment attachment;
    ASSERT_TRUE(fromWire(*parseJsonIn(R"({"latitude":31,"width":-2147483648,"notificationType":22})"), attachment));
    // A whole number is accepted for a double, but not the reverse: 1.0 for createTime is refused
    // in the test above.
    EXPECT_EQ(attachment.latitude, 31.0);
    EXPECT_EQ(attachment.width, std::numeric_limits<int>::min());
    EXPECT_EQ(attachment.notificationType, NimNotificationType::Other);
}

// The form is shared with the other side: keys are the members' names, enums their values,
// empty optionals absent.
TEST(WireCodec, FormUsesMemberNamesAndLeavesEmptyOptionalsOut)
{
    NimMessageRefer refer = full<NimMessageRefer>();
    refer.messageClientId.reset();
    // The whole object is compared, so a null written for the reset messageClientId would fail
    // here as surely as a renamed key.
    EXPECT_EQ(toWire(refer), *parseJsonIn(R"({"senderId":"alice","receiverId":"bob","messageServerId":"sid",)"
                                          R"("conversationType":3,"conversationId":"alice|3|t1",)"
                                          R"("createTime":1700000000123})"));
}

} // namespace
} // namespace orvane
