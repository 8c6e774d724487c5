#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class NimDatabaseKey;
class NimSdk;
class NimTokenCache;
class SdkNimConversationIdSource;
class TimerSource;

// The one IM session of the process, over the one SDK: initialises the SDK on first use,
// signs an account in with the IM token the product server issues (or the cached one
// offline), heals an invalid token once, and signs out.
//
// Calls are taken one at a time in the order they came. A sign-in for the account and mode
// of the sign-in still waiting or running joins it and shares its outcome; any other call
// waits for the ones before it. Every SDK call is bounded (see the limits below), so an SDK
// that never answers holds the later calls up no longer than that: a sign-out always ends.
class NimSession
{
public:
    virtual ~NimSession();

    // Signs `accid` in (offline from the cached token when offlineMode is true). Returns at
    // once when that account is already signed in the same way. Fails with the failure of
    // the step that failed, user texts included.
    virtual QCoro::Task<void> ensureLoggedIn(QString accid, QString sessionToken, std::shared_ptr<CoreClient> coreClient,
                                             std::optional<int> customClientType = std::nullopt,
                                             bool offlineMode = false) = 0;
    // Signs out of the SDK; the SDK stays initialised and the token cache keeps its tokens
    // (offline sign-in after a kick needs them). Never fails.
    virtual QCoro::Task<void> logout() = 0;
    // A sign-out the user asked for: signs out as logout() does, then forgets the cached IM
    // tokens of the account (under the product account id and the IM account the server
    // named for it) and of the IM account it signs out, also when that sign-in was offline.
    // Never fails; a failed removal is logged.
    virtual QCoro::Task<void> logoutAndForgetToken(QString accid) = 0;

    // The IM account signed in now, none while signed out.
    virtual std::optional<QString> signedInAccount() const = 0;
    // The current sign-in was made from cached data.
    virtual bool offlineMode() const = 0;
    virtual bool initialised() const = 0;

    virtual NimSdk &sdk() = 0;
    // The official conversation ids of the signed-in account.
    virtual SdkNimConversationIdSource &conversationIds() = 0;
};

// How long one SDK call of a sign-in (initialise, login) may take, and one of a sign-out.
// A call past its limit fails its step with TimeoutException and goes on by itself.
inline constexpr std::chrono::milliseconds kNimSignInCallLimit{45'000};
inline constexpr std::chrono::milliseconds kNimSignOutCallLimit{15'000};

// What the session is built from; tests pass their own storage, key, folder and app key.
struct NimSessionDeps
{
    NimSdk *sdk = nullptr;
    std::shared_ptr<NimTokenCache> tokens;
    // Null for the process-wide key over the program's secure storage.
    NimDatabaseKey *databaseKey = nullptr;
    // The IM application key of the service configuration, read at every sign-in.
    std::function<QString()> appKey;
    // The SDK's root folder for an encrypted database or none.
    std::function<QString(bool encrypted)> dbRoot;
    // The timers of the SDK calls' limits; null for the system's.
    TimerSource *timers = nullptr;
};

// The program's session over the SDK: tokens in the program's secure storage, the
// process-wide database key, the brand's app key, the folder under the application data.
std::shared_ptr<NimSession> createNimSession(NimSdk &sdk);
std::shared_ptr<NimSession> createNimSession(NimSessionDeps deps);

} // namespace orvane
