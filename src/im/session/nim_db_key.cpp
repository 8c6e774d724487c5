/*
 * Supplies the key that encrypts the IM SDK's local database and the folder that database goes in.
 * key() answers from memory once a load has succeeded; before that it starts load(), or joins the
 * one in flight, and waits for the shared outcome. Both hold the shared State rather than the
 * object, so a load keeps what it needs until it ends. keyOrNull() turns a failure into none.
 */
#include "im/session/nim_db_key.h"

#include "core/async/one_shot.h"
#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"

#include <QByteArray>
#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <array>

namespace orvane {

struct NimDatabaseKey::State
{
    std::shared_ptr<SecureStorage> storage;
    QString key;
    std::optional<OneShot> pending; // the load in flight, shared by every caller
};

QString nimDatabaseKeyStorageKey() { return storeKey(QStringLiteral("nim.db_key")); }

QString newNimDatabaseKey()
{
    // Four 32-bit words are 16 bytes, and two hex digits a byte give the 32 characters of
    // kNimDatabaseKeyLength.
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), sizeof(words));
    return QString::fromLatin1(bytes.toHex());
}

NimDatabaseKey::NimDatabaseKey(std::shared_ptr<SecureStorage> storage) : state_(std::make_shared<State>())
{
    state_->storage = std::move(storage);
}

NimDatabaseKey::~NimDatabaseKey() = default;

QCoro::Task<void> NimDatabaseKey::load(std::shared_ptr<State> state)
{
    // A copy, because the member is reset before the outcome is settled.
    OneShot pending = *state->pending;
    try {
        const std::optional<QString> stored = co_await state->storage->read(nimDatabaseKeyStorageKey());
        if (stored && stored->size() == kNimDatabaseKeyLength) {
            state->key = *stored;
        } else {
            if (stored)
                debugLog(QStringLiteral("云信数据库密钥长度不对（%1），已换新密钥").arg(stored->size()));
            const QString fresh = newNimDatabaseKey();
            co_await state->storage->write(nimDatabaseKeyStorageKey(), fresh);
            // Set only after the write succeeded: with a key that was never stored, the next run
            // could not open the database.
            state->key = fresh;
        }
    } catch (...) {
        // Cleared before settling, since waiters resume inside settle(): one that calls key()
        // again must start a new load, not join this failed one.
        state->pending.reset();
        pending.settle(std::current_exception());
        co_return;
    }
    state->pending.reset();
    pending.settle();
}

QCoro::Task<QString> NimDatabaseKey::key()
{
    // Copies, never the member itself: QCoro's co_return moves from the expression it gets.
    std::shared_ptr<State> state = state_;
    if (state->key.size() == kNimDatabaseKeyLength) {
        QString held = state->key;
        co_return held;
    }
    // The load may finish before it returns (a storage that answers at once), so the
    // pending outcome is held here first.
    std::optional<OneShot> pending = state->pending;
    if (!pending) {
        pending.emplace(OneShot::Resume::Inline); // the callers go on as the load's continuation
        // Must be in place before load() runs, which reads it in its first statement.
        state->pending = pending;
        load(state);
    }
    co_await *pending;
    QString loaded = state->key;
    co_return loaded;
}

QCoro::Task<std::optional<QString>> NimDatabaseKey::keyOrNull()
{
    try {
        // Awaited here rather than handing on key()'s task, so that a failure is thrown inside
        // this try.
        co_return co_await key();
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("云信数据库密钥不可用，本次本地库只放内存: ") + failureText(failure));
    } catch (...) {
        debugLog(QStringLiteral("云信数据库密钥不可用，本次本地库只放内存"));
    }
    co_return std::nullopt;
}

NimDatabaseKey &nimDatabaseKeys()
{
    static NimDatabaseKey *keys = new NimDatabaseKey(defaultSecureStorage()); // lives for the process
    return *keys;
}

QCoro::Task<QString> nimDatabaseEncryptKey() { return nimDatabaseKeys().key(); }

QCoro::Task<std::optional<QString>> nimDatabaseEncryptKeyOrNull() { return nimDatabaseKeys().keyOrNull(); }

QString nimDbRootUnder(const QString &base, bool encrypted)
{
    // Separate folders keep a run without a key away from files written with one.
    const QString root = base + QStringLiteral("/nim/")
                         + (encrypted ? QStringLiteral("db-encrypted") : QStringLiteral("db-plaintext"));
    QDir().mkpath(root);
    return root;
}

QString nimDbRoot(bool encrypted)
{
    return nimDbRootUnder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), encrypted);
}

} // namespace orvane
