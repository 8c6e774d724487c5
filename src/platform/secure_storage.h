#pragma once

#include "core/transport/errors.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <optional>

namespace orvane {

// A storage call that could not be carried out (disk, permissions, no data key).
class SecureStorageFailure : public Failure
{
public:
    using Failure::Failure;
    QString textForm() const override;
};

// The one key-value storage under every store of the program: text values by key, kept
// where nobody but the user can read them. Every call may fail with SecureStorageFailure;
// stores decide whether to swallow it.
class SecureStorage
{
public:
    virtual ~SecureStorage() = default;

    // The value under the key; none when the key holds nothing (or only a damaged value).
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Replaces the value under the key.
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Forgets the key; forgetting a key that holds nothing succeeds.
    virtual QCoro::Task<void> remove(QString key) = 0;
    // Every key with its value.
    virtual QCoro::Task<QMap<QString, QString>> readAll() = 0;
};

} // namespace orvane
