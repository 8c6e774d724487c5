/*
 * Lays out the common page: an outer layout holds a scroll area, whose canvas centres a column
 * with the brand, icon, texts and, later, the page's controls. The page paints the background
 * itself and the layers above it stay unfilled. setActionArea() extends the column, frameContent()
 * replaces what the outer layout holds, and each resize sets the column's width limit again.
 */
#include "holds/hold_scaffold.h"

#include "holds/hold_icon.h"
#include "ui/kit/brand_mark.h"
#include "ui/theme/ovix_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace orvane {

QLabel *holdLabel(const QString &text, const QFont &font, const QColor &colour, const QString &key, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Stops QLabel from detecting rich text, so markup in a message shows as plain characters.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
}

HoldScaffold::HoldScaffold(const OvixTheme &theme, const HoldFrame &frame, QWidget *parent)
    : QWidget(parent), pageBg_(theme.colours().pageBg), backAllowed_(frame.backAllowed)
{
    setObjectName(frame.pageKey);
    const SkinPalette &colours = theme.colours();
    QPalette page = theme.qtPalette();
    page.setColor(QPalette::Window, pageBg_);
    setPalette(page);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the canvas grow to the viewport, which gives the stretches around the column room to
    // centre it. Content taller than the viewport scrolls instead.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    content_ = scroll;
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    outer_->addWidget(scroll);

    auto *canvas = new QWidget;
    canvas->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(canvas);
    rows->setContentsMargins(24, 24, 24, 24);
    auto *centring = new QHBoxLayout;
    rows->addStretch(1);
    rows->addLayout(centring);
    rows->addStretch(1);

    column_ = new QWidget(canvas);
    auto *items = items_ = new QVBoxLayout(column_);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(16);
    centring->addStretch(1);
    // With 100 against 1 on either side the column takes nearly all the width, about 1000 of 1020
    // pixels, until its maximum width stops it. The side stretches then share the rest and centre
    // it.
    centring->addWidget(column_, 100);
    centring->addStretch(1);

    const BrandLockupTone tone{colours.textPrimary, colours.textSecondary};
    items->addWidget(new BrandLockup(kLockupSize, tone, column_), 0, Qt::AlignHCenter);
    items->addSpacing(8);
    items->addWidget(new HoldIcon(frame.icon, kIconSize, frame.iconColour, column_), 0, Qt::AlignHCenter);

    OvixTextStyle titleStyle = theme.text(OvixTextRole::titleLarge);
    titleStyle.weight = 600;
    items->addWidget(holdLabel(frame.title, titleStyle.font(theme.fontFamilies), colours.textPrimary, frame.titleKey, column_));
    const QFont body = theme.font(OvixTextRole::bodyMedium);
    items->addWidget(holdLabel(frame.hint, body, colours.textSecondary, frame.hintKey, column_));
    items->addWidget(holdLabel(frame.reason, body, colours.textPrimary, QStringLiteral("accessHoldReason"), column_));
    items->addSpacing(8);
    scroll->setWidget(canvas);
    canvas->setAutoFillBackground(false); // the scroll area turned it on; the page paints
}

// The column becomes the owner of the controls. A second call adds another area below the first
// instead of replacing it.
void HoldScaffold::setActionArea(QWidget *actionArea)
{
    actionArea->setParent(column_);
    items_->addWidget(actionArea);
}

void HoldScaffold::frameContent(const std::function<QWidget *(QWidget *content)> &frame)
{
    // The content leaves the layout before the callback may move it into another parent. content_
    // then points to the wrapper, so a further call would wrap that one and not the bare scroll
    // area.
    outer_->removeWidget(content_);
    QWidget *framed = frame(content_);
    outer_->addWidget(framed);
    content_ = framed;
}

void HoldScaffold::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), pageBg_);
}

void HoldScaffold::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const double limit = OvixWindow::portraitMaxWidthOf(*this);
    // A limit that is not finite means no cap. It must not reach the int conversion, which is
    // undefined for infinity; QWIDGETSIZE_MAX is Qt's value for an unrestricted width.
    column_->setMaximumWidth(std::isfinite(limit) ? int(limit) : QWIDGETSIZE_MAX);
}

} // namespace orvane
