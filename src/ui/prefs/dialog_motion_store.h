#pragma once

#include "core/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QWidget;

namespace orvane {

class SecureStorage;

QString dialogMotionStorageKey();

// Whether dialogs animate when they open. Each engine has its own over its storage and ties
// its windows to it (bindDialogMotion); instance() is the process's, over the default storage,
// for windows no engine tied.
class DialogMotionStore : public QObject
{
    Q_OBJECT

public:
    explicit DialogMotionStore(std::shared_ptr<SecureStorage> storage, QObject *parent = nullptr);
    static DialogMotionStore &instance();

    bool enabled() const { return enabled_; }
    bool loaded() const { return loaded_; }

    // Reads the stored switch once; later calls (and calls after setEnabled) return at once.
    // Never fails: a failed read leaves motion on.
    QCoro::Task<void> load();
    // Takes the switch and notifies at once, then writes it; a failed write is logged.
    QCoro::Task<void> setEnabled(bool on);

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<void> readOnce(QPointer<DialogMotionStore> self, std::shared_ptr<SecureStorage> storage);

    std::shared_ptr<SecureStorage> storage_;
    SingleFlight<int, void> loading_;
    bool enabled_ = true;
    bool loaded_ = false;
};

// Ties a top-level window to its engine's store: what opens inside it follows that store. The
// tie ends with the store.
void bindDialogMotion(QWidget *window, DialogMotionStore *store);
// The store of the window that holds `widget`; the process's when none is tied (or no widget).
DialogMotionStore &dialogMotionOf(const QWidget *widget);

// Whether a dialog opening now animates: never when the platform asks for fewer animations,
// else as the store says.
bool dialogMotionPlays(const DialogMotionStore &store, bool platformReducesMotion);
// The same for a dialog over `anchor`, by the store of its window.
bool dialogMotionPlays(const QWidget *anchor);
// The same for the window the user is working in.
bool dialogMotionPlays();

} // namespace orvane
