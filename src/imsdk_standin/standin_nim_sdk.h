#pragma once

#include "imsdk/nim_sdk.h"
#include "imsdk_standin/standin_client.h"

#include <memory>

namespace orvane {

class ImServiceSide;
class StandInCloudConversationService;
class StandInConversationIdUtil;
class StandInDelivery;
class StandInLocalConversationService;
class StandInLocalDb;
class StandInLoginService;
class StandInMessageCreator;
class StandInMessageService;
class StandInSettingsService;
class StandInStorageService;
class StandInTeamService;
class TimerSource;

// A client of the in-process IM service: the whole SDK surface over one ImServiceSide, with
// a local database of its own per account. Tests make one per simulated device and script
// its answers through script().
class StandInNimSdk : public NimSdk
{
public:
    StandInNimSdk(std::shared_ptr<ImServiceSide> service, TimerSource &timers, StandInDevice device = {});
    ~StandInNimSdk() override;

    QCoro::Task<NimStatus> initialize(NimInitOptions options) override;
    bool isInitialized() const override;

    NimLoginService &loginService() override;
    NimConversationIdUtil &conversationIdUtil() override;
    NimMessageCreator &messageCreator() override;
    NimMessageService &messageService() override;
    NimConversationService &conversationService() override;
    NimConversationService &localConversationService() override;
    NimTeamService &teamService() override;
    NimSettingsService &settingsService() override;
    NimStorageService &storageService() override;
    NimNotificationService &notificationService() override;
    NimFriendService &friendService() override;
    NimUserService &userService() override;

    NimScript &script();
    // The options of the first successful initialise (the stand-in's databases always live
    // in memory, whatever they ask for).
    const NimInitOptions &initOptions() const;
    // This client's id on the service while signed in.
    QString clientId() const;
    // The local database this client keeps for an account (tests look inside).
    const StandInLocalDb &localDatabase(const QString &account);

private:
    std::unique_ptr<StandInClient> client_;
    std::unique_ptr<StandInDelivery> delivery_;
    std::unique_ptr<StandInLoginService> login_;
    std::unique_ptr<StandInConversationIdUtil> conversationIds_;
    std::unique_ptr<StandInMessageCreator> creator_;
    std::unique_ptr<StandInMessageService> messages_;
    std::unique_ptr<StandInCloudConversationService> cloud_;
    std::unique_ptr<StandInLocalConversationService> local_;
    std::unique_ptr<StandInTeamService> teams_;
    std::unique_ptr<StandInSettingsService> settings_;
    std::unique_ptr<StandInStorageService> storage_;
    std::unique_ptr<NimNotificationService> notifications_;
    std::unique_ptr<NimFriendService> friends_;
    std::unique_ptr<NimUserService> users_;
};

} // namespace orvane
