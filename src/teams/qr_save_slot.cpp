/*
 * Shows a card in a frame with a save button, and turns the frame into a PNG when pressed. save()
 * marks the slot busy, captures the frame, awaits the save callable and reports the outcome, while
 * render() brings the button in line with the busy flag. Without a callable from the caller, the
 * picture goes to the album folder through saveQrPng.
 */
#include "teams/qr_save_slot.h"

#include "friends/friend_page_kit.h"
#include "friends/friend_screens.h"
#include "ui/kit/go_settings_prompt.h"
#include "ui/kit/ovix_button.h"

#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {

QrSaveSlot::QrSaveSlot(const OvixTheme &theme, QString albumFileName, QWidget *card, const QString &buttonKey,
                       QrAlbumSave save, QWidget *parent)
    : QWidget(parent), theme_(theme), fileName_(std::move(albumFileName)), save_(std::move(save))
{
    if (!save_)
        save_ = [](QByteArray png, QString name) { return saveQrPng(std::move(png), std::move(name)); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Holds the slot at its size hint; with the frame centred and not stretched, the picture has
    // the card and its margin but no spare space.
    column->setSizeConstraint(QLayout::SetFixedSize);
    frame_ = new QWidget;
    frame_->setObjectName(QStringLiteral("qrSaveFrame"));
    auto *inside = new QVBoxLayout(frame_);
    inside->setContentsMargins(kFrameMargin, kFrameMargin, kFrameMargin, kFrameMargin);
    inside->addWidget(card);
    column->addWidget(frame_, 0, Qt::AlignHCenter);
    button_ = friendTextButton(theme_, QStringLiteral("保存到相册"), buttonKey);
    column->addWidget(button_, 0, Qt::AlignHCenter);
    render();
}

void QrSaveSlot::render()
{
    const QString label = saving_ ? QStringLiteral("保存中") : QStringLiteral("保存到相册");
    button_->setText(label);
    button_->setAccessibleName(label);
    // With no action the button ignores presses during a save, in addition to the check at the top
    // of save().
    if (saving_)
        button_->setAction(nullptr);
    else
        button_->setAction([this] { save(); });
}

QByteArray QrSaveSlot::capture() const
{
    const QSize size = frame_->size();
    if (size.isEmpty() || !frame_->layout() || frame_->layout()->isEmpty())
        return {};
    // A frame of 200 by 240 gives an image of 400 by 480 pixels. The ratio set next lets painting
    // go on in the frame's own units, so the card fills the image at double detail.
    QImage image(size * kCaptureScale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kCaptureScale);
    // The margin is part of the picture: it gets the page's colour, not transparency that
    // viewers show as black.
    image.fill(theme_.colours().pageBg);
    // DrawChildren alone leaves out the frame's own background, so the colour filled in above
    // stays visible in the margin.
    frame_->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

QCoro::Task<void> QrSaveSlot::save()
{
    if (saving_)
        co_return;
    QPointer<QrSaveSlot> self(this);
    // Set before the capture and the wait so that a second call returns early. Each path that ends
    // with the slot still alive has to clear it and render again, or the button would stay dead.
    saving_ = true;
    render();
    const QByteArray png = capture();
    if (png.isEmpty()) {
        showFriendSnack(this, QStringLiteral("没能生成名片图片"), theme_);
        saving_ = false;
        render();
        co_return;
    }
    // A copy in the coroutine's frame: if the slot is destroyed during the wait, save_ goes with
    // it, while a running lambda coroutine still reads its captures from the callable.
    const QrAlbumSave save = save_;
    const QrAlbumResult result = co_await save(png, fileName_);
    if (!self)
        co_return;
    if (result.saved) {
        showFriendSnack(this, QStringLiteral("已保存到相册 ") + result.savedName.value_or(fileName_), theme_);
    } else if (result.denied) {
        // The Pictures folder never refuses; an album that does gets the settings prompt.
        const AppSettingsOpener opener = appSettingsOpener();
        showGoSettingsPrompt(bool(opener), this, theme_, QStringLiteral("qrSaveDenied"), qrAlbumDeniedHint(), opener,
                             QStringLiteral("qrSaveOpenSettings"));
    } else
        showFriendSnack(this, result.errorText.value_or(kQrAlbumSaveFailed), theme_);
    saving_ = false;
    render();
}

QWidget *qrSaveSlotBody(QrSaveSlot *slot)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    column->addWidget(slot, 0, Qt::AlignHCenter);
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Resizable content grows to the viewport, which gives the two stretches room to centre the
    // slot vertically.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

} // namespace orvane
