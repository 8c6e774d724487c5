/*
 * Shows the controller's state as a layer over the whole chat window. Each changed signal runs
 * syncWave, which starts or stops the frame clock, and then sync, which reads the state anew and
 * turns it into texts, picture and highlights. The clock calls onFrame, which feeds the recording
 * level into wave_ and repaints the bubble. Positions do not depend on the state: layoutParts sets
 * them on resize. The backdrop is a blurred grab of the window, taken while the layer is hidden.
 */
#include "chat/pressvoice/pressvoice_overlay.h"

#include "chat/pressvoice/pressvoice_controller.h"
#include "chat/pressvoice/pressvoice_overlay_parts.h"

#include <QEvent>
#include <QLabel>
#include <QVariantAnimation>

namespace orvane {

namespace {

// PressvoicePill::paintEvent draws its face with its own 64, so the two must change together.
constexpr int kPillHeight = 64;
// 64 * 0.04 is 2.56 pixels, which fits into 4.
constexpr int kPillGrowth = 4; // room above a pill for its 1.04 growth
constexpr int kArcHeight = 132;
constexpr int kBottomInset = 0; // a desktop window has no safe inset
constexpr int kHintGap = 10;

PressvoicePartLook cancelLook(const PressvoiceColors &colours)
{
    return {QColor::fromRgba(0xFF3A3A3C), Qt::white, colours.danger, Qt::white};
}

PressvoicePartLook textLook()
{
    return {QColor::fromRgba(0xFF4A4A4C), Qt::white, QColor::fromRgba(0xFFEDEDED), QColor::fromRgba(0xFF191919)};
}

PressvoicePartLook sendLook()
{
    return {QColor::fromRgba(0xFF2A2A2C), QColor::fromRgba(0xFF8A8A8A), QColor::fromRgba(0xFFEDEDED),
            QColor::fromRgba(0xFF191919)};
}

} // namespace

// Members initialise in the order the header declares them: copy_ takes the parameter first, so
// the parts after it read copy_, not the moved-from copy. frost_ is the first child widget created
// and so lies under the others.
PressvoiceOverlay::PressvoiceOverlay(PressvoiceController *controller, PressvoiceCopy copy, PressvoiceColors colours,
                                     QWidget *window)
    : QWidget(window), copy_(std::move(copy)), colours_(colours), waveAnimation_(new QVariantAnimation(this)),
      frost_(new PressvoiceFrost(QImage(), colours.scrim, this)), hint_(new QLabel(this)),
      bubble_(new PressvoiceBubble(wave_, colours.danger, colours.accent, copy_.transcribing, this)),
      cancelPill_(new PressvoicePill(true, cancelLook(colours), this)),
      textPill_(new PressvoicePill(false, textLook(), this)), textSpace_(new QWidget(this)),
      sendArc_(new PressvoiceSendArc(copy_.releaseToSend, sendLook(), kBottomInset, this))
{
    setObjectName(QStringLiteral("pressvoiceOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);

    hint_->setObjectName(QStringLiteral("pressvoiceHint"));
    hint_->setTextFormat(Qt::PlainText);
    hint_->setAlignment(Qt::AlignCenter);
    QFont hintFont = hint_->font();
    hintFont.setPixelSize(13);
    hint_->setFont(hintFont);
    QPalette hintColours = hint_->palette();
    QColor hintText(Qt::white);
    hintText.setAlphaF(0.8f);
    hintColours.setColor(QPalette::WindowText, hintText);
    hint_->setPalette(hintColours);

    cancelPill_->setObjectName(QStringLiteral("pressvoiceKeyCancel"));
    textPill_->setObjectName(QStringLiteral("pressvoiceKeyText"));
    textSpace_->setObjectName(QStringLiteral("pressvoiceKeyText"));
    // controller_ is a QPointer, so a tap after the controller's destruction does nothing.
    cancelPill_->setOnTap([this] {
        if (controller_)
            controller_->cancel();
    });

    waveAnimation_->setDuration(1000);
    waveAnimation_->setStartValue(0.0);
    waveAnimation_->setEndValue(1.0);
    waveAnimation_->setLoopCount(-1);
    connect(waveAnimation_, &QVariantAnimation::valueChanged, this, [this] {
        // currentLoopTime starts over with each loop, so the finished loops are added to keep the
        // time rising: loop 3 at 250 ms gives 3250 ms, passed on as 3250000 microseconds.
        const qint64 millis = qint64(waveAnimation_->currentLoop()) * waveAnimation_->duration()
                              + waveAnimation_->currentLoopTime();
        onFrame(millis * 1000);
    });

    // The window as it is now, before the overlay shows over it, is what the frost blurs.
    refreshFrost();
    window->installEventFilter(this);
    setGeometry(window->rect());
    setController(controller);
    raise();
    show();
}

PressvoiceOverlay::~PressvoiceOverlay()
{
    if (QWidget *window = parentWidget())
        window->removeEventFilter(this);
}

// The same pointer returns early, so changed is not connected twice. Null is allowed after a real
// controller: the wave stops and the parts show idle.
void PressvoiceOverlay::setController(PressvoiceController *controller)
{
    if (controller_ == controller)
        return;
    if (controller_)
        disconnect(controller_, nullptr, this, nullptr);
    controller_ = controller;
    if (controller_) {
        connect(controller_, &PressvoiceController::changed, this, [this] {
            syncWave();
            sync();
        });
    }
    syncWave();
    sync();
}

void PressvoiceOverlay::refreshFrost()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    // grab() paints visible children too, so a showing overlay would be blurred into its own
    // backdrop. It comes back only if it was visible, which keeps the constructor's call from
    // showing it early.
    const bool shown = isVisible();
    if (shown)
        hide();
    frost_->setBlurred(pressvoiceBlur(window->grab().toImage(), 6));
    if (shown)
        show();
}

bool PressvoiceOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        refreshFrost();
    }
    return QWidget::eventFilter(watched, event);
}

void PressvoiceOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

// The running check lets the changed signals of a recording pass without touching the clock.
// Sliding into the cancel or transcribe zone leaves the recording state and stops it too, though
// the finger is still down.
void PressvoiceOverlay::syncWave()
{
    const bool recording = controller_ && controller_->state() == PressvoiceState::recording;
    if (recording && waveAnimation_->state() != QAbstractAnimation::Running)
        waveAnimation_->start();
    else if (!recording)
        waveAnimation_->stop();
}

void PressvoiceOverlay::onFrame(qint64 tMicros)
{
    if (!controller_)
        return;
    if (wave_.onFrame(tMicros, controller_->capturing(), controller_->level()))
        bubble_->update();
}

void PressvoiceOverlay::sync()
{
    const PressvoiceState state = controller_ ? controller_->state() : PressvoiceState::idle;
    const PressvoiceBinding *binding = controller_ ? controller_->binding() : nullptr;

    hint_->setVisible(state == PressvoiceState::recording);
    if (state == PressvoiceState::recording) {
        // Whole seconds, rounded down: 7900 ms shows as 7.
        const int elapsed = int(controller_->elapsed().count() / 1000);
        const int limit = binding ? int(binding->maxDuration.count() / 1000) : 60;
        hint_->setText(copy_.recordingHint(elapsed, limit));
    }

    switch (state) {
    case PressvoiceState::cancelZone:
        bubble_->setPicture(PressvoiceBubble::Picture::cancel);
        break;
    // The loading picture already appears while the finger is in the zone, before any
    // transcription runs.
    case PressvoiceState::transcribeZone:
    case PressvoiceState::transcribing:
        bubble_->setPicture(PressvoiceBubble::Picture::loading);
        break;
    case PressvoiceState::idle:
    case PressvoiceState::recording:
        bubble_->setPicture(PressvoiceBubble::Picture::wave);
        break;
    }

    const bool cancelling = state == PressvoiceState::cancelZone;
    cancelPill_->setState(cancelling ? QStringLiteral("松开 取消") : copy_.cancel, cancelling);

    // Without a transcribe callback the pill goes and textSpace_ takes its place.
    const bool transcribeAllowed = binding && binding->transcribe;
    textPill_->setVisible(transcribeAllowed);
    textSpace_->setVisible(!transcribeAllowed);
    const QString text = state == PressvoiceState::transcribing     ? copy_.transcribing
                         : state == PressvoiceState::transcribeZone ? QStringLiteral("松开 转文字")
                                                                    : copy_.slideToText;
    textPill_->setState(text, state == PressvoiceState::transcribeZone || state == PressvoiceState::transcribing);

    sendArc_->setHighlighted(state == PressvoiceState::recording);
    update();
}

void PressvoiceOverlay::layoutParts()
{
    const int w = width();
    const int h = height();
    frost_->setGeometry(rect());

    const int arcHeight = kArcHeight + kBottomInset;
    const int arcTop = h - arcHeight;
    sendArc_->setGeometry(0, arcTop, w, arcHeight);

    const int pillWidth = w * 45 / 100;
    // For a 400 x 800 window arcTop is 668 and pillTop 592; the pill widgets end at 660, 8 pixels
    // above the arc.
    const int pillTop = arcTop - kPillHeight - kPillGrowth - 8;
    // The painter divides by the same 1.05 to get the face back: a face of 180 needs a box of 189.
    const int pillBox = int(pillWidth * 1.05);
    cancelPill_->setGeometry(0, pillTop, pillBox, kPillHeight + kPillGrowth);
    textPill_->setGeometry(w - pillBox, pillTop, pillBox, kPillHeight + kPillGrowth);
    textSpace_->setGeometry(textPill_->geometry());

    // The hint and the picture sit centred a little below the middle (60% of the height).
    const int bubbleWidth = w / 2;
    const int bubbleHeight = 72 + PressvoiceBubble::kTail;
    const int hintHeight = hint_->sizeHint().height();
    const int groupHeight = hintHeight + kHintGap + bubbleHeight;
    const int groupTop = int(h * 0.6) - groupHeight / 2;
    hint_->setGeometry(0, groupTop, w, hintHeight);
    bubble_->setGeometry((w - bubbleWidth) / 2, groupTop + hintHeight + kHintGap, bubbleWidth, bubbleHeight);
}

} // namespace orvane

#include "moc_pressvoice_overlay.cpp"
