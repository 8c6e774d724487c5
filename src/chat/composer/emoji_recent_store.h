#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace orvane {

class SecureStorage;
class StoreWriteChain;

inline constexpr int kEmojiRecentMax = 32;

// "emoji_recent": no brand prefix and no account, so every account on the machine shares it.
QString emojiRecentKey();

QString encodeEmojiRecent(const QStringList &list);
// Empty pieces and repeats are dropped; at most 32 items.
QStringList decodeEmojiRecent(const std::optional<QString> &text);
// The emoji first, then the others in their order; at most 32 items.
QStringList pushEmojiRecent(const QStringList &list, const QString &emoji);

// The emoji last picked, shared by every emoji panel of the process: the first load reads
// storage, later ones read the copy in memory. Saves set the copy at once and write in order;
// storage failures are swallowed (a failed read gives an empty list).
class EmojiRecentStore
{
public:
    // Process-wide over the program's storage; created on first use and kept for the process,
    // since every panel of every window shares the one list.
    static EmojiRecentStore &instance();

    explicit EmojiRecentStore(std::shared_ptr<SecureStorage> storage);
    ~EmojiRecentStore();

    QCoro::Task<QStringList> load();
    QCoro::Task<void> save(QStringList list);

private:
    std::shared_ptr<SecureStorage> storage_;
    std::optional<QStringList> memory_;
    std::unique_ptr<StoreWriteChain> writes_;
};

} // namespace orvane
