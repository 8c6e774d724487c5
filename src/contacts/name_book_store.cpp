#include "contacts/name_book_store.h"

#include "core/json.h"
#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"
#include "platform/store_write_chain.h"

namespace orvane {
namespace {

Json nameBookMapJson(const QMap<QString, QString> &map)
{
    Json object = Json::object();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object[utf8(it.key())] = utf8(it.value());
    return object;
}

QMap<QString, QString> nameBookMapOf(const Json &root, const char *member)
{
    QMap<QString, QString> map;
    const auto found = root.find(member);
    if (found == root.end() || !found->is_object())
        return map;
    for (auto it = found->begin(); it != found->end(); ++it) {
        if (!it.value().is_string())
            continue;
        const QString key = qs(it.key());
        const QString value = jsonText(it.value()).trimmed();
        if (key.trimmed().isEmpty() || value.isEmpty())
            continue;
        map.insert(key, value);
    }
    return map;
}

} // namespace

QString nameBookStorageKey(const QString &accid)
{
    return accountStoreKey(QStringLiteral("names"), accid);
}

QString encodeNameBook(const NameBookSnapshot &snapshot)
{
    Json root = Json::object();
    root["remarks"] = nameBookMapJson(snapshot.remarks);
    root["nicknames"] = nameBookMapJson(snapshot.nicknames);
    return qs(root.dump());
}

std::optional<NameBookSnapshot> decodeNameBook(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const Json root = Json::parse(utf8(*text), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return std::nullopt;
    return NameBookSnapshot{nameBookMapOf(root, "remarks"), nameBookMapOf(root, "nicknames")};
}

SecureNameBookStore::SecureNameBookStore(std::shared_ptr<SecureStorage> storage)
    : storage_(std::move(storage)), writes_(std::make_unique<StoreWriteChain>(QStringLiteral("name book")))
{
}

SecureNameBookStore::~SecureNameBookStore() = default;

QCoro::Task<std::optional<NameBookSnapshot>> SecureNameBookStore::load(QString accid)
{
    try {
        co_return decodeNameBook(co_await storage_->read(nameBookStorageKey(accid)));
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> SecureNameBookStore::save(QString accid, NameBookSnapshot snapshot)
{
    auto storage = storage_;
    return writes_->run([storage, key = nameBookStorageKey(accid), text = encodeNameBook(snapshot)] {
        return storage->write(key, text);
    });
}

std::shared_ptr<NameBookStore> createNameBookStore(std::shared_ptr<SecureStorage> storage)
{
    return std::make_shared<SecureNameBookStore>(std::move(storage));
}

std::shared_ptr<NameBookStore> createNameBookStore()
{
    return createNameBookStore(defaultSecureStorage());
}

} // namespace orvane
