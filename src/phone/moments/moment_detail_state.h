#pragma once

#include "core/records/auth_records.h"
#include "core/records/moment_records.h"
#include "phone/moments/moment_cooldown.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class TimerSource;

// One moment with its comments paged 20 by cursor: likes, comments (a failed send locks the
// send button for 10 s), deleting comments and the moment. The screen answers the two
// confirmations; without an answer nothing is deleted.
class MomentDetailState final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLoadMoreSlack = 80;
    static constexpr int kCommentMaxChars = 500;
    using Confirm = std::function<QCoro::Task<bool>()>;

    MomentDetailState(std::shared_ptr<CoreClient> client, SessionInfo account, qint64 momentId,
                      std::optional<MomentItem> moment, TimerSource &timers, QObject *parent = nullptr);

    void setConfirmDeleteComment(Confirm confirm) { confirmComment_ = std::move(confirm); }
    void setConfirmDeleteMoment(Confirm confirm) { confirmMoment_ = std::move(confirm); }

    QCoro::Task<void> reload();
    QCoro::Task<void> loadMoreComments();
    void onScroll(int offset, int maximum);
    // Sends the field's text; true when the server took it (the field is then cleared).
    QCoro::Task<bool> submitComment(QString text);
    QCoro::Task<void> toggleLike();
    QCoro::Task<void> deleteComment(MomentCommentItem comment);
    QCoro::Task<void> deleteMoment();

    qint64 momentId() const { return momentId_; }
    const std::optional<MomentItem> &moment() const { return moment_; }
    const QList<MomentCommentItem> &comments() const { return comments_; }
    const std::optional<qint64> &nextCursor() const { return nextCursor_; }
    bool loading() const { return loading_; }
    bool loadingMore() const { return loadingMore_; }
    bool sending() const { return sending_; }
    int cooldown() const { return cooldown_.seconds(); }
    const std::optional<QString> &error() const { return error_; }
    bool isAuthor() const;
    bool canSend() const { return !sending_ && cooldown() == 0 && moment_.has_value(); }
    // The field takes text while the bar can send and while a comment is on its way.
    bool fieldEnabled() const { return canSend() || sending_; }
    bool canDeleteComment(const MomentCommentItem &comment) const;
    // "发送中…", "N 秒" or "发送".
    QString sendLabel() const;
    // "评论 " with "(N)" once a comment is loaded.
    QString commentsHeading() const;

Q_SIGNALS:
    void changed();
    void snack(const QString &text);
    // The moment is gone: the page closes with true.
    void deleted();

private:
    std::shared_ptr<CoreClient> client_;
    SessionInfo account_;
    qint64 momentId_;
    std::optional<MomentItem> moment_;
    QList<MomentCommentItem> comments_;
    std::optional<qint64> nextCursor_;
    bool loading_;
    bool loadingMore_ = false;
    bool sending_ = false;
    std::optional<QString> error_;
    MomentCooldown cooldown_;
    Confirm confirmComment_, confirmMoment_;
    // Raised by every reload: a comment page that started before it is dropped.
    quint64 generation_ = 0;
};

} // namespace orvane
