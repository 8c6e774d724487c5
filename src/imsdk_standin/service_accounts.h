#pragma once

#include "imsdk/nim_friend_records.h"

#include <QString>
#include <map>
#include <optional>

namespace orvane {

// The accounts the IM service knows, with their IM tokens and profiles.
class ServiceAccounts
{
public:
    void add(const QString &accountId, const QString &token, std::optional<QString> name = std::nullopt);
    void setToken(const QString &accountId, const QString &token);
    void setProfile(const NimUser &profile);

    bool exists(const QString &accountId) const;
    std::optional<NimUser> profile(const QString &accountId) const;
    // 200 when the token is the account's, 102404 for an unknown account, 102302 otherwise.
    int checkCredentials(const QString &accountId, const QString &token) const;

private:
    struct Account
    {
        QString token;
        NimUser profile;
    };
    std::map<QString, Account> accounts_;
};

} // namespace orvane
