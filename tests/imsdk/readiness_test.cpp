/*
 * Checks when the SDK is ready and how it answers when it is not: before initialise calls throw,
 * while signed out they answer with a code, and after sign-in they work. Scripted answers, queued
 * per operation, let the tests force failures, delays and silence at a chosen call. The last two
 * tests leave the fixture aside and build clients from an address or a discovery address, as a
 * program would, to check an unreachable service and one that is found by discovery.
 */
#include "imsdk_fixture.h"

#include "imsdk/nim_conversation_id_util.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_failure.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_message_creator.h"
#include "imsdk/nim_message_service.h"
#include "imsdk_client/nim_script.h"
#include "imsdk/nim_team_service.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_sessions.h"
#include "imsdk_client/nim_sdk_factory.h"
#include "imsdk_host/im_service_host.h"
#include "imsdk_service/service_accounts.h"
#include "run_task.h"

#include <QTcpServer>

#include <functional>

namespace orvane::test {
namespace {

using Readiness = ImSdkTest;

// What the bridge looks for in a failure's text to tell that the SDK was not ready.
bool readsAsNotReady(const QString &text)
{
    // Lower case on both sides, so the check does not depend on how the SDK capitalises its text.
    // One phrase stands for a missing initialise, the other for a missing sign-in.
    const QString lower = text.toLower();
    return lower.contains(QStringLiteral("nim sdk not initialized")) || lower.contains(QStringLiteral("no logined"));
}

TEST_P(Readiness, EveryCallBeforeInitialiseFailsWithTheNotInitialisedFailure)
{
    ClientNimSdk &sdk = newClient();
    // The calls return different result types; wrapping each in a function without a result lets
    // one loop run them all.
    const std::vector<std::pair<const char *, std::function<void()>>> calls = {
        {"login", [&] { runTask(sdk.loginService().login("ov1", tokenOf("ov1"), {})); }},
        {"local list", [&] { runTask(sdk.localConversationService().getConversationList(0, 10)); }},
        {"cloud get", [&] { runTask(sdk.conversationService().getConversation(conversationOf("ov1", "ov2"))); }},
        {"conversation id", [&] { runTask(sdk.conversationIdUtil().p2pConversationId("ov2")); }},
        {"create text", [&] { runTask(sdk.messageCreator().createTextMessage("x")); }},
        {"joined teams", [&] { runTask(sdk.teamService().getJoinedTeamList({})); }},
    };
    for (const auto &[name, call] : calls) {
        // The failure must come as an exception. A call that returns normally, even with an error
        // code, counts as a test failure.
        try {
            call();
            ADD_FAILURE() << name << " answered before initialise";
        } catch (const NimSdkException &failure) {
            EXPECT_EQ(failure.code(), nimcode::kNotInitialized) << name;
            EXPECT_TRUE(readsAsNotReady(failure.textForm())) << name;
            // The text form puts the code first, so kNotInitialized reads as "code=190001 "
            // followed by the description.
            EXPECT_TRUE(failure.textForm().startsWith(QStringLiteral("code=190001 "))) << name;
        }
    }
    EXPECT_FALSE(sdk.isInitialized());
}

TEST_P(Readiness, SignedOutCallsAnswerNotLoggedIn)
{
    ClientNimSdk &sdk = newClient();
    ASSERT_TRUE(runTask(sdk.initialize(testInitOptions())).ok());
    // Once initialised, a signed-out client no longer throws: the failure comes back as a code in
    // the result.
    const auto list = runTask(sdk.localConversationService().getConversationList(0, 10));
    EXPECT_EQ(list.code, nimcode::kNotLoggedIn);
    EXPECT_TRUE(readsAsNotReady(list.desc.value_or(QString())));
    // Even building an id needs a sign-in, because the signed-in account is its first part, as in
    // "ov1|2|t1" below.
    EXPECT_EQ(runTask(sdk.conversationIdUtil().teamConversationId("t1")).code, nimcode::kNotLoggedIn);

    ASSERT_TRUE(runTask(sdk.loginService().login("ov1", tokenOf("ov1"), {})).ok());
    EXPECT_EQ(*runTask(sdk.conversationIdUtil().teamConversationId("t1")).data, QStringLiteral("ov1|2|t1"));
    ASSERT_TRUE(runTask(sdk.loginService().logout()).ok());
    EXPECT_EQ(runTask(sdk.conversationService().getTotalUnreadCount()).code, nimcode::kNotLoggedIn);
    EXPECT_TRUE(sdk.loginService().loginUser().isEmpty());
}

TEST_P(Readiness, StreamsConnectedBeforeInitialiseDeliverAfterwards)
{
    ClientNimSdk &bob = newClient();
    QList<NimMessage> received;
    int kicks = 0;
    // Both handlers are connected before initialise and are not connected again, so initialise and
    // login must keep the service objects they hang on.
    QObject::connect(&bob.messageService(), &NimMessageService::messagesReceived,
                     [&](const QList<NimMessage> &m) { received += m; });
    QObject::connect(&bob.loginService(), &NimLoginService::kickedOffline, [&] { ++kicks; });

    ASSERT_TRUE(runTask(bob.initialize(testInitOptions())).ok());
    // Bob signs in before alice sends, so the message reaches him while he is online.
    ASSERT_TRUE(runTask(bob.loginService().login("ov2", tokenOf("ov2"), {})).ok());
    ClientNimSdk &alice = signedIn("ov1");
    ASSERT_TRUE(runTask(alice.messageService().sendMessage(textMessage("hi"), conversationOf("ov1", "ov2"))).ok());
    ASSERT_TRUE(spinUntil([&] { return received.size() == 1; }));

    service->sessions().kickAccount("ov2", NimKickedOfflineReason::Server, std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return kicks == 1; }));
    EXPECT_EQ(bob.loginService().loginStatus(), NimLoginStatus::Logout);
}

TEST_P(Readiness, ScriptedCodesReachTheCallerUnchanged)
{
    ClientNimSdk &sdk = newClient();
    ASSERT_TRUE(runTask(sdk.initialize(testInitOptions())).ok());
    sdk.script().add(NimOp::Login, NimScriptedAnswer::failure(nimcode::kInvalidToken, "invalid token"));
    // Account and token are valid, so the refusal can come from nowhere but the script.
    const NimStatus refused = runTask(sdk.loginService().login("ov1", tokenOf("ov1"), {}));
    EXPECT_EQ(refused.code, 102302);
    EXPECT_EQ(refused.desc, QStringLiteral("invalid token"));
    EXPECT_TRUE(sdk.loginService().loginUser().isEmpty());
    EXPECT_TRUE(runTask(sdk.loginService().login("ov1", tokenOf("ov1"), {})).ok()) << "the script was used up";

    // Unlike failure, throwing makes the call raise an exception instead of answering with a code.
    sdk.script().add(NimOp::CloudGetConversation, NimScriptedAnswer::throwing(500, "bridge down"));
    try {
        runTask(sdk.conversationService().getConversation(conversationOf("ov1", "ov2")));
        ADD_FAILURE() << "expected a thrown failure";
    } catch (const NimSdkException &failure) {
        EXPECT_EQ(failure.textForm(), QStringLiteral("code=500 bridge down"));
    }
    sdk.script().add(NimOp::CloudGetTotalUnreadCount, NimScriptedAnswer::failure(0));
    const auto zero = runTask(sdk.conversationService().getTotalUnreadCount());
    EXPECT_EQ(zero.code, 0) << "a scripted success code runs the call and answers that code";
    EXPECT_EQ(zero.data, 0);
}

TEST_P(Readiness, AWrongTokenIsRefusedByTheService)
{
    ClientNimSdk &sdk = newClient();
    ASSERT_TRUE(runTask(sdk.initialize(testInitOptions())).ok());
    // "tok-2" is a real token, but it belongs to ov2; a token counts for its own account alone.
    EXPECT_EQ(runTask(sdk.loginService().login("ov1", "tok-2", {})).code, nimcode::kInvalidToken);
    EXPECT_EQ(runTask(sdk.loginService().login("ov1", "", {})).code, nimcode::kInvalidToken);
    // An unknown account has a code of its own, so callers can tell it from a wrong token.
    EXPECT_EQ(runTask(sdk.loginService().login("nobody", "x", {})).code, nimcode::kAccountNotFound);
}

TEST_P(Readiness, AnswersComeOnALaterTurnAfterAScriptedDelayOrNever)
{
    ClientNimSdk &sdk = signedIn("ov1");
    // Started begins the call without waiting for it, so the test can look at the state between
    // two turns of the event loop.
    Started<NimResult<NimMessage>> immediate(sdk.messageCreator().createTextMessage("x"));
    EXPECT_FALSE(immediate.done()) << "never answered inside the call";
    settle();
    EXPECT_TRUE(immediate.done());

    sdk.script().add(NimOp::CloudGetTotalUnreadCount, NimScriptedAnswer::delayed(std::chrono::milliseconds(300)));
    Started<NimResult<int>> delayed(sdk.conversationService().getTotalUnreadCount());
    // One millisecond short of the scripted 300, so the answer must still be out; the next advance
    // of 1 ms makes it due.
    time.advance(std::chrono::milliseconds(299));
    settle();
    EXPECT_FALSE(delayed.done());
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(delayed.waitDone());
    EXPECT_TRUE(delayed.value()->ok());

    sdk.script().add(NimOp::CloudGetTotalUnreadCount, NimScriptedAnswer::noAnswer());
    Started<NimResult<int>> hung(sdk.conversationService().getTotalUnreadCount());
    // No timeout of the SDK's own may end the call within this minute.
    time.advance(std::chrono::seconds(60));
    settle();
    EXPECT_FALSE(hung.done());
    // Counts the delayed call and the unanswered one, so a call is counted when it is made and not
    // when it is answered.
    EXPECT_EQ(sdk.script().calls(NimOp::CloudGetTotalUnreadCount), 2);
}

TEST_P(Readiness, ACallLeftWithoutAnAnswerFailsWhenItsClientCloses)
{
    // Made directly and not through newClient, because the fixture keeps its clients until the end
    // and this test has to destroy one midway. It therefore runs in process under both parameters.
    auto sdk = std::make_unique<StandInNimSdk>(service, time);
    sdk->script().add(NimOp::CloudGetTotalUnreadCount, NimScriptedAnswer::noAnswer());
    // The client was not initialised, yet the call stays open: the scripted silence takes effect
    // ahead of that failure.
    Started<NimResult<int>> hung(sdk->conversationService().getTotalUnreadCount());
    settle();
    EXPECT_FALSE(hung.done());

    // Destroying the client must finish the open call. The next line checks it without an event
    // loop turn in between.
    sdk.reset();
    // Also guards the rethrow below, since std::rethrow_exception must not be given a null
    // pointer.
    ASSERT_TRUE(hung.done() && hung.error());
    try {
        std::rethrow_exception(hung.error());
    } catch (const NimSdkException &failure) {
        EXPECT_EQ(failure.code(), nimcode::kCancelled);
    } catch (...) {
        ADD_FAILURE() << "expected the SDK's failure";
    }
}

ORVANE_IMSDK_TRANSPORTS(Readiness);

// A loopback port that nothing listens on: connecting is refused at once.
quint16 closedPort()
{
    QTcpServer probe;
    // Without a port argument the system picks a free one. The socket closes when probe goes out
    // of scope, which leaves a number that was just free.
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
    return probe.serverPort();
}

TEST(ProgramNimSdk, ASignInThatCannotReachTheServiceAnswersUnavailable)
{
    ManualTime time;
    const QString address = QStringLiteral("ws://127.0.0.1:%1/im").arg(closedPort());
    auto sdk = createNimSdkFor(address, {}, time, time);
    ASSERT_TRUE(runTask(sdk->initialize(testInitOptions())).ok());
    const NimStatus login = runTask(sdk->loginService().login("ov1", "any-token", {}));
    EXPECT_EQ(login.code, nimcode::kUnavailable);
    EXPECT_TRUE(login.desc.value_or(QString()).contains(QStringLiteral("IM 服务暂不可用")));
    NimLoginOption offline;
    offline.offline = true;
    // This client has not signed in before, so there is no stored token or data that an offline
    // sign-in could rest on.
    EXPECT_FALSE(runTask(sdk->loginService().login("ov1", "any-token", offline)).ok()) << "no local data";
    EXPECT_TRUE(sdk->loginService().loginUser().isEmpty());

    // Neither an address nor discovery: still unavailable, never signed in unchecked.
    auto nowhere = createNimSdkFor(QStringLiteral("not an address"), {}, time, time);
    ASSERT_TRUE(runTask(nowhere->initialize(testInitOptions())).ok());
    EXPECT_EQ(runTask(nowhere->loginService().login("ov1", "any-token", {})).code, nimcode::kUnavailable);
}

TEST(ProgramNimSdk, FindsTheServiceThroughDiscoveryAndSignsIn)
{
    ManualTime time;
    auto service = std::make_shared<ImServiceSide>(testAppKey(), time, permissiveServiceRules());
    service->accounts().add(QStringLiteral("ov1"), QStringLiteral("tok-1"));
    // Declared before the client, so the client is destroyed first and the host still stands when
    // the connection ends.
    ImServiceHost host(service, time);
    ASSERT_TRUE(host.listen());
    // The first argument is not a usable address, so the client has to ask the host's discovery
    // page for the service.
    auto sdk = createNimSdkFor(QStringLiteral("not an address"), host.baseUrl() + QStringLiteral("/lbs/webconf.jsp"),
                               time, time);
    ASSERT_TRUE(runTask(sdk->initialize(testInitOptions())).ok());
    // A refused token, rather than kUnavailable, shows that the service was found and did answer.
    EXPECT_EQ(runTask(sdk->loginService().login("ov1", "wrong", {})).code, nimcode::kInvalidToken);
    EXPECT_TRUE(runTask(sdk->loginService().login("ov1", "tok-1", {})).ok());
    // The refused sign-in and the successful one share a connection; a retry must not leave a
    // second one open.
    EXPECT_EQ(host.connectionCount(), 1) << "one connection, found once";
}

} // namespace
} // namespace orvane::test
