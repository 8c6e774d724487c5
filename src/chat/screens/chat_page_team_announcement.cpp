/*
 * Decides whether a team announcement needs a prompt and remembers which ones an account has seen.
 * An announcement is reduced to a content hash, and a prompt is due only if none of the known
 * hashes equals it. The store keeps one JSON object per account in secure storage, mapping team
 * ids to hashes; unreadable or malformed data loads as an empty map.
 */
#include "chat/screens/chat_page_team_announcement.h"

#include "core/base/json.h"
#include "core/base/json_in.h"
#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"
#include "platform/store_write_chain.h"

namespace orvane {
namespace {

QString announcementSeenKey(const QString &accountId)
{
    return accountStoreKey(QStringLiteral("announcement_seen"), accountId);
}

std::optional<QString> announcementNonBlank(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

QString announcementContentHash(const QString &text)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    // Works on UTF-16 units, with the product wrapping at 64 bits. Hashes are stored and compared
    // across runs, so any change to the constants or steps would make seen announcements prompt
    // again.
    for (const QChar unit : text) {
        hash ^= quint64(unit.unicode());
        hash *= 0x100000001b3ULL;
    }
    // Zero-padded to 16 lowercase hex digits: a value of 255 would become 00000000000000ff.
    return QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0'));
}

AnnouncementPromptDecision decideAnnouncementPrompt(const std::optional<QString> &text, bool isTeam,
                                                    const std::optional<QString> &lastPrompted,
                                                    const std::optional<QString> &seenLocal,
                                                    const std::optional<QString> &seenServer)
{
    if (!isTeam)
        return {};
    if (!text || text->trimmed().isEmpty())
        return {AnnouncementPromptDecision::Action::Forget, QString()};
    // The text is hashed untrimmed, so even an added trailing space counts as a new announcement.
    const QString hash = announcementContentHash(*text);
    for (const std::optional<QString> &known : {lastPrompted, seenLocal, seenServer}) {
        // A missing hash becomes an empty string, which never equals a 16-digit one.
        if (announcementNonBlank(known).value_or(QString()).toLower() == hash)
            return {};
    }
    return {AnnouncementPromptDecision::Action::Prompt, hash};
}

AnnouncementSeenStore::AnnouncementSeenStore(std::shared_ptr<SecureStorage> storage)
    : storage_(std::move(storage)), writes_(std::make_unique<StoreWriteChain>(QStringLiteral("announcement seen")))
{
}

AnnouncementSeenStore::~AnnouncementSeenStore() = default;

QCoro::Task<AnnouncementSeenMap> AnnouncementSeenStore::load(QString accountId)
{
    // A local reference keeps the storage alive if this store is destroyed during the read.
    std::shared_ptr<SecureStorage> storage = storage_;
    std::optional<QString> stored;
    try {
        auto read = storage->read(announcementSeenKey(accountId));
        stored = co_await read;
    } catch (...) {
        stored.reset();
    }
    AnnouncementSeenMap map;
    if (!stored)
        co_return map;
    const std::optional<Json> parsed = parseJsonIn(*stored);
    if (!parsed || !parsed->is_object())
        co_return map;
    for (auto it = parsed->begin(); it != parsed->end(); ++it) {
        const QString hash = jsonText(it.value()).trimmed();
        if (!hash.isEmpty())
            map.insert(qs(it.key()), hash);
    }
    co_return map;
}

QCoro::Task<void> AnnouncementSeenStore::save(QString accountId, AnnouncementSeenMap map)
{
    Json object = Json::object();
    // The whole map is written, so teams left out of it lose their entry.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object[utf8(it.key())] = utf8(it.value());
    const QString key = announcementSeenKey(accountId);
    const QString value = qs(object.dump());
    std::shared_ptr<SecureStorage> storage = storage_;
    // The lambda captures copies, so the write does not depend on this coroutine's locals.
    auto write = writes_->run([storage, key, value]() { return storage->write(key, value); });
    co_await write;
}

std::shared_ptr<AnnouncementSeenStore> createAnnouncementSeenStore()
{
    return std::make_shared<AnnouncementSeenStore>(defaultSecureStorage());
}

} // namespace orvane
