/*
 * Keeps the accounts in a map by id and, with a store, writes an account's whole record on each
 * change. A token is hashed on its way in, and a sign-in hashes the offered token the same way and
 * compares the hashes. The changing methods other than add leave an unknown account alone and
 * report nothing.
 */
#include "imsdk_service/service_accounts.h"

#include "imsdk/nim_codes.h"
#include "imsdk_service/service_store.h"
#include "imsdk_wire/wire_codec.h"

#include <QCryptographicHash>

namespace orvane {

namespace {
// An empty token gives an empty hash, not the SHA-256 of no bytes, which would be 32 bytes long.
// That keeps "no token" apart from every real one.
QByteArray serviceAccountsTokenHash(const QString &token)
{
    return token.isEmpty() ? QByteArray() : QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}
} // namespace

ServiceAccounts::ServiceAccounts(ServiceStore *store) : store_(store)
{
    if (!store_)
        return;
    for (const ServiceStore::Record &record : store_->load(StoreKind::Account)) {
        Account account;
        QString hash;
        // The profile repeats the account id, and both must agree: the map is keyed by the
        // record's id, while setProfile finds an account by the profile's.
        if (!wireMember(record.body, "tokenSha256", hash) || !wireMember(record.body, "profile", account.profile)
            || !wireMember(record.body, "system", account.system) || account.profile.accountId != record.id)
            store_->refuse(StoreKind::Account, record.id);
        // The hash is stored as hex, 64 digits for 32 bytes; an empty string reads back as an
        // empty hash, so an account without a token stays one after a reload.
        account.tokenHash = QByteArray::fromHex(hash.toLatin1());
        accounts_[record.id] = std::move(account);
    }
}

void ServiceAccounts::save(const QString &accountId, const Account &account)
{
    if (!store_)
        return;
    Json body = Json::object();
    body["tokenSha256"] = account.tokenHash.toHex().toStdString();
    body["profile"] = toWire(account.profile);
    body["system"] = account.system;
    store_->put(StoreKind::Account, accountId, body);
}

// An id already known is replaced whole: its old profile goes and its system mark falls back to
// false.
void ServiceAccounts::add(const QString &accountId, const QString &token, std::optional<QString> name)
{
    Account account;
    account.tokenHash = serviceAccountsTokenHash(token);
    account.profile.accountId = accountId;
    account.profile.name = std::move(name);
    // Save before the move below, which leaves the local account without its contents.
    save(accountId, account);
    accounts_[accountId] = std::move(account);
}

void ServiceAccounts::setToken(const QString &accountId, const QString &token)
{
    auto it = accounts_.find(accountId);
    if (it == accounts_.end())
        return;
    it->second.tokenHash = serviceAccountsTokenHash(token);
    save(accountId, it->second);
}

void ServiceAccounts::setProfile(const NimUser &profile)
{
    auto it = accounts_.find(profile.accountId);
    if (it == accounts_.end())
        return;
    // The profile is replaced whole, not merged, so the caller passes the fields to be kept as
    // well.
    it->second.profile = profile;
    save(profile.accountId, it->second);
}

void ServiceAccounts::setSystem(const QString &accountId, bool system)
{
    auto it = accounts_.find(accountId);
    if (it == accounts_.end())
        return;
    it->second.system = system;
    save(accountId, it->second);
}

bool ServiceAccounts::isSystem(const QString &accountId) const
{
    auto it = accounts_.find(accountId);
    return it != accounts_.end() && it->second.system;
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
    if (it->second.tokenHash.isEmpty() || it->second.tokenHash != serviceAccountsTokenHash(token))
        return nimcode::kInvalidToken;
    return nimcode::kOk;
}

} // namespace orvane
