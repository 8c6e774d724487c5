/*
 * Drives the QR and the mailed-code controllers directly, without widgets, against the development
 * server. The controllers work through desktop clients, while the fixture's client plays the other
 * side: the phone that approves, or the request that begins a registration. A call started by the
 * test is run to its end with runTask. Timed polls start only when the test clock is advanced, and
 * since their answers come over the network, the test then spins the event loop before it looks at
 * the result.
 */
#include "desktop/signin/flows/qr_login_controller.h"
#include "desktop/signin/flows/verify_code_controller.h"
#include "core/api/auth_api.h"
#include "e2e_fixture.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

class SigninBlocksEndToEnd : public EndToEndTest
{
protected:
    // Answers a new client on each call, apart from the fixture's own. It is shared, so a
    // controller and the callbacks that copy the pointer keep it alive together.
    std::shared_ptr<IoCoreClient> desktop()
    {
        return std::make_shared<IoCoreClient>(server->apiBase(), time);
    }
};

// A desktop shows a QR code, a phone signed in to the same service approves it, and the
// desktop's next poll hands over a session that the server accepts.
TEST_F(SigninBlocksEndToEnd, QrSignInApprovedByAPhone)
{
    const SessionInfo phone = registerAccount(QStringLiteral("qr-phone@example.com"));
    // Declared before the controller, whose callback appends to it by reference.
    QList<SessionInfo> sessions;
    auto api = desktop();
    QrLoginController qr(api, [&](const SessionInfo &session) { sessions.append(session); },
                         QrLoginRequest{QStringLiteral("Orvane桌面版"), QStringLiteral("windows")}, time, time);
    runTask(qr.boot());
    ASSERT_TRUE(qr.ticket());
    EXPECT_FALSE(qr.error()) << qr.error().value_or(QString()).toStdString();
    EXPECT_TRUE(qr.pollArmed()) << "pending: polling goes on";

    // The approval joins two things: the phone's token says which account, and the ticket's id
    // says which waiting desktop.
    runTask(client->approveQrSession(phone.token, qr.ticket()->qrId));
    // One full period makes the armed poll due. Its answer is still a network round trip, hence
    // the wait that follows.
    time.advance(QrLoginController::kPollPeriod);
    ASSERT_TRUE(spinUntil([&] { return !sessions.isEmpty(); }));
    EXPECT_TRUE(qr.approved());
    // Approval ends the polling; a poll still armed here would go on asking about a used ticket.
    EXPECT_FALSE(qr.pollArmed());
    const SessionInfo desk = sessions.first();
    EXPECT_EQ(desk.accid, phone.accid);
    EXPECT_EQ(desk.email, QStringLiteral("qr-phone@example.com"));
    EXPECT_NE(desk.token, phone.token) << "the desktop gets a session of its own";
    EXPECT_NO_THROW(runTask(client->getProfile(desk.token)));
}

TEST_F(SigninBlocksEndToEnd, QrCodeExpiresAndRefreshGivesANewOne)
{
    auto api = desktop();
    QrLoginController qr(api, [](const SessionInfo &) {}, QrLoginRequest{}, time, time);
    runTask(qr.boot());
    ASSERT_TRUE(qr.ticket());
    const QString first = qr.ticket()->qrId;
    // Each turn moves the clock by one period and waits for that poll's answer before the next, so
    // polls do not pile up. The cap of 80 turns makes a code that never expires fail the check
    // below instead of looping forever.
    for (int i = 0; i < 80 && !qr.expired(); ++i) {
        time.advance(QrLoginController::kPollPeriod);
        ASSERT_TRUE(spinUntil([&] { return !qr.polling(); }));
    }
    EXPECT_TRUE(qr.expired());
    // Booting the same controller again is the refresh: it has to fetch a ticket with another id
    // and clear the expired state.
    runTask(qr.boot());
    ASSERT_TRUE(qr.ticket());
    EXPECT_NE(qr.ticket()->qrId, first);
    EXPECT_FALSE(qr.expired());
    EXPECT_FALSE(qr.error());
}

// The code step of a registration: a wrong code is explained, the right one moves the flow on
// and the registration completes.
TEST_F(SigninBlocksEndToEnd, CodePanelDrivesARegistration)
{
    const QString email = QStringLiteral("code-panel@example.com");
    const AuthFlowBegin begin = runTask(client->registerBegin(QStringLiteral("e2e-device"), email, QStringLiteral("面板")));
    const QString code = lastCodeFor(email);
    ASSERT_EQ(code.size(), 6);
    auto api = desktop();
    int advances = 0;
    VerifyCodeCalls calls;
    // Copied into a local so that the callbacks below capture the plain number by value and do not
    // depend on the whole begin answer.
    const qint64 actionId = begin.actionId;
    calls.probeSession = [api, actionId] { return api->registerSession(actionId); };
    calls.skip = [api, actionId] { return api->registerSkip(actionId); };
    calls.resend = [api, email] { return api->registerBegin(QStringLiteral("e2e-device"), email, QStringLiteral("面板")); };
    calls.verify = [api, actionId](QString typed) { return api->registerVerify(actionId, std::move(typed)); };
    calls.onAdvance = [&] { ++advances; };
    VerifyCodeController panel(VerifyCodeSetup{actionId, email, begin.codeExpiresIn, true, false}, calls, time);
    EXPECT_GT(panel.ttl(), 0);

    // The wrong code must differ from the real one whatever the server drew: for 482913 it is
    // 000000, and only if the real code is 000000 does it become 111111.
    const QString wrong = code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    panel.setCode(wrong);
    runTask(panel.verify());
    ASSERT_TRUE(panel.error());
    EXPECT_EQ(advances, 0);

    // The timed probe is a second way for the flow to advance, besides a typed code. Waiting until
    // the probe is over makes the zero below a real answer, not just an early look.
    time.advance(VerifyCodeController::kPollPeriod);
    ASSERT_TRUE(spinUntil([&] { return !panel.probing(); }));
    EXPECT_EQ(advances, 0) << "an unverified flow is not ready";

    // The same controller is used after its failure, so this also shows that a wrong try does not
    // block the right code and that the old error is cleared.
    panel.setCode(code);
    runTask(panel.verify());
    EXPECT_EQ(advances, 1);
    EXPECT_FALSE(panel.error());
    // The panel only reports that the flow may go on. Completing it with a password is a separate
    // call on the same action id.
    const SessionInfo session = runTask(api->registerComplete(actionId, QStringLiteral("Passw0rd!")));
    EXPECT_FALSE(session.token.isEmpty());
}

} // namespace
} // namespace orvane::test
