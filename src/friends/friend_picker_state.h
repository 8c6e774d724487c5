#pragma once

#include "core/records/auth_records.h"
#include "core/records/friend_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;

// What the friend picker is opened with.
struct FriendPickerArgs
{
    std::shared_ptr<CoreClient> client;
    SessionInfo session;
    QSet<QString> excluded; // account ids never offered
    QString collation;      // passed to the friends request; empty sends none
    QString title;
    bool singlePick = false;
};

// Every friend of the signed-in account: pages of 100 following the next-page token, at most
// 20 pages, ending after a page that says there are no more or gives no token. One failed page
// fails the whole read.
QCoro::Task<QList<FriendInfo>> readPickerFriends(std::shared_ptr<CoreClient> client, QString token,
                                                 QString collation);

// The friend picker: the loaded friends, the search and, in multi pick, the ticked account
// ids (also those the search hides). Answers that arrive after it is gone change nothing.
class FriendPickerState final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 100;
    static constexpr int kMaxPages = 20;
    static inline const QString kLoadFailed = QStringLiteral("好友加载失败");

    enum class Body { loading, failed, list, empty };

    explicit FriendPickerState(FriendPickerArgs args, QObject *parent = nullptr);

    const FriendPickerArgs &args() const { return args_; }
    QCoro::Task<void> load();
    void setSearch(const QString &text);
    const QString &search() const { return search_; }

    // A click on a friend's row: in single pick the list to close the picker with; in multi
    // pick it ticks or unticks the friend and answers none.
    std::optional<QList<FriendInfo>> click(const QString &accid);
    bool isSelected(const QString &accid) const { return selected_.contains(accid); }
    int selectedCount() const { return int(selected_.size()); }
    bool canConfirm() const { return !selected_.isEmpty(); }
    // "确定", or "确定(n)" while n friends are ticked.
    QString confirmLabel() const;
    // What "确定" closes the picker with: the ticked friends in their loaded order.
    QList<FriendInfo> picked() const;

    // The loaded friends without the left-out ones, filtered by the search.
    QList<FriendInfo> shown() const;
    Body body() const;
    QString emptyText() const;
    const QList<FriendInfo> &friends() const { return friends_; }
    bool loading() const { return loading_; }
    const std::optional<QString> &error() const { return error_; }

Q_SIGNALS:
    void changed();

private:
    FriendPickerArgs args_;
    QString search_;
    QSet<QString> selected_;
    QList<FriendInfo> friends_;
    bool loading_ = true;
    std::optional<QString> error_;
    quint64 generation_ = 0;
};

} // namespace orvane
