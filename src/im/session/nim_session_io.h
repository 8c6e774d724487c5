#pragma once

#include "core/records/auth_records.h"
#include "im/session/nim_session.h"
#include "imsdk/nim_result.h"

#include <QMap>
#include <memory>

namespace orvane {

class IoNimSession final : public NimSession, public std::enable_shared_from_this<IoNimSession>
{
public:
    explicit IoNimSession(NimSessionDeps deps);
    ~IoNimSession() override;

    QCoro::Task<void> ensureLoggedIn(QString accid, QString sessionToken, std::shared_ptr<CoreClient> coreClient,
                                     std::optional<int> customClientType = std::nullopt,
                                     bool offlineMode = false) override;
    QCoro::Task<void> logout() override;
    QCoro::Task<void> logoutAndForgetToken(QString accid) override;

    std::optional<QString> signedInAccount() const override { return account_; }
    bool offlineMode() const override { return offline_; }
    bool initialised() const override { return initialised_; }

    NimSdk &sdk() override { return *deps_.sdk; }
    SdkNimConversationIdSource &conversationIds() override { return *conversationIds_; }

private:
    // Recheck: an SDK call answered after its step gave up on it; the session and the SDK
    // may no longer agree on who is signed in.
    enum class TurnKind { SignIn, SignOut, SignOutForget, Recheck };
    struct SignInRequest
    {
        QString accid;
        QString sessionToken;
        std::shared_ptr<CoreClient> coreClient;
        std::optional<int> customClientType;
        bool offline = false;
    };
    struct Turn;
    struct SdkCall;

    std::shared_ptr<Turn> schedule(std::shared_ptr<Turn> turn);
    static QCoro::Task<void> runTurn(std::shared_ptr<IoNimSession> self, std::shared_ptr<Turn> turn,
                                     std::shared_ptr<Turn> previous);
    static QCoro::Task<void> awaitTurn(std::shared_ptr<Turn> turn);

    QCoro::Task<void> signIn(SignInRequest request);
    QCoro::Task<void> signOut();
    QCoro::Task<void> recheck();
    QCoro::Task<void> forgetTokens(QString accid, std::optional<QString> signedOut);
    QCoro::Task<NimLoginCredential> offlineCredential(QString accid);
    QCoro::Task<NimLoginCredential> onlineCredential(SignInRequest request, bool refresh);
    QCoro::Task<void> initialiseSdk(QString appKey, std::optional<int> customClientType);
    QCoro::Task<void> sdkLogin(NimLoginCredential credential, bool offline);

    // One SDK call raced against its limit on the injected timers.
    QCoro::Task<NimStatus> boundedSdkCall(QCoro::Task<NimStatus> call, std::chrono::milliseconds limit, QString what);
    static QCoro::Task<NimStatus> watchSdkCall(std::shared_ptr<SdkCall> state, QCoro::Task<NimStatus> call);
    static void sdkAnsweredLate(const std::weak_ptr<IoNimSession> &session);
    TimerSource &timers() const;
    // The SDK for a step that runs on after an await: the SDK may have begun to close by
    // then (the program ends mid sign-in), and this fails with NimSdkException(kCancelled)
    // rather than reach it.
    NimSdk &liveSdk() const;
    bool sdkGone() const { return sdkLife_.expired(); }

    NimSessionDeps deps_;
    std::weak_ptr<const void> sdkLife_;
    std::unique_ptr<SdkNimConversationIdSource> conversationIds_;
    std::shared_ptr<Turn> last_; // the latest call taken, until it is done
    bool initialised_ = false;
    bool offline_ = false;
    std::optional<QString> account_;
    // The IM account the server named for each product account, so that a deliberate
    // sign-out forgets the right cached token (also after a sign-in that did not finish).
    QMap<QString, QString> imAccountOf_;
};

} // namespace orvane
