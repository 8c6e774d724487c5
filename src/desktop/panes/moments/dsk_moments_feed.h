#pragma once

#include "core/records/moment_records.h"
#include "desktop/shell/dsk_boards.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

// Whose moments the pane shows: the friends' feed (social pane) or the user's own (me pane).
enum class DskMomentsScope { friends, own };

// "friends" or "self", as the timeline asks for it.
QString dskMomentsScopeQuery(DskMomentsScope scope);

// The state of the moments pane: the feed with its paging, likes and deletes, and which of
// the pane's three screens shows. A board without a client stands for nobody signed in: then
// every operation does nothing. Results that arrive after the object is gone, or after a newer
// reload started, are dropped.
class DskMomentsFeed final : public QObject
{
    Q_OBJECT
public:
    enum class Screen { feed, detail, compose };
    static constexpr int kLoadMoreSlack = 80;

    DskMomentsFeed(DskMomentsScope scope, DskMomentsBoard board, QObject *parent = nullptr);

    // The first load and the viewer's name; nothing without a board.
    void start();
    // New inputs from the shell: a board that appears or a scope that changes resets the feed.
    void setInputs(DskMomentsScope scope, DskMomentsBoard board);
    // Asks before deleting; answers whether the user confirmed. No confirm means no delete.
    void setConfirm(std::function<QCoro::Task<bool>()> confirm) { confirm_ = std::move(confirm); }

    QCoro::Task<void> reload();
    QCoro::Task<void> loadMore();
    // The scroll trigger: loads the next page when the offset is near the end.
    void onScroll(int offset, int maximum);
    QCoro::Task<void> toggleLike(MomentItem moment);
    QCoro::Task<void> deleteItem(MomentItem moment);
    QCoro::Task<void> loadViewer();
    // Clears the unread-comment count on the server; a failure changes nothing.
    QCoro::Task<void> markSeen();

    void openDetail(const MomentItem &moment);
    QCoro::Task<void> closeDetail();
    QCoro::Task<void> refreshOne(qint64 id);
    void patch(const MomentItem &moment);
    void onDetailDeleted(qint64 id);
    void openCompose();
    void closeCompose();
    QCoro::Task<void> onPublished();

    bool hasBoard() const { return board_.client != nullptr; }
    const DskMomentsBoard &board() const { return board_; }
    DskMomentsScope scope() const { return scope_; }
    const QList<MomentItem> &items() const { return items_; }
    const std::optional<qint64> &nextCursor() const { return nextCursor_; }
    bool loading() const { return loading_; }
    bool loadingMore() const { return loadingMore_; }
    bool refreshing() const { return refreshing_; }
    const std::optional<QString> &errorText() const { return errorText_; }
    bool likePending(qint64 id) const { return pendingLikes_.contains(id); }
    const QString &viewerName() const { return viewerName_; }
    Screen screen() const { return screen_; }
    const std::optional<qint64> &selectedId() const { return selectedId_; }
    const std::optional<MomentItem> &selectedMoment() const { return selectedMoment_; }
    // Own moments in the own scope only: friends' feeds delete from the detail.
    bool canDelete(const MomentItem &moment) const;

    static inline const QString kLoadFailed = QStringLiteral("没有加载出来，请重试");
    static inline const QString kRefreshFailed = QStringLiteral("没有刷新，请再试一次");
    static inline const QString kMoreFailed = QStringLiteral("没有加载更多");
    static inline const QString kLikeFailed = QStringLiteral("点赞没有成功，已恢复");
    static inline const QString kDeleteFailed = QStringLiteral("没有删除");
    static inline const QString kRefreshOneFailed = QStringLiteral("没有刷新这条动态");

Q_SIGNALS:
    void changed();
    // A short message for the window's message bar.
    void message(const QString &text);

private:
    qsizetype indexOf(qint64 id) const;

    DskMomentsScope scope_;
    DskMomentsBoard board_;
    std::function<QCoro::Task<bool>()> confirm_;
    QList<MomentItem> items_;
    std::optional<qint64> nextCursor_;
    bool loading_ = false;
    bool loadingMore_ = false;
    bool refreshing_ = false;
    std::optional<QString> errorText_;
    QSet<qint64> pendingLikes_;
    QString viewerName_;
    Screen screen_ = Screen::feed;
    std::optional<qint64> selectedId_;
    std::optional<MomentItem> selectedMoment_;
    quint64 generation_ = 0;
};

} // namespace orvane
