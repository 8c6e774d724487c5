#pragma once

#include "phone/moments/moments_args.h"
#include "ui/theme/ovix_scaffold.h"

#include <QPointer>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace orvane {

class MomentDetailState;
class OvixButton;
class OvixPullRefresh;

// "动态详情": the moment drawn at once when the feed hands it over, its comments paged below
// and the comment bar at the bottom. Leaves with true when the moment was deleted.
class MomentDetailPage final : public OvixScaffold
{
public:
    MomentDetailPage(MomentsPageArgs args, qint64 momentId, std::optional<MomentItem> moment, QWidget *parent = nullptr);
    ~MomentDetailPage() override;

    MomentDetailState *state() const { return state_; }
    QPlainTextEdit *field() const { return field_; }
    OvixButton *sendButton() const { return send_; }
    // "momentDetailLoading", "momentDetailError", "momentDetailBody" or "momentDetailNone".
    QString bodyKey() const;
    // The moment's pull-to-refresh list (F5 refreshes it too).
    OvixPullRefresh *pullRefresh() const { return pull_; }
    QScrollArea *scrollArea() const { return scroll_; }
    void submit();

private:
    void render();
    void fillBody();
    QWidget *commentRow(const MomentCommentItem &comment);

    MomentsPageArgs args_;
    MomentDetailState *state_;
    QWidget *deleteMoment_;
    QWidget *holder_;
    QVBoxLayout *holderColumn_;
    QScrollArea *scroll_ = nullptr;
    OvixPullRefresh *pull_ = nullptr;
    // What shows instead of the list while there is no moment (loading, failed, none).
    QWidget *transient_ = nullptr;
    QWidget *bar_;
    QPlainTextEdit *field_;
    OvixButton *send_;
    QString bodyKey_;
};

} // namespace orvane
