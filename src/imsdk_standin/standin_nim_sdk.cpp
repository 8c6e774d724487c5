#include "imsdk_standin/standin_nim_sdk.h"

#include "imsdk_standin/im_service_side.h"
#include "imsdk/nim_friend_service.h"
#include "imsdk/nim_notification_service.h"
#include "imsdk/nim_user_service.h"
#include "imsdk_standin/standin_cloud_conversation_service.h"
#include "imsdk_standin/standin_conversation_id_util.h"
#include "imsdk_standin/standin_delivery.h"
#include "imsdk_standin/standin_local_conversation_service.h"
#include "imsdk_standin/standin_local_db.h"
#include "imsdk_standin/standin_login_service.h"
#include "imsdk_standin/standin_message_creator.h"
#include "imsdk_standin/standin_message_service.h"
#include "imsdk_standin/standin_settings_service.h"
#include "imsdk_standin/standin_storage_service.h"
#include "imsdk_standin/standin_team_service.h"

namespace orvane {

StandInNimSdk::StandInNimSdk(std::shared_ptr<ImServiceSide> service, TimerSource &timers, StandInDevice device)
    : client_(std::make_unique<StandInClient>(std::move(service), timers, std::move(device))),
      delivery_(std::make_unique<StandInDelivery>(*client_)),
      login_(std::make_unique<StandInLoginService>(*client_)),
      conversationIds_(std::make_unique<StandInConversationIdUtil>(*client_)),
      creator_(std::make_unique<StandInMessageCreator>(*client_)),
      messages_(std::make_unique<StandInMessageService>(*client_)),
      cloud_(std::make_unique<StandInCloudConversationService>(*client_)),
      local_(std::make_unique<StandInLocalConversationService>(*client_)),
      teams_(std::make_unique<StandInTeamService>(*client_)),
      settings_(std::make_unique<StandInSettingsService>(*client_)),
      storage_(std::make_unique<StandInStorageService>(*client_)),
      notifications_(std::make_unique<NimNotificationService>()),
      friends_(std::make_unique<NimFriendService>()),
      users_(std::make_unique<NimUserService>())
{
    client_->setConnection(delivery_.get());
    StandInStreams &streams = client_->streams();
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

StandInNimSdk::~StandInNimSdk()
{
    client_->turns().endUnanswered();
    // Leave the service before the objects it pushes to go away.
    if (!client_->account().isEmpty())
        client_->endSession(true);
}

QCoro::Task<NimStatus> StandInNimSdk::initialize(NimInitOptions options)
{
    const StandInCall call = co_await client_->enter(NimOp::Initialize, StandInGate::None);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    if (options.appKey.trimmed().isEmpty())
        co_return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("appKey is empty"));
    // Initialising again keeps the first options, as the SDK lives once per process.
    if (!client_->initialized())
        client_->markInitialized(options);
    co_return call.finish(nimOk());
}

bool StandInNimSdk::isInitialized() const { return client_->initialized(); }

NimLoginService &StandInNimSdk::loginService() { return *login_; }
NimConversationIdUtil &StandInNimSdk::conversationIdUtil() { return *conversationIds_; }
NimMessageCreator &StandInNimSdk::messageCreator() { return *creator_; }
NimMessageService &StandInNimSdk::messageService() { return *messages_; }
NimConversationService &StandInNimSdk::conversationService() { return *cloud_; }
NimConversationService &StandInNimSdk::localConversationService() { return *local_; }
NimTeamService &StandInNimSdk::teamService() { return *teams_; }
NimSettingsService &StandInNimSdk::settingsService() { return *settings_; }
NimStorageService &StandInNimSdk::storageService() { return *storage_; }
NimNotificationService &StandInNimSdk::notificationService() { return *notifications_; }
NimFriendService &StandInNimSdk::friendService() { return *friends_; }
NimUserService &StandInNimSdk::userService() { return *users_; }

NimScript &StandInNimSdk::script() { return client_->script(); }

const NimInitOptions &StandInNimSdk::initOptions() const { return client_->options(); }

QString StandInNimSdk::clientId() const { return client_->clientId(); }

const StandInLocalDb &StandInNimSdk::localDatabase(const QString &account) { return client_->dbOf(account); }

} // namespace orvane
