#pragma once

#include "imsdk/nim_login.h"
#include "imsdk/nim_result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace orvane {

class ImServiceSide;
class ServiceConnection;

struct ServiceSession
{
    QString accountId;
    NimLoginClient client;
    ServiceConnection *connection = nullptr;
    QStringList uploadTokens; // oldest first
};

// The clients that are signed in to the service, per account, in sign-in order.
class ServiceSessions
{
public:
    explicit ServiceSessions(ImServiceSide &side);

    // Checks that the service is reachable, the app key and the credentials; on success the
    // client is online and the answer is its login-client record with its new id.
    NimResult<NimLoginClient> open(const QString &appKey, const QString &accountId, const QString &token,
                                   NimLoginClient client, ServiceConnection *connection);
    void close(const QString &clientId);

    const ServiceSession *find(const QString &clientId) const;
    QList<NimLoginClient> clients(const QString &accountId) const;
    QList<ServiceConnection *> connections(const QString &accountId, const QString &exceptClientId = {}) const;
    QStringList onlineAccounts() const;

    // A new unguessable token for uploads over HTTP, valid while the client stays signed in
    // (a client keeps its newest kMaxUploadTokens); empty when the client is not online.
    QString issueUploadToken(const QString &clientId);
    // The account of the signed-in client that holds the token; none for any other text.
    std::optional<QString> accountOfUploadToken(const QString &token) const;
    static constexpr int kMaxUploadTokens = 32;

    // Signs the client out and tells it why; false when it was not online.
    bool kick(const QString &clientId, const NimKickedOfflineDetail &detail);
    // Signs every client of the account out (a server kick, a ban); answers how many.
    int kickAccount(const QString &accountId, std::optional<NimKickedOfflineReason> reason,
                    std::optional<QString> reasonDesc);

private:
    ImServiceSide &side_;
    std::vector<ServiceSession> sessions_;
    std::map<QString, QString> uploadTokens_; // token -> client id
    quint64 nextClient_ = 1;
};

} // namespace orvane
