#pragma once

#include "core/records/auth_records.h"
#include "core/records/friend_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;

// What the contact multi-picker is embedded with. The selection belongs to the embedding page:
// the picker only reports the new one and shows whatever it is given next.
struct ContactMultiPickerArgs
{
    std::shared_ptr<CoreClient> client;
    SessionInfo session;
    QStringList selected; // account ids, in the order they were picked
    // Receives the picked friends after every toggle, in the order of the new selection.
    std::function<void(const QList<FriendInfo> &)> changed;
    bool enabled = true;
};

// The friends a page offers for picking several at once: every friend of the signed-in
// account, each account once, the account itself never, narrowed by the filter text. It loads
// when it appears and again only on "重试"; answers after it is gone change nothing.
class ContactMultiPickerState final : public QObject
{
    Q_OBJECT

public:
    static inline const QString kLoadFailed = QStringLiteral("联络人加载失败");

    enum class Body { loading, failed, list, empty };

    explicit ContactMultiPickerState(ContactMultiPickerArgs args, QObject *parent = nullptr);

    QCoro::Task<void> load();

    // The embedding page's new selection and enabled flag.
    void setSelected(const QStringList &selected);
    const QStringList &selected() const { return args_.selected; }
    bool isSelected(const QString &accid) const { return args_.selected.contains(accid); }
    void setEnabled(bool enabled);
    bool enabled() const { return args_.enabled; }
    // The filter takes input only while the picker is enabled and not loading.
    bool filterEditable() const { return args_.enabled && !loading_; }
    void setFilter(const QString &text);
    const QString &filter() const { return filter_; }

    // A click on a friend's row: while enabled, toggles the account in a copy of the selection
    // and hands the change callback the loaded friends of that copy, in its order.
    void click(const QString &accid);

    QList<FriendInfo> shown() const;
    Body body() const;
    QString emptyText() const;
    const QList<FriendInfo> &friends() const { return friends_; }
    bool loading() const { return loading_; }
    const std::optional<QString> &error() const { return error_; }
    const ContactMultiPickerArgs &args() const { return args_; }

Q_SIGNALS:
    void stateChanged();

private:
    ContactMultiPickerArgs args_;
    QString filter_;
    QList<FriendInfo> friends_;
    bool loading_ = true;
    std::optional<QString> error_;
    quint64 generation_ = 0;
};

} // namespace orvane
