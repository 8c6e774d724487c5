#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace orvane {

class SecureStorage;
class StoreWriteChain;

// One on/off switch of the whole installation, stored as "1" or "0" under one key. Read once;
// a failed read or any other value keeps the switch on, a failed write keeps the new value
// in memory. Listeners hear every change through `changed`.
class StoredSwitch : public QObject
{
    Q_OBJECT
public:
    // `key` gives the storage key when asked (the brand's prefix may change before first use);
    // `label` names the switch in write-failure logs.
    StoredSwitch(std::shared_ptr<SecureStorage> storage, std::function<QString()> key, const QString &label);
    ~StoredSwitch() override;

    // Reads the stored flag on the first call only.
    QCoro::Task<void> load();
    // Publishes the flag at once, then writes it (after any earlier write).
    QCoro::Task<void> setShow(bool show);

    bool show() const { return show_; }
    bool loaded() const { return loaded_; }

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<SecureStorage> storage_;
    std::function<QString()> key_;
    std::unique_ptr<StoreWriteChain> writes_;
    bool show_ = true;
    bool loaded_ = false;
};

} // namespace orvane
