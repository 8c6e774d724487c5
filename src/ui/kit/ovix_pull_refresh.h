#pragma once

#include "ui/kit/pull_refresh_state.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_motion.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QScroller>
#include <QString>
#include <QWidget>
#include <functional>

class QAbstractScrollArea;
class QVariantAnimation;

namespace orvane {

// The scrolling of a pull-to-refresh list: dragged by touch or the left mouse button, always
// draggable (also when its content is shorter than the view) and clamped at both ends, without
// a bounce. How far a drag pulls the list past its top is reported as the pull, and the end of
// the drag as the release, for a refresh indicator to follow.
class OvixRefreshPhysics : public QObject
{
    Q_OBJECT
public:
    explicit OvixRefreshPhysics(QAbstractScrollArea *area);

    QScroller *scroller() const { return scroller_; }

Q_SIGNALS:
    // Pixels the list is held past its top while dragged; 0 once it is back.
    void pulled(double distance);
    // The drag ended; whatever it pulled is let go.
    void released();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onState(QScroller::State state);

    QPointer<QWidget> viewport_;
    QScroller *scroller_ = nullptr;
    QScroller::State state_ = QScroller::Inactive;
    double pull_ = 0;
    bool forwarding_ = false;
};

// Gives the list the scrolling of pull-to-refresh lists; once per list (a second call answers
// the first one's physics).
OvixRefreshPhysics *ovixRefreshScrollPhysics(QAbstractScrollArea *area);

// Where the refresh indicator stands: a disc that slides down from above the list as it is
// pulled and rests below its top while the refresh runs, with an arc that grows with the pull
// and turns while refreshing. Angles in degrees, counter-clockwise from three o'clock as
// QPainter takes them; a negative sweep runs clockwise.
struct PullIndicatorGeometry
{
    static constexpr double kSide = 40;
    static constexpr double kRestTop = 16;
    static constexpr double kRingInset = 10;

    bool visible = false;
    QRectF disc;
    QRectF ring;
    double startAngle = 90;
    double sweep = 0;
    double stroke = 2.5;
};
// `turn` is the spinner's share of its turn (0 to 1) while refreshing.
PullIndicatorGeometry pullIndicatorGeometry(double width, const PullRefreshState &state, double stroke, double turn);

// A pull-to-refresh area around a list, under its key: pulling the list past its top and
// letting go runs the refresh once, with a spinner drawn at the given stroke width until the
// refresh ends. A pull while it runs does nothing.
class OvixPullRefresh : public QWidget
{
    Q_OBJECT
public:
    using Refresh = std::function<QCoro::Task<void>()>;
    static constexpr int kSpinMillis = 1000;

    OvixPullRefresh(const QString &key, QAbstractScrollArea *list, double strokeWidth, Refresh onRefresh,
                    const SkinPalette &palette, QWidget *parent = nullptr);

    const PullRefreshState &state() const { return state_; }
    OvixRefreshPhysics *physics() const { return physics_; }
    PullIndicatorGeometry indicatorGeometry() const;
    // Runs the refresh as a pull let go past the arm distance would (a wheel past the top, a
    // key), with the spinner; nothing while one runs.
    void refreshNow();
    // F5 on `page` runs the refresh as refreshNow does (addRefreshKey).
    void refreshOnKey(QWidget *page);
    void setMotionGate(OvixMotionGate gate) { motionPlays_ = std::move(gate); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Indicator;

    QCoro::Task<void> runRefresh();
    void follow();

    QPointer<QAbstractScrollArea> list_;
    double stroke_;
    Refresh onRefresh_;
    PullRefreshState state_;
    OvixRefreshPhysics *physics_ = nullptr;
    Indicator *indicator_ = nullptr;
    QVariantAnimation *spin_ = nullptr;
    OvixMotionGate motionPlays_ = defaultMotionGate();
};

} // namespace orvane
