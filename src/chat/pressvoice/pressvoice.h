#pragma once

#include "chat/pressvoice/pressvoice_controller.h"
#include "chat/pressvoice/pressvoice_overlay.h"
#include "chat/pressvoice/pressvoice_theme.h"
#include "ui/theme/ovix_theme.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QVBoxLayout;
class QVariantAnimation;

namespace orvane {


// What the host hands the hold-to-talk control; a new set on every rebuild.
struct PressvoiceSettings
{
    std::shared_ptr<PressvoiceRecorder> recorder;
    std::function<QCoro::Task<void>(PressvoiceClip)> send;
    std::function<QCoro::Task<std::optional<QString>>(PressvoiceClip)> transcribe; // empty: no text zone
    QPointer<PressvoiceController> controller;
    std::function<void(const QString &)> replaceComposerText;
    std::function<void(const QString &)> transcribed;
    std::function<void(const QString &)> notice;
    std::function<void(RecordStartFailure)> startFailed;
    PressvoiceCopy copy;
    PressvoiceTheme theme;
    // Caps the width the zones are measured on at 560.
    bool desktop = false;
    std::chrono::milliseconds tick{1000};
    std::chrono::milliseconds maxDuration{60000};
    std::chrono::milliseconds transcribeLimit{30000};
};

// The hold-to-talk button of the desktop composer's voice mode, key "chatHoldToTalk"
// ("按住 说话"), with a row above it for every clip the controller keeps. Holding the left
// mouse button records; moving sideways picks the release zone; while the controller is not
// idle the window is covered by PressvoiceOverlay.
class Pressvoice final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kKey = QStringLiteral("chatHoldToTalk");

    Pressvoice(PressvoiceSettings settings, OvixTheme theme, QWidget *parent = nullptr);
    ~Pressvoice() override;

    void setSettings(PressvoiceSettings settings);
    const PressvoiceSettings &settings() const { return settings_; }
    QWidget *button() const { return button_; }
    PressvoiceOverlay *overlay() const { return overlay_; }
    // The width the zones are measured on: the window's, at most 560 on the desktop.
    double zoneWidth() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PressvoiceBinding bindingFrom(const PressvoiceSettings &settings) const;
    void listenTo(PressvoiceController *controller);
    void syncOverlay();
    void removeOverlay();
    void syncPending();
    void onDown(const QPointF &position);
    void onMove(const QPointF &position);
    void onUp();
    void onCancel();

    PressvoiceSettings settings_;
    OvixTheme theme_;
    PressvoiceColors colours_;
    QPointer<PressvoiceController> listened_;
    QPointer<PressvoiceOverlay> overlay_;
    QWidget *pendingBox_;
    QVBoxLayout *pendingRows_;
    QList<PressvoiceClip> shownPending_;
    QWidget *button_;
    QPointer<QWidget> watchedWindow_;
    bool tracking_ = false;
    std::optional<QPointF> downAt_;
};

} // namespace orvane
