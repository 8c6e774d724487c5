#pragma once

#include "core/records/auth_records.h"
#include "core/records/moment_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;

// Whose moments the phone feed shows: the friends' (the social page) or the viewer's own (me).
enum class MomentsTimelineScope { friends, own };

// "friends" or "self", as the timeline is asked for.
QString momentsTimelineQueryScope(MomentsTimelineScope scope);

// The phone moments feed: pages of 20 by cursor, likes with one request per moment at a time,
// local patches after comments, likes and the detail page. Answers that arrive after the
// object is gone are dropped; a page that started before a reload never mixes into its list.
class MomentsTimelineState final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLoadMoreSlack = 80;

    MomentsTimelineState(std::shared_ptr<CoreClient> client, SessionInfo account, MomentsTimelineScope scope,
                         QObject *parent = nullptr);

    QCoro::Task<void> reload();
    QCoro::Task<void> loadMore();
    // The scroll trigger: the next page when the offset is within 80 px of the end.
    void onScroll(int offset, int maximum);
    QCoro::Task<void> toggleLike(qint64 id);
    QCoro::Task<void> refreshOne(qint64 id);
    QCoro::Task<void> loadViewerName();
    // After the server took a comment from the sheet.
    void applyComment(qint64 id, const MomentCommentItem &comment);
    // The detail page deleted the moment.
    void removeMoment(qint64 id);

    MomentsTimelineScope scope() const { return scope_; }
    const SessionInfo &account() const { return account_; }
    const std::shared_ptr<CoreClient> &client() const { return client_; }
    const QList<MomentItem> &items() const { return items_; }
    std::optional<MomentItem> item(qint64 id) const;
    const std::optional<qint64> &nextCursor() const { return nextCursor_; }
    bool loading() const { return loading_; }
    bool loadingMore() const { return loadingMore_; }
    const std::optional<QString> &error() const { return error_; }
    bool likePending(qint64 id) const { return pendingLikes_.contains(id); }
    const QString &viewerName() const { return viewerName_; }
    // The profile nickname, else the account's e-mail line; "" when neither.
    QString coverLabel() const;
    // "点右下角发布第一条" or "先加好友，或等对方发一条动态".
    QString emptyHint() const;

Q_SIGNALS:
    // The whole list changed (a first page, a reload, an error).
    void reset();
    void appended(int first, int count);
    void itemChanged(int index);
    void itemRemoved(int index);
    // Loading flags, the cursor or the cover changed.
    void statusChanged();
    // A short note for the page's snack bar.
    void snack(const QString &text);

private:
    qsizetype indexOf(qint64 id) const;
    void replaceAt(qsizetype index, const MomentItem &moment);

    std::shared_ptr<CoreClient> client_;
    SessionInfo account_;
    MomentsTimelineScope scope_;
    QList<MomentItem> items_;
    std::optional<qint64> nextCursor_;
    bool loading_ = true;
    bool loadingMore_ = false;
    std::optional<QString> error_;
    QSet<qint64> pendingLikes_;
    QString viewerName_;
    std::optional<QString> coverName_;
    // Raised by every reload: a page that started under an older list is dropped.
    quint64 generation_ = 0;
};

} // namespace orvane
