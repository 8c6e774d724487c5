#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class AccountTextStore;
class SecureStorage;

// The two maps of the person name book, as stored: person key to remark, person key to
// nickname.
struct NameBookSnapshot
{
    QMap<QString, QString> remarks;
    QMap<QString, QString> nicknames;

    bool operator==(const NameBookSnapshot &) const = default;
};

// "<prefix>.names.<account id trimmed, case kept>".
QString nameBookStorageKey(const QString &accid);

// JSON with exactly the members "remarks" and "nicknames", each an object of texts.
QString encodeNameBook(const NameBookSnapshot &snapshot);
// None for an absent or empty value, text that is not JSON or JSON that is not an object.
// A member that is not an object is an empty map; only entries whose key and value are
// texts with something in them after trimming are kept (values trimmed, keys as stored).
std::optional<NameBookSnapshot> decodeNameBook(const std::optional<QString> &text);

// Where each account's names are kept between runs.
class NameBookStore
{
public:
    virtual ~NameBookStore() = default;
    // The account's names; none when nothing usable is stored or the read fails.
    virtual QCoro::Task<std::optional<NameBookSnapshot>> load(QString accid) = 0;
    // Writes the account's names; a failure is ignored.
    virtual QCoro::Task<void> save(QString accid, NameBookSnapshot snapshot) = 0;
};

// The encoded names under nameBookStorageKey in the secure storage; writes run in order.
class SecureNameBookStore final : public NameBookStore
{
public:
    explicit SecureNameBookStore(std::shared_ptr<SecureStorage> storage);

    QCoro::Task<std::optional<NameBookSnapshot>> load(QString accid) override;
    QCoro::Task<void> save(QString accid, NameBookSnapshot snapshot) override;

private:
    std::shared_ptr<AccountTextStore> texts_;
};

std::shared_ptr<NameBookStore> createNameBookStore();
std::shared_ptr<NameBookStore> createNameBookStore(std::shared_ptr<SecureStorage> storage);

} // namespace orvane
