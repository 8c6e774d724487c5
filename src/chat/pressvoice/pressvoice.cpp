/*
 * Turns mouse input on a hold-to-talk button into calls on a PressvoiceController and mirrors that
 * controller's state back into widgets. An event filter on the button tracks one left-button press
 * and forwards it as start, moveTo, release or cancel. In the other direction, the controller's
 * changed signal drives the button's shade, the overlay on the window and the rows of kept clips.
 * The widget does not own the controller, so it reaches it through a guarded pointer and detaches
 * before switching or going away.
 */
#include "chat/pressvoice/pressvoice.h"

#include "chat/pressvoice/pressvoice_overlay.h"
#include "chat/pressvoice/pressvoice_overlay_parts.h"
#include "ui/kit/ovix_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// The hold-to-talk button: a full-width pill in the surface colour, darkened 8% while the
// controller is busy. It only paints; the control handles its pointer.
class PressvoiceHoldButton final : public QWidget
{
public:
    PressvoiceHoldButton(QWidget *parent) : QWidget(parent), animation_(new QVariantAnimation(this))
    {
        setObjectName(Pressvoice::kKey);
        setAccessibleName(QStringLiteral("按住 说话"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        animation_->setDuration(120);
        // The animation is the sole writer of darkening_, and each step repaints the button
        // through fill.
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            darkening_ = value.toDouble();
            update();
        });
    }

    void setLook(const QString &label, const PressvoiceColors &colours, double height, double radius)
    {
        label_ = label;
        colours_ = colours;
        radius_ = radius;
        setAccessibleName(label);
        // The theme height may be fractional, while a widget height is a whole pixel count.
        setFixedHeight(int(std::lround(height)));
        update();
    }

    void setActive(bool active)
    {
        // Called on every controller change, including each tick, so an unchanged value must not
        // restart the fade.
        if (active == active_)
            return;
        active_ = active;
        animation_->stop();
        // Starts from the current shade, so reversing midway does not jump: a fade interrupted at
        // 0.05 runs from 0.05 back to 0.
        animation_->setStartValue(darkening_);
        animation_->setEndValue(active ? 0.08 : 0.0);
        animation_->start();
    }

    QColor fill() const { return pressvoiceMix(colours_.surface, Qt::black, darkening_); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill());
        // Caps the corner at half the height. With the default 999 and a height of 44 the radius
        // is 22, which gives a full pill.
        const double radius = std::min(radius_, height() / 2.0);
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        QFont font = this->font();
        font.setPixelSize(15);
        font.setWeight(QFont::Medium);
        painter.setFont(font);
        painter.setPen(colours_.onSurface);
        painter.drawText(rect(), Qt::AlignCenter, label_);
    }

private:
    QVariantAnimation *animation_;
    QString label_;
    PressvoiceColors colours_;
    double radius_ = 999;
    bool active_ = false;
    double darkening_ = 0;
};

// The cast holds because button_ is created as a PressvoiceHoldButton in the constructor and is
// not reassigned. The header can name it only as a QWidget, since the class is local to this file.
PressvoiceHoldButton *holdButton(QWidget *widget) { return static_cast<PressvoiceHoldButton *>(widget); }

} // namespace

Pressvoice::Pressvoice(PressvoiceSettings settings, OvixTheme theme, QWidget *parent)
    : QWidget(parent), theme_(std::move(theme)), pendingBox_(new QWidget(this)),
      pendingRows_(new QVBoxLayout(pendingBox_)), button_(new PressvoiceHoldButton(this))
{
    pendingRows_->setContentsMargins(0, 0, 0, 0);
    pendingRows_->setSpacing(4);
    pendingBox_->hide();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(pendingBox_);
    column->addWidget(button_);
    button_->installEventFilter(this);
    // Runs last because it needs the button, the rows and the layout in place.
    setSettings(std::move(settings));
}

Pressvoice::~Pressvoice()
{
    if (listened_) {
        // Disconnected first: detach may cancel a recording and emit changed, which would
        // otherwise run syncOverlay on a widget that is being destroyed.
        disconnect(listened_, nullptr, this, nullptr);
        // A recording still running is cancelled and its file deleted.
        listened_->detach();
    }
    // The overlay is a child of the window, not of this widget, so it would stay on screen if it
    // were not removed here.
    removeOverlay();
}

void Pressvoice::setSettings(PressvoiceSettings settings)
{
    settings_ = std::move(settings);
    // Resolved before the button, overlay and rows are updated, since all of them take their
    // colours from here.
    colours_ = settings_.theme.resolve(theme_);
    holdButton(button_)->setLook(settings_.copy.hold, colours_, settings_.theme.buttonHeight,
                                 settings_.theme.buttonRadius);
    // A rebuild with the same controller must not go through listenTo, whose detach would cancel
    // the recording in progress.
    if (listened_ != settings_.controller)
        listenTo(settings_.controller);
    // Attached on every call, so the controller picks up the host's newest callbacks and limits
    // even while it is recording.
    if (settings_.controller)
        settings_.controller->attach(bindingFrom(settings_));
    syncPending();
}

// Carries over what the controller works with; theme, desktop and the controller pointer concern
// the widget alone and stay behind.
PressvoiceBinding Pressvoice::bindingFrom(const PressvoiceSettings &settings) const
{
    PressvoiceBinding binding;
    binding.recorder = settings.recorder;
    binding.send = settings.send;
    binding.transcribe = settings.transcribe;
    binding.replaceComposerText = settings.replaceComposerText;
    binding.transcribed = settings.transcribed;
    binding.notice = settings.notice;
    binding.startFailed = settings.startFailed;
    binding.copy = settings.copy;
    binding.tick = settings.tick;
    binding.maxDuration = settings.maxDuration;
    binding.transcribeLimit = settings.transcribeLimit;
    return binding;
}

void Pressvoice::listenTo(PressvoiceController *controller)
{
    if (listened_) {
        // Cut before detach, so a cancel on the old controller does not update the widgets in the
        // middle of the switch.
        disconnect(listened_, nullptr, this, nullptr);
        listened_->detach();
    }
    removeOverlay();
    // Forgets a press still held, so letting go later does not release on the new controller.
    tracking_ = false;
    downAt_.reset();
    listened_ = controller;
    if (listened_) {
        connect(listened_, &PressvoiceController::changed, this, [this] {
            syncOverlay();
            syncPending();
        });
        // A page that goes first takes its controller with it.
        connect(listened_, &QObject::destroyed, this, [this] { removeOverlay(); });
    }
    // The new controller may already be busy, so the button and overlay are matched to it now and
    // not at its next change.
    syncOverlay();
}

double Pressvoice::zoneWidth() const
{
    // On a 1400 px desktop window this gives 560, so pressvoiceZoneThreshold asks for a pull of
    // 0.18 * 560 = 100.8 px. The full width would ask for its upper limit of 120.
    const double width = window()->width();
    return settings_.desktop ? std::min(width, 560.0) : width;
}

void Pressvoice::syncOverlay()
{
    const bool busy = listened_ && listened_->state() != PressvoiceState::idle;
    holdButton(button_)->setActive(busy);
    // changed also fires on every tick, so an overlay that already exists is kept.
    if (busy && !overlay_) {
        QWidget *host = window();
        // window returns the widget itself when it has no parent window.
        if (!host || host == this)
            return; // no window to cover
        overlay_ = new PressvoiceOverlay(listened_, settings_.copy, colours_, host);
        // The filter stays on the window after the overlay is gone. Comparing with the last host
        // avoids installing it again and moves it when the control has been placed in another
        // window.
        if (watchedWindow_ != host) {
            if (watchedWindow_)
                watchedWindow_->removeEventFilter(this);
            watchedWindow_ = host;
            host->installEventFilter(this);
        }
    } else if (!busy) {
        removeOverlay();
    }
}

void Pressvoice::removeOverlay()
{
    if (!overlay_)
        return;
    // Later: the change that ends it may come from a tap on the overlay itself.
    overlay_->hide();
    // The overlay lives on until the event loop deletes it, so it is cut off from the controller
    // now.
    overlay_->setController(nullptr);
    overlay_->deleteLater();
    // Cleared at once, so a new hold can get a fresh overlay before the old one is deleted.
    overlay_ = nullptr;
}

void Pressvoice::syncPending()
{
    const QList<PressvoiceClip> pending = listened_ ? listened_->pending() : QList<PressvoiceClip>();
    // Most changes, such as ticks, leave the kept clips alone, so the rows are rebuilt just when
    // the list differs.
    if (pending == shownPending_)
        return;
    shownPending_ = pending;
    while (QLayoutItem *item = pendingRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The row actions can outlive the controller, so they capture a guarded pointer and check it
    // on each tap.
    QPointer<PressvoiceController> controller = listened_;
    for (const PressvoiceClip &clip : pending) {
        auto *row = new QWidget(pendingBox_);
        row->setObjectName(QStringLiteral("pressvoicePending"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 0, 0, 0);
        line->setSpacing(8);
        // Rounds to the nearest second: 2400 ms shows as 2 and 2600 ms as 3.
        const int seconds = int(std::lround(double(clip.milliseconds) / 1000.0));
        auto *label = new QLabel(QStringLiteral("%1 %2″").arg(settings_.copy.kept).arg(seconds), row);
        label->setTextFormat(Qt::PlainText);
        QPalette labelColours = label->palette();
        labelColours.setColor(QPalette::WindowText, colours_.onSurface);
        label->setPalette(labelColours);
        OvixButtonLook textLook;
        textLook.variant = OvixButtonVariant::text;
        textLook.size = OvixButtonSize::small;
        auto *discard = new OvixButton(theme_, settings_.copy.discard, textLook, defaultMotionGate(), row);
        discard->setKey(QStringLiteral("pressvoicePendingDiscard"));
        // The clip is captured by value, and the controller finds it again in its list by
        // equality.
        discard->setAction([controller, clip] {
            if (controller)
                controller->discardPending(clip);
        });
        OvixButtonLook filledLook;
        filledLook.size = OvixButtonSize::small;
        filledLook.background = colours_.accent;
        filledLook.foreground = QColor(Qt::white);
        auto *send = new OvixButton(theme_, settings_.copy.send, filledLook, defaultMotionGate(), row);
        send->setKey(QStringLiteral("pressvoicePendingSend"));
        send->setAction([controller, clip] {
            if (controller)
                controller->sendPending(clip);
        });
        line->addWidget(label, 1);
        line->addWidget(discard);
        line->addWidget(send);
        pendingRows_->addWidget(row);
        row->show();
    }
    pendingBox_->setVisible(!pending.isEmpty());
}

bool Pressvoice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == button_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt sends a double-click event in place of the second press, so without this case a hold
        // started soon after a click would be ignored.
        case QEvent::MouseButtonDblClick: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton)
                onDown(mouse->position());
            return true;
        }
        case QEvent::MouseMove:
            // While a button is down Qt keeps sending moves to the pressed widget, so positions
            // far outside the button still arrive and can reach the side zones.
            onMove(static_cast<QMouseEvent *>(event)->position());
            return true;
        case QEvent::MouseButtonRelease:
            // Only the left button is tracked: letting go of another releases nothing.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                onUp();
            return true;
        // A hidden button may get no release event, so the hold is ended here. The event itself is
        // passed on.
        case QEvent::Hide:
            onCancel();
            break;
        default:
            break;
        }
    } else if (watched == watchedWindow_ && event->type() == QEvent::WindowDeactivate) {
        // The window lost the pointer while it was held.
        onCancel();
    }
    return QWidget::eventFilter(watched, event);
}

void Pressvoice::onDown(const QPointF &position)
{
    if (tracking_ || !listened_)
        return;
    // Mirrors the conditions under which start would return without doing anything; otherwise the
    // press would be tracked with no recording behind it.
    if (!listened_->binding() || listened_->state() != PressvoiceState::idle || listened_->releasing())
        return;
    // Set before start, which emits changed before it first waits for the recorder.
    tracking_ = true;
    downAt_ = position;
    listened_->start();
}

void Pressvoice::onMove(const QPointF &position)
{
    if (!tracking_ || !downAt_ || !listened_)
        return;
    // Measured from the press point, not from the button's centre, and vertical movement plays no
    // part.
    const double dx = position.x() - downAt_->x();
    const bool transcribeAllowed = listened_->binding() && listened_->binding()->transcribe;
    listened_->moveTo(pressvoiceZoneFor(transcribeAllowed, dx, zoneWidth()));
}

void Pressvoice::onUp()
{
    if (!tracking_)
        return;
    // Cleared before the call, so a later Hide or WindowDeactivate no longer cancels. If the time
    // limit has already ended the recording, release returns without effect.
    tracking_ = false;
    downAt_.reset();
    if (listened_)
        listened_->release();
}

void Pressvoice::onCancel()
{
    // Without a tracked press nothing is cancelled, so a transcription that began when the button
    // was let go survives a switch to another window.
    if (!tracking_)
        return;
    tracking_ = false;
    downAt_.reset();
    if (listened_)
        listened_->cancel();
}

} // namespace orvane

#include "moc_pressvoice.cpp"
