/*
 * Checks the search box that turns edits of a text into searches and passes answers to a callback.
 * An edit starts a rest period, a further edit restarts it, and the search runs when the period
 * ends. A newer search silences an older one, a blank text cancels what is waiting, and destroying
 * the box silences whatever still runs. The tests move a fake clock and then let the event loop
 * run until the expected effect appears.
 */
#include "run_task.h"
#include "search/message_search_box.h"
#include "search_fixture.h"

#include "imsdk_client/nim_script.h"

namespace orvane::test {
namespace {

class SearchBox : public SearchTest
{
protected:
    // Empty but successful answers are the default, so a test has to script only the part it is
    // about.
    SearchBox()
    {
        answerDirectories(R"({"items":[]})", R"({"items":[]})");
        answerCloud(R"({"available":true,"items":[]})");
    }

    std::unique_ptr<MessageSearchBox> makeBox()
    {
        // The same fake time object fills both time dependencies, so advancing it drives the rest
        // period. The callback writes into the fixture, which outlives a box held in a test body.
        auto box = std::make_unique<MessageSearchBox>(MessageSearchBox::Deps{client, port, &time, &time},
                                                      [this](const MessageSearchAnswer &answer) { answers.append(answer); });
        box->setSession("tok", "ov1");
        return box;
    }

    int cloudCalls() const { return server.count(QStringLiteral("GET /api/v1/messages/search")); }

    QList<MessageSearchAnswer> answers;
};

TEST_F(SearchBox, SearchesOnce300MsAfterTheLastEdit)
{
    sendToOv1("ov2", 3, "hello ");
    auto box = makeBox();
    box->edit("he");
    time.advance(std::chrono::milliseconds(200));
    // This edit comes at 200 ms and restarts the wait. At 499 ms the first edit alone would long
    // have searched, but nothing may have been sent. The spaces around the text are trimmed from
    // the query.
    box->edit(" hello ");
    time.advance(std::chrono::milliseconds(299));
    QCoreApplication::processEvents();
    EXPECT_EQ(cloudCalls(), 0);
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(spinUntil([&] { return !answers.isEmpty(); }));
    EXPECT_EQ(cloudCalls(), 1);
    EXPECT_EQ(server.last().query.queryItemValue("q"), "hello");
    EXPECT_EQ(answers.front().query, "hello");
    EXPECT_EQ(answers.front().messages.size(), 3);
    EXPECT_FALSE(answers.front().showsCloudLine());

    // The cloud now fails, so the second answer must show the cloud line and still carry the one
    // local match, "hello 2".
    server.on(QStringLiteral("GET /api/v1/messages/search"), FakeReply::json(500, R"({"code":500,"msg":"down"})"));
    box->edit("hello 2");
    time.advance(MessageSearchBox::kRest);
    ASSERT_TRUE(spinUntil([&] { return answers.size() == 2; }));
    EXPECT_TRUE(answers.back().showsCloudLine());
    EXPECT_EQ(answers.back().messages.size(), 1) << "local hits still show";
}

TEST_F(SearchBox, TheNewestSearchAloneAnswersAndABlankTextDropsWhatWaits)
{
    sendToOv1("ov2", 3, "hello ");
    auto box = makeBox();
    // Holds the first search's page for a second of fake time, so the second search starts and
    // finishes while the first still waits.
    sdk.script().add(NimOp::GetMessageList, NimScriptedAnswer::delayed(std::chrono::milliseconds(1000)));
    box->edit("hello");
    time.advance(MessageSearchBox::kRest);
    ASSERT_TRUE(spinUntil([&] { return sdk.script().calls(NimOp::GetMessageList) == 1; }));
    box->edit("hello 1");
    time.advance(MessageSearchBox::kRest);
    ASSERT_TRUE(spinUntil([&] { return !answers.isEmpty(); }));
    time.advance(std::chrono::milliseconds(1000)); // the first search's page lands late
    QCoreApplication::processEvents();
    // The condition is never true, so this simply runs the event loop for 50 ms, giving a wrongly
    // delivered answer the chance to arrive before the count is checked.
    spinUntil([] { return false; }, std::chrono::milliseconds(50));
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers.front().query, "hello 1");
    EXPECT_EQ(answers.front().messages.size(), 1);

    box->edit("hello 2");
    time.advance(std::chrono::milliseconds(100));
    box->edit("   ");
    time.advance(std::chrono::seconds(5));
    spinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(answers.size(), 1);
    // The two calls belong to "hello" and "hello 1". The edit to "hello 2" was dropped within its
    // rest period and never reached the server.
    EXPECT_EQ(cloudCalls(), 2);
}

TEST_F(SearchBox, ABoxGoneWhileItsSearchRunsHearsNothing)
{
    sendToOv1("ov2", 3, "hello ");
    auto box = makeBox();
    sdk.script().add(NimOp::GetMessageList, NimScriptedAnswer::delayed(std::chrono::milliseconds(1000)));
    box->edit("hello");
    time.advance(MessageSearchBox::kRest);
    ASSERT_TRUE(spinUntil([&] { return sdk.script().calls(NimOp::GetMessageList) == 1; }));
    // The box goes away with a page read pending. When the page lands afterwards, the answers list
    // still exists and would record any callback that was made.
    box.reset();
    time.advance(std::chrono::milliseconds(1000));
    spinUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(sdk.script().calls(NimOp::GetMessageList), 1);
}

} // namespace
} // namespace orvane::test
