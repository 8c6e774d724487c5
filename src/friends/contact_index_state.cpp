/*
 * Maps a point on the index bar to a letter and runs the bar's show and hide cycle on one timer.
 * select() goes through reveal(), and both reveal() and release() restart the timer; when it
 * fires, hide() drops the visible flag and the bubble together. changed() goes out only when one
 * of those two values has changed.
 */
#include "friends/contact_index_state.h"

#include "core/base/time_source.h"

#include <QPointer>
#include <cmath>

namespace orvane {

int contactIndexAt(double y, double height, int count)
{
    // Written as a negation so that a NaN height is turned away too.
    if (!(height > 0) || count <= 0 || std::isnan(y))
        return -1;
    // With 26 letters over a height of 520, y = 45 gives floor(2.25) = 2, while y = 520 gives 26
    // and is clamped to 25.
    const double at = std::floor(y / height * count);
    if (at < 0)
        return 0;
    return at >= count ? count - 1 : int(at);
}

ContactIndexState::ContactIndexState(TimerSource *timers, QObject *parent) : QObject(parent)
{
    QPointer<ContactIndexState> self(this);
    hideTimer_ = (timers ? *timers : systemTimers()).createTimer([self] {
        if (self)
            self->hide();
    });
}

ContactIndexState::~ContactIndexState() = default;

bool ContactIndexState::hideArmed() const
{
    return hideTimer_->isActive();
}

void ContactIndexState::select(const QString &letter, bool withBubble)
{
    reveal();
    if (withBubble && bubble_ != letter) {
        bubble_ = letter;
        Q_EMIT changed();
    }
}

void ContactIndexState::reveal()
{
    armHide();
    if (!visible_) {
        visible_ = true;
        Q_EMIT changed();
    }
}

void ContactIndexState::release()
{
    if (bubble_) {
        bubble_.reset();
        Q_EMIT changed();
    }
    armHide();
}

void ContactIndexState::armHide()
{
    hideTimer_->stop();
    hideTimer_->start(kHideAfter);
}

void ContactIndexState::hide()
{
    if (!visible_ && !bubble_)
        return;
    visible_ = false;
    bubble_.reset();
    Q_EMIT changed();
}

} // namespace orvane

#include "moc_contact_index_state.cpp"
