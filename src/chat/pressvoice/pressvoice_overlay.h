#pragma once

#include "chat/pressvoice/pressvoice_copy.h"
#include "chat/pressvoice/pressvoice_theme.h"
#include "chat/pressvoice/pressvoice_wave.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace orvane {

class PressvoiceBubble;
class PressvoiceController;
class PressvoiceFrost;
class PressvoicePill;
class PressvoiceSendArc;

// What covers the chat window while hold-to-talk records or transcribes: the frosted window,
// the recording hint, the picture of what a release does and the three release zones (cancel
// on the left, text on the right, send along the bottom). Redrawn on every change of the
// controller; the wave animation runs only while recording.
class PressvoiceOverlay final : public QWidget
{
    Q_OBJECT
public:
    // Covers `window` (a child of it, raised over everything and following its size).
    PressvoiceOverlay(PressvoiceController *controller, PressvoiceCopy copy, PressvoiceColors colours,
                      QWidget *window);
    ~PressvoiceOverlay() override;

    void setController(PressvoiceController *controller);
    const PressvoiceWave &wave() const { return wave_; }
    const QVariantAnimation &waveAnimation() const { return *waveAnimation_; }
    // One frame of the wave at `tMicros` of animation time.
    void onFrame(qint64 tMicros);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();
    void syncWave();
    void layoutParts();
    void refreshFrost();

    QPointer<PressvoiceController> controller_;
    PressvoiceCopy copy_;
    PressvoiceColors colours_;
    PressvoiceWave wave_;
    QVariantAnimation *waveAnimation_;
    PressvoiceFrost *frost_;
    QLabel *hint_;
    PressvoiceBubble *bubble_;
    PressvoicePill *cancelPill_;
    PressvoicePill *textPill_;
    QWidget *textSpace_;
    PressvoiceSendArc *sendArc_;
};

} // namespace orvane
