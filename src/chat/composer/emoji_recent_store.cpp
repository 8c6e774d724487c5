/*
 * Keeps the recent emoji as one comma-joined string in storage and as a list in memory. The first
 * load fills memory_ from storage, and save replaces memory_ before passing the encoded text to
 * the write chain. The list helpers keep no state; a caller pushes an emoji onto a list and saves
 * the result.
 */
#include "chat/composer/emoji_recent_store.h"

#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_write_chain.h"

namespace orvane {

QString emojiRecentKey() { return QStringLiteral("emoji_recent"); }

QString encodeEmojiRecent(const QStringList &list) { return list.join(QLatin1Char(',')); }

QStringList decodeEmojiRecent(const std::optional<QString> &text)
{
    QStringList list;
    if (!text || text->isEmpty())
        return list;
    // The text "a,,a,b" gives a and b.
    for (const QString &piece : text->split(QLatin1Char(','))) {
        if (list.size() >= kEmojiRecentMax)
            break;
        if (!piece.isEmpty() && !list.contains(piece))
            list.append(piece);
    }
    return list;
}

QStringList pushEmojiRecent(const QStringList &list, const QString &emoji)
{
    // Pushing b onto a, b, c gives b, a, c; on a full list, a new emoji pushes out the last one.
    QStringList pushed{emoji};
    for (const QString &item : list) {
        if (item != emoji)
            pushed.append(item);
    }
    return pushed.mid(0, kEmojiRecentMax);
}

EmojiRecentStore &EmojiRecentStore::instance()
{
    static EmojiRecentStore *store = new EmojiRecentStore(defaultSecureStorage());
    return *store;
}

EmojiRecentStore::EmojiRecentStore(std::shared_ptr<SecureStorage> storage)
    : storage_(std::move(storage)), writes_(std::make_unique<StoreWriteChain>(QStringLiteral("recent emoji")))
{
}

// Defined here, where StoreWriteChain is a complete type, as the unique_ptr needs to delete it.
EmojiRecentStore::~EmojiRecentStore() = default;

QCoro::Task<QStringList> EmojiRecentStore::load()
{
    if (memory_)
        co_return QStringList(*memory_);
    // The local copy keeps the storage alive while the read is out. The store itself must outlive
    // the load too, since memory_ is used after the wait.
    auto storage = storage_;
    QStringList decoded;
    try {
        decoded = decodeEmojiRecent(co_await storage->read(emojiRecentKey()));
    } catch (...) {
        // The empty list is then cached like a good one, so later loads do not try the read again.
        decoded.clear();
    }
    // A save while the read was out is newer than what was read.
    if (!memory_)
        memory_ = decoded;
    co_return QStringList(*memory_);
}

QCoro::Task<void> EmojiRecentStore::save(QStringList list)
{
    memory_ = list;
    auto storage = storage_;
    std::function<QCoro::Task<void>()> write = [storage, text = encodeEmojiRecent(list)] {
        return storage->write(emojiRecentKey(), text);
    };
    co_await writes_->run(std::move(write));
}

} // namespace orvane
