/*
 * Switches the application between usable and locked. refresh() derives the guard, the child's
 * enabled flag and the lock layer from the presenter's state. A press on the layer's button runs
 * the presenter's press(), whose changed() signal leads back to refresh(). The layer is built when
 * first needed and afterwards only hidden and shown.
 */
#include "lumet/lumet_lock_overlay.h"

#include "lumet/lumet_back_guard.h"
#include "lumet/lumet_lock_layer.h"
#include "lumet/lumet_lock_presenter.h"

namespace orvane {

LumetLockOverlay::LumetLockOverlay(QWidget *child, LumetBackGuard *guard, QWidget *parent)
    : QWidget(parent), child_(child), guard_(guard), presenter_(new LumetLockPresenter(this))
{
    setObjectName(QStringLiteral("lumet.overlay"));
    if (child_) {
        // setParent() hides the widget it moves, hence the show() after it.
        child_->setParent(this);
        child_->show();
    }
    connect(presenter_, &LumetLockPresenter::changed, this, &LumetLockOverlay::refresh);
    refresh();
}

LumetLockOverlay::~LumetLockOverlay()
{
    // The guard is not owned here and may live on, so it must not stay locked by an overlay that
    // is gone. The QPointer is null if the guard went first.
    if (guard_)
        guard_->setLocked(false);
}

void LumetLockOverlay::setViewState(const LumetViewState &state) { presenter_->setViewState(state); }

void LumetLockOverlay::setCopy(const LumetCopy &copy)
{
    copy_ = copy;
    refresh();
}

void LumetLockOverlay::setTheme(const LumetTheme &theme)
{
    theme_ = theme;
    // A layer not built yet needs nothing now: layer() hands it the stored theme_ when it makes
    // it.
    if (layer_)
        layer_->setTheme(theme);
}

LumetLockLayer *LumetLockOverlay::layer()
{
    if (!layer_) {
        layer_ = new LumetLockLayer(this);
        layer_->hide();
        layer_->setTheme(theme_);
        layer_->setOnPrimary([this] { presenter_->press(); });
        layer_->setGeometry(rect());
    }
    return layer_;
}

void LumetLockOverlay::setActions(LumetActions actions) { presenter_->setActions(std::move(actions)); }

void LumetLockOverlay::setGuard(LumetBackGuard *guard)
{
    if (guard_ == guard)
        return;
    if (guard_)
        guard_->setLocked(false);
    guard_ = guard;
    refresh();
}

LumetBackGuard *LumetLockOverlay::guard() const { return guard_; }

bool LumetLockOverlay::showsLock() const { return presenter_->viewState().locked; }

void LumetLockOverlay::refresh()
{
    const bool locked = showsLock();
    if (guard_)
        guard_->setLocked(locked);
    if (child_)
        child_->setEnabled(!locked); // out of reach of keyboard focus and input
    if (!locked) {
        if (layer_)
            layer_->hide();
        return;
    }
    layer()->present({presenter_->viewState(), copy_, presenter_->busy(), presenter_->failed()});
    // Placing, raising and focusing happen only on the step from hidden to shown, so a change
    // while locked, such as busy turning on, does not grab the focus again.
    if (layer_->isHidden()) {
        layer_->setGeometry(rect());
        layer_->show();
        layer_->raise();
        layer_->setFocus(Qt::OtherFocusReason);
    }
}

void LumetLockOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (child_)
        child_->setGeometry(rect());
    if (layer_)
        layer_->setGeometry(rect());
}

} // namespace orvane
