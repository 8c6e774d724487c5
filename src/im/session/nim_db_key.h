#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class SecureStorage;

// The key of the IM SDK's local database is 16 random bytes as 32 lower-case hex digits.
inline constexpr int kNimDatabaseKeyLength = 32;

// "<prefix>.nim.db_key", where the per-install key is kept.
QString nimDatabaseKeyStorageKey();

// 16 bytes from the system's cryptographically secure source, as lower-case hex.
QString newNimDatabaseKey();

// The per-install key of the IM SDK's local database: read from the secure storage, made
// and stored on first need, then held for the rest of the process. Callers that ask while
// the first load runs share it, so two first calls never make two keys.
class NimDatabaseKey
{
public:
    explicit NimDatabaseKey(std::shared_ptr<SecureStorage> storage);
    ~NimDatabaseKey();

    // Fails when the storage cannot be read or written; the next call tries again.
    QCoro::Task<QString> key();
    // The key, or none (logged) when it cannot be had.
    QCoro::Task<std::optional<QString>> keyOrNull();

private:
    struct State;
    static QCoro::Task<void> load(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

// The process-wide key over the program's secure storage, created on first use.
NimDatabaseKey &nimDatabaseKeys();
QCoro::Task<QString> nimDatabaseEncryptKey();
QCoro::Task<std::optional<QString>> nimDatabaseEncryptKeyOrNull();

// "<base>/nim/db-encrypted" or "<base>/nim/db-plaintext", created when missing.
QString nimDbRootUnder(const QString &base, bool encrypted);
// The same under the user's application-data folder.
QString nimDbRoot(bool encrypted);

} // namespace orvane
