/*
 * Checks sign-ins that concern more than one client or more than one session: listing an account's
 * clients, kicking one from another client or from the service, and signing in offline. The kick
 * tests attach their listener before the kick and then wait with spinUntil, since the event comes
 * separately from the answer to the call. The offline test depends on its order: an online sign-in
 * and a sent message come first and leave behind the token and the local data that it uses later.
 */
#include "imsdk_fixture.h"

#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_message_service.h"
#include "imsdk_service/service_sessions.h"
#include "run_task.h"

namespace orvane::test {
namespace {

using LoginClients = ImSdkTest;

TEST_P(LoginClients, ListsEveryClientOfTheAccountAndKicksAnother)
{
    // Initialised by hand rather than through signedIn, which passes the plain test options
    // without a custom client type.
    NimInitOptions desktopOptions = testInitOptions();
    desktopOptions.customClientType = 5;
    ClientNimSdk &desktop = newClient();
    ASSERT_TRUE(runTask(desktop.initialize(desktopOptions)).ok());
    ASSERT_TRUE(runTask(desktop.loginService().login("ov1", tokenOf("ov1"), {})).ok());
    ClientNimSdk &oldDesktop = signedIn("ov1", ClientDevice{NimLoginClientType::Mac, QStringLiteral("Mac OS X")});
    std::optional<NimKickedOfflineDetail> kicked;
    QObject::connect(&oldDesktop.loginService(), &NimLoginService::kickedOffline,
                     [&](const NimKickedOfflineDetail &d) { kicked = d; });

    const auto clients = runTask(desktop.loginService().getLoginClients());
    ASSERT_TRUE(clients.ok());
    ASSERT_EQ(clients.data->size(), 2);
    const auto current = runTask(desktop.loginService().getCurrentLoginClient());
    EXPECT_EQ(current.data->clientId, desktop.clientId());
    EXPECT_EQ(current.data->customClientType, 5);
    EXPECT_EQ(current.data->type, NimLoginClientType::Pc);

    NimLoginClient other;
    // No order of the list is assumed; the other client is found by having a different id.
    for (const NimLoginClient &c : *clients.data) {
        if (c.clientId != desktop.clientId())
            other = c;
    }
    EXPECT_EQ(other.os, QStringLiteral("Mac OS X"));
    // A client cannot kick itself: its own entry is refused as a wrong parameter, and the session
    // goes on to make the next call.
    EXPECT_EQ(runTask(desktop.loginService().kickOfflineClient(*current.data)).code, nimcode::kParameterInvalid);
    ASSERT_TRUE(runTask(desktop.loginService().kickOfflineClient(other)).ok());
    ASSERT_TRUE(spinUntil([&] { return kicked.has_value(); }));
    EXPECT_EQ(kicked->reason, NimKickedOfflineReason::Client);
    EXPECT_EQ(oldDesktop.loginService().loginStatus(), NimLoginStatus::Logout);
    // The kicked client behaves like one that signed out, so a cloud call answers kNotLoggedIn.
    EXPECT_EQ(runTask(oldDesktop.conversationService().getTotalUnreadCount()).code, nimcode::kNotLoggedIn);
    EXPECT_EQ(runTask(desktop.loginService().getLoginClients()).data->size(), 1);
}

TEST_P(LoginClients, AServiceKickCarriesItsReasonAndDescription)
{
    ClientNimSdk &sdk = signedIn("ov1");
    std::optional<NimKickedOfflineDetail> kicked;
    QObject::connect(&sdk.loginService(), &NimLoginService::kickedOffline,
                     [&](const NimKickedOfflineDetail &d) { kicked = d; });
    // The description is compared as a whole string at the end, so the JSON and its non-ASCII text
    // must arrive unchanged.
    const QString ban = QStringLiteral(R"({"type":"user_banned","reason":"违规"})");
    // The result is 1 for the one client of ov1 that is signed in.
    EXPECT_EQ(service->sessions().kickAccount("ov1", NimKickedOfflineReason::Server, ban), 1);
    ASSERT_TRUE(spinUntil([&] { return kicked.has_value(); }));
    EXPECT_EQ(kicked->reason, NimKickedOfflineReason::Server);
    EXPECT_EQ(kicked->reasonDesc, ban);
}

TEST_P(LoginClients, OfflineSignInUsesTheTokenOfTheLastOnlineSignIn)
{
    ClientNimSdk &sdk = signedIn("ov1");
    // Leaves a conversation in the local data, which is the one entry the offline list must still
    // show after the logout.
    ASSERT_TRUE(runTask(sdk.messageService().sendMessage(textMessage("x"), conversationOf("ov1", "ov2"))).ok());
    ASSERT_TRUE(runTask(sdk.loginService().logout()).ok());
    service->setAvailable(false);

    NimLoginOption offline;
    offline.offline = true;
    // With the service unavailable the client judges the token itself: "tok-old" differs from
    // "tok-1", which the last online sign-in used.
    EXPECT_EQ(runTask(sdk.loginService().login("ov1", "tok-old", offline)).code, nimcode::kInvalidToken);
    EXPECT_EQ(runTask(sdk.loginService().login("ov2", tokenOf("ov2"), offline)).code, nimcode::kParameterInvalid)
        << "no local data for ov2 on this client";
    ASSERT_TRUE(runTask(sdk.loginService().login("ov1", tokenOf("ov1"), offline)).ok());
    EXPECT_EQ(sdk.loginService().loginStatus(), NimLoginStatus::Logined);
    EXPECT_EQ(runTask(sdk.localConversationService().getConversationList(0, 10)).data->conversationList.size(), 1);
    // The status is Logined, yet cloud data stays out of reach, and the code is kNotConnected
    // rather than kNotLoggedIn.
    EXPECT_EQ(runTask(sdk.conversationService().getConversationList(0, 10)).code, nimcode::kNotConnected);
}

ORVANE_IMSDK_TRANSPORTS(LoginClients);

} // namespace
} // namespace orvane::test
