/*
 * Keeps the text weight in memory and in storage, with bold as the value until something else is
 * read or saved. The store answers from memory, reads in hydrate() and hands its writes to a
 * chain. The controller sits on top with its own copy and passes on only real changes, first to
 * the store and then to its listeners.
 */
#include "ui/prefs/font_weight_store.h"

#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"
#include "platform/store_write_chain.h"

namespace orvane {

QString fontWeightName(OvixFontWeight weight)
{
    return weight == OvixFontWeight::normal ? QStringLiteral("normal") : QStringLiteral("bold");
}

OvixFontWeight decodeFontWeight(const std::optional<QString> &text)
{
    return text == QStringLiteral("normal") ? OvixFontWeight::normal : OvixFontWeight::bold;
}

QString fontWeightStorageKey() { return storeKey(QStringLiteral("font_weight")); }

IoFontWeightStore::IoFontWeightStore(std::shared_ptr<SecureStorage> storage)
    : storage_(std::move(storage)), writes_(std::make_unique<StoreWriteChain>(QStringLiteral("font weight"))),
      weight_(std::make_shared<OvixFontWeight>(OvixFontWeight::bold))
{
}

IoFontWeightStore::~IoFontWeightStore() = default;

QCoro::Task<void> IoFontWeightStore::hydrate() { return read(storage_, weight_); }

// Static and given shared pointers, so a read can finish after the store is gone.
QCoro::Task<void> IoFontWeightStore::read(std::shared_ptr<SecureStorage> storage, std::shared_ptr<OvixFontWeight> weight)
{
    OvixFontWeight stored = OvixFontWeight::bold;
    try {
        stored = decodeFontWeight(co_await storage->read(fontWeightStorageKey()));
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("font weight read failed: ") + failureText(failure));
    }
    *weight = stored;
}

void IoFontWeightStore::save(OvixFontWeight weight)
{
    *weight_ = weight;
    // The task captures the storage and the text by value, so it does not refer back to this
    // store.
    writes_->run([storage = storage_, text = fontWeightName(weight)] {
        return storage->write(fontWeightStorageKey(), text);
    });
}

std::shared_ptr<FontWeightStore> createFontWeightStore(std::shared_ptr<SecureStorage> storage)
{
    return std::make_shared<IoFontWeightStore>(std::move(storage));
}

std::shared_ptr<FontWeightStore> createFontWeightStore() { return createFontWeightStore(defaultSecureStorage()); }

// The weight is copied once, here: hydrate the store before making the controller, as a later
// hydrate does not reach it.
FontWeightController::FontWeightController(std::shared_ptr<FontWeightStore> store, QObject *parent)
    : QObject(parent), store_(std::move(store)), weight_(store_->weight())
{
}

void FontWeightController::select(OvixFontWeight weight)
{
    if (weight == weight_)
        return;
    // Changed before the signal, so a slot that calls weight() gets the new value.
    weight_ = weight;
    store_->save(weight);
    Q_EMIT changed();
}

} // namespace orvane

#include "moc_font_weight_store.cpp"
