#pragma once

#include "desktop/signin/flows/qr_login_controller.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

namespace orvane {

class OvixButton;
class QrCodeCard;
class OvixTheme;

struct QrLoginViewOptions
{
    QString key = QStringLiteral("qrLoginView");
    bool scrollable = false;               // its own vertical scroll region
    bool showBrand = false;                // the brand lockup on top
    std::optional<QString> hint;           // the default text when none
    std::optional<QString> subtitle;
    std::optional<QString> platform;       // sent when the session is created
    std::optional<QString> deviceName;
};

// "请用 <brand> 手机客户端扫码登录 · 仅拉取 24 小时内云端会话数据".
QString qrLoginDefaultHint();
// The brand's Chinese display name followed by "桌面版".
QString qrDesktopDeviceName();
// What the desktop sign-in window shows: its hint and subtitle, "windows" and the desktop
// device name, key "dsk-login-qr", no scrolling and no brand of its own.
QrLoginViewOptions qrLoginDesktopOptions();

// Signs the client in by a QR code that a signed-in phone scans and approves; the approved
// session goes to onAuthed.
class QrLoginView : public QWidget
{
public:
    QrLoginView(const OvixTheme &theme, std::shared_ptr<AuthApi> client, SignedInCallback onAuthed,
                QrLoginViewOptions options = {}, TimerSource &timers = systemTimers(),
                const Clock &clock = QrLoginController::qrMonotonicClock(), QWidget *parent = nullptr);

    QrLoginController &controller() { return *controller_; }
    const QrLoginViewOptions &options() const { return options_; }

private:
    void render();

    QrLoginViewOptions options_;
    QrLoginController *controller_;
    QLabel *creating_;
    QrCodeCard *card_;
    QWidget *expiredBlock_;
    OvixButton *refresh_;
    QLabel *error_;
    QWidget *errorBlock_;
};

} // namespace orvane
