#pragma once

#include "core/records/auth_records.h"
#include "core/records/friend_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class NimUserService;

// The trimmed nickname of a blocked account, or "用户".
QString blockedContactName(const BlockedContact &contact);

// The accounts the user blocked ("黑名单"), read in pages of 50 as the list's end comes into
// view, and taking one out of the list. It follows the IM service's block-list events: any
// change made elsewhere reads the list again. A page that failed is asked for again only on
// retryMore(), so a footer that stays in view does not send the same failing call over and
// over. Answers that arrive after it is gone, or after a newer reload started, change nothing.
class BlocklistState final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 50;
    static inline const QString kLoadFailed = QStringLiteral("黑名单加载失败");
    static inline const QString kMoreFailed = QStringLiteral("没有加载更多");
    static inline const QString kRemoveFailed = QStringLiteral("没有移出黑名单");
    static inline const QString kRemoved = QStringLiteral("已移出黑名单");

    // What the list's last row shows.
    enum class Footer { none, loading, retry };

    // `events`: the IM service's block-list events; none works without them.
    BlocklistState(std::shared_ptr<CoreClient> client, SessionInfo session, QPointer<NimUserService> events = {},
                   QObject *parent = nullptr);

    // Reads the first page again; the list shows only the loading indicator meanwhile.
    QCoro::Task<void> reload();
    // The next page, when there is one, none is on its way and the last one did not fail.
    QCoro::Task<void> loadMore();
    // The failed page again (the footer's "重试").
    QCoro::Task<void> retryMore();
    // Takes the account out of the blocklist on the server, then out of the list; nothing
    // while that account's removal runs.
    QCoro::Task<void> unblock(QString accid);

    const QList<BlockedContact> &items() const { return items_; }
    bool loading() const { return loading_; }
    const std::optional<QString> &error() const { return error_; }
    bool loadingMore() const { return loadingMore_; }
    Footer footer() const;
    bool removing(const QString &accid) const { return removing_.contains(accid); }

Q_SIGNALS:
    void changed();
    void snack(const QString &text);

private:
    void follow(NimUserService *events);
    void takePage(const BlocksPage &page);

    std::shared_ptr<CoreClient> client_;
    SessionInfo session_;
    QList<BlockedContact> items_;
    bool loading_ = true;
    std::optional<QString> error_;
    std::optional<QString> nextToken_;
    bool loadingMore_ = false;
    bool moreFailed_ = false;
    QSet<QString> removing_;
    // Raised by every reload: a page read for an older list is not appended to a newer one.
    quint64 generation_ = 0;
};

} // namespace orvane
