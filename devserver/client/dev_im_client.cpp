/*
 * Builds one account's IM side in dependency order: SDK, session, product API client, and once the
 * first sync is in, read port and read model. The later parts hold pointers into the caller's
 * struct, so it must stay in place while they live. After a timeout the readers are still unset,
 * while the SDK and session remain in the struct.
 */
#include "devserver/client/dev_im_client.h"

#include "core/api/io_core_client.h"
#include "core/base/time_source.h"
#include "devserver/server/dev_server.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_sdk.h"
#include "imsdk_client/nim_sdk_factory.h"
#include "im/session/nim_token_store.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>

namespace orvane {

bool signInDevImClient(DevImClient &target, DevServer &server, const QString &accid, const QString &token,
                       Clock &clock, TimerSource &timers, const std::function<void()> &beforeSignIn)
{
    DevImClient *client = &target;
    client->sdk = createNimSdkFor(server.imLinkUrl(), {}, clock, timers);
    bool synced = false;
    // Connected before the login starts, because the sync may already finish while the login below
    // is awaited.
    const QMetaObject::Connection connection =
        QObject::connect(&client->sdk->localConversationService(), &NimConversationService::syncFinished,
                         [&synced] { synced = true; });
    if (beforeSignIn)
        beforeSignIn();
    NimSessionDeps deps;
    deps.sdk = client->sdk.get();
    deps.tokens = createNimTokenCache(client->storage);
    deps.databaseKey = &client->databaseKey;
    deps.appKey = [] { return QString::fromLatin1(DevServer::kDevAppKey); };
    const QString root = client->folder.path();
    deps.dbRoot = [root](bool encrypted) { return nimDbRootUnder(root, encrypted); };
    deps.timers = &timers;
    client->session = createNimSession(std::move(deps));
    client->core = std::make_shared<IoCoreClient>(server.apiBase(), timers);
    // Turns an event loop until the login task ends, so signals arrive in the meantime.
    QCoro::waitFor(client->session->ensureLoggedIn(accid, token, client->core));
    QElapsedTimer limit;
    limit.start();
    // A finished login does not imply a finished sync. The minute counts from here, not from the
    // start of the login.
    while (!synced && limit.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
    if (!synced)
        return false;

    NimReadPortDeps port;
    port.sdk = client->sdk.get();
    port.clock = &clock;
    port.timers = &timers;
    port.purgeSchedule = &client->schedule;
    port.exitLog = &client->exitLog;
    client->port = createNimReadPort(port);
    ChatReadProviderOptions options;
    options.clock = &clock;
    options.timers = &timers;
    client->provider = std::make_unique<ChatReadProvider>(client->core, client->port, &client->sources, options);
    return true;
}

} // namespace orvane
