#pragma once

#include "desktop/ports/dsk_ports.h"
#include "signin/signin_controller.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QScrollArea;

namespace orvane {

class AuthFieldRow;
class DskCaptionBar;
class DskResizeLayer;
class DskSignInBrand;
class DskSignInSegment;
class DskSourcePick;
class OvixButton;
class OvixTheme;
class QrLoginView;
class TimerSource;

// The desktop sign-in window: brand panel on the left, the form panel with its caption on the
// right; QR or password sign-in (with the e-mailed code when the server asks to verify this
// device), then the data-source pick. It renders its controller's state and forwards input.
class DskSignInWindow : public QWidget
{
public:
    static constexpr int kColumnWidth = 320;
    static constexpr int kButtonWidth = 180;

    // The window starts in QR mode and ends every accepted sign-in with the pick, whatever the
    // arguments say.
    DskSignInWindow(const OvixTheme &theme, SignInArgs args, DskPorts ports, QWidget *parent = nullptr);

    SignInController &controller() { return *controller_; }
    const DskPorts &ports() const { return ports_; }
    // The registration and reset flows; without them the links do nothing.
    void setOnOpenRegister(std::function<void()> open) { openRegister_ = std::move(open); }
    void setOnOpenForgot(std::function<void()> open) { openForgot_ = std::move(open); }
    // Remembers the frame, then hides the window to the tray; the program keeps running.
    void closeToTray();
    // The window's content size raised to the minimum, at 0, 0.
    DskWindowFrame frame() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Once the window's first frame is painted: the trace line and the desktop chrome.
    void afterFirstFrame();

    QWidget *buildForm();
    QWidget *buildPassword();
    QWidget *buildVerifyPanel(QWidget *parent);
    void render();
    void syncQr();
    void syncPick();

    std::unique_ptr<OvixTheme> theme_;
    SignInArgs args_;
    DskPorts ports_;
    SignInController *controller_;
    std::function<void()> openRegister_;
    std::function<void()> openForgot_;
    bool booted_ = false;
    bool framePending_ = false;
    QWidget *page_ = nullptr; // opaque: it is painted in every frame of the window

    DskResizeLayer *layer_ = nullptr;
    DskSignInBrand *brand_ = nullptr;
    QWidget *formColumn_ = nullptr;
    DskSignInSegment *segment_ = nullptr;
    QWidget *qrHolder_ = nullptr;
    QPointer<QrLoginView> qr_;
    QWidget *password_ = nullptr;
    AuthFieldRow *emailRow_ = nullptr;
    AuthFieldRow *passwordRow_ = nullptr;
    QWidget *verifyPanel_ = nullptr;
    QLabel *verifyHint_ = nullptr;
    AuthFieldRow *codeRow_ = nullptr;
    OvixButton *resend_ = nullptr;
    QLabel *error_ = nullptr;
    QLabel *notice_ = nullptr;
    QLabel *emptyHint_ = nullptr;
    OvixButton *primary_ = nullptr;
    OvixButton *register_ = nullptr;
    OvixButton *forgot_ = nullptr;
    QWidget *pickHolder_ = nullptr;
    QPointer<DskSourcePick> pick_;
    QLabel *pickError_ = nullptr;
};

} // namespace orvane
