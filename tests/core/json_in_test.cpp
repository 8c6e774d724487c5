// The reader of outside JSON against hostile shapes: nesting past the limit (in a reply, in a
// message's extension), repeated keys, and objects with very many keys.
#include "core/records/chat_message.h"
#include "core/api/conversation_api.h"
#include "core/transport/core_transport.h"
#include "core/transport/errors.h"
#include "core/base/json_in.h"
#include "core/base/json_read.h"
#include "core/transport/kick_hub.h"

#include "manual_time.h"

#include <string>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Far past any depth the reader accepts: the tests below already see 300 levels refused.
constexpr int kJsonInHostileDepth = 100000;

// A depth of 3 gives "[[[]]]", so the innermost array is empty.
std::string jsonInArrays(int depth) { return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']'); }

// A depth of 2 gives {"k":{"k":1}}. Unlike the arrays above, the innermost level is not empty,
// which is why the two shapes measure one apart in jsonInDepthOf.
std::string jsonInObjects(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += R"({"k":)";
    text += "1";
    text.append(std::size_t(depth), '}');
    return text;
}

// How many arrays or objects are open at the deepest point of the value.
int jsonInDepthOf(const Json &value)
{
    int depth = 0;
    // Follows the first child in a loop, without recursion, so the depth of the value costs no
    // stack. The empty check must come before begin() is dereferenced, and it also leaves an empty
    // innermost container uncounted: "[[]]" gives 1. Siblings are not visited, so the result holds
    // for chains with one child per level.
    for (const Json *at = &value; at->is_structured() && !at->empty(); at = &*at->begin())
        ++depth;
    return depth;
}

// Tries both sides of the limit, for arrays and objects separately, and then depths where one
// stack frame per level would be costly.
TEST(JsonIn, NestingUpToTheLimitOnly)
{
    // The last row counts the enclosing object too: one level for the object plus kJsonInMaxDepth
    // arrays is one past the limit, although the arrays alone would pass.
    const struct
    {
        const char *name;
        std::string text;
        bool accepted;
    } cases[] = {
        {"arrays at the limit", jsonInArrays(kJsonInMaxDepth), true},
        {"arrays one past it", jsonInArrays(kJsonInMaxDepth + 1), false},
        {"objects at the limit", jsonInObjects(kJsonInMaxDepth), true},
        {"objects one past it", jsonInObjects(kJsonInMaxDepth + 1), false},
        {"hostile arrays", jsonInArrays(kJsonInHostileDepth), false},
        {"hostile objects", jsonInObjects(kJsonInHostileDepth), false},
        {"hostile and never closed", std::string(std::size_t(kJsonInHostileDepth), '['), false},
        {"deep inside a wide value", R"({"a":1,"b":)" + jsonInArrays(kJsonInMaxDepth) + "}", false},
    };
    for (const auto &c : cases) {
        const std::optional<Json> value = parseJsonIn(c.text);
        EXPECT_EQ(value.has_value(), c.accepted) << c.name;
        if (value) {
            // Non-empty levels: the innermost array is empty, the innermost object holds 1.
            const bool arrays = std::string_view(c.name).starts_with("arrays");
            EXPECT_EQ(jsonInDepthOf(*value), arrays ? kJsonInMaxDepth - 1 : kJsonInMaxDepth) << c.name;
        } else {
            // The throwing form must refuse the same texts as the optional one, with
            // FormatException as the type that callers catch.
            EXPECT_THROW(parseJsonInOrThrow(c.text), FormatException) << c.name;
        }
    }
}

// Uses the library's own parser as the reference, so a difference in values, key order or number
// kind shows up as a mismatch.
TEST(JsonIn, ReadsWhatTheLibraryReads)
{
    // The numbers sit at the edges of their kinds: 18446744073709551615 fits only unsigned 64
    // bits, -9223372036854775808 is the lowest signed value, and 9007199254740993 is 2^53 + 1,
    // which a double would round.
    const char *const texts[] = {
        R"({"b":1,"a":[1,-2,3.5,1e300,18446744073709551615,-9223372036854775808,9007199254740993],
            "s":"\u4e8c\ud83d\ude00\n\"","n":null,"t":true,"f":false,"o":{},"e":[],"one":1.0})",
        R"([{"z":{"y":[{"x":null}]}},"二",0])",
        " 1.0 ",
        "\"x\"",
        "null",
        // Repeated keys: the later value, in the first one's place, also in objects large
        // enough to index their keys.
        R"({"a":1,"b":2,"a":3})",
        R"({"a":[1,[2]],"b":{},"a":{"x":1}})",
        R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k10":10,"k11":11,
            "k12":12,"k13":13,"k14":14,"k15":15,"k16":16,"k17":17,"k3":"again","k17":[1],"k0":{"k0":0,"k0":1}})",
    };
    for (const char *text : texts) {
        const std::optional<Json> value = parseJsonIn(text);
        // An ASSERT, because the value is dereferenced right after it.
        ASSERT_TRUE(value.has_value()) << text;
        const Json expected = Json::parse(text);
        // Comparison in the library treats 1 and 1.0 as equal, so this check alone would miss an
        // integer read as a float; the dump below tells them apart.
        EXPECT_EQ(*value, expected) << text;
        EXPECT_EQ(value->dump(), expected.dump()) << text; // key order and number kinds too
    }
    EXPECT_TRUE(parseJsonIn(" 1.0 ")->is_number_float());
    // Written out by hand so that the rule for repeated keys does not rest on the library: "a"
    // takes the later 3 but stays ahead of "b".
    EXPECT_EQ(parseJsonIn(R"({"a":1,"b":2,"a":3})")->dump(), R"({"a":3,"b":2})");
    // The reader also takes Qt strings and byte arrays; the non-ASCII key and value must survive
    // the conversion.
    EXPECT_EQ(parseJsonIn(QStringLiteral(R"({"名":"二"})")), Json({{"名", "二"}}));
    EXPECT_EQ(parseJsonIn(QByteArrayLiteral("[1]")), Json::array({1}));
}

TEST(JsonIn, RefusesAnythingButOneWholeValue)
{
    const std::string texts[] = {
        "", " ", "not json", "{", "[1,]", "1 2", R"({"a":1}x)", R"({"a" 1})", "[1e999]",
        "\"\xff\"", R"(["\ud800"])",
    };
    for (const std::string &text : texts) {
        EXPECT_FALSE(parseJsonIn(text).has_value()) << text;
        // A try block instead of EXPECT_THROW, because the exception's message is inspected too.
        try {
            parseJsonInOrThrow(text);
            ADD_FAILURE() << text << ": accepted";
        } catch (const FormatException &e) {
            EXPECT_FALSE(e.message().isEmpty()) << text;
        }
    }
}

// Checks order, size and the repeated-key rule at a scale where comparing each new key with those
// before it would take about 20 billion comparisons.
TEST(JsonIn, ObjectOfVeryManyKeys)
{
    constexpr int kKeys = 200000;
    std::string text = "{";
    for (int i = 0; i < kKeys; ++i)
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    // Each member from the loop ends in a comma, so this last one closes the object validly. It
    // repeats a key from the middle, which the reader has to find again among 200000.
    text += R"("k100000":"again"})";
    const std::optional<Json> value = parseJsonIn(text);
    ASSERT_TRUE(value.has_value());
    // The text has 200001 members, but the repeated one must not add an entry.
    ASSERT_EQ(value->size(), std::size_t(kKeys));
    int i = 0;
    for (const auto &[key, member] : value->items()) {
        // ASSERT stops at the first wrong key; otherwise one shifted entry could report a failure
        // for each key after it.
        ASSERT_EQ(key, "k" + std::to_string(i));
        if (i == 100000)
            EXPECT_EQ(member, Json("again"));
        else
            ASSERT_EQ(member, Json(i));
        ++i;
    }
    // The pointer is checked for null before the next line reads through it.
    ASSERT_NE(jsonMember(*value, "k199999"), nullptr);
    EXPECT_EQ(*jsonMember(*value, "k199999"), Json(199999));
}

// Puts "next" after the list, so reading it back shows that the parser came out of the nested part
// correctly.
std::string jsonInReply(const std::string &list)
{
    return R"({"code":0,"data":{"list":)" + list + R"(,"next":"c2"}})";
}

TEST(JsonIn, DeepReplyIsACleanFailure)
{
    // The envelope and data objects take two levels of the limit.
    const Json data = CoreTransport::payload(200, QByteArray::fromStdString(jsonInReply(jsonInArrays(kJsonInMaxDepth - 2))));
    // The lookup is guarded so that a missing "next" fails the comparison instead of dereferencing
    // null.
    EXPECT_EQ(jsonMember(data, "next") ? jsonText(*jsonMember(data, "next")) : QString(), QStringLiteral("c2"));
    for (const int depth : {300, kJsonInHostileDepth})
        EXPECT_THROW(CoreTransport::payload(200, QByteArray::fromStdString(jsonInReply(jsonInArrays(depth)))),
                     FormatException)
            << depth;
    // Even though "msg" itself is readable, a body nested too deeply is refused whole, so the
    // fixed fallback text comes back instead of "m".
    EXPECT_EQ(CoreTransport::messageFrom(QByteArray::fromStdString(R"({"msg":"m","x":)" + jsonInArrays(300) + "}")),
              QStringLiteral("core 调用失败"));
}

TEST(JsonIn, DeepExtensionLeavesTheMessageWhole)
{
    test::ManualTime time;
    for (const int depth : {3, 300, kJsonInHostileDepth}) {
        // The extension travels as a string, so the outer map stays shallow and its nesting counts
        // only when that string is parsed. Good members stand on both sides of the deep one, to
        // show that neither is kept when the parse fails.
        const std::string extension =
            R"({"quote":{"serverId":"s","text":"q"},"deep":)" + jsonInArrays(depth) + R"(,"mentions":["a1"]})";
        const Json map = {{"id", 7}, {"body", "hi"}, {"kind", "text"}, {"server_extension", extension}};
        const ChatMessage message = parseChatMessage(map, std::nullopt, std::nullopt, time);
        EXPECT_EQ(message.id, 7) << depth;
        EXPECT_EQ(message.body, QStringLiteral("hi")) << depth;
        // A shallow extension is read; a too-deep one is malformed as a whole.
        EXPECT_EQ(message.quote.has_value(), depth == 3) << depth;
        EXPECT_EQ(message.mentions.size(), depth == 3 ? 1 : 0) << depth;
    }
}

// Builds the nesting in memory, past the reader and its limit. The result has kJsonInHostileDepth
// + 1 arrays, counting the root.
Json jsonInDeepValue()
{
    Json root = Json::array();
    Json *at = &root;
    for (int i = 0; i < kJsonInHostileDepth; ++i) {
        at->push_back(Json::array());
        // The pointer stays valid because its parent array never grows again after this one
        // element is added.
        at = &at->back();
    }
    return root;
}

TEST(JsonIn, OutsideValuesAreWrittenOutOnlyWithinTheLimit)
{
    // Values made in memory, deeper than anything the reader lets in: writing them out as
    // text is refused instead of recursing without bound.
    const std::optional<Json> code(jsonInDeepValue());
    // Both helpers must answer without throwing: too deep a code is simply not the
    // replaced-session text and has no text form.
    EXPECT_FALSE(isSessionReplaced(code));
    EXPECT_EQ(jsonTextForm(code), std::nullopt);
    EXPECT_EQ(jsonTextForm(std::optional<Json>(Json::array({1, "a"}))), QStringLiteral(R"([1,"a"])"));

    Json item = {{"message_server_id", 1}, {"conversation_type", 2}, {"peer", Json::object()}};
    item["peer"]["team_id"] = jsonInDeepValue();
    Json reply = {{"items", Json::array()}};
    // Moved, because copying a value of this depth would recurse once per level.
    reply["items"].push_back(std::move(item));
    // Here the refusal is an exception: one team_id that cannot be written out fails the whole
    // search reply.
    EXPECT_THROW(parseCloudMessageSearch(reply), JsonParseError);
    // Only team_id changes, so the success below shows that it alone caused the failure. A shallow
    // array is accepted and kept as its JSON text.
    reply["items"][0]["peer"]["team_id"] = Json::array({5});
    const CloudMessageSearch search = parseCloudMessageSearch(reply);
    ASSERT_EQ(search.items.size(), 1);
    EXPECT_EQ(search.items[0].teamId, QStringLiteral("[5]"));
}

} // namespace
} // namespace orvane
