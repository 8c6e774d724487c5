/*
 * Keeps the interface language choice in memory and in secure storage, and derives the collation
 * name from it. A choice is written as its name under one fixed key, and hydrate parses that text
 * back into the value preference() returns. save changes the value in memory first and then hands
 * the write to the chain, while lastWrite lets a caller wait for the newest write. The factories
 * at the end build stores, one of them shared by the whole process.
 */
#include "ui/prefs/language_store.h"

#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_write_chain.h"

#include <QLocale>

namespace orvane {
namespace {

// Both parameters are taken by value, so they live in the coroutine frame: save drops the returned
// task without awaiting it.
QCoro::Task<void> settleAfterLanguageWrite(QCoro::Task<void> write, OneShot done)
{
    co_await std::move(write); // the chain's run logs and swallows the failure
    done.settle();
}

} // namespace

QString languagePreferenceName(LanguagePreference preference)
{
    switch (preference) {
    case LanguagePreference::zh:
        return QStringLiteral("zh");
    case LanguagePreference::en:
        return QStringLiteral("en");
    case LanguagePreference::system:
        // system leaves the switch for the shared return; with no default label, compilers can
        // still warn about an enumerator that is not handled.
        break;
    }
    return QStringLiteral("system");
}

LanguagePreference parseLanguagePreference(const std::optional<QString> &text)
{
    // An empty optional equals no string, so a missing value falls through to system without a
    // check of its own.
    if (text == QStringLiteral("zh"))
        return LanguagePreference::zh;
    if (text == QStringLiteral("en"))
        return LanguagePreference::en;
    return LanguagePreference::system;
}

QString languageStorageKey() { return QStringLiteral("language_pref"); }

QString collationFromLanguageTag(const QString &tag)
{
    // " zh_CN " becomes "zh-cn" and gives "zh"; "fr-FR" becomes "fr-fr" and gives "en".
    const QString normal = tag.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    return normal.startsWith(QLatin1String("zh")) ? QStringLiteral("zh") : QStringLiteral("en");
}

QString systemLanguageTag() { return QLocale::system().bcp47Name(); }

QString collationOf(LanguagePreference preference)
{
    // A chosen language collates as its own name ("zh", "en"); "system" as the system's.
    if (preference == LanguagePreference::system)
        return collationFromLanguageTag(systemLanguageTag());
    return languagePreferenceName(preference);
}

IoLanguageStore::IoLanguageStore(std::shared_ptr<SecureStorage> storage)
    : storage_(std::move(storage)), writes_(std::make_unique<StoreWriteChain>(QStringLiteral("language"))),
      preference_(std::make_shared<LanguagePreference>(LanguagePreference::system)),
      lastWrite_(OneShot::Resume::Inline)
{
    lastWrite_.settle(); // nothing pending yet
}

IoLanguageStore::~IoLanguageStore() = default;

// The static coroutine gets shared copies of the storage and the value instead of this, so it can
// end after the store is gone.
QCoro::Task<void> IoLanguageStore::hydrate() { return read(storage_, preference_); }

QCoro::Task<void> IoLanguageStore::read(std::shared_ptr<SecureStorage> storage,
                                        std::shared_ptr<LanguagePreference> preference)
{
    LanguagePreference stored = LanguagePreference::system;
    try {
        stored = parseLanguagePreference(co_await storage->read(languageStorageKey()));
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("language read failed: ") + failureText(failure));
    }
    *preference = stored;
}

void IoLanguageStore::save(LanguagePreference preference)
{
    *preference_ = preference;
    // Each save gets its own one-shot, so lastWrite follows this write and not an earlier, already
    // settled one.
    lastWrite_ = OneShot(OneShot::Resume::Inline);
    settleAfterLanguageWrite(writes_->run([storage = storage_, text = languagePreferenceName(preference)] {
        return storage->write(languageStorageKey(), text);
    }), lastWrite_);
}

QCoro::Task<void> IoLanguageStore::lastWrite() const
{
    // The copy pins the write that is newest now; a save during the wait replaces lastWrite_ but
    // not what is awaited here.
    const OneShot pending = lastWrite_;
    co_await pending.wait();
}

std::shared_ptr<LanguageStore> createLanguageStore(std::shared_ptr<SecureStorage> storage)
{
    return std::make_shared<IoLanguageStore>(std::move(storage));
}

std::shared_ptr<LanguageStore> createLanguageStore() { return createLanguageStore(defaultSecureStorage()); }

LanguageStore &appLanguageStore()
{
    static const std::shared_ptr<LanguageStore> store = createLanguageStore();
    return *store;
}

} // namespace orvane
