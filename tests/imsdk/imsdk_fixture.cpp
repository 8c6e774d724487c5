#include "imsdk_fixture.h"

#include "imsdk/nim_conversation.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk_standin/service_accounts.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QSignalSpy>

namespace orvane::test {

NimInitOptions testInitOptions()
{
    NimInitOptions options;
    options.appKey = testAppKey();
    options.sdkRootDir = QStringLiteral("/tmp/nim-test");
    return options;
}

NimMessage textMessage(const QString &text)
{
    NimMessage message;
    message.messageType = NimMessageType::Text;
    message.text = text;
    return message;
}

QString conversationOf(const QString &owner, const QString &peer)
{
    return joinNimConversationId(owner, NimConversationType::P2p, peer);
}

ImSdkTest::ImSdkTest() : service(std::make_shared<ImServiceSide>(testAppKey(), time))
{
    for (const QString &account : {QStringLiteral("ov1"), QStringLiteral("ov2"), QStringLiteral("ov3")})
        service->accounts().add(account, tokenOf(account), QStringLiteral("name-") + account);
}

QString ImSdkTest::tokenOf(const QString &account) { return QStringLiteral("tok-") + account.mid(2); }

StandInNimSdk &ImSdkTest::newClient(StandInDevice device)
{
    clients_.push_back(std::make_unique<StandInNimSdk>(service, time, std::move(device)));
    return *clients_.back();
}

StandInNimSdk &ImSdkTest::signedIn(const QString &account, StandInDevice device)
{
    StandInNimSdk &client = newClient(std::move(device));
    EXPECT_TRUE(runTask(client.initialize(testInitOptions())).ok());
    QSignalSpy synced(&client.localConversationService(), &NimConversationService::syncFinished);
    const NimStatus login = runTask(client.loginService().login(account, tokenOf(account), {}));
    EXPECT_TRUE(login.ok()) << login.code;
    EXPECT_TRUE(spinUntil([&] { return synced.count() == 1; }));
    return client;
}

void ImSdkTest::settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

} // namespace orvane::test
