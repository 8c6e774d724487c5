/*
 * Gathers the changes of one edit in memory: lookups fill view_, changes go to both view_ and
 * order_, and apply() replays order_ into the storage.
 */
#include "app/session/session_ledger.h"

#include "platform/secure_storage.h"

namespace orvane {

SessionLedger::SessionLedger(std::shared_ptr<SecureStorage> storage) : storage_(std::move(storage)) {}

QCoro::Task<std::optional<QString>> SessionLedger::lookup(QString key)
{
    if (const auto seen = view_.constFind(key); seen != view_.constEnd())
        co_return *seen;
    std::optional<QString> stored = co_await storage_->read(key);
    // An absent key is kept as none, so it is not read twice either.
    view_.insert(key, stored);
    co_return stored;
}

void SessionLedger::write(const QString &key, const QString &text) { change(key, text); }

void SessionLedger::remove(const QString &key) { change(key, std::nullopt); }

void SessionLedger::change(const QString &key, std::optional<QString> text)
{
    view_.insert(key, text);
    // A key changed again keeps its place and takes the new value: remove(a), write(b), write(a)
    // is applied as write a, write b.
    for (auto &entry : order_) {
        if (entry.first == key) {
            entry.second = std::move(text);
            return;
        }
    }
    order_.append({key, std::move(text)});
}

QCoro::Task<void> SessionLedger::apply()
{
    const auto changes = order_; // a copy: the loop awaits
    for (const auto &[key, text] : changes) {
        if (text)
            co_await storage_->write(key, *text);
        else
            co_await storage_->remove(key);
    }
}

} // namespace orvane
