/*
 * Checks what a signed-in client does when its connection drops: it stays in its session, tries
 * again after growing delays, and either catches up or ends signed out. LostLink hides the
 * difference between the transports behind breakLink and restoreService. Retries wait on the
 * fixture's manual time, so a test breaks the link, waits for Logining, advances the time and then
 * waits for the outcome.
 */
#include "imsdk_fixture.h"

#include "imsdk/nim_login_service.h"
#include "imsdk/nim_message_service.h"
#include "imsdk_client/client_local_db.h"
#include "imsdk_client/client_reconnect.h"
#include "imsdk_host/im_service_host.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_standin/in_process_link.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "run_task.h"

#include <QHostAddress>

namespace orvane::test {
namespace {

class LostLink : public ImSdkTest
{
protected:
    // Takes the service out of reach of `client`: over the network the whole host goes away
    // (every connection drops), in process the client's link breaks.
    void breakLink(ClientNimSdk &client)
    {
        if (overNetwork()) {
            // The port is read before the host goes away, because the clients keep the address
            // they were made with and the new host must listen there again.
            port_ = host->port();
            host.reset();
        } else {
            // The cast holds because newClient makes a StandInNimSdk whenever the test does not
            // run over the network.
            static_cast<StandInNimSdk &>(client).link().breakConnection();
        }
    }
    void restoreService()
    {
        // In process the service itself kept running, so there is nothing to bring back.
        if (!overNetwork())
            return;
        // The new host wraps the same service object, so accounts and messages outlive the outage.
        host = std::make_unique<ImServiceHost>(service, time);
        ASSERT_TRUE(host->listen(QHostAddress(QHostAddress::LocalHost), port_));
    }
    static NimMessage sentByService(ImServiceSide &side, const QString &from, const QString &to, const QString &text)
    {
        NimMessage message = textMessage(text);
        // The text doubles as client id, so calls within one test need different texts, such as
        // "missed" and "live".
        message.messageClientId = text;
        const auto sent = side.messages().send(from, {}, conversationOf(from, to), message);
        EXPECT_TRUE(sent.ok()) << sent.code;
        return sent.data.value_or(NimMessage());
    }

    quint16 port_ = 0;
};

TEST_P(LostLink, TheClientSignsInAgainWithBackOffAndCatchesUp)
{
    ClientNimSdk &alice = signedIn(QStringLiteral("ov1"));
    QList<NimLoginStatus> statuses;
    QObject::connect(&alice.loginService(), &NimLoginService::loginStatusChanged,
                     [&](NimLoginStatus status) { statuses.append(status); });
    const QString before = alice.clientId();

    breakLink(alice);
    // Comparing the whole list also shows that the status went straight to Logining, without
    // passing through Logout.
    ASSERT_TRUE(spinUntil([&] { return statuses == QList<NimLoginStatus>{NimLoginStatus::Logining}; }));
    EXPECT_EQ(alice.loginService().loginUser(), QStringLiteral("ov1")) << "the session goes on from local data";
    EXPECT_EQ(runTask(alice.messageService().sendMessage(textMessage("x"), conversationOf("ov1", "ov2"))).code,
              nimcode::kNotConnected);

    // Sent while alice is away.
    const NimMessage missed = sentByService(*service, QStringLiteral("ov2"), QStringLiteral("ov1"), QStringLiteral("missed"));

    if (overNetwork()) {
        // The first attempt finds nobody; the second, twice as late, finds the service back.
        time.advance(ClientReconnect::kFirstDelay);
        settle();
        // A due time appears again once the failed attempt has scheduled the next one. Without
        // this wait the time could jump before that timer exists, and the timer would then count
        // from after the jump.
        ASSERT_TRUE(spinUntil([&] { return time.nextDueIn().has_value(); }));
        EXPECT_EQ(alice.loginService().loginStatus(), NimLoginStatus::Logining);
        restoreService();
        time.advance(ClientReconnect::kFirstDelay * 2);
    } else {
        // The service was there all along, so the first attempt already succeeds.
        time.advance(ClientReconnect::kFirstDelay);
    }
    ASSERT_TRUE(spinUntil([&] { return alice.loginService().loginStatus() == NimLoginStatus::Logined; }));
    // Signing in again yields a new client id, so code must not hold on to the old one across an
    // outage.
    EXPECT_NE(alice.clientId(), before);
    ASSERT_TRUE(spinUntil([&] { return alice.localDatabase(QStringLiteral("ov1")).findByClientId(missed.messageClientId).has_value(); }))
        << "the sync after the new sign-in catches up";

    // And the session is live again: a push reaches it.
    QList<NimMessage> received;
    // Attached after the catch-up, so "missed" is not counted and the one message awaited below is
    // "live".
    QObject::connect(&alice.messageService(), &NimMessageService::messagesReceived,
                     [&](const QList<NimMessage> &m) { received += m; });
    sentByService(*service, QStringLiteral("ov2"), QStringLiteral("ov1"), QStringLiteral("live"));
    ASSERT_TRUE(spinUntil([&] { return received.size() == 1; }));
}

TEST_P(LostLink, AChangedTokenEndsTheSessionSignedOut)
{
    ClientNimSdk &alice = signedIn(QStringLiteral("ov1"));
    breakLink(alice);
    ASSERT_TRUE(spinUntil([&] { return alice.loginService().loginStatus() == NimLoginStatus::Logining; }));
    // Changed while the client is away, so its retry still carries "tok-1".
    service->accounts().setToken(QStringLiteral("ov1"), QStringLiteral("another"));
    // The service is back before the first retry, so the attempt ends in a refused token and not
    // in another failure to connect.
    restoreService();
    time.advance(ClientReconnect::kFirstDelay);
    ASSERT_TRUE(spinUntil([&] { return alice.loginService().loginStatus() == NimLoginStatus::Logout; }));
    EXPECT_TRUE(alice.loginService().loginUser().isEmpty());
    // A retry that was still scheduled within kLongestDelay would come due in this jump and change
    // the status.
    time.advance(ClientReconnect::kLongestDelay);
    settle();
    EXPECT_EQ(alice.loginService().loginStatus(), NimLoginStatus::Logout) << "no further attempts";
}

ORVANE_IMSDK_TRANSPORTS(LostLink);

} // namespace
} // namespace orvane::test
