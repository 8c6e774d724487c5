#pragma once

#include "imsdk/nim_init_options.h"
#include "imsdk/nim_result.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class NimConversationIdUtil;
class NimConversationService;
class NimFriendService;
class NimLoginService;
class NimMessageCreator;
class NimMessageService;
class NimNotificationService;
class NimSettingsService;
class NimStorageService;
class NimTeamService;
class NimUserService;

// The IM service's client SDK: one instance per process, initialised once. Its services
// exist from construction, so listeners can connect to their streams before initialise.
// Results and events arrive on the UI thread, never inside the call that caused them.
// Before initialise every call fails with NimSdkException (190001, "NIM SDK not
// initialized"); while signed out, calls that need an account answer 190002 "no logined".
class NimSdk
{
public:
    virtual ~NimSdk();

    virtual QCoro::Task<NimStatus> initialize(NimInitOptions options) = 0;
    virtual bool isInitialized() const = 0;

    virtual NimLoginService &loginService() = 0;
    virtual NimConversationIdUtil &conversationIdUtil() = 0;
    virtual NimMessageCreator &messageCreator() = 0;
    virtual NimMessageService &messageService() = 0;
    virtual NimConversationService &conversationService() = 0;      // the cloud's
    virtual NimConversationService &localConversationService() = 0; // the local database's
    virtual NimTeamService &teamService() = 0;
    virtual NimSettingsService &settingsService() = 0;
    virtual NimStorageService &storageService() = 0;
    virtual NimNotificationService &notificationService() = 0;
    virtual NimFriendService &friendService() = 0;
    virtual NimUserService &userService() = 0;

    // The memory-wipe mark of the team that this device applied last for the signed-in
    // account; none while signed out or before it applied one. Sync tells the service these
    // marks, and the service sends again every wipe newer than them, so a device that went
    // before it recorded a mark gets that wipe at its next sync.
    virtual std::optional<qint64> appliedWipeMark(const QString &teamId) = 0;
    // Records that this device applied the team's wipe up to the mark (the later mark stays).
    virtual void recordWipeMark(const QString &teamId, qint64 mark) = 0;

    // For work that may outlive this SDK (what runs on after an await): the token expires
    // as the SDK starts to close, before its services go and the calls still waiting on
    // them end, so such work stops instead of calling in again.
    std::weak_ptr<const void> lifetime() const { return life_; }

protected:
    // The implementation's destructor calls this first.
    void endLifetime() { life_.reset(); }

private:
    std::shared_ptr<const void> life_ = std::make_shared<const int>(0);
};

} // namespace orvane
