/*
 * Keeps accounts by id and judges a sign-in by comparing the given token with the stored one.
 * add() creates an entry or replaces it whole, while the setters change existing entries and
 * ignore unknown ids.
 */
#include "imsdk_standin/service_accounts.h"

#include "imsdk/nim_codes.h"

namespace orvane {

// Adding a known id again also resets its profile: only the id and name are filled in.
void ServiceAccounts::add(const QString &accountId, const QString &token, std::optional<QString> name)
{
    Account account;
    account.token = token;
    account.profile.accountId = accountId;
    account.profile.name = std::move(name);
    accounts_[accountId] = std::move(account);
}

void ServiceAccounts::setToken(const QString &accountId, const QString &token)
{
    auto it = accounts_.find(accountId);
    if (it != accounts_.end())
        it->second.token = token;
}

// Looks the entry up by the profile's own accountId, so the key and the stored id stay equal. The
// token is untouched.
void ServiceAccounts::setProfile(const NimUser &profile)
{
    auto it = accounts_.find(profile.accountId);
    if (it != accounts_.end())
        it->second.profile = profile;
}

bool ServiceAccounts::exists(const QString &accountId) const { return accounts_.count(accountId) > 0; }

std::optional<NimUser> ServiceAccounts::profile(const QString &accountId) const
{
    auto it = accounts_.find(accountId);
    if (it == accounts_.end())
        return std::nullopt;
    return it->second.profile;
}

int ServiceAccounts::checkCredentials(const QString &accountId, const QString &token) const
{
    auto it = accounts_.find(accountId);
    if (it == accounts_.end())
        return nimcode::kAccountNotFound;
    // An account without a token can never sign in: an empty token is never a match.
    if (it->second.token.isEmpty() || it->second.token != token)
        return nimcode::kInvalidToken;
    return nimcode::kOk;
}

} // namespace orvane
