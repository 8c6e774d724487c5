/*
 * Keeps one skin choice per account in secure storage, with the current value in a State shared
 * between the store and its reads in flight. setAccount selects the key, hydrate then reads it,
 * and save writes it through a write chain. The binding counter ties them together: a read
 * publishes its result only if neither the account nor the choice has changed since it began.
 * Reading also moves a value found under the older shared key to the key being read.
 */
#include "ui/prefs/skin_store.h"

#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"
#include "platform/store_write_chain.h"

namespace orvane {

QString skinPreferenceName(SkinPreference preference)
{
    switch (preference) {
    case SkinPreference::system:
        return QStringLiteral("system");
    case SkinPreference::dark:
        return QStringLiteral("dark");
    case SkinPreference::snow:
        break;
    }
    return QStringLiteral("snow");
}

std::optional<SkinPreference> parseSkinPreference(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    if (*text == QLatin1String("system"))
        return SkinPreference::system;
    if (*text == QLatin1String("dark"))
        return SkinPreference::dark;
    return SkinPreference::snow;
}

QString skinStorageKey()
{
    static const QString key = storeKey(QStringLiteral("skin"));
    return key;
}

QString skinStorageKeyFor(const std::optional<QString> &accid)
{
    const QString account = accid.value_or(QString());
    return skinStorageKey() + QLatin1Char('.') + (account.isEmpty() ? kGuestAccount : account);
}

IoSkinStore::IoSkinStore(std::shared_ptr<SecureStorage> storage)
    : storage_(std::move(storage)), writes_(std::make_unique<StoreWriteChain>(QStringLiteral("skin"))),
      state_(std::make_shared<State>())
{
}

IoSkinStore::~IoSkinStore() = default;

void IoSkinStore::setAccount(std::optional<QString> accid)
{
    // Empty counts as none, as in skinStorageKeyFor, so going from none to "" is no change of
    // account and leaves a running read valid.
    if (accid && accid->isEmpty())
        accid.reset();
    if (accid != state_->accid)
        ++state_->binding;
    // The previous account's preference stays in place until a hydrate or save replaces it.
    state_->accid = std::move(accid);
}

QCoro::Task<void> IoSkinStore::hydrate() { return hydrateState(storage_, state_); }

QCoro::Task<void> IoSkinStore::hydrateState(std::shared_ptr<SecureStorage> storage, std::shared_ptr<State> state)
{
    // If a read starts at binding 3 and save raises it to 4 meanwhile, the check after the await
    // fails and the result is dropped.
    const int binding = state->binding;
    // Stays empty when the read throws, and is then published as no choice.
    std::optional<SkinPreference> read;
    try {
        read = parseSkinPreference(co_await readMovingFormerKey(storage, skinStorageKeyFor(state->accid)));
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("skin read failed: ") + failureText(failure));
    }
    if (state->binding == binding)
        state->preference = read;
}

// The former all-accounts key goes to whichever account (or guest) is read first; a failed
// write or delete of that move is only logged.
QCoro::Task<std::optional<QString>> IoSkinStore::readMovingFormerKey(std::shared_ptr<SecureStorage> storage, QString key)
{
    const std::optional<QString> former = co_await storage->read(skinStorageKey());
    std::optional<QString> own = co_await storage->read(key);
    if (!former || former->isEmpty())
        co_return own;
    // A value of the account's own wins; the former one is then removed without being copied.
    if (!own || own->isEmpty()) {
        // With "dark" under the former key and the guest read first, the guest key gets "dark";
        // once the former key is removed, an account read later finds nothing to take over.
        own = former;
        try {
            co_await storage->write(key, *former);
        } catch (const std::exception &failure) {
            debugLog(QStringLiteral("skin move failed: ") + failureText(failure));
        }
    }
    try {
        co_await storage->remove(skinStorageKey());
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("skin move failed: ") + failureText(failure));
    }
    co_return own;
}

void IoSkinStore::save(SkinPreference preference)
{
    ++state_->binding; // a read still in flight must not undo the choice
    state_->preference = preference;
    // Key and text are worked out now and captured by value, so a later setAccount cannot send
    // this write to another account's key.
    writes_->run([storage = storage_, key = skinStorageKeyFor(state_->accid), text = skinPreferenceName(preference)] {
        return storage->write(key, text);
    });
}

std::shared_ptr<SkinStore> createSkinStore(std::shared_ptr<SecureStorage> storage)
{
    return std::make_shared<IoSkinStore>(std::move(storage));
}

std::shared_ptr<SkinStore> createSkinStore() { return createSkinStore(defaultSecureStorage()); }

} // namespace orvane
