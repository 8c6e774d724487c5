/*
 * Pictures sit in a list ordered by use, and a hash holds an iterator to each node, so find,
 * insert and remove work without walking the list. The two containers and bytes_ must change
 * together.
 */
#include "chat/media/chat_image_memory.h"

#include <algorithm>

namespace orvane {

qint64 ChatImageMemory::costOf(const QPixmap &picture)
{
    // 100 by 50 at 32 bits counts as 20000 bytes.
    return qint64(picture.width()) * picture.height() * std::max(1, picture.depth()) / 8;
}

std::optional<QPixmap> ChatImageMemory::find(const QString &key)
{
    const auto found = index_.constFind(key);
    if (found == index_.constEnd())
        return std::nullopt;
    // Splicing relinks the node in place, so the iterator in index_ stays valid.
    order_.splice(order_.begin(), order_, *found);
    return order_.front().picture;
}

void ChatImageMemory::insert(const QString &key, const QPixmap &picture)
{
    if (const auto found = index_.constFind(key); found != index_.constEnd())
        remove(*found);
    const qint64 cost = costOf(picture);
    if (picture.isNull() || cost > budget_)
        return;
    while (!order_.empty() && bytes_ + cost > budget_)
        remove(std::prev(order_.end()));
    order_.push_front(Entry{key, picture, cost});
    index_.insert(key, order_.begin());
    bytes_ += cost;
    peak_ = std::max(peak_, bytes_);
}

void ChatImageMemory::clear()
{
    order_.clear();
    index_.clear();
    bytes_ = 0;
}

void ChatImageMemory::remove(std::list<Entry>::iterator at)
{
    bytes_ -= at->cost;
    // The key is read from the node, so the erase must come last.
    index_.remove(at->key);
    order_.erase(at);
}

} // namespace orvane
