#pragma once

#include "imsdk/nim_codes.h"
#include "imsdk/nim_failure.h"
#include "imsdk/nim_init_options.h"
#include "imsdk/nim_login.h"
#include "imsdk_standin/nim_op.h"
#include "imsdk/nim_result.h"
#include "imsdk_standin/nim_script.h"
#include "imsdk_standin/standin_turns.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <map>
#include <memory>

namespace orvane {

class ImServiceSide;
class NimConversationService;
class NimFriendService;
class NimLoginService;
class NimMessageService;
class NimNotificationService;
class NimSettingsService;
class NimStorageService;
class NimTeamService;
class NimUserService;
class ServiceConnection;
class StandInLocalDb;
class TimerSource;
struct NimConversation;

// What a call needs before it may run.
enum class StandInGate { None, Initialized, SignedIn, Connected };

// The verdict on a call once its turn has come: refused with a code, or free to run.
struct StandInCall
{
    std::optional<int> code;
    QString desc;
    bool thrown = false;
    std::optional<int> successCode;

    bool proceed() const { return !code.has_value(); }

    template<typename T>
    NimResult<T> refuse() const
    {
        if (thrown)
            throw NimSdkException(*code, desc);
        return NimResult<T>::failure(*code, desc);
    }
    template<typename T>
    NimResult<T> finish(NimResult<T> result) const
    {
        if (successCode && result.ok())
            result.code = *successCode;
        return result;
    }
};

// Which device a stand-in client is; its login-client record says so.
struct StandInDevice
{
    NimLoginClientType type = NimLoginClientType::Pc;
    QString os = QStringLiteral("Windows 10");
};

// The services whose streams the stand-in emits on.
struct StandInStreams
{
    NimLoginService *login = nullptr;
    NimMessageService *messages = nullptr;
    NimConversationService *cloud = nullptr;
    NimConversationService *local = nullptr;
    NimTeamService *teams = nullptr;
    NimSettingsService *settings = nullptr;
    NimStorageService *storage = nullptr;
    NimNotificationService *notifications = nullptr;
    NimFriendService *friends = nullptr;
    NimUserService *users = nullptr;
};

// The state one stand-in client shares between its services: initialisation, the current
// session with the service side, the local databases by account, the script and the turns.
class StandInClient
{
public:
    StandInClient(std::shared_ptr<ImServiceSide> service, TimerSource &timers, StandInDevice device);
    ~StandInClient();

    ImServiceSide &service() { return *service_; }
    NimScript &script() { return script_; }
    StandInTurns &turns() { return turns_; }
    StandInStreams &streams() { return streams_; }
    const StandInDevice &device() const { return device_; }
    qint64 nowMs() const;

    // Waits for the call's turn (or its scripted delay), then checks what it needs and what
    // the script says. Every operation starts here, so no answer is given inside the call.
    QCoro::Task<StandInCall> enter(NimOp op, StandInGate gate);

    bool initialized() const { return initialized_; }
    const NimInitOptions &options() const { return options_; }
    void markInitialized(const NimInitOptions &options);

    const QString &account() const { return account_; }
    const QString &clientId() const { return clientId_; }
    bool connected() const { return connected_; }
    NimLoginStatus status() const { return status_; }
    // Changes with every sign-in and sign-out: work started for one session checks it.
    quint64 sessionSerial() const { return serial_; }
    // Whether this session's data sync has finished (its teams are in the local database).
    bool teamsSynced() const { return teamsSynced_; }
    void markTeamsSynced() { teamsSynced_ = true; }

    void setConnection(ServiceConnection *connection) { connection_ = connection; }
    ServiceConnection *connection() const { return connection_; }
    void beginSession(const QString &account, const QString &clientId, bool connected);
    // Ends the session; `closeOnService` false when the service already dropped it (a kick).
    void endSession(bool closeOnService);
    void setStatus(NimLoginStatus status);

    StandInLocalDb &db();
    StandInLocalDb &dbOf(const QString &account);

    // Tell the local conversation service's listeners about local changes.
    void publishLocal(const NimConversation &conversation, bool created);
    void publishLocalDeleted(const QStringList &conversationIds);

private:
    std::shared_ptr<ImServiceSide> service_;
    StandInTurns turns_;
    StandInDevice device_;
    NimScript script_;
    StandInStreams streams_;
    ServiceConnection *connection_ = nullptr;
    bool initialized_ = false;
    NimInitOptions options_;
    QString account_;
    QString clientId_;
    bool connected_ = false;
    NimLoginStatus status_ = NimLoginStatus::Logout;
    quint64 serial_ = 0;
    bool teamsSynced_ = false;
    std::map<QString, std::unique_ptr<StandInLocalDb>> dbs_;
};

} // namespace orvane
