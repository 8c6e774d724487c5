/*
 * Builds the window's caption row and keeps its maximise button in step with the window. Button
 * clicks and drags go out to the window port, except close, which runs the caller's callback. The
 * state comes back by reading the port, after a toggle, on a frame notification and once at the
 * end of construction, and the button changes only when that state differs from the one last
 * shown.
 */
#include "desktop/caption/caption_bar.h"

#include "ui/theme/ovix_theme.h"
#include "desktop/caption/caption_button.h"
#include "desktop/caption/caption_drag.h"
#include "desktop/ports/dsk_window_memory.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace orvane {

namespace {

constexpr QRgb kCaptionTitleColour = 0xFF8A8A8F;
constexpr int kCaptionTitlePx = 12;
constexpr int kCaptionTitleInset = 16;

QString captionMaxTooltip(bool maximized)
{
    return maximized ? QStringLiteral("还原") : QStringLiteral("最大化");
}

} // namespace

DskCaptionDrag *dskWindowDragArea(std::shared_ptr<DskWindowMemory> window, QWidget *child,
                                  std::function<void()> onDoubleClick, const QString &key, QWidget *parent)
{
    // The drag callback holds its own share of the window port, so the port stays alive as long as
    // the callback does.
    return new DskCaptionDrag(child, [window] { window->drag(); }, std::move(onDoubleClick), key, parent);
}

DskCaptionBar::DskCaptionBar(std::shared_ptr<DskWindowMemory> window, const QString &title,
                             std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), window_(std::move(window)), onClose_(std::move(onClose))
{
    setFixedHeight(kCaptionBarHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 1); // the bottom rule
    row->setSpacing(0);

    auto *name = new QLabel(title);
    name->setTextFormat(Qt::PlainText);
    name->setContentsMargins(kCaptionTitleInset, 0, 0, 0);
    QFont font;
    font.setFamilies(ovixFontFamilies());
    font.setPixelSize(kCaptionTitlePx);
    name->setFont(font);
    QPalette colours = name->palette();
    colours.setColor(QPalette::WindowText, QColor::fromRgba(kCaptionTitleColour));
    name->setPalette(colours);
    // The stretch of 1 gives the title's drag area all the width the three buttons leave.
    row->addWidget(dskWindowDragArea(window_, name, [this] { toggleMaximize(); },
                                     QStringLiteral("dsk-caption-drag"), this),
                   1);

    auto *minButton = new DskCaptionButton(CaptionGlyph::minimize, QStringLiteral("dsk-caption-min"),
                                           QStringLiteral("最小化"), this);
    connect(minButton, &QAbstractButton::clicked, this, [this] { window_->minimize(); });
    // Starts with the maximise glyph to match maximized_ being false, and must exist before the
    // first sync, which may change its glyph.
    maxButton_ = new DskCaptionButton(CaptionGlyph::maximize, QStringLiteral("dsk-caption-max"), captionMaxTooltip(false), this);
    connect(maxButton_, &QAbstractButton::clicked, this, [this] { toggleMaximize(); });
    auto *closeButton = new DskCaptionButton(CaptionGlyph::close, QStringLiteral("dsk-caption-close"),
                                             QStringLiteral("关闭"), this);
    connect(closeButton, &QAbstractButton::clicked, this, [this] {
        // An empty callback makes the close button do nothing, since calling an empty
        // std::function would throw.
        if (onClose_)
            onClose_();
    });
    row->addWidget(minButton);
    row->addWidget(maxButton_);
    row->addWidget(closeButton);

    // The callback holds the bar weakly, so a notification that comes after the bar is destroyed
    // does nothing.
    window_->listenFrame(this, [self = QPointer<DskCaptionBar>(this)] {
        if (self)
            self->syncMaximized();
    });
    // The window may already be maximised when the bar is built, and no notification need follow
    // to say so.
    syncMaximized();
}

void DskCaptionBar::toggleMaximize()
{
    window_->toggleMaximize();
    // Reads the state back instead of flipping the flag, so the glyph stays right if the port did
    // not change the window.
    syncMaximized();
}

void DskCaptionBar::syncMaximized()
{
    const bool maximized = window_->isMaximized();
    // Frame notifications that leave the maximised state alone stop here and do not touch the
    // button.
    if (maximized != maximized_)
        applyMaximized(maximized);
}

void DskCaptionBar::applyMaximized(bool maximized)
{
    maximized_ = maximized;
    // The button shows what a click will do: restore when maximised, maximise otherwise.
    maxButton_->setGlyph(maximized ? CaptionGlyph::restore : CaptionGlyph::maximize, captionMaxTooltip(maximized));
}

void DskCaptionBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kCaptionBackground));
    // At the full height of 42 this is pixel row 41, which the layout's bottom margin of 1 keeps
    // free of children.
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(kCaptionRule));
}

} // namespace orvane
