#pragma once

#include "phone/moments/moments_args.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QListView;
class QStackedWidget;
class QLabel;
class QAbstractButton;

namespace orvane {

class AppBarScrollToTopLeading;
class MomentCardDelegate;
class MomentsTimelineModel;
class MomentsTimelineState;
class OvixPullRefresh;

// "朋友圈" of the phone layout: the cover and the moments as a painted list, paged near its end,
// pulled down to reload; a card's like, comment and tap act on it, the floating button composes.
class MomentsTimelinePage final : public OvixScaffold
{
public:
    MomentsTimelinePage(MomentsPageArgs args, MomentsTimelineScope scope, QWidget *parent = nullptr);
    ~MomentsTimelinePage() override;

    MomentsTimelineState *state() const { return state_; }
    MomentsTimelineModel *model() const { return model_; }
    QListView *list() const { return list_; }
    // "momentsSkeleton", "momentsError", "momentsEmpty" or "momentsList".
    QString bodyKey() const;
    // A tap on a card at a point of the list's viewport.
    void tapAt(QPoint viewportPoint);

    QCoro::Task<void> openComment(qint64 id);
    QCoro::Task<void> openDetail(qint64 id);
    QCoro::Task<void> openCreate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void snack(const QString &text);
    void onScrollToTopVisible(bool showing);

    MomentsPageArgs args_;
    MomentsTimelineState *state_;
    MomentsTimelineModel *model_;
    MomentCardDelegate *delegate_;
    QStackedWidget *body_;
    QWidget *skeleton_;
    QWidget *errorBox_;
    QLabel *errorText_;
    QWidget *empty_;
    QListView *list_;
    OvixPullRefresh *pull_;
    QAbstractButton *compose_;
    QPointer<AppBarScrollToTopLeading> leading_;
    bool scrollToTopShown_ = false;
    bool seen_ = false;
};

} // namespace orvane
