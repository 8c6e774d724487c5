/*
 * Saves and restores a set of team ids for each account as comma-separated text. isStaleTeamId
 * guards both directions: encoding leaves out ids that do not match, and decoding drops such
 * pieces from stored text. The store itself only joins this codec to the account text store.
 */
#include "im/stores/team_stale_store.h"

#include "platform/account_text_store.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace orvane {

QString staleTeamStorageKey(const QString &accountId)
{
    return accountStoreKey(QStringLiteral("stale_team"), accountId);
}

bool isStaleTeamId(const QString &text)
{
    // The comma is not among the allowed characters, so ids can be joined with it without
    // escaping. The pattern is static so that it is built only once.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.:@-]{1,128}$"));
    return pattern.match(text.trimmed()).hasMatch();
}

QString encodeStaleTeamIds(const QSet<QString> &ids)
{
    QStringList valid;
    for (const QString &id : ids) {
        if (isStaleTeamId(id))
            valid.append(id);
    }
    // Gives equal sets the same text whatever the order of the QSet; this is text order, so "10"
    // comes before "9".
    std::sort(valid.begin(), valid.end());
    return valid.join(QLatin1Char(','));
}

QSet<QString> decodeStaleTeamIds(const std::optional<QString> &text)
{
    QSet<QString> ids;
    if (!text || text->trimmed().isEmpty())
        return ids;
    for (const QString &piece : text->split(QLatin1Char(','))) {
        const QString trimmed = piece.trimmed();
        if (isStaleTeamId(trimmed))
            ids.insert(trimmed);
    }
    return ids;
}

IoStaleTeamConversationStore::IoStaleTeamConversationStore(std::shared_ptr<SecureStorage> storage)
    : texts_(std::make_shared<SecureAccountTextStore>(std::move(storage), staleTeamStorageKey))
{
}

QCoro::Task<QSet<QString>> IoStaleTeamConversationStore::load(QString accountId)
{
    // The local copy keeps the text store alive while the read is suspended, even if this object
    // is destroyed.
    auto texts = texts_;
    // Nothing is caught here, so an exception from the text store reaches the caller.
    co_return decodeStaleTeamIds(co_await texts->load(accountId));
}

QCoro::Task<void> IoStaleTeamConversationStore::save(QString accountId, QSet<QString> ids)
{
    return texts_->save(accountId, encodeStaleTeamIds(ids));
}

std::shared_ptr<StaleTeamConversationStore> createStaleTeamConversationStore(std::shared_ptr<SecureStorage> storage)
{
    return std::make_shared<IoStaleTeamConversationStore>(std::move(storage));
}

std::shared_ptr<StaleTeamConversationStore> createStaleTeamConversationStore()
{
    return createStaleTeamConversationStore(defaultSecureStorage());
}

} // namespace orvane
