// Reading frames from the other side: the three kinds are told apart, and anything that is not
// a well-formed frame is refused before it reaches a handler.
#include "imsdk_wire/wire_frame.h"

#include <string>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(WireFrame, TellsRequestsAnswersAndPushesApart)
{
    // The limit is 2^53 + 1; a double would round it to 9007199254740992, so equal bodies below
    // show that the integer stayed exact.
    const Json params{{"conversationId", "a|1|b"}, {"limit", 9'007'199'254'740'993}};
    std::optional<WireFrame> frame = parseWireFrame(wireRequestText(7, QStringLiteral("messages.query"), params));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->kind, WireFrame::Kind::Request);
    EXPECT_EQ(frame->id, 7);
    EXPECT_EQ(frame->name, QStringLiteral("messages.query"));
    EXPECT_EQ(frame->body, params);

    // A request may leave params out, and its body is then an empty object, not null, so a handler
    // can look for members in it directly.
    frame = parseWireFrame(R"({"id":8,"method":"ping"})");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->kind, WireFrame::Kind::Request);
    EXPECT_EQ(frame->body, Json::object());

    frame = parseWireFrame(wireAnswerText(9, WireAnswer::failure(414, QStringLiteral("bad 参数"))));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->kind, WireFrame::Kind::Answer);
    EXPECT_EQ(frame->id, 9);
    EXPECT_EQ(frame->answer.code, 414);
    EXPECT_EQ(frame->answer.desc, QStringLiteral("bad 参数"));
    EXPECT_FALSE(frame->answer.ok());

    // Ids are signed, so -1 is an ordinary one.
    frame = parseWireFrame(wireAnswerText(-1, WireAnswer::success(Json{{"x", 1}})));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->kind, WireFrame::Kind::Answer);
    EXPECT_EQ(frame->id, -1);
    EXPECT_TRUE(frame->answer.ok());
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(frame->answer.data, (Json{{"x", 1}}));

    // A push may carry an array, while a request with array params is refused in the test below.
    frame = parseWireFrame(wirePushText(QStringLiteral("conversations.readTime"), Json::array({1, 2})));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->kind, WireFrame::Kind::Push);
    EXPECT_EQ(frame->name, QStringLiteral("conversations.readTime"));
    EXPECT_EQ(frame->body, Json::array({1, 2}));
}

// A request frame of exactly `size` bytes.
QByteArray requestOfSize(qsizetype size)
{
    // The pad fills what head (41 bytes) and tail (3 bytes) leave over: a size of 100 gets 56
    // letters. Sizes under 44 cannot be met.
    const QByteArray head = R"({"id":1,"method":"ping","params":{"pad":")";
    const QByteArray tail = R"("}})";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

TEST(WireFrame, RefusesWhatIsNotAWellFormedFrame)
{
    // The 300 brackets are closed again, so the depth is the reason left to refuse this text.
    const std::string deep =
        R"({"id":1,"method":"x","params":{"a":)" + std::string(300, '[') + std::string(300, ']') + "}}";
    // In the last two rows, 4294967496 is 2^32 + 200 and would shrink to 200 in an int, and
    // 18446744073709551615 would turn into -1 as a qint64.
    const struct
    {
        const char *name;
        QByteArray text;
    } cases[] = {
        {"one byte over the size limit", requestOfSize(kWireMaxFrameBytes + 1)},
        {"nested past the limit", QByteArray::fromStdString(deep)},
        {"not JSON", "{\"id\":1,"},
        {"empty", ""},
        {"an array", R"([{"id":1,"method":"ping"}])"},
        {"a number", "42"},
        {"id as text", R"({"id":"1","method":"ping"})"},
        {"id as a float", R"({"id":1.5,"code":200})"},
        {"id null", R"({"id":null,"method":"ping"})"},
        {"request without id", R"({"method":"ping"})"},
        {"method not a name", R"({"id":1,"method":5})"},
        {"params not an object", R"({"id":1,"method":"ping","params":[]})"},
        {"answer without code", R"({"id":1,"data":{}})"},
        {"answer code as text", R"({"id":1,"code":"200"})"},
        {"answer without id", R"({"code":200})"},
        {"event not a name", R"({"event":1,"data":{}})"},
        // Past their types' range they would wrap onto success or onto another call's id.
        {"answer code past int", R"({"id":1,"code":4294967496})"},
        {"id past qint64", R"({"id":18446744073709551615,"code":200})"},
    };
    for (const auto &c : cases) {
        // A fresh string for each row, so a message left by an earlier refusal cannot pass for
        // this one's.
        QString error;
        EXPECT_FALSE(parseWireFrame(c.text, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }

    // Exactly at the limit is accepted, which also shows that the oversized row above is refused
    // for its one extra byte.
    const QByteArray atLimit = requestOfSize(kWireMaxFrameBytes);
    ASSERT_EQ(atLimit.size(), kWireMaxFrameBytes);
    EXPECT_TRUE(parseWireFrame(atLimit));
}

} // namespace
} // namespace orvane
