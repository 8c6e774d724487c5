/*
 * Sets up a signed-in client against an in-process message service and scripts the answers of the
 * product server. The constructor runs the whole chain of accounts, read port, initialisation,
 * login and first sync, so a test body starts with a ready client. After that, a test fills the
 * client through sendToOv1 and the HTTP routes through the answer helpers, then searches with the
 * context made here. The service, the client and the search share one manual clock, which moves
 * only when told to.
 */
#include "search_fixture.h"

#include "im/stores/stale_purge_store.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_message_service.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_rules.h"
#include "run_task.h"

#include <QSignalSpy>

namespace orvane::test {

// Members are built in their declared order: time and service before the sdk that takes them, and
// server before the client that needs its base URL.
SearchTest::SearchTest()
    : service(std::make_shared<ImServiceSide>(QStringLiteral("app-key-test"), time, permissiveServiceRules())), sdk(service, time),
      schedule(StaleTeamPurgeSettings{.clock = &time}, [] { return std::make_shared<MemoryStaleTeamPurgeStore>(); }),
      client(std::make_shared<IoCoreClient>(server.baseUrl()))
{
    for (const char *account : {"ov1", "ov2", "ov3", "ov4"})
        service->accounts().add(QString::fromLatin1(account), QStringLiteral("tok-") + QString::fromLatin1(account));
    NimReadPortDeps deps;
    deps.sdk = &sdk;
    deps.clock = &time;
    // The port gets its own timers, so advancing time in sendToOv1 cannot make a port timer fire.
    deps.timers = &portTimers;
    deps.purgeSchedule = &schedule;
    deps.exitLog = &exitLog;
    port = createNimReadPort(deps);

    NimInitOptions options;
    options.appKey = QStringLiteral("app-key-test");
    options.sdkRootDir = QStringLiteral("/tmp/nim-search-test");
    EXPECT_TRUE(runTask(sdk.initialize(options)).ok());
    // The spy is attached before login, so a sync that finishes while login still runs is counted
    // too.
    QSignalSpy synced(&sdk.localConversationService(), &NimConversationService::syncFinished);
    EXPECT_TRUE(runTask(sdk.loginService().login(QStringLiteral("ov1"), QStringLiteral("tok-ov1"), {})).ok());
    EXPECT_TRUE(spinUntil([&] { return synced.count() >= 1; }));
}

SearchTest::~SearchTest() = default;

void SearchTest::sendToOv1(const QString &from, int count, const QString &prefix)
{
    // Listening starts before the first send; a message delivered during the loop would otherwise
    // go uncounted.
    QSignalSpy received(&sdk.messageService(), &NimMessageService::messagesReceived);
    for (int i = 0; i < count; ++i) {
        NimMessage message;
        message.text = prefix + QString::number(i);
        ASSERT_TRUE(service->messages().send(from, {}, from + QStringLiteral("|1|ov1"), message).ok());
        time.advance(std::chrono::milliseconds(1));
    }
    // This counts signal emissions, not messages. A failed ASSERT leaves only this helper, and the
    // calling test runs on.
    ASSERT_TRUE(spinUntil([&] { return received.count() >= count; }));
}

SearchContext SearchTest::context(SearchTicket ticket)
{
    return SearchContext{&time, &time, std::move(ticket)};
}

void SearchTest::answerDirectories(const QByteArray &friends, const QByteArray &teams)
{
    server.on(QStringLiteral("GET /api/v1/friends"), FakeReply::ok(friends));
    server.on(QStringLiteral("GET /api/v1/accounts/ov1/joined-teams"), FakeReply::ok(teams));
}

void SearchTest::answerCloud(const QByteArray &cloud)
{
    server.on(QStringLiteral("GET /api/v1/messages/search"), FakeReply::ok(cloud));
}

} // namespace orvane::test
