/*
 * Holds the dialog animation switch in memory, reads it from storage once and writes it back on
 * change. The loaded flag ties the two paths together: whichever of readOnce() and setEnabled()
 * sets it first makes a later read result void. Windows carry a tie to their store as a property,
 * and dialogMotionPlays() goes from widget to window to store and combines that switch with the
 * platform's.
 */
#include "ui/prefs/dialog_motion_store.h"

#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"

#include <QApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace orvane {

QString dialogMotionStorageKey() { return storeKey(QStringLiteral("dialog_motion")); }

DialogMotionStore::DialogMotionStore(std::shared_ptr<SecureStorage> storage, QObject *parent)
    : QObject(parent), storage_(std::move(storage))
{
}

DialogMotionStore &DialogMotionStore::instance()
{
    static DialogMotionStore *store = new DialogMotionStore(defaultSecureStorage()); // lives as long as the process
    return *store;
}

QCoro::Task<void> DialogMotionStore::load()
{
    if (loaded_)
        return []() -> QCoro::Task<void> { co_return; }();
    // Concurrent loads share one read under the same key. The read holds the storage itself and
    // only a weak pointer to the store, which may be deleted meanwhile.
    return loading_.run(0, [self = QPointer<DialogMotionStore>(this), storage = storage_] {
        return readOnce(self, storage);
    });
}

QCoro::Task<void> DialogMotionStore::readOnce(QPointer<DialogMotionStore> self, std::shared_ptr<SecureStorage> storage)
{
    std::optional<QString> stored;
    try {
        stored = co_await storage->read(dialogMotionStorageKey());
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("dialog motion read failed: ") + failureText(failure));
    }
    // A switch set meanwhile is newer than what was stored.
    if (!self || self->loaded_)
        co_return;
    // Any other text, or no stored value, keeps the current setting. The store still counts as
    // loaded after a failed read, so it is not tried again.
    if (stored == QStringLiteral("0"))
        self->enabled_ = false;
    else if (stored == QStringLiteral("1"))
        self->enabled_ = true;
    self->loaded_ = true;
    Q_EMIT self->changed();
}

QCoro::Task<void> DialogMotionStore::setEnabled(bool on)
{
    enabled_ = on;
    // Set before the write is awaited, so a read still in flight drops its older value.
    loaded_ = true;
    Q_EMIT changed();
    // The coroutine's own reference keeps the storage alive; no member is used after the wait.
    auto storage = storage_;
    try {
        co_await storage->write(dialogMotionStorageKey(), on ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("dialog motion write failed: ") + failureText(failure));
    }
}

bool dialogMotionPlays(const DialogMotionStore &store, bool platformReducesMotion)
{
    return !platformReducesMotion && store.enabled();
}

namespace {

const char *const kDialogMotionTie = "orvaneDialogMotion";

} // namespace

void bindDialogMotion(QWidget *window, DialogMotionStore *store)
{
    if (window)
        window->setProperty(kDialogMotionTie, QVariant::fromValue(QPointer<QObject>(store)));
}

DialogMotionStore &dialogMotionOf(const QWidget *widget)
{
    const QWidget *window = widget ? widget->window() : nullptr;
    if (window) {
        // The property holds a weak pointer, so a deleted store reads as null and the process's
        // store answers instead.
        const QPointer<QObject> tied = window->property(kDialogMotionTie).value<QPointer<QObject>>();
        if (auto *store = qobject_cast<DialogMotionStore *>(tied.data()))
            return *store;
    }
    return DialogMotionStore::instance();
}

bool dialogMotionPlays(const QWidget *anchor)
{
    // The platform's "show animations" switch; Qt reads it into the general UI effects flag.
    const bool reduces = !QApplication::isEffectEnabled(Qt::UI_General);
    return dialogMotionPlays(dialogMotionOf(anchor), reduces);
}

bool dialogMotionPlays()
{
    // With no active window this passes null, which leads to the process's store.
    return dialogMotionPlays(QApplication::activeWindow());
}

} // namespace orvane

#include "moc_dialog_motion_store.cpp"
