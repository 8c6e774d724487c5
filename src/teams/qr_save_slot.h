#pragma once

#include "media/pictures_folder/qr_album.h"
#include "ui/theme/ovix_theme.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>

namespace orvane {

class OvixButton;

// Saves a captured card under a file name; saveQrPng in the program, a folder of the test's
// choosing in tests.
using QrAlbumSave = std::function<QCoro::Task<QrAlbumResult>(QByteArray png, QString name)>;

// A QR card in a capture frame (an 8 px margin that belongs to the picture) over the text
// button "保存到相册", which saves the framed card as a PNG under the album file name and says
// how that went in a snack bar. One save at a time: the button reads "保存中" and takes no
// press meanwhile.
class QrSaveSlot final : public QWidget
{
public:
    static constexpr int kFrameMargin = 8;
    // The card is captured at twice its size, so the saved code stays sharp when viewed large.
    static constexpr int kCaptureScale = 2;

    QrSaveSlot(const OvixTheme &theme, QString albumFileName, QWidget *card, const QString &buttonKey,
               QrAlbumSave save = {}, QWidget *parent = nullptr);

    QWidget *frame() const { return frame_; }
    OvixButton *button() const { return button_; }
    bool saving() const { return saving_; }
    const QString &albumFileName() const { return fileName_; }

    // The framed card as PNG bytes; empty when it has not been laid out.
    QByteArray capture() const;
    QCoro::Task<void> save();

private:
    void render();

    OvixTheme theme_;
    QString fileName_;
    QrAlbumSave save_;
    QWidget *frame_;
    OvixButton *button_;
    bool saving_ = false;
};

// A page body holding the slot in its middle, scrolled when the window is too small for it.
QWidget *qrSaveSlotBody(QrSaveSlot *slot);

} // namespace orvane
