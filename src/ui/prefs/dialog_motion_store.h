#pragma once

#include "core/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

namespace orvane {

class SecureStorage;

QString dialogMotionStorageKey();

// Whether dialogs animate when they open. One per process (instance()): the modal sheet reads
// it wherever it opens, without being handed it.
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

// Whether a dialog opening now animates: never when the platform asks for fewer animations,
// else as the store says.
bool dialogMotionPlays(const DialogMotionStore &store, bool platformReducesMotion);
bool dialogMotionPlays();

} // namespace orvane
