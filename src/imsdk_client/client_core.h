#pragma once

#include "imsdk/nim_codes.h"
#include "imsdk/nim_failure.h"
#include "imsdk/nim_init_options.h"
#include "imsdk/nim_login.h"
#include "imsdk_wire/nim_op.h"
#include "imsdk_wire/wire_codec.h"
#include "imsdk_wire/wire_frame.h"
#include "imsdk/nim_result.h"
#include "imsdk_client/nim_script.h"
#include "imsdk_client/client_local_store.h"
#include "imsdk_client/client_turns.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <exception>
#include <map>
#include <memory>

namespace orvane {

class Clock;
class ServiceLink;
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
class ClientLocalDb;
class TimerSource;
struct NimConversation;

// What a call needs before it may run.
enum class ClientGate { None, Initialized, SignedIn, Connected };

// The verdict on a call once its turn has come: refused with a code, or free to run.
struct ClientCall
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

// Which device the client is; its login-client record says so.
struct ClientDevice
{
    NimLoginClientType type = NimLoginClientType::Pc;
    QString os = QStringLiteral("Windows 10");
};

// The services whose streams the client emits on.
struct ClientStreams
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

// The state one client shares between its services: initialisation, the current session
// with the service, the link that carries its requests, the local databases by account, the
// script and the turns.
class ClientCore
{
public:
    ClientCore(std::unique_ptr<ServiceLink> link, const Clock &clock, TimerSource &timers, ClientDevice device);
    ~ClientCore();

    ServiceLink &link() { return *link_; }
    // One request to the service (see PROTOCOL.md). A client that closes under it ends the
    // call with NimSdkException(kCancelled), as the turns do.
    QCoro::Task<WireAnswer> request(QString method, Json params = Json::object());
    // A request whose answer nobody waits for (a sign-out on the way out).
    void requestDetached(QString method, Json params = Json::object());
    NimScript &script() { return script_; }
    ClientTurns &turns() { return turns_; }
    ClientStreams &streams() { return streams_; }
    const ClientDevice &device() const { return device_; }
    qint64 nowMs() const;

    // Waits for the call's turn (or its scripted delay), then checks what it needs and what
    // the script says. Every operation starts here, so no answer is given inside the call.
    QCoro::Task<ClientCall> enter(NimOp op, ClientGate gate);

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

    // Where the service's pushes for this client go.
    void setConnection(ServiceConnection *connection);
    void beginSession(const QString &account, const QString &clientId, bool connected);
    // Ends the session; `closeOnService` false when the service already dropped it (a kick).
    void endSession(bool closeOnService);
    void setStatus(NimLoginStatus status);
    // The link to the service dropped: the session goes on from local data, signing in.
    void markLinkLost();
    // The token of the signed-in session, for signing in again after a lost link.
    const QString &token() const { return token_; }
    void setToken(const QString &token) { token_ = token; }
    // The record this client signs in with.
    NimLoginClient loginRecord() const;
    // Signs the session in again on the service (the link was lost): answers the service's
    // code; on success the session goes on with a new client id and syncs.
    QCoro::Task<int> reopenSession();

    ClientLocalDb &db();
    ClientLocalDb &dbOf(const QString &account);

    // Tell the local conversation service's listeners about local changes.
    void publishLocal(const NimConversation &conversation, bool created);
    void publishLocalDeleted(const QStringList &conversationIds);

private:
    std::unique_ptr<ServiceLink> link_;
    const Clock &clock_;
    ClientTurns turns_;
    ClientDevice device_;
    NimScript script_;
    ClientStreams streams_;
    bool initialized_ = false;
    NimInitOptions options_;
    QString account_;
    QString clientId_;
    QString token_;
    bool connected_ = false;
    NimLoginStatus status_ = NimLoginStatus::Logout;
    quint64 serial_ = 0;
    bool teamsSynced_ = false;
    ClientLocalStore store_;
};

} // namespace orvane
