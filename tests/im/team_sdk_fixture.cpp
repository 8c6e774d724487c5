#include "team_sdk_fixture.h"

#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_teams.h"
#include "run_task.h"

#include <QSignalSpy>

namespace orvane::test {

TeamSdkTest::TeamSdkTest()
    : service(std::make_shared<ImServiceSide>(QStringLiteral("app-key-test"), time, permissiveServiceRules())), sdk(service, time)
{
    for (const char *account : {"ov1", "ov2", "ov3"})
        service->accounts().add(QString::fromLatin1(account), QStringLiteral("tok-") + QString::fromLatin1(account));
}

void TeamSdkTest::signIn(const QString &account, bool waitForSync)
{
    NimInitOptions options;
    options.appKey = QStringLiteral("app-key-test");
    options.sdkRootDir = QStringLiteral("/tmp/nim-test");
    if (!sdk.isInitialized()) {
        ASSERT_TRUE(runTask(sdk.initialize(options)).ok());
    }
    QSignalSpy synced(&sdk.localConversationService(), &NimConversationService::syncFinished);
    ASSERT_TRUE(runTask(sdk.loginService().login(account, QStringLiteral("tok-") + account, {})).ok());
    if (waitForSync) {
        ASSERT_TRUE(spinUntil([&] { return synced.count() >= 1; }));
    }
}

void TeamSdkTest::createTeam(const QString &teamId, const QStringList &members, const QString &name)
{
    NimTeam team;
    team.teamId = teamId;
    team.name = name;
    team.ownerAccountId = QStringLiteral("ov2");
    service->teams().create(team, members);
}

} // namespace orvane::test
