#pragma once

#include "friends/friend_screens.h"
#include "qr/scan_qr_state.h"
#include "teams/qr_save_slot.h"
#include "ui/theme/ovix_scaffold.h"

#include <QPointer>

class QLabel;

namespace orvane {

class ScanActionButton;
class ScanCameraView;

struct ScanQrPageInputs
{
    FriendScreens screens;
    QString accid;
    QString displayName;
    std::optional<QString> email;
    ScanQrPorts ports;
    // Whether a listed camera is opened; tests leave it off.
    bool camera = true;
    // How the my-QR page saves its card; saveQrPng when none.
    QrAlbumSave save;
};

// "扫吖": the camera view (when the system lists a camera) under the scan frame, a hint line,
// and "我的二维码", "相册" and "粘贴" (also Ctrl+V). It stays open until a valid code answers it.
class ScanQrPage final : public OvixScaffold
{
    Q_OBJECT
public:
    explicit ScanQrPage(ScanQrPageInputs inputs, QWidget *parent = nullptr);
    ~ScanQrPage() override;

    ScanQrState *state() const { return state_; }
    ScanCameraView *camera() const { return camera_; }

    // "我的二维码": the user's card over this page.
    void openMine();
    // Reads the clipboard's picture.
    void paste();

private:
    void render();

    ScanQrPageInputs inputs_;
    ScanQrState *state_;
    ScanCameraView *camera_ = nullptr;
    QLabel *hint_;
    ScanActionButton *mine_;
    ScanActionButton *album_;
    ScanActionButton *clipboard_;
};

} // namespace orvane
