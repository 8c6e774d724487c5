#pragma once

#include "imsdk/nim_friend_records.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

namespace orvane {

class ServiceStore;

// The accounts the IM service knows, with their IM tokens and profiles. Only a token's hash
// is kept, so the store holds no token in the clear.
class ServiceAccounts
{
public:
    // Loads the store's accounts; null keeps them in memory only.
    explicit ServiceAccounts(ServiceStore *store = nullptr);

    void add(const QString &accountId, const QString &token, std::optional<QString> name = std::nullopt);
    void setToken(const QString &accountId, const QString &token);
    void setProfile(const NimUser &profile);
    // A system account speaks for the service (official notices, administration): it may send
    // what only a team's owner may send otherwise.
    void setSystem(const QString &accountId, bool system);
    bool isSystem(const QString &accountId) const;

    bool exists(const QString &accountId) const;
    std::optional<NimUser> profile(const QString &accountId) const;
    // 200 when the token is the account's, 102404 for an unknown account, 102302 otherwise.
    int checkCredentials(const QString &accountId, const QString &token) const;

private:
    struct Account
    {
        QByteArray tokenHash; // empty: no token, never signs in
        NimUser profile;
        bool system = false;
    };
    void save(const QString &accountId, const Account &account);

    ServiceStore *store_;
    std::map<QString, Account> accounts_;
};

} // namespace orvane
