#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>

namespace orvane {

class SecureStorage;
class StoreWriteChain;

// "<prefix>.show_recall_notice": one switch for every account, "1" or "0".
QString showRecallNoticeKey();

// Whether one-to-one chats show a line where a message was recalled. Read once; a failed
// read or a value other than "0" and "1" keeps the switch as it is (on); a failed write
// keeps the new value in memory. Every change is told through `changed`.
class ShowRecallNoticeStore : public QObject
{
    Q_OBJECT
public:
    static ShowRecallNoticeStore &instance();

    explicit ShowRecallNoticeStore(std::shared_ptr<SecureStorage> storage);
    ~ShowRecallNoticeStore() override;

    QCoro::Task<void> load();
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
