/*
 * Keeps sets of account ids per signed-in account, either as comma-joined text in secure storage
 * or as sets in memory. Both kinds of store use the same keys and the same id check, so one can
 * replace the other. The check allows no comma, which is what makes the comma usable as a
 * separator.
 */
#include "contacts/friend_consent_store.h"

#include "platform/account_text_store.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace orvane {
namespace {

const QString kConsentStoreName = QStringLiteral("friend_consent");

QSet<QString> validConsentPeers(const QSet<QString> &peers)
{
    QSet<QString> out;
    for (const QString &peer : peers) {
        if (isConsentAccid(peer))
            out.insert(peer.trimmed());
    }
    return out;
}

} // namespace

QString friendConsentKeyPrefix()
{
    return storeKey(kConsentStoreName);
}

QString friendConsentStorageKey(const std::optional<QString> &accid)
{
    return accountStoreKey(kConsentStoreName, accid.value_or(QString()));
}

bool isConsentAccid(const QString &peer)
{
    // Trimming comes first and also removes a final newline, which "$" alone would let through.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.:@-]{1,128}$"));
    return pattern.match(peer.trimmed()).hasMatch();
}

QString encodeConsentAccids(const QSet<QString> &peers)
{
    const QSet<QString> valid = validConsentPeers(peers);
    // A QSet has no fixed order, so sorting makes equal sets give equal text. For example {"b", "
    // a ", "x,y"} becomes "a,b": the last entry fails the check because of its comma.
    QStringList sorted(valid.cbegin(), valid.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted.join(QLatin1Char(','));
}

QSet<QString> decodeConsentAccids(const std::optional<QString> &text)
{
    QSet<QString> peers;
    if (!text)
        return peers;
    // Empty text splits into one empty part, which fails the check, so it gives an empty set.
    for (const QString &part : text->split(QLatin1Char(','))) {
        if (isConsentAccid(part))
            peers.insert(part.trimmed());
    }
    return peers;
}

IoFriendConsentEndStore::IoFriendConsentEndStore(std::shared_ptr<SecureStorage> storage)
    : texts_(std::make_shared<SecureAccountTextStore>(
          std::move(storage), [](const QString &accid) { return friendConsentStorageKey(accid); }))
{
}

QCoro::Task<QSet<QString>> IoFriendConsentEndStore::load(std::optional<QString> accid)
{
    // The local copy keeps the text store alive while the load is suspended, even if this object
    // is destroyed meanwhile.
    auto texts = texts_;
    co_return decodeConsentAccids(co_await texts->load(accid.value_or(QString())));
}

QCoro::Task<void> IoFriendConsentEndStore::save(std::optional<QString> accid, QSet<QString> peers)
{
    return texts_->save(accid.value_or(QString()), encodeConsentAccids(peers));
}

QCoro::Task<QSet<QString>> MemoryFriendConsentEndStore::load(std::optional<QString> accid)
{
    co_return peers_.value(friendConsentStorageKey(accid));
}

QCoro::Task<void> MemoryFriendConsentEndStore::save(std::optional<QString> accid, QSet<QString> peers)
{
    // Filtering here matches what encoding does for secure storage, so a later load gives the same
    // peers from either store.
    peers_.insert(friendConsentStorageKey(accid), validConsentPeers(peers));
    co_return;
}

std::shared_ptr<FriendConsentEndStore> createFriendConsentEndStore(std::shared_ptr<SecureStorage> storage)
{
    return std::make_shared<IoFriendConsentEndStore>(std::move(storage));
}

std::shared_ptr<FriendConsentEndStore> createFriendConsentEndStore()
{
    return createFriendConsentEndStore(defaultSecureStorage());
}

} // namespace orvane
