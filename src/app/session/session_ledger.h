#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace orvane {

class SecureStorage;

// The working view of one session-store edit: keys are read from the storage the first time
// the edit looks at them (and only those: the storage holds every store's entries), changes
// are kept in the order each key was first changed and reach the storage only in apply().
class SessionLedger
{
public:
    explicit SessionLedger(std::shared_ptr<SecureStorage> storage);

    // The key's text as this edit sees it: its own change if any, else the stored value.
    QCoro::Task<std::optional<QString>> lookup(QString key);
    void write(const QString &key, const QString &text);
    void remove(const QString &key);

    // Writes and removes the changed keys in order, each awaited before the next; a storage
    // failure stops there and reaches the caller.
    QCoro::Task<void> apply();

    bool changed() const { return !order_.isEmpty(); }

private:
    void change(const QString &key, std::optional<QString> text);

    std::shared_ptr<SecureStorage> storage_;
    QHash<QString, std::optional<QString>> view_; // none: absent or deleted
    QList<std::pair<QString, std::optional<QString>>> order_;
};

} // namespace orvane
