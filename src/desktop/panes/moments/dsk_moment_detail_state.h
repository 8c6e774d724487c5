#pragma once

#include "core/records/moment_records.h"
#include "desktop/shell/dsk_boards.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

// What the detail screen is opened with.
struct DskMomentDetailInputs
{
    DskMomentsBoard board;
    qint64 momentId = 0;
    std::optional<MomentItem> initial; // the feed's copy, shown until the fresh one arrives
    QString viewerName;
    std::function<void()> back;
    std::function<void(const MomentItem &)> patch; // every locally changed copy
    std::function<void(qint64)> deleted;
    // Asks before a delete: (dialog key, confirm key, title, message) → confirmed.
    std::function<QCoro::Task<bool>(QString dialogKey, QString confirmKey, QString title, QString message)> confirm;
};

// The state of one moment's detail: the moment, its comments in pages, the comment being
// written, likes and deletes. Every local change goes to the feed through the patch callback.
class DskMomentDetailState final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCommentLimit = 500;
    static inline const QString kLoadFailed = QStringLiteral("没有加载出来，请重试");
    static inline const QString kMoreFailed = QStringLiteral("没有加载更多评论");
    static inline const QString kCommentFailed = QStringLiteral("评论没有发出去");
    static inline const QString kLikeFailed = QStringLiteral("点赞没有成功，已恢复");
    static inline const QString kCommentDeleteFailed = QStringLiteral("没有删除评论");
    static inline const QString kDeleteFailed = QStringLiteral("没有删除");
    static inline const QString kEmptyComment = QStringLiteral("请输入评论内容");
    static inline const QString kLongComment = QStringLiteral("评论最多 500 字");

    explicit DskMomentDetailState(DskMomentDetailInputs inputs, QObject *parent = nullptr);

    QCoro::Task<void> reload();
    QCoro::Task<void> loadMore();
    void onScroll(int offset, int maximum);
    // Posts the text; true when it went out (the field is then cleared by the view).
    QCoro::Task<bool> submit(QString text);
    QCoro::Task<void> toggleLike();
    QCoro::Task<void> deleteComment(MomentCommentItem comment);
    QCoro::Task<void> deleteMoment();

    const std::optional<MomentItem> &moment() const { return moment_; }
    const QList<MomentCommentItem> &comments() const { return comments_; }
    const std::optional<qint64> &nextCursor() const { return nextCursor_; }
    bool loading() const { return loading_; }
    bool loadingMore() const { return loadingMore_; }
    bool sending() const { return sending_; }
    bool liking() const { return liking_; }
    const std::optional<QString> &errorText() const { return errorText_; }
    bool isAuthor() const;
    bool ownsComment(const MomentCommentItem &comment) const;
    bool canSend(const QString &text) const;
    // "评论 (n)" once a comment is loaded, else "评论".
    QString commentsTitle() const;
    const DskMomentDetailInputs &inputs() const { return inputs_; }

Q_SIGNALS:
    void changed();
    void message(const QString &text);

private:
    DskMomentDetailInputs inputs_;
    std::optional<MomentItem> moment_;
    QList<MomentCommentItem> comments_;
    std::optional<qint64> nextCursor_;
    bool loading_;
    bool loadingMore_ = false;
    bool sending_ = false;
    bool liking_ = false;
    std::optional<QString> errorText_;
};

} // namespace orvane

namespace orvane {

// What a key press in the comment field does.
enum class DskMomentKeyDecision { send, swallow, pass };

// Enter or Shift + Enter sends, as the brand's composer does; the other breaks the line. Enter
// with Ctrl or Alt, and Enter during an input-method composition, are the field's own.
DskMomentKeyDecision dskMomentCommentKey(bool sendsOnEnter, Qt::KeyboardModifiers modifiers, int key, bool canSend,
                                         bool composing);
// "Shift + Enter 换行 · Enter 发送" (or the reverse).
QString dskMomentCommentHint(bool sendsOnEnter);

} // namespace orvane
