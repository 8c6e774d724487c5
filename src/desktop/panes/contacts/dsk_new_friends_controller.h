#pragma once

#include "core/records/auth_records.h"
#include "core/records/friend_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class PersonNameBook;

// What the new-friends pane is built with.
struct DskNewFriendsInputs
{
    std::shared_ptr<CoreClient> core;
    SessionInfo session;
    // The number of pending requests after each load; may be none.
    std::function<void(int)> onPendingCount;
    // The shell's mark-read action: the pending ids after each load, newest first.
    std::function<void(QList<qint64>)> onPendingIds;
    const PersonNameBook *names = nullptr; // the process-wide book when none
};

// The state of the new-friends pane: the incoming requests newest first, the request whose
// card is open, and accepting or rejecting one. Loads when asked and after each decision;
// it never polls. Results that arrive after the object is gone are dropped.
class DskNewFriendsController final : public QObject
{
    Q_OBJECT
public:
    static inline const QString kLoadFailed = QStringLiteral("好友申请暂时打不开");
    static inline const QString kDecideFailed = QStringLiteral("没有处理成功");

    explicit DskNewFriendsController(DskNewFriendsInputs inputs, QObject *parent = nullptr);

    QCoro::Task<void> load();
    void select(qint64 id);
    void closeDrawer();
    // Accepts or rejects the selected request; nothing while busy or when it is not pending.
    QCoro::Task<void> decide(bool accept);

    const QList<FriendRequestItem> &items() const { return items_; }
    std::optional<qint64> selectedId() const { return selectedId_; }
    // The request whose card shows: the drawer is open and its id is among the items.
    std::optional<FriendRequestItem> drawerItem() const;
    bool loading() const { return loading_; }
    bool busy() const { return busy_; }
    const std::optional<QString> &error() const { return error_; }

    // The sender's name in a row.
    QString nameOf(const FriendRequestItem &item) const;
    // The name on the card: the trimmed nickname, else the row's name.
    QString cardNameOf(const FriendRequestItem &item) const;
    // "请求添加你为好友", "已通过", "已拒绝", or the status itself.
    static QString stateText(const QString &status);

Q_SIGNALS:
    void changed();
    // A short message for the user (a failed decision).
    void snack(const QString &text);

private:
    DskNewFriendsInputs inputs_;
    QList<FriendRequestItem> items_;
    std::optional<qint64> selectedId_;
    bool drawerOpen_ = false;
    bool loading_ = true;
    bool busy_ = false;
    std::optional<QString> error_;
    quint64 generation_ = 0;
};

} // namespace orvane
