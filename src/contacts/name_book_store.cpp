#include "contacts/name_book_store.h"

#include "core/base/json.h"
#include "core/base/json_in.h"
#include "platform/account_text_store.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"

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
    const std::optional<Json> root = parseJsonIn(*text);
    if (!root || !root->is_object())
        return std::nullopt;
    return NameBookSnapshot{nameBookMapOf(*root, "remarks"), nameBookMapOf(*root, "nicknames")};
}

SecureNameBookStore::SecureNameBookStore(std::shared_ptr<SecureStorage> storage)
    : texts_(std::make_shared<SecureAccountTextStore>(std::move(storage), nameBookStorageKey))
{
}

QCoro::Task<std::optional<NameBookSnapshot>> SecureNameBookStore::load(QString accid)
{
    co_return decodeNameBook(co_await loadAccountTextOrNone(texts_, accid));
}

QCoro::Task<void> SecureNameBookStore::save(QString accid, NameBookSnapshot snapshot)
{
    return saveAccountTextOrLog(texts_, accid, encodeNameBook(snapshot), QStringLiteral("name book"));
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
