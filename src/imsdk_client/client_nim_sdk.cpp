/*
 * Assembles one client: a ClientCore, the services that work on it, and the reconnect logic that
 * watches its link. The constructor registers the delivery object and the services with the core,
 * which is how the core reaches them; callers reach them through the accessors. All session state,
 * such as the account, the database and the init options, stays in the core, and the methods here
 * forward to it. Construction and teardown depend on order, because the parts refer to each other
 * by reference or raw pointer.
 */
#include "imsdk_client/client_nim_sdk.h"

#include "imsdk/nim_friend_service.h"
#include "imsdk/nim_notification_service.h"
#include "imsdk/nim_user_service.h"
#include "imsdk_client/client_cloud_conversation_service.h"
#include "imsdk_client/client_conversation_id_util.h"
#include "imsdk_client/client_delivery.h"
#include "imsdk_client/client_local_conversation_service.h"
#include "imsdk_client/client_local_db.h"
#include "imsdk_client/client_login_service.h"
#include "imsdk_client/client_message_creator.h"
#include "imsdk_client/client_message_service.h"
#include "imsdk_client/client_reconnect.h"
#include "imsdk_client/client_settings_service.h"
#include "imsdk_client/client_storage_service.h"
#include "imsdk_client/client_team_service.h"

namespace orvane {

// Members are initialised in the order the header declares them, not in the order written here.
// client_ has to stay declared first, as the initialisers after it dereference it; the reverse
// order of destruction then also keeps the core alive until the services are gone.
ClientNimSdk::ClientNimSdk(std::unique_ptr<ServiceLink> link, const Clock &clock, TimerSource &timers,
                           ClientDevice device)
    : client_(std::make_unique<ClientCore>(std::move(link), clock, timers, std::move(device))),
      delivery_(std::make_unique<ClientDelivery>(*client_)),
      login_(std::make_unique<ClientLoginService>(*client_)),
      conversationIds_(std::make_unique<ClientConversationIdUtil>(*client_)),
      creator_(std::make_unique<ClientMessageCreator>(*client_)),
      messages_(std::make_unique<ClientMessageService>(*client_)),
      cloud_(std::make_unique<ClientCloudConversationService>(*client_)),
      local_(std::make_unique<ClientLocalConversationService>(*client_)),
      teams_(std::make_unique<ClientTeamService>(*client_)),
      settings_(std::make_unique<ClientSettingsService>(*client_)),
      storage_(std::make_unique<ClientStorageService>(*client_)),
      notifications_(std::make_unique<NimNotificationService>()),
      friends_(std::make_unique<NimFriendService>()),
      users_(std::make_unique<NimUserService>()),
      reconnect_(std::make_unique<ClientReconnect>(*client_, timers))
{
    // The core gets plain pointers here and below, while ownership stays with the unique_ptr
    // members. They are set in the body, when all the services exist.
    client_->setConnection(delivery_.get());
    ClientStreams &streams = client_->streams();
    streams.login = login_.get();
    streams.messages = messages_.get();
    streams.cloud = cloud_.get();
    streams.local = local_.get();
    streams.teams = teams_.get();
    streams.settings = settings_.get();
    streams.storage = storage_.get();
    streams.notifications = notifications_.get();
    streams.friends = friends_.get();
    streams.users = users_.get();
}

ClientNimSdk::~ClientNimSdk()
{
    endLifetime();
    client_->turns().endUnanswered();
    // Destroying it closes its pending waits and drops its connection to the link's lost signal,
    // so a link lost while the session ends below cannot start another reconnect.
    reconnect_.reset();
    // Leave the service before the objects it pushes to go away.
    if (!client_->account().isEmpty())
        client_->endSession(true);
    // delivery_ is declared after client_ and so is destroyed before it; without this the core
    // would be left holding a dangling pointer.
    client_->setConnection(nullptr);
}

QCoro::Task<NimStatus> ClientNimSdk::initialize(NimInitOptions options)
{
    // No gate, as this call has to work before anyone is signed in.
    const ClientCall call = co_await client_->enter(NimOp::Initialize, ClientGate::None);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    // Trimming serves the test only: a key of blanks is refused, but an accepted key is stored as
    // given. The test also applies to a repeated call, so an empty key fails even when the client
    // is already initialised.
    if (options.appKey.trimmed().isEmpty())
        co_return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("appKey is empty"));
    // Initialising again keeps the first options, as the SDK lives once per process.
    if (!client_->initialized())
        client_->markInitialized(options);
    co_return call.finish(nimOk());
}

bool ClientNimSdk::isInitialized() const { return client_->initialized(); }

NimLoginService &ClientNimSdk::loginService() { return *login_; }
NimConversationIdUtil &ClientNimSdk::conversationIdUtil() { return *conversationIds_; }
NimMessageCreator &ClientNimSdk::messageCreator() { return *creator_; }
NimMessageService &ClientNimSdk::messageService() { return *messages_; }
// The cloud and local services share one interface, so callers choose between them by accessor and
// not by type. The references stay valid only as long as this object lives.
NimConversationService &ClientNimSdk::conversationService() { return *cloud_; }
NimConversationService &ClientNimSdk::localConversationService() { return *local_; }
NimTeamService &ClientNimSdk::teamService() { return *teams_; }
NimSettingsService &ClientNimSdk::settingsService() { return *settings_; }
NimStorageService &ClientNimSdk::storageService() { return *storage_; }
NimNotificationService &ClientNimSdk::notificationService() { return *notifications_; }
NimFriendService &ClientNimSdk::friendService() { return *friends_; }
NimUserService &ClientNimSdk::userService() { return *users_; }

// An empty result means either that nobody is signed in or that the team has no mark; a recorded
// mark of 0 is returned as a value.
std::optional<qint64> ClientNimSdk::appliedWipeMark(const QString &teamId)
{
    if (client_->account().isEmpty())
        return std::nullopt;
    const std::map<QString, qint64> &marks = client_->db().wipeMarks();
    const auto found = marks.find(teamId);
    // The explicit optional is needed because nullopt and a plain qint64 have no common type for
    // the conditional.
    return found == marks.end() ? std::nullopt : std::optional<qint64>(found->second);
}

void ClientNimSdk::recordWipeMark(const QString &teamId, qint64 mark)
{
    // Marks live in the signed-in account's database, so without an account the mark is dropped
    // silently.
    if (!client_->account().isEmpty())
        client_->db().recordWipeMark(teamId, mark);
}

NimScript &ClientNimSdk::script() { return client_->script(); }

ServiceLink &ClientNimSdk::serviceLink() { return client_->link(); }

const NimInitOptions &ClientNimSdk::initOptions() const { return client_->options(); }

QString ClientNimSdk::clientId() const { return client_->clientId(); }

// Uses the account passed in, which need not be the signed-in one.
const ClientLocalDb &ClientNimSdk::localDatabase(const QString &account) { return client_->dbOf(account); }

} // namespace orvane
