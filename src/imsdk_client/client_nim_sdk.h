#pragma once

#include "imsdk/nim_sdk.h"
#include "imsdk_client/client_core.h"

#include <memory>

namespace orvane {

class Clock;
class ClientReconnect;
class ServiceLink;
class ClientCloudConversationService;
class ClientConversationIdUtil;
class ClientDelivery;
class ClientLocalConversationService;
class ClientLocalDb;
class ClientLoginService;
class ClientMessageCreator;
class ClientMessageService;
class ClientSettingsService;
class ClientStorageService;
class ClientTeamService;
class TimerSource;

// The IM client: the whole SDK surface over one link to an IM service, with a local
// database of its own per account. Tests make one per simulated device and script its
// answers through script().
class ClientNimSdk : public NimSdk
{
public:
    ClientNimSdk(std::unique_ptr<ServiceLink> link, const Clock &clock, TimerSource &timers, ClientDevice device = {});
    ~ClientNimSdk() override;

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
    std::optional<qint64> appliedWipeMark(const QString &teamId) override;
    void recordWipeMark(const QString &teamId, qint64 mark) override;

    NimScript &script();
    // The link this client's requests travel over.
    ServiceLink &serviceLink();
    // The options of the first successful initialise.
    const NimInitOptions &initOptions() const;
    // This client's id on the service while signed in.
    QString clientId() const;
    // The local database this client keeps for an account (tests look inside).
    const ClientLocalDb &localDatabase(const QString &account);

private:
    std::unique_ptr<ClientCore> client_;
    std::unique_ptr<ClientDelivery> delivery_;
    std::unique_ptr<ClientLoginService> login_;
    std::unique_ptr<ClientConversationIdUtil> conversationIds_;
    std::unique_ptr<ClientMessageCreator> creator_;
    std::unique_ptr<ClientMessageService> messages_;
    std::unique_ptr<ClientCloudConversationService> cloud_;
    std::unique_ptr<ClientLocalConversationService> local_;
    std::unique_ptr<ClientTeamService> teams_;
    std::unique_ptr<ClientSettingsService> settings_;
    std::unique_ptr<ClientStorageService> storage_;
    std::unique_ptr<NimNotificationService> notifications_;
    std::unique_ptr<NimFriendService> friends_;
    std::unique_ptr<NimUserService> users_;
    std::unique_ptr<ClientReconnect> reconnect_;
};

} // namespace orvane
