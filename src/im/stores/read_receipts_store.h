#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>

namespace orvane {

class SecureStorage;
class StoreWriteChain;

// "<prefix>.show_read_receipt": one value for the whole installation, "1" or "0".
QString showReadReceiptKey();

// Whether own messages show their "已读"/"未读" labels. Read once; a failed or unreadable
// read keeps them shown, a failed write keeps the new value in memory. Listeners hear
// every change through `changed`.
class ShowReadReceiptStore : public QObject
{
    Q_OBJECT
public:
    static ShowReadReceiptStore &instance();

    explicit ShowReadReceiptStore(std::shared_ptr<SecureStorage> storage);
    ~ShowReadReceiptStore() override;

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
    std::unique_ptr<StoreWriteChain> writes_;
    bool show_ = true;
    bool loaded_ = false;
};

} // namespace orvane
