#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>
#include <list>
#include <optional>

namespace orvane {

// Decoded bubble pictures, kept within a byte budget: the least recently drawn goes first.
// A picture larger than the whole budget is not kept.
class ChatImageMemory
{
public:
    static constexpr qint64 kDefaultBudget = 64LL * 1024 * 1024;

    explicit ChatImageMemory(qint64 budget = kDefaultBudget) : budget_(budget) {}

    // The picture under `key`, now the most recently used.
    std::optional<QPixmap> find(const QString &key);
    bool contains(const QString &key) const { return index_.contains(key); }
    void insert(const QString &key, const QPixmap &picture);
    void clear();

    qint64 budget() const { return budget_; }
    qint64 bytes() const { return bytes_; }
    // The most bytes held at once since construction.
    qint64 peakBytes() const { return peak_; }
    qsizetype count() const { return index_.size(); }

    static qint64 costOf(const QPixmap &picture);

private:
    struct Entry
    {
        QString key;
        QPixmap picture;
        qint64 cost = 0;
    };
    void remove(std::list<Entry>::iterator at);

    qint64 budget_;
    qint64 bytes_ = 0;
    qint64 peak_ = 0;
    std::list<Entry> order_; // most recent first
    QHash<QString, std::list<Entry>::iterator> index_;
};

} // namespace orvane
