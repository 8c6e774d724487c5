/*
 * Runs a looping animation from 0 to 1 and paints the star orbit at the current progress. Setters
 * for colour, palette and motion gate store their value and call refresh, which updates the tones
 * and decides whether the animation runs, resumes or holds a still frame. Showing the widget
 * refreshes too, and hiding it pauses the animation.
 */
#include "ui/kit/ovix_loading.h"

#include "ui/theme/app_colors.h"

#include <QPainter>
#include <QVariantAnimation>

namespace orvane {

int ovixLoadingSide(OvixLoadingSize size)
{
    switch (size) {
    case OvixLoadingSize::small:
        return 20;
    case OvixLoadingSize::medium:
        return 32;
    case OvixLoadingSize::large:
        break;
    }
    return 48;
}

QString toString(OvixLoadingSize size)
{
    switch (size) {
    case OvixLoadingSize::small:
        return QStringLiteral("OvixLoadingSize.small");
    case OvixLoadingSize::medium:
        return QStringLiteral("OvixLoadingSize.medium");
    case OvixLoadingSize::large:
        break;
    }
    return QStringLiteral("OvixLoadingSize.large");
}

// The palette is kept by address, so it must outlive the indicator or be replaced through
// setPalette. The tones are built from it at once, which gives refresh something to compare with.
OvixLoading::OvixLoading(const SkinPalette &palette, OvixLoadingSize size, QWidget *parent)
    : QWidget(parent), palette_(&palette), size_(size), tones_(OvixLoadingTones::brand(palette)),
      animation_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("ovix-loading"));
    setAccessibleName(QStringLiteral("加载中"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(kPeriodMillis);
    // A loop count of -1 repeats without end; only pause or stop halts it.
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setFixedSize(sizeHint());
}

void OvixLoading::setSideOverride(std::optional<int> side)
{
    // An empty override returns to the side of the size: a small one set to 18 goes back to 20.
    sideOverride_ = side;
    setFixedSize(sizeHint());
    update();
}

void OvixLoading::setMono(bool mono, std::optional<QColor> iconColour)
{
    mono_ = mono;
    iconColour_ = iconColour;
    refresh();
}

void OvixLoading::setPalette(const SkinPalette &palette)
{
    palette_ = &palette;
    refresh();
}

void OvixLoading::setMotionGate(OvixMotionGate gate)
{
    motionPlays_ = std::move(gate);
    refresh();
}

int OvixLoading::side() const
{
    return sideOverride_.value_or(ovixLoadingSide(size_));
}

double OvixLoading::progress() const
{
    return animation_->currentValue().toDouble();
}

bool OvixLoading::ticking() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

QSize OvixLoading::sizeHint() const
{
    return {side(), side()};
}

void OvixLoading::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintStarOrbit(painter, QSizeF(size()), progress(), tones_);
}

void OvixLoading::showEvent(QShowEvent *)
{
    refresh();
}

void OvixLoading::hideEvent(QHideEvent *)
{
    // Nothing to draw while hidden; showing again resumes where it stopped.
    if (ticking())
        animation_->pause();
}

void OvixLoading::refresh()
{
    const OvixLoadingTones tones = mono_ ? OvixLoadingTones::mono(iconColour_.value_or(OvixColors::accent()))
                                         : OvixLoadingTones::brand(*palette_);
    // Equal tones cause no repaint, so callers may repeat the same colour freely.
    if (!(tones == tones_)) {
        tones_ = tones;
        update();
    }
    // With motion off the animation is stopped and moved to 0.18 × 1600 = 288 ms, so progress()
    // reports the still frame. The gate is asked only in refresh.
    if (!motionPlays_()) {
        animation_->stop();
        animation_->setCurrentTime(int(kStillFrame * kPeriodMillis));
        update();
        return;
    }
    // While hidden nothing is started; showEvent calls refresh again once the widget is visible.
    if (!isVisible())
        return;
    // Resuming keeps the phase reached before hiding, whereas start would begin the turn anew.
    if (animation_->state() == QAbstractAnimation::Paused)
        animation_->resume();
    else if (!ticking())
        animation_->start();
}

} // namespace orvane
